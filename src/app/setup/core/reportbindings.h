#pragma once

// The Reports tab of the settings dialog: one sub-tab per report window, each mirroring check
// items of that window's popup menu and offering five buttons that run the window's own output
// commands. These tables say which control mirrors which item of which window and how a click
// writes back; the dialog builds the sub-tabs from them, fills them and dispatches their clicks by
// the sub-tab a control sits on.

#include <QList>
#include <QString>

#include <span>

enum class ReportPage { F1, F2, F3, F4, F6, F8, F9, VI2, DriverPerformance, Stints };

// The five report actions, in button order.
enum class ReportAction { OpenWindow, SaveCsv, CopyToClipboard, Print, Font };
inline constexpr int ReportActionCount = 5;

struct ReportPageInfo
{
    ReportPage page;
    const char* tab;     // object name of the sub-tab
    const char* caption; // its tab caption, also the dialog's caption while it shows
    // The window whose options the boxes mirror ("" for the time cards: every open card).
    const char* owner;
    // The window the buttons act on (the stint report on "Stints"; else the owner).
    const char* buttonOwner;
    // The main window's PopUps item that shows, hides or brings forward the button owner.
    const char* popupItem;
    // Object names of the buttons by ReportAction ("" where the sub-tab has none).
    const char* buttons[ReportActionCount];
    // The owner items run by Save CSV, Copy to Clipboard, Print and Font ("": none).
    const char* actionItems[ReportActionCount];
    // "Open Window" shows only while the window is hidden (else always).
    bool openOnlyWhileHidden;
};

std::span<const ReportPageInfo> ReportPages();
const ReportPageInfo& ReportPageOf(ReportPage page);

// How a report box writes a click back.
enum class ReportBoxKind {
    // The owner item is clicked (it turns over and the owner's handler runs; the owner fills the
    // sub-tab back).
    ClickThrough,
    // The main window's item takes the box's state, then the main window's option handler runs
    // with it (the program option "Tow Filter").
    MainCopyApply,
    // The owner item takes the box's state, then the owner's handler runs with no item.
    CopyApplyNoSender,
    // Every open time card's item takes the box's state, then the card's columns are rebuilt.
    CardColumns,
    // The same, then the card's table is rebuilt (the card fills the sub-tab back).
    CardTable,
};

struct ReportBox
{
    ReportPage page;
    const char* control;
    const char* caption;
    const char* item;
    ReportBoxKind kind = ReportBoxKind::ClickThrough;
    // Filled from the owner by the sub-tab's filler (the time cards' "Car Color Rows" and "Show As
    // Speed" are not).
    bool filled = true;
    // Takes its item's enabled state at each fill.
    bool followsEnabled = false;
};

// The boxes of every sub-tab, sub-tab by sub-tab, each in the order its sub-tab shows them.
std::span<const ReportBox> ReportBoxes();

enum class ReportListKind { Classes, Ratings, Sections };

struct ReportList
{
    ReportPage page;
    const char* control;
    ReportListKind kind;
    const char* subMenu; // object name of the owner's sub-menu
    // Acts when an entry's check state is toggled (else when an entry is selected).
    bool onCheck;
    // What an empty caption is listed as ("" keeps it empty).
    const char* emptyText;
    // Captions are trimmed of blanks.
    bool trimmed;
    // Shown when the owner or its item is missing ("": nothing shown).
    const char* missingMessage;
};

std::span<const ReportList> ReportLists();

// The owner's fixed items of a sub-menu that are no list entry ("All", "My Class").
bool IsFixedSubMenuItem(const QString& itemName);

// One entry of a list: its text and check state.
struct ReportListEntry
{
    QString text;
    bool checked = false;
};

// An item caption as a list shows it: accelerator ampersands dropped ("&&" is one "&"), trimmed
// where the list trims, and an empty one as the list's empty text.
QString ReportListText(const ReportList& list, const QString& itemCaption);
// The item caption an entry stands for: "Not Rated" of a rating list is the empty rating.
QString ReportItemCaption(const ReportList& list, const QString& entryText);
// Whether an item caption names that entry (case ignored, accelerator ampersands ignored).
bool ReportCaptionMatches(const ReportList& list, const QString& itemCaption, const QString& entryText);
// Lists only grow: every item's text is appended when no entry has it (case ignored), and the
// entry of that text takes the item's check state.
void MergeReportList(QList<ReportListEntry>& entries, const ReportList& list, const QList<ReportListEntry>& items);

// The value edits of the sub-tabs.
enum class ReportValue {
    F3LapsToAverage,
    LapsToCompareA,
    LapsToCompareB,
    MaxTime,
    MinTime,
    DriveTimeWindow,
    DriveTimeMax,
};

struct ReportEdit
{
    ReportPage page;
    const char* control;
    const char* caption;
    ReportValue value;
};

std::span<const ReportEdit> ReportEdits();

// The hint (tool tip) of a Reports tab control; null when it has none.
const char* ReportHint(const char* control);
