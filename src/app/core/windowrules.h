#pragma once

// The rules of the main window's window management that need no window: the numbered timing and
// custom windows, the names the "Windows" menu lists, which dock site takes which window, what
// "Show or toggle" does along a window's parents, the analysis map windows and the main window's
// size rules. The window half (app/windowmanagement.h, app/dockmanager.h) applies them.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class IniFile;

// --- The window items of "PopUps" ------------------------------------------------------------

// The class of the window a "PopUps" item shows or toggles ("mnuFastestSplits" gives "TF1");
// empty for an item that selects no window.
QString PopupWindowClass(const QString& itemName);
// The object names of the PopUps items' windows, in menu order of the table.
const QStringList& PopupWindowItems();

// --- Timing windows ("Scoreboard") and custom windows ------------------------------------------

// The slot a new timing window goes into: the first slot whose window is missing or hidden; past
// the end (a new slot) when every window is visible.
qsizetype TimingWindowSlot(const QList<bool>& windowVisible);
// "F7_" + slot: the object name of the timing window in that slot.
QString TimingWindowName(qsizetype slot);
// "TimingWindow_" + slot: the section its settings are read from.
QString TimingWindowSection(qsizetype slot);
// The file a timing window reads its settings from: the layout template of the checked template
// item (such as "mnuRaceOval"), or the program settings file to read when none is checked.
QString TimingWindowSettingsFile(const QString& checkedTemplateItem);
// The layout template file of a template item: "mnuRaceOval" gives SettingsFile("_RaceOval.ini").
QString LayoutTemplateFile(const QString& templateItem);
// "Clock_" + slot when the image holds that section, else the custom windows' default "Clock".
QString CustomWindowSection(const IniFile& ini, qsizetype slot);

// --- The "Windows" menu ------------------------------------------------------------------------

// The caption of a window's item: its name without a leading "frm".
QString WindowMenuCaption(const QString& windowName);
// What opening the menu changes: the items to remove (stale ones: no floating window of theirs
// is visible any more) and the captions of the items to add, in window order. An item is kept
// while its window floats visible, so opening the menu twice changes nothing.
struct WindowsMenuChange
{
    QStringList Remove;
    QStringList Add;
};
WindowsMenuChange UpdateWindowsList(const QStringList& itemCaptions, const QStringList& floatingWindowNames);
// The window an item names: the first name equal to the caption (without "&") or to "frm" +
// caption; empty when no such window exists any more.
QString WindowNamedBy(const QString& itemCaption, const QStringList& windowNames);

// --- Dock sites ----------------------------------------------------------------------------------

namespace DockSiteName {
inline const QString MainTabs = QStringLiteral("pgMaster");
inline const QString LiveTabs = QStringLiteral("pgMain");
inline const QString RightPanel = QStringLiteral("pnlRightSide");
inline const QString RunningOrder = QStringLiteral("splRunningOrder");
inline const QString Host = QStringLiteral("pgPageControl");
} // namespace DockSiteName

inline const QString LinearMapWindowName = QStringLiteral("frmLinearMap");
inline const QString RunningOrderWindowName = QStringLiteral("frmRunningOrder");
// What the running order writes as its site while it sits in the running-order site.
inline const QString RunningOrderSavedSite = QStringLiteral("pnlTop");

// The site a window saved as docked into `saved` goes back to: for the running order "frmMain"
// and "pnlTop" (the places it had beside the results) are the running-order site; any other
// name stays as it is.
QString RestoredDockSite(const QString& windowName, const QString& saved);

// Whether `site` takes the window named `windowName`: nothing docks while docking is locked; the
// right-side panel takes only the linear map, the running-order splitter only the running order;
// the tab sites and the dock host take any window.
bool DockSiteAccepts(const QString& site, const QString& windowName, bool locked);
// Whether a window may leave its dock site.
bool UndockAllowed(bool locked);
// The dock host stays visible after a window left it only while it holds another page and one
// of its pages is visible.
bool DockHostStays(int remainingPages, bool anyPageVisible);
// The main tab control shows its tab bar only while another window sits beside "Main".
bool MainTabBarShown(int pageCount);
// Whether a move of a floating window is the user dragging it by its title bar: the left button
// is held with the pointer on the window's frame above its client area. (Moving it from inside,
// or a resize from a side, leaves the pointer beside the client area or on it.)
bool TitleDragStarts(const QRect& frame, const QRect& client, const QPoint& pointer, bool leftHeld);
// The width of the strip at the right edge of the track map over which the empty right-side
// panel takes the linear map.
inline constexpr int RightPanelDropZone = 24;

// --- Show or toggle ------------------------------------------------------------------------------

// What a window's parents are, from its parent upwards, as the walk sees them. A tab page is the
// page a tab control shows (the window itself, or the page holding the control it sits in).
enum class ParentKind { TabPage, TabControl, Panel, Form, Other };

struct ToggleStep
{
    enum Kind {
        RestoreMinimised, // a visible minimised window: normal state, brought to the front; nothing else
        InvertVisibility, // a floating window or one in a panel
        ActivateTab,      // the tab control at `level` + 1 shows the page at `level`
        ShowForm,         // the form at `level` (main window, dock host) shown, raised, restored; the window shown
        Float,            // the window leaves an unknown container
    };
    Kind kind;
    int level = -1;
    bool operator==(const ToggleStep&) const = default;
};

// The steps for a window with these parents (empty: it floats). Focus goes to the window when it
// is visible afterwards, else to the main window.
QList<ToggleStep> PlanShowOrToggle(bool visible, bool minimised, const QList<ParentKind>& parents);

// --- Analysis map windows ------------------------------------------------------------------------

struct AnalysisMapInfo
{
    QString Key;           // registry key ("BestLapMap")
    QString ObjectName;    // window name ("BestLap")
    QString CaptionPrefix; // "Best Lap Map - Car #"
    QString DisplayType;   // the display-type item checked ("Vs. Best Lap")
    QStringList AlsoHidden;
    bool StopDisplayTimer = true;
    bool HideAfterCreation = false;
    // Floating: a command always shows it, and a template load leaves it as it is.
    bool CommandOnlyShows = false;
};
// The best-lap, best-splits and best-rolling-lap maps.
const QList<AnalysisMapInfo>& AnalysisMaps();
// The display-type items of a map window.
const QStringList& MapDisplayTypes();
// The items every analysis map hides.
const QStringList& AnalysisMapHiddenItems();
// "Best Lap Map - Car #" + number + " " + first name + " " + last name.
QString AnalysisMapCaption(const AnalysisMapInfo& map, const QString& number, const QString& firstName,
                           const QString& lastName);

// --- Open all popups -----------------------------------------------------------------------------

struct OpenWindowCounts
{
    qsizetype Graphs = 0;
    qsizetype Maps = 0;
    qsizetype Custom = 0;
    qsizetype Timing = 0;
};
// Whether "Open all popups" clicks the PopUps item of that object name.
bool OpenAllPopupsClicks(const QString& itemName, const OpenWindowCounts& counts);

// --- Main window size ----------------------------------------------------------------------------

// The tallest the main window and the dock host may be on a monitor with that work-area height.
int MaximumWindowHeight(int workAreaHeight);
// The narrowest the track map panel gets when the map returns into it.
inline constexpr int MinimumMapWidth = 100;
// The width the map panel gets back: the stored "MapWidth" (else its current width), at least
// MinimumMapWidth.
int MapWidthToRestore(std::optional<int> storedWidth, int currentWidth);
