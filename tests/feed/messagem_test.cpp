/*
 * Feeds single $M lines through a FeedSession and checks the returned result, the status line and
 * the session state they change. MessageM builds the line, the fixture fixes the session clock,
 * and the checks read the model behind the feed. A parameterised table covers class and kind; the
 * other tests cover the pit state, the manufacturer points, the reading of the time and the switch
 * that turns the message off.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "support/feedsession.h"

#include <string>

namespace {

// A $M line: class letter, time, kind letter and text.
std::string MessageM(const std::string& messageClass, const std::string& time, const std::string& kind,
                     const std::string& text)
{
    // Split at the bars, the class is field 1, the time field 4, the kind field 6 and the text
    // field 7; fields 2, 3 and 5 stay empty.
    return "$M|" + messageClass + "|||" + time + "||" + kind + "|" + text;
}

// 2024-05-26 17:02:03 as Unix seconds, hexadecimal and decimal.
const std::string FeedTimeHex = "66536B0B";
const std::string FeedTimeDecimal = "1716742923";

class MessageMTest : public ::testing::Test
{
protected:
    // The clock differs from the 17:02:03 of FeedTimeHex, so the expected status line shows which
    // of the two times was used.
    void SetUp() override { session().TimeOfDayText = QStringLiteral("14:30:00"); }

    TSessionInfo& session() { return feed.Model.CurrentSession; }
    QString status() const { return feed.Model.StatusLine; }

    FeedSession feed{false};
};

struct MessageCase
{
    const char* Class;
    const char* Kind;
    const char* Text;
    int32_t Result;
    const char* Status;
};

class MessageMTable : public MessageMTest, public ::testing::WithParamInterface<MessageCase>
{
};

// GoogleTest builds a new fixture for each row, so a status line left by one row cannot satisfy
// the next.
TEST_P(MessageMTable, GivesTheStatusLineAndResultOfItsClassAndKind)
{
    const MessageCase& c = GetParam();
    EXPECT_EQ(feed.Feed(MessageM(c.Class, FeedTimeHex, c.Kind, c.Text)), c.Result);
    EXPECT_EQ(status(), c.Status);
}

INSTANTIATE_TEST_SUITE_P(
    Feed, MessageMTable,
    ::testing::Values(
        // Race-control texts carry the session clock.
        MessageCase{"N", "X", "Debris at turn 3", 5, "[14:30:00] - Debris at turn 3"},
        MessageCase{"U", "", "Debris at turn 3", 5, "[14:30:00] - Debris at turn 3"},
        MessageCase{" N ", "X", " Debris at turn 3 ", 5, "[14:30:00] - Debris at turn 3"},
        // Pit, timing and information kinds are shown with the message's own time, whatever the class.
        MessageCase{"R", "P", "Car 4 pit stop 24.5 s", 5, "17:02:03 - Car 4 pit stop 24.5 s"},
        MessageCase{"N", "T", "Timing restored", 5, "17:02:03 - Timing restored"},
        MessageCase{"", "I", "Briefing at 18:00", 5, "17:02:03 - Briefing at 18:00"},
        // Other classes are not announced, but the status line is set.
        MessageCase{"R", "X", "Radio check", 0, "17:02:03 - Radio check"},
        // Without a text the kind field is the text.
        MessageCase{"R", "Radio check", "", 0, "17:02:03 - Radio check"}));

TEST_F(MessageMTest, RaceControlTextsSetThePitState)
{
    struct Case
    {
        const char* Class;
        const char* Text;
        char16_t After;
    };
    const Case cases[] = {
        {"N", "Green flag - Pits Are Open", u'O'},
        {"U", "pits are closed", u'C'},
        {"N", "PITS ARE CLOSED, PITS ARE OPEN at the restart", u'O'},
        {"N", "Safety car in this lap", u'U'},
        {"R", "pits are open", u'U'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // Starts from a value neither phrase sets, so a text that changes nothing is told apart
        // from one that sets O or C. With both phrases in the text, O is expected.
        session().PitState = u'U';
        feed.Feed(MessageM(c.Class, FeedTimeHex, "X", c.Text));
        EXPECT_EQ(session().PitState, c.After);
    }
    // A pit, timing or information text does not change it.
    session().PitState = u'U';
    feed.Feed(MessageM("N", FeedTimeHex, "P", "pits are open"));
    EXPECT_EQ(session().PitState, u'U');
}

TEST_F(MessageMTest, ManufacturerPointsAreAddedAndReplacedInPlace)
{
    EXPECT_EQ(feed.Feed(MessageM("N", FeedTimeHex, "X", "Manufacturer Points: Acme 120, Borg 98")),
              FeedResult::NoMessage);
    // Refers to the live list, so the later checks see what the following messages did to it.
    const QList<TValuePair>& points = session().ManufacturerPoints;
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].Name, "Acme");
    EXPECT_EQ(points[0].Value.toString(), "120");
    EXPECT_EQ(points[1].Name, "Borg");
    EXPECT_EQ(points[1].Value.toString(), "98");

    // Borg is replaced at index 1 and Cray is appended, while Acme keeps 120. Spaces around the
    // entries are dropped and the final comma adds no entry.
    EXPECT_EQ(feed.Feed(MessageM("R", FeedTimeHex, "P", "Manufacturer Points:Borg 101 ,Cray 7,")),
              FeedResult::NoMessage);
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0].Value.toString(), "120");
    EXPECT_EQ(points[1].Name, "Borg");
    EXPECT_EQ(points[1].Value.toString(), "101");
    EXPECT_EQ(points[2].Name, "Cray");
    EXPECT_EQ(points[2].Value.toString(), "7");
    // Names count with their letter case.
    feed.Feed(MessageM("N", FeedTimeHex, "X", "Manufacturer Points: acme 1"));
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(points[0].Value.toString(), "120");
    EXPECT_EQ(status(), ">");
}

TEST_F(MessageMTest, TimeFollowsTheVersionRule)
{
    // Before any version message the time is hexadecimal.
    feed.Feed(MessageM("R", FeedTimeHex, "P", "Stop"));
    EXPECT_EQ(status(), "17:02:03 - Stop");
    feed.Feed(MessageM("R", FeedTimeDecimal, "P", "Stop"));
    EXPECT_EQ(status(), "0:00:00 - Stop"); // ten decimal digits are no hexadecimal number

    feed.Feed("$V|N|1|R24|1|3|x|1.5.3");
    feed.Feed(MessageM("R", FeedTimeDecimal, "P", "Stop"));
    EXPECT_EQ(status(), "17:02:03 - Stop");
    // Read as hexadecimal, 6653 would be 26195 seconds, or 7:16:35, so the expected time proves
    // the decimal reading.
    feed.Feed(MessageM("R", "6653", "P", "Stop"));
    EXPECT_EQ(status(), "1:50:53 - Stop"); // 6653 seconds into 1970
}

TEST_F(MessageMTest, UnreadableTimeIsShownAsMidnight)
{
    EXPECT_EQ(feed.Feed(MessageM("R", "soon", "P", "Car 4 in")), FeedResult::Announcement);
    EXPECT_EQ(status(), "0:00:00 - Car 4 in");
}

TEST_F(MessageMTest, SwitchOffDropsTheMessage)
{
    feed.Rig.Switches[SwitchMessage] = false;
    EXPECT_EQ(feed.Feed(MessageM("N", FeedTimeHex, "X", "pits are open")), FeedResult::None);
    // The status line keeps its starting text, which a handled race-control text would have
    // replaced.
    EXPECT_EQ(status(), ">");
}

} // namespace
