#pragma once

// The weather report that race control sends as an announcement text beginning "TEMP:".

#include <optional>
#include <string_view>

struct TSessionInfo;

// Applies the report of an announcement text to the session's weather fields. The items follow
// the first ":" and are separated by "," except the wind speed, which ends at a blank before the
// wind direction: ambient temperature, track temperature, time of the reading (a clock time, taken
// on the date `today`), humidity (in percent or as a fraction; above 1 it is divided by 100), air
// pressure, wind speed, wind direction (text), heat index and dew point. Each item is trimmed; an
// empty item leaves its field alone. Numbers are written with "." whatever the user's locale. An
// item that cannot be read ends the report there; the items before it stay applied.
void ApplyWeatherReport(TSessionInfo& session, std::string_view text, double today);

// A clock time "h:mm" or "h:mm:ss" (seconds may carry a fraction) as a fraction of a day; none for
// any other text or a time outside the day.
std::optional<double> ReadClockTime(std::string_view text);
