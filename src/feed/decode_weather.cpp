#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "feed/flagperiods.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqltable.h"
#include "sessiondb/weatherlog.h"
#include "shared/rounding.h"

#include <array>
#include <cmath>
#include <optional>

namespace {

// The compass point of a wind direction of 0 to 255 for the full circle, 16 values a point.
QString CompassPoint(int32_t direction)
{
    static constexpr std::array<const char*, 16> Points{"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                                        "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    return QLatin1String(Points[static_cast<size_t>(direction / 16)]);
}

// A hexadecimal value divided by `scale` into `value`; an empty field or one that cannot be read
// leaves the value alone.
void SetIfReadable(double& value, std::string_view field, double scale)
{
    if (field.empty())
        return;
    try {
        value = ParseFeedInt(field, true) / scale;
    } catch (const FeedConversionError&) {
        // the field keeps its value
    }
}

// Appends the reading to the weather table of the weather database, when that is open and rows
// are being logged. A row that cannot be written ends the message.
void WriteWeatherRow(FeedContext& context)
{
    const RaceModel& model = context.Model;
    SessionDatabase* database = context.Database;
    SqlTable* table = database ? database->WeatherTable.get() : nullptr;
    if (!table || !table->isOpen() || !model.DatabaseLoggingEnabled)
        return;
    const TSessionInfo& session = model.CurrentSession;
    const double timeOfDay =
        session.TimeOfDay > 0 ? session.TimeOfDay
                              : static_cast<double>(session.TimeOfDayMs) / 1000.0 / SessionTimeUnits(session) / 86400.0;
    try {
        table->insert();
        table->setField(u"TrackStatus", session.TrackStatus);
        table->setField(u"TOD", timeOfDay);
        table->setField(u"ElapsedTime", RoundToInt(session.ElapsedSeconds));
        table->setField(u"TrackTemp", session.TrackTemp);
        table->setField(u"AmbientTemp", session.AmbientTemp);
        table->setField(u"Pressure", session.Pressure);
        table->setField(u"Humidity", session.Humidity);
        table->setField(u"WindSpeed", RoundToInt(session.WindSpeed));
        table->setField(u"WindDirection", session.WindDirection);
        table->setField(u"DewPoint", session.DewPoint);
        table->setField(u"HeatIndex", session.HeatIndex);
        table->post();
    } catch (...) {
        table->cancel();
        throw;
    }
}

} // namespace

// $W: one reading of the weather station. Fields from 4 on are trimmed: 4 the time of day of the
// reading (time units, hexadecimal), 5 ambient temperature, 6 humidity and 7 air pressure (both in
// hundredths), 8 wind speed, 9 wind direction (0 to 255 for the circle), 10 the count of line
// temperatures (decimal), then that many pairs of a timing-line name and its temperature in
// hundredths of a degree Celsius, then dew point and heat index; numbers are hexadecimal whatever
// the protocol version. Every timing line's temperature is reset and the reported ones set (a line
// the track lacks is added); the track temperature is the mean of the temperatures read, in degrees
// Fahrenheit unless the session is metric. Lines are added only while the track holds fewer than
// the feed's bound of timing lines; the pairs beyond are left out with one debug line. The reading
// goes to the daily weather log and a row of the weather table. A wind direction or line
// temperature that cannot be read ends the message.
int32_t DecodeWeather(FeedContext& context)
{
    const FeedFields& fields = context.Message;
    RaceModel& model = context.Model;
    TSessionInfo& session = model.CurrentSession;
    const auto field = [&fields](int index) { return TrimFeedText(fields[index]); };

    SetIfReadable(session.AmbientTemp, field(5), 1);
    SetIfReadable(session.Humidity, field(6), 100);
    SetIfReadable(session.Pressure, field(7), 100);
    SetIfReadable(session.WindSpeed, field(8), 1);
    if (!field(9).empty()) {
        const int32_t direction = ParseFeedInt(field(9), true);
        if (direction >= 0 && direction <= 255)
            session.WindDirection = CompassPoint(direction);
    }
    int32_t count = 0;
    try {
        count = ParseFeedInt(field(10), false);
    } catch (const FeedConversionError&) {
        // no line temperatures
    }

    QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    for (TTimeLine& line : lines) {
        line.Temperature = 0;
        line.TemperatureTime = 0;
    }
    std::optional<double> readingTime;
    try {
        const double timeOfDay = static_cast<double>(ParseFeedInt64(field(4), true));
        readingTime = std::floor(context.Now()) + timeOfDay / 1000.0 / SessionTimeUnits(session) / 86400.0;
    } catch (const FeedConversionError&) {
        // the lines keep no time
    }

    // The pairs end where the message ends, whatever the count says. A pair naming a line the
    // track does not have adds that line, as long as the track holds fewer than the feed's bound
    // of timing lines: every later lap keeps a slot per line.
    int index = 11;
    double sum = 0;
    int read = 0;
    int refused = 0;
    for (int32_t pair = 0; pair < count && index < fields.Count(); ++pair, index += 2) {
        const QString name = FeedText(field(index));
        if (name.isEmpty())
            continue;
        int found = FindTimeLine(model, name, false);
        if (found < 0 && lines.size() >= FeedBoundLimit(FeedBound::TimingLine)) {
            ++refused;
            continue;
        }
        const double temperature = ParseFeedInt(field(index + 1), true) / 100.0;
        if (found < 0)
            found = FindTimeLine(model, name, true);
        TTimeLine& line = lines[found];
        line.Temperature = temperature;
        if (readingTime)
            line.TemperatureTime = *readingTime;
        else
            model.StatusLine = QStringLiteral("Error processing Timestamp");
        sum += temperature;
        ++read;
    }
    if (refused > 0)
        model.DebugLog.writeLine(QStringLiteral("*** $W: %1 temperatures of timing lines the track does not have left "
                                                "out (the track holds %2 timing lines, the most a feed may add)")
                                     .arg(refused)
                                     .arg(lines.size()));
    if (read > 0) {
        const double mean = sum / read;
        session.TrackTemp = session.Metric ? mean : mean * 9.0 / 5.0 + 32.0;
    }
    SetIfReadable(session.DewPoint, field(index), 1);
    SetIfReadable(session.HeatIndex, field(index + 1), 1);

    // A log file that cannot be opened is noted; the reading still goes to the weather table.
    QString error;
    if (!WriteWeatherLog(session, model.TrackModel, false, &error))
        model.StatusLine += QStringLiteral(" Weather log not written: ") + error;
    WriteWeatherRow(context);
    return FeedResult::WeatherChanged;
}
