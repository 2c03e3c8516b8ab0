/*
 * Fills in the session-wide parts of a race model from cars whose laps have already been run:
 * orderings, lap chart, class table, flag history, crossing logs and session header. The functions
 * pass results to each other through the model, so order matters: BuildOrderings has to run before
 * BuildClasses, BuildFlags and BuildSession, which find the leader through MainOrder. Orderings
 * and lap charts hold a placeholder at entry 0, which makes an index equal to a place or lap
 * number.
 */
#include "support/modelbuilder_plan.h"

#include <algorithm>
#include <numeric>

namespace modelbuilder_detail {
namespace {

// An ordering of every car by a rule, from entry 1; cars the rule does not separate keep list order.
template <class Less>
TArrayOfScoreboard OrderCars(const ArrayOfCompetitors& cars, Less less, int64_t (*value)(const TCompetitorInfo&))
{
    // Indexes are sorted instead of the cars, because an ordering entry refers to a car by its
    // index in the competitor list.
    std::vector<int> indexes(cars.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    std::stable_sort(indexes.begin(), indexes.end(), [&](int a, int b) { return less(cars[a], cars[b]); });
    TArrayOfScoreboard order;
    ResetOrdering(order);
    for (int i : indexes)
        order.append({i, static_cast<int32_t>(value(cars[i]))});
    return order;
}

} // namespace

void BuildOrderings(RaceModel& model)
{
    ArrayOfCompetitors& cars = model.CompetitorList;
    // Every ordering is reset, including those not filled below, so that none keeps entries from
    // before.
    for (TArrayOfScoreboard* order : model.Orderings())
        ResetOrdering(*order);
    model.MainOrder = OrderCars(
        cars,
        [](const TCompetitorInfo& a, const TCompetitorInfo& b) {
            // More laps win, and elapsed time decides only between equal lap counts: 20 laps in
            // 3000 s rank ahead of 19 laps in 2900 s.
            return a.Laps != b.Laps ? a.Laps > b.Laps : a.ElapsedTime < b.ElapsedTime;
        },
        [](const TCompetitorInfo& c) { return int64_t{c.Laps}; });
    // The rank follows the fastest lap, while the value stored beside each car is its lap count.
    model.OverallRankOrder = OrderCars(
        cars, [](const TCompetitorInfo& a, const TCompetitorInfo& b) { return a.FastTime < b.FastTime; },
        [](const TCompetitorInfo& c) { return int64_t{c.Laps}; });
    model.LastLapOrder = OrderCars(
        cars, [](const TCompetitorInfo& a, const TCompetitorInfo& b) { return a.LastLapTime < b.LastLapTime; },
        [](const TCompetitorInfo& c) { return c.LastLapTime; });
    for (int place = 1; place < model.MainOrder.size(); ++place) {
        TCompetitorInfo& car = cars[model.MainOrder[place].CompetitorIndex];
        car.Position = car.PreviousPosition = place;
        if (place > 1) {
            const TCompetitorInfo& ahead = cars[model.MainOrder[place - 1].CompetitorIndex];
            const TCompetitorInfo& leader = cars[model.MainOrder[1].CompetitorIndex];
            // Gaps are plain differences of elapsed time. With 500000, 503000 and 504500, the
            // third car is 1500 behind the next car and 4500 behind the leader.
            car.TimeBehindNext = car.ElapsedTime - ahead.ElapsedTime;
            car.TimeBehindLeader = car.ElapsedTime - leader.ElapsedTime;
        }
    }
    for (int place = 1; place < model.OverallRankOrder.size(); ++place)
        cars[model.OverallRankOrder[place].CompetitorIndex].OverallRank = place;
    for (int place = 1; place < model.LastLapOrder.size(); ++place)
        cars[model.LastLapOrder[place].CompetitorIndex].LastLapRank = place;
}

// Per lap: the order in which the cars completed it, their positions then and the leader's lap.
void BuildLapChart(RaceModel& model, const Plan& plan)
{
    ArrayOfCompetitors& cars = model.CompetitorList;
    // The entry for lap 0 is a placeholder, so lap l sits at index l in both lists.
    model.LapChartOrders = {QList<TLapInfo>{TLapInfo{}}};
    model.LapLeaderLaps = {TLapTimes{}};
    for (int l = 1; l <= plan.p.laps; ++l) {
        std::vector<int> indexes(cars.size());
        std::iota(indexes.begin(), indexes.end(), 0);
        // Every car needs a LapTimes record for each lap up to plan.p.laps, since the comparison
        // indexes them directly.
        std::stable_sort(indexes.begin(), indexes.end(), [&](int a, int b) {
            return cars[a].LapTimes[l].ElapsedTime < cars[b].LapTimes[l].ElapsedTime;
        });
        QList<TLapInfo> chart{TLapInfo{}};
        // One running count per class, so ClassIndex must lie below plan.p.classes. Cars of
        // classes 0, 1, 0 in places 1, 2, 3 get class positions 1, 1, 2.
        std::vector<int> classPlace(plan.p.classes, 0);
        for (size_t place = 0; place < indexes.size(); ++place) {
            TCompetitorInfo& car = cars[indexes[place]];
            TLapTimes& lap = car.LapTimes[l];
            lap.Position = static_cast<int32_t>(place + 1);
            lap.ClassPosition = ++classPlace[car.ClassIndex];
            TLapInfo info;
            info.Number = car.Number;
            info.TrackStatus = lap.TrackStatus;
            info.Status = lap.Status;
            info.ElapsedTime = static_cast<int32_t>(lap.ElapsedTime);
            chart.append(info);
        }
        if (!indexes.empty()) {
            TCompetitorInfo& leader = cars[indexes.front()];
            ++leader.LapsLed;
            // The leader's lap is copied after the loop above has set its positions, so the copy
            // carries them too.
            model.LapLeaderLaps.append(leader.LapTimes[l]);
        }
        model.LapChartOrders.append(chart);
    }
    for (TCompetitorInfo& car : cars) {
        // BestLap is a record of its own, so the position just found for that lap has to be copied
        // into it.
        car.BestLap.Position = car.LapTimes[car.FastLap].Position;
        model.MostLapsLed = std::max<int32_t>(model.MostLapsLed, static_cast<int32_t>(car.LapsLed));
    }
}

// Classes past the fifth get numbered names and reuse the colours from the start: k = 5 becomes
// "C6" with the first colour.
void BuildClasses(RaceModel& model, const Plan& plan)
{
    static const char* const names[] = {"PRO", "AM", "GT", "LMP", "TCR"};
    static const int32_t colours[] = {0x0000FF, 0x00A000, 0xFF0000, 0x00C0C0, 0xC000C0};
    for (int k = 0; k < plan.p.classes; ++k) {
        TClassLeader c;
        c.ClassName = k < 5 ? QString::fromLatin1(names[k]) : QStringLiteral("C%1").arg(k + 1);
        c.Colour = colours[k % 5];
        // -1 marks a class without a leader; a class with no cars keeps it.
        c.LeaderIndex = -1;
        model.ClassTable.append(c);
    }
    const ArrayOfCompetitors& cars = model.CompetitorList;
    // MainOrder runs from first place down, so the first car met in a class is its leader.
    for (int place = 1; place < model.MainOrder.size(); ++place) {
        const int i = model.MainOrder[place].CompetitorIndex;
        TClassLeader& c = model.ClassTable[cars[i].ClassIndex];
        if (c.LeaderIndex < 0) {
            c.LeaderIndex = i;
            c.LeaderLaps = cars[i].Laps;
        }
    }
    for (TCompetitorInfo& car : model.CompetitorList) {
        TClassLeader& c = model.ClassTable[car.ClassIndex];
        car.ClassName = c.ClassName;
        // Zero stands for no time, both for a car without a fast lap and for a class still without
        // a best.
        if (car.FastTime > 0 && (c.BestTime == 0 || car.FastTime < c.BestTime))
            c.BestTime = static_cast<int32_t>(car.FastTime);
        KeepBestSections(plan, c.BestSections, car.BestSections, QString());
        KeepBestSections(plan, model.SessionBestSections, car.BestSections, QString());
    }
}

void BuildFlags(RaceModel& model, const Plan& plan)
{
    TSessionInfo& s = model.CurrentSession;
    // Flag numbers start at 1. Elapsed is in the model's time units but LastFlagChangeElapsed in
    // seconds: 90000 ms with a divisor of 10 gives 900000 and 90.0.
    const auto addFlag = [&](const QString& status, int64_t elapsedMs) {
        TFlagInfo f;
        f.FlagNumber = static_cast<int32_t>(model.FlagHistory.size() + 1);
        f.TrackStatus = status;
        f.Elapsed = static_cast<int32_t>(plan.units(elapsedMs));
        f.NumYellows = s.NumYellows;
        model.FlagHistory.append(f);
        s.FlagNumber = f.FlagNumber;
        s.LastFlagChangeElapsed = double(elapsedMs) / 1000.0;
    };
    addFlag(QStringLiteral("G"), 0);
    for (const Plan::Period& y : plan.yellows) {
        // Counted before the flag is added, so a yellow includes itself. One yellow period gives
        // flags G, Y, G with NumYellows 0, 1, 1.
        ++s.NumYellows;
        addFlag(QStringLiteral("Y"), y.start);
        addFlag(QStringLiteral("G"), y.end);
        TAnnouncements a;
        a.Time = plan.dateTime(y.start);
        a.Priority = QStringLiteral("Normal");
        a.Text = QStringLiteral("Full course yellow");
        if (model.Announcements.isEmpty())
            model.Announcements.append(TAnnouncements{}); // announcements sit at their message number
        model.Announcements.append(a);
    }
    if (!model.CompetitorList.isEmpty() && plan.p.laps > 0) {
        const TCompetitorInfo& leader = model.CompetitorList[model.MainOrder[1].CompetitorIndex];
        for (int l = 1; l <= plan.p.laps; ++l) {
            const TLapTimes& lap = leader.LapTimes[l];
            // Dividing by the divisor as well turns time units into seconds: 900000 with a divisor
            // of 10 is 90 s.
            const double seconds = double(lap.LapTime) / 1000.0 / plan.p.timeDivisor;
            if (lap.TrackStatus == QLatin1String("Y")) {
                ++s.YellowLaps;
                s.YellowTime += seconds;
            } else {
                ++s.GreenLaps;
                s.GreenTime += seconds;
            }
        }
    }
}

// Every crossing of every timing line in order of time, as the crossing message logs them.
void BuildCrossingLogs(RaceModel& model)
{
    QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    for (qsizetype j = 0; j < lines.size(); ++j) {
        TLineCrossings log;
        log.TimeLine = lines[j].Name;
        // The first car's lap count only sizes the reservation; cars with other counts are still
        // logged in full.
        if (!model.CompetitorList.isEmpty())
            log.Crossings.reserve(model.CompetitorList.size() * model.CompetitorList[0].LapTimes.size());
        // Lap entry 0 is skipped, and so are slots without a car number. Each lap must have a
        // crossing slot for every timing line, as j indexes both.
        for (const TCompetitorInfo& car : model.CompetitorList)
            for (qsizetype l = 1; l < car.LapTimes.size(); ++l)
                if (!car.LapTimes[l].Crossings[j].Number.isEmpty())
                    log.Crossings.append(car.LapTimes[l].Crossings[j]);
        // Crossings were gathered car by car, so they need sorting by time before the last one can
        // be taken as the latest.
        std::stable_sort(log.Crossings.begin(), log.Crossings.end(),
                         [](const TCrossingInfo& a, const TCrossingInfo& b) { return a.ElapsedTime < b.ElapsedTime; });
        if (!log.Crossings.isEmpty()) {
            const TCrossingInfo& last = log.Crossings.last();
            log.LastCar = last.Number;
            log.LastElapsed = last.ElapsedTime;
            log.LastTimeOfDay = last.TimeOfDay;
            lines[j].LastCar = last.Number;
            lines[j].LastCrossingElapsed = static_cast<int32_t>(last.ElapsedTime);
            lines[j].LastCrossingTimeOfDay = last.TimeOfDay;
            lines[j].LastCrossingAt = last.CrossingTime;
            lines[j].AddedByRebuild = true;
        }
        // A line nobody crossed still gets an empty log, which keeps the logs parallel to
        // TimeLines.
        model.TimeLineCrossings.append(log);
    }
}

void BuildSession(RaceModel& model, const Plan& plan)
{
    TSessionInfo& s = model.CurrentSession;
    s.Title = QStringLiteral("Seeded Race");
    s.EventName = QStringLiteral("Seeded Event");
    s.TrackName = model.TrackModel.TrackName;
    s.Series = QStringLiteral("Series");
    s.RunName = QStringLiteral("Race");
    s.RunType = QStringLiteral("R");
    s.SessionCode = QStringLiteral("R%1").arg(plan.p.seed);
    s.SessionState = QStringLiteral("In Progress");
    s.TimeDivisor = plan.p.timeDivisor;
    // Four decimals are needed when a unit is a tenth of a millisecond, three otherwise.
    s.TimeDigits = plan.p.timeDivisor == 10 ? 4 : 3;
    s.PaceLaps = 2;
    s.TrackLength = LapMiles;
    // The race is left unfinished with ten laps to go: 30 laps run give a total of 40.
    s.TotalLaps = plan.p.laps + 10;
    s.LapsToGo = 10;
    s.StartDateTime = plan.startDateTime;
    s.StartTimeOfDay = static_cast<int32_t>(plan.units(StartTimeOfDayMs));
    s.PitState = u'O';
    s.FirstCarCheckerIndex = -1;
    s.NonTowFastestIndex = -1;
    // Entry 0 is the placeholder, so a size above 1 means there is at least one car.
    if (model.MainOrder.size() > 1) {
        const TCompetitorInfo& leader = model.CompetitorList[model.MainOrder[1].CompetitorIndex];
        s.CurrentLap = leader.Laps;
        s.LeaderNumber = leader.Number;
        s.ElapsedSeconds = double(leader.ElapsedTime) / 1000.0 / plan.p.timeDivisor;
        // dateTime takes milliseconds, so the leader's time units are divided back first.
        s.TimeOfDay = plan.dateTime(leader.ElapsedTime / plan.p.timeDivisor);
        s.TrackStatus = s.LastFlag = leader.TrackStatus;
        // Guards the division. 20 laps of 2.5 miles in 1800 s give 50 / 0.5 = 100 miles per hour.
        if (s.ElapsedSeconds > 0)
            s.AverageSpeed = LapMiles * leader.Laps / (s.ElapsedSeconds / 3600.0);
    } else {
        s.TrackStatus = s.LastFlag = QStringLiteral("G");
    }
}

} // namespace modelbuilder_detail
