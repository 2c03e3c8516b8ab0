#include "reports/live/livewindows.h"

#include "app/analysisframeservices.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "reports/analyses/reportgrid.h"
#include "reports/graphs/graphwindow.h"
#include "reports/live/core/linechartmodel.h"
#include "reports/live/customwindow.h"
#include "reports/live/flagtimeswindow.h"
#include "reports/live/linechartwindow.h"
#include "reports/live/pitlanemonitor.h"
#include "reports/live/runningorderwindow.h"
#include "reports/live/timelineaudit.h"
#include "reports/timecards/timecards.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"

#include <QPointer>

#include <optional>

namespace {

struct LiveVariant
{
    const char* className;
    QSize size;
    int columns;                      // grid columns at creation; 0: no grid
    std::optional<GridKind> gridKind; // the grid's kind in a drawing failure's caption
    bool detachesToo;                 // its own taskbar entry under "detach"
    bool takesDrops;                  // its docking handler takes a window dropped onto it
    bool dockSiteOnShow;              // the show guard settles the dock-site flag
    bool copyImage;                   // "Copy Image To Clipboard"
    bool savesWhenHidden;
    bool savesWhenDestroyed;
};

// Which window has which variant of the frame.
const LiveVariant kVariants[] = {
    {"TF7", {640, 300}, 5, GridKind::TimingWindow, true, true, false, false, true, true},
    {"TfrmRunningOrder", {300, 500}, 2, GridKind::RunningOrder, true, true, true, true, true, false},
    {"TfrmPitLaneMonitor", {500, 250}, 2, GridKind::PitLaneMonitor, true, true, true, true, true, true},
    {"TfrmLineChart", {889, 293}, 0, std::nullopt, false, false, false, false, false, true},
    {"TfrmTimeLineAudit", {640, 400}, 0, std::nullopt, true, true, true, true, false, true},
    {"TfrmFlagTimes", {400, 250}, 0, std::nullopt, false, false, true, true, false, false},
    {"TfrmCustomWindow", {200, 100}, 0, std::nullopt, false, false, false, false, false, false},
};

const LiveVariant* VariantOf(const QString& className)
{
    for (const LiveVariant& variant : kVariants)
        if (className == QLatin1String(variant.className))
            return &variant;
    return nullptr;
}

const QString kFlagTimesClass = QStringLiteral("TfrmFlagTimes");

// The time-line audit, following the input loop: a new session empties its monitors (each keeps
// its line), an injected line notes that crossings arrived.
TLiveWindow* MakeTimeLineAudit(TfrmMain& main, const StartupWindowEntry& entry, QWidget* parent)
{
    TimeLineAuditServices services;
    services.Model = &main.Model();
    services.Database = &TheSessionDatabase();
    services.inputLock = &main.Input().InputLock;
    QPointer<TfrmMain> owner(&main);
    services.teamCarColour = [owner] { return owner ? uint32_t(owner->Settings().Colours.TeamCar) : 42495u; };
    services.prompts = [] { return DialogUserPrompts(); };
    auto* audit = new TfrmTimeLineAudit(entry, MainWindowFrameServices(main), std::move(services), parent);
    QObject::connect(&main.Loop(), &InputLoop::dataCleared, audit, [audit](bool) { audit->ClearData(); });
    QObject::connect(&main.Loop(), &InputLoop::timelineMonitorsRefreshRequested, audit,
                     [audit] { audit->Refresh(RefreshEvent::Crossings); });
    return audit;
}
const QString kRunningOrderClass = QStringLiteral("TfrmRunningOrder");

// The line chart's own running order, kept apart from the registered "frmRunningOrder": made on
// the first freeze from the chart and kept for the rest of the run.
TfrmRunningOrder* LineChartFreezeWindow(TfrmMain& main)
{
    static QPointer<TfrmRunningOrder> window;
    if (!window) {
        StartupWindowEntry entry;
        entry.ClassName = kRunningOrderClass;
        entry.ObjectName = QStringLiteral("frmLineChartRunningOrder");
        entry.Caption = QStringLiteral("Running Order");
        window = MakeRunningOrderWindow(main, entry, &main);
        window->FinishCreate();
    }
    return window;
}

// The line chart over the program's line chart model; a new session empties the chart and reads
// the table again.
TLiveWindow* MakeLineChart(TfrmMain& main, const StartupWindowEntry& entry, QWidget* parent)
{
    QPointer<TfrmMain> owner(&main);
    LineChartWindowServices services;
    services.Model = &main.Model();
    services.colours = [owner] {
        LineChartColours colours;
        if (!owner)
            return colours;
        colours.Title = uint32_t(owner->Settings().Colours.Title);
        colours.Shaded = uint32_t(owner->Settings().Colours.Shaded);
        colours.Highlight = uint32_t(owner->Settings().Colours.Highlight);
        colours.Window = uint32_t(owner->Settings().Colours.Application);
        return colours;
    };
    services.showTimeCard = [owner](const QString& number) {
        if (owner && owner->TimeCards().hooks.showTimeCard)
            owner->TimeCards().hooks.showTimeCard(number);
    };
    services.addCarToTimeCard = [owner](const QString& number) {
        if (owner)
            AddCarToLastTimeCard(*owner, number);
    };
    services.addCarToGraphList = [owner](const QString& number) {
        if (auto* graph = owner ? dynamic_cast<TfrmGraphAnalysis*>(
                                      owner->Windows().Find(QStringLiteral("frmGraphAnalysis")))
                                : nullptr)
            graph->AddCarToGraphList(number);
    };
    services.freezeWindow = [owner]() -> TfrmRunningOrder* { return owner ? LineChartFreezeWindow(*owner) : nullptr; };
    auto* chart =
        new TfrmLineChart(entry, MainWindowFrameServices(main), TheLineChartModel(), std::move(services), parent);
    QObject::connect(&main.Loop(), &InputLoop::dataCleared, chart, [chart](bool) { chart->FullRefresh(); });
    return chart;
}

} // namespace

const QStringList& LiveWindowClasses()
{
    static const QStringList classes = [] {
        QStringList names;
        for (const LiveVariant& variant : kVariants)
            names.append(QString::fromLatin1(variant.className));
        return names;
    }();
    return classes;
}

AnalysisWindowDesign LiveWindowDesign(const StartupWindowEntry& entry)
{
    AnalysisWindowDesign design;
    design.Name = entry.ObjectName;
    design.Caption = entry.Caption;
    design.StandardItems = false;
    const LiveVariant* variant = VariantOf(entry.ClassName);
    if (!variant)
        return design;
    design.ClientSize = variant->size;
    design.ToolWindowUnderDetach = !variant->detachesToo;
    design.TakesDrops = variant->takesDrops;
    design.DockSiteSetOnShow = variant->dockSiteOnShow;
    design.CopyImageItem = variant->copyImage;
    design.SaveWhenHidden = variant->savesWhenHidden;
    design.SaveWhenDestroyed = variant->savesWhenDestroyed;
    design.RunningOrderDocking = entry.ClassName == kRunningOrderClass;
    design.ClosesOnlyFloating = entry.ClassName == kFlagTimesClass;
    // The custom windows dock by being given a parent, never by a drag.
    design.DocksByDragging = entry.ClassName != QLatin1String("TfrmCustomWindow");
    // The flag-times window reads the rows the decoder wrote at a tick with flag changes.
    if (entry.ClassName == kFlagTimesClass)
        design.SessionKinds = SessionChangeFlags;
    design.CsvInLogFolder = entry.ClassName == QLatin1String("TF7");
    if (entry.ClassName == QLatin1String("TfrmLineChart")) {
        design.CsvTitle = QStringLiteral("Save LapTimes as CSV file");
        design.CsvFilter = QStringLiteral("CSV file|*.csv|All Files|*.*");
    }
    // Every one but the running order, the line chart and the custom windows keeps its grid
    // column files beside the settings.
    design.ColumnFilesInSettingsFolder = entry.ClassName != kRunningOrderClass &&
                                         entry.ClassName != QLatin1String("TfrmLineChart") &&
                                         entry.ClassName != QLatin1String("TfrmCustomWindow");
    return design;
}

TLiveWindow::TLiveWindow(const StartupWindowEntry& entry, AnalysisFrameServices services, QWidget* parent)
    : AnalysisWindowFrame(LiveWindowDesign(entry), std::move(services), parent), className_(entry.ClassName)
{
    const LiveVariant* variant = VariantOf(entry.ClassName);
    if (variant && variant->columns > 0) {
        results_ =
            std::make_unique<ReportGrid>(variant->columns, 0, variant->gridKind.value_or(GridKind::LiveSections));
        results_->FollowGridLayout();
        SetContent(results_.get());
    }
}

TLiveWindow::~TLiveWindow()
{
    // Not before start-up named the settings file.
    if (Design().SaveWhenDestroyed && SaveOnDestroy && !SettingsPath.isEmpty())
        SaveToProgramSettings();
    // The grid's view (and its model) go first, while the grid they show still exists.
    if (results_)
        delete takeCentralWidget();
}

void InstallLiveWindows(TfrmMain& main)
{
    // The line chart's crossings are those of the main window's model and session database.
    TheLineChartModel().Bind(main.Model(), &TheSessionDatabase());
    QPointer<TfrmMain> owner(&main);
    // The live windows made so far, for the shut-down without saving.
    auto made = std::make_shared<QList<QPointer<TLiveWindow>>>();
    for (const QString& className : LiveWindowClasses()) {
        WindowSet::SetFactory(className, [owner, made](const StartupWindowEntry& entry, QWidget* parent) {
            if (!owner)
                return MadeWindow{};
            TLiveWindow* window = nullptr;
            if (entry.ClassName == kFlagTimesClass)
                window = new TfrmFlagTimes(entry, MainWindowFrameServices(*owner),
                                           TimeCardServicesOf(*owner, GridKind::TimeCard), parent);
            else if (entry.ClassName == QLatin1String("TfrmTimeLineAudit"))
                window = MakeTimeLineAudit(*owner, entry, parent);
            else if (entry.ClassName == kRunningOrderClass)
                window = MakeRunningOrderWindow(*owner, entry, parent);
            else if (entry.ClassName == QLatin1String("TfrmPitLaneMonitor"))
                window = MakePitLaneMonitor(*owner, entry, parent);
            else if (entry.ClassName == QLatin1String("TfrmLineChart"))
                window = MakeLineChart(*owner, entry, parent);
            else if (entry.ClassName == QLatin1String("TfrmCustomWindow"))
                window = MakeCustomWindow(*owner, entry, parent);
            else
                window = new TLiveWindow(entry, MainWindowFrameServices(*owner), parent);
            made->append(window);
            // The windows made at start-up read their settings now; the timing and custom windows
            // read theirs from the section their maker names.
            if (entry.ClassName != QLatin1String("TF7") && entry.ClassName != QLatin1String("TfrmCustomWindow"))
                window->LoadSettings(IniFile(ProgramSettingsToRead()), QString());
            if (auto* order = qobject_cast<TfrmRunningOrder*>(window))
                order->FinishCreate();
            if (auto* pitLane = qobject_cast<TfrmPitLaneMonitor*>(window))
                pitLane->FinishCreate();
            return MadeWindow{window, window};
        });
    }
    std::function<void()> previous = main.steps.keepSettingsFile;
    main.steps.keepSettingsFile = [previous, made] {
        if (previous)
            previous();
        for (const QPointer<TLiveWindow>& window : *made)
            if (window)
                window->SaveOnDestroy = false;
    };
}
