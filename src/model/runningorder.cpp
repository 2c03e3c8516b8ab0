#include "model/runningorder.h"

#include "model/orderinginsertion.h"
#include "model/rankrules.h"
#include "shared/gaptext.h"
#include "shared/rounding.h"

#include <algorithm>

namespace {

// The session the views were taken from: the one that must see what is written into ViewSession
// for the other windows. None before the views were pointed.
TSessionInfo* ViewedSessionSource(RaceModel& model)
{
    switch (model.viewSource()) {
    case ViewSource::Live:
        return &model.CurrentSession;
    case ViewSource::Replay:
        return &model.ReplayState.Session;
    case ViewSource::None:
        break;
    }
    return nullptr;
}

// Before the start of a race the cars stand on the grid: slot StartPosition holds the car, and a
// car without a start position takes its list place. Only ViewOrder holds the grid.
void PlaceGrid(RaceModel& model, ArrayOfCompetitors& cars)
{
    TArrayOfScoreboard& order = model.DetachViewOrder();
    const qsizetype count = cars.size();
    order.resize(count + 1);
    for (qsizetype i = 0; i < count; ++i) {
        TCompetitorInfo& car = cars[i];
        if (car.StartPosition < 1)
            car.StartPosition = i + 1;
        car.Position = ClampToInt32(car.StartPosition);
        if (car.StartPosition <= count)
            order[car.StartPosition].CompetitorIndex = static_cast<int32_t>(i);
    }
}

bool RaceGoesAhead(const TCompetitorInfo& a, const TCompetitorInfo& b)
{
    if (a.Laps > b.Laps || b.ElapsedTime < 0)
        return true;
    return a.ElapsedTime >= 0 && a.Laps == b.Laps && a.ElapsedTime < b.ElapsedTime;
}

// Practice and qualifying: by fast time, equal ones by the next lap time after the fastest; cars
// without a fast time last, among themselves by laps and elapsed time.
bool FastTimeGoesAhead(const TCompetitorInfo& a, const TCompetitorInfo& b)
{
    if (a.FastTime >= 1) {
        if (b.FastTime < 1 || b.FastTime > a.FastTime)
            return true;
        return b.FastTime == a.FastTime && a.SecondFastTime >= 1 && a.SecondFastTime < b.SecondFastTime;
    }
    if (b.FastTime >= 1)
        return false;
    if (a.Laps != b.Laps)
        return a.Laps > b.Laps;
    return b.ElapsedTime < 0 || (a.ElapsedTime >= 0 && a.ElapsedTime < b.ElapsedTime);
}

struct RaceGap
{
    int32_t laps = 0;
    int64_t time = 0;
    bool inLaps = false; // the text is the lap count
};

// Where car c stands against car r ahead of it (the leader, or the car in front) in a race.
RaceGap RaceGapTo(const TCompetitorInfo& c, const TCompetitorInfo& r, bool toCarInFront)
{
    if (c.Laps == r.Laps)
        return {0, c.ElapsedTime - r.ElapsedTime, false};
    // One lap down but not yet at the line that r crossed last: behind r's previous crossing.
    if (int64_t{c.Laps} == int64_t{r.Laps} - 1 && c.ElapsedTime < r.ElapsedTime)
        return {0, c.ElapsedTime - (r.ElapsedTime - r.LastLapTime), false};

    const bool behindWithinLap = c.Laps < r.Laps && (c.Telemetry.CurrentTimeLine < r.Telemetry.CurrentTimeLine ||
                                                     (c.Telemetry.CurrentTimeLine == r.Telemetry.CurrentTimeLine &&
                                                      r.SectionEntryElapsed <= c.SectionEntryElapsed));
    const int64_t laps = int64_t{r.Laps} - c.Laps - (behindWithinLap ? 0 : 1);
    int64_t time = c.ElapsedTime - r.ElapsedTime;
    if (c.ElapsedTime < r.ElapsedTime)
        time = toCarInFront ? (c.ElapsedTime + c.LastLapTime) - (r.ElapsedTime + r.LastLapTime) : time + r.LastLapTime;
    return {ClampToInt32(std::max<int64_t>(laps, 0)), time, true};
}

class GapTexts
{
public:
    GapTexts(const RaceModel& model, const TSessionInfo& session)
        : divisor_(session.TimeDivisor), digits_(session.TimeDigits), minutes_(model.ShowMinutes)
    {
    }
    QString Time(int64_t units) const { return GapTimeText(units, divisor_, digits_, minutes_); }
    QString Race(const RaceGap& gap) const
    {
        return gap.inLaps ? QString::number(gap.laps) + QLatin1Char('L') : Time(gap.time);
    }
    // Outside races a value below 1 has no text (the leader's are empty).
    QString FastTime(int64_t units) const { return units < 1 ? QString() : Time(units); }

private:
    int32_t divisor_;
    int32_t digits_;
    bool minutes_;
};

void WriteGaps(RaceModel& model, ArrayOfCompetitors& cars, TArrayOfScoreboard& order, bool race)
{
    const GapTexts texts(model, model.ViewSession);
    const qsizetype slotCount = order.size();
    const int32_t leaderIndex = slotCount > 1 ? order[1].CompetitorIndex : -1;
    if (!IsCompetitorIndex(cars, leaderIndex))
        return;
    int32_t frontIndex = leaderIndex;
    for (qsizetype j = 1; j < slotCount; ++j) {
        const int32_t index = order[j].CompetitorIndex;
        if (!IsCompetitorIndex(cars, index))
            continue;
        TCompetitorInfo& car = cars[index];
        const TCompetitorInfo& leader = cars.at(leaderIndex);
        const TCompetitorInfo& front = cars.at(frontIndex);
        car.Position = static_cast<int32_t>(j);
        if (race) {
            const RaceGap toLeader = RaceGapTo(car, leader, false);
            car.LapsBehindLeader = toLeader.laps;
            car.TimeBehindLeader = toLeader.time;
            car.DiffText = texts.Race(toLeader);
            if (j == 1) {
                car.LapsBehindNext = 0;
                car.TimeBehindNext = 0;
                car.GapText = QStringLiteral("---");
            } else {
                const RaceGap toFront = RaceGapTo(car, front, true);
                car.LapsBehindNext = toFront.laps;
                car.TimeBehindNext = toFront.time;
                car.GapText = texts.Race(toFront);
            }
        } else {
            car.LapsBehindLeader = 0;
            car.LapsBehindNext = 0;
            car.TimeBehindLeader = j == 1 ? 0 : car.FastTime - leader.FastTime;
            car.TimeBehindNext = j == 1 ? 0 : car.FastTime - front.FastTime;
            car.DiffText = texts.FastTime(car.TimeBehindLeader);
            car.GapText = texts.FastTime(car.TimeBehindNext);
        }
        order[j].Value = car.Laps;
        frontIndex = index;
    }
}

// The session's leader number and current lap (race) or total laps (other sessions).
void WriteSessionLeader(RaceModel& model, const ArrayOfCompetitors& cars, const TArrayOfScoreboard& order, bool race)
{
    if (order.size() < 2 || !IsCompetitorIndex(cars, order[1].CompetitorIndex))
        return;
    const TCompetitorInfo& leader = cars.at(order[1].CompetitorIndex);
    TSessionInfo* source = ViewedSessionSource(model);
    model.ViewSession.LeaderNumber = leader.Number;
    if (source)
        source->LeaderNumber = leader.Number;
    if (race) {
        model.ViewSession.CurrentLap = leader.CurrentLapIndex;
        if (source)
            source->CurrentLap = leader.CurrentLapIndex;
    } else if (IsCompetitorIndex(cars, order.last().CompetitorIndex)) {
        model.ViewSession.TotalLaps = cars.at(order.last().CompetitorIndex).Laps;
    }
}

} // namespace

void ComputeRunningOrder(RaceModel& model)
{
    ArrayOfCompetitors& cars = model.ViewCompetitors();
    TSessionInfo& session = model.ViewSession;
    const bool race = IsRaceSession(session);

    if (race && session.TrackStatus.startsWith(QLatin1Char('U')) && session.SessionState.startsWith(QLatin1Char('W'))) {
        PlaceGrid(model, cars);
        return;
    }
    if (session.RunType.trimmed().isEmpty())
        session.RunType = QStringLiteral("T");

    // A race whose leader has not completed a lap keeps the order the feed placed.
    if (race) {
        const TArrayOfScoreboard& feedOrder = model.ViewOrder();
        if (feedOrder.size() > 1 && IsCompetitorIndex(cars, feedOrder[1].CompetitorIndex) &&
            cars.at(feedOrder[1].CompetitorIndex).Laps < 1)
            return;
    }

    model.ShareViewOrderBack();
    const qsizetype count = cars.size();
    if (count == 0)
        return;

    TArrayOfScoreboard& order = model.ViewOrder();
    OrderingInsertion insertion(order, count);
    const ArrayOfCompetitors& list = cars;
    for (qsizetype i = 0; i < count; ++i) {
        if (StandsAfterRankedCars(list.at(i))) {
            cars[i].Position = 0;
            continue;
        }
        cars[i].Position = insertion.Placed() + 1;
        const auto index = static_cast<int32_t>(i);
        if (race)
            insertion.Insert(index, [&](int32_t a, int32_t b) { return RaceGoesAhead(list.at(a), list.at(b)); });
        else
            insertion.Insert(index, [&](int32_t a, int32_t b) { return FastTimeGoesAhead(list.at(a), list.at(b)); });
    }
    for (qsizetype i = 0; i < count; ++i)
        if (StandsAfterRankedCars(list.at(i)))
            insertion.Append(static_cast<int32_t>(i));
    insertion.CutToPlaced();

    WriteGaps(model, cars, order, race);
    WriteSessionLeader(model, cars, order, race);
}

int32_t FindBiggestMover(const RaceModel& model)
{
    const ArrayOfCompetitors& cars = model.CompetitorList;
    if (cars.isEmpty())
        return -1;
    qsizetype best = 0;
    int64_t bestGain = cars.at(0).StartPosition - cars.at(0).Position;
    for (qsizetype i = 1; i < cars.size(); ++i) {
        const int64_t gain = cars.at(i).StartPosition - cars.at(i).Position;
        if (gain > bestGain || (gain == bestGain && cars.at(i).Position < cars.at(best).Position)) {
            best = i;
            bestGain = gain;
        }
    }
    return static_cast<int32_t>(best);
}
