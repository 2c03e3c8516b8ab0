/*
 * Checks how a $P line updates the telemetry sample of a known car and, from there, the car's own
 * push-to-pass figures, tyre and current lap section. The fixture sets up a session under green
 * with one active car, and TelemetryLine builds lines whose values sit where the item count puts
 * them. The sample and the car's own figures are checked separately, because a value may be stored
 * in the first without being taken over into the second.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "support/elementat.h"
#include "support/feedsession.h"
#include "support/feedtext.h"

#include <map>
#include <string>

namespace {

// Where the tyre text and the three values after it sit in a $P of `count` items.
int FirstValueItem(int count)
{
    // The count includes the tag, and the borders are sharp: 21 items give 2, 22 and 36 give 14,
    // 37 gives 29.
    return count >= 37 ? 29 : count >= 22 ? 14 : 2;
}

// A $P for car 7 of `count` items with the tyre text, overtake events, push-to-pass count and
// overtake flag where that count puts them; the places of the other layouts hold other values.
std::string TelemetryLine(int count, const std::string& tyre, const std::string& events, const std::string& pushToPass,
                          const std::string& active, std::map<int, std::string> fields = {})
{
    fields[1] = "7";
    // Fills the places of all three layouts with plausible wrong values, so a decoder reading the
    // wrong layout gets "WX9" instead of failing quietly. emplace keeps what the caller passed in;
    // the assignments further down then overwrite the places that count.
    for (const int other : {2, 14, 29}) {
        for (int k = 0; k < 4; ++k)
            fields.emplace(other + k, k == 0 ? "WX9" : "0");
    }
    const int first = FirstValueItem(count);
    fields[first] = tyre;
    fields[first + 1] = events;
    fields[first + 2] = pushToPass;
    fields[first + 3] = active;
    return FieldsMessage("$P", count, fields);
}

class TelemetryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        feed.Model.CurrentSession.TrackName = QStringLiteral("Raceway");
        feed.Model.CurrentSession.Series = QStringLiteral("INDY");
        feed.Model.CurrentSession.TrackStatus = QStringLiteral("G");
        // Adds car 7 as the one entry of the list, which is why car() can use index 0.
        FindCompetitor(feed.Model, QStringLiteral("7"), true);
        car().Status = QStringLiteral("Active");
    }

    TCompetitorInfo& car() { return ElementAt(feed.Model.CompetitorList, 0); }

    FeedSession feed{false};
};

// With the tag this line has five items, one short of the overtake flag at item 5, so none of the
// values are used, not even "P12". The sample gets its time and its old tyre text and push-to-pass
// flag are cleared, while the car's own figures stay.
TEST_F(TelemetryTest, FiveItemsOnlyStampTheSample)
{
    car().PushToPass = 3;
    car().PushToPassActive = true;
    car().Telemetry.PushToPassOn = true;
    car().Tire = QStringLiteral("A");
    EXPECT_EQ(feed.Feed("$P|7|P12|1|2"), FeedResult::Telemetry);
    EXPECT_DOUBLE_EQ(car().Telemetry.SampleTime, feed.Now);
    EXPECT_FALSE(car().Telemetry.PushToPassOn);
    EXPECT_TRUE(car().Telemetry.TireText.isEmpty());
    EXPECT_EQ(car().PushToPass, 3);
    EXPECT_TRUE(car().PushToPassActive);
    EXPECT_EQ(car().Tire, "A");
    EXPECT_TRUE(feed.Rig.TelemetrySeen);
}

// The counts are the smallest complete line, both sides of each layout border and a longer line.
// Each gets a new session, so values left by an earlier count cannot make a later one pass. "P12"
// is split into compound P and tyre lap 12.
TEST_F(TelemetryTest, ValuesSitWhereTheItemCountPutsThem)
{
    for (const int count : {6, 21, 22, 36, 37, 54}) {
        SCOPED_TRACE(count);
        FeedSession run(false);
        run.Model.CurrentSession.TrackName = QStringLiteral("Raceway");
        run.Model.CurrentSession.Series = QStringLiteral("INDY");
        run.Model.CurrentSession.TrackStatus = QStringLiteral("G");
        TCompetitorInfo& c = run.Model.CompetitorList[FindCompetitor(run.Model, QStringLiteral("7"), true)];
        c.Status = QStringLiteral("Active");
        ASSERT_EQ(run.Feed(TelemetryLine(count, "P12", "1", "3", "1")), FeedResult::Telemetry);
        EXPECT_EQ(c.Telemetry.TireText, "P12");
        EXPECT_DOUBLE_EQ(c.Telemetry.PushToPassCount, 3);
        EXPECT_EQ(c.PushToPass, 3);
        EXPECT_EQ(c.PushToPassSeconds, 1);
        EXPECT_TRUE(c.PushToPassActive);
        EXPECT_EQ(c.Tire, "P");
        EXPECT_EQ(c.TireChangeLap, 12);
    }
}

// Item 7 holds a separator, a doubled quote and text after the closing quote. If it were split at
// the separator, the line would have 22 items instead of 21 and the values would be looked for at
// item 14 instead of 2.
TEST_F(TelemetryTest, QuotedItemHoldingTheSeparatorIsOneItem)
{
    ASSERT_EQ(feed.Feed(TelemetryLine(21, "P12", "1", "3", "1", {{7, "\"a|b\"\"c\"x"}})), FeedResult::Telemetry);
    EXPECT_EQ(car().Telemetry.TireText, "P12");
    EXPECT_EQ(car().PushToPass, 3);
}

// An unreadable count falls back on the 2 of the previous sample, whereas "-1" is stored in the
// sample but leaves the car's count, seconds and flag alone. Halves go to the even number when
// taken over into the car: 2.5 becomes 2 and 3.5 becomes 4, and the 2.5 seconds become 2.
TEST_F(TelemetryTest, PushToPassCountIsTakenOnlyWhenKnown)
{
    struct Case
    {
        const char* count;
        double telemetryCount;
        int32_t pushToPass;
        int32_t seconds;
        bool active;
    };
    const Case cases[] = {
        {"12345", 2, 2, 2, true},                          // too long: the count held so far
        {"abc", 2, 2, 2, true},   {"-1", -1, 7, 9, false}, // unknown: the car keeps its figures
        {"2.5", 2.5, 2, 2, true}, {"3.5", 3.5, 4, 2, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.count);
        // The previous sample is given a time just before this one and a count of 2, the value the
        // unreadable counts must bring back. The car's own 7 and 9 differ from it, so it shows
        // whether they were replaced.
        car().Telemetry.SampleTime = feed.Now - 1;
        car().Telemetry.PushToPassCount = 2;
        car().PushToPass = 7;
        car().PushToPassSeconds = 9;
        car().PushToPassActive = false;
        ASSERT_EQ(feed.Feed(TelemetryLine(6, "", "2.5", test.count, "1")), FeedResult::Telemetry);
        EXPECT_DOUBLE_EQ(car().Telemetry.PushToPassCount, test.telemetryCount);
        EXPECT_DOUBLE_EQ(car().Telemetry.PushToPassTime, 2.5);
        EXPECT_EQ(car().PushToPass, test.pushToPass);
        EXPECT_EQ(car().PushToPassSeconds, test.seconds);
        EXPECT_EQ(car().PushToPassActive, test.active);
    }
}

// The tyre text reaches the sample in every case, but the car takes it over only in the INDY
// series, under G, Y or R, and when it is not standing in the pit; at speed 20 an "IN PIT" car
// counts as running. An X before the lap is left out of the compound: "SSX 14" gives SS and 14.
// Without a number the old lap 3 stays. "PAB" shows the order of steps: the compound is already
// changed when the lap fails, and the message then yields NoMessage.
TEST_F(TelemetryTest, TyreIsTakenFromARunningCarUnderTheFlags)
{
    struct Case
    {
        const char* series;
        const char* trackStatus;
        const char* status;
        double speed;
        const char* tyre;
        const char* compound;
        int32_t tyreLap;
        int32_t result;
    };
    const Case cases[] = {
        {"INDY", "G", "Active", 0, "P12", "P", 12, FeedResult::Telemetry},
        {"INDY", "Y", "Active", 0, "AX7", "A", 7, FeedResult::Telemetry},
        {"INDY", "R", "Active", 0, "SSX 14", "SS", 14, FeedResult::Telemetry},
        {"INDY", "G", "Active", 0, "P", "P", 3, FeedResult::Telemetry},
        {"INDY", "G", "IN PIT", 0, "P12", "H", 3, FeedResult::Telemetry},
        {"INDY", "G", "IN PIT", 20, "P12", "P", 12, FeedResult::Telemetry},
        {"INDY", "C", "Active", 0, "P12", "H", 3, FeedResult::Telemetry},
        {"INDY", "", "Active", 0, "P12", "H", 3, FeedResult::Telemetry},
        {"IMSA", "G", "Active", 0, "P12", "H", 3, FeedResult::Telemetry},
        {"INDY", "G", "Active", 0, "PAB", "P", 3, FeedResult::NoMessage}, // a tyre lap that is no number
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.tyre) + " " + test.status + " " + test.trackStatus);
        feed.Model.CurrentSession.Series = QString::fromLatin1(test.series);
        feed.Model.CurrentSession.TrackStatus = QString::fromLatin1(test.trackStatus);
        car().Status = QString::fromLatin1(test.status);
        car().Telemetry.Speed = test.speed;
        car().Tire = QStringLiteral("H");
        car().TireChangeLap = 3;
        EXPECT_EQ(feed.Feed(TelemetryLine(6, test.tyre, "0", "1", "0")), test.result);
        EXPECT_EQ(car().Telemetry.TireText, test.tyre);
        EXPECT_EQ(car().Tire, test.compound);
        EXPECT_EQ(car().TireChangeLap, test.tyreLap);
    }
}

// The first three lines name no known car: 99, an empty number and a blank. The last one names car
// 7 but is too short to count. All still return the telemetry result, so only the list size and
// the sample time of 0 show that nothing was touched.
TEST_F(TelemetryTest, UnknownCarIsNotCreated)
{
    for (const char* line : {"$P|99|P12|1|2|1", "$P||P12|1|2|1", "$P| |P12|1|2|1", "$P|7|P12"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(feed.Feed(line), FeedResult::Telemetry);
        EXPECT_EQ(feed.Model.CompetitorList.size(), 1);
        EXPECT_EQ(car().Telemetry.SampleTime, 0.0);
    }
}

// Either overtake events or the active flag is enough for a mark. The section must exist in the
// current lap: with five sections, 7 and -1 are ignored without an error.
TEST_F(TelemetryTest, PushToPassMarksTheSectionTheCarIsIn)
{
    struct Case
    {
        int32_t section;
        const char* events;
        const char* active;
        bool marked; // section 3 of lap 10
    };
    const Case cases[] = {
        {3, "0", "1", true},   {3, "2", "0", true},
        {3, "0", "0", false},  {7, "2", "1", false}, // a section the lap does not have
        {-1, "2", "1", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.section) + " " + test.events + " " + test.active);
        TCompetitorInfo& c = car();
        c.CurrentLapIndex = 10;
        // Eleven laps make index 10, the current lap, the last valid one. The list is built anew
        // for each case, so no mark carries over.
        c.LapTimes = QList<TLapTimes>(11);
        for (TLapTimes& lap : c.LapTimes)
            lap.Sections.resize(5);
        c.Telemetry.CurrentSection = test.section;
        ASSERT_EQ(feed.Feed(TelemetryLine(6, "", test.events, "2", test.active)), FeedResult::Telemetry);
        // Counts marks over all laps and sections, so one set in the wrong place fails the test as
        // well.
        int markedSections = 0;
        for (const TLapTimes& lap : c.LapTimes) {
            for (const TSectionTimes& section : lap.Sections)
                markedSections += section.PushToPassInSection ? 1 : 0;
        }
        EXPECT_EQ(markedSections, test.marked ? 1 : 0);
        ASSERT_GT(c.LapTimes.size(), 10);
        ASSERT_GT(c.LapTimes[10].Sections.size(), 3);
        EXPECT_EQ(c.LapTimes[10].Sections[3].PushToPassInSection, test.marked);
    }
}

} // namespace
