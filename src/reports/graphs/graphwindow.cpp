/*
 * Drives a chart window: menu clicks, mouse actions, settings and model changes end up as a chart
 * plan that is drawn by the chart object. The menu's state in menu_ and the choices in State are
 * the source of truth; the Qt actions only mirror them, so a click changes menu_ first and
 * MirrorMenu then copies it back. Drawing goes through RefreshChart (full rebuild) or UpdateChart
 * (rebuild for a change set), and both go on to Redraw, which holds the model and the repaint
 * while the plan is built. A window made by the factory loads its settings before it gets its
 * first senderless toggle.
 */
#include "reports/graphs/graphwindow.h"

#include "app/analysisframeservices.h"
#include "app/core/displayloop.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "model/carcolours.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/graphs/charteditor.h"
#include "reports/graphs/core/chartaxes.h"
#include "reports/graphs/core/chartbands.h"
#include "reports/graphs/core/chartcommands.h"
#include "reports/graphs/core/charttemplate.h"
#include "reports/graphs/core/seriesstyle.h"
#include "reports/graphs/graphchart.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"
#include "ui/menuchecks.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>

#include <qcustomplot.h>

namespace {

// The object name that makes a window the main instance; that window's crossing updates count as
// having a sender and so get past "Pause".
const QString kMainGraphName = QStringLiteral("frmGraphAnalysis");
// The first items of the menu's groups (x axis and options, car selection, channels, display
// options, commands).
const QStringList kSeparatedItems{QStringLiteral("mnuVsLap"), QStringLiteral("mnuSynchronizeCarList"),
                                  QStringLiteral("mnuTelemetryChannels"), QStringLiteral("mnuLeaderOnTop"),
                                  QStringLiteral("mnuPause")};
// Milliseconds, so the timer rebuilds the chart twice a minute once ApplyEffects has started it.
constexpr int kUpdateInterval = 30000;

// Restores the chart's repaint and trims the series to what the refresh left, also when a
// builder throws (the error goes on to the caller).
struct RepaintAgain
{
    // Held by reference so that the destructor sees the plan as the refresh left it, not the one
    // that stood when the guard was made.
    GraphChart& chart;
    const ChartRefresh& refresh;
    // Trims before Replot lets the chart paint again, so that surplus series are not shown. If the
    // chart held 12 series and the new plan has 9, the last three go here.
    ~RepaintAgain()
    {
        chart.TrimSeries(int(refresh.Plan().Series.size()));
        chart.Replot();
    }
};

} // namespace

AnalysisWindowDesign GraphWindowDesign(const QString& name)
{
    AnalysisWindowDesign design;
    design.Name = name;
    design.Caption = QStringLiteral("Graphing Analysis");
    design.ClientSize = QSize(720, 480);
    // Every change reaches the chart's refresh, which rebuilds only what its builder reads.
    design.CarKinds = AllCarChanges;
    design.SessionKinds = SessionChangeInfo | SessionChangeTrack;
    // "Docked" first, the placement only when floating, then the window's own keys, the menu
    // checks and "Visible" in the window's section.
    design.SettingsStyle = AnalysisWindowDesign::Settings::PlacementSection;
    design.StandardItems = false;
    return design;
}

// The refresh object is built from the member services_, since the parameter has been moved from
// by then; services_ must therefore be declared before refresh_ in the class. When no builders are
// handed in, the program's own are used.
TfrmGraphAnalysis::TfrmGraphAnalysis(const QString& name, AnalysisFrameServices frame, GraphWindowServices services,
                                     QWidget* parent)
    : AnalysisWindowFrame(GraphWindowDesign(name), std::move(frame), parent), services_(std::move(services)),
      chart_(std::make_unique<GraphChart>()),
      refresh_(services_.Builders ? *services_.Builders : ProgramChartBuilders())
{
    // An empty model of the window's own stands in, so that Model() can return a reference in any
    // case and its callers need no null check.
    if (!services_.Model)
        noModel_ = std::make_unique<RaceModel>();
    ppmChart()->setObjectName(QStringLiteral("ppmChart"));
    SetContent(chart_.get());
    BuildMenu();
    tmrUpdate_ = new QTimer(this);
    tmrUpdate_->setObjectName(QStringLiteral("tmrUpdate"));
    // The tick passes true, so RefreshAllowed lets it through while "Pause" is checked; a window
    // that cannot be seen still skips it.
    connect(tmrUpdate_, &QTimer::timeout, this, [this] { RefreshChart(true); });
    connect(ppmChart(), &QMenu::aboutToShow, this, [this] { ppmChartPopup(); });
    ppmEditCar_ = new QMenu(this);
    ppmEditCar_->setObjectName(QStringLiteral("ppmEditCar"));
    BuildCarMenu();
    ConnectChart();

    // The frame reaches this window through these callbacks: rebuild draws from scratch, update
    // hands on what changed, and follows says which events are of interest. They capture `this`
    // and so must not be called after the window is gone.
    report.rebuild = [this] {
        // The show handler: "Extrapolate Laps" follows the count, then the chart is refreshed.
        ++rebuilds_;
        menu_.Check(QStringLiteral("mnuExtrapolateLaps"), State.ExtrapolateLaps > 0);
        RefreshChart(true);
    };
    report.update = [this](const ModelChangeSet& changes) { UpdateChart(changes); };
    // Crossing events count only while "mnuCompareCurrentLap" is checked; the other events are
    // followed regardless of the menu.
    report.follows = [this](RefreshEvent event) {
        return event != RefreshEvent::Crossings || menu_.On(QStringLiteral("mnuCompareCurrentLap"));
    };
    report.loadSettings = [this](const IniFile& ini, const QString& section) { ReadOwnSettings(ini, section); };
    report.saveSettings = [this](IniFile& ini, const QString& section) { SaveOwnSettings(ini, section); };

    // The creation handler: the menu's start, the settings, then the handler without sender.
    ArrangeMenuForCreation(menu_);
    MirrorMenu();
}

// The chart widget belongs to the window; the output object only wraps it.
TfrmGraphAnalysis::~TfrmGraphAnalysis() = default;

RaceModel& TfrmGraphAnalysis::Model()
{
    return services_.Model ? *services_.Model : *noModel_;
}

// --- The menu ---------------------------------------------------------------------------------------

QAction* TfrmGraphAnalysis::MakeAction(const ChartMenuItem& item)
{
    // An item whose submenu is not known lands in the chart's top-level menu instead of being
    // lost.
    QMenu* parent = item.Parent.isEmpty() ? ppmChart() : subMenus_.value(item.Parent, ppmChart());
    auto* action = new QAction(item.Caption, parent);
    action->setObjectName(item.Name);
    action->setCheckable(item.Checkable);
    // The keys work only while the focus is in a widget that holds the action or in one of its
    // children, so Ctrl+C in one graph window does not clash with the same key in another.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (item.Name == QLatin1String("mnuPause"))
        action->setShortcut(QKeySequence(Qt::Key_Escape));
    else if (item.Name == QLatin1String("mnuCopyDatatoClipboard"))
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    else if (item.Name == QLatin1String("CopyImageToClipboard1"))
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    // The window itself must hold the action as well: with the context chosen above, keys of an
    // action that sits in a closed popup menu alone would not fire.
    if (!action->shortcut().isEmpty())
        addAction(action);
    // Radio items show as such; the menu state decides which one is checked.
    if (item.Group != 0) {
        // The parent is part of the key because group numbers are told apart only within one menu:
        // group 1 at the top level becomes "/1", while group 1 of a submenu starts with that
        // submenu's name.
        const QString key = item.Parent + QLatin1Char('/') + QString::number(item.Group);
        // A reference into the map, so the group made below is stored there and found by the next
        // item with the same key.
        QActionGroup*& group = radioGroups_[key];
        if (!group)
            group = new QActionGroup(parent);
        group->addAction(action);
    }
    if (item.Parent.isEmpty() && kSeparatedItems.contains(item.Name))
        parent->addSeparator();
    parent->addAction(action);
    // Copied for the handler, which outlives the item reference. It is tied to triggered, which
    // setChecked does not emit, so mirroring the menu state does not count as a click.
    const QString name = item.Name;
    connect(action, &QAction::triggered, this, [this, name] { ClickItem(name); });
    actions_.insert(item.Name, action);
    return action;
}

// Builds the popup menu from the items of menu_ and registers the commands by item name. A submenu
// has to come before its own items in that list, because MakeAction looks the parent up in
// subMenus_ as it goes. ClickItem later runs a registered command for items whose handler is
// Other.
void TfrmGraphAnalysis::BuildMenu()
{
    for (const ChartMenuItem& item : menu_.Items()) {
        if (item.SubMenu) {
            QMenu* parent = item.Parent.isEmpty() ? ppmChart() : subMenus_.value(item.Parent, ppmChart());
            auto* sub = new QMenu(item.Caption, parent);
            sub->setObjectName(item.Name);
            parent->addMenu(sub);
            subMenus_.insert(item.Name, sub);
            // The submenu's own action is registered like a plain item, so MirrorMenu can hide,
            // disable or rename the whole submenu.
            actions_.insert(item.Name, sub->menuAction());
            continue;
        }
        MakeAction(item);
    }
    // The built-in commands of the frame stand behind the menu's own output items.
    commands.insert(QStringLiteral("mnuPrint"), [this] { PrintContent(); });
    commands.insert(QStringLiteral("mnuSaveCSV"), [this] { SaveCsv(); });
    commands.insert(QStringLiteral("mnuCopyDatatoClipboard"), [this] { CopyToClipboard(); });
    commands.insert(QStringLiteral("CopyImageToClipboard1"), [this] { CopyGraphic(); });
    // The commands that change what is drawn.
    commands.insert(QStringLiteral("mnuSynchronizeCarList"), [this] { RefreshChart(true); });
    commands.insert(QStringLiteral("mnuCustomCarList"), [this] {
        EditCarList(services_.Prompts, State);
        RefreshChart(true);
    });
    // A refused or cancelled prompt leaves before anything is trimmed or redrawn.
    commands.insert(QStringLiteral("mnuAddVirtualCar"), [this] {
        if (!AddVirtualCar(services_.Prompts, State))
            return;
        TrimSurplusSeries();
        RefreshChart(true);
    });
    // Refreshes without a sender, unlike the commands around it: while "Pause" is checked the new
    // count is kept in State but the chart is not redrawn, and the caption gets its paused mark.
    commands.insert(QStringLiteral("mnuExtrapolateLaps"), [this] {
        SetExtrapolateLaps(services_.Prompts, menu_, State);
        MirrorMenu();
        RefreshChart(false);
    });
    // Restyles the drawn series directly and needs no rebuild; without an answer to the prompt
    // nothing changes.
    commands.insert(QStringLiteral("mnuLineWidth"), [this] {
        if (const std::optional<int32_t> width = AskLineWidth(services_.Prompts, State, true))
            chart_->SetAllLineWidths(*width);
    });
    commands.insert(QStringLiteral("mnuSetMinMax"), [this] {
        // The range now on the left axis is handed to the prompt, so it reflects zooming by mouse
        // or wheel too.
        const QCPRange range = chart_->Plot()->yAxis->range();
        if (SetLeftAxisLimits(services_.Prompts, menu_, State, range.lower, range.upper))
            RefreshChart(true);
    });
    // The commands that only restyle the chart or the window.
    commands.insert(QStringLiteral("mnuPointSize"), [this] {
        if (const std::optional<int32_t> size = AskPointSize(services_.Prompts, State, true))
            chart_->SetAllPointSizes(*size);
    });
    // One handler serves the three items, since ApplyWindowLook reads their checks from the menu
    // state and not from the click.
    for (const char* look : {"mnuStayOnTop", "mnuHideBorders", "mnuDarkMode"})
        commands.insert(QLatin1String(look), [this] { ApplyWindowLook(true); });
    commands.insert(QStringLiteral("mnuBaseLapColor"), [this] { SetBaseLapColour(); });
    commands.insert(QStringLiteral("mnuChartEditor"), [this] { ShowChartEditor(); });
    commands.insert(QStringLiteral("mnuSaveChartSettings"), [this] { SaveChartSettings(); });
    // "test" (hidden): the drawn series read their data again; an empty chart gets the line of
    // the session database's telemetry table.
    commands.insert(QStringLiteral("mnuTest"), [this] {
        if (chart_->SeriesCount() > 0) {
            RefreshChart(true);
            return;
        }
        // Starting from what is shown keeps the titles of the empty chart; the test line becomes
        // its one series.
        ChartPlan plan = chart_->ShownChart();
        plan.Bottom.PointLabels = true;
        plan.Series.push_back(TelemetryTestSeries(Model().Database, State.GraphLineWidth, State.GraphPointSize));
        chart_->Apply(plan, false);
    });
    commands.insert(QStringLiteral("mnuLoadChartSettings"), [this] { LoadChartSettings(); });
}

void TfrmGraphAnalysis::BuildCarMenu()
{
    // The order matters: the position less one is the `what` of EditCarStyle. "Color" at 0 gives
    // -1, the colour, and "Shape" at 2 gives 1, so the last three entries must follow the order of
    // CarStyleValue.
    const std::pair<const char*, const char*> items[] = {{"mnuEditCarColor", "Color"},
                                                         {"mnuEditCarLineWidth", "Line Width"},
                                                         {"mnuEditCarShape", "Shape"},
                                                         {"mnuEditCarShapeSize", "Shape Size"}};
    for (int i = 0; i < int(std::size(items)); ++i) {
        auto* action = new QAction(QLatin1String(items[i].second), ppmEditCar_);
        action->setObjectName(QLatin1String(items[i].first));
        ppmEditCar_->addAction(action);
        actions_.insert(action->objectName(), action);
        connect(action, &QAction::triggered, this, [this, i] { EditCarStyle(i - 1); });
    }
}

namespace {

// The car record's field of a per-car command (`what` -1: the colour).
int32_t& CarStyleField(TCompetitorInfo& car, int what)
{
    // Returns a reference so that one choice of field serves both reading and writing. It points
    // into the car record and must be used only while the competitor list cannot change; a `what`
    // that matches none of the tests means the shape size.
    return what < 0                                ? car.GraphColor
           : what == int(CarStyleValue::LineWidth) ? car.GraphWidth
           : what == int(CarStyleValue::Shape)     ? car.GraphShape
                                                   : car.GraphSize;
}

} // namespace

// Changes one style value of the car whose series was highlighted last. It works in three steps:
// read the present value under the input lock, ask the user without the lock, then lock again to
// write and save. A title that names no car, or a cancelled question, leaves everything as it was.
void TfrmGraphAnalysis::EditCarStyle(int what)
{
    const QString car = CarOfSeriesTitle(State.SelectedSeriesTitle);
    if (car.isEmpty())
        return;
    RaceModel& model = Model();
    std::unique_lock<std::mutex> lock;
    // Does nothing when no lock was handed in. The new lock is taken before it is assigned, so
    // calling this while `lock` still owns the mutex would block forever; each use must be
    // followed by an unlock before the next.
    const auto hold = [&] {
        if (services_.InputLock)
            lock = std::unique_lock<std::mutex>(*services_.InputLock);
    };
    // The car's present value, read holding the input lock; the question is asked without it.
    hold();
    int index = FindCompetitor(model, car, false);
    if (index < 0)
        return;
    int32_t value = CarStyleField(model.CompetitorList[size_t(index)], what);
    // Released before the dialog opens, or the input would stand still for as long as the user
    // thinks.
    if (lock.owns_lock())
        lock.unlock();
    if (what < 0) {
        // A negative value means that the car has no colour yet; the picker then starts at white.
        const QColor initial = value >= 0 ? ColourToQColor(uint32_t(value)) : QColor(Qt::white);
        const std::optional<QColor> colour = PickColour(initial, this);
        if (!colour)
            return;
        value = int32_t(QColorToColour(*colour));
    } else if (!AskCarStyleValue(services_.Prompts, CarStyleValue(what), car, value)) {
        return;
    }
    hold();
    // Looked up again because the list may have changed while the dialog was open: the earlier
    // index could now be another car's, or the car may be gone.
    index = FindCompetitor(model, car, false);
    if (index < 0)
        return;
    TCompetitorInfo& info = model.CompetitorList[size_t(index)];
    CarStyleField(info, what) = value;
    SaveCarColours(model, info);
    // Let go before the refresh, which takes its own hold on the model.
    if (lock.owns_lock())
        lock.unlock();
    RefreshChart(true);
}

// Dark mode is applied in any case; the window flags only when `window` is set and the window
// floats, since a docked one has no frame of its own to change.
void TfrmGraphAnalysis::ApplyWindowLook(bool window)
{
    chart_->SetDarkMode(menu_.On(QStringLiteral("mnuDarkMode")));
    if (!window || Docked())
        return;
    // Starts from the present flags so that those not named here are kept. If nothing differs the
    // method leaves early, which spares the window being hidden and shown again.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, menu_.On(QStringLiteral("mnuStayOnTop")));
    flags.setFlag(Qt::FramelessWindowHint, menu_.On(QStringLiteral("mnuHideBorders")));
    if (flags == windowFlags())
        return;
    // New flags hide a window; a shown one is shown again.
    const bool shown = isVisible();
    setWindowFlags(flags);
    if (shown)
        show();
}

void TfrmGraphAnalysis::SetBaseLapColour()
{
    const std::optional<QColor> colour = PickColour(ColourToQColor(State.BaseLapColor), this);
    if (!colour)
        return;
    State.BaseLapColor = QColorToColour(*colour);
    // Written at once and not left to SaveOwnSettings, so the colour is kept even if the window's
    // settings are not saved later. The colour has a fixed section of its own, not the window's.
    IniFile ini(services_.SettingsFile ? services_.SettingsFile() : SettingsFile(QStringLiteral(".ini")));
    ini.WriteInteger(QStringLiteral("BaseLap"), QStringLiteral("Color"), int(State.BaseLapColor));
    ini.UpdateFile();
    // Runs the item's toggle path with its name as sender, so the effects belonging to it, a
    // redraw among them if asked for, follow the new colour.
    toggleChartMenuItem(QStringLiteral("mnuBaseLapColor"));
}

void TfrmGraphAnalysis::ShowChartEditor()
{
    // Kept to compare with the result: closing the editor without a change leaves the chart
    // untouched. A handed-in editChart takes the place of the dialog.
    const ChartEdits edits = chart_->Edits();
    const std::optional<ChartEdits> changed =
        services_.editChart ? services_.editChart(edits) : RunChartEditor(edits, this);
    if (changed && *changed != edits)
        chart_->ApplyEdits(*changed);
}

namespace {

FileDialogRequest ChartTemplateRequest(bool save)
{
    FileDialogRequest request;
    request.filter = QStringLiteral("Chart Template|*.tee|All Files|*.*");
    request.defaultSuffix = QStringLiteral("tee");
    request.save = save;
    return request;
}

} // namespace

void TfrmGraphAnalysis::SaveChartSettings()
{
    const QString file = PickFile(ChartTemplateRequest(true), this);
    if (file.isEmpty())
        return;
    QSaveFile out(file);
    // The chain stops at the first step that fails, so errorString tells of that step. The data
    // goes to a temporary file that replaces the target on commit, so a failed save leaves an
    // existing template as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(WriteChartTemplate(chart_->ShownChart())) < 0 || !out.commit())
        ShowPromptMessage(services_.Prompts, out.errorString(), PromptMessageKind::Error);
}

void TfrmGraphAnalysis::LoadChartSettings()
{
    const QString file = PickFile(ChartTemplateRequest(false), this);
    if (file.isEmpty())
        return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        ShowPromptMessage(services_.Prompts, in.errorString(), PromptMessageKind::Error);
        return;
    }
    const std::optional<ChartPlan> plan = ReadChartTemplate(in.readAll());
    if (!plan) {
        // The chart keeps its look.
        ShowPromptMessage(services_.Prompts, file + QStringLiteral(" is not a chart template."),
                          PromptMessageKind::Error);
        return;
    }
    // The series are made again from the template; the chart's handlers stay attached to the
    // chart itself, the popup is the chart's own again and both axes scale automatically.
    chart_->TrimSeries(0);
    // Applied after the chart was emptied, so no old series is reused, and before AutoScale, which
    // needs the new points. The refresh object does not learn of the template, so the next refresh
    // that draws puts its own plan in its place.
    chart_->Apply(*plan, false);
    chart_->AutoScale(true, true);
    carPopup_ = false;
    chart_->Plot()->replot(QCustomPlot::rpQueuedReplot);
}

// Copies the menu state to the Qt actions, never the other way. TakeChanged stands first in the
// test so that it is called even when `always` is set; otherwise the pending change would cause a
// second, needless pass later.
void TfrmGraphAnalysis::MirrorMenu(bool always)
{
    if (!menu_.TakeChanged() && !always)
        return;
    for (const ChartMenuItem& item : menu_.Items()) {
        QAction* action = actions_.value(item.Name);
        if (!action)
            action = MakeAction(item); // a section item made since
        // Holds back the action's own signals, such as toggled and changed, while its check, text
        // and visibility are set.
        const QSignalBlocker block(action);
        if (item.Checkable)
            action->setChecked(item.Checked);
        action->setVisible(item.Visible);
        action->setEnabled(item.Enabled);
        action->setText(item.Caption);
    }
}

// Path of a click, from the menu or from code: the menu state changes first, then the item's
// handler acts on the changed state, and at the end the actions are mirrored again. An unknown
// name is ignored.
void TfrmGraphAnalysis::ClickItem(const QString& name)
{
    const ChartMenuItem* item = menu_.Find(name);
    if (!item)
        return;
    // Taken out before the click is applied, because `item` points into the menu's list and
    // handling a click can add items to that list.
    const ChartItemHandler handler = item->Handler;
    const bool checkable = item->Checkable;
    menu_.ApplyOwnClick(name);
    switch (handler) {
    case ChartItemHandler::Toggle:
        toggleChartMenuItem(name);
        break;
    case ChartItemHandler::TimeRange: {
        ChartMenuContext context{menu_, State, Model(), services_.Prompts, services_.InputLock};
        const ChartMenuEffects effects = TimeRangeClick(context);
        MirrorMenu();
        setWindowTitle(State.Caption);
        ApplyEffects(effects, true);
        break;
    }
    case ChartItemHandler::Other:
        MirrorMenu();
        // A registered command decides by itself whether to refresh. A checkable item without one
        // is a plain display option and just gets a rebuild; an uncheckable one without a command
        // does nothing.
        if (const auto command = commands.value(name))
            command();
        else if (checkable)
            RefreshChart(true);
        break;
    case ChartItemHandler::None:
        break;
    }
    // The menu toggled its own item on the click: it shows the menu state again in any case.
    MirrorMenu(true);
}

// An empty sender is the call that starts a new window: its effects are applied as well, but the
// refresh then counts as senderless and respects "Pause".
void TfrmGraphAnalysis::toggleChartMenuItem(const QString& sender)
{
    ChartMenuContext context{menu_, State, Model(), services_.Prompts, services_.InputLock};
    const ChartMenuEffects effects = ToggleChartMenuItem(context, sender);
    MirrorMenu();
    setWindowTitle(State.Caption);
    ApplyEffects(effects, !sender.isEmpty());
}

// Carries out what a menu handler asked for. The order matters: scaling, trimming and clearing
// come before the refresh, so that the new plan is drawn on a chart already prepared for it.
void TfrmGraphAnalysis::ApplyEffects(const ChartMenuEffects& effects, bool withSender)
{
    QCustomPlot* plot = chart_->Plot();
    if (effects.ClearHint)
        plot->setToolTip(QString());
    // AutoScaleBottom alone leaves the left axis as it is; AutoScaleAxes scales both, since the
    // bottom one is always included here.
    if (effects.AutoScaleAxes || effects.AutoScaleBottom)
        chart_->AutoScale(effects.AutoScaleAxes, true);
    if (effects.WeatherTitles) {
        ChartPlan titles;
        titles.Title = QStringLiteral("Weather");
        chart_->ApplyTitles(titles);
    }
    if (effects.TrimSeries)
        TrimSurplusSeries();
    if (effects.ClearSeries)
        chart_->TrimSeries(0);
    if (effects.Refresh)
        RefreshChart(withSender);
    // Starting a timer that already runs begins its interval anew, so the next tick comes a full
    // interval after this click.
    if (effects.StartTimer) {
        tmrUpdate_->setInterval(kUpdateInterval);
        tmrUpdate_->start();
    }
}

void TfrmGraphAnalysis::ppmChartPopup()
{
    // Brought up to date just before the menu opens, so that it reflects the model as it is at
    // that moment.
    ChartMenuPopup(menu_, Model());
    MirrorMenu();
}

// --- The chart's mouse -----------------------------------------------------------------------------

namespace {

// Whether `at` is on a line (within the chart's click tolerance) or on a legend row.
bool OnSeriesOrLegend(const QCustomPlot& plot, const QPointF& at)
{
    // False means that series which cannot be selected are found as well.
    if (plot.plottableAt(at, false))
        return true;
    const QCPLegend* legend = plot.legend;
    if (!legend || !legend->visible())
        return false;
    for (int i = 0; i < legend->itemCount(); ++i)
        if (const QCPAbstractLegendItem* row = legend->item(i); row && row->outerRect().contains(at.toPoint()))
            return true;
    return false;
}

} // namespace

void TfrmGraphAnalysis::ConnectChart()
{
    QCustomPlot* plot = chart_->Plot();
    // The chart pops up the per-car menu after a legend row was right-clicked. The popup opens on
    // the right button's press, before the chart reports a click on its release (which then goes
    // to the open popup): a right click on a legend row is taken here, so that the menu it opens
    // is already the per-car one.
    disconnect(plot, &QWidget::customContextMenuRequested, this, nullptr);
    connect(plot, &QWidget::customContextMenuRequested, this, [this, plot](const QPoint& at) {
        if (const int row = LegendRowAt(at); row >= 0) {
            ClickLegend(row, Qt::RightButton, QGuiApplication::keyboardModifiers());
            legendRightClickTaken_ = true;
        }
        ChartPopup()->popup(plot->mapToGlobal(at));
    });
    connect(plot, &QCustomPlot::legendClick, this, [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent* event) {
        auto* row = qobject_cast<QCPPlottableLegendItem*>(item);
        // Skips a right click that the context-menu handler has already taken. Handling it twice
        // would undo it with Shift held: the first call widens the pen, the second would find it
        // widened and set it back.
        if (row && !(event->button() == Qt::RightButton && legendRightClickTaken_))
            ClickLegend(chart_->IndexOf(row->plottable()), event->button(), event->modifiers());
    });
    connect(plot, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* series, int dataIndex, QMouseEvent* event) {
                ClickSeries(chart_->IndexOf(series), dataIndex, event->modifiers());
            });
    // Clicks on the top and right axes are ignored.
    connect(plot, &QCustomPlot::axisClick, this, [this](QCPAxis* axis, QCPAxis::SelectablePart, QMouseEvent*) {
        if (axis == chart_->Plot()->xAxis || axis == chart_->Plot()->yAxis)
            ClickAxis(axis == chart_->Plot()->xAxis);
    });
    connect(chart_->TitleElement(), &QCPTextElement::clicked, this, [this](QMouseEvent*) { ClickTitle(); });
    // The event is accepted only when WheelChart used it, that is, with Shift held.
    connect(plot, &QCustomPlot::mouseWheel, this, [this](QWheelEvent* event) {
        if (WheelChart(event->position().y(), event->angleDelta().y() > 0, event->modifiers()))
            event->accept();
    });
    connect(plot, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent* event) {
        if (event->button() == Qt::LeftButton)
            ShowChartEditor();
    });
    // A left press on the chart's free area draws a zoom rectangle; a press on a line or a legend
    // row, or with another button, is a click (while a rectangle is drawn the chart gives no click
    // signals, and a right-button rectangle would stay on the chart and in its image).
    connect(plot, &QCustomPlot::mousePress, this, [this, plot](QMouseEvent* event) {
        // Cleared at each press, so the mark covers just the one click that the context menu has
        // already dealt with.
        legendRightClickTaken_ = false;
        const bool zoom = event->button() == Qt::LeftButton && !OnSeriesOrLegend(*plot, event->position());
        plot->setSelectionRectMode(zoom ? QCP::srmZoom : QCP::srmNone);
        if (event->button() == Qt::LeftButton)
            PlainChartClick();
    });
    plot->setSelectionRectMode(QCP::srmNone);
    connect(plot->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect&, QMouseEvent*) { ChartZoomed(); });
    // Called whenever the chart is drawn, which can be long after a refresh has let the model go;
    // it therefore takes its own hold for the time of the reading.
    chart_->SetBackdropSource([this](double axisMin, double axisMax) {
        const std::shared_ptr<void> hold = services_.holdModel ? services_.holdModel() : nullptr;
        return LapStatusBackdrop(Model(), menu_, State, axisMin, axisMax);
    });
}

// Gives the index of the series behind the row, not the row's number in the legend, or -1 when no
// visible series row is at that point.
int TfrmGraphAnalysis::LegendRowAt(const QPoint& at) const
{
    const QCPLegend* legend = chart_->Plot()->legend;
    if (!legend || !legend->visible())
        return -1;
    for (int i = 0; i < legend->itemCount(); ++i) {
        auto* row = qobject_cast<QCPPlottableLegendItem*>(legend->item(i));
        if (row && row->visible() && row->outerRect().contains(at))
            return chart_->IndexOf(row->plottable());
    }
    return -1;
}

QMenu* TfrmGraphAnalysis::ChartPopup() const
{
    return carPopup_ ? ppmEditCar_ : ppmChart();
}

void TfrmGraphAnalysis::PlainChartClick()
{
    carPopup_ = false;
}

// Takes back highlighting by giving the series their normal look, found by title. Pens of width 1
// or less are not touched; the point size is reset for line series whatever their pen.
void TfrmGraphAnalysis::RestoreSeries()
{
    const std::shared_ptr<void> hold = services_.holdModel ? services_.holdModel() : nullptr;
    for (int i = 0; i < chart_->SeriesCount(); ++i) {
        const SeriesRestore look = RestoredSeriesLook(Model(), State, chart_->SeriesTitle(i));
        if (chart_->PenWidth(i) > 1)
            chart_->SetPenWidth(i, look.LineWidth);
        if (chart_->IsLineSeries(i))
            chart_->SetPointSize(i, look.PointSize);
    }
}

// A plain click restores the other series first, so one stands out; with Shift they stay, so
// several can be highlighted, and a second Shift click takes one back. With a line width of 2 the
// pen becomes 8; the next Shift click finds 8 and returns it to 2. The title kept in State is what
// the per-car commands work on.
void TfrmGraphAnalysis::Highlight(int index, Qt::KeyboardModifiers modifiers, const QString& hint, bool carPopup)
{
    QCustomPlot* plot = chart_->Plot();
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (!shift)
        RestoreSeries();
    const int width = State.GraphLineWidth;
    // The highlighted width serves as the mark that a series is highlighted. The lower bound of 1
    // matters for a line width of 0, where the product would be 0.
    if (shift && chart_->PenWidth(index) == std::max(1, 4 * width)) {
        chart_->SetPenWidth(index, width);
        if (chart_->IsLineSeries(index)) {
            const std::shared_ptr<void> hold = services_.holdModel ? services_.holdModel() : nullptr;
            chart_->SetPointSize(index, RestoredSeriesLook(Model(), State, chart_->SeriesTitle(index)).PointSize);
        }
        State.SelectedSeriesTitle.clear();
        plot->setToolTip(QString());
    } else {
        chart_->SetPenWidth(index, 4 * width);
        if (chart_->IsLineSeries(index))
            chart_->SetPointSize(index, 2 * State.GraphPointSize);
        State.SelectedSeriesTitle = chart_->SeriesTitle(index);
        plot->setToolTip(hint);
        if (carPopup)
            carPopup_ = true;
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// With Ctrl the click opens the chart editor, whichever row was hit. Otherwise at least two series
// are needed, as highlighting the only one would tell nothing apart.
void TfrmGraphAnalysis::ClickLegend(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::ControlModifier)) {
        if (const auto editor = commands.value(QStringLiteral("mnuChartEditor")))
            editor();
        return;
    }
    if (chart_->SeriesCount() < 2 || index < 0 || index >= chart_->SeriesCount())
        return;
    Highlight(index, modifiers, QLatin1Char('#') + chart_->SeriesTitle(index), button == Qt::RightButton);
}

void TfrmGraphAnalysis::ClickSeries(int index, int dataIndex, Qt::KeyboardModifiers modifiers)
{
    const QCPAbstractPlottable* series = chart_->Series(index);
    if (!series)
        return;
    QString hint = QLatin1Char('#') + series->name();
    // The cast is needed because interface1D is not a const method; the data is only read. For a
    // series "12" with a point at 5 and 92.345 the hint reads "#12 (5,92.345)"; an index outside
    // the data leaves just "#12".
    if (const QCPPlottableInterface1D* data = const_cast<QCPAbstractPlottable*>(series)->interface1D();
        data && dataIndex >= 0 && dataIndex < data->dataCount())
        hint += QStringLiteral(" (%1,%2)")
                    .arg(QString::number(data->dataMainKey(dataIndex), 'g', 15),
                         QString::number(data->dataMainValue(dataIndex), 'g', 15));
    Highlight(index, modifiers, hint, false);
}

void TfrmGraphAnalysis::ClickTitle()
{
    // The title reacts only in the gap analysis against the average lap, the one view where the
    // override applies.
    if (!menu_.On(QStringLiteral("mnuGapAnalysis")) || !menu_.On(QStringLiteral("mnuvsAverageLap")))
        return;
    ChartMenuContext context{menu_, State, Model(), services_.Prompts, services_.InputLock};
    if (const std::optional<QString> unread = AskAverageLapOverride(context))
        ShowPromptMessage(services_.Prompts,
                          QStringLiteral("'%1' is not a valid floating point value").arg(unread->trimmed()),
                          PromptMessageKind::Error);
    // Refreshes after an unreadable entry too, once the message has been shown.
    RefreshChart(true);
}

// The left axis shares the menu's min/max command. The bottom axis is asked for here, and its
// limits are set straight on the axis without a rebuild.
void TfrmGraphAnalysis::ClickAxis(bool bottom)
{
    if (!bottom) {
        if (const auto setMinMax = commands.value(QStringLiteral("mnuSetMinMax")))
            setMinMax();
        return;
    }
    QCPAxis* axis = chart_->Plot()->xAxis;
    // Scaled before the question, so that the automatic range can be offered and a limit left
    // automatic keeps it. With 0 to 50 found and only a maximum of 30 entered, the axis shows 0 to
    // 30.
    chart_->AutoScale(false, true);
    const QCPRange automatic = axis->range();
    const BottomAxisPick pick = AskBottomAxisRange(services_.Prompts, menu_, automatic.lower, automatic.upper);
    if (pick.Min && !pick.Min->Automatic)
        axis->setRangeLower(pick.Min->Value);
    if (pick.Max && !pick.Max->Automatic)
        axis->setRangeUpper(pick.Max->Value);
    MirrorMenu();
    chart_->Plot()->replot(QCustomPlot::rpQueuedReplot);
}

bool TfrmGraphAnalysis::WheelChart(double y, bool forward, Qt::KeyboardModifiers modifiers)
{
    if (!modifiers.testFlag(Qt::ShiftModifier))
        return false;
    QCustomPlot* plot = chart_->Plot();
    const QRect area = plot->axisRect()->rect();
    // The height is counted from the top of the plot area, not of the widget, to match the area
    // height passed beside it.
    const AxisSpan zoomed =
        WheelZoom({plot->yAxis->range().lower, plot->yAxis->range().upper}, y - area.top(), area.height(), forward);
    plot->yAxis->setRange(zoomed.Min, zoomed.Max);
    plot->replot(QCustomPlot::rpQueuedReplot);
    return true;
}

void TfrmGraphAnalysis::ChartZoomed()
{
    // Zooming into telemetry checks "Pause", so that senderless refreshes do not draw over the
    // part the user picked.
    if (!menu_.On(QStringLiteral("mnuTelemetry")))
        return;
    menu_.Check(QStringLiteral("mnuPause"), true);
    MirrorMenu();
}

// --- Refresh ----------------------------------------------------------------------------------------

bool TfrmGraphAnalysis::MarkPaused()
{
    if (!menu_.On(QStringLiteral("mnuPause")))
        return false;
    // Checked first because this runs at each refused refresh; otherwise the mark would be added
    // again and again.
    if (!State.Caption.contains(QLatin1String("PAUSED")))
        State.Caption += QStringLiteral(" (PAUSED)");
    setWindowTitle(State.Caption);
    return true;
}

void TfrmGraphAnalysis::ShowChart()
{
    chart_->TimeDigits = Model().CurrentSession.TimeDigits;
    chart_->Apply(refresh_.Plan(), menu_.On(QStringLiteral("mnuLockScale")));
    // Only the width is fixed; the icon keeps its present height.
    chart_->Plot()->legend->setIconSize(20, chart_->Plot()->legend->iconSize().height());
}

bool TfrmGraphAnalysis::RefreshAllowed(bool withSender)
{
    // A window that cannot be seen is not drawn. MarkPaused is reached only without a sender, so
    // an action by the user redraws a paused chart and adds no paused mark to the caption.
    if (!CanBeSeen())
        return false;
    return withSender || !MarkPaused();
}

// Frame shared by the full and the partial refresh. When the callback returns false there is
// nothing new to draw, and the guard just turns the repaint back on.
void TfrmGraphAnalysis::Redraw(const std::function<bool()>& refresh)
{
    const std::shared_ptr<void> hold = services_.holdModel ? services_.holdModel() : nullptr;
    chart_->HoldRepaint();
    // Declared after the hold on the model and so destroyed before it: trimming and the call to
    // Replot still run while the model is held, also when a builder throws.
    const RepaintAgain again{*chart_, refresh_};
    if (!refresh())
        return;
    // Mirrored after the refresh, because building a plan may change the menu state.
    MirrorMenu();
    ShowChart();
}

void TfrmGraphAnalysis::RefreshChart(bool withSender)
{
    if (RefreshAllowed(withSender))
        Redraw([this] {
            refresh_.Rebuild(Model(), menu_, State);
            return true;
        });
}

void TfrmGraphAnalysis::UpdateChart(const ModelChangeSet& changes)
{
    // Reads and clears the mark in one step, before visibility is checked, so it serves a single
    // update and does not linger in a hidden window.
    if (RefreshAllowed(std::exchange(senderDue_, false)))
        Redraw([&] { return refresh_.Update(Model(), menu_, State, changes); });
}

void TfrmGraphAnalysis::Refresh(RefreshEvent event)
{
    // The crossing dispatcher passes its own sender to the main instance only.
    if (event == RefreshEvent::Crossings && services_.MainInstance)
        senderDue_ = true;
    AnalysisWindowFrame::Refresh(event);
}

int TfrmGraphAnalysis::AddCarToGraphList(const QString& car)
{
    // Trimmed before the new car is added: with three cars listed and five series drawn, two go,
    // and the chart has no leftover series at the place the new car takes.
    TrimSurplusSeries();
    if (State.CarList.contains(car))
        return 0;
    State.CarList.append(car);
    return int(State.CarList.size()) - 1;
}

void TfrmGraphAnalysis::TrimSurplusSeries()
{
    chart_->TrimSeries(int(State.CarList.size()));
}

// --- Settings ---------------------------------------------------------------------------------------

void TfrmGraphAnalysis::LoadSettings(const IniFile& ini, const QString& section)
{
    // Remembered to see below whether reading the settings already caused a rebuild. The chart
    // template is applied first and the settings after it, so that the settings have the last
    // word.
    const int rebuilds = rebuilds_;
    LoadChartTemplate();
    AnalysisWindowFrame::LoadSettings(ini, section);
    if (!Docked())
        setVisible(ini.ReadBool(section.isEmpty() ? objectName() : section, QStringLiteral("Visible"), false));
    // A window that was showing already (a layout template reads the settings of the windows it
    // has just shown) draws what it read, unless the read showed or docked it, which drew it; a
    // hidden one only marks the chart stale for its next show.
    if (rebuilds_ == rebuilds)
        Rebuild();
}

void TfrmGraphAnalysis::ReadOwnSettings(const IniFile& ini, const QString& section)
{
    State.GraphLineWidth = ini.ReadInteger(section, QStringLiteral("GraphLineWidth"), 1);
    State.GraphPointSize = ini.ReadInteger(section, QStringLiteral("GraphPointSize"), 3);
    // Keeps the present value when the key is missing, while the two settings above fall back to
    // fixed numbers.
    State.MaxLapsToGraph = ini.ReadInteger(section, QStringLiteral("MaxLapsToGraph"), State.MaxLapsToGraph);
    // This and the next two values come from fixed sections and not from the window's own, so
    // graph windows that read the same settings file share them.
    State.DisplayDuration = ini.ReadFloat(QStringLiteral("Telemetry"), QStringLiteral("DisplayDuration"), 300000);
    State.TelemLaps = ini.ReadInteger(QStringLiteral("Telemetry"), QStringLiteral("TelemLaps"), 2);
    // The default 8421504 is hexadecimal 808080, a medium grey with equal red, green and blue.
    State.BaseLapColor = uint32_t(ini.ReadInteger(QStringLiteral("BaseLap"), QStringLiteral("Color"), 8421504));
    // The frame has read the check states into the menu's items; the menu takes those whose key
    // is there, in menu order.
    menu_.LoadChecks([&](const QString& name) -> std::optional<bool> {
        const QAction* action = actions_.value(name);
        if (!action || !ini.ValueExists(section, name))
            return std::nullopt;
        return action->isChecked();
    });
    MirrorMenu();
    // The chart follows "Dark Mode"; the window keeps the form style of its placement settings.
    ApplyWindowLook(false);
}

void TfrmGraphAnalysis::SaveOwnSettings(IniFile& ini, const QString& section)
{
    ini.WriteInteger(section, QStringLiteral("GraphLineWidth"), State.GraphLineWidth);
    ini.WriteInteger(section, QStringLiteral("GraphPointSize"), State.GraphPointSize);
    ini.WriteInteger(section, QStringLiteral("MaxLapsToGraph"), State.MaxLapsToGraph);
    ini.WriteFloat(QStringLiteral("Telemetry"), QStringLiteral("DisplayDuration"), State.DisplayDuration);
    ini.WriteInteger(QStringLiteral("Telemetry"), QStringLiteral("TelemLaps"), State.TelemLaps);
    ini.WriteInteger(QStringLiteral("BaseLap"), QStringLiteral("Color"), int(State.BaseLapColor));
    // The checks are saved from the Qt actions, so these must show the menu state first.
    MirrorMenu();
    SaveMenuChecks(ppmChart(), ini, section);
    SaveChartTemplate();
}

void TfrmGraphAnalysis::LoadChartTemplate()
{
    // The name does not depend on the window, so graph windows share one template. A file that
    // cannot be opened means there is none yet, and the chart stays as it is.
    QFile file(DataFolder + ChartTemplateFileName());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A template that cannot be read is ignored: the chart keeps its look.
    if (const std::optional<ChartPlan> plan = ReadChartTemplate(file.readAll()))
        chart_->Apply(*plan, menu_.On(QStringLiteral("mnuLockScale")));
}

void TfrmGraphAnalysis::SaveChartTemplate()
{
    QSaveFile file(DataFolder + ChartTemplateFileName());
    if (file.open(QIODevice::WriteOnly)) {
        // Stores the plan of the last refresh and not the chart as shown, so changes made in the
        // chart editor do not get in; "mnuSaveChartSettings" writes those.
        file.write(WriteChartTemplate(refresh_.Plan()));
        file.commit();
    }
}

// --- The factory ------------------------------------------------------------------------------------

void InstallGraphWindows(TfrmMain& main)
{
    // The factory and the handler below may be called after the main window is gone; the pointer
    // is then null, and they return without doing anything.
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(
        QStringLiteral("TfrmGraphAnalysis"), [owner](const StartupWindowEntry& entry, QWidget* parent) {
            if (!owner)
                return MadeWindow{};
            GraphWindowServices services;
            services.Model = &owner->Model();
            services.InputLock = &owner->Input().InputLock;
            // Tests the owner again because a graph window keeps this callback beyond the factory
            // call. The returned pointer is the hold itself: the model is held for as long as the
            // caller keeps it.
            services.holdModel = [owner]() -> std::shared_ptr<void> {
                return owner ? owner->Display().HoldModel() : nullptr;
            };
            services.Prompts = DialogUserPrompts();
            services.MainInstance = entry.ObjectName == kMainGraphName;
            auto* window = new TfrmGraphAnalysis(entry.ObjectName, MainWindowFrameServices(*owner), services, parent);
            // Settings come before the first toggle, so that the start effects work with the
            // checks and values just read.
            window->LoadSettings(IniFile(ProgramSettingsToRead()), QString());
            window->toggleChartMenuItem(QString());
            return MadeWindow{window, window};
        });
    // A new session: every extra graph window clears its cars ("Clear All Cars").
    QObject::connect(&main.Loop(), &InputLoop::dataClearing, &main, [owner] {
        if (!owner)
            return;
        // Goes through ClickItem like a click by the user, so that the menu, the car list and the
        // chart change together. Windows of the group that are not of this class are passed over.
        for (AnalysisWindow* window : owner->Windows().Group(WindowGroup::GraphWindows))
            if (auto* graph = dynamic_cast<TfrmGraphAnalysis*>(window))
                graph->ClickItem(QStringLiteral("mnuClearAllCars"));
    });
}
