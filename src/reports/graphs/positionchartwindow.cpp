/*
 * Draws one line per car showing its position at each lap, and lets the user choose, restyle and
 * copy those lines. Typed numbers, the running order and the class items lead to AddToLapChart,
 * which makes a graph, has Fill load its points from the session database and records both in
 * lines_. A refresh runs Fill again for the recorded lines, while the chart editor works on a copy
 * of the titles and rows that ApplyEdits writes back. The plot owns the graphs and lines_ only
 * points at them, so the two have to change together.
 */
#include "reports/graphs/positionchartwindow.h"

#include "app/analysisframeservices.h"
#include "app/core/refreshdispatchers.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/graphs/charteditor.h"
#include "reports/graphs/graphchart.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/classitems.h"
#include "ui/dialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cmath>

#include "qcustomplot.h"

namespace {

// The chart with the position chart's copy: the value of each line at each lap.
class PositionChartOutput : public GraphChart
{
public:
    explicit PositionChartOutput(std::function<QString()> text) : text_(std::move(text)) {}
    // The text is made by the callback at the moment of the copy, so it follows the lines shown
    // then and not those at construction.
    QString ClipboardText() override { return text_(); }

private:
    std::function<QString()> text_;
};

AnalysisWindowDesign PositionChartDesign()
{
    AnalysisWindowDesign design;
    design.Name = DispatchKey::LapChartGraph;
    design.Caption = QStringLiteral("Graph");
    design.ClientSize = QSize(640, 420);
    design.StandardItems = false;
    design.SaveWhenDestroyed = true;
    return design;
}

} // namespace

// Defined here because the header only declares it; code that creates, grows or destroys lines_
// needs the complete type. Copies are cheap and share the same graph.
struct TfrmLapChartGraph::Line
{
    QString Number;
    QString Title; // given in the chart editor; empty: the legend shows the line's name
    // Set once when the car is added and passed to each later read, so toggling the menu item does
    // not change lines already on the chart.
    PositionKind Kind = PositionKind::Overall;
    // Owned by the plot. The pointer dangles once clearGraphs or removeGraph has run, so its line
    // has to leave lines_ in the same step.
    QCPGraph* Graph = nullptr;
};

TfrmLapChartGraph::TfrmLapChartGraph(AnalysisFrameServices frame, PositionChartServices services, QWidget* parent)
    : AnalysisWindowFrame(PositionChartDesign(), std::move(frame), parent), services_(std::move(services))
{
    setObjectName(DispatchKey::LapChartGraph);
    chart_ = std::make_unique<PositionChartOutput>([this] { return CopyText(); });
    SetContent(chart_.get());
    QCustomPlot* plot = chart_->Plot();
    plot->setObjectName(QStringLiteral("DBChart"));
    chart_->TitleElement()->setText(QStringLiteral("Lap Chart"));
    plot->xAxis->setLabel(QStringLiteral("Lap"));
    plot->yAxis->setLabel(QStringLiteral("Position"));
    plot->yAxis->setRangeReversed(true);
    // Lines of pen 3 drawn segment by segment on screen: a whole polyline of a car that changes places
    // often is stroked as one self-crossing outline, many times slower to fill. A print keeps the
    // joined polylines.
    plot->setPlottingHint(QCP::phFastPolylines, true);
    BuildPopup();
    // A click on the legend opens the chart editor.
    connect(plot, &QCustomPlot::legendClick, this, [this](QCPLegend*, QCPAbstractLegendItem*, QMouseEvent* event) {
        // The signal comes for other mouse buttons too; the test keeps a right click on the legend
        // from opening the editor.
        if (event->button() == Qt::LeftButton)
            EditChart();
    });
    // The rebuild entry reads unconditionally, while the update entry reads only when the
    // dispatcher asked for it. The change set is ignored: every line is read again whatever
    // changed.
    report.rebuild = [this] { RefreshChart(); };
    report.update = [this](const ModelChangeSet&) {
        if (UpdateAskedByDispatcher())
            RefreshChart();
    };
    setWindowTitle(QStringLiteral("Graph"));
}

TfrmLapChartGraph::~TfrmLapChartGraph()
{
    // takeCentralWidget hands ownership to the caller, so the widget is deleted here, while chart_
    // and the other members still exist. Left in place, it would be destroyed by the base class
    // after those members are gone.
    delete takeCentralWidget();
}

QCustomPlot* TfrmLapChartGraph::Plot() const
{
    return chart_->Plot();
}

// Follows lines_, so the order is that of adding until the chart editor rearranges the rows, and
// the editor's order from then on.
QStringList TfrmLapChartGraph::Cars() const
{
    QStringList cars;
    for (const Line& line : lines_)
        cars.append(line.Number);
    return cars;
}

// The object names double as lookup keys: Checked and findChild find the items by them elsewhere
// in this file, so a name has to be changed in both places.
void TfrmLapChartGraph::BuildPopup()
{
    AddItem(QStringLiteral("mnuChartEditor"), QStringLiteral("Chart Editor"), {}, [this] { EditChart(); });
    AddItem(QStringLiteral("mnuAddCar"), QStringLiteral("Add Car"), {}, [this] { AddCar(); });
    AddItem(QStringLiteral("mnuAllCars"), QStringLiteral("Add All Cars"), {}, [this] { AddAllCars(); });
    AddItem(QStringLiteral("mnuClearAll"), QStringLiteral("Clear All"), {}, [this] { ClearAllCars(); });
    // Runs on checking and on unchecking. It only adds the cars that pass the filters now; lines
    // already shown stay, with the kind of position they were added with.
    AddItem(QStringLiteral("mnuExcludeOtherClasses"), QStringLiteral("Exclude Other Classes"), {}, [this] {
        AddAllCars();
    })->setCheckable(true);
    QMenu* classes = Popup()->addMenu(QStringLiteral("Classes"));
    classes->setObjectName(QStringLiteral("mnuClasses"));
    // The menu and its action share one name; the lookups ask for a QMenu, so they get the menu
    // and not the action.
    classes->menuAction()->setObjectName(QStringLiteral("mnuClasses"));
    auto* all = new QAction(QStringLiteral("All Classes"), classes);
    all->setObjectName(QStringLiteral("mnuAllClasses"));
    connect(all, &QAction::triggered, this, [this, classes] {
        // Entries that stand for no class, such as "All Classes" itself, give an empty class name
        // and are passed over.
        for (QAction* item : classes->actions())
            if (!ClassOfItem(item).isEmpty())
                item->setChecked(true);
    });
    classes->addAction(all);
    AddItem(QStringLiteral("mnuRefresh"), QStringLiteral("Refresh"), {}, [this] { RefreshChart(); });
    AddItem(QStringLiteral("mnuPrint"), QStringLiteral("Print"), {}, [this] { PrintContent(); });
    AddItem(QStringLiteral("mnuSaveChartSettings"), QStringLiteral("Save Settings"), {}, {});
    AddItem(QStringLiteral("mnuLoadChartSettings"), QStringLiteral("Load Settings"), {}, {});
    Popup()->addSeparator();
    AddItem(QStringLiteral("mnuCopyImageToClipboard"), QStringLiteral("Copy Image To Clipboard"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { CopyGraphic(); });
    AddItem(QStringLiteral("mnuCopyToClipboard"), QStringLiteral("Copy To Clipboard"),
            QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyToClipboard(); });
    connect(Popup(), &QMenu::aboutToShow, this, [this] { ppmMenuPopup(); });
}

void TfrmLapChartGraph::ppmMenuPopup()
{
    QMenu* classes = Popup()->findChild<QMenu*>(QStringLiteral("mnuClasses"));
    if (!services_.Model || !classes)
        return;
    FillClassItems(classes, classes_, services_.Model->ClassTable, DataFolder + QStringLiteral("ClassMenus.ini"),
                   objectName(), [this](QAction*) { AddAllCars(); });
}

// Replaces the line's points and leaves its name, pen and visibility alone. Without a database, or
// with no positions read, the graph becomes empty. Points (lap 1, place 5) and (lap 2, place 4)
// give keys {1, 2} and values {5, 4}.
void TfrmLapChartGraph::Fill(Line& line)
{
    std::vector<PositionPoint> points;
    if (services_.Database)
        points = ReadCarPositions(*services_.Database, line.Number, line.Kind);
    QVector<double> keys(qsizetype(points.size()));
    QVector<double> values(qsizetype(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        keys[qsizetype(i)] = double(points[i].Lap);
        values[qsizetype(i)] = points[i].Position;
    }
    // The last argument tells the plot that the keys are already ascending, so it skips sorting;
    // the points therefore have to arrive in lap order.
    line.Graph->setData(keys, values, true);
}

void TfrmLapChartGraph::AddToLapChart(const QString& number)
{
    const QString n = number.trimmed();
    QCustomPlot* plot = chart_->Plot();
    // Compared as text after trimming: " 7 " matches a shown "7", while "07" counts as another
    // car.
    const bool shown = std::any_of(lines_.begin(), lines_.end(), [&](const Line& line) { return line.Number == n; });
    if (!n.isEmpty() && !shown) {
        Line line;
        line.Number = n;
        line.Kind = Checked(QStringLiteral("mnuExcludeOtherClasses")) ? PositionKind::Class : PositionKind::Overall;
        line.Graph = plot->addGraph();
        // ApplyEdits builds the same default name to tell whether a title was typed in the editor,
        // so the prefix has to agree in both places.
        line.Graph->setName(QStringLiteral("Car_") + n);
        QPen pen = line.Graph->pen();
        pen.setWidth(3);
        // A car with a colour of its own draws in it; every other line takes the chart's colour of
        // its place, so the lines of cars without colours differ. A car not in the race keeps the
        // chart's colour; no car is made for it.
        pen.setColor(AutomaticSeriesColour(int(lines_.size())));
        if (services_.Model) {
            const int index = FindCompetitor(*services_.Model, n, false);
            // The default colour stands for "no colour of its own", so a car set to exactly that
            // colour also gets the chart's automatic one.
            const uint32_t defaultColour = uint32_t(services_.Model->DefaultCarColor);
            if (index >= 0 && index < services_.Model->CompetitorList.size()) {
                const uint32_t colour = uint32_t(std::as_const(services_.Model->CompetitorList).at(index).CarColor);
                if (colour != defaultColour)
                    pen.setColor(ColourToQColor(colour));
            }
        }
        line.Graph->setPen(pen);
        Fill(line);
        // Added last, so the size used for the automatic colour above was this line's own index: 0
        // for the first car, 1 for the second.
        lines_.push_back(line);
    }
    plot->yAxis->rescale();
    plot->xAxis->rescale();
    // Queued replots are merged until control returns to the event loop, so adding many cars in a
    // row draws the chart once.
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void TfrmLapChartGraph::AddCar()
{
    if (!services_.Prompts.input)
        return;
    const std::optional<QString> answer = services_.Prompts.input(QStringLiteral("Car to add to Lap Chart"),
                                                                  QStringLiteral("Car to Add to Lap Chart"), QString());
    if (!answer)
        return;
    for (const QString& number : PositionChartCarNumbers(*answer))
        AddToLapChart(number);
}

void TfrmLapChartGraph::AddAllCars()
{
    RaceModel* model = services_.Model;
    if (!model)
        return;
    const QMenu* classes = Popup()->findChild<QMenu*>(QStringLiteral("mnuClasses"));
    // Tells whether the user has switched a class off. With fewer than two classes nothing is
    // filtered, and a class without a menu item passes, as happens before the popup has first
    // filled the sub-menu.
    const auto classUnchecked = [&](const QString& className) {
        if (model->ClassTable.size() < 2 || !classes)
            return false;
        for (const QAction* item : classes->actions())
            if (ClassOfItem(item) == className)
                return !item->isChecked();
        return false;
    };
    const QString teamClass = model->ReferenceCompetitor.ClassName;
    // Excluding needs a known class of the reference competitor. If that is "A", a car of class
    // "B" is skipped; if it is empty, no car is skipped on this account.
    const bool exclude = Checked(QStringLiteral("mnuExcludeOtherClasses"));
    QStringList numbers;
    // Places count from 1 and entry 0 is not read: an order of size 4 gives places 1, 2 and 3.
    // Entries whose index lies outside the competitor list are skipped.
    for (qsizetype place = 1; place < model->MainOrder.size(); ++place) {
        const int32_t index = model->MainOrder.at(place).CompetitorIndex;
        if (index < 0 || index >= model->CompetitorList.size())
            continue;
        const TCompetitorInfo& car = std::as_const(model->CompetitorList).at(index);
        if (classUnchecked(car.ClassName) || (exclude && !teamClass.isEmpty() && teamClass != car.ClassName))
            continue;
        numbers.append(car.Number);
    }
    for (const QString& number : numbers)
        AddToLapChart(number);
}

void TfrmLapChartGraph::ClearAllCars()
{
    // Deletes the graphs that lines_ points at, so the list is emptied straight after, before
    // anything can read it.
    chart_->Plot()->clearGraphs();
    lines_.clear();
    chart_->Plot()->replot(QCustomPlot::rpQueuedReplot);
}

void TfrmLapChartGraph::RefreshChart()
{
    for (Line& line : lines_)
        Fill(line);
    chart_->Plot()->replot(QCustomPlot::rpQueuedReplot);
}

void TfrmLapChartGraph::EditChart()
{
    // Kept for comparison: a cancelled editor or an unchanged result leaves the chart untouched.
    const ChartEdits edits = Edits();
    const std::optional<ChartEdits> changed = services_.editChart
                                                  ? services_.editChart(edits)
                                                  : RunChartEditor(edits, this, QStringLiteral("Lap Chart Editor"));
    if (changed && *changed != edits)
        ApplyEdits(*changed);
}

// Each row's Source is the line's index in lines_ at this moment. ApplyEdits uses it to find the
// line again, so no line may be added, removed or moved between the two calls.
ChartEdits TfrmLapChartGraph::Edits() const
{
    const QCustomPlot* plot = chart_->Plot();
    ChartEdits edits{chart_->Title(), chart_->SubTitle(), plot->yAxis->label(), plot->xAxis->label(), {}};
    for (size_t i = 0; i < lines_.size(); ++i) {
        const QCPGraph* graph = lines_[i].Graph;
        edits.Rows.push_back({int(i), graph->name(), graph->visible(), graph->pen().color(), graph->pen().width()});
    }
    return edits;
}

// The rows decide which lines survive and in what order. With cars 7, 12 and 30 at indexes 0, 1
// and 2, rows with Sources 2 and 0 leave 30 and then 7, and the graph of 12 is removed.
void TfrmLapChartGraph::ApplyEdits(const ChartEdits& edits)
{
    QCustomPlot* plot = chart_->Plot();
    ChartPlan titles;
    titles.Title = edits.Title;
    titles.SubTitle = edits.SubTitle;
    titles.Left.Title = edits.LeftTitle;
    titles.Bottom.Title = edits.BottomTitle;
    // The edits carry no right-hand title, so the present one is passed back to keep it.
    titles.Right.Title = plot->yAxis2->label();
    chart_->ApplyTitles(titles);
    std::vector<Line> kept;
    std::vector<bool> taken(lines_.size(), false);
    for (const ChartEditRow& row : edits.Rows) {
        // A Source out of range or already used is ignored, so one graph cannot end up in two
        // lines.
        if (row.Source < 0 || size_t(row.Source) >= lines_.size() || taken[size_t(row.Source)])
            continue;
        taken[size_t(row.Source)] = true;
        Line line = lines_[size_t(row.Source)];
        const QString name = QStringLiteral("Car_") + line.Number;
        // A title equal to the default name is stored as empty, which marks the line as not
        // renamed.
        line.Title = row.Title == name ? QString() : row.Title;
        line.Graph->setName(row.Title);
        line.Graph->setVisible(row.Visible);
        QPen pen = line.Graph->pen();
        pen.setColor(row.Colour);
        pen.setWidth(row.Width);
        line.Graph->setPen(pen);
        kept.push_back(line);
    }
    // Works on indexes of the old list, so it has to come before lines_ is replaced. Only graphs
    // absent from kept are deleted.
    for (size_t i = 0; i < lines_.size(); ++i)
        if (!taken[i])
            plot->removeGraph(lines_[i].Graph);
    // The legend and the drawing follow the new order.
    plot->legend->clearItems();
    for (const Line& line : kept) {
        // Setting the same layer again is not idle: it moves the graph to the end of that layer,
        // so later rows are drawn over earlier ones.
        line.Graph->setLayer(line.Graph->layer());
        line.Graph->addToLegend();
    }
    lines_ = std::move(kept);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// Reads the points back from the graphs instead of the database, so the text matches the data last
// loaded into the chart. Lines hidden in the editor are included.
QString TfrmLapChartGraph::CopyText() const
{
    std::vector<PositionSeries> series;
    for (const Line& line : lines_) {
        PositionSeries& one = series.emplace_back();
        // Each column is titled as the legend names the car.
        one.Title = line.Graph->name();
        // The plot stores laps as doubles; rounding turns a key of 12.0 back into lap 12.
        for (auto point = line.Graph->data()->constBegin(); point != line.Graph->data()->constEnd(); ++point)
            one.Points.push_back({static_cast<int64_t>(std::llround(point->key)), point->value});
    }
    const int digits = services_.Model ? services_.Model->CurrentSession.TimeDigits : 3;
    return PositionChartClipboardText(series, digits);
}

// --- The factory ------------------------------------------------------------------------------------

void InstallPositionChartWindow(TfrmMain& main)
{
    // The factory stays registered independently of the main window's lifetime; the guarded
    // pointer becomes null when that window is destroyed, and the factory then returns an empty
    // result.
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(
        QStringLiteral("TfrmLapChartGraph"), [owner](const StartupWindowEntry& entry, QWidget* parent) {
            if (!owner)
                return MadeWindow{};
            // editChart stays unset, so EditChart uses the built-in dialog.
            PositionChartServices services;
            services.Model = &owner->Model();
            services.Database = &TheSessionDatabase();
            services.Prompts = DialogUserPrompts();
            auto* window = new TfrmLapChartGraph(MainWindowFrameServices(*owner), std::move(services), parent);
            // Replaces the name set by the constructor; ppmMenuPopup passes this one on when it
            // fills the class items.
            window->setObjectName(entry.ObjectName);
            window->LoadSettings(IniFile(ProgramSettingsToRead()), QString());
            return MadeWindow{window, window};
        });
}
