#include "model/stints.h"

#include "model/flagletters.h"
#include "model/lapenginerows.h"
#include "model/lapscans.h"
#include "model/racemodel.h"
#include "shared/sysinfo.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Time units per millisecond; a session without a divisor yet counts in milliseconds.
double Divisor(const TSessionInfo& session)
{
    return session.TimeDivisor > 0 ? session.TimeDivisor : 1;
}

// The elapsed time of the car's latest timing-line crossing.
int32_t CurrentElapsed(const TCompetitorInfo& car)
{
    return car.Telemetry.LineElapsed;
}

using LapFigures = StintLapScan;

// A flag or status of one letter (or beginning with it).
bool Is(const QString& text, char16_t letter)
{
    return text.size() == 1 && text.front() == letter;
}

bool BeginsWith(const QString& text, char16_t letter)
{
    return !text.isEmpty() && text.front() == letter;
}

// Takes lap g (above 0) into the figures.
void CountLap(const TCompetitorInfo& car, int32_t g, LapFigures& f)
{
    const TLapTimes& lap = car.LapTimes.at(g);
    const TLapTimes& previous = car.LapTimes.at(g - 1);
    f.Total += lap.LapTime;
    const bool green =
        BeginsWith(lap.TrackStatus, u'G') && (Is(previous.TrackStatus, u'U') || BeginsWith(previous.TrackStatus, u'G'));
    if (green && lap.LapTime > 0) {
        ++f.Green;
        if (!Is(lap.Status, u'P') && !Is(previous.Status, u'P')) {
            f.CleanGreenSum += lap.LapTime;
            ++f.CleanGreen;
        }
    } else if (lap.LapTime > 0) {
        ++f.Yellow;
        f.YellowSum += lap.LapTime;
    }
    if (lap.LapTime > 0 && lap.LapTime < f.Best) {
        f.Best = lap.LapTime;
        f.BestLap = g;
    }
}

// The figures of laps `from` to `to` of the car. The sums over the car's settled laps are kept
// for the next count of the same stint (`memo`, null: none), which then counts the laps after
// them only.
LapFigures CountLaps(const TCompetitorInfo& car, int32_t from, int32_t to, StintLapScan* memo)
{
    LapFigures f;
    if (to <= from)
        return f;
    const int32_t first = std::max(from, 1);
    const int32_t last = static_cast<int32_t>(std::min<qsizetype>(to, car.LapTimes.size() - 1));
    if (last < first)
        return f;
    f.From = from;
    f.Settled = first - 1;
    if (memo && memo->From == from && memo->Settled >= first - 1 && memo->Settled <= last)
        f = *memo;
    int32_t g = f.Settled + 1;
    const int32_t settled = std::min(last, SettledLap(car));
    for (; g <= settled; ++g)
        CountLap(car, g, f);
    f.Settled = g - 1;
    if (memo)
        *memo = f;
    for (; g <= last; ++g)
        CountLap(car, g, f);
    return f;
}

void StoreFigures(TStint& stint, const LapFigures& f, double divisor)
{
    const double unitsPerSecond = divisor * 1000.0;
    stint.GreenLaps = f.Green;
    stint.YellowLaps = f.Yellow;
    stint.BestLapNumber = f.BestLap;
    if (f.Green + f.Yellow > 0)
        stint.AverageLap = double(f.Total) / (f.Green + f.Yellow) / unitsPerSecond;
    stint.AverageGreenLap = f.CleanGreen > 0 ? double(f.CleanGreenSum) / f.CleanGreen / unitsPerSecond : 0.0;
    stint.AverageYellowLap = f.Yellow > 0 ? double(f.YellowSum) / f.Yellow / unitsPerSecond : 0.0;
    // A stint without a timed lap has no best lap.
    stint.BestLap = f.BestLap > 0 ? double(f.Best) / unitsPerSecond : 0.0;
}

// A stint other than the last is written: the count of final stints goes back to it.
void ReopenStint(const RaceModel& model, TCompetitorInfo& car, int stintIndex)
{
    CarLapScans* scans = LapScansOf(model, car);
    if (scans && stintIndex >= 0)
        scans->FinalStints = std::min<qsizetype>(scans->FinalStints, stintIndex);
}

} // namespace

double ElapsedToDateTime(const TSessionInfo& session, int32_t elapsed)
{
    if (session.TimeDivisor <= 0)
        return NowDateTimeValue();
    const double days = double(elapsed) / 1000.0 / session.TimeDivisor / kSecondsPerDay;
    if (session.StartDateTime > 0)
        return session.StartDateTime + days;
    return (double(session.StartTimeOfDay) + elapsed) / 1000.0 / session.TimeDivisor / kSecondsPerDay;
}

int StartStint(RaceModel& model, TCompetitorInfo& car, int32_t startTime, int32_t lap, double startTOD, int32_t rank)
{
    const TSessionInfo& session = model.CurrentSession;
    if (car.StintStartElapsed < 0 || startTime > 0)
        car.StintStartElapsed = startTime;
    if (lap == 0) {
        if (!car.Stints.isEmpty())
            return -1;
        if (startTOD < 0)
            startTOD = session.StartDateTime;
    }
    if (!car.Stints.isEmpty() && car.Stints.last().EndTime == 0) {
        // The running stint ends at this moment, with the lap before the one the new stint starts
        // on: each lap belongs to one stint (a car out of the pit lane whose way in was not seen
        // ran its in-lap in the stint that ends here).
        const int32_t startLap = lap < 0 ? car.CurrentLapIndex : lap;
        const int32_t endLap = startLap > car.Stints.last().StartLap ? startLap - 1 : startLap;
        EndStint(model, car, startTime, endLap, startTOD, rank, -1);
    }

    car.Stints.append(TStint());
    const int index = int(car.Stints.size() - 1);
    TStint& stint = car.Stints[index];
    if (startTime < 0)
        startTime = CurrentElapsed(car);
    stint.StartTime = startTime;
    stint.DriverName = car.DriverName;
    if (rank < 1)
        rank = car.Position;
    stint.StartRank = rank;
    if (startTOD < 0)
        startTOD = ElapsedToDateTime(session, startTime);
    stint.StartTOD = startTOD;
    stint.Tire = car.Tire;
    if (lap < 0)
        lap = car.CurrentLapIndex;
    stint.StartLap = lap;
    CalculateStintStatistics(model, car);

    const TStint opened = car.Stints[index];
    model.Database.Rows().StintStarted(model, car, opened);
    return index;
}

void UpdateStint(RaceModel& model, TCompetitorInfo& car, const QString& driverName, int stintIndex, int32_t startTime,
                 int32_t startLap, int32_t rank, double startTOD)
{
    const TSessionInfo& session = model.CurrentSession;
    if (stintIndex < 0)
        stintIndex = int(car.Stints.size() - 1);
    if (car.Stints.isEmpty()) {
        stintIndex = StartStint(model, car, 0, 1, -1.0, -1);
        startTime = 0;
        if (startTOD < 0)
            startTOD = session.StartDateTime;
    } else if (startTime < 0) {
        startTime = CurrentElapsed(car);
    }
    if (stintIndex < 0 || stintIndex >= car.Stints.size())
        return;

    TStint& stint = car.Stints[stintIndex];
    const QString name = driverName.isEmpty() ? car.DriverName : driverName;
    if (!(name.contains(QLatin1Char('/')) && !stint.DriverName.isEmpty()))
        stint.DriverName = name;
    if (stint.StartTime < 0)
        stint.StartTime = startTime;
    const int32_t rowStartLap = stint.StartLap;
    if (startLap > -1)
        stint.StartLap = startLap;
    if (rank > 0)
        stint.StartRank = rank;
    if (startTOD > 0)
        stint.StartTOD = startTOD;
    stint.Tire = car.Tire;
    ReopenStint(model, car, stintIndex);
    CalculateStintStatistics(model, car);

    const TStint updated = car.Stints[stintIndex];
    model.Database.Rows().StintUpdated(model, car, updated, rowStartLap);
}

void EndStint(RaceModel& model, TCompetitorInfo& car, int32_t endTime, int32_t endLap, double endTOD, int32_t endRank,
              int stintIndex)
{
    const TSessionInfo& session = model.CurrentSession;
    if (endTime < 0)
        endTime = CurrentElapsed(car);
    // A car runs on past the session's clock until it takes the chequered flag, so an end after
    // the session's length stays; crossings after the flag (the slowing-down lap, the way into the
    // pit lane) do not move the end of the stint the car finished in (below).
    if (stintIndex < 0)
        stintIndex = int(car.Stints.size() - 1);
    if (endLap < 0)
        endLap = car.CurrentLapIndex;
    if (endTOD < 0)
        endTOD = ElapsedToDateTime(session, endTime);
    if (endRank < 1)
        endRank = car.Position;
    if (car.Stints.isEmpty()) {
        car.Stints.append(TStint());
        stintIndex = 0;
    }
    if (stintIndex >= car.Stints.size())
        return;

    TStint& stint = car.Stints[stintIndex];
    if (FlagIn(car.TrackStatus, "K") && stintIndex == car.Stints.size() - 1 && stint.EndTime > 0 &&
        stint.EndTime < endTime)
        return;
    if (stint.StartLap > endLap)
        stint.StartLap = endLap;
    if (stint.StartTime > endTime)
        return;
    stint.EndLap = endLap;
    stint.EndTime = endTime;
    stint.EndTOD = endTOD;
    stint.EndRank = endRank;
    if (endLap <= car.CurrentLapIndex) {
        stint.Tire = car.Tire;
    } else if (stint.Tire.isEmpty() && endLap >= 0 && endLap < car.LapTimes.size()) {
        if (!car.LapTimes[endLap].Tire.isEmpty())
            stint.Tire = car.LapTimes[endLap].Tire;
        else if (endLap >= 1 && !car.LapTimes[endLap - 1].Tire.isEmpty())
            stint.Tire = car.LapTimes[endLap - 1].Tire;
    }
    ReopenStint(model, car, stintIndex);
    CalculateStintStatistics(model, car);

    const TStint ended = car.Stints[stintIndex];
    model.Database.Rows().StintEnded(model, car, ended);
}

void ChangeDriver(RaceModel& model, TCompetitorInfo& car)
{
    // A car without stints has no running stint to end: its first driver starts the first stint.
    // (Ending first would leave an empty closed stint whose row then hides the new running one.)
    if (!car.Stints.isEmpty())
        EndStint(model, car, -1, -1, -1.0, -1, -1);
    StartStint(model, car, -1, -1, -1.0, -1);
}

void CalculateStintStatistics(const RaceModel& model, TCompetitorInfo& car)
{
    if (car.Stints.isEmpty())
        return;
    const double divisor = Divisor(model.CurrentSession);
    // What earlier counts summed of the settled laps, one entry per stint, and how many leading
    // stints are final: a driver change late in a long race counts the stints it touches, not
    // every stint of the car.
    CarLapScans* scans = LapScansOf(model, car);
    qsizetype first = 0;
    if (scans) {
        if (scans->Stints.size() < car.Stints.size())
            scans->Stints.resize(car.Stints.size());
        if (scans->StintDivisor != divisor || scans->FinalStints >= car.Stints.size())
            scans->FinalStints = 0;
        scans->StintDivisor = divisor;
        first = scans->FinalStints;
    }
    const auto memo = [&](qsizetype i) { return scans ? &scans->Stints[i] : nullptr; };
    for (qsizetype i = first; i < car.Stints.size(); ++i) {
        TStint& stint = car.Stints[i];
        StoreFigures(stint, CountLaps(car, stint.StartLap, stint.EndLap, memo(i)), divisor);
    }
    TStint& last = car.Stints.last();
    if (last.EndLap == 0)
        StoreFigures(last, CountLaps(car, last.StartLap, car.Laps, memo(car.Stints.size() - 1)), divisor);
    if (!scans)
        return;
    // A stint before the last whose laps are all settled and summed no longer changes.
    const int32_t settled = SettledLap(car);
    const auto final = [&](qsizetype i) {
        const TStint& stint = car.Stints.at(i);
        const int32_t lastLap = static_cast<int32_t>(std::min<qsizetype>(stint.EndLap, car.LapTimes.size() - 1));
        if (stint.EndLap <= stint.StartLap || lastLap < std::max(stint.StartLap, 1))
            return true; // no laps to count
        const StintLapScan& m = scans->Stints.at(i);
        return lastLap <= settled && m.From == stint.StartLap && m.Settled >= lastLap;
    };
    while (scans->FinalStints < car.Stints.size() - 1 && final(scans->FinalStints))
        ++scans->FinalStints;
}

QString LapDriverName(const TCompetitorInfo& car, int lap)
{
    if (lap >= 0 && lap < car.LapTimes.size() && !car.LapTimes[lap].DriverName.isEmpty())
        return car.LapTimes[lap].DriverName;
    for (qsizetype s = car.Stints.size() - 1; s >= 0; --s) {
        const TStint& stint = car.Stints[s];
        if (stint.StartLap <= lap) {
            if (!stint.DriverName.isEmpty())
                return stint.DriverName;
            break;
        }
    }
    if (!car.DriverName.isEmpty())
        return car.DriverName;
    return QString(car.FirstName + QLatin1Char(' ') + car.LastName).trimmed();
}
