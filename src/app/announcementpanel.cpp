/*
 * Keeps a list widget and a one-line label in step with an AnnouncementBoard. The constructor
 * copies the board's present state into both widgets, and from then on the board's signals drive
 * them. The list's colours are set in ShowTint, reached either by the board's tint signal or by a
 * palette event that the event filter catches. Saving, the font and the tint colour are commands
 * that ask the user first and change nothing on a cancel.
 */
#include "app/announcementpanel.h"

#include "app/core/announcementboard.h"
#include "shared/apppaths.h"
#include "shared/colours.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>

AnnouncementPanel::AnnouncementPanel(AnnouncementBoard& board, QListWidget& list, QLabel& bar, QMenu* popup,
                                     QObject* parent)
    : QObject(parent), AnnouncementColor(QColor(0, 255, 255)), board_(board), list_(list), bar_(bar)
{
    list_.setAutoFillBackground(true);
    list_.installEventFilter(this);
    bar_.setVisible(board_.BarVisible());
    bar_.setText(board_.BarText());
    // Appended in the board's order, while later lines go in at row 0, so Lines() has to be newest
    // first for the two to agree.
    for (const QString& line : board_.Lines())
        list_.addItem(line);

    // The panel is the context object of these connections, so they end with it and no lambda runs
    // on a destroyed panel.
    connect(&board_, &AnnouncementBoard::lineAdded, this, [this](const QString& line) {
        list_.insertItem(0, line);
        list_.scrollToTop();
    });
    connect(&board_, &AnnouncementBoard::cleared, this, [this] { list_.clear(); });
    connect(&board_, &AnnouncementBoard::tintChanged, this, &AnnouncementPanel::ShowTint);
    connect(&board_, &AnnouncementBoard::barChanged, this, [this](const QString& text, bool visible) {
        bar_.setText(text);
        bar_.setVisible(visible);
    });

    if (popup) {
        list_.setContextMenuPolicy(Qt::CustomContextMenu);
        // A scroll area reports this position in viewport coordinates, so the viewport maps it to
        // the screen.
        connect(&list_, &QWidget::customContextMenuRequested, this,
                [this, popup](const QPoint& at) { popup->popup(list_.viewport()->mapToGlobal(at)); });
    }

    ChooseSaveFile = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Announcements"), folder,
                                            QStringLiteral("Text Files (*.txt);;All Files (*)"));
    };
}

bool AnnouncementPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A theme switch gives the program a new palette: the list takes its colours at once.
    if (watched == &list_ && event->type() == QEvent::ApplicationPaletteChange && !repainting_)
        FollowTheme();
    return QObject::eventFilter(watched, event);
}

void AnnouncementPanel::FollowTheme()
{
    // While this is set, eventFilter ignores palette events, so setting the palette here cannot
    // lead back into this method.
    repainting_ = true;
    ShowTint(board_.Tinted());
    repainting_ = false;
}

// Starts from the application's palette, not the list's present one, so an untinted call drops
// whatever an earlier tint had set.
void AnnouncementPanel::ShowTint(bool tinted)
{
    // The theme's colours, with the announcement colour behind a tinted list and a text colour
    // that reads on it.
    QPalette palette = QApplication::palette(&list_);
    if (tinted) {
        palette.setColor(QPalette::Base, AnnouncementColor);
        palette.setColor(QPalette::Text, ColourToQColor(ContrastColour(QColorToColour(AnnouncementColor),
                                                                       QColorToColour(palette.color(QPalette::Text)))));
    }
    list_.setPalette(palette);
    if (!tinted) {
        // Repaints the whole list, first line shown.
        list_.scrollToTop();
        list_.viewport()->update();
    }
}

void AnnouncementPanel::SaveAnnouncements()
{
    const QString file = ChooseSaveFile(list_.window(), LogFolder);
    if (file.isEmpty())
        return;
    QString error;
    if (!board_.Save(file, &error))
        ShowMessageBox(error, MessageIcon::Error);
}

void AnnouncementPanel::SetAnnouncementFont()
{
    const std::optional<QFont> font = PickFont(list_.font(), list_.window());
    if (!font)
        return;
    list_.setFont(*font);
    // The lines are measured again with the new font.
    list_.doItemsLayout();
}

void AnnouncementPanel::SetAnnouncementHightlightColor()
{
    // A cancelled dialog becomes an invalid QColor, which leaves the old colour. A new colour is
    // not painted here: it shows the next time ShowTint runs tinted.
    const QColor colour = PickColour(AnnouncementColor, list_.window()).value_or(QColor());
    if (colour.isValid())
        AnnouncementColor = colour;
}
