/*
 * Checks the rules behind the timing window: the texts, captions and layout of its session panel,
 * and the commands that change its columns and sort order. Session builds one set of session
 * values that the panel tests vary, and the expected texts follow from its numbers. The layout
 * tests work on plain sizes and rectangles, so no window is needed. The column and sort tests call
 * functions that change the object passed in, so their steps build on each other, and the column
 * test goes back to a fresh start where it needs one.
 */
#include "model/sessionrecords.h"
#include "reports/live/core/timingsessionpanel.h"
#include "reports/live/core/timingwindowrules.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The numbers are picked so that each shows up as a different text: 59 seconds of live flag time,
// 30 and 20 seconds stored, 5 and 3 laps. A change here alters the expected values in the tests
// below.
TSessionInfo Session(const char* runType, const char* status = "G")
{
    TSessionInfo session;
    session.RunType = QString::fromLatin1(runType);
    session.TrackStatus = QString::fromLatin1(status);
    session.RunName = QStringLiteral("Practice 1");
    session.ElapsedSeconds = 100;
    session.LastFlagChangeElapsed = 40;
    session.GreenTime = 30;
    session.YellowTime = 20;
    session.GreenLaps = 5;
    session.YellowLaps = 3;
    session.NumYellows = 2;
    session.TotalLaps = 41;
    session.TimeOfDayText = QStringLiteral("14:05:09");
    session.TimeRemainingText = QStringLiteral("0:45:00");
    return session;
}

} // namespace

TEST(TimingSessionPanel, TheFlagFollowsTheFirstLetterOfTheTrackStatus)
{
    struct Case
    {
        const char* status;
        TimingFlag flag;
        const char* file;
    };
    // A letter without a flag of its own, such as K, gives the unflagged picture just as an empty
    // status does.
    for (const Case& c : {Case{"G", TimingFlag::Green, "/data/images/flag_green.png"},
                          Case{"Y", TimingFlag::Yellow, "/data/images/flag_yellow.png"},
                          Case{"R", TimingFlag::Red, "/data/images/flag_red.png"},
                          Case{"W", TimingFlag::White, "/data/images/flag_white.png"},
                          Case{"C", TimingFlag::Checkered, "/data/images/flag_checker.png"},
                          Case{"K", TimingFlag::Unflagged, "/data/images/flag_unflagged.png"},
                          Case{"", TimingFlag::Unflagged, "/data/images/flag_unflagged.png"}}) {
        SCOPED_TRACE(c.status);
        // The session is a named, non-const object because TimingSessionPanelValues may write to
        // it, as the check after the loop shows.
        TSessionInfo view = Session("P", c.status);
        const TimingSessionPanelTexts texts = TimingSessionPanelValues(view, false);
        EXPECT_EQ(texts.Flag, c.flag);
        EXPECT_EQ(TimingFlagFile(QStringLiteral("/data/"), texts.Flag), QString::fromLatin1(c.file));
    }
    // An empty status is the unflagged one in the viewed session too.
    TSessionInfo view = Session("P", "");
    TimingSessionPanelValues(view, false);
    EXPECT_EQ(view.TrackStatus, QStringLiteral("U"));
}

TEST(TimingSessionPanel, ARaceShowsLapsOrTimeToGoUnderTheMatchingCaption)
{
    struct Case
    {
        int laps;
        const char* time;
        const char* value;
        const char* caption;
    };
    // Laps count when they are above 0 and not as absurdly high as 90000; time counts unless it is
    // zero, written "0" or "0.000". Both together are joined by a slash, as in 12/0:45:00, and the
    // caption names exactly the parts that are shown.
    for (const Case& c : {Case{12, "0", "12", "Laps To Go"}, Case{12, "0:45:00", "12/0:45:00", "Laps/Time To Go"},
                          Case{0, "0:45:00", "0:45:00", "Time To Go"}, Case{90000, "0:45:00", "0:45:00", "Time To Go"},
                          // The main window's clock after the replay ended writes the text with decimals.
                          Case{0, "4:23:19.000", "4:23:19", "Time To Go"}, Case{3, "0.000", "3", "Laps To Go"}}) {
        SCOPED_TRACE(c.value);
        TSessionInfo session = Session("R");
        session.LapsToGo = c.laps;
        session.TimeRemainingText = QString::fromLatin1(c.time);
        EXPECT_EQ(TimingSessionPanelValues(session, false).TimeToGo, QString::fromLatin1(c.value));
        const TimingSessionPanelCaptions captions = TimingSessionPanelCaptionsOf(session, false);
        EXPECT_EQ(captions.TimeToGo, QString::fromLatin1(c.caption));
        EXPECT_EQ(captions.GreenTime, QStringLiteral("Green Laps/Time"));
        EXPECT_EQ(captions.YellowTime, QStringLiteral("Yellow Laps/Time"));
    }
}

TEST(TimingSessionPanel, TheFlagThatIsOutCountsLiveAndTheOtherKeepsItsStoredTime)
{
    // Live: stored time + elapsed (100) - last flag change (40) - 1.
    struct Case
    {
        const char* runType;
        const char* status;
        bool oval;
        const char* green;
        const char* yellow;
    };
    // With green out, 30 + 59 = 89 seconds gives 1:29 while yellow stays at 20; with yellow out,
    // 20 + 59 = 79 gives 1:19 and green stays at 30. Under red neither runs on. A race puts the
    // lap count in front, and qualifying shows nothing on an oval but the same as practice
    // elsewhere.
    for (const Case& c :
         {Case{"P", "G", false, "1:29", "20"}, Case{"P", "Y", false, "30", "1:19"}, Case{"P", "R", false, "30", "20"},
          Case{"R", "G", false, "5/1:29", "3/20"}, Case{"R", "Y", false, "5/30", "3/1:19"},
          Case{"Q", "G", true, "", ""}, Case{"Q", "G", false, "1:29", "20"}}) {
        SCOPED_TRACE(std::string(c.runType) + c.status);
        TSessionInfo session = Session(c.runType, c.status);
        const TimingSessionPanelTexts texts = TimingSessionPanelValues(session, c.oval);
        EXPECT_EQ(texts.GreenTime, QString::fromLatin1(c.green));
        EXPECT_EQ(texts.YellowTime, QString::fromLatin1(c.yellow));
    }
    // A race's live yellow time is rounded to whole seconds, an exact half to the even one.
    TSessionInfo race = Session("R", "Y");
    // Rounding the half up would give 63 seconds and 1:03, so this value tells the two ways of
    // rounding apart.
    race.YellowTime = 3.5; // 3.5 + 59 = 62.5
    EXPECT_EQ(TimingSessionPanelValues(race, false).YellowTime, QStringLiteral("3/1:02"));
    // Qualifying on an oval has no green or yellow captions.
    const TimingSessionPanelCaptions oval = TimingSessionPanelCaptionsOf(Session("Q"), true);
    EXPECT_TRUE(oval.GreenTime.isEmpty());
    EXPECT_TRUE(oval.YellowTime.isEmpty());
    EXPECT_EQ(TimingSessionPanelCaptionsOf(Session("P"), false).GreenTime, QStringLiteral("Green Time"));
}

TEST(TimingSessionPanel, TotalLapsAndTheRestOfTheValuesOutsideRaces)
{
    TSessionInfo practice = Session("P");
    const TimingSessionPanelTexts texts = TimingSessionPanelValues(practice, false);
    EXPECT_EQ(texts.Session, QStringLiteral("Practice 1"));
    // The 100 elapsed seconds as minutes and seconds.
    EXPECT_EQ(texts.SessionTime, QStringLiteral("1:40"));
    EXPECT_EQ(texts.TimeToGo, QStringLiteral("0:45:00"));
    EXPECT_EQ(texts.YellowPeriods, QStringLiteral("2"));
    EXPECT_EQ(texts.TimeOfDay, QStringLiteral("14:05:09"));
    // Total laps are shown for practice and hidden for a race, which has its lap counts in the
    // green and yellow values.
    EXPECT_TRUE(texts.TotalLapsShown);
    EXPECT_EQ(texts.TotalLaps, QStringLiteral("41"));
    TSessionInfo race = Session("R");
    EXPECT_FALSE(TimingSessionPanelValues(race, false).TotalLapsShown);
}

TEST(TimingSessionPanel, TheColumnIsAsWideAsItsLogosOrTheYellowCaption)
{
    using C = PanelControl;
    TimingPanelLayoutInput input;
    input.ClientHeight = 700;
    input[C::Flag] = QSize(64, 40);
    // Relies on the labels standing after the logos and the flag in PanelControl, with LabSession
    // the first of them.
    for (int i = int(C::LabSession); i < PanelControlCount; ++i)
        input.Sizes[size_t(i)] = QSize(60, 20);
    // Set after the loop, which would otherwise overwrite it with 60 by 20.
    input[C::LabYellowTime] = QSize(130, 20);
    struct Case
    {
        int logo1;
        int logo2;
        int panel;
    };
    // The panel is 10 wider than the widest of the two logos and the yellow caption. Each case
    // lets another one decide: 130 + 10 = 140 for the caption, 150 + 10 = 160 for the first logo,
    // 170 + 10 = 180 for the second.
    for (const Case& c : {Case{120, 80, 140}, Case{150, 80, 160}, Case{100, 170, 180}}) {
        SCOPED_TRACE(c.panel);
        input[C::Logo1] = QSize(c.logo1, 50);
        input[C::Logo2] = QSize(c.logo2, 30);
        const TimingPanelLayout layout = LayoutTimingSessionPanel(input);
        EXPECT_EQ(layout.Panel, QSize(c.panel, 700));
        EXPECT_EQ(layout[C::Logo1], QRect(5, 5, c.logo1, 50));
        // The second logo hangs from the bottom edge, so its top depends on the client height: 700
        // - 30 - 10 = 660.
        EXPECT_EQ(layout[C::Logo2], QRect(5, 700 - 30 - 10, c.logo2, 30));
        // The top is the first logo's 5 + 50 and a gap of 10. In the 140 wide panel the left edge
        // is (140 - 64) / 2 = 38.
        EXPECT_EQ(layout[C::Flag], QRect((c.panel - 64) / 2, 65, 64, 40));
        // Captions centred 10 below the value before, values below them across the panel.
        EXPECT_EQ(layout[C::LabSession], QRect((c.panel - 60) / 2, 115, 60, 20));
        EXPECT_EQ(layout[C::ValSession], QRect(0, 135, c.panel - 10, 20));
        // The value above ends at 135 + 20 = 155, and the gap of 10 follows.
        EXPECT_EQ(layout[C::LabSessionTime].top(), 165);
        EXPECT_EQ(layout[C::LabYellowTime].left(), (c.panel - 130) / 2);
        // The yellow periods directly below the yellow value, the time of day 10 below.
        EXPECT_EQ(layout[C::LabYellowPeriods].top(), layout[C::ValYellowTime].bottom() + 1);
        EXPECT_EQ(layout[C::LabTimeOfDay].top(), layout[C::ValYellowPeriods].bottom() + 11);
        EXPECT_EQ(layout[C::LabTotalLaps].top(), layout[C::ValTimeOfDay].bottom() + 11);
        EXPECT_TRUE(layout.TotalLapsShown);
    }
    // The sizes of the last case stay in place. With the yellow periods hidden, the time of day
    // moves up to 10 below the yellow value instead of leaving a hole.
    input.Race = true;
    input.YellowPeriodsShown = false;
    const TimingPanelLayout race = LayoutTimingSessionPanel(input);
    EXPECT_FALSE(race.TotalLapsShown);
    EXPECT_EQ(race[C::LabTimeOfDay].top(), race[C::ValYellowTime].bottom() + 11);
}

TEST(TimingSessionPanel, TheBannerPlacesThreeColumnsOfLabels)
{
    using C = PanelControl;
    TimingPanelLayoutInput input;
    input.Banner = true;
    input.ParentWidth = 900;
    input[C::Logo1] = QSize(100, 40);
    input[C::Logo2] = QSize(80, 30);
    input[C::Flag] = QSize(64, 40);
    for (int i = int(C::LabSession); i < PanelControlCount; ++i)
        input.Sizes[size_t(i)] = QSize(50, 20);
    // These three widths differ from the common 50 so that each column's width comes from a known
    // control. They must follow the loop, which sets all labels.
    input[C::ValSession] = QSize(120, 20);   // widest of the first column
    input[C::ValTimeToGo] = QSize(90, 20);   // widest of the second
    input[C::ValYellowTime] = QSize(70, 20); // wider than its caption
    const TimingPanelLayout layout = LayoutTimingSessionPanel(input);
    EXPECT_EQ(layout[C::Logo1], QRect(5, 5, 100, 40));
    // The second logo ends at the right edge of the parent: 900 - 80 = 820.
    EXPECT_EQ(layout[C::Logo2], QRect(820, 5, 80, 30));
    // The first logo's right edge, 5 + 100, and a gap of 10.
    EXPECT_EQ(layout[C::Flag], QRect(115, 5, 64, 40));
    // First column at the flag's right + 10.
    EXPECT_EQ(layout[C::LabSession], QRect(189, 0, 50, 20));
    EXPECT_EQ(layout[C::ValSession], QRect(189, 20, 120, 20));
    EXPECT_EQ(layout[C::LabSessionTime], QRect(189, 50, 50, 20));
    EXPECT_EQ(layout[C::ValSessionTime], QRect(189, 70, 50, 20));
    // Second column after the widest of the first + 10.
    EXPECT_EQ(layout[C::LabTimeOfDay], QRect(319, 0, 50, 20));
    EXPECT_EQ(layout[C::ValTimeOfDay].topLeft(), QPoint(319, 20));
    EXPECT_EQ(layout[C::LabTimeToGo].topLeft(), QPoint(319, 50));
    EXPECT_EQ(layout[C::ValTimeToGo].topLeft(), QPoint(319, 70));
    // Third column; the yellow pair below the green one, the periods beside it.
    EXPECT_EQ(layout[C::LabGreenTime].topLeft(), QPoint(419, 0));
    EXPECT_EQ(layout[C::ValGreenTime].topLeft(), QPoint(419, 20));
    EXPECT_EQ(layout[C::LabYellowTime].topLeft(), QPoint(419, 50));
    EXPECT_EQ(layout[C::ValYellowTime].topLeft(), QPoint(419, 70));
    // Placed after the wider of the yellow caption and value: 419 + 70 + 10 = 499. Going by the
    // caption's 50 would put it on top of the value.
    EXPECT_EQ(layout[C::LabYellowPeriods].topLeft(), QPoint(499, 50));
    EXPECT_EQ(layout[C::ValYellowPeriods].topLeft(), QPoint(499, 70));
    // The full parent width; the height is 10 more than the end of the lower values at 70 + 20.
    EXPECT_EQ(layout.Panel, QSize(900, 100));
    // Race is not set here, so it is the banner itself that leaves the total laps out.
    EXPECT_FALSE(layout.TotalLapsShown);
}

TEST(TimingColumnCommands, InsertDeleteAndEditKeepTheNumberColumn)
{
    const QStringList codes{QStringLiteral("Laps"), QStringLiteral("LapTime"), QStringLiteral("Nr"),
                            QStringLiteral("P")};
    // Titles and widths run in parallel, and the last number is the index of "Nr". The lambda
    // returns a new object each time, so it serves both as a starting point and as the expected
    // state after an undone insert.
    const auto start = [] {
        return TimingColumns{
            {QStringLiteral("P"), QStringLiteral("Name"), QStringLiteral("Nr"), QStringLiteral("Laps")},
            {30, 120, 40, 50},
            2};
    };
    // Insert without a clicked column: a new last column; an empty answer removes it again.
    TimingColumns columns = start();
    // The result is the index of the new column, here the old count of 4, and is what
    // TimingChangeField needs next.
    EXPECT_EQ(TimingInsertColumn(columns, -1, 64), 4);
    EXPECT_EQ(columns.Titles.size(), 5);
    // False means the column was removed. Titles and widths are checked separately, as both lists
    // must lose the same entry.
    EXPECT_FALSE(TimingChangeField(columns, 4, QString(), codes));
    EXPECT_EQ(columns.Titles, start().Titles);
    EXPECT_EQ(columns.Widths, start().Widths);

    // Insert left of "Nr": the titles and widths move right, the number column with them.
    columns = start();
    EXPECT_EQ(TimingInsertColumn(columns, 1, 120), 1);
    EXPECT_EQ(columns.Titles, QStringList({"P", "", "Name", "Nr", "Laps"}));
    EXPECT_EQ(columns.Widths, QList<int>({30, 120, 120, 40, 50}));
    EXPECT_EQ(columns.NumberColumn, 3);
    // A code typed in another case takes the list's spelling; one the list lacks removes it.
    EXPECT_TRUE(TimingChangeField(columns, 1, QStringLiteral(" laptime "), codes));
    EXPECT_EQ(columns.Titles[1], QStringLiteral("LapTime"));
    // Removing the column also moves the number column back from 3 to 2. "Name" is not in the code
    // list either but stays, since only the edited field is looked up.
    EXPECT_FALSE(TimingChangeField(columns, 1, QStringLiteral("NoSuchCode"), codes));
    EXPECT_EQ(columns.Titles, start().Titles);
    EXPECT_EQ(columns.NumberColumn, 2);

    // Deleting left of "Nr" moves it one place left; deleting "Nr" itself leaves none.
    columns = start();
    EXPECT_TRUE(TimingDeleteColumn(columns, 1));
    EXPECT_EQ(columns.Titles, QStringList({"P", "Nr", "Laps"}));
    EXPECT_EQ(columns.Widths, QList<int>({30, 40, 50}));
    EXPECT_EQ(columns.NumberColumn, 1);
    // After the first deletion index 1 is "Nr" itself, so the same call now removes the number
    // column, and -1 stands for none.
    EXPECT_TRUE(TimingDeleteColumn(columns, 1));
    EXPECT_EQ(columns.NumberColumn, -1);
    // An index outside the columns on either side is refused and changes nothing.
    EXPECT_FALSE(TimingDeleteColumn(columns, 5));
    EXPECT_FALSE(TimingDeleteColumn(columns, -1));
    EXPECT_EQ(columns.Titles, QStringList({"P", "Laps"}));
}

TEST(TimingColumnCommands, TitleDoubleClicksTurnTheSortAroundAndKeepThePreviousAsSecondKey)
{
    // One sort object goes through all the clicks, so each expected result depends on the clicks
    // before it.
    TimingSort sort{QStringLiteral("P"), QString()};
    struct Click
    {
        const char* title;
        const char* fields;
        const char* previous;
    };
    // Clicking the sorted column again only switches DESC on or off and leaves the second key
    // alone. Another title moves the current order to the second key with its direction, as in "P
    // DESC" after QRank, and starts ascending. The title POS sorts by the field P.
    for (const Click& click :
         {Click{"Laps", "Laps", "P"}, Click{"Laps", "Laps DESC", "P"}, Click{"Laps", "Laps", "P"},
          Click{"POS", "P", "Laps"}, Click{"POS", "P DESC", "Laps"}, Click{"QRank", "QRank", "P DESC"}}) {
        SCOPED_TRACE(click.title);
        TimingTitleClicked(sort, QString::fromLatin1(click.title));
        EXPECT_EQ(sort.Fields, QString::fromLatin1(click.fields));
        EXPECT_EQ(sort.Previous, QString::fromLatin1(click.previous));
    }
}
