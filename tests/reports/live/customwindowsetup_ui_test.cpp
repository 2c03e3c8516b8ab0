/*
 * Drives the custom clock window through its menu, with scripted answers in place of the dialogs.
 * A rig holds a model, a settings file in a sandbox, a manual tick clock and the window; a test
 * queues answers, clicks an item, and then reads the window's fields, label and title. Values put
 * into the live session reach the clock only after the views are refreshed, which the rig's tick
 * does before it runs the display timer. The later tests cover saving and loading of sections, the
 * window's look, and its link to the track map, for which a plain widget stands in.
 */
#include <gtest/gtest.h>

#include "app/core/layouttemplates.h"
#include "app/core/settingstestsupport.h"
#include "model/racemodel.h"
#include "reports/live/customwindow.h"
#include "shared/inifile.h"
#include "shared/optionset.h"
#include "shared/platform/svatimer.h"
#include "shared/timetext.h"
#include "support/manualtickclock.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <chrono>
#include <map>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The prompts of a window, answered by caption (any other prompt takes its proposal) and recorded
// as "caption=proposal"; the messages recorded.
struct ScriptedPrompts
{
    std::map<QString, QStringList> answers; // caption -> answers in turn
    QStringList asked;
    QStringList messages;
    QList<QColor> colours; // the colour dialog's answers in turn
    // The handlers capture this, so the object has to stay where it was made. They are declared
    // after the lists they fill and are therefore destroyed first.
    ScopedDialogHandlers dialogs{DialogHandlers{[this](const QString& text, MessageIcon) { messages.append(text); },
                                                [this](const QString& caption, const QString&, const QString& value) {
                                                    asked.append(caption + QLatin1Char('=') + value);
                                                    // The lookup creates an empty queue for a caption
                                                    // without answers, and an empty queue means that the
                                                    // proposal is accepted. An answer is used up by one
                                                    // prompt, so a repeated prompt gets the next in
                                                    // line.
                                                    QStringList& queue = answers[caption];
                                                    return queue.isEmpty() ? value : queue.takeFirst();
                                                },
                                                {}}};
    QList<QColor> offered; // the colour each colour dialog opened on
    ScopedPickDialogHandlers picks{PickDialogHandlers{{},
                                                      [this](const QColor& initial) -> std::optional<QColor> {
                                                          // Recorded before the answer is chosen, so cancelled
                                                          // dialogs are counted as well.
                                                          offered.append(initial);
                                                          // No colour left in the list stands for a cancelled
                                                          // dialog.
                                                          if (colours.isEmpty())
                                                              return std::nullopt;
                                                          return colours.takeFirst();
                                                      },
                                                      {},
                                                      {}}};
    // Replaces whatever is still queued for the caption instead of adding to it.
    void Answer(const char* caption, QStringList texts) { answers[QString::fromLatin1(caption)] = std::move(texts); }
};

// A custom window over a model of its own, its settings file in a temporary data folder.
struct ClockRig
{
    SettingsSandbox box;
    std::shared_ptr<ManualTickClock> clock = std::make_shared<ManualTickClock>();
    // Make uses box and clock, so both have to be declared above this member.
    std::unique_ptr<TfrmCustomWindow> window = Make(0);
    QWidget map; // the track map's image

    // The model, settings file and map image are set here whatever the caller passes; other
    // services, such as dockTarget, are kept. Windows made by one rig share these and the tick
    // clock, so a second window can read what the first one saved.
    std::unique_ptr<TfrmCustomWindow> Make(int number, CustomWindowServices services = {})
    {
        services.Model = &box.model;
        services.settingsFile = [this] { return box.folders.SettingsFile(); };
        services.trackMapImage = [this] { return &map; };
        StartupWindowEntry entry;
        entry.ClassName = QStringLiteral("TfrmCustomWindow");
        // The number in the object name goes with the window's own settings section:
        // frmCustomWindow_0 saves into Clock_0.
        entry.ObjectName = QStringLiteral("frmCustomWindow_") + QString::number(number);
        return std::make_unique<TfrmCustomWindow>(entry, AnalysisFrameServices(), std::move(services), nullptr, clock);
    }
    TSessionInfo& Live() { return box.model.CurrentSession; }
    void Click(const char* item) { window->Item(QString::fromLatin1(item))->trigger(); }
    void Tick()
    {
        // Copies the live session into the view first, as the clock reads the view and would
        // otherwise show old values.
        PointViews(box.model);
        window->tmrDisplayTimer();
    }
    QString Text() const { return window->labClock->text(); }
};

} // namespace

TEST(CustomWindowSetup, CountdownToTakesATimeOfDayOrAnElapsedTarget)
{
    struct Case
    {
        const char* answer;
        // Two forms of a countdown: a known target has the offset -1, while an elapsed one has the
        // target 0 and holds its length in the offset until the session starts.
        double target;  // days
        int32_t offset; // ms
    };
    // 1:30:00 is 5400 s, or 5400000 ms. Lower-case "pm" does not name a time of day, so that
    // answer takes the elapsed path; its offset is compared with TimeTextToMs, which pins the path
    // and not a number.
    const Case cases[] = {
        {"2:30:00 PM", 14.5 / 24, -1},
        {"1:30:00", 0, 5400000},
        {"2:30:00 pm", 0, TimeTextToMs(QStringLiteral("2:30:00 pm"))},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so that no target or offset is left over from the one before.
        ClockRig rig;
        ScriptedPrompts prompts;
        prompts.Answer("Countdown to..", {QString::fromLatin1(c.answer)});
        rig.Click("mnuCountdownTo");
        EXPECT_EQ(rig.window->ClockType(), ClockKind::CountdownTo);
        EXPECT_NEAR(rig.window->Fields.TargetTime, c.target, 1e-9) << c.answer;
        EXPECT_EQ(rig.window->Fields.StartOffset, c.offset) << c.answer;
        // The title prompt proposes the caption just set.
        EXPECT_TRUE(prompts.asked.contains(QStringLiteral("Title=Countdown to ") + QString::fromLatin1(c.answer)));
        EXPECT_TRUE(prompts.messages.isEmpty());
    }
    // The elapsed target waits for the session start, then counts down to start + 1 h 30 min.
    ClockRig rig;
    ScriptedPrompts prompts;
    prompts.Answer("Countdown to..", {QStringLiteral("1:30:00")});
    rig.Click("mnuCountdownTo");
    rig.Tick();
    EXPECT_EQ(rig.Text(), QStringLiteral("1:30:00"));
    // Noon of day 46373. The tick adds the 1.5 h, giving 46373.5625, and sets the offset back to
    // -1, which marks the target as known from then on.
    rig.Live().StartDateTime = 46373.5;
    rig.Tick();
    EXPECT_NEAR(rig.window->Fields.TargetTime, 46373.5 + 1.5 / 24, 1e-9);
    EXPECT_EQ(rig.window->Fields.StartOffset, -1);
    // An unreadable time of day.
    prompts.Answer("Countdown to..", {QStringLiteral("25:99 PM")});
    rig.Click("mnuCountdownTo");
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Error setting Target Time, please re-enter")});
}

TEST(CustomWindowSetup, CountDownFromCountsFromTheMomentOfConfirmation)
{
    ClockRig rig;
    ScriptedPrompts prompts;
    rig.Live().TimeOfDayText = QStringLiteral("10:00:00");
    prompts.Answer("Countdown from..", {QStringLiteral("0:05:00")});
    rig.Click("mnuCountDownFrom");
    // 10:00:00 is 36000 s and five minutes are 300 s, so the target is 36300 s as a fraction of a
    // day, without a date.
    EXPECT_NEAR(rig.window->Fields.TargetTime, (36000 + 300) / 86400.0, 1e-9);
    rig.Tick();
    EXPECT_EQ(rig.Text(), QStringLiteral("5:00"));
    rig.Live().TimeOfDayText = QStringLiteral("10:01:00");
    rig.Tick();
    EXPECT_EQ(rig.Text(), QStringLiteral("4:00"));
    // Shift + release asks again, proposing the time still to run; a bad answer is reported.
    prompts.Answer("Countdown from..", {QStringLiteral("nonsense")});
    // The clock has run for one minute by now, so the proposal is 4:00 and not the 5:00 first
    // entered.
    QTest::mouseRelease(rig.window.get(), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(prompts.asked.contains(QStringLiteral("Countdown from..=00:04:00.000")));
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Error setting Countdown Clock, please re-enter")});
    // Without Shift nothing is asked.
    const qsizetype asked = prompts.asked.size();
    QTest::mouseRelease(rig.window.get(), Qt::LeftButton);
    EXPECT_EQ(prompts.asked.size(), asked);
}

TEST(CustomWindowSetup, PenaltyProposesByTheSessionCodeAndStartsAtGreen)
{
    // No answers are queued, so the prompt takes its own proposal, and the first recorded entry
    // shows what was proposed for the session code.
    for (const auto& [code, proposal] : {std::pair{"AB1", "4:00"}, {"A", "8:00"}, {"RX", "8:00"}}) {
        ClockRig rig;
        ScriptedPrompts prompts;
        rig.Live().SessionCode = QString::fromLatin1(code);
        rig.Live().TrackStatus = QStringLiteral("G");
        rig.Live().TimeOfDayText = QStringLiteral("10:00:00");
        rig.Click("mnuPenaltyClock");
        EXPECT_EQ(prompts.asked.value(0), QStringLiteral("Penalty Clock=") + QLatin1String(proposal)) << code;
    }

    ClockRig rig;
    ScriptedPrompts prompts;
    // Showing the window starts its display timer, which has to end the wait by itself further
    // down.
    rig.window->show();
    rig.Live().TrackStatus = QStringLiteral("Y");
    rig.Live().TimeOfDayText = QStringLiteral("10:00:00");
    prompts.Answer("Penalty Clock", {QStringLiteral("4:00")});
    rig.Click("mnuPenaltyClock");
    EXPECT_TRUE(rig.window->PenaltyWaiting());
    EXPECT_EQ(rig.window->windowTitle(), QStringLiteral("Penalty Clock - WAITING FOR GREEN"));
    // The 100 ms tick checks the track; under yellow it keeps waiting and shows the answer.
    rig.Tick();
    EXPECT_TRUE(rig.window->PenaltyWaiting());
    EXPECT_EQ(rig.Text(), QStringLiteral("4:00"));
    EXPECT_EQ(rig.window->windowTitle(), QStringLiteral("Penalty Clock - WAITING FOR GREEN"));
    rig.Live().TrackStatus = QStringLiteral("G");
    rig.Live().TimeOfDayText = QStringLiteral("*10:01:00*");
    // Only the view is refreshed here. rig.Tick() would end the wait directly and would not show
    // that the window's own timer does it.
    PointViews(rig.box.model);
    // The display timer's next ticks (however many periods the timer's worker has armed so far).
    ASSERT_TRUE(ProcessEventsUntil([&] {
        rig.clock->Advance(100ms);
        return !rig.window->PenaltyWaiting();
    }));
    EXPECT_EQ(rig.window->windowTitle(), QStringLiteral("Penalty Clock - started at: 10:01:00"));
    // The penalty runs from the green at 10:01:00, not from the answer at 10:00:00: 36060 + 240 =
    // 36300 s. The asterisks around the time are ignored.
    EXPECT_NEAR(rig.window->Fields.TargetTime, (36060 + 240) / 86400.0, 1e-9);
    rig.Tick();
    EXPECT_EQ(rig.Text(), QStringLiteral("4:00"));
}

TEST(CustomWindowSetup, ASecondPenaltyClickOrClosingLeavesNoWaitBehind)
{
    ClockRig rig;
    ScriptedPrompts prompts;
    rig.window->show();
    rig.Live().TrackStatus = QStringLiteral("Y");
    rig.Live().TimeOfDayText = QStringLiteral("10:00:00");
    // One answer for each of the two clicks below.
    prompts.Answer("Penalty Clock", {QStringLiteral("4:00"), QStringLiteral("2:00")});
    rig.Click("mnuPenaltyClock");
    rig.Click("mnuPenaltyClock"); // replaces the first wait
    EXPECT_TRUE(rig.window->PenaltyWaiting());
    rig.Live().TrackStatus = QStringLiteral("G");
    rig.Tick();
    // 36000 + 120 s comes from the second answer, 2:00. Had the first wait survived, its 4:00
    // would have given 36240 s.
    EXPECT_NEAR(rig.window->Fields.TargetTime, (36000 + 120) / 86400.0, 1e-9);

    prompts.Answer("Penalty Clock", {QStringLiteral("3:00")});
    // Back to yellow, since under green the penalty would start at once and there would be no wait
    // to end.
    rig.Live().TrackStatus = QStringLiteral("Y");
    rig.Click("mnuPenaltyClock");
    ASSERT_TRUE(rig.window->PenaltyWaiting());
    rig.Click("mnuExit"); // hiding ends the wait
    EXPECT_FALSE(rig.window->PenaltyWaiting());
    EXPECT_FALSE(rig.window->Timer().Enabled());
}

TEST(CustomWindowSetup, KindsSetTheirColoursCaptionsAndAskWhatTheyNeed)
{
    ClockRig rig;
    ScriptedPrompts prompts;
    rig.Click("mnuRedTime");
    EXPECT_EQ(rig.window->windowTitle(), QStringLiteral("Red"));
    // The Window role is the label's background.
    EXPECT_EQ(rig.window->labClock->palette().color(QPalette::Window), QColor(Qt::red));

    // The session length, asked while it is 0.
    prompts.Answer("Session Duration", {QStringLiteral("1:00:00")});
    rig.Click("mnuTimeToGo");
    // The answer goes into the live session in seconds. The second click finds a length other than
    // 0 and does not ask again, which leaves one recorded prompt.
    EXPECT_EQ(rig.Live().SessionLength, 3600);
    rig.Click("mnuTimeToGo");
    EXPECT_EQ(prompts.asked.filter(QStringLiteral("Session Duration")).size(), 1);

    // The pit launch timer's two times.
    rig.box.model.ReferenceCompetitor.Number = QStringLiteral("7");
    prompts.Answer("Minimum REQUIRED Pit Stop Time", {QStringLiteral("45")});
    prompts.Answer("Pit Box To Pit Out Time", {QStringLiteral("12")});
    rig.Click("mnuPitLaunchTimer");
    // The times are typed in seconds and kept in milliseconds, so 45 becomes 45000, while the
    // title shows them as seconds.
    EXPECT_EQ(rig.window->Fields.MinimumPitTime, 45000);
    EXPECT_EQ(rig.window->Fields.BoxToOutTime, 12000);
    EXPECT_EQ(rig.window->windowTitle(), QStringLiteral("Leave Pit Box Timer for Car #7, Pit Time:45, Box To Out:12"));

    // Guaranteed green without a green time so far asks only for the amount.
    prompts.Answer("Guaranteed Green Time", {QStringLiteral("10:00")});
    rig.Click("mnuGuaranteedGreenTime");
    EXPECT_EQ(rig.window->Fields.StartOffset, 0);
    // 10:00 is 600 s, kept as 600000 ms; the title shows the seconds.
    EXPECT_EQ(rig.window->Fields.GuaranteedGreen, 600000);
    EXPECT_TRUE(prompts.asked.filter(QStringLiteral("Reset Green Time")).isEmpty());
    EXPECT_EQ(rig.window->windowTitle(), QStringLiteral("Guaranteed Green Time 600"));

    // "Set Average Laptime" only with "Team Laps To Go".
    EXPECT_FALSE(rig.window->Item(QStringLiteral("mnuSetAverageLaptime"))->isVisible());
    rig.Click("mnuTeamLapsToGo");
    EXPECT_TRUE(rig.window->Item(QStringLiteral("mnuSetAverageLaptime"))->isVisible());
}

// A countdown under a black stage with black text keeps the text legible.
TEST(CustomWindowSetup, AStageAsDarkAsTheTextKeepsTheTextLegible)
{
    ClockRig rig;
    ScriptedPrompts prompts;
    rig.Live().TimeOfDayText = QStringLiteral("10:00:00");
    prompts.Answer("Countdown from..", {QStringLiteral("0:05:00")});
    rig.Click("mnuCountDownFrom");
    // With 300 s left the countdown is inside the stage at 600, so the next tick takes its black
    // as the background. The text colour must then be changed to a light one.
    rig.window->Fields.Stages = {{600, RgbColour(0, 0, 0)}};
    rig.Tick();
    ASSERT_EQ(rig.Text(), QStringLiteral("5:00"));
    const QPalette colours = rig.window->labClock->palette();
    EXPECT_EQ(colours.color(QPalette::Window), QColor(Qt::black));
    EXPECT_GT(colours.color(QPalette::WindowText).lightness(), 128);
}

TEST(CustomWindowSetup, SetAverageLaptimeRunsTheMainWindowsOverride)
{
    ClockRig rig;
    int overrides = 0;
    CustomWindowServices services;
    // Only counts the calls: the clock hands the work to this service and computes no average
    // here.
    services.overrideAverageLaptime = [&] { ++overrides; };
    // The window has to be made anew, because its services are given to it at construction.
    rig.window = rig.Make(0, services);
    rig.Click("mnuTeamLapsToGo");
    rig.Click("mnuSetAverageLaptime");
    EXPECT_EQ(overrides, 1);
}

TEST(CustomWindowSetup, StageCountsThatAreNoNumberOrNegativeLeaveTheStages)
{
    ClockRig rig;
    ScriptedPrompts prompts;
    const QList<ClockStage> before{{60, RgbColour(255, 255, 0)}};
    rig.window->Fields.Stages = before;
    // One text that is no number, one count below 0 and one above 20.
    for (const char* refused : {"x", "-1", "21"}) {
        // The comparison below is with the whole list, so messages of the previous round must be
        // gone.
        prompts.messages.clear();
        prompts.Answer("Set Number of Color Stages", {QString::fromLatin1(refused)});
        rig.Click("mnuSetNumberofStages");
        EXPECT_EQ(prompts.messages,
                  QStringList{QLatin1Char('"') + QLatin1String(refused) +
                              QStringLiteral("\" is not a valid number of stages. Please try again.")});
        // A refused count must leave the existing stage as it was, not clear or shorten the list.
        EXPECT_EQ(rig.window->Fields.Stages, before);
    }
    // Two stages, each with its time and colour (a cancelled colour keeps the stage's own).
    prompts.Answer("Set Number of Color Stages", {QStringLiteral("2")});
    // The blanks around the number are ignored. Stage 1 exists already and so proposes its time of
    // 60.
    prompts.Answer("Stage 1", {QStringLiteral(" 30 ")});
    prompts.Answer("Stage 2", {QStringLiteral("120")});
    // One colour for two dialogs: the first stage gets red and the second dialog is cancelled.
    prompts.colours = {QColor(Qt::red)};
    rig.Click("mnuSetNumberofStages");
    EXPECT_TRUE(prompts.asked.contains(QStringLiteral("Stage 1=60")));
    // The new second stage opened the dialog on the window's colour and keeps it when cancelled.
    const uint32_t own = rig.window->Fields.BaseColour;
    // With a base colour of 0 the comparison below could also pass for a stage whose colour was
    // never set.
    ASSERT_NE(own, 0u);
    EXPECT_EQ(rig.window->Fields.Stages, (QList<ClockStage>{{30, RgbColour(255, 0, 0)}, {120, own}}));
    EXPECT_EQ(prompts.offered.value(1), ColourToQColor(own));
    prompts.Answer("Set Number of Color Stages", {QStringLiteral("0")});
    rig.Click("mnuSetNumberofStages");
    EXPECT_TRUE(rig.window->Fields.Stages.isEmpty());
}

TEST(CustomWindowSettings, ANewWindowTakesTheDefaultClockButNoStages)
{
    ClockRig rig;
    // The section "Clock" holds the defaults for new windows, as opposed to a window's own
    // "Clock_0". Red is in the lowest byte of a colour, so Color=255 is pure red. The link and the
    // two stages are written on purpose, to show that a new window does not take them over.
    ASSERT_TRUE(SettingsFolders::Write(rig.box.folders.SettingsFile(),
                                       "[Clock]\nWidth=321\nHeight=123\nColor=255\nFontColor=16777215\nAlphaValue=128\n"
                                       "Title=Pit wall\nmnuGreenTime=0\nmnuElapsedTime=1\nmnuLinkToTrackMap=1\n"
                                       "HideBorder=0\nStages=2\nStage_0_Time=5\nStage_0_Color=255\n"));
    rig.window->LoadSettings(IniFile(rig.box.folders.SettingsFile()), QStringLiteral("Clock"));
    EXPECT_EQ(rig.window->size(), QSize(321, 123));
    EXPECT_EQ(rig.window->windowTitle(), QStringLiteral("Pit wall"));
    EXPECT_EQ(rig.window->AlphaValue(), 128);
    EXPECT_EQ(rig.window->Fields.BaseColour, RgbColour(255, 0, 0));
    // The kind is the menu item stored as 1; mnuGreenTime=0 is passed over.
    EXPECT_EQ(rig.window->ClockType(), ClockKind::ElapsedTime);
    EXPECT_TRUE(rig.window->Fields.Stages.isEmpty());
    EXPECT_FALSE(rig.window->Checked(QStringLiteral("mnuLinktoTrackMap")));
    // Applying the kind saved the window into its own section.
    const IniFile saved(rig.box.folders.SettingsFile());
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Clock_0"), QStringLiteral("Width"), 0), 321);
    EXPECT_TRUE(saved.ReadBool(QStringLiteral("Clock_0"), QStringLiteral("mnuElapsedTime"), false));
}

TEST(CustomWindowSettings, AWindowReadsBackItsOwnSectionWithStages)
{
    ClockRig rig;
    rig.window->resize(250, 90);
    rig.window->SetAlphaValue(200);
    rig.window->Fields.Stages = {{30, RgbColour(255, 0, 0)}, {90, RgbColour(255, 255, 0)}};
    // Three different channel values, so a mix-up of their order while saving or loading would
    // show.
    rig.window->WFNTB = RgbColour(1, 2, 3);
    rig.Click("mnuWeather");
    IniFile ini(rig.box.folders.SettingsFile());
    // The section name decides the window's number: saving to Clock_4 sets Tag to 4.
    ASSERT_TRUE(rig.window->SaveSettings(ini, QStringLiteral("Clock_4"), nullptr));
    EXPECT_EQ(rig.window->Tag, 4);

    // A second window on the same settings, so everything compared below came through the section
    // and not from the first window's state.
    auto again = rig.Make(4);
    again->LoadSettings(ini, QStringLiteral("Clock_4"));
    EXPECT_EQ(again->size(), QSize(250, 90));
    EXPECT_EQ(again->AlphaValue(), 200);
    EXPECT_EQ(again->ClockType(), ClockKind::Weather);
    EXPECT_EQ(again->Fields.Stages, rig.window->Fields.Stages);
    EXPECT_EQ(again->WFNTB, RgbColour(1, 2, 3));
}

TEST(CustomWindowSettings, CountdownKindsKeepOnlyTheirStagesAndEqualColoursAreDropped)
{
    ClockRig rig;
    IniFile ini(rig.box.folders.SettingsFile());
    // An entry from an earlier save. It must be gone afterwards: a countdown kind keeps nothing in
    // its section but the stages, as the exact key list shows.
    ini.WriteInteger(QStringLiteral("Clock_0"), QStringLiteral("Top"), 5);
    rig.window->Fields.Stages = {{60, RgbColour(255, 255, 0)}};
    // Sets the kind directly, so no target prompt comes up; this test has no scripted answers.
    rig.window->SetClockType(ClockKind::CountdownTo);
    rig.window->SaveSettings(ini, QStringLiteral("Clock_0"), nullptr);
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Clock_0")),
              (QStringList{QStringLiteral("Stages"), QStringLiteral("Stage_0_Time"), QStringLiteral("Stage_0_Color")}));

    // "WFNTB" equal to "Color" goes on the next save; a different "CFNTB" stays.
    ClockRig other;
    IniFile read(other.box.folders.SettingsFile());
    read.WriteInteger(QStringLiteral("Clock_0"), QStringLiteral("Color"), int(RgbColour(0, 0, 255)));
    read.WriteInteger(QStringLiteral("Clock_0"), QStringLiteral("FontColor"), int(RgbColour(255, 255, 255)));
    read.WriteInteger(QStringLiteral("Clock_0"), QStringLiteral("WFNTB"), int(RgbColour(0, 0, 255)));
    // Differs from both the background and the font colour, so it carries something of its own and
    // has to survive the save.
    read.WriteInteger(QStringLiteral("Clock_0"), QStringLiteral("CFNTB"), int(RgbColour(9, 9, 9)));
    other.window->LoadSettings(read, QStringLiteral("Clock_0"));
    other.window->SaveSettings(read, QStringLiteral("Clock_0"), nullptr);
    EXPECT_FALSE(read.ValueExists(QStringLiteral("Clock_0"), QStringLiteral("WFNTB")));
    EXPECT_EQ(read.ReadInteger(QStringLiteral("Clock_0"), QStringLiteral("CFNTB"), 0), int(RgbColour(9, 9, 9)));
    EXPECT_EQ(read.ReadInteger(QStringLiteral("Clock_0"), QStringLiteral("Color"), 0), int(RgbColour(0, 0, 255)));
}

TEST(CustomWindowSettings, ATemplateNumbersTheVisibleWindows)
{
    ClockRig rig;
    OptionSet options;
    LayoutTemplates templates{rig.box.settings, rig.box.model, options, rig.box.windows};
    std::unique_ptr<TfrmCustomWindow> windows[] = {rig.Make(0), rig.Make(1), rig.Make(2)};
    for (int i = 0; i < 3; ++i) {
        rig.box.windows.AddToGroup(WindowGroup::CustomWindows, windows[i].get());
        // The middle window is hidden, which leaves a gap in the numbers that the template has to
        // close.
        windows[i]->setVisible(i != 1);
    }
    windows[2]->setWindowTitle(QStringLiteral("third"));
    const QString file = DataFolder + QStringLiteral("corvalo_Mine.ini");
    // Takes the place of the file dialog and names the template file.
    templates.steps.chooseTemplateToSave = [&](const QString&) { return file; };
    ASSERT_TRUE(templates.SaveTemplate(TemplateSender::SaveCommand));

    const IniFile saved(file);
    EXPECT_TRUE(saved.SectionExists(QStringLiteral("Clock_0")));
    // The third window moves up to number 1, since the hidden one is skipped. The template then
    // has the sections Clock_0 and Clock_1 and the count 2, with no Clock_2.
    EXPECT_EQ(saved.ReadString(QStringLiteral("Clock_1"), QStringLiteral("Title"), QString()), QStringLiteral("third"));
    EXPECT_FALSE(saved.SectionExists(QStringLiteral("Clock_2")));
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Clock"), QStringLiteral("Number"), 0), 2);
    EXPECT_EQ(windows[2]->Tag, 1);
    // Its own saves go to its new number.
    windows[2]->SaveSettings();
    EXPECT_TRUE(IniFile(rig.box.folders.SettingsFile()).SectionExists(QStringLiteral("Clock_1")));
}

TEST(CustomWindowLook, TransparencyIsKeptWithinTenAnd255)
{
    ClockRig rig;
    ScriptedPrompts prompts;
    // 3 % of 255 is 7.65 and is raised to 10, 150 % is cut to 255, and 50 % is 127.5, rounded to
    // 128.
    for (const auto& [answer, alpha] : {std::pair{"3", 10}, {"150", 255}, {"50", 128}}) {
        prompts.Answer("Transparency", {QString::fromLatin1(answer)});
        rig.Click("mnuTransparency");
        EXPECT_EQ(rig.window->AlphaValue(), alpha) << answer;
        // The tolerance is wider than one alpha step, which is 1 / 255 or about 0.004.
        EXPECT_NEAR(rig.window->windowOpacity(), alpha / 255.0, 0.01);
    }
    // The first proposal is the opaque window the rig starts with, given in percent.
    EXPECT_TRUE(prompts.asked.contains(QStringLiteral("Transparency=100")));
    prompts.Answer("Transparency", {QStringLiteral("half")});
    rig.Click("mnuTransparency");
    // 128 is left from the last round above: text that is no number changes nothing and brings up
    // one message.
    EXPECT_EQ(rig.window->AlphaValue(), 128);
    EXPECT_EQ(prompts.messages.size(), 1);
}

TEST(CustomWindowLook, ColourAndFontComeFromTheirDialogs)
{
    ClockRig rig;
    ScriptedPrompts prompts;
    prompts.colours = {QColor(0, 0, 128)};
    rig.Click("mnuColor");
    EXPECT_EQ(rig.window->Fields.BaseColour, RgbColour(0, 0, 128));
    // Dark background: the text turns light.
    EXPECT_EQ(rig.window->labClock->palette().color(QPalette::WindowText).lightness() > 128, true);

    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPointSize(40);
    PickDialogHandlers fontDialog;
    // Answers the font dialog with the chosen font, while the colour handler below stands for a
    // cancelled dialog.
    fontDialog.font = [&](const QFont&) { return std::optional<QFont>(chosen); };
    fontDialog.colour = [](const QColor&) { return std::optional<QColor>(); };
    ScopedPickDialogHandlers fonts(std::move(fontDialog));
    // Larger than one line of the chosen font needs, so that the window visibly shrinks when it is
    // fitted to the digits.
    rig.window->resize(600, 300);
    rig.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window.get()));
    rig.Click("mnuFont");
    // Around one line of "00:00:00".
    EXPECT_LT(rig.window->height(), 300);
    EXPECT_LT(rig.window->width(), 600);
    // Choosing the font also saves the window; no SaveSettings call is made here.
    EXPECT_EQ(IniFile(rig.box.folders.SettingsFile()).ReadString(QStringLiteral("Clock_0"), QStringLiteral("Font"), {}),
              chosen.family());
}

TEST(CustomWindowLook, HidingAndShowingBordersKeepsTheDigitsInPlace)
{
    ClockRig rig;
    rig.window->move(200, 150);
    rig.window->resize(300, 100);
    rig.window->show();
    // The screen position of the digits is only settled once the window is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window.get()));
    const QPoint digits = rig.window->labClock->mapToGlobal(QPoint(0, 0));
    const QSize client = rig.window->size();
    // Each click toggles the item, so the first round hides the borders and the second brings them
    // back.
    for (const bool hidden : {true, false}) {
        rig.Click("mnuHideBorders");
        QCoreApplication::processEvents();
        EXPECT_EQ(rig.window->Checked(QStringLiteral("mnuHideBorders")), hidden);
        EXPECT_EQ(rig.window->windowFlags().testFlag(Qt::FramelessWindowHint), hidden);
        // Qt hides a widget when its window flags change, so the window has to be shown again
        // after the switch.
        EXPECT_TRUE(rig.window->isVisible());
        EXPECT_EQ(rig.window->labClock->mapToGlobal(QPoint(0, 0)), digits);
        EXPECT_EQ(rig.window->size(), client);
    }
}

TEST(CustomWindowLink, ALinkedWindowKeepsItsOffsetToTheMap)
{
    ClockRig rig;
    rig.map.move(100, 100);
    rig.map.resize(200, 200);
    rig.map.show();
    rig.window->move(400, 300);
    rig.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window.get()));
    rig.Click("mnuLinktoTrackMap");
    const QPoint offset(rig.window->RelativeX, rig.window->RelativeY);
    // The offset is the map's origin minus the window's, here about (-300, -200) before any frame
    // widths.
    EXPECT_EQ(offset, rig.map.mapToGlobal(QPoint(0, 0)) - rig.window->mapToGlobal(QPoint(0, 0)));

    rig.map.move(150, 130);
    ASSERT_TRUE(ProcessEventsUntil([&] { return rig.map.pos() == QPoint(150, 130); }));
    // The map is a plain widget in this rig, so the test itself has to tell the window that the
    // map has moved.
    rig.window->FollowTrackMap();
    // The map went from (100, 100) to (150, 130), so the window moves by (50, 30) as well.
    ASSERT_TRUE(ProcessEventsUntil([&] { return rig.window->pos() == QPoint(450, 330); }));
    // Following the map must not store a new offset, or small errors could add up from move to
    // move.
    EXPECT_EQ(QPoint(rig.window->RelativeX, rig.window->RelativeY), offset);

    // Not linked: it stays.
    rig.Click("mnuLinktoTrackMap");
    rig.map.move(0, 0);
    rig.window->FollowTrackMap();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.window->pos(), QPoint(450, 330));
}

TEST(CustomWindowLink, ADockedWindowSitsInTheMapAndUnDocksFloating)
{
    ClockRig rig;
    // Declared after rig and so destroyed before it. A Qt parent deletes its children, so the
    // window must have left this widget by the end of the test, or rig.window would delete it a
    // second time; the mnuUnDock click takes it out.
    QWidget target;
    CustomWindowServices services;
    services.dockTarget = [&] { return &target; };
    rig.window = rig.Make(0, services);
    IniFile ini(rig.box.folders.SettingsFile());
    // The stored flag is enough: loading the section puts the window into the dock target.
    ini.WriteBool(QStringLiteral("Clock_0"), QStringLiteral("Docked"), true);
    ini.WriteBool(QStringLiteral("Clock_0"), QStringLiteral("mnuTimeOfDay"), true);
    rig.window->LoadSettings(ini, QStringLiteral("Clock_0"));
    EXPECT_EQ(rig.window->parentWidget(), &target);
    EXPECT_FALSE(rig.window->isWindow());
    EXPECT_TRUE(rig.window->Item(QStringLiteral("mnuUnDock"))->isVisible());

    // Undocking must clear this tick, so the floating window comes out with its borders.
    rig.window->SetChecked(QStringLiteral("mnuHideBorders"), true);
    rig.Click("mnuUnDock");
    EXPECT_TRUE(rig.window->isWindow());
    EXPECT_FALSE(rig.window->Checked(QStringLiteral("mnuHideBorders")));
    EXPECT_FALSE(rig.window->Item(QStringLiteral("mnuUnDock"))->isVisible());
    // The test never calls show(), so undocking itself has to show the window.
    EXPECT_TRUE(rig.window->isVisible());
}

TEST(CustomWindowLink, MovingTheWindowByHandChangesItsOffset)
{
    ClockRig rig;
    rig.map.move(100, 100);
    rig.map.show();
    rig.window->move(400, 300);
    rig.window->show();
    rig.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.window.get()));
    rig.Click("mnuLinktoTrackMap");
    // Unlike a move made by FollowTrackMap, this one changes the stored offset, by (-20, -10).
    rig.window->move(420, 310);
    ASSERT_TRUE(ProcessEventsUntil([&] { return rig.window->pos() == QPoint(420, 310); }));
    EXPECT_EQ(QPoint(rig.window->RelativeX, rig.window->RelativeY),
              rig.map.mapToGlobal(QPoint(0, 0)) - rig.window->mapToGlobal(QPoint(0, 0)));
    // The map then carries it at the new offset.
    rig.map.move(110, 100);
    ASSERT_TRUE(ProcessEventsUntil([&] { return rig.map.pos() == QPoint(110, 100); }));
    rig.window->FollowTrackMap();
    // The map moved by (10, 0) from where the window was at (420, 310). With the old offset the
    // window would have gone back to (410, 300).
    ASSERT_TRUE(ProcessEventsUntil([&] { return rig.window->pos() == QPoint(430, 310); }));
}

// "Link to TrackMap" is kept under the key "mnuLinktoTrackMap"; a section of an older version that
// spells it "mnuLinkToTrackMap" is read once and written again in today's spelling.
TEST(CustomWindowSettings, TheLinkIsKeptUnderTodaysSpellingAndReadInTheOldOne)
{
    ClockRig rig;
    // Only the old spelling is in the file, so the tick below can come from nowhere else.
    ASSERT_TRUE(SettingsFolders::Write(rig.box.folders.SettingsFile(),
                                       "[Clock_0]\nmnuTimeOfDay=1\nmnuLinkToTrackMap=1\nTitle=Pit wall\n"));
    rig.window->LoadSettings(IniFile(rig.box.folders.SettingsFile()), QStringLiteral("Clock_0"));
    EXPECT_TRUE(rig.window->Checked(QString::fromLatin1(kLinkToTrackMapItem)));
    rig.window->SaveSettings();
    // The two spellings differ only in the case of one letter, so the raw bytes are compared
    // instead of asking IniFile for the key.
    QFile file(rig.box.folders.SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // The line break in front makes sure that the key begins its line.
    EXPECT_TRUE(saved.contains("\nmnuLinktoTrackMap=1")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("mnuLinkToTrackMap")) << saved.toStdString();
    rig.Click("mnuLinktoTrackMap");
    rig.window->SaveSettings();
    // The default is true, so false can only come from a written 0; a missing key would fail the
    // check.
    EXPECT_FALSE(IniFile(rig.box.folders.SettingsFile())
                     .ReadBool(QStringLiteral("Clock_0"), QStringLiteral("mnuLinktoTrackMap"), true));
}
