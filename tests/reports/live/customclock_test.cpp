/*
 * Tests ComputeCustomClock, which takes a race model, a clock kind, settings, fields and the label
 * shown so far, and gives a new label plus values to write into the session. ClockFixture holds
 * these inputs; a test changes some, calls Run and compares text, caption or colours. Some kinds
 * read the display session, view(), and others model.CurrentSession, so a test must fill the right
 * one. Units differ as well: session length, flag times and ElapsedSeconds are in seconds, car
 * times and offsets in milliseconds, date-times in days.
 */
#include "reports/live/core/customclock.h"

#include "model/racemodel.h"
#include "shared/sysinfo.h"
#include "support/modelbuilder.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Differs from kForm, so that a label's background tells which of the two colours was applied.
constexpr uint32_t kBase = RgbColour(10, 20, 30);
constexpr uint32_t kForm = RgbColour(200, 200, 200);

struct ClockFixture
{
    RaceModel model;
    CustomClockFields fields;
    CustomClockSettings settings;
    ClockLabel label;

    ClockFixture()
    {
        ModelBuildParams params;
        params.cars = 4;
        params.laps = 5;
        BuildRaceModel(model, params);
        // No team car to begin with. Kinds that follow one then show "N/A", and tests that need
        // one call SetTeamCar.
        model.TeamCarIndex = -1;
        PointViews(model);
        fields.BaseColour = kBase;
        fields.FormColour = kForm;
        label.Background = kBase;
    }
    TSessionInfo& view() { return model.ViewSession; }
    // First place is entry 1 of the order, not entry 0, and the entry holds an index into the
    // competitors rather than the car.
    TCompetitorInfo& leader() { return model.ViewCompetitors()[model.ViewOrder().at(1).CompetitorIndex]; }
    // Assigns the car's values to ReferenceCompetitor, which the team car kinds read. Change
    // ReferenceCompetitor after this call: a later change to the list entry does not reach it, and
    // a second call overwrites it.
    void SetTeamCar(int index)
    {
        model.TeamCarIndex = index;
        model.ReferenceCompetitor = model.CompetitorList.at(index);
    }
    // Leaves the stored label alone, so repeated runs in a test start from the same label. The
    // session writes are only returned, but fields can change: CountdownTo turns its offset into a
    // target time there.
    CustomClockResult Run(ClockKind kind) { return ComputeCustomClock(model, kind, settings, fields, label); }
    // Runs and keeps the label, as the window does between ticks.
    ClockLabel Tick(ClockKind kind)
    {
        label = Run(kind).Label;
        return label;
    }
};

using K = ClockKind;

TEST(CustomClock, EveryKindShowsItsValue)
{
    const struct
    {
        ClockKind kind;
        std::function<void(ClockFixture&)> setup;
        const char* text;
        const char* caption; // nullptr: not checked
    } cases[] = {
        {K::TimeOfDay,
         [](ClockFixture& f) {
             // With 0 time digits the .250 is cut from the text. The caption's 13:00:00 comes from
             // StartTimeOfDay in milliseconds.
             f.view().TimeOfDayText = "14:05:07.250";
             f.view().StartTimeOfDay = 13 * 3600000;
             f.view().TimeDigits = 0;
         },
         "14:05:07", "Time Of Day: (StartTime:13:00:00)"},
        {K::ElapsedTime, [](ClockFixture& f) { f.view().ElapsedText = "1:02:03.4"; }, "1:02:03", nullptr},
        {K::SessionTime,
         [](ClockFixture& f) {
             // Date-times count days, so 90 / 86400 of a day later is 90 seconds, shown as 1:30.
             f.view().StartDateTime = 45000.5;
             f.view().TimeOfDay = 45000.5 + 90 / 86400.0;
         },
         "1:30", nullptr},
        {K::SessionTime, [](ClockFixture& f) { f.view().StartDateTime = 0; }, "0", nullptr},
        {K::TimeToGo,
         [](ClockFixture& f) {
             // A session length above 0 makes this kind show the remaining time; without one it
             // can count laps, as a later test shows.
             f.view().SessionLength = 600;
             f.view().TimeRemainingText = "9:59.9";
         },
         "9:59", "Time To Go"},
        {K::TTGatSF,
         [](ClockFixture& f) {
             // 3600 s of session less the leader's 600000 ms leaves 3000 s, which is 50:00.000.
             f.view().SessionLength = 3600;
             f.leader().ElapsedTime = 600000;
         },
         "50:00.000", nullptr},
        {K::CurrentTotalLaps,
         [](ClockFixture& f) {
             // With run type P the total stands alone, without the current lap before it.
             f.view().RunType = "P";
             f.view().TotalLaps = 30;
         },
         "30", nullptr},
        {K::CurrentTotalLaps,
         [](ClockFixture& f) {
             f.view().CurrentLap = 10;
             f.view().TotalLaps = 30;
             f.view().SessionLength = 0;
         },
         "10 / 30", nullptr},
        {K::GreenTime,
         [](ClockFixture& f) {
             // The flag is not green, so the stored total is shown as it is: 125.4 s gives 2:05,
             // with the fraction cut.
             f.view().GreenTime = 125.4;
             f.view().TrackStatus = "Y";
         },
         "2:05", nullptr},
        {K::YellowTime,
         [](ClockFixture& f) {
             // In a race the yellow laps follow the time. The next case, run type Q, leaves them
             // out.
             f.view().YellowTime = 65;
             f.view().YellowLaps = 3;
             f.view().TrackStatus = "G";
         },
         "1:05 / 3 L", nullptr},
        {K::YellowTime,
         [](ClockFixture& f) {
             f.view().RunType = "Q";
             f.view().YellowTime = 65;
         },
         "1:05", nullptr},
        {K::RedTime,
         [](ClockFixture& f) {
             // The red flag is still out, so the time since the last flag change is added: 3725 +
             // (1000 - 990.5) = 3734.5 s, shown as 1:02:14.
             f.view().RedTime = 3725;
             f.view().TrackStatus = "R";
             f.view().ElapsedSeconds = 1000;
             f.view().LastFlagChangeElapsed = 990.5;
         },
         "1:02:14", nullptr},
        {K::GuaranteedGreenTime,
         [](ClockFixture& f) {
             // Green time of 700 s less the 100 s offset is 600 s, which is 100 s beyond the
             // guaranteed 500 s. The plus sign marks time beyond the guarantee.
             f.view().TrackStatus = "Y";
             f.view().GreenTime = 700;
             f.fields.StartOffset = 100000;
             f.fields.GuaranteedGreen = 500000;
         },
         "+1:40", nullptr},
        {K::CurrentFlagTime,
         [](ClockFixture& f) {
             f.view().ElapsedSeconds = 100;
             f.view().LastFlagChangeElapsed = 40;
         },
         "1:00", nullptr},
        {K::LapTimer, [](ClockFixture&) {}, "N/A", nullptr},
        {K::LapTimer,
         [](ClockFixture& f) {
             // The lap has run since the car's last crossing: 100 s elapsed less 70000 ms gives
             // 30.
             f.SetTeamCar(1);
             f.model.ReferenceCompetitor.ElapsedTime = 70000;
             f.view().ElapsedSeconds = 100;
         },
         "30", nullptr},
        {K::BestLapCountdownTimer,
         [](ClockFixture& f) {
             // The car is 30 s into its lap and its best is 90 s, so 60 s remain.
             f.SetTeamCar(1);
             f.model.ReferenceCompetitor.ElapsedTime = 70000;
             f.model.ReferenceCompetitor.FastTime = 90000;
             f.view().ElapsedSeconds = 100;
         },
         "1:00", nullptr},
        {K::BioMetric, [](ClockFixture&) {}, "N/A", nullptr},
        {K::TotalPasses, [](ClockFixture& f) { f.view().TotalPasses = 17; }, "17", nullptr},
        {K::ManufacturerPoints,
         [](ClockFixture& f) {
             f.view().ManufacturerPoints = {{"Alpha", 12}, {"Beta", 7}};
         },
         "Alpha: 12\r\nBeta: 7", nullptr},
        {K::TrackCar, [](ClockFixture&) {}, "N/A", "Team Car Not Selected."},
        {K::MostImproved, [](ClockFixture& f) {
             // Nobody has gained a place, so the text is empty and the caption ends after its
             // colon.
             for (TCompetitorInfo& car : f.model.ViewCompetitors())
                 car.StartPosition = car.Position;
         },
         "", "Most Improved: "},
        {K::Fueling, [](ClockFixture&) {}, "00:00:00", nullptr},
        {K::EventName, [](ClockFixture& f) { f.model.CurrentSession.EventName = "Spring Cup"; }, "Spring Cup", nullptr},
        {K::TrackName, [](ClockFixture& f) { f.model.CurrentSession.TrackName = "Oakfield"; }, "Oakfield", nullptr},
        {K::SessionName, [](ClockFixture& f) { f.model.CurrentSession.Title = "Race 2"; }, "Race 2", nullptr},
        {K::Date,
         [](ClockFixture& f) {
             f.model.CurrentSession.StartDateTime = DateTimeValue(QDateTime(QDate(2026, 5, 26), QTime(12, 0)));
             f.model.CurrentSession.ElapsedSeconds = 3600;
         },
         "May 26 2026", nullptr},
        {K::PitTimer,
         [](ClockFixture& f) {
             // A team car is chosen but has no pit stop on record, which also gives "N/A".
             f.SetTeamCar(0);
             f.model.ReferenceCompetitor.PitLaneTimes.clear();
         },
         "N/A", nullptr},
        {K::PitLaunchTimer, [](ClockFixture&) {}, "N/A", nullptr},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so that no setup leaks into the next one.
        ClockFixture f;
        c.setup(f);
        const ClockLabel label = f.Run(c.kind).Label;
        const char* name = ClockKindItemOf(c.kind).Caption;
        EXPECT_EQ(label.Text, QString::fromUtf8(c.text)) << name;
        if (c.caption) {
            EXPECT_EQ(label.Caption, QString::fromUtf8(c.caption)) << name;
        }
    }
}

TEST(CustomClock, KindTableHoldsEveryKindInMenuOrder)
{
    for (int i = 0; i < ClockKindCount; ++i) {
        const ClockKindItem& item = ClockKindItems().at(i);
        // A kind's value is also its index in the table, so a new kind must go to the same place
        // in both. Its name has to lead back to it as well.
        EXPECT_EQ(static_cast<int>(item.Kind), i);
        EXPECT_EQ(ClockKindByName(QString::fromLatin1(item.Name)), item.Kind);
    }
    EXPECT_FALSE(ClockKindByName(u"mnuExit"));
}

// GreenTime and RedTime colour the label by their kind, ElapsedTime by the track status: U gives
// Aqua, while W keeps the base colour.
TEST(CustomClock, FlagKindsColourTheLabel)
{
    ClockFixture f;
    EXPECT_EQ(f.Run(K::GreenTime).Label.Background, clockcolour::Lime);
    const ClockLabel red = f.Run(K::RedTime).Label;
    EXPECT_EQ(red.Background, clockcolour::Red);
    EXPECT_EQ(red.Foreground, clockcolour::White);
    f.view().TrackStatus = "U";
    EXPECT_EQ(f.Run(K::ElapsedTime).Label.Background, clockcolour::Aqua);
    f.view().TrackStatus = "W";
    EXPECT_EQ(f.Run(K::ElapsedTime).Label.Background, kBase);
}

TEST(CustomClock, RaceLapsToGo)
{
    {
        ClockFixture f; // no projection
        f.model.ProjectionLapTime = 0;
        f.view().SessionLength = 0;
        // With neither projection nor session length, a count of 70000 is shown as 0 and the 0 is
        // handed back as a write.
        f.view().LapsToGo = 70000;
        const CustomClockResult r = f.Run(K::LapsToGo);
        EXPECT_EQ(r.Label.Text, "0L");
        EXPECT_EQ(r.Writes.LapsToGo, 0);
        f.view().LapsToGo = 5;
        // Under U the whole distance of 30 laps is shown instead of the 5 to go.
        f.view().TrackStatus = "U";
        f.view().TotalLaps = 30;
        EXPECT_EQ(f.Run(K::LapsToGo).Label.Text, "30L");
        // A session length is appended as a time: 90 s is 1:30.000.
        f.view().SessionLength = 90;
        EXPECT_EQ(f.Run(K::LapsToGo).Label.Text, "30L = 1:30.000");
    }
    {
        ClockFixture f; // checkered with the projection: the base colour comes back
        f.model.ProjectionLapTime = 90000;
        f.view().TrackStatus = "K";
        // Stands for a colour left by an earlier tick, which the checkered flag has to replace.
        f.label.Background = clockcolour::Lime;
        const ClockLabel label = f.Run(K::LapsToGo).Label;
        EXPECT_EQ(label.Text, "CHECKERED");
        EXPECT_EQ(label.Background, kBase);
    }
    {
        ClockFixture f; // the projection cut to the laps left
        f.model.ProjectionLapTime = 90000;
        f.view().TrackStatus = "G";
        f.view().LapsToGo = 10;
        f.view().ProjectedLaps = 8;
        f.view().TotalLaps = 30;
        f.view().StartTimeOfDay = 0;
        f.view().TimeOfDayOffset = 0;
        f.view().RedTime = 0;
        f.view().TimeDigits = 3;
        // 30 laps less the leader's 25 leaves 5, below the 8 projected, so 5 is shown and written.
        // Five laps at 90 s are 450 s; with the leader's 600 s that makes 1050 s, or 17:30. The
        // start time, offset and red time are 0 and add nothing.
        f.leader().Laps = 25;
        f.leader().ElapsedTime = 600000;
        CustomClockResult r = f.Run(K::LapsToGo);
        EXPECT_EQ(r.Writes.ProjectedLaps, 5);
        EXPECT_EQ(r.Label.Text, "5L = 17:30.000");
        EXPECT_EQ(r.Label.Caption, "End Of Race: 17:30.000 using 1:30.000");
        // With the borders hidden the caption falls back to plain "Clock".
        f.fields.HideBorders = true;
        r = f.Run(K::LapsToGo);
        EXPECT_EQ(r.Label.Caption, "Clock");
    }
}

TEST(CustomClock, TimeToGoWithoutSessionLengthCountsLaps)
{
    ClockFixture f;
    f.model.ProjectionLapTime = 0;
    f.view().SessionLength = 0;
    f.view().LapsToGo = 12;
    // The total is set in CurrentSession, while the laps to go come from the display copy. Once
    // the total is 0 there are no laps to count, and the remaining time is shown.
    f.model.CurrentSession.TotalLaps = 40;
    EXPECT_EQ(f.Run(K::TimeToGo).Label.Text, "12L");
    f.model.CurrentSession.TotalLaps = 0;
    f.view().TimeRemainingText = "5:00.0";
    EXPECT_EQ(f.Run(K::TimeToGo).Label.Text, "5:00");
}

TEST(CustomClock, ColourStagesFollowTheRemainingTimeWhateverTheirEntryOrder)
{
    const uint32_t yellow = clockcolour::Yellow, green = clockcolour::Lime;
    const struct
    {
        double remaining;
        uint32_t background;
        const char* text;
    } cases[] = {{30, yellow, "30"}, {100, green, "1:40"}, {400, kForm, "6:40"}, {60, green, "1:00"}, {-5, yellow, "-5"}};
    for (const auto& c : cases) {
        ClockFixture f;
        // Entered with the larger limit first. The smallest limit above the remaining time wins:
        // 30 is below both and takes yellow, 100 takes green. A limit itself does not count as
        // below, so 60 is still green, and 400 is past both and takes the form's colour.
        f.fields.Stages = {{300, green}, {60, yellow}};
        f.view().TimeOfDayText = "12:00:00";
        // The target is a fraction of a day, set so that the given seconds remain at 12:00:00.
        // With -5 it has already passed, and the clock counts on below zero.
        f.fields.TargetTime = (12 * 3600 + c.remaining) / 86400.0;
        const ClockLabel label = f.Run(K::CountDownFrom).Label;
        EXPECT_EQ(label.Text, c.text) << c.remaining;
        EXPECT_EQ(label.Background, c.background) << c.remaining;
    }
}

TEST(CustomClock, CountdownToAnElapsedTimeWaitsForTheStart)
{
    ClockFixture f;
    // 5400000 ms is an hour and a half, shown in full as long as the session has no start time.
    f.fields.StartOffset = 5400000;
    f.model.CurrentSession.StartDateTime = 0;
    EXPECT_EQ(f.Run(K::CountdownTo).Label.Text, "1:30:00");
    f.model.CurrentSession.StartDateTime = 45000.5;
    // Run for its effect on the fields: the offset becomes a fixed target, 45000.5 + 0.0625 days,
    // and is set to -1 so that it is not applied again.
    f.Run(K::CountdownTo);
    EXPECT_EQ(f.fields.StartOffset, -1);
    EXPECT_DOUBLE_EQ(f.fields.TargetTime, 45000.5 + 5400000 / 86400000.0);
}

TEST(CustomClock, UnreadableTimeOfDayKeepsTheLabel)
{
    ClockFixture f;
    f.fields.TargetTime = 0.5;
    // Cannot be read as a time, so the label passed in comes back with its text unchanged instead
    // of a wrong countdown.
    f.view().TimeOfDayText = "--";
    f.label.Text = "1:00";
    EXPECT_EQ(f.Run(K::CountdownTo).Label.Text, "1:00");
    EXPECT_EQ(f.Run(K::PenaltyClock).Label.Text, "1:00");
}

TEST(CustomClock, WeatherMetricAndImperialLeaveOutZeroValues)
{
    ClockFixture f;
    f.view().AmbientTemp = 68;
    // A zero counts as no reading, so track temperature is missing from both texts and pressure
    // from the first.
    f.view().TrackTemp = 0;
    f.view().Humidity = 0.45;
    f.view().Pressure = 0;
    f.view().WindSpeed = 10;
    f.view().WindDirection = "NW";
    f.view().Metric = false;
    EXPECT_EQ(f.Run(K::Weather).Label.Text, QString::fromUtf8("Ambient: 68ºF Humidity: 45% Wind: 10mph NW"));
    // The same readings converted: 68ºF is 20ºC, 10 mph is 16.1 kph, and a pressure of 30 becomes
    // 101.60 kPa.
    f.view().Metric = true;
    f.view().Pressure = 30;
    EXPECT_EQ(f.Run(K::Weather).Label.Text,
              QString::fromUtf8("Ambient: 20ºC Humidity: 45% Pressure: 101.60kpa Wind: 16.1kph NW"));
}

TEST(CustomClock, PreviousFlagTimeAddsASecondToTheLastPeriod)
{
    ClockFixture f;
    // One entry is the current flag; a previous period needs a second entry to end it.
    f.model.FlagHistory.resize(1);
    EXPECT_EQ(f.Run(K::PreviousFlagTime).Label.Text, "N/A");
    f.model.FlagHistory.resize(2);
    f.model.FlagHistory[0].Elapsed = 10000;
    f.model.FlagHistory[0].TrackStatus = "Y";
    // The period lasted 75000 - 10000 ms, or 65 s, and the added second makes it 1:06. The colour
    // is that of the first entry, Y, the period that ended.
    f.model.FlagHistory[1].Elapsed = 75000;
    f.model.CurrentSession.TimeDivisor = 0; // before the first feed: counts as 1
    const ClockLabel label = f.Run(K::PreviousFlagTime).Label;
    EXPECT_EQ(label.Text, "1:06");
    EXPECT_EQ(label.Background, clockcolour::Yellow);
    EXPECT_EQ(label.Caption, "Previous Flag Time");
}

TEST(CustomClock, MostImprovedTiesKeepTheEarlierCar)
{
    ClockFixture f;
    ArrayOfCompetitors& cars = f.model.ViewCompetitors();
    // Levels all gains at 0 first, so that the two cars below are the only ones to have improved.
    for (TCompetitorInfo& car : cars)
        car.StartPosition = car.Position;
    cars[1].StartPosition = cars[1].Position + 3;
    // The same gain of 3 as the car before it, so a later car must gain more, not equally much, to
    // take over.
    cars[2].StartPosition = cars[2].Position + 3;
    const QString expected = QStringLiteral("#%1 (+3, P%2)").arg(cars[1].Number).arg(cars[1].Position);
    const ClockLabel label = f.Run(K::MostImproved).Label;
    EXPECT_EQ(label.Text, expected);
    EXPECT_EQ(label.Caption, "Most Improved: " + expected);
}

TEST(CustomClock, PitLaunchTimerTurnsLimeBeforeTheBoxTime)
{
    const struct
    {
        bool dated;
        double elapsed;
        bool lime;
    } cases[] = {{true, 124.6, true}, {true, 124.4, false}, {false, 124.5, true}, {false, 123.5, false}};
    for (const auto& c : cases) {
        ClockFixture f;
        f.SetTeamCar(0);
        TCompetitorInfo& car = f.model.ReferenceCompetitor;
        car.Status = "In Pit";
        car.PitLaneTimes.resize(1);
        car.PitLaneTimes[0].EntryTime = 100000;
        // 0 stands for an entry without a date; the time then comes from EntryTime in
        // milliseconds. Both forms place the entry at 100 s.
        car.PitLaneTimes[0].EntryDateTime = c.dated ? 45000 + 100 / 86400.0 : 0;
        f.model.CurrentSession.StartDateTime = 45000;
        f.model.CurrentSession.StartTimeOfDay = 0;
        f.model.CurrentSession.TimeDivisor = 1;
        f.model.CurrentSession.ElapsedSeconds = c.elapsed;
        f.fields.MinimumPitTime = 30000;
        // The car has to leave its box at 100 + 30 - 5 = 125 s. With a dated entry, 0.4 s before
        // that is lime and 0.6 s is not; without a date, 0.5 s is lime and 1.5 s is not.
        f.fields.BoxToOutTime = 5000;
        const ClockLabel label = f.Run(K::PitLaunchTimer).Label;
        EXPECT_EQ(label.Background, c.lime ? clockcolour::Lime : kBase) << c.dated << " " << c.elapsed;
        // The 30 is the minimum pit time in seconds, not the 24 s or so that the car has been in.
        EXPECT_TRUE(label.Caption.startsWith("Leave Pit Box Timer for Car #" + car.Number + ", Pit Time:30"));
    }
}

TEST(CustomClock, FuelingInLitresAndWithoutFlowRate)
{
    ClockFixture f;
    f.SetTeamCar(0);
    TCompetitorInfo& car = f.model.ReferenceCompetitor;
    car.FuelCapacity = 20;
    // Fuel used is kept by lap, so it is set on the entry of the car's latest lap.
    car.LapTimes[car.Laps].FuelUsed = 10;
    f.model.CurrentSession.TimeDivisor = 1;
    f.model.CurrentSession.Metric = true;
    f.settings.PitStopTime = 15000;
    // Gallons per second, even when the text is in litres: 10 gallons at 0.5 take 20 s, and the 15
    // s stop makes 35 s. The amount is shown as 37.9 L.
    f.settings.FuelFlowRate = 0.5;
    ClockLabel label = f.Run(K::Fueling).Label;
    EXPECT_EQ(label.Text, "ADD: 37.9 L (20.0s + 15.0s = 35.0s)");
    EXPECT_EQ(label.Caption, "Fueling: " + label.Text);
    f.model.CurrentSession.Metric = false;
    // A rate of 0 gives a filling time of 0.0 s instead of a division by zero.
    f.settings.FuelFlowRate = 0;
    EXPECT_EQ(f.Run(K::Fueling).Label.Text, "ADD: 10.0 gal (0.0s + 15.0s = 15.0s)");
    f.view().RunType = "P";
    EXPECT_EQ(f.Run(K::Fueling).Label.Text, "");
}

// What a kind writes (laps to go, projected laps, current lap, the time divisor) goes into the
// display copy only: the session the feed fills, which the lap projections read, keeps its values.
TEST(CustomClock, WritesStayInTheDisplayCopyOfTheSession)
{
    ClockFixture f;
    f.model.CurrentSession.LapsToGo = 70000;
    f.model.CurrentSession.ProjectedLaps = 40;
    f.model.CurrentSession.CurrentLap = 6;
    // Copied before the run, to compare the feed's session with afterwards.
    const TSessionInfo live = f.model.CurrentSession;
    f.view().TimeDivisor = 0;
    f.view().LapsToGo = 70000;
    f.model.ProjectionLapTime = 0;
    const CustomClockResult r = f.Run(K::LapsToGo);
    EXPECT_EQ(r.Writes.TimeDivisor, 1);
    EXPECT_EQ(r.Writes.LapsToGo, 0);
    // The run itself has only returned the writes; this call puts them into the display copy.
    ApplyViewSessionWrites(f.model, r.Writes);
    EXPECT_EQ(f.model.ViewSession.LapsToGo, 0);
    EXPECT_EQ(f.model.ViewSession.TimeDivisor, 1);
    EXPECT_EQ(f.model.CurrentSession.LapsToGo, live.LapsToGo);
    EXPECT_EQ(f.model.CurrentSession.TimeDivisor, live.TimeDivisor);

    // Filled by hand, to cover the two values that the run above is not checked for.
    ViewSessionWrites laps;
    laps.ProjectedLaps = 12;
    laps.CurrentLap = 9;
    ApplyViewSessionWrites(f.model, laps);
    EXPECT_EQ(f.model.ViewSession.ProjectedLaps, 12);
    EXPECT_EQ(f.model.ViewSession.CurrentLap, 9);
    EXPECT_EQ(f.model.CurrentSession.ProjectedLaps, live.ProjectedLaps);
    EXPECT_EQ(f.model.CurrentSession.CurrentLap, live.CurrentLap);
}

} // namespace
