/*
 * Turns values of one car's record into cell text, deciding first whether the value can be shown
 * at all. Best times must pass IsTimeBelowOneHour, crossing times must not be negative, and a tow
 * measure needs an existing lap record. Both tow texts run through TowText and differ in the lap
 * and in the formatter they hand over.
 */
#include "grids/core/laptexts.h"

#include "grids/core/resultstext.h"

namespace {

// The tow measure of lap `lap`, or "N/A" when the car's lap list does not hold it.
template <class GapText> QString TowText(const TCompetitorInfo& car, int64_t lap, bool withTowCar, GapText gapText)
{
    // The lap number is the index into the list: with 10 records, laps 0 to 9 are accepted.
    if (lap < 0 || lap >= car.LapTimes.size())
        return QStringLiteral("N/A");
    const TLapTimes& record = car.LapTimes.at(lap);
    QString text = gapText(record.MinimumGap);
    if (withTowCar)
        text += QStringLiteral(" [") + record.MinimumGapCar + QLatin1Char(']');
    return text;
}

} // namespace

QString FastTimeText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session)
{
    return IsTimeBelowOneHour(model, car.FastTime) ? ResultsTimeText(model, car.FastTime, session) : QString();
}

QString LastMinusFastText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session)
{
    if (!IsTimeBelowOneHour(model, car.FastTime) || car.LastLapTime <= 0)
        return {};
    // A best lap of 60000 and a last lap of 61500 pass 1500 to the formatter; equal laps pass 0.
    return ResultsTimeText(model, car.LastLapTime - car.FastTime, session);
}

QString OptimalLapText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session)
{
    const int64_t optimal = car.BestSections.LapTime;
    return IsTimeBelowOneHour(model, optimal) ? ResultsTimeText(model, optimal, session) : QString();
}

QString BestRollingLapText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session,
                           bool asSpeed)
{
    const int64_t time = car.BestRollingLap.LapTime;
    if (!IsTimeBelowOneHour(model, time))
        return {};
    return asSpeed ? ResultsLapSpeedText(model, time, 1, session) : ResultsTimeText(model, time, session);
}

QString CrossingTimeOfDayText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session)
{
    // A negative elapsed time marks a car without a crossing; 0 is a valid crossing time.
    if (car.ElapsedTime < 0)
        return {};
    // The three parts are added without conversion, so they must be in the same unit. No wrap at
    // midnight happens here.
    const int64_t timeOfDay = car.ElapsedTime + session.StartTimeOfDay + session.TimeOfDayOffset;
    return ResultsClockText(model, timeOfDay, session);
}

QString CrossingElapsedText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session)
{
    return car.ElapsedTime < 0 ? QString() : ResultsClockText(model, car.ElapsedTime, session);
}

QString FastLapTowText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session, bool withTowCar)
{
    // The formatter captures by reference, which holds because TowText calls it before returning
    // and does not keep it.
    return TowText(car, car.FastLap, withTowCar, [&](int64_t gap) { return ResultsTimeText(model, gap, session); });
}

QString LastLapTowText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session, bool withTowCar)
{
    return TowText(car, car.Laps, withTowCar, [&](int64_t gap) { return ResultsSecondsText(model, gap, session); });
}
