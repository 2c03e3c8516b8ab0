/*
 * Answers the main window's questions about its windows: which names, sections and files belong to
 * them, where they may dock, which steps show or hide them and what the menus should contain. The
 * functions take the present state as arguments and return a decision or a plan for the caller to
 * carry out; they change no window themselves. Fixed tables are built once, on first use, and
 * handed out by reference.
 */
#include "app/core/windowrules.h"

#include "app/core/settingskeys.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <algorithm>

namespace {

struct PopupItem
{
    const char* item;
    const char* className;
};

// PopupWindowItems returns the names in this order, so moving a row changes that list too.
constexpr PopupItem PopupItems[] = {
    {"mnuFastestSplits", "TF1"},
    {"mnuTrapSpeeds", "TF2"},
    {"mnuLapTimes", "TF3"},
    {"mnuFastestLaps", "TF4"},
    {"mnuPitWindows", "TfrmPitWindows"},
    {"mnuLinearMap", "TfrmLinearMap"},
    {"mnuPitStopAnalysis", "TfrmPitStopAnalysis"},
    {"mnuLapChart", "TfrmLapChart"},
    {"mnuLineAudit", "TfrmTimeLineAudit"},
    {"mnuLineChart", "TfrmLineChart"},
    {"mnuStintReport", "TfrmStintReport"},
    {"mnuDriveTimes", "TfrmDriveTimesReport"},
    {"mnuDriverPerformanceReport", "TfrmDriverPerformance"},
    {"mnuRunningOrder", "TfrmRunningOrder"},
    {"mnuPitLaneMonitor", "TfrmPitLaneMonitor"},
    {"mnuFlagTimes", "TfrmFlagTimes"},
};

} // namespace

// An item that is not in the table gives an empty string.
QString PopupWindowClass(const QString& itemName)
{
    for (const PopupItem& popup : PopupItems)
        if (itemName == QLatin1String(popup.item))
            return QString::fromLatin1(popup.className);
    return {};
}

const QStringList& PopupWindowItems()
{
    static const QStringList items = [] {
        QStringList names;
        for (const PopupItem& popup : PopupItems)
            names.append(QString::fromLatin1(popup.item));
        return names;
    }();
    return items;
}

// The first hidden window's slot is used again: visible, hidden, visible gives 1. When all are
// visible the result is the size of the list, one past the last slot, and an empty list gives 0.
qsizetype TimingWindowSlot(const QList<bool>& windowVisible)
{
    const qsizetype free = windowVisible.indexOf(false);
    return free >= 0 ? free : windowVisible.size();
}

QString TimingWindowName(qsizetype slot)
{
    return QStringLiteral("F7_") + QString::number(slot);
}

QString TimingWindowSection(qsizetype slot)
{
    return SettingsSection::TimingWindowPrefix + QString::number(slot);
}

QString LayoutTemplateFile(const QString& templateItem)
{
    // "mnuRace" and "Race" both lead to "_Race.ini".
    const QString kind = templateItem.startsWith(QLatin1String("mnu")) ? templateItem.mid(3) : templateItem;
    return SettingsFile(QLatin1Char('_') + kind + QStringLiteral(".ini"));
}

QString TimingWindowSettingsFile(const QString& checkedTemplateItem)
{
    return checkedTemplateItem.isEmpty() ? ProgramSettingsToRead() : LayoutTemplateFile(checkedTemplateItem);
}

QString CustomWindowSection(const IniFile& ini, qsizetype slot)
{
    const QString own = QStringLiteral("Clock_") + QString::number(slot);
    // A slot without a section of its own, such as "Clock_2", falls back to the shared "Clock".
    return ini.SectionExists(own) ? own : QStringLiteral("Clock");
}

QString WindowMenuCaption(const QString& windowName)
{
    // "frmLapChart" becomes "LapChart". The bare name "frm" becomes empty, which UpdateWindowsList
    // leaves out.
    return windowName.startsWith(QLatin1String("frm")) ? windowName.mid(3) : windowName;
}

// Compares the menu with the floating windows and returns only the differences. Items A, B, B with
// windows B and C give Remove A, B and Add C.
WindowsMenuChange UpdateWindowsList(const QStringList& itemCaptions, const QStringList& floatingWindowNames)
{
    QStringList wanted;
    for (const QString& name : floatingWindowNames) {
        const QString caption = WindowMenuCaption(name);
        if (!caption.isEmpty() && !wanted.contains(caption))
            wanted.append(caption);
    }
    WindowsMenuChange change;
    QStringList kept;
    for (const QString& caption : itemCaptions) {
        // The first item with a wanted caption stays and a repeat goes to Remove, so a caption
        // found there may also belong to an item that is kept.
        if (wanted.contains(caption) && !kept.contains(caption))
            kept.append(caption);
        else
            change.Remove.append(caption);
    }
    for (const QString& caption : std::as_const(wanted))
        if (!kept.contains(caption))
            change.Add.append(caption);
    return change;
}

QString WindowNamedBy(const QString& itemCaption, const QStringList& windowNames)
{
    QString caption = itemCaption;
    // Drops the shortcut marks a menu caption may contain, so that "&LapChart" can match
    // "frmLapChart".
    caption.remove(QLatin1Char('&'));
    // Without this an empty caption would match a window named just "frm".
    if (caption.isEmpty())
        return {};
    for (const QString& name : windowNames)
        if (name == caption || name == QStringLiteral("frm") + caption)
            return name;
    return {};
}

QString RestoredDockSite(const QString& windowName, const QString& saved)
{
    // Only the running order window is redirected, and only from these two saved names; any other
    // pair comes back unchanged.
    if (windowName == RunningOrderWindowName && (saved == QLatin1String("frmMain") || saved == RunningOrderSavedSite))
        return DockSiteName::RunningOrder;
    return saved;
}

bool DockSiteAccepts(const QString& site, const QString& windowName, bool locked)
{
    // The lock comes first and overrides every site.
    if (locked || windowName.isEmpty())
        return false;
    // These two sites each take a single window. That does not bind the window to the site, as the
    // tab sites and the host below accept any name.
    if (site == DockSiteName::RightPanel)
        return windowName == LinearMapWindowName;
    if (site == DockSiteName::RunningOrder)
        return windowName == RunningOrderWindowName;
    // A site name not known here is refused.
    return site == DockSiteName::MainTabs || site == DockSiteName::LiveTabs || site == DockSiteName::Host;
}

bool UndockAllowed(bool locked)
{
    return !locked;
}

bool DockHostStays(int remainingPages, bool anyPageVisible)
{
    // A host whose remaining pages are all hidden goes just as an empty one does.
    return remainingPages > 0 && anyPageVisible;
}

bool MainTabBarShown(int pageCount)
{
    return pageCount > 1;
}

bool TitleDragStarts(const QRect& frame, const QRect& client, const QPoint& pointer, bool leftHeld)
{
    // The title bar is the part of the frame above the client area: with the frame's top at 100
    // and the client's at 124, a pointer at 100 to 123 counts.
    return leftHeld && frame.contains(pointer) && pointer.y() < client.top();
}

QList<ToggleStep> PlanShowOrToggle(bool visible, bool minimised, const QList<ParentKind>& parents)
{
    // Restoring is the whole plan here, whatever the parents are; otherwise the call would hide a
    // window the user cannot see.
    if (visible && minimised)
        return {{ToggleStep::RestoreMinimised}};
    if (parents.isEmpty())
        return {{ToggleStep::InvertVisibility}};
    QList<ToggleStep> steps;
    // The parents run from the innermost outwards, and each step carries the level it applies to.
    // A tab page, its tab control and a form give ActivateTab at 0 and ShowForm at 2.
    for (int level = 0; level < parents.size(); ++level) {
        switch (parents[level]) {
        case ParentKind::TabPage:
            // A page counts as a tab only when a tab control is the next parent. Without one the
            // plan ends by floating the window.
            if (level + 1 < parents.size() && parents[level + 1] == ParentKind::TabControl) {
                steps.append({ToggleStep::ActivateTab, level});
                // Leaves the switch but not the loop, so the outer parents still add their steps.
                break;
            }
            steps.append({ToggleStep::Float, level});
            return steps;
        case ParentKind::TabControl:
            break;
        case ParentKind::Panel:
            steps.append({ToggleStep::InvertVisibility, level});
            return steps;
        case ParentKind::Form:
            // The walk goes on past a form, so forms further out are shown as well.
            steps.append({ToggleStep::ShowForm, level});
            break;
        case ParentKind::Other:
            steps.append({ToggleStep::Float, level});
            return steps;
        }
    }
    // Reached when no parent ended the walk. A chain of tab controls alone gives an empty plan.
    return steps;
}

const QList<AnalysisMapInfo>& AnalysisMaps()
{
    // Fields not set here keep the defaults of AnalysisMapInfo. The DisplayType texts also stand
    // in MapDisplayTypes and have to stay spelled alike in both.
    static const QList<AnalysisMapInfo> maps = [] {
        AnalysisMapInfo lap;
        lap.Key = QStringLiteral("BestLapMap");
        lap.ObjectName = QStringLiteral("BestLap");
        lap.CaptionPrefix = QStringLiteral("Best Lap Map - Car #");
        lap.DisplayType = QStringLiteral("Vs. Best Lap");
        lap.AlsoHidden = {QStringLiteral("Show OverTake")};
        lap.HideAfterCreation = true;
        AnalysisMapInfo splits;
        splits.Key = QStringLiteral("BestSplitsMap");
        splits.ObjectName = QStringLiteral("BestSplits");
        splits.CaptionPrefix = QStringLiteral("Best Splits Map - Car #");
        splits.DisplayType = QStringLiteral("Vs. Best Splits");
        splits.AlsoHidden = {QStringLiteral("Display Type"), QStringLiteral("Set Caution Speed"),
                             QStringLiteral("Spacing")};
        AnalysisMapInfo rolling;
        rolling.Key = QStringLiteral("BestRollingLapMap");
        rolling.ObjectName = QStringLiteral("BestRollingLap");
        rolling.CaptionPrefix = QStringLiteral("Best Rolling Lap Map - Car #");
        rolling.DisplayType = QStringLiteral("Vs. Best Rolling Lap");
        rolling.AlsoHidden = {QStringLiteral("Show OverTake"), QStringLiteral("Display Type"),
                              QStringLiteral("Set Caution Speed"), QStringLiteral("Spacing")};
        // The rolling lap map alone sets these two flags.
        rolling.StopDisplayTimer = false;
        rolling.CommandOnlyShows = true;
        return QList<AnalysisMapInfo>{lap, splits, rolling};
    }();
    return maps;
}

const QStringList& MapDisplayTypes()
{
    static const QStringList types = {QStringLiteral("Default"), QStringLiteral("Vs. Best Lap"),
                                      QStringLiteral("Vs. Best Splits"), QStringLiteral("Vs. Best Rolling Lap")};
    return types;
}

const QStringList& AnalysisMapHiddenItems()
{
    static const QStringList items = {
        QStringLiteral("UnDock"),        QStringLiteral("Set Cars"),      QStringLiteral("Hide Pit Cars"),
        QStringLiteral("Hide Car"),      QStringLiteral("Hide Inactive"), QStringLiteral("Unstick Cars"),
        QStringLiteral("Highlight Car"), QStringLiteral("Track Status"),  QStringLiteral("Refresh Interval"),
    };
    return items;
}

QString AnalysisMapCaption(const AnalysisMapInfo& map, const QString& number, const QString& firstName,
                           const QString& lastName)
{
    // Both blanks are added even when a name is empty, so a car 12 without names ends in "12" and
    // two blanks.
    return map.CaptionPrefix + number + QLatin1Char(' ') + firstName + QLatin1Char(' ') + lastName;
}

bool OpenAllPopupsClicks(const QString& itemName, const OpenWindowCounts& counts)
{
    // These are refused whatever the counts say.
    if (itemName.isEmpty() || itemName == QLatin1String("mnuUndockAll") ||
        itemName == QLatin1String("mnuCloseAllPopups") || itemName == QLatin1String("mnuCompare2Laps") ||
        itemName == QLatin1String("mnuTimeCard"))
        return false;
    // This item and the three after it count as clicked only while no window of their kind is
    // open, so opening all popups again adds no second one.
    if (itemName == QLatin1String("mnuAddGraph"))
        return counts.Graphs == 0;
    if (itemName == QLatin1String("mnuAddMap"))
        return counts.Maps == 0;
    if (itemName == QLatin1String("mnuAddCustom"))
        return counts.Custom == 0;
    if (itemName == QLatin1String("mnuScoreboard"))
        return counts.Timing == 0;
    // Any other name is accepted, including one this function does not know.
    return true;
}

int MaximumWindowHeight(int workAreaHeight)
{
    return workAreaHeight + 15;
}

int MapWidthToRestore(std::optional<int> storedWidth, int currentWidth)
{
    // The minimum also applies when no width was stored and the current one is used.
    return std::max(storedWidth.value_or(currentWidth), MinimumMapWidth);
}
