/*
 * Turns the raw times and speeds of the race model into the texts shown in the results. Times pass
 * through Seconds, which applies the session's divisor, and then through a formatter with the
 * decimals that session and model allow. Speeds are worked out from a length or lap count and a
 * raw time, and share one limit on decimals.
 */
#include "grids/core/resultstext.h"

#include "model/bestsections.h"
#include "model/lapspeed.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <algorithm>

namespace {

// Fixed notation keeps every whole digit: a time of 10,000 s and more still shows its decimals.
constexpr int FixedPrecision = 15;

// Fixed time texts are rounded to this many significant digits.
constexpr int FixedTimePrecision = 7;

double Seconds(double value, const TSessionInfo& session)
{
    // A raw time counts thousandths of a second, divided further by TimeDivisor: 653217 with a
    // divisor of 10 is 65.3217 s. The lower bound of 1 prevents a division by zero.
    return value / 1000.0 / std::max(session.TimeDivisor, 1);
}

QString ShownSpeedText(const RaceModel& model, double speed)
{
    return FormatFixedPoint(speed, FixedPrecision, std::clamp(model.ResultsDigits, 0, 3));
}

} // namespace

int ResultsTimeDecimals(const RaceModel& model, const TSessionInfo& session)
{
    // The smaller setting wins: 4 session digits and 3 results digits give 3 decimals. A negative
    // setting counts as 0.
    return std::max(std::min(session.TimeDigits, model.ResultsDigits), 0);
}

QString ResultsTimeText(const RaceModel& model, int64_t value, const TSessionInfo& session)
{
    return ResultsMeanTimeText(model, static_cast<double>(value), session);
}

QString ResultsMeanTimeText(const RaceModel& model, double value, const TSessionInfo& session)
{
    const int decimals = ResultsTimeDecimals(model, session);
    if (model.ShowMinutes)
        return FormatSeconds(Seconds(value, session), true, decimals);
    return FormatFixedPoint(Seconds(value, session), FixedPrecision, decimals);
}

QString ResultsFixedTimeText(const RaceModel& model, int64_t value, const TSessionInfo& session, int decimals)
{
    // A negative count asks for the usual decimals; 0 is a real request for whole seconds.
    if (decimals < 0)
        decimals = ResultsTimeDecimals(model, session);
    return FormatFixedPoint(Seconds(static_cast<double>(value), session), FixedTimePrecision, decimals);
}

QString ResultsTrackSpeedText(const RaceModel& model, double time, const TSessionInfo& session)
{
    return ResultsLapSpeedText(model, time, 1, session);
}

QString ResultsSecondsText(const RaceModel& model, int64_t value, const TSessionInfo& session)
{
    return FormatFixedPoint(Seconds(static_cast<double>(value), session), FixedPrecision,
                            ResultsTimeDecimals(model, session));
}

QString ResultsClockText(const RaceModel& model, int64_t value, const TSessionInfo& session, int decimals)
{
    if (decimals < 0)
        decimals = ResultsTimeDecimals(model, session);
    return FormatSeconds(Seconds(static_cast<double>(value), session), true, decimals);
}

double SectionSpeedMph(double lengthMiles, double time, int timeDivisor)
{
    // Written as a negation so that NaN is caught along with zero and negative times.
    if (!(time > 0))
        return 0;
    // Half a mile in a raw time of 12000 with divisor 1 is 12 s, or 150 mph. With divisor 10 the
    // same run is 120000 and the factor brings it back to 150.
    return lengthMiles / time * 3600000.0 * std::max(timeDivisor, 1);
}

double ResultsSectionSpeed(const TSessionInfo& session, double lengthMiles, double time)
{
    const double mph = SectionSpeedMph(lengthMiles, time, session.TimeDivisor);
    return session.Metric ? mph * KilometresPerMile : mph;
}

QString ResultsSpeedText(const RaceModel& model, double mph, const TSessionInfo& session)
{
    return ShownSpeedText(model, session.Metric ? mph * KilometresPerMile : mph);
}

QString ResultsLapSpeedText(const RaceModel& model, double time, double laps, const TSessionInfo& session)
{
    // No unit conversion happens here, unlike in ResultsSpeedText, whose input must be in mph;
    // LapSpeed receives the session itself.
    return ShownSpeedText(model, LapSpeed(session, time, laps));
}

int64_t ResultsOneHour(const RaceModel& model)
{
    return OneHourTime(model.CurrentSession);
}

bool IsTimeBelowOneHour(const RaceModel& model, int64_t time)
{
    // The limit comes from the current session, so the time must be in that session's raw units.
    // Zero and exactly one hour both fail.
    return time > 0 && time < ResultsOneHour(model);
}
