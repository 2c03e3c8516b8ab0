// The running order's orders taken at one timing line on one lap (the frozen order, the held
// start-grid and restart orders), the commands around them and hiding cars.

#include "reports/live/core/linechartlaps.h"
#include "reports/live/core/runningorderboard.h"

#include "model/racemodel.h"
#include "model/vieworderings.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>

namespace {

// Selects how TakeRunningOrderLine builds its rows: the two held kinds need a yellow track and get
// a position change, and StartGrid also measures gaps from the first crossing.
enum class RunningOrderLineKind { Frozen, StartGrid, Restart };

const QString kRunningOrderCaption = QStringLiteral("Running Order");
// The colours are packed with red in the lowest byte and blue in the highest: 65535 is 0x00FFFF,
// red plus green, and 16711680 is 0xFF0000, blue alone.
constexpr int32_t kRunningOrderSilver = 12632256;
constexpr int32_t kRunningOrderAqua = 16776960;
constexpr int32_t kRunningOrderYellow = 65535;
constexpr int32_t kRunningOrderBlueColour = 16711680;

QString RunningOrderSeconds(int64_t units, int32_t divisor)
{
    // Time units are 1000 times the divisor per second, so 83456000 units at a divisor of 1000 are
    // 83.456 s. A divisor of 0 counts as 1, which avoids dividing by zero.
    return FormatSeconds(double(units) / 1000.0 / std::max(divisor, 1), true, 4);
}

int64_t RunningOrderNow(const RaceModel& model)
{
    const TSessionInfo& session = model.ViewSession;
    // The reverse of RunningOrderSeconds: seconds to units, rounded to the nearest, with the same
    // lower limit on the divisor.
    return std::llround(session.ElapsedSeconds * 1000.0 * std::max(session.TimeDivisor, 1));
}

const LineChartLapList& RunningOrderLaps(const RunningOrderBoard& board)
{
    // The empty list is static because the function returns a reference, which must outlive the
    // call when the board has no laps attached.
    static const LineChartLapList none;
    return board.LineChartLaps ? *board.LineChartLaps : none;
}

// The start of both held builders: the timer runs; before the session started no order is held.
bool RunningOrderHeldOrderStarts(RunningOrderBoard& board, const RaceModel& model)
{
    if (board.TimerInterval == 0)
        board.TimerInterval = 1000;
    // A false result makes both builders return before they touch DisplayOrder. Dropping the held
    // lap makes them search again once the clock runs.
    if (model.ViewSession.ElapsedSeconds <= 0) {
        board.HeldLap = -1;
        return false;
    }
    return true;
}

} // namespace

// Gives the first car with that number, or null. The pointer leads into the list passed in, so it
// must not be kept once that list changes.
const TCompetitorInfo* RunningOrderCarIn(const QList<TCompetitorInfo>& cars, const QString& number)
{
    if (number.isEmpty())
        return nullptr;
    for (const TCompetitorInfo& car : cars)
        if (car.Number == number)
            return &car;
    return nullptr;
}

const TCompetitorInfo* RunningOrderViewCar(const RaceModel& model, const QString& number)
{
    return RunningOrderCarIn(model.ViewCompetitors(), number);
}

TRunningOrderDetail RunningOrderCrossingRow(const LineChartLine& entry, const TCrossingInfo& crossing, int place)
{
    TRunningOrderDetail row;
    row.Number = crossing.Number;
    row.Gap = int32_t(crossing.GapOnTrack);
    row.LastLine = entry.TimeLine;
    // The appended 'P' is what RunningOrderLineHasPit looks for later, so the pit crossing stays
    // visible in the line text as well as in the status.
    if (crossing.CrossingStatus.text() == QLatin1String("P"))
        row.LastLine += QLatin1Char('P');
    row.LineElapsed = crossing.ElapsedTime;
    row.LineTrackStatus = crossing.TrackStatus;
    row.Lap = crossing.Lap;
    row.Position = place;
    row.Status = crossing.CrossingStatus;
    return row;
}

// The rows taken from the crossings of one line: hidden cars and, under "Hide Inactive", cars that
// are neither "Active" nor "In Pit" leave no row; the held orders take none unless under "Y".
static TRunningOrderArray TakeRunningOrderLine(const RunningOrderBoard& board, const RaceModel& model,
                                               const LineChartLine& entry, RunningOrderLineKind kind)
{
    // Slot 0 is a placeholder that keeps index and grid row equal. An order without cars therefore
    // has size 1 and is not empty, and code that asks for a first car has to test for at least 2.
    TRunningOrderArray order(1);
    if (kind != RunningOrderLineKind::Frozen && model.ViewSession.TrackStatus != QLatin1String("Y"))
        return order;
    const QList<TCrossingInfo>& crossings = entry.Crossings;
    order.reserve(crossings.size() + 1);
    for (qsizetype k = 0; k < crossings.size(); ++k) {
        const TCrossingInfo& crossing = crossings[k];
        const QString number = crossing.Number;
        if (board.HiddenCars.contains(number))
            continue;
        // A car that is not in the view's list stays in, since its status cannot be judged.
        if (board.Checks.HideInactive)
            if (const TCompetitorInfo* car = RunningOrderViewCar(model, number);
                car && car->Status != QLatin1String("Active") && car->Status != QLatin1String("In Pit"))
                continue;
        // The place counts every crossing, including skipped ones: with the second of three cars
        // hidden, the third keeps position 3 but lands in row 2.
        TRunningOrderDetail row = RunningOrderCrossingRow(entry, crossing, int(k + 1));
        // The start grid shows the distance to the first car over the line instead of the gap to
        // the car in front. The first crossing is the base even if that car is hidden.
        if (kind == RunningOrderLineKind::StartGrid)
            row.Gap = int32_t(crossing.ElapsedTime - crossings[0].ElapsedTime);
        if (kind != RunningOrderLineKind::Frozen) {
            const int f = IndexOfCar(board.FrozenOrder, number);
            // The size before the append is the row this car is about to take. A car frozen in row
            // 5 that now takes row 3 gets 3 - 5 = -2, and one missing from the frozen order gets
            // 0.
            row.PositionChange = f > 0 ? int32_t(order.size()) - f : 0;
        }
        order.append(row);
    }
    return order;
}

QString RunningOrderBoard::CarAt(const QString& title, int row) const
{
    if (row <= 0)
        return {};
    if (title == QLatin1String("Nr"))
        return row < DisplayOrder.size() ? DisplayOrder[row].Number : QString();
    if (title == QLatin1String("Nr-")) {
        const TRunningOrderArray& reference = Checks.BlendLine ? BlendLineOrder : FrozenOrder;
        // A safety car in row 1 moves the reference rows down by one.
        const int s = DisplayOrder.size() >= 2 && DisplayOrder[1].ClassName == QLatin1String("Safety") ? 1 : 0;
        // Undoes the shift Fill applies when writing. With a safety car in front, grid row 4 is
        // reference row 3, and row 1 gives no car.
        const int r = row - s;
        return r >= 1 && r < reference.size() ? reference[r].Number : QString();
    }
    return {};
}

void RunningOrderBoard::HideCar(RaceModel& model, const QString& number)
{
    if (number.isEmpty())
        return;
    if (!HiddenCars.contains(number))
        HiddenCars.append(number);
    // Saved before the removal, so Undo can bring the row back. The number also stays in
    // HiddenCars, which keeps the car out when an order is taken again.
    UndoOrder = FrozenOrder;
    // Index 0 is the placeholder and must not be removed, hence the test for more than 0.
    for (TRunningOrderArray* order : {&FrozenOrder, &BlendLineOrder})
        if (const int i = IndexOfCar(*order, number); i > 0)
            order->removeAt(i);
    MarkHiddenCar(model.ViewCompetitors(), number);
}

void MarkHiddenCar(QList<TCompetitorInfo>& cars, const QString& number)
{
    if (number.isEmpty())
        return;
    for (TCompetitorInfo& car : cars)
        if (car.Number == number) {
            // Only "Active" is rewritten; a car with another status, such as "In Pit", keeps it.
            // The search stops at the first car with the number.
            if (car.Status == QLatin1String("Active"))
                car.Status = QStringLiteral("(Active)");
            break;
        }
}

// Takes the frozen order from one line of one lap and ends the held and blend line modes. Lap and
// line are remembered so that Refreeze can take the same crossing again, with cars hidden since
// then left out.
void RunningOrderBoard::FreezeAtLap(const RaceModel& model, const LineChartLine& entry, int64_t elapsed, int lap,
                                    int line)
{
    UndoOrder = FrozenOrder;
    Checks.Restart = false;
    Checks.StartGrid = false;
    Checks.BlendLine = false;
    FreezeLap = lap;
    FreezeLine = line;
    HeldLap = -1;
    HeldLine = -1;
    FrozenOrder = TakeRunningOrderLine(*this, model, entry, RunningOrderLineKind::Frozen);
    FinishRunningOrderFreeze(*this, entry.TimeLine, RunningOrderSeconds(elapsed, model.ViewSession.TimeDivisor));
}

void RunningOrderBoard::Refreeze(const RaceModel& model)
{
    if (FreezeLap < 0 || FreezeLine < 0)
        return;
    const LineChartLine* entry = LineChartEntry(RunningOrderLaps(*this), FreezeLap, FreezeLine);
    // The line is no longer in the chart, so the lap and line are forgotten, but the rows of the
    // frozen order stay on show.
    if (!entry) {
        FreezeLap = -1;
        FreezeLine = -1;
        return;
    }
    // Taken again, not a new freeze: the order kept for Undo stays.
    const TRunningOrderArray kept = UndoOrder;
    // This also unchecks the start grid, restart and blend line modes, as a first freeze does.
    FreezeAtLap(model, *entry, RunningOrderNow(model), FreezeLap, FreezeLine);
    UndoOrder = kept;
}

void RunningOrderBoard::StartGridOrder(const RaceModel& model)
{
    if (!Checks.StartGrid || !RunningOrderHeldOrderStarts(*this, model))
        return;
    const LineChartLapList& laps = RunningOrderLaps(*this);
    // The search runs once; later timer calls reuse the lap found, so the order stays on the same
    // crossing while the chart grows.
    if (HeldLap < 0 || HeldLine < 0) {
        HeldLine = model.TrackModel.StartLineIndex;
        // The first lap whose first crossing of the start line was not under "U".
        for (int a = 0; a < laps.size(); ++a) {
            const LineChartLine* entry = LineChartEntry(laps, a, HeldLine);
            // With laps 0 and 1 first crossed under "U" and lap 2 under "G", lap 2 is held. A lap
            // without an entry for this line ends the search with nothing held.
            if (entry && (entry->Crossings.isEmpty() || entry->Crossings[0].TrackStatus.text() == QLatin1String("U")))
                continue;
            if (entry)
                HeldLap = a;
            break;
        }
    }
    if (const LineChartLine* entry = LineChartEntry(laps, HeldLap, HeldLine)) {
        if (Floating)
            Caption = QStringLiteral("Start of Race:") + entry->TimeLine + QStringLiteral(" at: ") +
                      RunningOrderSeconds(entry->FirstElapsed, model.ViewSession.TimeDivisor);
        DisplayOrder = TakeRunningOrderLine(*this, model, *entry, RunningOrderLineKind::StartGrid);
    }
    if (rebuildTitles)
        rebuildTitles();
}

void RunningOrderBoard::RestartOrder(const RaceModel& model)
{
    if (!Checks.Restart || !RunningOrderHeldOrderStarts(*this, model))
        return;
    const LineChartLapList& laps = RunningOrderLaps(*this);
    HeldLine = model.TrackModel.SFLineIndex;
    if (HeldLap < 0) {
        // Back from the last lap over the laps whose line starts under green (or is empty).
        int a = int(laps.size()) - 1;
        // If laps 7 to 9 begin under "G" and lap 6 under "Y", the loop stops at 6 and lap 7 is
        // held, the first one after the caution. Reaching lap 0 without a stop leaves nothing
        // held.
        for (; a > 0; --a) {
            const LineChartLine* entry = LineChartEntry(laps, a, HeldLine);
            if (!entry)
                break;
            if (!entry->Crossings.isEmpty() && entry->Crossings[0].TrackStatus.text() != QLatin1String("G"))
                break;
        }
        if (a > 0)
            HeldLap = a + 1;
    }
    const LineChartLine* entry = LineChartEntry(laps, HeldLap, HeldLine);
    if (!entry) {
        if (Floating)
            Caption = QStringLiteral("Restart not found");
        return;
    }
    DisplayOrder = TakeRunningOrderLine(*this, model, *entry, RunningOrderLineKind::Restart);
    if (Floating) {
        Caption = QStringLiteral("Race Restart:") + entry->TimeLine;
        // Slot 1 exists only if at least one car was taken, which is not so when the track is not
        // under "Y".
        if (DisplayOrder.size() > 1 && !entry->Crossings.isEmpty())
            Caption += QStringLiteral(" on Lap ") + QString::number(DisplayOrder[1].Lap) + QStringLiteral(" at ") +
                       RunningOrderSeconds(entry->Crossings[0].ElapsedTime, model.ViewSession.TimeDivisor);
    }
}

// Forgets where the order was taken and stops the timer, but keeps the rows of FrozenOrder.
// ResetFreeze is the one that empties them.
void RunningOrderBoard::ClearFreeze()
{
    if (rebuildTitles)
        rebuildTitles();
    FreezeLap = -1;
    FreezeLine = -1;
    HeldLap = -1;
    HeldLine = -1;
    TimerInterval = 0;
    Caption = kRunningOrderCaption;
}

void RunningOrderBoard::ResetFreeze(RaceModel& model)
{
    FreezeLap = -1;
    FreezeLine = -1;
    HeldLap = -1;
    HeldLine = -1;
    UndoOrder = FrozenOrder;
    FrozenOrder.clear();
    ArrayOfCompetitors& cars = model.ViewCompetitors();
    // Accepts the current class lap differences as the shown ones and highlights the cars where
    // they are not 0. The loop starts at 1 because this ordering leaves slot 0 out too, and
    // indexes outside the car list are passed over.
    const TArrayOfScoreboard& order = ViewOrdering(model, &RaceModel::LeaderTrackOrder);
    for (qsizetype j = 1; j < order.size(); ++j) {
        const int32_t index = order[j].CompetitorIndex;
        if (index < 0 || index >= cars.size())
            continue;
        TCompetitorInfo& car = cars[index];
        car.ShownClassDiffInLaps = car.ClassDiffInLaps;
        car.LapHighlight = car.ShownClassDiffInLaps != 0;
    }
    if (rebuildTitles)
        rebuildTitles();
}

// One step deep: UndoOrder is not changed, so a second call gives the same rows. Lap and line of
// the freeze do not come back, so after a reset the rows return but Refreeze has no crossing to
// take again.
void RunningOrderBoard::Undo()
{
    HiddenCars.clear();
    FrozenOrder = UndoOrder;
}

bool RunningOrderBoard::SetLeader(const QString& number)
{
    const QString wanted = number.trimmed();
    if (wanted.isEmpty() || IndexOfCar(BlendLineOrder, wanted) < 1)
        return false;
    const int last = int(BlendLineOrder.size()) - 1;
    // Turns the list instead of pulling one car out, so the cars keep their sequence round the
    // track: 12, 7, 33, 5 with 33 wanted becomes 33, 5, 12, 7. The turn limit guarantees an end,
    // and slot 0 stays put.
    for (int turn = 0; turn < last && BlendLineOrder[1].Number != wanted; ++turn)
        BlendLineOrder.move(1, last);
    return true;
}

QString RunningOrderBoard::LeaderProposal(const QString& title, int row) const
{
    if (row <= 0 || !title.startsWith(QLatin1String("Nr")) || title == QLatin1String("Nr-"))
        return {};
    const TRunningOrderArray& order = Checks.BlendLine ? BlendLineOrder : FrozenOrder;
    return row < order.size() ? order[row].Number : QString();
}

void RunningOrderBoard::DropVanishedHeldOrder()
{
    // Also once neither held mode is checked: the live order comes back.
    if (HeldLap >= 0 &&
        (!(Checks.StartGrid || Checks.Restart) || !LineChartLaps || !LineChartEntry(*LineChartLaps, HeldLap, HeldLine)))
        HeldLap = -1;
}

// Takes the order of the current mode again. The start grid drops its held lap first, so the
// search over the laps starts afresh.
void RunningOrderBoard::RefreshClick(const RaceModel& model)
{
    if (rebuildTitles)
        rebuildTitles();
    if (Checks.StartGrid) {
        HeldLap = -1;
        StartGridOrder(model);
    } else if (Checks.Restart) {
        RestartOrder(model);
        HeldLap = -1;
    } else {
        Refreeze(model);
    }
}

// Brings caption, colour and orders in line with the checks after a menu item changed. The caption
// grows from step to step, so the order of the blocks decides how it reads.
void RunningOrderBoard::ItemToggled(const RaceModel& model, ToggledItem changed)
{
    const int32_t divisor = model.ViewSession.TimeDivisor;
    if (FrozenOrder.size() >= 2) {
        Caption = QStringLiteral("Freeze on Lap ") + QString::number(FrozenOrder[1].Lap + 1) + QStringLiteral(" at ") +
                  RunningOrderSeconds(FrozenOrder[1].LineElapsed, divisor);
        WindowColour = kRunningOrderYellow;
    } else {
        Caption = kRunningOrderCaption;
    }
    if (Checks.LiveRank)
        Caption += QStringLiteral(" (Live Rank)");
    // The item just changed wins: the modes that exclude it are switched off before the blocks
    // below look at the checks.
    if (changed == ToggledItem::StartGrid) {
        Checks.BlendLine = false;
        Checks.Restart = false;
    } else if (changed == ToggledItem::Restart) {
        Checks.BlendLine = false;
        Checks.StartGrid = false;
    }
    if (Checks.StartGrid) {
        Caption += QStringLiteral(" Start Grid");
        Checks.BlendLine = false;
        Checks.Restart = false;
        UndoOrder = FrozenOrder;
        FrozenOrder.clear();
        HeldLap = -1;
        HeldLine = -1;
        StartGridOrder(model);
    }
    // Unlike the start grid, this keeps the frozen order, which the restart rows need for their
    // position changes.
    if (Checks.Restart) {
        Caption = QStringLiteral("ReStart");
        Checks.BlendLine = false;
        Checks.StartGrid = false;
        HeldLap = -1;
        HeldLine = -1;
        RestartOrder(model);
    }
    if (Checks.BlendLine) {
        Checks.StartGrid = false;
        Checks.Restart = false;
        Caption += QStringLiteral(" BlendLine included");
        WindowColour = kRunningOrderBlueColour;
        SeedBlendLineOrder();
    }
    if (Checks.ExcludeOtherClasses)
        Caption += QStringLiteral(" - Exclude Other Classes");
}

bool RunningOrderBoard::SetHighlightGap(const QString& answer, int32_t timeDivisor)
{
    QString text = answer.trimmed();
    bool number = false;
    double seconds = text.toDouble(&number);
    if (!number)
        seconds = text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
    if (!number || !std::isfinite(seconds) || std::fabs(seconds) > 2.0e6)
        return false;
    GapThreshold = int32_t(std::llround(seconds * 1000.0 * std::max(timeDivisor, 1)));
    return true;
}

QString RunningOrderBoard::HighlightGapCaption(int32_t timeDivisor, int timeDigits) const
{
    // Turns the stored units back into seconds: 1500 at a divisor of 1 with two digits reads
    // "Highlight Gap (1.50)".
    const double seconds = double(GapThreshold) / 1000.0 / std::max(timeDivisor, 1);
    return QStringLiteral("Highlight Gap (") + QString::number(seconds, 'f', std::clamp(timeDigits, 0, 6)) +
           QLatin1Char(')');
}

int32_t RunningOrderBoard::ShownFixedColour(int32_t titleColour) const
{
    // A freeze with a known lap and line comes first. Rows without them, as after a reset and
    // Undo, fall through to the colours below.
    if (FreezeLap >= 0 && FreezeLine >= 0)
        return kRunningOrderSilver;
    if (!FrozenOrder.isEmpty())
        return Checks.BlendLine ? kRunningOrderAqua : kRunningOrderYellow;
    return titleColour;
}
