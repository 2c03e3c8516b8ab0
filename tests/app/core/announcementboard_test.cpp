/*
 * Checks the announcement board by itself, without a window: which messages enter the list, what
 * the main bar and the map bar show, when the tint fades and what is saved. Messages go in through
 * ShowAnnouncement, AddAnnouncement or ShowProgress, and the tests read the results back from the
 * board and count its signals. Time comes from a clock the tests set, so no test waits.
 */
#include <gtest/gtest.h>

#include "app/core/announcementboard.h"
#include "model/racemodel.h"
#include "support/testsupport.h"

#include <QTemporaryDir>

namespace {

// A board with its model and a clock that stands still until a test changes now. The model is
// declared first because the board is built on it and has to be destroyed before it. The clock
// reads now through this, so it always gives the rig's current value.
struct BoardRig
{
    RaceModel model;
    AnnouncementBoard board{model};
    QDateTime now{QDate(2026, 12, 14), QTime(15, 0, 0)};
    BoardRig()
    {
        board.Clock = [this] { return now; };
    }
};

} // namespace

// A message is dropped when it repeats what the bar shows, and a time of 0 means it carries no
// clock. The bar's clock is ignored if the new message has none, but a message that brings a clock
// to a bar without one counts as new.
TEST(AnnouncementBoard, RaceControlMessagesAreListedUnlessTheSameOneArrivesAgain)
{
    const double stamp = TestDayAt(15, 0, 0);
    struct Message
    {
        QString text;
        double time;
    };
    struct Case
    {
        const char* name;
        QList<Message> messages;
        qsizetype listed;
    };
    const QList<Case> cases = {
        {"same message twice", {{"Pit lane closed", stamp}, {"Pit lane closed", stamp}}, 1},
        {"with time, then without", {{"Pit lane closed", stamp}, {"Pit lane closed", 0}}, 1},
        {"without time, then with", {{"Pit lane closed", 0}, {"Pit lane closed", stamp}}, 2},
        {"shorter message contained in the previous one",
         {{"Pit lane closed for car 7", 0}, {"Pit lane closed", 0}},
         2},
        {"longer message containing the previous one", {{"Pit lane closed", 0}, {"Pit lane closed for car 7", 0}}, 2},
    };
    for (const Case& c : cases) {
        // Each case gets a new board, since the first message is compared with whatever the bar
        // still shows.
        BoardRig rig;
        for (const Message& m : c.messages)
            rig.board.ShowAnnouncement(m.text, m.time);
        EXPECT_EQ(rig.board.Lines().size(), c.listed) << c.name;
        EXPECT_TRUE(rig.board.BarVisible()) << c.name;
    }
}

// The offset is set after the board was built and still counts, so the board reads it from the
// model for each message: 15:00:00 less 2 hours gives 13:00:00.
TEST(AnnouncementBoard, TheTimeOffsetIsTakenOffTheStamp)
{
    BoardRig rig;
    rig.model.CurrentSession.TimeOfDayOffsetHours = 2;
    rig.board.ShowAnnouncement("Green flag", TestDayAt(15, 0, 0));
    EXPECT_EQ(rig.board.BarText(), "13:00:00 - Green flag");
    EXPECT_EQ(rig.board.MapBarText(), "13:00:00 - Green flag");
    EXPECT_EQ(rig.board.Lines(), QStringList{"13:00:00 - Green flag"});
}

TEST(AnnouncementBoard, AnEmptyMessageHidesTheBarAndKeepsTheList)
{
    BoardRig rig;
    rig.board.ShowAnnouncement("Green flag", 0);
    int barChanges = 0;
    // Connected after the first message, so the single change counted below is the one from hiding
    // the bar.
    QObject::connect(&rig.board, &AnnouncementBoard::barChanged, [&] { ++barChanges; });
    rig.board.ShowAnnouncement("", 0);
    EXPECT_FALSE(rig.board.BarVisible());
    EXPECT_TRUE(rig.board.BarText().isEmpty());
    EXPECT_TRUE(rig.board.MapBarText().isEmpty());
    EXPECT_EQ(rig.board.Lines(), QStringList{"Green flag"});
    EXPECT_EQ(barChanges, 1);
    // After a hide the bar is empty, so the same message counts as new.
    rig.board.ShowAnnouncement("Green flag", 0);
    EXPECT_TRUE(rig.board.BarVisible());
    EXPECT_EQ(rig.board.Lines().size(), 2);
}

// The second entry comes at 1.5 s and restarts the time. At 3.0 s only 1.5 s have passed since
// then, so the tint stays; at 3.6 s it is 2.1 s and the tint goes.
TEST(AnnouncementBoard, TheTintFadesAtTheFirstRefreshMoreThanTwoSecondsLater)
{
    BoardRig rig;
    QList<bool> tint;
    QObject::connect(&rig.board, &AnnouncementBoard::tintChanged, [&](bool tinted) { tint.append(tinted); });
    rig.board.AddAnnouncement("Loaded Trackmap on 2nd attempt.");
    EXPECT_TRUE(rig.board.Tinted());
    rig.now = rig.now.addMSecs(1500);
    rig.board.AddAnnouncement("Session saved"); // restarts the two seconds
    rig.now = rig.now.addMSecs(1500);
    EXPECT_FALSE(rig.board.FadeIfDue());
    rig.board.Clear(); // clearing keeps the tint
    EXPECT_TRUE(rig.board.Tinted());
    rig.now = rig.now.addMSecs(600);
    EXPECT_TRUE(rig.board.FadeIfDue());
    EXPECT_FALSE(rig.board.Tinted());
    EXPECT_FALSE(rig.board.FadeIfDue());
    // Both entries report a tint, even though the second found the list tinted already, and the
    // fade reports its end once. Clearing and the second, needless FadeIfDue report nothing.
    EXPECT_EQ(tint, (QList<bool>{true, true, false}));
}

// A failed save has to give a reason and keep the lines, so that the user can try another file;
// the second save then writes the same list.
TEST(AnnouncementBoard, SavingAnUnwritableFileLeavesTheListAsItWas)
{
    BoardRig rig;
    rig.board.AddAnnouncement("first");
    rig.board.AddAnnouncement("second");
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(rig.board.Save(dir.filePath("no/such/folder.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(rig.board.Lines(), (QStringList{"second", "first"}));
    ASSERT_TRUE(rig.board.Save(dir.filePath("saved.txt"), &error));
    QFile saved(dir.filePath("saved.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The newest line comes first, as in the list, and the last line ends with a line break too.
    EXPECT_EQ(saved.readAll(), QByteArray("second\r\nfirst\r\n"));
}

// Progress text replaces what the main bar shows but is no announcement, so it stays out of the
// list and off the map bar.
TEST(AnnouncementBoard, ProgressShowsOnTheMainBarOnly)
{
    BoardRig rig;
    rig.board.ShowAnnouncement("Green flag", 0);
    rig.board.ShowProgress("Get Session - Receiving: 1.000/2.000 KB (0.500 s) - 50%");
    EXPECT_EQ(rig.board.BarText(), "Get Session - Receiving: 1.000/2.000 KB (0.500 s) - 50%");
    EXPECT_EQ(rig.board.MapBarText(), "Green flag");
    EXPECT_EQ(rig.board.Lines(), QStringList{"Green flag"});
    // The next race-control message takes the bar back.
    rig.board.ShowAnnouncement("Pit lane open", 0);
    EXPECT_EQ(rig.board.BarText(), "Pit lane open");
    EXPECT_EQ(rig.board.Lines().size(), 2);
}
