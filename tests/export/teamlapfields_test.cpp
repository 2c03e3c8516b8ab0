/*
 * Checks how one lap of the reference competitor becomes one cell of the team lap export. Each
 * test on cell values fills a RaceModel, puts the lap at index 1 through TeamModel, and asks
 * TeamLapFieldValue for a field under given options. The result carries a kind, a text or number,
 * an optional fill and a progress mark, and the tests compare the parts that matter for the case.
 * Gaps also need the car list for classes and the lap chart orders for positions, so those tests
 * build both. The last test pins the column titles and their order.
 */
#include "export/teamlapfields.h"
#include "model/racemodel.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Kind = TeamLapCell::Kind;

// Gives a car number its class. The lap order entries built below carry a number and a time but no
// class, so by-class results depend on finding the number in this list.
void AddCar(RaceModel& model, const QString& number, const QString& className)
{
    TCompetitorInfo car;
    car.Number = number;
    car.ClassName = className;
    model.CompetitorList.append(car);
}

// A model whose team car "12" (class "GT") has completed lap 1 with the given record.
RaceModel& TeamModel(RaceModel& model, const TLapTimes& lap)
{
    // Three decimals for times and speeds, so 83456 ms reads "83.456".
    model.CurrentSession.TimeDigits = 3;
    model.ReferenceCompetitor.Number = QStringLiteral("12");
    model.ReferenceCompetitor.ClassName = QStringLiteral("GT");
    // This name is the fallback for a lap whose record has no driver name.
    model.ReferenceCompetitor.FirstName = QStringLiteral("Ann");
    model.ReferenceCompetitor.LastName = QStringLiteral("Bell");
    model.ReferenceCompetitor.Laps = 1;
    // The list is indexed by lap number, so a blank record fills slot 0. The lap is copied in:
    // later changes must go through LapTimes[1] of the model, not through the caller's variable.
    model.ReferenceCompetitor.LapTimes = {TLapTimes(), lap};
    return model;
}

TEST(TeamLapFields, TimesNamesAndFillsFollowTheOptions)
{
    TLapTimes lap;
    lap.LapTime = 83456;
    lap.ElapsedTime = 83456;
    // This is 10 h plus 600 ms. The expected "10:00:01" shows that the time of day is rounded to
    // the whole second, not cut off, and ignores TimeDigits.
    lap.TimeOfDay = 36000600;
    lap.DriverName = QStringLiteral("John Smith");
    RaceModel model;
    TeamModel(model, lap);
    TeamLapOptions clock;
    TeamLapOptions seconds;
    seconds.LapTimeMinutes = false;
    seconds.ElapsedTimeMinutes = false;
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::LapTime, 1, clock).Text, "00:01:23.456");
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::LapTime, 1, seconds).Text, "83.456");
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::ElapsedTime, 1, seconds).Text, "83.456");
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::TimeOfDay, 1, clock).Text, "10:00:01");
    const TeamLapCell lapCell = TeamLapFieldValue(model, TeamLapField::Lap, 1, clock);
    EXPECT_EQ(lapCell.What, Kind::Whole);
    EXPECT_EQ(lapCell.Number, 1);
    // The stored time stays in milliseconds; a fourth digit just pads it, from "23.456" to
    // "23.4560".
    model.CurrentSession.TimeDigits = 4;
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::LapTime, 1, clock).Text, "00:01:23.4560");

    // Initials come from the first two words, so a third word is dropped. A single word stays
    // whole, and an empty name gives the competitor's full name, which is not shortened even with
    // initials on.
    const std::pair<const char*, const char*> drivers[] = {
        {"John Smith", "JS"}, {"Mary Ann Lee", "MA"}, {"Cher", "Cher"}, {"", "Ann Bell"}};
    TeamLapOptions initials;
    initials.Initials = true;
    for (const auto& [name, expected] : drivers) {
        model.ReferenceCompetitor.LapTimes[1].DriverName = QString::fromLatin1(name);
        EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::Driver, 1, initials).Text, expected) << name;
    }

    struct FillCase
    {
        const char* flag;
        const char* status;
        uint32_t flagFill;
        uint32_t statusFill;
        bool pitLap;
    };
    // 16777215 is the fill for a flag or status without one of its own, which here covers "R" and
    // the empty string as well as the status "T".
    const FillCase fills[] = {
        {"G", "T", 65280, 16777215, false},
        {"Y", "P", 65535, 255, true},
        {"R", "T", 16777215, 16777215, false},
        {"", "", 16777215, 16777215, false},
    };
    for (const FillCase& f : fills) {
        // A reference into the model, so the next calls see the new flag and status.
        TLapTimes& record = model.ReferenceCompetitor.LapTimes[1];
        record.TrackStatus = QString::fromLatin1(f.flag);
        record.Status = QString::fromLatin1(f.status);
        EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::TrackStatus, 1, clock).Fill, f.flagFill) << f.flag;
        EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::StartFinishStatus, 1, clock).Fill, f.statusFill) << f.status;
        const TeamLapCell pit = TeamLapFieldValue(model, TeamLapField::PitLap, 1, clock);
        EXPECT_EQ(pit.What, f.pitLap ? Kind::Text : Kind::Nothing) << f.status << ": a track lap leaves the cell";
        if (f.pitLap) {
            EXPECT_EQ(pit.Text, "1");
            EXPECT_EQ(pit.Fill, 255u);
        }
    }
    // The record still has the empty flag of the last row, which gave a fill of 16777215 above.
    // With colouring off the fill holds no value at all, which is not the same as that number.
    TeamLapOptions plain;
    plain.ColourCells = false;
    EXPECT_FALSE(TeamLapFieldValue(model, TeamLapField::TrackStatus, 1, plain).Fill.has_value());
}

TEST(TeamLapFields, PitTimesTopSpeedAndLapsDownComeFromTheLap)
{
    RaceModel model;
    TLapTimes lap;
    // Laps down is the class leader's lap minus this one: 3 - 1 = 2.
    lap.ClassLeaderLap = 3;
    lap.Sections.resize(2);
    lap.Sections[0].SectionTime = 10000; // 0.5 miles in 10 s: 180 mph
    // One mile in 5 s would be 720 mph, so counting this section by mistake would beat the 180 mph
    // of the trap and show up in the result.
    lap.Sections[1].SectionTime = 5000;  // not a trap
    lap.Crossings.resize(2);
    // 3723500 ms is 1 h 2 min 3.5 s. Crossings share their index with the track's time lines, so
    // entry 1 belongs to the "PI" line.
    lap.Crossings[1].ElapsedTime = 3723500;
    // The lap's own Status stays empty, so the pit lap found below can come only from this
    // crossing.
    lap.Crossings[1].CrossingStatus = QStringLiteral("P");
    TeamModel(model, lap);
    model.TrackModel.Sections.resize(2);
    model.TrackModel.Sections[0].Length = 0.5;
    // Sections pair by index with the lap's section times, and kind "T" marks the one that counts
    // for top speed.
    model.TrackModel.Sections[0].Kind = QStringLiteral("T");
    model.TrackModel.Sections[1].Length = 1;
    model.TrackModel.Sections[1].Kind = QStringLiteral("S");
    model.TrackModel.TimeLines.resize(2);
    model.TrackModel.TimeLines[1].Name = QStringLiteral("PI");
    model.PitInLineName = QStringLiteral("PI");
    model.PitInLineIndex = 1;
    model.PitOutLineIndex = 5; // no such line
    const TeamLapOptions options;

    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::TopSpeed, 1, options).Text, "180.000");
    // 180 mph times 1.609344 is 289.682 km/h.
    model.CurrentSession.Metric = true;
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::TopSpeed, 1, options).Text, "289.682");
    model.CurrentSession.Metric = false;
    model.CurrentSession.TimeDivisor = 10; // time units of a tenth of a millisecond: 1 s
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::TopSpeed, 1, options).Text, "1800.000");
    model.CurrentSession.TimeDivisor = 1;
    // Without any trap section the speed is still written, as zero, rather than left out.
    model.TrackModel.Sections[0].Kind = QStringLiteral("S");
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::TopSpeed, 1, options).Text, "0.000");

    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::PitInTime, 1, options).Text, "01:02:03.500");
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::PitLap, 1, options).Text, "1") << "crossed the pit-in line";
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::PitOutTime, 1, options).What, Kind::Nothing);
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::LapsDown, 1, options).Text, "2");
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::Lap, 7, options).What, Kind::Nothing) << "beyond the lap list";
}

// The lap order of lap 1: entries 1.. hold the cars, their class and elapsed time.
struct OrderCase
{
    const char* what;
    // The first pair is position 1; the loop below puts a blank entry in front of it.
    std::vector<std::pair<const char*, int32_t>> order; // number, elapsed ms
    int32_t position;
    int32_t classPosition;
    bool byClass;
    TeamLapField field;
    Kind kind;
    // Checked for Kind::Seconds alone, as the text is for Kind::Text; in other rows the value is a
    // filler.
    double seconds; // for Kind::Seconds
    const char* text;
    bool progress;
};

// GapBehind is the time to the car in front in the order, and GapAhead the lead over the car
// following. Car 12 at 100500 behind car 2 at 99000 gives 1.5 s. By class, cars of other classes
// are skipped: with car 2 at 98000, car 1 at 99000 and car 12 at 100250, the diff is 1.25 s,
// measured from car 1. Progress is false wherever seconds are given and also for the overall
// leader's empty gap, but true in the other rows, where no time can be given.
TEST(TeamLapFields, GapsAndDiffsReadTheLapOrderByClassAndOverall)
{
    using F = TeamLapField;
    // "1" and "3" run in the team car's class "GT", "2" and "4" in "P".
    const OrderCase cases[] = {
        {"leader overall: diff 0", {{"12", 100000}, {"2", 101000}}, 1, 1, false, F::Diff, Kind::Seconds, 0, "", false},
        {"leader overall: no gap behind, no caption",
         {{"12", 100000}},
         1,
         1,
         false,
         F::GapBehind,
         Kind::Text,
         0,
         "",
         false},
        {"overall gap behind",
         {{"2", 99000}, {"12", 100500}},
         2,
         1,
         false,
         F::GapBehind,
         Kind::Seconds,
         1.5,
         "",
         false},
        {"the only class car ahead is the overall leader",
         {{"1", 98000}, {"2", 99000}, {"12", 100000}},
         3,
         2,
         true,
         F::GapBehind,
         Kind::Seconds,
         2,
         "",
         false},
        {"class diff to the class leader",
         {{"2", 98000}, {"1", 99000}, {"12", 100250}},
         3,
         2,
         true,
         F::Diff,
         Kind::Seconds,
         1.25,
         "",
         false},
        {"a class car on the last entry",
         {{"12", 100000}, {"2", 100100}, {"3", 103000}},
         1,
         1,
         true,
         F::GapAhead,
         Kind::Seconds,
         3,
         "",
         false},
        {"no class car behind", {{"12", 100000}, {"2", 100100}}, 1, 1, true, F::GapAhead, Kind::Text, 0, "", true},
        {"the car behind has not finished the lap (overall)",
         {{"12", 100000}},
         1,
         1,
         false,
         F::GapAhead,
         Kind::Text,
         0,
         "-",
         true},
        {"the car behind has not finished the lap (by class)",
         {{"12", 100000}},
         1,
         1,
         true,
         F::GapAhead,
         Kind::Nothing,
         0,
         "",
         true},
        {"overall gap ahead",
         {{"12", 100000}, {"4", 100750}},
         1,
         1,
         false,
         F::GapAhead,
         Kind::Seconds,
         0.75,
         "",
         false},
        {"position beyond the order: overall diff", {{"1", 100000}}, 5, 2, false, F::Diff, Kind::Text, 0, "-", true},
        {"position 0 by class: empty", {{"1", 100000}}, 0, 2, true, F::GapBehind, Kind::Text, 0, "", true},
        {"class position 0: diff caption only", {{"1", 100000}}, 2, 0, true, F::Diff, Kind::Nothing, 0, "", true},
    };
    for (const OrderCase& c : cases) {
        RaceModel model;
        AddCar(model, QStringLiteral("1"), QStringLiteral("GT"));
        AddCar(model, QStringLiteral("2"), QStringLiteral("P"));
        AddCar(model, QStringLiteral("3"), QStringLiteral("GT"));
        AddCar(model, QStringLiteral("4"), QStringLiteral("P"));
        AddCar(model, QStringLiteral("12"), QStringLiteral("GT"));
        TLapTimes lap;
        lap.Position = c.position;
        lap.ClassPosition = c.classPosition;
        TeamModel(model, lap);
        // One blank entry at the start makes the index equal to the position.
        QList<TLapInfo> order(1);
        for (const auto& [number, elapsed] : c.order) {
            TLapInfo entry;
            entry.Number = QString::fromLatin1(number);
            entry.ElapsedTime = elapsed;
            order.append(entry);
        }
        // The outer list is indexed by lap, so lap 0 gets an empty order.
        model.LapChartOrders = {QList<TLapInfo>(), order};
        TeamLapOptions options;
        options.ByClass = c.byClass;
        const TeamLapCell cell = TeamLapFieldValue(model, c.field, 1, options);
        EXPECT_EQ(cell.What, c.kind) << c.what;
        if (c.kind == Kind::Seconds) {
            EXPECT_NEAR(cell.Number, c.seconds, 1e-9) << c.what;
        }
        if (c.kind == Kind::Text) {
            EXPECT_EQ(cell.Text, c.text) << c.what;
        }
        EXPECT_EQ(cell.Progress, c.progress) << c.what;
    }
}

TEST(TeamLapFields, DiffOnTrackIsTheTimeBehindTheClassLeadersLap)
{
    RaceModel model;
    AddCar(model, QStringLiteral("2"), QStringLiteral("P"));
    AddCar(model, QStringLiteral("1"), QStringLiteral("GT"));
    TLapTimes leaderLap;
    leaderLap.ElapsedTime = 95000;
    // Car 1 was added second, hence index 1, and its record sits at index 2 because the leader's
    // lap is lap 2.
    model.CompetitorList[1].LapTimes = {TLapTimes(), TLapTimes(), leaderLap};
    TLapTimes lap;
    lap.Position = 3;
    lap.ClassPosition = 2;
    lap.ClassLeaderLap = 2;
    lap.ElapsedTime = 100500;
    TeamModel(model, lap);
    TLapInfo two;
    two.Number = QStringLiteral("2");
    TLapInfo one;
    one.Number = QStringLiteral("1");
    // The order read is that of the leader's lap, 2, not of the team's lap 1. Car 2 comes first
    // but runs in "P", so car 1 is the first "GT" car. The entries have no times; the 95000 comes
    // from car 1's own lap record, and 100500 - 95000 gives "5.500".
    model.LapChartOrders = {{}, {}, {TLapInfo(), TLapInfo(), two, one}};
    const TeamLapOptions options;
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::DiffOnTrack, 1, options).Text, "5.500");
    model.ReferenceCompetitor.LapTimes[1].Status = QStringLiteral("P");
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::DiffOnTrack, 1, options).What, Kind::Nothing) << "a pit lap";
    model.ReferenceCompetitor.LapTimes[1].Status.clear();
    // Only orders 0 to 2 exist, so lap 9 must yield nothing instead of reading past the list.
    model.ReferenceCompetitor.LapTimes[1].ClassLeaderLap = 9;
    EXPECT_EQ(TeamLapFieldValue(model, TeamLapField::DiffOnTrack, 1, options).What, Kind::Nothing) << "no such order";
}

TEST(TeamLapFields, TitlesInTheirOwnOrder)
{
    QStringList titles;
    for (TeamLapField field : TeamLapTitleOrder())
        titles << TeamLapFieldTitle(field, true);
    // A new, renamed or moved column changes this list. The second argument of TeamLapFieldTitle
    // is true here, which yields "CLS Diff" where false yields "Diff".
    EXPECT_EQ(titles, QStringList({"LAP", "Driver", "Time", "Flag", "TOD", "Elapsed", "P", "Behind", "CLS Diff",
                                   "Ahead", "Top Speed", "S/F", "Pit", "Pit In", "Pit Out", "LD", "DiffOnTrack"}));
    EXPECT_EQ(TeamLapFieldTitle(TeamLapField::Diff, false), "Diff");
}

} // namespace
