#pragma once

// The running-order window's data: the order in which the cars run on track, above all under
// caution, where the list starts at the safety car and follows the cars behind it (the cars
// between the leader and the safety car follow them, the cars in the pit lane or off track come
// last), beside a reference order (the order frozen at a timing line, or the order at the pit
// blend line) and each car's places changed since then.
//
// RunningOrderBoard holds the four orders and the rest of the window's state, rebuilds the shown
// order from the race model (Refresh) and writes it into the window's string table (Fill). Both
// run without a display; the window holds only the menus, the settings and the drawing. A whole
// refresh and fill is cheap (a pass over the field), so it is also the rebuild.
//
// Orders keep slot 0 empty: an order of n rows has n + 1 entries, one of length 0 or 1 holds none.
// Times are integers in milliseconds times the session's time divisor.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class RaceModel;
class ResultsGrid;
struct LineChartGroup;
struct LineChartLine;
struct TCompetitorInfo;
struct TCrossingInfo;

struct TRunningOrderDetail
{
    QString Number;
    QString DriverName;
    QString LineTrackStatus; // flag at the car's last timing line
    QString LastLine;        // name of that line ("P" appended in orders taken from pit crossings)
    int64_t LineElapsed = 0; // session time at that crossing
    int32_t Gap = 0;         // to the car ahead in this order
    int32_t Lap = 0;
    int32_t Position = 0;
    int32_t PositionChange = 0; // positive: further down than in the reference order
    QString Status;             // "T" on track ("Active"), "P" otherwise
    int32_t ClassPosition = 0;
    QString ClassName;
    int32_t LapsSincePit = 0;
    int32_t ClassLapsDown = 0;
    int32_t FrozenLapsDown = 0;
    bool PassAround = false; // under a race yellow, ahead of its class leader in the caution order
    bool FrozenLapped = false;
    double LastLap = 0; // seconds, or the speed under "- Show Speed"
};

using TRunningOrderArray = QList<TRunningOrderDetail>;

// The car of that number in the viewed list, or null (an empty number finds none).
const TCompetitorInfo* RunningOrderViewCar(const RaceModel& model, const QString& number);
// The same in any list of cars.
const TCompetitorInfo* RunningOrderCarIn(const QList<TCompetitorInfo>& cars, const QString& number);

// The row an order taken at a timing line gets from the crossing at `place` (from 1) of the line
// `entry`: number, gap, line ("P" appended for a pit crossing), time, flag, lap, place and status.
TRunningOrderDetail RunningOrderCrossingRow(const LineChartLine& entry, const TCrossingInfo& crossing, int place);

// The first slot from 0 up whose number is `number`, -1 when none (an empty number finds slot 0).
// Also for the pit-lane monitor's rows, which are running-order rows with more fields.
template <class Order> int IndexOfCar(const Order& order, const QString& number)
{
    for (qsizetype i = 0; i < order.size(); ++i)
        if (order[i].Number == number)
            return int(i);
    return -1;
}

// The mark of the "P" cell of row `f`: "G" before a car of a better position on the same lap, "*"
// for a car ahead of the row above it on the same lap, "G" for the leader (each later rule wins).
template <class Order> QString RunningOrderPositionMarker(const Order& order, int f)
{
    const TRunningOrderDetail& d = order[f];
    QString marker;
    if (f + 1 < order.size() && order[f + 1].Position < d.Position && order[f + 1].Lap == d.Lap)
        marker = QStringLiteral("G");
    if (f > 1 && d.Position < order[f - 1].Position && order[f - 1].Lap == d.Lap)
        marker = QStringLiteral("*");
    if (d.Position == 1)
        marker = QStringLiteral("G");
    return marker;
}

// A hidden car that is "Active" becomes "(Active)" until the feed sets its status again.
void MarkHiddenCar(QList<TCompetitorInfo>& cars, const QString& number);

// Whether a row's last line is one of the pit lane (its text holds "P").
bool RunningOrderLineHasPit(const QString& line);

class ResultsGrid;

// The columns the running order and the pit-lane monitor write, found once per fill: a written
// ("filled") column sits above column 0 with a width above 0, a "found" one only above column 0;
// -1 otherwise. `Cls` is found, `ClsFilled` filled.
struct RunningOrderColumns
{
    explicit RunningOrderColumns(const ResultsGrid& grid);

    int RefP, RefGap, RefNr, RefGaps, RefLap, RefLine, RefElapsed;
    int Nr, NrFound, Change, Gap, Lap, P, Line, Elapsed, Pic, Cls, ClsFilled, Lsp, Ld;
    int Driver, LastLap, PitIn, PitLane, CountDown;
};

// Writes `text` into the cell when the column was found (column >= 0).
void PutRunningOrderCell(ResultsGrid& grid, int column, int row, const QString& text);

// The end of a freeze at the line `entry` of a running order or a pit-lane monitor `board`: the
// titles rebuilt, a floating window's caption ("Freeze @ Lap n Line:x at: t", the lap from the
// frozen order's first row when it has one) and a timer of 1000 ms when it had none.
template <class Board> void FinishRunningOrderFreeze(Board& board, const QString& timeLine, const QString& time)
{
    if (board.rebuildTitles)
        board.rebuildTitles();
    if (board.Floating)
        board.Caption = board.FrozenOrder.size() > 1
                            ? QStringLiteral("Freeze @ Lap ") + QString::number(board.FrozenOrder[1].Lap + 1) +
                                  QStringLiteral(" Line:") + timeLine + QStringLiteral(" at: ") + time
                            : QStringLiteral("Freeze @ Line:") + timeLine + QStringLiteral(" at: ") + time;
    if (board.TimerInterval == 0)
        board.TimerInterval = 1000;
}

// The mark of a gap cell: under a yellow with a caution threshold, "R" above the threshold and "O"
// above half of it; otherwise "R" below the threshold and "Y" below twice it. None for no gap.
QString RunningOrderGapMarker(int32_t gap, const QString& trackStatus, int32_t threshold, int32_t cautionThreshold);

// The window's check items the refresh and the fill read.
struct RunningOrderChecks
{
    bool Pause = false;
    bool StartGrid = false;
    bool Restart = false;
    bool BlendLine = false;
    bool HideInactive = false;
    bool ExcludeEmergencyCars = false;
    bool ExcludeOtherClasses = false;
    bool IncludeClassLeaders = false;
    bool ShowLastName = false; // "- Last Name Only"
    bool ShowSpeed = false;    // "- Show Speed"
    bool LiveRank = false;
    bool ShowLastCarOnLap = false;
    bool PostPitCar = false;
    bool Gap2Us = false;
    // Whether a class has a checked item in "Classes"; a class without an item (or no function)
    // is dropped by the class filter.
    std::function<bool(const QString& className)> classChecked;
};

// What the fill reads beside the orders.
struct RunningOrderFillSettings
{
    bool ShowMinutes = false; // the main window's "m:ss.nnn"
    int ResultsDigits = 3;
    double PitStopTime = 0;   // seconds ("PitStops")
    double FuelFlowRate = 0;  // fuel per second ("PitStops")
    int TeamColumnWidth = 60; // width given to a hidden team column ("000.0000" + 5 pixels)
};

class RunningOrderBoard
{
public:
    TRunningOrderArray DisplayOrder;
    TRunningOrderArray FrozenOrder;
    TRunningOrderArray BlendLineOrder;
    TRunningOrderArray UndoOrder;
    QStringList HiddenCars;
    // Where the frozen order was taken; -1: no freeze. A new window is not frozen: a freeze is
    // taken only in the window it was asked of (the line chart's own running order).
    int32_t FreezeLap = -1;
    int32_t FreezeLine = -1;
    int32_t HeldLap = -1;
    int32_t HeldLine = 0;
    int32_t GapThreshold = 0;
    int32_t CautionGapThreshold = 0;
    int32_t DisplayPrecision = 3;
    bool Filling = false;

    RunningOrderChecks Checks;
    // Hidden windows use the live ranks.
    bool WindowVisible = true;
    // A floating window marks its caption "?" on a nested fill.
    bool Floating = true;
    QString Caption = QStringLiteral("Running Order");

    // The held orders ("Start Grid", "Restart"); each may set HeldLap.
    std::function<void()> startGridOrder;
    std::function<void()> restartOrder;
    // The fill found the reference columns shown without a frozen order, or hidden with one: the
    // window lays out its titles again.
    std::function<void()> rebuildTitles;

    // RefreshRunningOrder: the shown order from the model's LeaderTrackOrder, then the fill and
    // the caption. Writes each listed car's pass-around mark (MapHighlight) in the model.
    void Refresh(RaceModel& model, ResultsGrid& grid, const RunningOrderFillSettings& settings);
    // The shown order alone (steps of the refresh before the fill); false when nothing was done
    // (no track order, or paused).
    bool BuildDisplayOrder(RaceModel& model);
    // FillRunningOrderGrid (or FillBlendLineGrid under "BlendLine" with a blend-line order).
    void Fill(const RaceModel& model, ResultsGrid& grid, const RunningOrderFillSettings& settings);
    void FillBlendLine(const RaceModel& model, ResultsGrid& grid, const RunningOrderFillSettings& settings);
    // The caption of "Show Last Car on Lap".
    void SetLastCarCaption(const RaceModel& model);

    // The pit-in line crossed (the input loop's pitInCrossing; `car` a copy of the live record):
    // the car goes to the back of the blend-line order (a car not in it is appended; one in it
    // moves only while a frozen order exists); a leader that pits gives row 1 to the car of the
    // track order with most laps, then furthest round the lap, then the earlier crossing there.
    // Nothing while the blend-line order is empty.
    void PitInCrossing(const RaceModel& model, const TCompetitorInfo& car);
    // The blend line crossed: the car stands directly behind the car ahead of it on track (the
    // on-track leader in row 1), the grid shows the blend-line order and, under "BlendLine", the
    // caption the time of the crossing. A car ahead that is not in the order: the caption "Could
    // not find prior Car" and no change. Nothing while the blend-line order is empty.
    void BlendLineCrossing(const RaceModel& model, const TCompetitorInfo& car, ResultsGrid& grid,
                           const RunningOrderFillSettings& settings);
    // "BlendLine" switched on while the blend-line order is empty: it starts as the shown order
    // (nothing else gives it its first rows).
    void SeedBlendLineOrder();

    // --- Hiding cars (a double-click on "Nr" or "Nr-")
    // The car a double-click names: for "Nr" the shown order's row, for "Nr-" the reference order's
    // row shown in that grid row; empty for any other place.
    QString CarAt(const QString& title, int row) const;
    // The number joins HiddenCars, its rows leave the frozen and blend-line orders (the frozen order
    // is first kept for Undo) and an "Active" car becomes "(Active)" until the feed sets its status.
    void HideCar(RaceModel& model, const QString& number);

    // --- Orders taken at a timing line (runningorderfreeze.cpp)
    // The line chart's crossings per lap and line (null: none yet).
    const QList<LineChartGroup>* LineChartLaps = nullptr;
    // The window timer's interval in milliseconds (0: off, refreshed by the crossing dispatcher).
    int TimerInterval = 0;
    // The window's colour the check items set (-1: the main window's).
    int32_t WindowColour = -1;

    // Freezes the order at lap group `lap`, line `line` (`entry` that group's line, `elapsed` the
    // time the caption shows): the held modes end, the earlier frozen order is kept for Undo.
    void FreezeAtLap(const RaceModel& model, const LineChartLine& entry, int64_t elapsed, int lap, int line);
    // The freeze in force taken again while its lap and line exist, else dropped (both -1).
    void Refreeze(const RaceModel& model);
    // The held orders ("Start Grid", "Restart"), run by every refresh while their item is checked.
    void StartGridOrder(const RaceModel& model);
    void RestartOrder(const RaceModel& model);
    // "Clear Freeze": no freeze and no held order, the timer off, the plain caption (the window
    // gives its fixed cells the title colour); the frozen rows stay on screen.
    void ClearFreeze();
    // "Freeze Field": no frozen order (kept for Undo); every car's shown laps behind its class leader
    // become the present ones.
    void ResetFreeze(RaceModel& model);
    // "Undo": the hidden cars come back and the frozen order is the one kept before the last change.
    void Undo();
    // "Set Leader": the blend-line rows turned round, keeping their cyclic order, until `number`
    // stands in row 1 (a number not in the order leaves it as it was). False when nothing turned.
    bool SetLeader(const QString& number);
    // The number "Set Leader" proposes for a click on (`title`, `row`).
    QString LeaderProposal(const QString& title, int row) const;
    // The rebuild entry's check: a held order whose lap group or line is gone is dropped (sought
    // again by its builder).
    void DropVanishedHeldOrder();
    // "Refresh" (F5): the held order sought again, or the freeze taken again.
    void RefreshClick(const RaceModel& model);
    // The check-item handler's caption and colour for the modes in force; `changed` the item that
    // was clicked (its new state already in Checks). Ends the other held modes.
    enum class ToggledItem { Other, StartGrid, Restart, BlendLine };
    void ItemToggled(const RaceModel& model, ToggledItem changed);
    // "Highlight Gap": the answer in seconds; false (the threshold kept) when it is no number.
    bool SetHighlightGap(const QString& answer, int32_t timeDivisor);
    // The caption of "Highlight Gap" for the threshold in force.
    QString HighlightGapCaption(int32_t timeDivisor, int timeDigits) const;
    // The fixed cells' colour a show gives: silver while a freeze is in force, else with a frozen
    // order aqua under "BlendLine" and yellow without, else `titleColour`.
    int32_t ShownFixedColour(int32_t titleColour) const;

private:
    void AddRow(const RaceModel& model, int competitor, int pass, int start, int32_t gap, int& rows);
    bool ClassKeeps(const RaceModel& model, int competitor) const;
    void FillTeamColumn(const RaceModel& model, ResultsGrid& grid, int column, bool gap2us, int teamRow,
                        int64_t postPit, bool postPitKnown, const RunningOrderFillSettings& settings);
};
