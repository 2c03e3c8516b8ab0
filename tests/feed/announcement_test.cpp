/*
 * Feeds $A announcement lines through a FeedSession and checks what they leave in the model: the
 * entry in the announcement list, the status line, the pit state and the session weather. The
 * Announcement helper builds the lines, and the tests read the results through the accessors of
 * the fixture. An announcement number is also the index in the list, so a number sent again meets
 * the entry stored before it; the tests of repeats, changes and deletes depend on that order. Pit
 * and weather texts are stored like other announcements and change the session as well.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "support/feedsession.h"

#include <cmath>
#include <string>

namespace {

// 2024-05-26 16:00:00 and 17:02:03 as Unix seconds in hexadecimal.
const std::string FourPm = "66535C80";
// This is 0xE8B = 3723 seconds after FourPm, or 1 * 3600 + 2 * 60 + 3. The expected times below
// are day numbers: 45438 is 2024-05-26 counted from 1899-12-30, and the clock time is added as a
// fraction of 86400 seconds.
const std::string TwoMinutesPastFive = "66536B0B";

// A $A line: kind, number, delete mark, priority, time and text.
std::string Announcement(const std::string& number, const std::string& text, const std::string& kind = "N",
                         const std::string& mark = "", const std::string& time = FourPm,
                         const std::string& priority = "N")
{
    // In the line the mark and the priority come before the time, but the priority is the last
    // argument of the helper. A call that sets it must therefore also give the kind, the mark and
    // the time.
    return "$A|" + kind + "||R24|" + number + "|" + mark + "|" + priority + "|" + time + "|" + text;
}

class AnnouncementTest : public ::testing::Test
{
protected:
    TSessionInfo& session() { return feed.Model.CurrentSession; }
    QList<TAnnouncements>& announcements() { return feed.Model.Announcements; }
    QString status() const { return feed.Model.StatusLine; }

    FeedSession feed{false};
};

TEST_F(AnnouncementTest, StoresTheAnnouncementUnderItsNumber)
{
    announcements().resize(2);
    EXPECT_EQ(feed.Feed(Announcement("3", "Car 7 under investigation", "N", "", TwoMinutesPastFive, "H")),
              FeedResult::Announcement);
    // Number 3 is index 3, so the list of two grows to four and the skipped index 2 holds a
    // default entry.
    ASSERT_EQ(announcements().size(), 4);
    EXPECT_EQ(announcements()[2], TAnnouncements{});
    const TAnnouncements& entry = announcements()[3];
    EXPECT_EQ(entry.Text, "Car 7 under investigation");
    EXPECT_EQ(entry.Priority, "H");
    EXPECT_DOUBLE_EQ(entry.Time, 45438 + (17 * 3600 + 2 * 60 + 3) / 86400.0);
    EXPECT_EQ(status(), "[3]17:02:03-> Car 7 under investigation");
}

TEST_F(AnnouncementTest, NumberIsHexadecimal)
{
    feed.Feed(Announcement("1A", "Drive through for car 9"));
    // 0x1A is 26, so the list needs 27 entries. The status line shows the same number in decimal.
    ASSERT_EQ(announcements().size(), 27);
    EXPECT_EQ(announcements()[26].Text, "Drive through for car 9");
    EXPECT_EQ(status(), "[26]16:00:00-> Drive through for car 9");
}

TEST_F(AnnouncementTest, RepeatedTextShowsNothingAndTakesOnlyPriorityAndTime)
{
    feed.Feed(Announcement("2", "Track limits at turn 4"));
    EXPECT_EQ(feed.Feed(Announcement("2", "Track limits at turn 4", "N", "", TwoMinutesPastFive, "H")),
              FeedResult::Announcement);
    // The first message wrote a status text, so an empty one shows two things: the repeat wrote
    // nothing, and the earlier text does not stay from one Feed to the next.
    EXPECT_EQ(status(), "");
    ASSERT_EQ(announcements().size(), 3);
    EXPECT_EQ(announcements()[2].Text, "Track limits at turn 4");
    EXPECT_EQ(announcements()[2].Priority, "H");
    EXPECT_DOUBLE_EQ(announcements()[2].Time, 45438 + (17 * 3600 + 2 * 60 + 3) / 86400.0);
}

TEST_F(AnnouncementTest, ChangedTextReplacesTheEntry)
{
    feed.Feed(Announcement("2", "Track limits at turn 4"));
    feed.Feed(Announcement("2", "Track limits at turn 5"));
    // One changed character under the same number is enough for the text to be stored and shown
    // again.
    EXPECT_EQ(status(), "[2]16:00:00-> Track limits at turn 5");
    EXPECT_EQ(announcements()[2].Text, "Track limits at turn 5");
}

TEST_F(AnnouncementTest, DeleteEmptiesTheEntryAndShowsTheTextSent)
{
    feed.Feed(Announcement("5", "Car 12 black flag"));
    EXPECT_EQ(feed.Feed(Announcement("5", "Car 12 black flag withdrawn", "N", "D", TwoMinutesPastFive, "L")),
              FeedResult::Announcement);
    // The status line quotes the text of the delete message, not the stored one. The entry stays
    // in the list with an empty text and takes the priority and time of that message.
    EXPECT_EQ(status(), "[5]17:02:03-> DELETE Car 12 black flag withdrawn");
    EXPECT_EQ(announcements()[5].Text, "");
    EXPECT_EQ(announcements()[5].Priority, "L");
    EXPECT_DOUBLE_EQ(announcements()[5].Time, 45438 + (17 * 3600 + 2 * 60 + 3) / 86400.0);
    // Sent again, the text counts as new.
    feed.Feed(Announcement("5", "Car 12 black flag"));
    EXPECT_EQ(status(), "[5]16:00:00-> Car 12 black flag");
}

// A row whose After equals its Before expects the text to leave the pit state alone.
struct PitCase
{
    const char* Kind;
    const char* Text;
    char16_t Before;
    char16_t After;
};

class AnnouncementPitTable : public AnnouncementTest, public ::testing::WithParamInterface<PitCase>
{
};

TEST_P(AnnouncementPitTable, RaceControlTextsSetThePitState)
{
    const PitCase& c = GetParam();
    session().PitState = c.Before;
    // The result is the same for the rows that leave the pit state alone, so only the state itself
    // tells whether the text had an effect.
    EXPECT_EQ(feed.Feed(Announcement("1", c.Text, c.Kind)), FeedResult::Announcement);
    EXPECT_EQ(session().PitState, c.After);
}

// The rows show that letter case does not matter, that kind U works like N, and that kind R leaves
// the state at 'C' although its text says open. When a text holds both phrases, open wins even
// though closed comes first: 'U' becomes 'O'.
INSTANTIATE_TEST_SUITE_P(Feed, AnnouncementPitTable,
                         ::testing::Values(PitCase{"N", "Green flag - pits are open", u'C', u'O'},
                                           PitCase{"U", "Full course yellow - Pits Are Closed", u'O', u'C'},
                                           PitCase{"R", "Green flag - pits are open", u'C', u'C'},
                                           PitCase{"N", "PITS ARE CLOSED until PITS ARE OPEN is shown", u'U', u'O'},
                                           PitCase{"N", "Safety car deployed", u'C', u'C'}));

TEST_F(AnnouncementTest, WeatherReportSetsTheSessionWeather)
{
    feed.Feed(Announcement("4", "TEMP: 72.5,98.25,13:45:10,65,101.3,12 NNE,80,55"));
    EXPECT_DOUBLE_EQ(session().AmbientTemp, 72.5);
    EXPECT_DOUBLE_EQ(session().TrackTemp, 98.25);
    // The report gives only a clock time, yet the stored value has the day of the announcement's
    // own time, 45438.
    EXPECT_DOUBLE_EQ(session().WeatherTime, 45438 + (13 * 3600 + 45 * 60 + 10) / 86400.0);
    // The humidity is sent in percent and kept as a fraction: 65 becomes 0.65.
    EXPECT_DOUBLE_EQ(session().Humidity, 0.65);
    EXPECT_DOUBLE_EQ(session().Pressure, 101.3);
    EXPECT_DOUBLE_EQ(session().WindSpeed, 12);
    EXPECT_EQ(session().WindDirection, "NNE");
    EXPECT_DOUBLE_EQ(session().HeatIndex, 80);
    EXPECT_DOUBLE_EQ(session().DewPoint, 55);
    EXPECT_EQ(announcements()[4].Text, "TEMP: 72.5,98.25,13:45:10,65,101.3,12 NNE,80,55");
    EXPECT_EQ(status(), "[4]16:00:00-> TEMP: 72.5,98.25,13:45:10,65,101.3,12 NNE,80,55");
}

TEST_F(AnnouncementTest, WeatherReportItemsTable)
{
    struct Case
    {
        const char* Text;
        double Humidity;
        double Ambient;
        double Pressure;
        const char* Direction;
    };
    // A humidity up to 1 is taken as a fraction already, so 0.65 and 1 stay as they are while 40
    // becomes 0.4. The second row has a clock time without seconds, and the third has spaces
    // around its items; both are read to the end.
    const Case cases[] = {
        {"TEMP: 70,90,12:00:00,0.65,101,5 N,75,50", 0.65, 70, 101, "N"},
        {"TEMP: 70,90,12:00,1,101,5 N,75,50", 1, 70, 101, "N"},
        {"TEMP: 71 , 90 ,12:00:00, 40 ,99.5,5 SW,75,50", 0.4, 71, 99.5, "SW"},
        // Empty items leave their fields as they are.
        {"TEMP: ,90,,,,5 W,75,50", 0.5, 60, 100, "W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        feed.Model.Announcements.clear();
        // These start values differ from those expected in the first three rows, so a field that
        // was not written shows up. The last row expects them back for its empty items.
        session().Humidity = 0.5;
        session().AmbientTemp = 60;
        session().Pressure = 100;
        feed.Feed(Announcement("1", c.Text));
        EXPECT_DOUBLE_EQ(session().Humidity, c.Humidity);
        EXPECT_DOUBLE_EQ(session().AmbientTemp, c.Ambient);
        EXPECT_DOUBLE_EQ(session().Pressure, c.Pressure);
        EXPECT_EQ(session().WindDirection, c.Direction);
    }
}

TEST_F(AnnouncementTest, WeatherReportStopsAtAnItemThatCannotBeRead)
{
    // Each text fails as a clock time in its own way: no digits, hour out of range, minute out of
    // range, a trailing letter, no colon.
    for (const char* time : {"noon", "25:00:00", "12:60", "12:00:00x", "1200"}) {
        SCOPED_TRACE(time);
        feed.Model.Announcements.clear();
        // With the session reset, a zero after the message means that the item was not reached.
        // The two temperatures stand before the time and are kept; humidity and wind come after
        // it.
        session() = TSessionInfo{};
        feed.Feed(Announcement("1", std::string("TEMP: 72.5,98.25,") + time + ",65,101.3,12 NNE,80,55"));
        EXPECT_DOUBLE_EQ(session().AmbientTemp, 72.5);
        EXPECT_DOUBLE_EQ(session().TrackTemp, 98.25);
        EXPECT_DOUBLE_EQ(session().WeatherTime, 0);
        EXPECT_DOUBLE_EQ(session().Humidity, 0);
        EXPECT_EQ(session().WindDirection, "");
        EXPECT_EQ(announcements()[1].Text.left(5), "TEMP:"); // the announcement itself is kept
    }
    // A number written with a comma is not read: the fraction separator is always ".".
    session() = TSessionInfo{};
    feed.Feed(Announcement("2", "TEMP: 72,5,98.25"));
    EXPECT_DOUBLE_EQ(session().AmbientTemp, 72);
    EXPECT_DOUBLE_EQ(session().TrackTemp, 5);
    EXPECT_DOUBLE_EQ(session().WeatherTime, 0); // "98.25" is no clock time
}

TEST_F(AnnouncementTest, RepeatedWeatherReportIsNotReadAgain)
{
    const std::string report = "TEMP: 72.5,98.25,13:45:10,65,101.3,12 NNE,80,55";
    feed.Feed(Announcement("4", report));
    // This value is not in the report, so reading the report again would be seen as a return to
    // 72.5.
    session().AmbientTemp = 10;
    feed.Feed(Announcement("4", report));
    EXPECT_DOUBLE_EQ(session().AmbientTemp, 10);
    EXPECT_EQ(status(), "");
    // Under another number it is a new announcement and is read.
    feed.Feed(Announcement("5", report));
    EXPECT_DOUBLE_EQ(session().AmbientTemp, 72.5);
}

TEST_F(AnnouncementTest, UnreadableOrOutOfRangeNumbersAndTimesDropTheMessage)
{
    struct Case
    {
        const char* Number;
        const char* Time;
    };
    // The first four rows have a good time and the last three a good number, so one field alone
    // causes each drop. 0x186A1 is 100001, one above the largest number accepted.
    const Case cases[] = {{"", "66535C80"}, {"x1", "66535C80"}, {"186A1", "66535C80"}, {"FFFFFFFF", "66535C80"},
                          {"3", ""},        {"3", "later"},     {"3", "FFFFFFFF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Number) + " " + c.Time);
        // The text would open the pits, so a state still at 'C' shows that a dropped message has
        // no effect through its text either.
        session().PitState = u'C';
        EXPECT_EQ(feed.Feed(Announcement(c.Number, "Pits are open", "N", "", c.Time)), FeedResult::None);
        EXPECT_TRUE(announcements().isEmpty());
        EXPECT_EQ(session().PitState, u'C');
        EXPECT_TRUE(status().startsWith(QLatin1String("> Skipped $A: announcement "))) << status().toStdString();
    }
    // The largest number the bound allows is stored.
    EXPECT_EQ(feed.Feed(Announcement("186A0", "Last")), FeedResult::Announcement);
    EXPECT_EQ(announcements().size(), 100001);
}

} // namespace
