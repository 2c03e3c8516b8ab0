/*
 * Drives the lap-time grid of an analysis window: model changes are collected per car, and a
 * computation turns them into new cell texts, styles and layout. The window's hooks lead either to
 * FormShow, which may blank the grid first, or straight to Compute, and both read the menu's check
 * marks again before calculating. Compute picks a whole calculation or an update of the marked
 * cars, then empties the marks, so the next update starts from what this one left. The hint and
 * the lap invalidation go the other way, from a grid cell back to its car and lap by the layout
 * the last calculation set.
 */
#include "reports/analyses/laptimereport.h"

#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/competitorregistry.h"
#include "model/fastlapedit.h"
#include "model/racemodel.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/bestlapreport.h"
#include "reports/analyses/reportgrid.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/timetext.h"
#include "ui/dialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

// Wires the report into the window: its refresh hooks, the menu commands, the cell styler and the
// mouse filter. Nothing is calculated here; the first computation comes through one of the hooks
// or commands.
LapTimeReport::LapTimeReport(TAnalysisWindow& window, RaceModel& model, SessionDatabase& db, std::mutex* inputLock,
                             BestLapReportServices services)
    : QObject(&window), window_(window), model_(model), db_(db), inputLock_(inputLock), services_(std::move(services)),
      analysis_(model, db, inputLock)
{
    setObjectName(QStringLiteral("lapTimeReport"));
    TAnalysisWindow* w = &window;
    analysis_.Calls.classShown = AnalysisWindowCalls(window).classShown;
    window.report.rebuild = [this] { FormShow(true); };
    window.report.update = [this](const ModelChangeSet&) { Compute(true); };
    // Laps and sections of every tick, so that the update computes the cars changed since the
    // last computation, whichever ticks it ran at.
    window.report.note = [this](const ModelChangeSet& changes) {
        // Changes outside these kinds leave no mark. changedMark_ holds one byte per car, so a
        // kind added here needs its bit among the low eight.
        constexpr CarChanges read = CarChangeLaps | CarChangeSections | CarChangeEntry;
        // A change to all cars is kept as one flag, which turns the next update into a whole
        // calculation. Section changes set it even while Section Analysis is off.
        if (changes.allCarChanges() & read)
            allChanged_ = true;
        for (const int32_t car : changes.changedCars()) {
            const CarChanges kinds = changes.carChanges(car) & read;
            if (!kinds)
                continue;
            // The marks are indexed by competitor and grow on demand: car 12 with five marks
            // present makes the size 13, the new entries zero.
            if (size_t(car) >= changedMark_.size())
                changedMark_.resize(size_t(car) + 1, 0);
            // A zero mark means the car is not listed yet, so this test has to come before the
            // mark is set. Laps in one tick and sections in the next list the car once, with both
            // bits in its mark.
            if (!changedMark_[size_t(car)])
                changedCars_.push_back(car);
            changedMark_[size_t(car)] |= kinds;
        }
    };
    // The grid announces the cells that changed; a cell's look follows its text and its column's
    // car, not the clock.
    window.Results().Grid().SetTrackCells(true);
    window.Results().Model().SetStylesFollowTheClock(false);
    // "Manual Update" holds back every computation the lap dispatcher asks for.
    window.report.follows = [this](RefreshEvent event) {
        // Only the lap event can be held back; any other refresh event passes with the item
        // checked.
        return event != RefreshEvent::Laps || !On("mnuManualUpdate");
    };
    // A menu item the window lacks is skipped. The report is the connection's context, so the
    // connection ends with it.
    const auto command = [this, w](const char* name, void (LapTimeReport::*handler)()) {
        if (QAction* item = w->Item(QString::fromLatin1(name)))
            connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    command("mnuLapsToAverage", &LapTimeReport::mnuLapsToAverageClick);
    command("mnuExcludeSlowLaps", &LapTimeReport::mnuExcludeSlowLapsClick);
    command("mnuExcludeShortStint", &LapTimeReport::mnuExcludeShortStintClick);
    command("mnuInvalidateLap", &LapTimeReport::InvalidateLap);
    window.Results().Model().SetCellStyler(
        [this](const ResultsGrid& grid, int column, int row) { return styler_.Style(grid, column, row); });
    // The hint follows the mouse over the cells (those of the frozen rows and columns too) and the
    // RANK row.
    LiveSectionsView& view = window.Results().View();
    // Item views get their mouse events on the viewport, so the filter goes there and not on the
    // header or the tables themselves.
    QList<QWidget*> areas{view.horizontalHeader()->viewport()};
    for (QTableView* table : view.Tables())
        areas.append(table->viewport());
    for (QWidget* area : areas) {
        // Without tracking, Qt sends move events only while a button is held, and the hint would
        // not follow a plain hover.
        area->setMouseTracking(true);
        area->installEventFilter(this);
    }
}

bool LapTimeReport::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        LiveSectionsView& view = window_.Results().View();
        QHeaderView* header = view.horizontalHeader();
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The header stands for grid row 0, which the table models do not contain.
        if (watched == header->viewport()) {
            MouseMove(header->logicalIndexAt(at), 0);
        } else {
            // Positions are relative to the widget under the mouse, so only the table owning that
            // viewport is asked. The index stays invalid when none matches or the mouse is off the
            // cells.
            QModelIndex index;
            for (QTableView* table : view.Tables())
                if (watched == table->viewport())
                    index = table->indexAt(at);
            // The header takes grid row 0, so a table's row is one less than the grid's: table row
            // 4 is asked for as grid row 5. Off the cells both values are -1.
            MouseMove(index.isValid() ? index.column() : -1, index.isValid() ? index.row() + 1 : -1);
        }
    } else if (event->type() == QEvent::ToolTip) {
        // The hint is the grid's, not the cells' (the cell model has none).
        const auto* help = static_cast<QHelpEvent*>(event);
        // With no hint for the present cell, the tip of the cell before it has to be taken down.
        if (hint_.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint_, static_cast<QWidget*>(watched));
        // Consuming the event keeps the view from handling the tip itself. Mouse moves are passed
        // on below, so the view still sees them.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void LapTimeReport::MouseMove(int column, int row)
{
    const std::optional<QString> hint = LapTimeHint(model_, analysis_, window_.Results().Grid(), column, row);
    hint_ = hint.value_or(QString());
    window_.Results().View().setToolTip(hint_);
}

void LapTimeReport::Restyle()
{
    // The program's settings are the base, or defaults when no service is given. The values set
    // next come from this window and override them.
    GridStyleSettings settings = services_.gridStyle ? services_.gridStyle() : GridStyleSettings();
    settings.CarColorRows = On("mnuCarColorRows");
    settings.GridColour = int32_t(QColorToColour(window_.palette().color(QPalette::Window)));
    settings.FontColour = int32_t(QColorToColour(window_.Results().View().palette().color(QPalette::Text)));
    // The styler works from the layout of the last calculation, so a calculation that changes the
    // layout has to be followed by this call.
    styler_.Rebuild(model_, settings, LapTimePaintLayout::Of(analysis_, window_.TowLapColor), window_.Results().Grid());
}

void LapTimeReport::InvalidateLap()
{
    if (model_.ReplayState.Active) {
        ShowMessageBox(QStringLiteral("Not available while replaying"));
        return;
    }
    const ResultsGrid& grid = window_.Results().Grid();
    const int column = window_.ActiveCol;
    const int row = window_.ActiveRow;
    // The cell has to lie below the car number row and right of column 0. It is also checked
    // against the grid's present size, which may differ from that at the mouse press.
    if (row <= analysis_.CarNumberRow || column <= 0 || row >= grid.RowCount() || column >= grid.ColumnCount())
        return;
    QString number = grid.Cell(column, analysis_.CarNumberRow).trimmed();
    int index = FindCompetitor(model_, number, false);
    // A number that finds no car is offered in the input box for correction. A second miss ends
    // the command further down without a message.
    if (index < 0) {
        number = InputBox(QStringLiteral("Invalidate Lap"), QStringLiteral("Enter Car Number of Competitor"), number)
                     .trimmed();
        index = FindCompetitor(model_, number, false);
    }
    // A result below 1 means the cell names no lap, and the lap is asked for. An answer that is no
    // number leaves it below 1, which ends the command.
    int lap = LapTimeCellLap(analysis_, grid, column, row);
    if (index >= 0 && lap < 1) {
        bool ok = false;
        const int answer = InputBox(QStringLiteral("Invalidate Lap"),
                                    QStringLiteral("Enter Lap to Invalidate for Car #") + number, QString())
                               .trimmed()
                               .toInt(&ok);
        if (ok)
            lap = answer;
    }
    if (index < 0 || lap < 1)
        return;
    const TCompetitorInfo& car = model_.CompetitorList.at(index);
    // Laps index the list directly, so the size is the bound. A lap past the end brings no
    // question, but the grid is still computed again at the end.
    if (lap < car.LapTimes.size()) {
        const TSessionInfo& session = model_.CurrentSession;
        // Stored times are thousandths multiplied by the session's divisor: with a divisor of 10,
        // 905000 gives 90.5 seconds. The lower bound of 1 prevents a division by zero.
        const double seconds = double(car.LapTimes.at(lap).LapTime) / 1000.0 / double(std::max(1, session.TimeDivisor));
        const QString question = QStringLiteral("Invalidate Lap #") + QString::number(lap) +
                                 QStringLiteral(" for Car #") + number + QStringLiteral("?\r\n") +
                                 FormatSeconds(seconds, true, session.TimeDigits);
        if (AskChoice(QStringLiteral("Confirm"), question, {DialogButton::Yes, DialogButton::Abort},
                      DialogButton::Abort) == DialogButton::Yes) {
            FastLapInvalidation done;
            {
                // The lock is optional and covers only the second lookup and the change itself. It
                // is released before the windows refresh and the message box opens, so it is not
                // held while the user reads.
                std::unique_lock<std::mutex> lock;
                if (inputLock_)
                    lock = std::unique_lock<std::mutex>(*inputLock_);
                // The car may have gone while the box was open.
                if (FindCompetitor(model_, number, false) == index)
                    done = ::InvalidateLap(model_, index, lap);
            }
            if (done.outcome != FastLapInvalidation::Outcome::Refused) {
                if (services_.refreshWindows)
                    services_.refreshWindows();
                ShowMessageBox(InvalidationMessage(done, number));
            }
        }
    }
    // Reached after an abort or a refusal too, not only after a changed lap.
    FormShow(true);
}

// An item the window does not have counts as unchecked.
bool LapTimeReport::On(const char* name) const
{
    const QAction* item = window_.Item(QString::fromLatin1(name));
    return item && item->isChecked();
}

void LapTimeReport::ReadOptions()
{
    LapTimeOptions& o = analysis_.Options;
    o.SectionAnalysis = On("mnuSectionAnalysis");
    // The first checked section item wins. If none is checked, or Section Analysis is off, the
    // section chosen earlier stays in the options.
    if (o.SectionAnalysis)
        for (const QAction* item : window_.SectionItems())
            if (item->isChecked()) {
                QString caption = item->text();
                // The ampersand marks the menu's shortcut letter and is not part of the name:
                // "&Sector 1" selects "Sector 1". Only the first one is removed.
                if (const qsizetype amp = caption.indexOf(QLatin1Char('&')); amp >= 0)
                    caption.remove(amp, 1);
                o.SelectedSection = caption;
                break;
            }
    o.ShowAll = On("mnuShowAll");
    o.ExcludeOtherClasses = On("mnuExcludeOtherClasses");
    o.SortByLapTimes = On("mnuSortByLapTimes");
    o.VsLaps = On("mnuVsLaps");
    o.TimeOfDay = On("mnuTOD");
    o.ShowSpeed = On("mnuShowSpeed");
    o.ShowAverages = On("mnuShowAverages");
    o.TowFilter = On("mnuTowFilter");
    o.HighlightTow = On("mnuHighlightTow");
    o.StintAverages = On("mnuStintAverages");
    o.Hundredths = On("mnusnn");
    o.ExcludeSlowLaps = On("mnuExcludeSlowLaps");
    o.ExcludeShortStint = On("mnuExcludeShortStint");
    o.ShowMinutes = window_.Model && window_.Model->ShowMinutes;
    o.ReportDigits = services_.reportDigits ? services_.reportDigits() : 4;
    o.Floating = !window_.Docked();
}

void LapTimeReport::FormShow(bool clear)
{
    // Nothing before the session database is there.
    if (!db_.SessionLogTable)
        return;
    // Comes before ReadOptions, so that any check mark this call changes is read in its new state.
    window_.ppmMenuPopup();
    ReportGrid& results = window_.Results();
    if (clear) {
        // The blank grid is published before the calculation, so the old texts are gone from the
        // model while it runs.
        LapTimeAnalysis::ClearCells(results.Grid());
        results.Model().Publish();
    }
    ReadOptions();
    window_.setWindowTitle(analysis_.Caption());
    CalculateLapTimes();
}

void LapTimeReport::CalculateLapTimes()
{
    Compute(false);
}

// The place in the grid and its old layout are noted first, because the calculation may change
// both. Then the texts are calculated, the window and styles are matched to them, and the grid is
// published. A database error does not stop the later steps; its text ends up in the title.
void LapTimeReport::Compute(bool update)
{
    ReadOptions();
    window_.setWindowTitle(analysis_.CalculatingCaption());
    ReportGrid& results = window_.Results();
    ResultsGrid& grid = results.Grid();
    LiveSectionsView& view = results.View();
    // The grid keeps its place unless it shows the last rows, then it follows the new laps.
    const int rowHeight = std::max(1, view.verticalHeader()->defaultSectionSize());
    const int visibleRows = view.viewport()->height() / rowHeight;
    const int topRow = std::max(0, view.rowAt(0));
    // The last rows count as shown within a margin of five. With 20 visible rows and top row 70
    // the sum is 95: a grid of 96 rows is followed, one of 97 keeps its place.
    const bool follow = visibleRows + topRow + 5 >= grid.RowCount() - 1;
    const uint64_t layout = grid.LayoutVersion();
    const QStringList titles = grid.Titles();
    QString error;
    try {
        if (update && !allChanged_) {
            // New section times change a column only under Section Analysis (a lap's time is in
            // place when the lap completes).
            const CarChanges read =
                CarChangeLaps | CarChangeEntry | (analysis_.Options.SectionAnalysis ? CarChangeSections : 0);
            std::vector<int32_t> cars;
            // A car marked only for sections is left out while Section Analysis is off, and its
            // mark is still dropped below. Switching the option on runs a whole calculation, so
            // nothing is missed.
            for (const int32_t car : changedCars_)
                if (changedMark_[size_t(car)] & read)
                    cars.push_back(car);
            analysis_.Update(grid, cars);
        } else {
            analysis_.Calculate(grid);
        }
    } catch (const SqlError& e) {
        error = e.text();
    }
    // Only listed cars can have a mark, so going through the list clears them all. It must happen
    // before the list is emptied, or a car with a leftover mark would not be listed again.
    for (const int32_t car : changedCars_)
        changedMark_[size_t(car)] = 0;
    changedCars_.clear();
    allChanged_ = false;
    // The option was read from this item, so writing it back matters only when the calculation
    // switched it on itself.
    if (analysis_.Options.ShowAll)
        if (QAction* showAll = window_.Item(QStringLiteral("mnuShowAll")))
            showAll->setChecked(true);
    window_.CarNumberRow = analysis_.CarNumberRow;
    window_.ResultsTable = analysis_.Table();
    // Titles are set again only when the layout or a title differs, so an ordinary update leaves
    // the header alone.
    if (grid.LayoutVersion() != layout || grid.Titles() != titles)
        results.Model().SetTitles(grid.Titles());
    results.SetFixedRows(analysis_.FirstLapRow);
    // Comes before publishing, so that the cells are repainted with styles made for the new
    // layout.
    Restyle();
    results.Model().Publish();
    // After a whole computation every cell is painted anew (an option or a colour may have
    // changed); an update repaints the cells it changed.
    if (!update)
        results.Model().Restyle();
    // Has to follow publishing, since the new rows are in the view only then.
    if (follow)
        view.scrollToBottom();
    if (analysis_.Options.ShowAverages)
        if (QAction* item = window_.Item(QStringLiteral("mnuLapsToAverage")))
            item->setText(analysis_.LapsToAverageCaption());
    if (On("mnuAutoSize") && !window_.Docked()) {
        view.resizeColumnsToContents();
        int width = 0;
        // Each column up to the last car gets 5 extra pixels: ten columns of 60 make 650, and the
        // window becomes 700 wide with its margin of 50. Both sides are capped at the screen's
        // free area.
        for (int c = 0; c <= analysis_.LastCarColumn && c < grid.ColumnCount(); ++c)
            width += view.columnWidth(c) + 5;
        const int height = rowHeight * grid.RowCount() + 100;
        const QRect screen = window_.screen() ? window_.screen()->availableGeometry() : QRect(0, 0, 1600, 1000);
        window_.resize(std::min(width + 50, screen.width()), std::min(height, screen.height()));
    }
    window_.setWindowTitle(error.isEmpty() ? analysis_.Caption() : analysis_.Caption() + QStringLiteral(" - ") + error);
}

void LapTimeReport::mnuLapsToAverageClick()
{
    const QString answer = InputBox(QStringLiteral("Set Laps To Average"),
                                    QStringLiteral("Number of Laps To Average or % laps to aveage (include %)"),
                                    analysis_.LapsToAverageText());
    analysis_.SetLapsToAverage(answer);
    CalculateLapTimes();
}

bool LapTimeReport::SetLapsToAverage(const QString& answer)
{
    const bool read = analysis_.SetLapsToAverage(answer);
    CalculateLapTimes();
    return read;
}

void LapTimeReport::mnuExcludeSlowLapsClick()
{
    QAction* item = window_.Item(QStringLiteral("mnuExcludeSlowLaps"));
    // The signal comes after the check mark has changed, so this asks for a limit only when the
    // option is switched on.
    if (item && item->isChecked()) {
        const QString answer =
            InputBox(QStringLiteral("Exclude Slow Laps - set maximum laptime to include"),
                     QStringLiteral("Enter maximum laptime to include"), analysis_.SlowLapLimitText());
        analysis_.SetSlowLapLimit(answer);
    }
    // Retitled in both directions, so the item also follows when the option is switched off.
    if (item)
        item->setText(analysis_.ExcludeSlowLapsCaption());
    FormShow(true);
}

void LapTimeReport::mnuExcludeShortStintClick()
{
    QAction* item = window_.Item(QStringLiteral("mnuExcludeShortStint"));
    if (item && item->isChecked()) {
        const QString answer = InputBox(QStringLiteral("Exclude Short Stint - set minimum Stint length"),
                                        QStringLiteral("Enter minimum stint laps to include"),
                                        QString::number(analysis_.MinimumStintLaps));
        // The title changes only when the answer was accepted. The grid is computed again either
        // way, because the check mark itself has changed.
        if (analysis_.SetMinimumStintLaps(answer))
            item->setText(analysis_.ExcludeShortStintCaption());
    }
    FormShow(true);
}
