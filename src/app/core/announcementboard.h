#pragma once

// The announcements of the main window as core state: the list (newest first) with its tint, the
// one-line announcement bar over the track map and its twin on the floating track map window.
// Every part of the program that reports progress or a race-control message writes through
// AddAnnouncement or ShowAnnouncement; the main window's widgets follow the signals.
//
// Main thread only.

#include "app/core/announcementtexts.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class RaceModel;

class AnnouncementBoard : public QObject
{
    Q_OBJECT

public:
    // Reads the live session's time-of-day offset from `model`, which outlives the board.
    explicit AnnouncementBoard(RaceModel& model, QObject* parent = nullptr);

    // The list's lines, newest first.
    const QStringList& Lines() const { return lines_; }
    // Puts the text on top of the list and tints the list.
    void AddAnnouncement(const QString& text);
    // A race-control message with its time stamp (a date-time; 1.0 or less: none). An empty
    // message empties both bars and hides the main one. The same message arriving again (with or
    // without its time) only shows the bar again; a new one goes to the bars and the list.
    void ShowAnnouncement(const QString& message, double timestamp);
    // The bar takes a text that is in the list already (a message of the feed processing).
    void ShowBarText(const QString& text);
    // The main bar alone shows a progress text (a session download); the list is left alone.
    void ShowProgress(const QString& text) { SetBar(text, !text.isEmpty()); }
    // Empties the list; the bar and the tint stay.
    void Clear();
    // Writes the list to a text file, newest first, CR LF; the list is unchanged either way.
    bool Save(const QString& fileName, QString* error) const { return SaveAnnouncementLines(lines_, fileName, error); }

    // At each status refresh: the tint fades more than 2 seconds after the last entry. True when it
    // faded now.
    bool FadeIfDue();
    bool Tinted() const { return tinted_; }
    QDateTime LastAnnouncementTime() const { return lastAdded_; }

    QString BarText() const { return barText_; }
    bool BarVisible() const { return barVisible_; }
    QString MapBarText() const { return mapBarText_; }

    // The clock of the tint; tests set their own.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

signals:
    void lineAdded(const QString& line);
    void cleared();
    void tintChanged(bool tinted);
    void barChanged(const QString& text, bool visible);
    void mapBarChanged(const QString& text);

private:
    void SetBar(const QString& text, bool visible);

    RaceModel& model_;
    QStringList lines_;
    QDateTime lastAdded_;
    bool tinted_ = false;
    QString barText_;
    bool barVisible_ = false;
    QString mapBarText_;
};
