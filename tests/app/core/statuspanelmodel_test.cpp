/*
 * Drives StatusPanelModel without any window: a test changes the session in a RaceModel, calls
 * Refresh and reads the cell texts, the flag word and the colours. PanelRig joins the parts, and
 * its hooks hand the panel the current StatusPanelInputs and write the panel's mode changes back
 * into them. Dialogs are replaced by ScriptedPrompts, which answers from queues and records what
 * was asked, so a correction is tested by its questions as well as by the session values it
 * leaves. Cells change in Refresh, so a test must refresh after it changes the model and before it
 * reads them. The last test feeds a whole generated race through the same panel.
 */
#include <gtest/gtest.h>

#include "app/core/statuspanelmodel.h"
#include "model/orderings.h"
#include "model/racemodel.h"
#include "support/generatedrace.h"

#include <QSet>

#include <deque>
#include <optional>

namespace {

// Scripted answers for the correction dialogs: inputs in order (none left: cancelled), questions
// answered from `answers` (none left: No); every shown message is kept.
struct ScriptedPrompts
{
    // An entry can itself be nullopt, which cancels one dialog in the middle of a script.
    std::deque<std::optional<QString>> inputs;
    std::deque<PromptAnswer> answers;
    QStringList asked;
    QStringList defaults;
    QStringList messages;

    // The callbacks hold this object's address, so it must stay in place for as long as the
    // prompts are used.
    UserPrompts Make()
    {
        UserPrompts prompts;
        prompts.input = [this](const QString& caption, const QString& prompt,
                               const QString& value) -> std::optional<QString> {
            // Inputs are recorded as "caption | prompt", questions by their text alone. The
            // offered value goes to `defaults` at the same index as long as no question has been
            // asked in between.
            asked.append(caption + " | " + prompt);
            defaults.append(value);
            if (inputs.empty())
                return std::nullopt;
            std::optional<QString> answer = inputs.front();
            inputs.pop_front();
            return answer;
        };
        prompts.question = [this](const QString&, const QString& text, PromptButtons) {
            asked.append(text);
            if (answers.empty())
                return PromptAnswer::No;
            const PromptAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        };
        prompts.message = [this](const QString& text, PromptMessageKind) { messages.append(text); };
        return prompts;
    }
};

// `elapsed` is in milliseconds at a TimeDivisor of 1: the leader's 3000000 stands for 3000 s.
TCompetitorInfo Car(const QString& number, int32_t laps, int64_t elapsed)
{
    TCompetitorInfo car;
    car.Number = number;
    car.ActiveNumber = number;
    car.Status = QStringLiteral("Active");
    car.ClassIndex = -1;
    car.Laps = laps;
    car.ElapsedTime = elapsed;
    return car;
}

// A live race of two cars; the leader (car "7") has 10 laps at 3000 s.
struct PanelRig
{
    // The panel is built from the model, so the model has to be declared before it. The hooks
    // capture the rig's address as well, so a rig must not be copied or moved.
    RaceModel model;
    StatusPanelInputs inputs;
    ScriptedPrompts prompts;
    StatusPanelModel panel{model};
    int switches = 0;

    PanelRig()
    {
        TSessionInfo& s = model.CurrentSession;
        s.RunType = "R";
        s.TimeDivisor = 1;
        s.TimeDigits = 3;
        s.TrackStatus = "G";
        s.SessionState = "In Progress";
        // The leader has completed 10 laps and is on the 11th. Several expected totals below come
        // from this number, or from it less one.
        s.CurrentLap = 11;
        s.ElapsedSeconds = 3000;
        s.SessionLength = 3600;
        // Agrees with the length and the elapsed time: 3600 - 3000 = 600 s, the same as the text
        // "10:00.000".
        s.RemainingSeconds = 600;
        s.TimeRemainingText = "10:00.000";
        s.ElapsedText = "50:00.000";
        s.TimeOfDayText = "13:50:00";
        model.CompetitorList = {Car("7", 10, 3000000), Car("12", 9, 2990000)};
        // The cars are appended behind what ResetOrdering sets up, so the leader stands at index
        // 1, where the generated race below also reads it.
        ResetOrdering(model.MainOrder);
        model.MainOrder.append(TScoreboard{0, 0});
        model.MainOrder.append(TScoreboard{1, 0});
        inputs.Receiving = true;
        // Returns the inputs as they are at the moment of the call, so a test can change them
        // between two refreshes.
        panel.hooks.inputs = [this] { return inputs; };
        // Plays the part of the program: the panel asks for the switch, and the hook changes the
        // two race kind flags it will read next time.
        panel.hooks.switchToTimeDistanceRace = [this] {
            ++switches;
            inputs.TimedRace = false;
            inputs.TimeDistanceRace = true;
        };
        panel.hooks.setSessionTime = [this](bool checked) { inputs.SessionTime = checked; };
        panel.Prompts = prompts.Make();
    }

    TSessionInfo& Session() { return model.CurrentSession; }
    QString Refreshed(int column)
    {
        panel.Refresh();
        return panel.Value(column);
    }
};

} // namespace

// Each row sets up one situation and gives the cell plus the LapsToGo and TotalLaps left in the
// session. Stars mark a cell that is worked out or projected; cells without stars come from the
// announced distance. Rows that expect the old LapsToGo show that a projection is displayed but
// not stored.
TEST(StatusPanel, LapsToGoFollowsTheFirstRuleThatApplies)
{
    struct Case
    {
        const char* situation;
        std::function<void(PanelRig&)> setUp;
        QString cell;
        int32_t lapsToGo;
        int32_t totalLaps;
    };
    const std::vector<Case> cases = {
        {"white flag with a leader",
         [](PanelRig& r) {
             // The white flag means one lap to go whatever LapsToGo said: the 5 becomes 1, and the
             // total is the leader's 10 laps plus 1.
             r.Session().TrackStatus = "W";
             r.Session().LapsToGo = 5;
         },
         "*1 / 11*", 1, 11},
        {"cold", [](PanelRig& r) { r.Session().TrackStatus = "C"; }, "*0 / 10*", 0, 10},
        {"checkered", [](PanelRig& r) { r.Session().TrackStatus = "K"; }, "*0 / 10*", 0, 10},
        {"unflagged after the start",
         [](PanelRig& r) {
             // Nothing is left to run without a flag after the start, so the 4 is dropped and the
             // total is the 10 laps done.
             r.Session().TrackStatus = "U";
             r.Session().LapsToGo = 4;
         },
         "*0 / 10*", 0, 10},
        {"timed race",
         [](PanelRig& r) {
             // 7 projected laps on top of CurrentLap 11 give 18. The session's own LapsToGo stays
             // 3.
             r.inputs.TimedRace = true;
             r.Session().ProjectedLaps = 7;
             r.Session().LapsToGo = 3;
         },
         "*7 / 18*", 3, 0},
        {"time/distance race under red without announced laps",
         [](PanelRig& r) {
             // 600 s at 45 s a lap is 13.3, rounded up to 14 laps. The total counts from the
             // completed laps: 20 - 1 + 14 = 33.
             r.inputs.TimeDistanceRace = true;
             r.Session().TrackStatus = "R";
             r.Session().CurrentLap = 20;
             r.model.ProjectionLapTime = 45000;
         },
         "*14 / 33*", 0, 0},
        {"time/distance race under green whose announced laps outlast the time",
         [](PanelRig& r) {
             // 8 laps of 90 s need 720 s but 600 s are left, so time ends the race: 6 projected
             // laps, 11 - 1 + 6 = 16 in all, below the announced 20.
             r.inputs.TimeDistanceRace = true;
             r.Session().LapsToGo = 8;
             r.Session().TotalLaps = 20;
             r.Session().ProjectedLaps = 6;
             r.model.ProjectionLapTime = 90000;
         },
         "*6 / 16*", 8, 20},
        {"time/distance race whose projection passes the announced total",
         [](PanelRig& r) {
             // The time would again run out first (720 s against 600 s), but the projected 16 laps
             // exceed the announced 12, so the announced figures stand.
             r.inputs.TimeDistanceRace = true;
             r.Session().LapsToGo = 8;
             r.Session().TotalLaps = 12;
             r.Session().ProjectedLaps = 6;
             r.model.ProjectionLapTime = 90000;
         },
         "8 / 12", 8, 12},
        {"time/distance race whose announced laps end before the time",
         [](PanelRig& r) {
             // 5 laps of 90 s take 450 s of the 600 s left, so the distance ends the race and the
             // cell shows it without stars.
             r.inputs.TimeDistanceRace = true;
             r.Session().LapsToGo = 5;
             r.Session().TotalLaps = 18;
             r.Session().ProjectedLaps = 6;
             r.model.ProjectionLapTime = 90000;
         },
         "5 / 18", 5, 18},
        {"distance race",
         [](PanelRig& r) {
             // The total less the leader's 10 laps gives 40, which also replaces the stale 45 in
             // the session.
             r.Session().TotalLaps = 50;
             r.Session().LapsToGo = 45;
         },
         "40 / 50", 40, 50},
    };
    for (const Case& c : cases) {
        PanelRig rig;
        c.setUp(rig);
        EXPECT_EQ(rig.Refreshed(2), c.cell) << c.situation;
        EXPECT_EQ(rig.Session().LapsToGo, c.lapsToGo) << c.situation;
        EXPECT_EQ(rig.Session().TotalLaps, c.totalLaps) << c.situation;
        // The star in the text alone decides the colour, so the marking and the background cannot
        // disagree.
        EXPECT_EQ(StatusCellBackground(2, c.cell), c.cell.contains('*') ? StatusColour::Blue : StatusColour::Silver)
            << c.situation;
    }
}

TEST(StatusPanel, TimedRaceOutOfTimeSwitchesToTimeDistanceAndProjectsFromTheNextTick)
{
    PanelRig rig;
    rig.inputs.TimedRace = true;
    // 3 projected laps on CurrentLap 11 give the total of 14.
    rig.Session().ProjectedLaps = 3;
    EXPECT_EQ(rig.Refreshed(2), "*3 / 14*");
    // No time left is what triggers the switch. The refresh that notices it calls the hook and
    // leaves the cell as it was; the new race kind takes effect in the next refresh.
    rig.Session().RemainingSeconds = 0;
    rig.Session().LapsToGo = 20;
    rig.Session().TrackStatus = "R";
    rig.model.ProjectionLapTime = 45000;
    EXPECT_EQ(rig.Refreshed(2), "*3 / 14*"); // unchanged at the switch
    EXPECT_EQ(rig.switches, 1);
    EXPECT_TRUE(rig.inputs.TimeDistanceRace);
    // Two laps of 45 s do not fill the 600 s left: projected from the red-flag time.
    EXPECT_EQ(rig.Refreshed(2), "*14 / 24*");
}

TEST(StatusPanel, TitleClicksSwitchBetweenLapsAndTimeToGo)
{
    PanelRig rig;
    rig.Session().TotalLaps = 50;
    // The starting title belongs to neither mode by name and shows laps. The first click only
    // gives it the name "LapsToGo"; from then on clicks alternate between laps and time.
    EXPECT_EQ(rig.panel.Title(2), "To Go");
    EXPECT_EQ(rig.Refreshed(2), "40 / 50");
    rig.panel.TitleClick(2);
    EXPECT_EQ(rig.panel.Title(2), "LapsToGo");
    EXPECT_EQ(rig.Refreshed(2), "40 / 50");
    rig.panel.TitleClick(2);
    EXPECT_EQ(rig.panel.Title(2), "TimeToGo");
    // The session's "10:00.000" without its decimals.
    EXPECT_EQ(rig.Refreshed(2), "10:00");
    rig.panel.TitleClick(2);
    EXPECT_EQ(rig.panel.Title(2), "LapsToGo");

    // The mode of column 1 lives in the inputs, not in the panel: the click goes out through
    // setSessionTime, and the title follows the value.
    rig.panel.TitleClick(1);
    EXPECT_TRUE(rig.inputs.SessionTime);
    EXPECT_EQ(rig.panel.Title(1), "Session");
    rig.panel.TitleClick(1);
    EXPECT_EQ(rig.panel.Title(1), "Elapsed");
    // Column 0 has a single mode, so its click leaves the title alone.
    rig.panel.TitleClick(0);
    EXPECT_EQ(rig.panel.Title(0), "Time");

    // Outside races column 2 always shows the time.
    rig.Session().RunType = "P";
    rig.panel.Refresh();
    rig.panel.TitleClick(2);
    EXPECT_EQ(rig.panel.Title(2), "TimeToGo");
    // In a race this second click would return to "LapsToGo"; in practice it must change nothing.
    rig.panel.TitleClick(2);
    EXPECT_EQ(rig.panel.Title(2), "TimeToGo");
}

TEST(StatusPanel, ToGoCellShowsWhatItsHeadingNames)
{
    // The default results layout titles the cell "Laps To Go" or "Time To Go" by the session kind
    // it was set up for; a race that arrives later keeps the heading, and the cell follows it.
    struct Case
    {
        QString heading;
        QString cell;
    };
    // The heading is matched without regard to spaces or case, so the layout's wording and the
    // panel's own titles select the same cell.
    const Case cases[] = {
        {"To Go", "40 / 50"},  {"LapsToGo", "40 / 50"}, {"Laps To Go", "40 / 50"},
        {"TimeToGo", "10:00"}, {"Time To Go", "10:00"}, {"time to go", "10:00"},
    };
    for (const Case& c : cases) {
        PanelRig rig;
        rig.Session().TotalLaps = 50;
        rig.panel.SetTitle(2, c.heading);
        EXPECT_EQ(rig.Refreshed(2), c.cell) << c.heading.toStdString();
    }

    // A click on "Time To Go" in a race turns it to the laps, as from "TimeToGo".
    PanelRig rig;
    rig.Session().TotalLaps = 50;
    rig.panel.SetTitle(2, "Time To Go");
    EXPECT_EQ(rig.Refreshed(2), "10:00");
    rig.panel.TitleClick(2);
    EXPECT_EQ(rig.panel.Title(2), "LapsToGo");
    EXPECT_EQ(rig.Refreshed(2), "40 / 50");
}

// Each row gives the track status, the flag before it and the run type, then the word, the three
// time cells and the background they must produce. Under white the previous flag decides the word
// and the colour. A race shows yellow as a lap count ("3 L") where practice shows a time.
TEST(StatusPanel, FlagTableSetsWordCellsAndBackground)
{
    struct Case
    {
        QString status;
        QString lastFlag;
        QString runType;
        QString word;
        QStringList cells; // green, yellow, red
        uint32_t background;
    };
    // Green 100 s, yellow 50 s, red 20 s before the period; elapsed 400 s, last change at 300 s,
    // so RG = 200 and RY = 150; the session clock (time of day - start) is 675 s.
    const std::vector<Case> cases = {
        {"G", "", "P", "GREEN", {"3:20", "50", "20"}, StatusColour::Lime},
        {"G", "", "R", "GREEN", {"3:20", "3 L", "20"}, StatusColour::Lime},
        {"Y", "", "P", "YELLOW", {"1:40", "2:29", "20"}, StatusColour::Yellow},
        {"Y", "", "R", "YELLOW", {"1:40", "3 L", "20"}, StatusColour::Yellow},
        {"R", "", "P", "RED", {"1:40", "50", "6:35"}, StatusColour::Red},
        {"W", "G", "P", "GREEN", {"3:19", "50", "20"}, StatusColour::Lime},
        {"W", "Y", "P", "YELLOW", {"1:40", "2:29", "20"}, StatusColour::Yellow},
        {"W", "R", "P", "RED", {"1:40", "50", "2:00"}, StatusColour::Red},
        {"C", "", "P", "COLD", {"1:40", "50", "20"}, StatusColour::Blue},
        {"C", "", "R", "COLD", {"1:40", "3 L", "20"}, StatusColour::Blue},
        {"K", "", "P", "CHECKERED", {"1:40", "50", "20"}, StatusColour::Black},
        {"U", "", "P", "UNFLAGGED", {"1:40", "50", "20"}, StatusColour::Aqua},
        {"SESSION R1 FILTERED", "", "P", "SESSION R1 FILTERED", {"1:40", "50", "20"}, StatusColour::White},
    };
    for (const Case& c : cases) {
        PanelRig rig;
        TSessionInfo& s = rig.Session();
        s.RunType = c.runType;
        s.TrackStatus = c.status;
        s.LastFlag = c.lastFlag;
        s.GreenTime = 100;
        s.YellowTime = 50;
        s.RedTime = 20;
        s.ElapsedSeconds = 400;
        s.LastFlagChangeElapsed = 300;
        s.YellowLaps = 3;
        s.StartDateTime = 46000.25;
        // The difference is 1/128 of a day, and 86400 / 128 = 675. A power of two is exact in a
        // double, so no rounding can shift a cell by a second.
        s.TimeOfDay = 46000.2578125; // 675 s after the start, exactly
        rig.panel.Refresh();
        const QString label = c.status + "/" + c.lastFlag + "/" + c.runType;
        EXPECT_EQ(rig.panel.FlagWord(), c.word) << label.toStdString();
        EXPECT_EQ((QStringList{rig.panel.Value(3), rig.panel.Value(4), rig.panel.Value(5)}), c.cells)
            << label.toStdString();
        EXPECT_EQ(rig.panel.FlagBackground(), c.background) << label.toStdString();
        // White text on the three dark backgrounds, black on the others.
        EXPECT_EQ(StatusTextColour(c.background), c.background == StatusColour::Red ||
                                                          c.background == StatusColour::Blue ||
                                                          c.background == StatusColour::Black
                                                      ? StatusColour::White
                                                      : StatusColour::Black);
    }
}

TEST(StatusPanel, SessionTimeModeShowsTheRedTimeFromTheSessionClock)
{
    PanelRig rig;
    TSessionInfo& s = rig.Session();
    s.RunType = "P";
    s.GreenTime = 100;
    s.YellowTime = 50;
    s.ElapsedSeconds = 400;
    s.LastFlagChangeElapsed = 300;
    s.StartDateTime = 46000.25;
    s.TimeOfDay = 46000.2578125;
    // In this mode the red cell is not the recorded red time but what remains of the session clock
    // after green and yellow.
    rig.inputs.SessionTime = true;
    rig.panel.Refresh();
    // Clock 675 s - RG 200 s - yellow 50 s; column 1 shows the session clock.
    EXPECT_EQ(rig.panel.Value(5), "7:05");
    EXPECT_EQ(rig.panel.Value(1), "11:15");
    // The running 100 s now count as yellow instead of green, so the remainder is again 425 s.
    s.TrackStatus = "Y";
    rig.panel.Refresh();
    EXPECT_EQ(rig.panel.Value(5), "7:05"); // 675 - RY 150 - green 100
    s.TrackStatus = "R";
    rig.panel.Refresh();
    EXPECT_EQ(rig.panel.Value(5), "8:45"); // 675 - 100 - 50
}

TEST(StatusPanel, WhiteFlagAfterCheckeredOrAnUnknownFlagKeepsCellsAndBackground)
{
    PanelRig rig;
    TSessionInfo& s = rig.Session();
    s.RunType = "P";
    s.GreenTime = 100;
    s.ElapsedSeconds = 400;
    s.LastFlagChangeElapsed = 300;
    // The cells are first filled under green, which is the state that has to survive the changes
    // below.
    rig.panel.Refresh();
    const QStringList before{rig.panel.Value(3), rig.panel.Value(4), rig.panel.Value(5)};
    s.TrackStatus = "W";
    s.LastFlag = "K";
    // A probe: if the green cell were worked out again, this value would show in it.
    s.GreenTime = 999;
    rig.panel.Refresh();
    // Only the word follows the checkered flag; the cells and the lime background stay from the
    // green refresh.
    EXPECT_EQ(rig.panel.FlagWord(), "CHECKERED");
    EXPECT_EQ((QStringList{rig.panel.Value(3), rig.panel.Value(4), rig.panel.Value(5)}), before);
    EXPECT_EQ(rig.panel.FlagBackground(), StatusColour::Lime);

    s.LastFlag = "";
    rig.panel.Refresh();
    EXPECT_EQ(rig.Session().LastFlag, "W"); // taken from the status, which is no flag row
    EXPECT_EQ(rig.panel.FlagWord(), "CHECKERED");
    EXPECT_EQ((QStringList{rig.panel.Value(3), rig.panel.Value(4), rig.panel.Value(5)}), before);
}

TEST(StatusPanel, OtherStatusesShowRoundedTimesWithoutZeroDecimals)
{
    PanelRig rig;
    TSessionInfo& s = rig.Session();
    s.RunType = "P";
    s.TrackStatus = "C";
    // 125.4 s rounds down to 2:05 and 3600.6 s up to 3601 s, shown as 1:00:01.
    s.YellowTime = 125.4;
    s.RedTime = 3600.6;
    rig.panel.Refresh();
    EXPECT_EQ(rig.panel.Value(4), "2:05");
    EXPECT_EQ(rig.panel.Value(5), "1:00:01");
}

TEST(StatusPanel, SessionStateAndReplayReplaceTheFlagWord)
{
    PanelRig rig;
    // A session state other than "In Progress" takes the place of the flag word, while the
    // background still follows the flag, here green.
    rig.Session().SessionState = "Waiting to Begin";
    rig.panel.Refresh();
    EXPECT_EQ(rig.panel.FlagWord(), "Waiting to Begin");
    EXPECT_EQ(rig.panel.FlagBackground(), StatusColour::Lime);

    rig.model.ReplayState.Active = true;
    // The replay gets its own copy of the session before its flag is changed, so the live session
    // stays green. The background then follows the replay, but the state text still comes from the
    // live session.
    rig.model.ReplayState.Session = rig.Session();
    rig.model.ReplayState.Session.TrackStatus = "Y";
    rig.panel.Refresh();
    EXPECT_EQ(rig.panel.FlagWord(), "[REPLAY] Waiting to Begin");
    EXPECT_EQ(rig.panel.FlagBackground(), StatusColour::Yellow);
    rig.Session().SessionState = "In Progress";
    // Checked after two refreshes: the replay prefix must stand there once, not build up.
    rig.panel.Refresh();
    rig.panel.Refresh();
    EXPECT_EQ(rig.panel.FlagWord(), "[REPLAY] YELLOW");
}

TEST(StatusPanel, IndyRaceUnderYellowShowsThePitState)
{
    const std::vector<std::pair<char16_t, QString>> states = {
        {u'O', "Pits OPEN"}, {u'C', "Pits CLOSED"}, {u'M', "Pits OPEN -"}, {u'P', "Pits OPEN +"}, {u'U', "YELLOW"}};
    for (const auto& [state, word] : states) {
        PanelRig rig;
        rig.Session().Series = "INDY";
        // White after yellow counts as yellow, so the pit words must appear for it too. The state
        // 'U' has no pit word and leaves "YELLOW".
        rig.Session().TrackStatus = "W";
        rig.Session().LastFlag = "Y";
        rig.Session().PitState = state;
        rig.panel.Refresh();
        EXPECT_EQ(rig.panel.FlagWord(), word);
    }
    // The pit state is set here as well, but the series is another one, so the plain flag word
    // remains.
    PanelRig other;
    other.Session().Series = "GT";
    other.Session().TrackStatus = "Y";
    other.Session().PitState = u'C';
    other.panel.Refresh();
    EXPECT_EQ(other.panel.FlagWord(), "YELLOW");
}

TEST(StatusPanel, OvalQualifyingHidesTheFlagTimes)
{
    PanelRig rig;
    // Both conditions are set: a qualifying session and an oval track. The three flag cells then
    // hold a placeholder instead of times.
    rig.Session().RunType = "Q";
    rig.model.TrackModel.Oval = true;
    rig.panel.Refresh();
    EXPECT_EQ(rig.panel.Value(3), "--.---");
    EXPECT_EQ(rig.panel.Value(4), "--.---");
    EXPECT_EQ(rig.panel.Value(5), "--.---");
}

TEST(StatusPanel, ClockTextsAreRebuiltWhenNothingIsReceived)
{
    PanelRig rig;
    TSessionInfo& s = rig.Session();
    s.StartDateTime = 46000.5;
    // 1234.5 s is 20:34.500, and 3600 - 1234.5 = 2365.5 s is 39:25.500. The stale text and the
    // rig's 600 s must both give way to these.
    s.ElapsedSeconds = 1234.5;
    s.ElapsedText = "stale";
    rig.inputs.Receiving = false;
    rig.panel.Refresh();
    EXPECT_EQ(rig.Session().ElapsedText, "20:34.500");
    EXPECT_EQ(rig.Session().TimeRemainingText, "39:25.500");
    EXPECT_EQ(rig.panel.Value(1), "20:34");

    // Under the system clock the clock texts follow this computer.
    rig.inputs.UseSystemClock = true;
    // The start at day fraction .5 is noon, so 675 s later the clock reads 12:11:15. Elapsed and
    // remaining time are taken from the same difference.
    rig.inputs.Now = 46000.5 + 0.0078125; // 675 s after the start
    rig.panel.Refresh();
    EXPECT_EQ(rig.panel.Value(0), "12:11:15");
    EXPECT_DOUBLE_EQ(rig.Session().ElapsedSeconds, 675);
    EXPECT_DOUBLE_EQ(rig.Session().RemainingSeconds, 3600 - 675);
    EXPECT_EQ(rig.panel.Value(1), "11:15");

    // While a replay file is open the feed's texts stay.
    rig.inputs.UseSystemClock = false;
    // Receiving is still false here, so the open replay file alone must stop the texts from being
    // rebuilt.
    rig.inputs.ReplayFileOpen = true;
    s.ElapsedText = "feed";
    rig.panel.Refresh();
    EXPECT_EQ(rig.Session().ElapsedText, "feed");
}

TEST(StatusPanel, NewTotalLapsPlanThePitLapsAgain)
{
    PanelRig rig;
    // Planning runs when TotalLaps differs from the panel's LastTotalLaps, and the refresh then
    // stores the new total there.
    rig.Session().TotalLaps = 40;
    rig.Session().TrackLength = 2.5;
    for (TCompetitorInfo& car : rig.model.CompetitorList) {
        car.FuelCapacity = 18;
        // 18 * 5 = 90 of distance on a tank, and 90 / 2.5 = 36 laps. The race of 40 laps is
        // longer, so a stop has to be planned.
        car.GreenEconomy = 5; // 36 laps a tank
    }
    rig.panel.Refresh();
    EXPECT_EQ(rig.panel.LastTotalLaps, 40);
    const auto planned = rig.model.CompetitorList.at(0).PlannedPitLaps;
    EXPECT_FALSE(planned.isEmpty());
    // Emptying the list makes a new planning visible: it stays empty until the total counts as new
    // again.
    rig.model.CompetitorList[0].PlannedPitLaps.clear();
    rig.panel.Refresh(); // unchanged total: nothing planned
    EXPECT_TRUE(rig.model.CompetitorList.at(0).PlannedPitLaps.isEmpty());
    rig.panel.LastTotalLaps = 0; // the race kind changed
    rig.panel.Refresh();
    EXPECT_EQ(rig.model.CompetitorList.at(0).PlannedPitLaps, planned);
}

TEST(StatusPanel, ResetLapCountsCountsEveryRecordedLapOnce)
{
    PanelRig rig;
    const QStringList statuses = {"G", "G", "Y", "Y", "G", "R", "G", "Y", "K", ""};
    // Laps are numbered from 1, so index 0 is spare and the list is one longer than the statuses.
    rig.model.LapChartOrders.resize(statuses.size() + 1);
    for (qsizetype lap = 1; lap <= statuses.size(); ++lap) {
        // Index 0 is spare here too; the leader is at 1. The second car is yellow on every lap, so
        // counting by any row but the leader's would give wrong totals.
        QList<TLapInfo> order(3);
        order[1].Number = "7";
        order[1].TrackStatus = statuses.at(lap - 1);
        order[2].Number = "12";
        order[2].TrackStatus = "Y";
        rig.model.LapChartOrders[lap] = order;
    }
    // A lap that no car completed counts for nothing.
    rig.model.LapChartOrders.append(QList<TLapInfo>(3));
    // Wrong on purpose, to show that the counts are replaced and not added to.
    rig.Session().GreenLaps = 99;
    rig.Session().YellowLaps = 99;
    rig.Session().GreenTime = 500;
    // The two questions are answered separately: flag times are kept, lap counts are rebuilt. The
    // leader's statuses hold four G and three Y; red, checkered and empty laps count for neither.
    rig.prompts.answers = {PromptAnswer::No, PromptAnswer::Yes};
    rig.panel.SetSessionDuration(3);
    EXPECT_EQ(rig.prompts.asked, (QStringList{"Reset Flag Times?", "Reset Lap Counts?"}));
    EXPECT_EQ(rig.Session().GreenLaps, 4);
    EXPECT_EQ(rig.Session().YellowLaps, 3);
    EXPECT_EQ(rig.Session().GreenTime, 500);

    // The other way round: the green time is cleared, and Cancel leaves the lap counts as they
    // were.
    rig.prompts.answers = {PromptAnswer::Yes, PromptAnswer::Cancel};
    rig.panel.SetSessionDuration(3);
    EXPECT_EQ(rig.Session().GreenTime, 0);
    EXPECT_EQ(rig.Session().GreenLaps, 4);
}

TEST(StatusPanel, FlagTimeCorrectionsKeepTheTimesAddingUp)
{
    struct Case
    {
        double lastFlagChange;
        double green, yellow, red, lastChangeAfter;
    };
    // Entered: green 1:00 (seeds the yellow default only), yellow 2:00, red 30 s; elapsed 1000 s.
    for (const Case& c : {Case{0, 1000 - 120 - 30, 120, 30, 999}, Case{800, 800 - 120 - 30, 120, 30, 800}}) {
        PanelRig rig;
        rig.Session().ElapsedSeconds = 1000;
        rig.Session().LastFlagChangeElapsed = c.lastFlagChange;
        rig.Session().GreenTime = 10;
        rig.prompts.inputs = {QString("1:00.000"), QString("2:00"), QString("30")};
        rig.panel.SetSessionDuration(5);
        // Each offered value is what the answers so far leave of the 1000 s: 1000 - 60 = 940 s is
        // 15:40, and less 120 s it is 820 s, or 13:40. Both cases offer the same values.
        EXPECT_EQ(rig.prompts.defaults, (QStringList{"10.000", "15:40.000", "13:40.000"}));
        EXPECT_DOUBLE_EQ(rig.Session().GreenTime, c.green);
        EXPECT_DOUBLE_EQ(rig.Session().YellowTime, c.yellow);
        EXPECT_DOUBLE_EQ(rig.Session().RedTime, c.red);
        EXPECT_DOUBLE_EQ(rig.Session().LastFlagChangeElapsed, c.lastChangeAfter);
    }
}

TEST(StatusPanel, UnreadableTimesAreRefusedAndTheOtherDialogsStillRun)
{
    PanelRig rig;
    TSessionInfo& s = rig.Session();
    // Ten hours in milliseconds, which the dialog offers as 10:00:00.000.
    s.StartTimeOfDay = 36000000;
    s.StartDateTime = 46000.5;
    rig.prompts.inputs = {QString("half past ten")};
    rig.panel.SetSessionDuration(1);
    EXPECT_EQ(rig.prompts.asked, QStringList{"[1] Session Start Time | Enter Session Start Time (h:mm:ss)"});
    EXPECT_EQ(rig.prompts.defaults, QStringList{"10:00:00.000"});
    // After an unreadable answer both forms of the start time must stay as they were, since they
    // describe the same moment.
    EXPECT_EQ(s.StartTimeOfDay, 36000000);
    EXPECT_EQ(s.StartDateTime, 46000.5);
    ASSERT_EQ(rig.prompts.messages.size(), 1);
    EXPECT_TRUE(rig.prompts.messages.first().contains("half past ten"));

    // A readable start time: today's date with that time of day.
    rig.inputs.Now = 46010.75;
    // With a divisor of 10 the stored unit is a tenth of a millisecond: 13:30 is 48600 s, stored
    // as 486000000. The date is the whole part of Now, 46010, and the time of day adds 13.5 / 24.
    s.TimeDivisor = 10;
    rig.prompts.inputs = {QString("13:30:00")};
    rig.panel.SetSessionDuration(1);
    EXPECT_EQ(s.StartTimeOfDay, 486000000);
    EXPECT_DOUBLE_EQ(s.StartDateTime, 46010 + 13.5 / 24);
    s.TimeDivisor = 1;

    // Duration unreadable, total laps still asked and stored; every car projected.
    rig.prompts.asked.clear();
    // The recorded texts pile up over the calls, so they are cleared before the next dialogs are
    // checked.
    rig.prompts.messages.clear();
    rig.prompts.inputs = {QString("soon"), QString("55")};
    rig.panel.SetSessionDuration(2);
    EXPECT_EQ(rig.prompts.asked, (QStringList{"[2] Session Duration | Enter Session Duration (h:mm:ss)",
                                              "[2] Session Duration | Enter Total Laps (Laps)"}));
    EXPECT_EQ(s.SessionLength, 3600);
    EXPECT_EQ(s.TotalLaps, 55);
    EXPECT_EQ(rig.prompts.messages.size(), 1);

    // A lap count that is not a whole number keeps the old one; a cancelled box changes nothing.
    rig.prompts.inputs = {QString("2:00:00"), QString("55.5")};
    rig.panel.SetSessionDuration(2);
    EXPECT_EQ(s.SessionLength, 7200);
    EXPECT_EQ(s.TotalLaps, 55);
    // The script is used up, so these dialogs are cancelled and the 7200 s must stay.
    rig.panel.SetSessionDuration(2);
    EXPECT_EQ(s.SessionLength, 7200);
}

TEST(StatusPanel, YellowLapsNeverMakeGreenLapsNegative)
{
    PanelRig rig;
    rig.Session().CurrentLap = 11;
    // Green takes the completed laps that were not yellow: 11 - 1 - 4 = 6.
    rig.prompts.inputs = {QString("4")};
    rig.panel.SetSessionDuration(4);
    EXPECT_EQ(rig.prompts.asked, QStringList{"Set Yellow Laps | Enter Number of Yellow Laps in race."});
    EXPECT_EQ(rig.Session().YellowLaps, 4);
    EXPECT_EQ(rig.Session().GreenLaps, 6);
    // More yellow laps than completed ones: 10 - 15 would be -5, so green stops at 0 while the
    // entered 15 is kept.
    rig.prompts.inputs = {QString("15")};
    rig.panel.SetSessionDuration(4);
    EXPECT_EQ(rig.Session().YellowLaps, 15);
    EXPECT_EQ(rig.Session().GreenLaps, 0);
    // Not a number, so the previous count stays.
    rig.prompts.inputs = {QString("three")};
    rig.panel.SetSessionDuration(4);
    EXPECT_EQ(rig.Session().YellowLaps, 15);
}

TEST(StatusPanel, TimeOfDayOffsetTakesWholeHoursOnly)
{
    PanelRig rig;
    rig.prompts.inputs = {QString("2")};
    // Column 0 leads to the same dialog that SetTODoffset opens directly below.
    rig.panel.SetSessionDuration(0);
    EXPECT_EQ(rig.prompts.asked, QStringList{"Time Of Day Offset | Hours to offset TOD"});
    EXPECT_EQ(rig.prompts.defaults, QStringList{"0"});
    EXPECT_EQ(rig.Session().TimeOfDayOffsetHours, 2);
    // Text, a fraction and an empty answer each leave the offset at 2. Unlike an unreadable time,
    // they are passed over without a message.
    for (const QString& answer : {QString("x"), QString("1.5"), QString("")}) {
        rig.prompts.inputs = {answer};
        rig.panel.SetTODoffset();
        EXPECT_EQ(rig.Session().TimeOfDayOffsetHours, 2) << answer.toStdString();
    }
    EXPECT_TRUE(rig.prompts.messages.isEmpty());
}

TEST(StatusPanel, HandSetFlagsChangeTheLiveTrackStatus)
{
    PanelRig rig;
    rig.panel.SetTrackStatus("Y");
    EXPECT_EQ(rig.Session().TrackStatus, "Y");
    // The status itself changes at once, but the word needs a refresh.
    rig.panel.Refresh();
    EXPECT_EQ(rig.panel.FlagWord(), "YELLOW");
    rig.panel.SetTrackStatus("G");
    rig.panel.Refresh();
    EXPECT_EQ(rig.panel.FlagWord(), "GREEN");
}

TEST(StatusPanel, FollowsAGeneratedRaceToTheFlag)
{
    RaceFeedSettings settings;
    // 0.35 hours is 21 minutes, long enough at about 40 s a lap for the race to reach green,
    // yellow and the checkered flag.
    settings.cars = 8;
    settings.hours = 0.35; // yellows fall clear of the first and last five minutes
    settings.baseLapMs = 40000;
    settings.lines = 6;
    settings.sections = 4;
    settings.yellowsPerHour = 3;
    settings.pitEveryMinutes = 0;
    std::unique_ptr<StatusPanelModel> panel;
    StatusPanelInputs inputs;
    inputs.TimeDistanceRace = true;
    inputs.Receiving = true;
    QSet<QString> words;
    int lines = 0;
    int refreshes = 0;
    QString lastStatus;
    // The panel as last refreshed under the chequered flag.
    QString finalCell;
    int32_t finalLeaderLaps = -1, finalTotal = -1, finalToGo = -1;
    ReplayGeneratedRace(settings, [&](RaceModel& model, std::string_view) {
        // The model is first reachable inside the callback, so the panel is made on the first call
        // and kept for the rest of the race.
        if (!panel) {
            panel = std::make_unique<StatusPanelModel>(model);
            panel->hooks.inputs = [&] { return inputs; };
        }
        const bool checkered = model.CurrentSession.TrackStatus.startsWith('K');
        const bool flagChanged = model.CurrentSession.TrackStatus != lastStatus;
        lastStatus = model.CurrentSession.TrackStatus;
        // Refreshes on every 40th line, at each change of flag and on every line under the
        // checkered flag, so that a short flag period is not skipped. The counter stands first in
        // the condition so that it advances on every line.
        if (++lines % 40 != 0 && !checkered && !flagChanged)
            return true;
        panel->Refresh();
        ++refreshes;
        const TSessionInfo& s = model.CurrentSession;
        words.insert(panel->FlagWord());
        EXPECT_EQ(panel->Value(0), s.TimeOfDayText);
        EXPECT_GE(s.GreenLaps, 0);
        EXPECT_FALSE(panel->Value(2).isEmpty());
        // The refresh has just run, so the total it last planned for must equal the session's.
        EXPECT_EQ(panel->LastTotalLaps, s.TotalLaps);
        // Under a running green the word is certain, and as this is a race the yellow cell holds
        // laps, not a time.
        if (s.TrackStatus.startsWith('G') && s.SessionState == "In Progress") {
            EXPECT_EQ(panel->FlagWord(), "GREEN");
            EXPECT_EQ(panel->Value(4), QString::number(s.YellowLaps) + " L");
        }
        // Needs at least one car behind index 0. Each refresh overwrites the values, so those of
        // the last one remain for the checks after the race.
        if (checkered && model.MainOrder.size() > 1) {
            finalCell = panel->Value(2);
            finalLeaderLaps = model.CompetitorList.at(model.MainOrder.at(1).CompetitorIndex).Laps;
            finalTotal = s.TotalLaps;
            finalToGo = s.LapsToGo;
        }
        return true;
    });
    // Guards the checks below: with too few refreshes, the collected words would say little about
    // the race.
    ASSERT_GT(refreshes, 10);
    EXPECT_TRUE(words.contains("GREEN"));
    EXPECT_TRUE(words.contains("YELLOW")) << words.values().join(",").toStdString();
    EXPECT_TRUE(words.contains("CHECKERED"));

    // Under the chequered flag the leader's laps are the race's laps, none to go.
    ASSERT_GT(finalLeaderLaps, 0);
    // A leader with 30 laps, for example, must give "*0 / 30*", the same rule as in the checkered
    // row of the table test.
    EXPECT_EQ(finalCell, "*0 / " + QString::number(finalLeaderLaps) + "*");
    EXPECT_EQ(finalTotal, finalLeaderLaps);
    EXPECT_EQ(finalToGo, 0);
}
