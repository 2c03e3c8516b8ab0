#pragma once

// The main window's announcement widgets over the AnnouncementBoard (app/core/announcementboard.h):
// the list lstAnnouncements (newest first, tinted in the announcement colour for about two seconds
// after an entry arrives) with its popup menu, and the one-line bar txtAnnouncements over the
// track map. Also the commands of the popup ("Clear", "Save Announcements") and the font and
// highlight colour that the settings dialog sets.

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>

class AnnouncementBoard;
class QLabel;
class QListWidget;
class QMenu;
class QWidget;

class AnnouncementPanel : public QObject
{
    Q_OBJECT

public:
    // All outlive the panel; `popup` may be null.
    AnnouncementPanel(AnnouncementBoard& board, QListWidget& list, QLabel& bar, QMenu* popup,
                      QObject* parent = nullptr);

    // The list's background while tinted ([Colors] Announcement).
    QColor AnnouncementColor;

    // "Save Announcements": asks for a file (in LogFolder) and writes the list; a file that cannot
    // be written gives an error message and changes nothing.
    void SaveAnnouncements();
    // The settings dialog's font and highlight colour commands.
    void SetAnnouncementFont();
    void SetAnnouncementHightlightColor();
    // The program's palette changed (a theme switch): the list takes its colours, tinted or not.
    void FollowTheme();

    // The file the save dialog returns (empty: cancelled); tests answer the dialog through it.
    std::function<QString(QWidget* parent, const QString& folder)> ChooseSaveFile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowTint(bool tinted);

    AnnouncementBoard& board_;
    QListWidget& list_;
    QLabel& bar_;
    bool repainting_ = false; // ShowTint's own palette change is not a theme switch
};
