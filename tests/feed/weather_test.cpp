/*
 * Sends "$W" weather readings through a feed session and checks where their values end up: the
 * session's weather, the temperatures of the time lines, a row of the weather table and a line of
 * the daily log. Numbers in a reading are hexadecimal, some of them in hundredths, and line
 * temperatures arrive in Celsius. A reading is stored field by field and logged at the end, so a
 * field that ends the message leaves the earlier values in place but writes no row. SetUp gives
 * the lines old temperatures and the session a clock at noon, which keeps stale values and the two
 * times distinguishable.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "sessiondb/weatherlog.h"
#include "shared/apppaths.h"
#include "support/feedsession.h"
#include "support/scopedlogfolder.h"

#include <string>

namespace {

// 10:07:30 as milliseconds of the day, hexadecimal.
const std::string TenPast = "22C2ED0";
// The date of the decoder's clock (2024-05-26) as a date-time value.
constexpr double Today = 45438;

// A $W line from field 4 (time of day) on.
std::string Weather(const std::string& rest)
{
    // The two fields after "$W" stay empty and the fourth carries R24, which puts the time of day
    // into field 4, counted from 0.
    return "$W|||R24|" + rest;
}

// A reading at 10:07:30: ambient 4F (79), humidity 1C2 (4.50), pressure 2776 (101.02), wind 0C,
// direction 20 (NE), the line temperatures given, dew point 3C, heat index 55.
std::string Reading(const std::string& count, const std::string& pairs)
{
    // The count is passed apart from the pairs, so tests can make them disagree. Dew point and
    // heat index follow the pairs, so their position depends on the count.
    return Weather(TenPast + "|4F|1C2|2776|C|20|" + count + "|" + pairs + "|3C|55");
}

class WeatherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both lines start with a temperature and a time that are not 0, so that a reset by a
        // reading can be seen.
        TTimeLine sf;
        sf.Name = QStringLiteral("SF");
        sf.Temperature = 20;
        sf.TemperatureTime = Today;
        TTimeLine t5;
        t5.Name = QStringLiteral("T5");
        t5.Distance = 1200;
        t5.Temperature = 21;
        t5.TemperatureTime = Today;
        lines() = {sf, t5};
        session().TrackStatus = QStringLiteral("G");
        session().ElapsedSeconds = 3600.4;
        // Noon, while the readings carry 10:07:30. Line temperatures take the time of the reading;
        // the table row and the log line take this clock.
        session().TimeOfDay = Today + 0.5;
    }

    // References into the live model, so a test can prepare values before a reading and see the
    // stored ones after it.
    TSessionInfo& session() { return feed.Model.CurrentSession; }
    QList<TTimeLine>& lines() { return feed.Model.TrackModel.TimeLines; }

    QList<QVariantMap> weatherRows() { return feed.WeatherRows(); }

    // Declared before the session, so it is constructed first and destroyed last: the log folder
    // exists for the whole life of the session.
    ScopedLogFolder logs;
    FeedSession feed;
};

TEST_F(WeatherTest, ReadingSetsTheSessionWeatherAndTheLineTemperatures)
{
    EXPECT_EQ(feed.Feed(Reading("2", "SF|3A98|T5|3E80")), FeedResult::WeatherChanged);
    EXPECT_DOUBLE_EQ(session().AmbientTemp, 79);
    EXPECT_DOUBLE_EQ(session().Humidity, 4.5);
    EXPECT_DOUBLE_EQ(session().Pressure, 101.02);
    EXPECT_DOUBLE_EQ(session().WindSpeed, 12);
    EXPECT_EQ(session().WindDirection, "NE");
    EXPECT_DOUBLE_EQ(session().DewPoint, 60);
    EXPECT_DOUBLE_EQ(session().HeatIndex, 85);
    // The mean of the reported lines, converted to Fahrenheit: (150 + 160) / 2 = 155, and 155 *
    // 1.8 + 32 = 311.
    EXPECT_DOUBLE_EQ(session().TrackTemp, 311); // 155 °C
    // The date comes from the decoder's clock and the time from the message. 10:07:30 is 36450
    // seconds, or 36450 / 86400 = 0.421875 of a day.
    const double readAt = Today + (10 * 3600 + 7 * 60 + 30) / 86400.0;
    ASSERT_EQ(lines().size(), 2);
    // Line temperatures stay in Celsius whatever the session's units: 3A98 is 15000 hundredths, so
    // 150.
    EXPECT_DOUBLE_EQ(lines()[0].Temperature, 150);
    EXPECT_DOUBLE_EQ(lines()[0].TemperatureTime, readAt);
    EXPECT_DOUBLE_EQ(lines()[1].Temperature, 160);
    EXPECT_DOUBLE_EQ(lines()[1].TemperatureTime, readAt);
    EXPECT_EQ(feed.Model.StatusLine, ">");
}

TEST_F(WeatherTest, MetricSessionKeepsTheTrackTemperatureInCelsius)
{
    // The metric flag must be set before the reading, because the conversion happens when the mean
    // is stored.
    session().Metric = true;
    feed.Feed(Reading("2", "SF|3A98|T5|3E80"));
    EXPECT_DOUBLE_EQ(session().TrackTemp, 155);
}

TEST_F(WeatherTest, WindDirectionTable)
{
    // The full circle is 256 steps, 16 for each of the 16 compass points, and the value is cut
    // down, not rounded: F (15) is still N, 10 (16) is NNE, 5F (95) gives 95 / 16 = 5, ESE. Values
    // above FF and an empty field end at the last point, NNW.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "N"},  {"F", "N"},   {"10", "NNE"}, {"40", "E"},    {"5F", "ESE"},       {"80", "S"}, {"A0", "SW"},
        {"C0", "W"}, {"EF", "NW"}, {"FF", "NNW"}, {"100", "NNW"}, {"FFFFFFFF", "NNW"}, {"", "NNW"},
    };
    for (const auto& [direction, compass] : cases) {
        SCOPED_TRACE(direction);
        EXPECT_EQ(feed.Feed(Weather(TenPast + "|4F|1C2|2776|C|" + direction + "|0")), FeedResult::WeatherChanged);
        EXPECT_EQ(session().WindDirection, compass);
    }
}

TEST_F(WeatherTest, FieldsThatCannotBeReadKeepTheirValues)
{
    session().AmbientTemp = 70;
    session().Humidity = 0.5;
    session().Pressure = 100;
    session().WindSpeed = 3;
    session().DewPoint = 50;
    session().HeatIndex = 75;
    // In order: ambient "warm", humidity empty, pressure "-", wind "x", direction empty, no lines,
    // dew point "dry", heat index empty. The old values remain and the reading still counts,
    // including its row.
    EXPECT_EQ(feed.Feed(Weather(TenPast + "|warm||-|x||0|dry|")), FeedResult::WeatherChanged);
    EXPECT_DOUBLE_EQ(session().AmbientTemp, 70);
    EXPECT_DOUBLE_EQ(session().Humidity, 0.5);
    EXPECT_DOUBLE_EQ(session().Pressure, 100);
    EXPECT_DOUBLE_EQ(session().WindSpeed, 3);
    EXPECT_DOUBLE_EQ(session().DewPoint, 50);
    EXPECT_DOUBLE_EQ(session().HeatIndex, 75);
    ASSERT_EQ(weatherRows().size(), 1);
}

TEST_F(WeatherTest, EmptyNamesGiveNoLineAndCountNotInTheMean)
{
    session().TrackTemp = 1;
    // The second pair has no name, so its temperature "zz" is not even read; with a name, an
    // unreadable temperature would end the message. The mean is taken over two lines, not over the
    // count of 3.
    feed.Feed(Reading("3", "SF|3A98||zz|T5|3E80"));
    EXPECT_DOUBLE_EQ(session().TrackTemp, 311); // (150 + 160) / 2 °C
    ASSERT_EQ(lines().size(), 2);

    // Nothing but empty names: the track temperature stays.
    feed.Feed(Reading("1", "|3A98"));
    EXPECT_DOUBLE_EQ(session().TrackTemp, 311);
    // The lines are reset even when no pair is usable, so SF loses its 150 while the session keeps
    // its mean.
    EXPECT_DOUBLE_EQ(lines()[0].Temperature, 0);
}

TEST_F(WeatherTest, UnknownLineIsAddedToTheTrack)
{
    feed.Feed(Reading("1", "Pit Entry|9C4"));
    ASSERT_EQ(lines().size(), 3);
    EXPECT_EQ(lines()[2].Name, "Pit Entry");
    // The message gives no position, so the new line gets -1, which stands for a line without a
    // place on the track.
    EXPECT_DOUBLE_EQ(lines()[2].Distance, -1);
    EXPECT_DOUBLE_EQ(lines()[2].Temperature, 25);
    EXPECT_DOUBLE_EQ(lines()[2].TemperatureTime, Today + (10 * 3600 + 7 * 60 + 30) / 86400.0);
    EXPECT_DOUBLE_EQ(lines()[0].Temperature, 0); // not reported this time
    EXPECT_DOUBLE_EQ(lines()[0].TemperatureTime, 0);
    EXPECT_DOUBLE_EQ(session().TrackTemp, 77);
}

TEST_F(WeatherTest, CountOfZeroResetsTheLinesAndKeepsTheTrackTemperature)
{
    for (const char* count : {"0", "", "two", "-2"}) {
        SCOPED_TRACE(count);
        session().TrackTemp = 88;
        // Set again in each round, because the round before it reset the temperature to 0.
        lines()[1].Temperature = 21;
        EXPECT_EQ(feed.Feed(Weather(TenPast + "|4F|1C2|2776|C|20|" + count + "|3C|55")), FeedResult::WeatherChanged);
        EXPECT_DOUBLE_EQ(session().TrackTemp, 88);
        ASSERT_EQ(lines().size(), 2);
        EXPECT_DOUBLE_EQ(lines()[1].Temperature, 0);
        EXPECT_DOUBLE_EQ(lines()[1].TemperatureTime, 0);
        // With no pairs to skip, the dew point directly follows the count. Reading 3C as 60 shows
        // that an unreadable or negative count does not shift the fields behind it.
        EXPECT_DOUBLE_EQ(session().DewPoint, 60); // the field after the count
    }
}

TEST_F(WeatherTest, CountBeyondTheMessageStopsAtItsLastField)
{
    // The message ends after two pairs. Both are applied and the mean is taken over these two, so
    // the number of fields, not the count, ends the loop.
    EXPECT_EQ(feed.Feed(Weather(TenPast + "|4F|1C2|2776|C|20|2147483647|SF|3A98|T5|3E80")), FeedResult::WeatherChanged);
    ASSERT_EQ(lines().size(), 2);
    EXPECT_DOUBLE_EQ(lines()[0].Temperature, 150);
    EXPECT_DOUBLE_EQ(lines()[1].Temperature, 160);
    EXPECT_DOUBLE_EQ(session().TrackTemp, 311);
}

TEST_F(WeatherTest, UnreadableTimeOfDayIsNotedAndTheTemperaturesStillApplied)
{
    EXPECT_EQ(feed.Feed(Weather("noon|4F|1C2|2776|C|20|1|SF|3A98|3C|55")), FeedResult::WeatherChanged);
    EXPECT_EQ(feed.Model.StatusLine, "Error processing Timestamp");
    EXPECT_DOUBLE_EQ(lines()[0].Temperature, 150);
    ASSERT_EQ(lines().size(), 2);
    // Without a readable time the lines still get their temperatures, but the time is 0 rather
    // than a wrong one or the old one from SetUp.
    EXPECT_DOUBLE_EQ(lines()[0].TemperatureTime, 0);
}

TEST_F(WeatherTest, UnreadableDirectionOrLineTemperatureEndsTheMessage)
{
    // "NE" is not a hexadecimal number. Unlike an empty direction, which gives NNW, it ends the
    // message, and values read before it are not taken back.
    EXPECT_EQ(feed.Feed(Weather(TenPast + "|4F|1C2|2776|C|NE|0")), FeedResult::NoMessage);
    EXPECT_DOUBLE_EQ(session().AmbientTemp, 79); // stored before the direction
    EXPECT_TRUE(weatherRows().isEmpty());

    EXPECT_EQ(feed.Feed(Reading("2", "SF|3A98|T5|hot")), FeedResult::NoMessage);
    EXPECT_DOUBLE_EQ(lines()[0].Temperature, 150);
    ASSERT_EQ(lines().size(), 2);
    // T5 is 0 and not the 21 of SetUp: the lines are reset before the pairs are read, so a failure
    // in the middle leaves the remaining ones without a reading.
    EXPECT_DOUBLE_EQ(lines()[1].Temperature, 0);
    EXPECT_TRUE(feed.Model.StatusLine.startsWith(QLatin1String("> Bad $W: "))) << feed.Model.StatusLine.toStdString();
    EXPECT_TRUE(weatherRows().isEmpty());
}

TEST_F(WeatherTest, ReadingIsWrittenToTheWeatherTable)
{
    feed.Feed(Reading("2", "SF|3A98|T5|3E80"));
    const QList<QVariantMap> rows = weatherRows();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap& row = rows[0];
    EXPECT_EQ(row["TrackStatus"], "G");
    EXPECT_DOUBLE_EQ(row["TOD"].toDouble(), Today + 0.5);
    // The session's 3600.4 seconds are stored as whole seconds.
    EXPECT_EQ(row["ElapsedTime"].toInt(), 3600);
    EXPECT_DOUBLE_EQ(row["TrackTemp"].toDouble(), 311);
    EXPECT_DOUBLE_EQ(row["AmbientTemp"].toDouble(), 79);
    EXPECT_DOUBLE_EQ(row["Pressure"].toDouble(), 101.02);
    EXPECT_DOUBLE_EQ(row["Humidity"].toDouble(), 4.5);
    EXPECT_EQ(row["WindSpeed"].toInt(), 12);
    EXPECT_EQ(row["WindDirection"], "NE");
    EXPECT_DOUBLE_EQ(row["DewPoint"].toDouble(), 60);
    EXPECT_DOUBLE_EQ(row["HeatIndex"].toDouble(), 85);

    // Without a heartbeat date-time the row takes the time of day in milliseconds.
    session().TimeOfDay = 0;
    // 43200000 ms is twelve hours, so the row gets 43200000 / 86400000 = 0.5, a time without a
    // date.
    session().TimeOfDayMs = 43200000;
    feed.Feed(Reading("2", "SF|3A98|T5|3E80"));
    ASSERT_EQ(weatherRows().size(), 2);
    EXPECT_DOUBLE_EQ(weatherRows()[1]["TOD"].toDouble(), 0.5);
}

TEST_F(WeatherTest, ReadingIsAppendedToTheDailyWeatherLog)
{
    feed.Feed(Reading("2", "SF|3A98|T5|3E80"));
    feed.Feed(Reading("1", "T5|3E80"));
    const QStringList lines = logs.WeatherLogLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("*** Weather Log generated by "))) << lines[0].toStdString();
    // The time is the session's noon, not the 10:07:30 of the reading. Humidity 4.5 is written as
    // 450, the mean with three decimals, and the line temperatures in Fahrenheit (150 °C is
    // 302.0°F), followed by heat index and dew point.
    EXPECT_EQ(lines[1],
              QString::fromUtf8("2024-05-26 12:00:00,79.0,101.02,12.0,NE,450,311.000,302.0°F,320.0°F,85°F,60°F,"));
    // Lines not reported this time have no reading and are left out.
    EXPECT_EQ(lines[2], QString::fromUtf8("2024-05-26 12:00:00,79.0,101.02,12.0,NE,450,320.000,320.0°F,85°F,60°F,"));
}

TEST_F(WeatherTest, LogThatCannotBeOpenedIsNotedAndTheRowStillWritten)
{
    // The log has to be closed first: a log that is already open would not need the folder, and
    // the failure could not occur.
    ProcessWeatherLog().Close();
    LogFolder = logs.Folder() + QStringLiteral("missing/");
    EXPECT_EQ(feed.Feed(Reading("1", "SF|3A98")), FeedResult::WeatherChanged);
    EXPECT_TRUE(feed.Model.StatusLine.startsWith(QLatin1String("> Weather log not written: ")))
        << feed.Model.StatusLine.toStdString();
    EXPECT_EQ(weatherRows().size(), 1);
}

TEST_F(WeatherTest, NoRowWhileTheWeatherTableIsClosedOrLoggingIsOff)
{
    feed.Model.DatabaseLoggingEnabled = false;
    EXPECT_EQ(feed.Feed(Reading("2", "SF|3A98|T5|3E80")), FeedResult::WeatherChanged);
    // Switched on again before the rows are read, so the empty result concerns what the reading
    // wrote.
    feed.Model.DatabaseLoggingEnabled = true;
    EXPECT_TRUE(weatherRows().isEmpty());

    feed.Database.WeatherTable->close();
    EXPECT_EQ(feed.Feed(Reading("1", "SF|3A98")), FeedResult::WeatherChanged);
    EXPECT_DOUBLE_EQ(session().AmbientTemp, 79);
    EXPECT_DOUBLE_EQ(session().TrackTemp, 302);
    EXPECT_TRUE(weatherRows().isEmpty());
    // The heading and one line for each of the two readings: the daily log depends neither on the
    // logging switch nor on the open table.
    EXPECT_EQ(logs.WeatherLogLines().size(), 3); // both readings are logged
}

TEST_F(WeatherTest, NoDatabaseWritesNoRow)
{
    // A second session beside the fixture's own, without a database. The reading is applied in
    // full, and the status line stays at ">" because a missing database is not treated as an
    // error.
    FeedSession bare(false);
    EXPECT_EQ(bare.Feed(Reading("1", "SF|3A98")), FeedResult::WeatherChanged);
    EXPECT_DOUBLE_EQ(bare.Model.CurrentSession.TrackTemp, 302);
    EXPECT_EQ(bare.Model.StatusLine, ">");
}

} // namespace
