#pragma once

// The weather channels of the graph window: ambient and track temperature on the left axis,
// barometric pressure, wind speed and humidity (in percent) on the right one, one line each, from
// the rows of the weather database's table in time-of-day order. They make the chart type
// "Weather" and are drawn over every other chart type under "vs Time Of Day".
//
// The rows are read by a query of their own on the weather connection, never through the table
// handle the weather decoder inserts with. A row stores its time of day with the session's date
// when the session had one, else as a fraction of a day. The "Weather" chart draws the rows at
// their full date-times; over another chart, whose points lie at fractions of a day, the rows of
// the viewed session's date and those without a date are drawn at their time of day, and rows of
// other dates are left out (they would lie thousands of days away from the laps).

#include "reports/graphs/core/chartplan.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct SessionDatabase;

// The channels in the order they are drawn.
enum class WeatherChannel : uint8_t { AmbientTemp, TrackTemp, Pressure, WindSpeed, Humidity };
constexpr size_t kWeatherChannels = 5;

struct WeatherRow
{
    int64_t Id = 0;       // the row's IDX
    double TimeOfDay = 0; // date-time, or a fraction of a day
    std::array<double, kWeatherChannels> Values{}; // by WeatherChannel, humidity as stored (a fraction)
};

// Every row of the weather table in time-of-day order (rows of one time in the order they were
// added); none when there is no weather database (no table handle, the connection closed, or a
// table that cannot be read).
std::optional<std::vector<WeatherRow>> ReadWeatherRows(SessionDatabase* db);

// The weather table's rows as a chart last read them. The decoder only appends rows (File > New >
// "Weather" empties the table), so a read after the first one asks only for the rows added since
// and merges them into time-of-day order, as long as the connection's changes since then are
// exactly those rows and no other connection wrote the file; anything else (an emptied table,
// another connection or table) is read again whole.
class WeatherRowCache
{
public:
    // The rows as ReadWeatherRows gives them (null: no weather database).
    const std::vector<WeatherRow>* Read(SessionDatabase* db);

private:
    bool ReadAdded(SessionDatabase& db);
    void Stamp(SessionDatabase& db);

    bool valid_ = false;
    const void* connection_ = nullptr;
    uint64_t generation_ = 0;
    int64_t changes_ = 0;  // the connection's total changes at the last read
    int64_t external_ = 0; // the file's data version at the last read
    int64_t lastId_ = 0;
    QString table_;
    std::vector<WeatherRow> rows_;
};

// The axis texts of the checked channels: each channel's text is appended to its axis' title once
// (" (Ambient Temperature)", ...; an empty title takes it without the blank), and "Track Temp"
// sets the right axis' title to "Weather" before the right axis' channels append theirs.
void AppendWeatherAxisTitles(const ChartMenu& menu, ChartPlan& plan);

// One line series per checked channel, appended to `out`, of the weather database's rows (read
// through `rows`); nothing when there is no weather database. "Wind Direction" draws nothing.
void AddWeatherChannelSeries(const ChartBuildInput& input, std::vector<ChartSeries>& out, WeatherRowCache& rows);
