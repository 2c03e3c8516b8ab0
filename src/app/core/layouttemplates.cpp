/*
 * Moves a whole screen layout between an INI file and the running program. Loading settles which
 * file to use, empties the numbered window groups, reads values and columns into the shared
 * settings and model, and only then turns to the windows, because those steps take their counts
 * from the settings. Saving gathers the values in one INI image, updates the file, and then
 * reopens it for two more windows. Work on the user interface goes through the callbacks in steps,
 * which are tested before each direct call. The file last loaded is remembered so that an
 * automatic switch can skip a needless reload.
 */
#include "app/core/layouttemplates.h"

#include "app/core/programsettingsreader.h"
#include "app/core/programsettingsstore.h"
#include "app/core/settingskeys.h"
#include "app/core/settingswriter.h"
#include "app/core/windowrules.h"
#include "model/carcolours.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/optionset.h"
#include "shared/platform/registry.h"
#include "shared/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <algorithm>
#include <exception>

namespace S = SettingsSection;
namespace K = SettingsKey;

namespace {

// Serves both as the section of the map folder and file name in ReadMapFolder and as the section
// the primary map window loads from.
const QString kTrackMap = QStringLiteral("TrackMap");
const QString kClock = QStringLiteral("Clock");
const QString kNumber = QStringLiteral("Number");
// One custom window has the section Clock_ plus its index, such as Clock_0, while the plain Clock
// section holds their number.
const QString kClockPrefix = QStringLiteral("Clock_");

QString ItemName(ProgramOption option)
{
    return QString::fromLatin1(OptionSet::Info(option).itemName);
}

// Pads a layout that a template left shorter than `minimum` with the columns it had before, or
// with empty ones past them: a grid keeps the cells of the columns it does not drop.
void KeepAtLeast(ColumnLayout& columns, const ColumnLayout& before, int minimum)
{
    // With 3 columns read, 5 before and a minimum of 7, indexes 3 and 4 are taken from the earlier
    // layout and 5 and 6 become empty columns. A layout that already has the minimum is not
    // changed.
    while (columns.size() < minimum) {
        const qsizetype i = columns.size();
        columns.append(i < before.size() ? before.at(i) : ColumnSetting{QString(), 0});
    }
}

// The file a dialog proposes: the folder DataFolder and the checked template's name.
QString OrEmpty(const std::function<QString(const QString&)>& choose, const QString& proposed)
{
    // An unset callback counts as a cancelled dialog: both give the empty string that LoadTemplate
    // and SaveTemplate test for.
    return choose ? choose(proposed) : QString();
}

} // namespace

// --- File names and the template items ---------------------------------------------------------

std::optional<ProgramOption> CheckedTemplateItem(const OptionSet& options)
{
    // The loop runs to the end, so if several template items are checked the last one in
    // TemplateOptions wins. With none checked the result has no value.
    std::optional<ProgramOption> checked;
    for (const ProgramOption option : OptionSet::TemplateOptions()) {
        if (options.isChecked(option))
            checked = option;
    }
    return checked;
}

// The fallback file is a parameter because SaveTemplate and LoadLiveSectionLayout each pass a
// different one.
QString CheckedTemplateFile(const OptionSet& options, const QString& programSettings)
{
    const std::optional<ProgramOption> item = CheckedTemplateItem(options);
    return item ? LayoutTemplateFile(ItemName(*item)) : programSettings;
}

QString TemplateRunType(const QString& itemName)
{
    for (const char* kind : {"Practice", "Qualifying", "Race"}) {
        const QString prefix = QStringLiteral("mnu") + QLatin1String(kind);
        // The size test requires that nothing stands between the kind and the four-letter ending.
        // For mnuRaceOval the prefix mnuRace has 7 characters and the name 11, so the result is R;
        // a name with a further word in the middle is longer and gives an empty string.
        if (itemName.startsWith(prefix) &&
            (itemName.endsWith(QLatin1String("Oval")) || itemName.endsWith(QLatin1String("Road"))) &&
            itemName.size() == prefix.size() + 4)
            return QString(QLatin1Char(kind[0]));
    }
    return QString();
}

std::optional<bool> TemplateIsOval(const QString& itemName)
{
    // The run type test checks the whole name, so a name that merely ends in Oval gives no value.
    // mnuRaceRoad gives false and mnuQualifyingOval gives true.
    if (TemplateRunType(itemName).isEmpty())
        return std::nullopt;
    return itemName.endsWith(QLatin1String("Oval"));
}

// --- Points.txt ------------------------------------------------------------------------------

QString PointsFile()
{
    return DataFolder + QStringLiteral("Points.txt");
}

void ReadPointsTable(const IniFile& ini, RaceModel& model)
{
    const QString section = QStringLiteral("Points");
    // Cleared first, so that nothing of an earlier table survives. If the file has none of the
    // keys, the table stays empty and both bonuses become 0.
    model.PointsByPosition.clear();
    // The first missing key ends the table: with P1, P2 and P4 in the file only two entries are
    // kept. Since positions count from 1, the points of position n stand at index n - 1.
    for (int position = 1;; ++position) {
        const QString key = QLatin1Char('P') + QString::number(position);
        if (!ini.ValueExists(section, key))
            break;
        model.PointsByPosition.append(ini.ReadInteger(section, key, 0));
    }
    model.LapLedPoints = ini.ReadInteger(section, QStringLiteral("LapLed"), 0);
    model.MostLedPoints = ini.ReadInteger(section, QStringLiteral("MostLed"), 0);
}

// --- Map folder --------------------------------------------------------------------------------

void ReadMapFolder(const IniFile& ini, AppSettings& settings, const UserRegistry* registry)
{
    // The present folder is the default, so a template without the path keeps it.
    settings.MapsFolder = ini.ReadString(kTrackMap, K::Path, settings.MapsFolder);
    // An empty path or one that is no folder is replaced by the registry's value and, failing
    // that, by the Maps folder under the program folder. A null registry counts as one without a
    // value.
    if (settings.MapsFolder.isEmpty() || !QFileInfo(settings.MapsFolder).isDir()) {
        const QString fromRegistry = !registry
                                         ? QString()
                                         : registry->ReadString(VersionRegistryKey() + QStringLiteral("\\Application"),
                                                                QStringLiteral("MapPath"));
        settings.MapsFolder = fromRegistry.isEmpty() ? ProgramFolder() + QStringLiteral("Maps") : fromRegistry;
    }
    const QString fileKey = QStringLiteral("filename");
    // The file name in the template is read only when the settings have none yet; a name already
    // there is kept as long as its file exists.
    if (settings.TrackMapFileName.isEmpty())
        settings.TrackMapFileName = ini.ReadString(kTrackMap, fileKey, QString());
    if (!QFileInfo::exists(settings.TrackMapFileName)) {
        // The file is not where its path says, so the directory part is dropped and the bare name
        // is placed in the maps folder: old/oval.map becomes oval.map under MapsFolder. This needs
        // MapsFolder to be settled first, as it is above.
        const QString named = ini.ReadString(kTrackMap, fileKey, settings.TrackMapFileName);
        settings.TrackMapFileName = QDir(settings.MapsFolder).filePath(QFileInfo(named).fileName());
    }
}

// --- The analysis windows a template shows or hides ----------------------------------------------

std::span<const TemplateWindowWish> TemplateWindowWishes()
{
    using R = TemplateWindowWish::Reread;
    // Static, so that the returned span stays valid after the call. The rows are handled in this
    // order, which matters for frmLapChartGraph: its later row has no item and only shows the
    // window if the toggle of the earlier row left it hidden.
    static constexpr TemplateWindowWish wishes[] = {
        {"F1", "mnuFastestSplits", false, R::Always},
        {"F2", "mnuTrapSpeeds", false, R::Always},
        {"F3", "mnuLapTimes", false, R::Always},
        {"F4", "mnuFastestLaps", false, R::Always},
        {"frmLineChart", "mnuLineChart", true, R::WhenVisible},
        {"frmFlagTimes", "mnuFlagTimes", true, R::WhenVisible},
        {"frmLapChartGraph", "mnuLapGraph", true, R::WhenVisible},
        {"frmLapChart", "mnuLapChart", true, R::WhenVisible},
        {"frmDriveTimesReport", "mnuDriveTimes", true, R::WhenVisible},
        {"frmTimeLineAudit", "mnuLineAudit", true, R::WhenVisible},
        {"frmDriverPerformance", "mnuDriverPerformanceReport", true, R::WhenVisible},
        {"frmStintReport", "mnuStintReport", true, R::ProgramFile},
        {"frmLegend", nullptr, false, R::Never},
        {"frmLapChartGraph", nullptr, true, R::Never},
        {"frmPostPitCar", nullptr, false, R::Never},
        {"frmPitWindows", "mnuPitWindows", true, R::WhenVisible},
        {"frmPitStopAnalysis", "mnuPitStopAnalysis", true, R::WhenVisible},
        {"frmPitLaneMonitor", "mnuPitLaneMonitor", true, R::WhenVisible},
    };
    return wishes;
}

bool TemplateWantsVisible(const IniFile& ini, const QString& windowName)
{
    // Either key is enough, so a window stored as docked but not visible still counts as wanted. A
    // window that the template does not mention reads as not wanted, and callers then toggle it
    // off if it is on screen.
    return ini.ReadBool(windowName, QStringLiteral("Visible"), false) ||
           ini.ReadBool(windowName, QStringLiteral("Docked"), false);
}

// --- Loading -----------------------------------------------------------------------------------

LayoutTemplates::LayoutTemplates(AppSettings& settings, RaceModel& model, OptionSet& options, WindowRegistry& windows)
    : settings_(settings), model_(model), options_(options), windows_(windows)
{
}

void LayoutTemplates::ReadTemplate(const IniFile& ini, bool programSettings)
{
    // 6, 8, 9, 12: the plain values (fonts and colours only for the program settings file).
    ReadTemplateSettings(ini, settings_, model_, programSettings);

    // 10, 11: the results columns, packed over the present ones; none named: the default columns.
    const ColumnLayout resultsBefore = settings_.ResultsColumns;
    // The copy above has to be taken before this call, which writes into the same columns. When no
    // column is named the padding is skipped and the layout is left to the default callback.
    if (ReadResultsColumns(ini, settings_, ColumnRead::Packed) == 0) {
        if (steps.setDefaultResultsColumns)
            steps.setDefaultResultsColumns();
    } else {
        KeepAtLeast(settings_.ResultsColumns, resultsBefore, kMinimumResultsColumns);
    }

    // 13: the live-sections columns, one per index read.
    const ColumnLayout liveBefore = settings_.LiveSectionColumns;
    // These columns have no default layout to fall back on, so the padding follows whatever number
    // the read found.
    ReadLiveSectionColumns(ini, settings_, ColumnRead::Sequential);
    KeepAtLeast(settings_.LiveSectionColumns, liveBefore, kMinimumLiveSectionColumns);
}

QString LayoutTemplates::LoadAutomaticTemplate(const QString& item)
{
    QString file = LayoutTemplateFile(item);
    // The same fallback as in LoadTemplate has to be applied before the comparison, because
    // lastLoaded_ holds the name after the fallback. Two items without files of their own both
    // resolve to the program settings file, so a switch between them needs no reload.
    if (!QFileInfo::exists(file))
        file = ProgramSettingsFile();
    const std::optional<ProgramOption> option = OptionSet::FindByItemName(item);
    // An unknown item also goes this way: LoadTemplate then has no file for it and opens the
    // dialog, and a cancelled dialog comes back as an empty string.
    if (file != lastLoaded_ || !option)
        return LoadTemplate(TemplateSender::TemplateItem, item).value_or(QString());
    // The layout on screen is already this file's: the item is checked and sets the run type.
    options_.setChecked(*option, true);
    // The short way has to do what a load would otherwise do for the item. Names without a run
    // type leave the session's present one.
    const QString runType = TemplateRunType(item);
    if (!runType.isEmpty())
        model_.CurrentSession.RunType = runType;
    return file;
}

std::optional<QString> LayoutTemplates::LoadTemplate(TemplateSender sender, const QString& item)
{
    // 1, 2: the file of the sender; a template item also sets the run type.
    QString file;
    if (sender == TemplateSender::MainWindow)
        file = ProgramSettingsFile();
    // Count: no template item.
    const ProgramOption option = sender == TemplateSender::TemplateItem
                                     ? OptionSet::FindByItemName(item).value_or(ProgramOption::Count)
                                     : ProgramOption::Count;
    // False for an unknown item name as well as for the other senders. In that case no item is
    // checked further down, and without a file the dialog decides.
    const bool byItem = option != ProgramOption::Count;
    if (byItem) {
        file = LayoutTemplateFile(item);
        if (options_.isChecked(option)) {
            const QString runType = TemplateRunType(item);
            if (!runType.isEmpty())
                model_.CurrentSession.RunType = runType;
        }
    }

    // 3: the dialog, for Load or when no file is known.
    if (sender == TemplateSender::LoadCommand || file.isEmpty()) {
        file = OrEmpty(steps.chooseTemplateToLoad, LayoutTemplateFile(QStringLiteral("mnuLoadTemplate")));
        // Cancelled: no value is returned, before lastLoaded_, the windows or the settings have
        // been touched.
        if (file.isEmpty())
            return std::nullopt;
    }

    // 4: a missing file gives the program settings file.
    if (!QFileInfo::exists(file))
        file = ProgramSettingsFile();
    // Recorded after the fallback, so that it names the file really read; LoadAutomaticTemplate
    // relies on this when it compares.
    lastLoaded_ = file;
    const IniFile ini(file);
    if (steps.announce)
        steps.announce(QStringLiteral("Loading Template ") + file + QLatin1Char('.'));

    // 5: the numbered windows are made anew.
    if (steps.freeGroupWindows)
        steps.freeGroupWindows();
    // The free callback has to run before this, while the groups still hold their entries. The
    // time cards are not among the groups cleared here.
    for (const WindowGroup group :
         {WindowGroup::TimingWindows, WindowGroup::CustomWindows, WindowGroup::MapWindows, WindowGroup::GraphWindows})
        windows_.ClearGroup(group);

    // 7: the item is checked, docking locked.
    if (byItem)
        options_.setChecked(option, true);
    if (steps.lockDocking)
        steps.lockDocking();

    // 6, 8 to 13.
    const bool programSettings = sender == TemplateSender::MainWindow;
    // The flag follows the sender and not the file: a template item that fell back on the program
    // settings file is still read as a template. The read must come before the window steps below,
    // which use the settings it fills.
    ReadTemplate(ini, programSettings);
    if (steps.applySettings)
        steps.applySettings(programSettings);

    // 14 to 21: the windows.
    ShowTemplateWindows(ini);
    OpenGroupWindows(ini);
    // Comes before the map windows load, so that the maps folder and the track map file name are
    // settled by then.
    ReadMapFolder(ini, settings_, Registry);
    LoadMapWindows(ini);
    // The toggle flips the window's state, so it is called only when the present state differs
    // from the wished one; calling it on a match would turn the window the wrong way.
    AnalysisWindow* runningOrder = windows_.Find(RunningOrderWindowName);
    if (runningOrder && steps.togglePopUps &&
        TemplateWantsVisible(ini, RunningOrderWindowName) != runningOrder->IsVisible())
        steps.togglePopUps(QStringLiteral("mnuRunningOrder"));
    // The group was emptied above, so each graph window is created here instead of being looked up
    // first. An index for which no window is made is passed over.
    for (qsizetype i = 0; i < settings_.Graphs; ++i) {
        AnalysisWindow* graph =
            steps.createGroupWindow ? steps.createGroupWindow(WindowGroup::GraphWindows, i) : nullptr;
        if (graph)
            graph->LoadSettings(ini, QString());
    }
    // Undocking is asked for only when the window is on screen and therefore about to be hidden. A
    // linear map that is already in the wished state is neither toggled nor read again.
    if (AnalysisWindow* linear = windows_.Find(LinearMapWindowName)) {
        if (TemplateWantsVisible(ini, LinearMapWindowName) != linear->IsVisible()) {
            if (linear->IsVisible() && steps.isDocked && steps.undock && steps.isDocked(LinearMapWindowName))
                steps.undock(LinearMapWindowName);
            if (steps.togglePopUps)
                steps.togglePopUps(QStringLiteral("mnuLinearMap"));
            // Looked up afresh, because the toggle may have replaced or removed the window behind
            // the earlier pointer.
            if (AnalysisWindow* shown = windows_.Find(LinearMapWindowName); shown && shown->IsVisible())
                shown->LoadSettings(ini, QString());
        }
    }

    // The extra time cards open at the save, each where it sat.
    if (steps.reopenTimeCard)
        for (const QString& name :
             ini.ReadString(S::Application, K::TimeCards, QString()).split(QLatin1Char(','), Qt::SkipEmptyParts))
            steps.reopenTimeCard(name.trimmed(), ini);

    // 22: the points.
    ReadPointsTable(IniFile(PointsFile()), model_);

    // 23, 24.
    if (steps.showDefaultTab)
        steps.showDefaultTab();
    if (steps.updateDockHost)
        steps.updateDockHost();
    if (steps.announce)
        steps.announce(QStringLiteral("Template ") + file + QStringLiteral(" loaded."));
    // This is the file actually read, which may be the program settings file instead of the item's
    // own.
    return file;
}

// Step 14: the analysis windows are shown or hidden as the template wishes; they are never made
// anew. The legend and the post-pit window are only ever shown.
void LayoutTemplates::ShowTemplateWindows(const IniFile& ini)
{
    for (const TemplateWindowWish& wish : TemplateWindowWishes()) {
        const QString name = QString::fromLatin1(wish.windowName);
        AnalysisWindow* window = windows_.Find(name);
        // A window that is not registered is skipped, since nothing here creates one.
        if (!window)
            continue;
        const bool wanted = TemplateWantsVisible(ini, name);
        const bool visible = window->IsVisible();
        // Without a menu item there is nothing to toggle, so the window can be shown but not
        // hidden, and its settings are not read.
        if (!wish.item) {
            if (wanted && !visible && steps.showWindow)
                steps.showWindow(name);
            continue;
        }
        // A window already in the wished state is left as it is, including its settings; the
        // reread below belongs to a change of state.
        if (wanted == visible)
            continue;
        // Only a visible window can be on its way to being hidden here, since the states differ.
        // It leaves its dock before the toggle, provided its row asks for that.
        if (wish.undockFirst && visible && steps.isDocked && steps.undock && steps.isDocked(name))
            steps.undock(name);
        if (steps.togglePopUps)
            steps.togglePopUps(QString::fromLatin1(wish.item));
        // The toggle may have changed which object is registered under this name, so the old
        // pointer must not be used after it.
        window = windows_.Find(name);
        if (!window)
            continue;
        switch (wish.reread) {
        case TemplateWindowWish::Reread::Always:
            // Read even when the toggle has just hidden the window, which in the table applies to
            // F1 to F4.
            window->LoadSettings(ini, QString());
            break;
        case TemplateWindowWish::Reread::WhenVisible:
            if (window->IsVisible())
                window->LoadSettings(ini, QString());
            break;
        case TemplateWindowWish::Reread::ProgramFile:
            // This window takes its settings from the program settings file, whichever template is
            // being loaded.
            if (window->IsVisible())
                window->LoadSettings(IniFile(ProgramSettingsFileToRead()), QString());
            break;
        // In the table the rows with this value have no menu item and have left the loop above, so
        // the case only completes the switch.
        case TemplateWindowWish::Reread::Never:
            break;
        }
    }
}

// Steps 15 and 16: the timing windows and the custom windows the template names.
void LayoutTemplates::OpenGroupWindows(const IniFile& ini)
{
    // The callback gets neither an index nor the INI image, so no settings are loaded here, unlike
    // for the custom windows below. Without the callback the loop does not start.
    for (int i = 0; i < settings_.TimingWindows && steps.openTimingWindow; ++i) {
        try {
            steps.openTimingWindow(); // a window that fails to open is skipped
        } catch (const std::exception&) {
        }
    }

    // A negative number in the file counts as 0, since the value is used as a group size next.
    const int custom = std::max(0, ini.ReadInteger(kClock, kNumber, 0));
    // Sized before the loop so that each window keeps the index of its section. With Number 3 and
    // no Clock_1 section, indexes 0 and 2 are loaded and index 1 is passed over.
    windows_.ResizeGroup(WindowGroup::CustomWindows, custom);
    for (int i = 0; i < custom; ++i) {
        const QString section = kClockPrefix + QString::number(i);
        if (!ini.SectionExists(section))
            continue;
        // value gives null for an index without an entry, and a window is then created; one that
        // already stands there is reused.
        AnalysisWindow* window = windows_.Group(WindowGroup::CustomWindows).value(i);
        if (!window && steps.createGroupWindow)
            window = steps.createGroupWindow(WindowGroup::CustomWindows, i);
        if (window)
            window->LoadSettings(ini, section);
    }
}

// Step 18: the map windows, while the primary map window exists.
void LayoutTemplates::LoadMapWindows(const IniFile& ini)
{
    AnalysisWindow* primary = windows_.Find(WindowKey::PrimaryMap);
    if (!primary)
        return;
    if (steps.loadPrimaryMapMenuChecks)
        steps.loadPrimaryMapMenuChecks(ini);
    primary->LoadSettings(ini, kTrackMap);
    // Counts only the windows of the map group; the primary map is loaded above and the three
    // analysis maps follow below.
    for (qsizetype i = 0; i < settings_.Maps; ++i) {
        AnalysisWindow* map = windows_.Group(WindowGroup::MapWindows).value(i);
        if (!map && steps.createGroupWindow)
            map = steps.createGroupWindow(WindowGroup::MapWindows, i);
        if (map)
            map->LoadSettings(ini, QString());
    }
    for (const QString& key : {WindowKey::BestLapMap, WindowKey::BestSplitsMap, WindowKey::BestRollingLapMap}) {
        AnalysisWindow* map = windows_.Find(key);
        // The callback is used for a map that does not exist yet, whatever the template wishes for
        // it, and for an existing one whose state differs from the wish.
        if ((!map || TemplateWantsVisible(ini, key) != map->IsVisible()) && steps.showAnalysisMap)
            steps.showAnalysisMap(key);
        // Looked up again because the callback may have just made the window. Its settings are
        // read even if it is not visible.
        if (AnalysisWindow* shown = windows_.Find(key))
            shown->LoadSettings(ini, QString());
    }
}

// --- Saving ------------------------------------------------------------------------------------

bool LayoutTemplates::SaveTemplate(TemplateSender sender, QString* error)
{
    const AppSettings& s = settings_;
    const RaceModel& m = model_;
    // Lets each failing step end with a single return; a caller that passes no error string still
    // gets the false.
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };

    // 1, 2: the file; with no sender the program settings first, with Save the dialog.
    QString file = CheckedTemplateFile(options_, ProgramSettingsFile());
    QString programError;
    // A failure here is kept and not returned, so that the template is still saved; it is reported
    // at the very end. If the template fails too, the caller gets the template's error instead. An
    // empty reason is replaced by a general text, because the last test takes an empty string for
    // success.
    if (sender == TemplateSender::Shutdown && Store && !Store->saveProgramSettings(&programError))
        programError = programError.isEmpty() ? QStringLiteral("Cannot save the program settings") : programError;
    if (sender == TemplateSender::SaveCommand) {
        file = OrEmpty(steps.chooseTemplateToSave, file);
        // A cancelled dialog is no failure, so the result is true and the error string is left
        // alone.
        if (file.isEmpty())
            return true;
    }
    auto caption = [this](const QString& text) {
        if (steps.caption)
            steps.caption(text);
    };

    try {
        // 3.
        IniFile ini(file);
        // Collects the values in the INI image along with any error. Its state is tested once,
        // just before the file is updated, which is why the calls below do not check their own
        // results.
        ImageWriter w(ini);
        const ColourSettings& c = s.Colours;
        w.Integer(S::Colors, K::TeamCar, c.TeamCar);
        w.Integer(S::Colors, K::Highlight, c.Highlight);
        w.Integer(S::Colors, K::Announcement, c.Announcement);
        w.Integer(S::Colors, K::Title, c.Title);
        w.Integer(S::Colors, K::Flash, c.Flash);
        // The section name Application is used as a key inside the Colors section here.
        w.Integer(S::Colors, S::Application, c.Application);
        w.Integer(S::PitStops, K::WarningThreshold, m.CurrentSession.WarnThreshold);
        w.Integer(S::PitStops, K::AlertThreshold, m.CurrentSession.AlertThreshold);
        w.Integer(S::Colors, K::Warn, c.Warn);
        w.Integer(S::Colors, K::Alert, c.Alert);
        // Without the erase, keys of dropped columns would stay behind: after a change from 12
        // columns to 10, the last two would still be read. It has to come before every value meant
        // for this section, so move no such write above it.
        w.Check(ini.EraseSection(S::SessionResults), S::SessionResults, QString());
        w.Float(S::SessionResults, K::HoldTime, s.HoldTime);
        w.Integer(S::SessionResults, K::MaxLapTime, m.MaxLapTime);
        w.Integer(S::SessionResults, K::LapFactor, s.LapFactor);
        w.Integer(S::Telemetry, K::BrakeThreshold, s.BrakeThreshold);
        w.Integer(S::SessionResults, K::Digits, m.ResultsDigits);
        w.Integer(S::SessionResults, K::TowThreshold, m.TowThreshold);

        // 4: the main window's form settings; column files beside the template.
        if (steps.saveMainFormSettings) {
            QString reason;
            // A failure is passed to the writer instead of returned, so the test before the update
            // stops the save. The reason from the callback is added when there is one.
            if (!steps.saveMainFormSettings(ini, QFileInfo(file).absolutePath(), &reason))
                w.Fail(QStringLiteral("Cannot save the main window's settings") +
                       (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        }

        // 5.
        w.Columns(S::SessionResults, s.ResultsColumns, true);
        // Erased for the same reason as the results section. The columns, the digits and, at
        // shut-down, the font are written after it, and a write placed earlier would be lost.
        w.Check(ini.EraseSection(S::LiveSections), S::LiveSections, QString());
        w.Columns(S::LiveSections, s.LiveSectionColumns, true);
        w.Integer(S::LiveSections, K::Digits, m.LiveSectionDigits);
        w.Integer(S::Reports, K::Digits, s.ReportDigits);
        w.Integer(S::PitStops, K::MinimumTime, m.MinimumPitStopTime);
        w.Integer(S::PitStops, K::MinimumRequiredTime, s.MinimumRequiredPitTime);
        w.Integer(S::PitStops, K::PitBoxToPitOutTime, s.PitBoxToPitOutTime);
        w.Integer(S::Layout, K::TopHeight, s.TopHeight);
        w.Integer(S::Layout, K::ResultsWidth, s.ResultsWidth);
        w.Integer(S::Layout, K::MapWidth, s.MapWidth);
        w.Integer(S::Layout, K::MainPageTabIndex, s.MainPageTabIndex);
        // The callback's title takes precedence over the stored one. An empty title is not
        // written, so it does not overwrite the one in the file.
        if (const QString toGo = steps.toGoTitle ? steps.toGoTitle() : s.StatusToGoTitle; !toGo.isEmpty())
            w.String(S::Layout, K::ToGoTitle, toGo);
        w.Integer(S::Layout, K::RowsToShade, s.RowsToShade);
        w.Integer(S::QRank, K::Lap, s.QRankLap);

        // 6: the fonts only at shut-down.
        if (sender == TemplateSender::Shutdown) {
            w.Font(S::Application, s.ResultsFont);
            w.Font(S::LiveSections, s.LiveSectionFont);
        }

        // 7: the maps.
        QString text = QStringLiteral("Saving template");
        caption(text);
        struct Named
        {
            const QString& key;
            const char* caption;
        };
        const Named mapWindows[] = {
            {WindowKey::PrimaryMap, " Primary Map,"},       {WindowKey::BestLapMap, " BestLap Map,"},
            {WindowKey::BestSplitsMap, " BestSplits Map."}, {WindowKey::BestRollingLapMap, " BestRollingLap Map."},
            {LinearMapWindowName, " Linear Map,"},
        };
        for (const Named& map : mapWindows) {
            // A window that is not registered is skipped, so its caption does not appear either.
            // The text grows with each window and the caption shows the whole list so far.
            if (AnalysisWindow* window = windows_.Find(map.key)) {
                text += QLatin1String(map.caption);
                caption(text);
                SaveWindowSettings(w, *window, QString(), QString::fromLatin1(map.caption).trimmed());
            }
        }

        // 8: the single windows.
        struct Single
        {
            QString key;
            const char* caption; // appended before the save; null: none
            QString section;
        };
        const Single singles[] = {
            {WindowKey::GraphAnalysis, " Saving Graph Analysis Settings.", {}},
            {WindowKey::PitStopAnalysis, " Saving Pit Stop Analysis Settings.", {}},
            {QStringLiteral("F1"), nullptr, {}},
            {QStringLiteral("F2"), nullptr, {}},
            {QStringLiteral("F3"), nullptr, {}},
            {QStringLiteral("F4"), nullptr, {}},
            {WindowKey::Scoreboard, " Saving Scoreboard Settings.", S::Scoreboard},
            {WindowKey::LapChart, " Saving LapChart Settings.", {}},
            {WindowKey::RunningOrder, " Saving RunningOrder Settings.", {}},
            {QStringLiteral("frmPitWindows"), nullptr, {}},
            {QStringLiteral("frmPitLaneMonitor"), nullptr, {}},
            {QStringLiteral("frmTimeCard"), nullptr, {}},
            {WindowKey::GraphAnalysis, nullptr, {}},
            {QStringLiteral("frmLapChartGraph"), nullptr, {}},
            {QStringLiteral("frmLineChart"), nullptr, {}},
            {QStringLiteral("frmDriveTimesReport"), nullptr, {}},
            {QStringLiteral("frmDriverPerformance"), nullptr, {}},
            {QStringLiteral("frmLegend"), nullptr, {}},
            {QStringLiteral("frmPostPitCar"), nullptr, {}},
        };
        for (const Single& single : singles) {
            AnalysisWindow* window = windows_.Find(single.key);
            if (!window)
                continue;
            if (single.caption) {
                text += QLatin1String(single.caption);
                caption(text);
            }
            // Only the scoreboard's entry names a section; the others pass an empty one.
            SaveWindowSettings(w, *window, single.section, single.key);
        }

        // 9: every extra graph window, the visible timing windows.
        const int graphs = SaveGroupWindows(w, windows_, WindowGroup::GraphWindows, false, OwnSection,
                                            QStringLiteral("graph window"), steps.processPendingMessages);
        // The number comes from the windows just saved and not from settings_.Graphs, so windows
        // opened or closed since the load are accounted for.
        w.Integer(S::Application, K::Graphs, graphs);
        const int timing = SaveGroupWindows(w, windows_, WindowGroup::TimingWindows, true, TimingWindowSection,
                                            QStringLiteral("timing window"));
        w.Integer(S::Application, K::TimingWindows, timing);

        // 10: the visible custom windows, numbered as they are saved.
        if (!windows_.Group(WindowGroup::CustomWindows).isEmpty()) {
            // If the windows at group indexes 0 and 2 are visible and the one at 1 is not, they
            // are stored as Clock_0 and Clock_1 with Number 2. The numbering then has no gap when
            // OpenGroupWindows counts through it.
            const int custom = SaveGroupWindows(
                w, windows_, WindowGroup::CustomWindows, true, [](int n) { return kClockPrefix + QString::number(n); },
                QStringLiteral("custom window"));
            w.Integer(kClock, kNumber, custom);
        }

        // 11: the primary map's menu, the visible map windows.
        if (steps.savePrimaryMapMenuChecks && windows_.Find(WindowKey::PrimaryMap))
            steps.savePrimaryMapMenuChecks(ini);
        const int maps =
            SaveGroupWindows(w, windows_, WindowGroup::MapWindows, true, OwnSection, QStringLiteral("map window"));
        w.Integer(S::Application, K::Maps, maps);

        // The extra time cards that show (on any page of a tab site), each in its own section.
        QStringList cards;
        for (AnalysisWindow* card : windows_.Group(WindowGroup::TimeCards)) {
            // The object name is needed, and it belongs to QObject. The cast of a null pointer
            // gives null, so both can be tested together afterwards.
            auto* object = dynamic_cast<QObject*>(card);
            if (!card || !object || !card->IsVisible())
                continue;
            if (!SaveWindowSettings(w, *card, QString(), QStringLiteral("time card")))
                break;
            // Added only once the card's settings have been written, so the list names no card
            // whose save failed.
            cards.append(object->objectName());
        }
        // Loading splits this list at the commas and trims the parts, so an object name must not
        // contain a comma. An empty list is written too, so that cards from an earlier save are
        // not opened again.
        w.String(S::Application, K::TimeCards, cards.join(QLatin1Char(',')));

        // 12: the file, then the flag times and the stint report into the same file.
        if (!w.Ok())
            return fail(w.Error());
        if (!ini.UpdateFile())
            return fail(ini.ErrorString());
        AnalysisWindow* flagTimes = windows_.Find(QStringLiteral("frmFlagTimes"));
        AnalysisWindow* stints = windows_.Find(QStringLiteral("frmStintReport"));
        if (flagTimes || stints) {
            // Opened anew after the first update, so that this image starts with all that was just
            // written and the second update does not drop it. If this part fails, the first part
            // is already in the file.
            IniFile again(file);
            ImageWriter w2(again);
            if (flagTimes)
                SaveWindowSettings(w2, *flagTimes, QString(), QStringLiteral("flag times"));
            if (stints)
                SaveWindowSettings(w2, *stints, QString(), QStringLiteral("stint report"));
            if (!w2.Ok())
                return fail(w2.Error());
            if (!again.UpdateFile())
                return fail(again.ErrorString());
        }

        // 13: the car colours.
        if (!SaveAllCarColours(m))
            return fail(QStringLiteral("Cannot save the car colours to ") + DataFolder +
                        QStringLiteral("CarColors.ini"));
    } catch (const std::exception& e) {
        return fail(QStringLiteral("Cannot save the template ") + file + QStringLiteral(": ") +
                    QString::fromLocal8Bit(e.what()));
    }

    // 14.
    if (steps.announce)
        steps.announce(QStringLiteral("Template ") + file + QStringLiteral(" saved."));
    // The template is saved and announced by now; the false result here concerns only the program
    // settings.
    if (!programError.isEmpty())
        return fail(programError);
    return true;
}

// --- The live-sections layout --------------------------------------------------------------------

QString LayoutTemplates::LoadLiveSectionLayout()
{
    // 1, 2: the oval flag from the track's type letter, then from the checked item.
    const QString& type = model_.TrackModel.Venue;
    model_.TrackModel.Oval = type == QLatin1String("O") || type == QLatin1String("I");
    QString file = CheckedTemplateFile(options_, ProgramSettingsFileToRead());
    // A checked item overrides the track's letter only if its name has the run type form:
    // mnuRaceRoad gives false even on a track of type O, while another template item keeps the
    // value set above.
    if (const std::optional<ProgramOption> item = CheckedTemplateItem(options_))
        model_.TrackModel.Oval = TemplateIsOval(ItemName(*item)).value_or(model_.TrackModel.Oval);
    if (!QFileInfo::exists(file))
        file = ProgramSettingsFileToRead();

    // 3, 4: the digits and the existing columns.
    IniFile ini(file);
    // The present digits are the defaults, so a missing key changes nothing.
    model_.LiveSectionDigits = ini.ReadInteger(S::LiveSections, K::Digits, model_.LiveSectionDigits);
    settings_.ReportDigits = ini.ReadInteger(S::Reports, K::Digits, settings_.ReportDigits);
    ReadLiveSectionColumns(ini, settings_, ColumnRead::ExistingOnly);

    // 5: written back as read; an absent file is created empty.
    if (!QFileInfo::exists(file)) {
        QFile created(file);
        created.open(QIODevice::WriteOnly);
    } else {
        ini.UpdateFile();
    }
    return file;
}
