#include "grids/core/resultstext.h"

#include "model/bestsections.h"
#include "model/lapspeed.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <algorithm>

namespace {

// Fixed notation keeps every whole digit: a time of 10,000 s and more still shows its decimals.
constexpr int FixedPrecision = 15;

double Seconds(int64_t value, const TSessionInfo& session)
{
    return static_cast<double>(value) / 1000.0 / std::max(session.TimeDivisor, 1);
}

QString ShownSpeedText(const RaceModel& model, double speed)
{
    return FormatFixedPoint(speed, FixedPrecision, std::clamp(model.ResultsDigits, 0, 3));
}

} // namespace

int ResultsTimeDecimals(const RaceModel& model, const TSessionInfo& session)
{
    return std::max(std::min(session.TimeDigits, model.ResultsDigits), 0);
}

QString ResultsTimeText(const RaceModel& model, int64_t value, const TSessionInfo& session)
{
    if (model.ShowMinutes)
        return ResultsClockText(model, value, session);
    return ResultsSecondsText(model, value, session);
}

QString ResultsSecondsText(const RaceModel& model, int64_t value, const TSessionInfo& session)
{
    return FormatFixedPoint(Seconds(value, session), FixedPrecision, ResultsTimeDecimals(model, session));
}

QString ResultsClockText(const RaceModel& model, int64_t value, const TSessionInfo& session, int decimals)
{
    if (decimals < 0)
        decimals = ResultsTimeDecimals(model, session);
    return FormatSeconds(Seconds(value, session), true, decimals);
}

QString ResultsSpeedText(const RaceModel& model, double mph, const TSessionInfo& session)
{
    return ShownSpeedText(model, session.Metric ? mph * KilometresPerMile : mph);
}

QString ResultsLapSpeedText(const RaceModel& model, int64_t time, double laps, const TSessionInfo& session)
{
    return ShownSpeedText(model, LapSpeed(session, time, laps));
}

int64_t ResultsOneHour(const RaceModel& model)
{
    return OneHourTime(model.CurrentSession);
}

bool IsTimeBelowOneHour(const RaceModel& model, int64_t time)
{
    return time > 0 && time < ResultsOneHour(model);
}
