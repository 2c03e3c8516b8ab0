#pragma once

// The announcement list the main window shows beside the results: race-control messages and the
// program's own notes ("Clear Data - New Session found. ..."), newest first. The input loop adds
// to it and empties it at a new session; the display connects to added() and cleared() (and
// reads lines() when it is first shown). Main thread only.

#include <QObject>
#include <QString>
#include <QStringList>

class AnnouncementList : public QObject
{
    Q_OBJECT

public:
    explicit AnnouncementList(QObject* parent = nullptr) : QObject(parent) {}

    // The lines, newest first.
    const QStringList& lines() const { return lines_; }
    // Whether the list holds exactly this line.
    bool contains(const QString& line) const { return lines_.contains(line); }
    // Puts the line at the top of the list.
    void add(const QString& line);
    void clear();

signals:
    void added(const QString& line);
    void cleared();

private:
    QStringList lines_;
};
