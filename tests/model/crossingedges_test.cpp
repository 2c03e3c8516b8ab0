/*
 * Feeds single line crossings to a car and checks the section times, best sections and SectionLog
 * rows that follow, with stress on late, repeated, missing and odd crossings. A crossing is stored
 * for its line first; then the sections that end or start there are updated on the car's working
 * lap. Sections are looked up by lap and index, where S1 runs from SF to L1 and S2 from L1 to L2.
 * Tests that look at rows open a Database on the model before the first crossing, as rows are
 * written while crossings are processed.
 */
#include "crossingtestkit.h"

#include <gtest/gtest.h>

using namespace crossingkit;

namespace {

class CrossingEdges : public testing::Test
{
protected:
    void SetUp() override { BuildTrack(model); }

    TCompetitorInfo& Car(int32_t lap = 1) { return AddCar(model, QStringLiteral("7"), lap); }

    RaceModel model;
};

TEST_F(CrossingEdges, LineCrossingCompletesOneSectionAndEntersTheNext)
{
    TCompetitorInfo& car = Car();
    Cross(model, car, {"SF", 1000});
    // L1 ends S1 and starts S2, so this one crossing writes to both: S1 gets 31000 - 1000 = 30000,
    // and S2 gets its entry time but no section time yet.
    Cross(model, car, {"L1", 31000});
    EXPECT_EQ(SectionOf(car, 1, 0).SectionTime, 30000);
    // Entry and exit are times of day, while ElapsedTime counts from the start of the session.
    EXPECT_EQ(SectionOf(car, 1, 0).ExitTime, StartTimeOfDay + 31000);
    EXPECT_EQ(SectionOf(car, 1, 0).ElapsedTime, 31000);
    EXPECT_EQ(SectionOf(car, 1, 1).EntryTime, StartTimeOfDay + 31000);
    EXPECT_EQ(SectionOf(car, 1, 1).SectionTime, 0);
}

TEST_F(CrossingEdges, SecondStartCrossingChangesNothingOnTheEnteredSection)
{
    TCompetitorInfo& car = Car();
    Cross(model, car, {"L1", 31000, "G", "T", -1, 5});
    // A copy, so that it can be compared after the next crossing. That one differs in time, flag
    // and last value, so taking over any of them would show.
    const TSectionTimes entered = SectionOf(car, 1, 1);
    Cross(model, car, {"L1", 33000, "Y", "T", -1, 2});
    EXPECT_EQ(SectionOf(car, 1, 1), entered);
}

TEST_F(CrossingEdges, EndCrossingGoesToTheEarlierLapThatHoldsTheEntry)
{
    TCompetitorInfo& car = Car(2);
    Cross(model, car, {"L1", 100000});
    car.CurrentLapIndex = 3; // the car's other crossings of lap 2 were never received
    Cross(model, car, {"L2", 250000});
    // Lap 3 has no entry at L1, so the end goes back to lap 2: 250000 - 100000 = 150000. Lap 3
    // must stay untouched.
    EXPECT_EQ(SectionOf(car, 2, 1).SectionTime, 150000);
    EXPECT_EQ(SectionOf(car, 2, 1).Lap, 2);
    EXPECT_EQ(SectionOf(car, 3, 1).ExitTime, 0);
}

TEST_F(CrossingEdges, EndCrossingOfACompletedSectionOnlyFillsItsElapsedTime)
{
    Database database;
    ASSERT_TRUE(database.Open(model));
    TCompetitorInfo& car = Car(2);
    Cross(model, car, {"L1", 100000});
    Cross(model, car, {"L2", 130000});
    const qsizetype rows = database.Rows("SectionLog", "Section").size();
    // Clearing this one value makes the section look complete but without an elapsed time, which
    // is the only gap the next crossing may fill.
    car.LapTimes[2].Sections[1].ElapsedTime = 0;
    const int32_t exitTime = SectionOf(car, 2, 1).ExitTime;

    car.CurrentLapIndex = 3;
    Cross(model, car, {"L2", 131000});
    EXPECT_EQ(SectionOf(car, 2, 1).ElapsedTime, 131000);
    EXPECT_EQ(SectionOf(car, 2, 1).ExitTime, exitTime);
    EXPECT_EQ(SectionOf(car, 2, 1).SectionTime, 30000);
    // No second row is logged, so a repeated end crossing does not count the section twice.
    EXPECT_EQ(database.Rows("SectionLog", "Section").size(), rows);
}

TEST_F(CrossingEdges, LateStartCrossingOnLapZeroCompletesTheSectionWithALateRow)
{
    Database database;
    ASSERT_TRUE(database.Open(model));
    TCompetitorInfo& car = Car(0);
    // Before the clock runs the working lap is the completed laps (0). The end line's crossing
    // arrives first; the start line's, 30 s earlier by its time of day, arrives after it.
    Cross(model, car, {"L1", 0, "G", "T", StartTimeOfDay + 31000}, false);
    // The end is known but the entry is not, so there is no time to compute yet.
    EXPECT_EQ(SectionOf(car, 0, 0).SectionTime, 0);
    Cross(model, car, {"SF", 0, "G", "T", StartTimeOfDay + 1000}, false);
    // Worked out from the times of day, as both elapsed times are 0 here: 31000 - 1000 = 30000.
    EXPECT_EQ(SectionOf(car, 0, 0).SectionTime, 30000);
    EXPECT_EQ(SectionOf(car, 0, 0).EntryTime, StartTimeOfDay + 1000);

    const QList<QVariantList> rows =
        database.Rows("SectionLog", "Section, SectionTime, Lap, TOD, ElapsedTime", "Section = 'S1'");
    // The first row, with a time of 0, stays in the table and the late one is added after it; a
    // reader has to expect both.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QVariantList{"S1", 0, 0, StartTimeOfDay + 31000, 31000}));
    // The late row carries the start crossing's time of day; its elapsed time comes from the
    // crossing's date-time, which is the session's start here.
    EXPECT_EQ(rows[1], (QVariantList{"S1", 30000, 0, StartTimeOfDay + 1000, 0}));
}

TEST_F(CrossingEdges, SectionAcrossMidnightAddsADay)
{
    TCompetitorInfo& car = Car();
    Cross(model, car, {"SF", 1000, "G", "T", Day - 10000});
    Cross(model, car, {"L1", 31000, "G", "T", 20000});
    // The exit at 20000 lies before the entry at Day - 10000 on the clock. With a day added the
    // difference is 20000 + 10000 = 30000.
    EXPECT_EQ(SectionOf(car, 1, 0).SectionTime, 30000);
}

TEST_F(CrossingEdges, OnlySomeFlagsGiveABestSection)
{
    struct Case
    {
        const char* flag;
        bool best;
    };
    for (const Case& c : {Case{"G", true}, Case{"Y", true}, Case{"K", true}, Case{"W", true}, Case{"GREEN", true},
                          Case{"R", false}, Case{"U", false}, Case{"C", false}}) {
        // A new model for each flag, since a best time or change mark from the flag before would
        // hide the result.
        RaceModel m;
        BuildTrack(m);
        TCompetitorInfo& car = AddCar(m, QStringLiteral("7"), 2);
        Cross(m, car, {"SF", 1000, c.flag});
        Cross(m, car, {"L1", 31000, c.flag});
        // The entry for the section is made under every flag; only its time stays 0 when the flag
        // does not count.
        ASSERT_FALSE(car.BestSections.Sections.isEmpty()) << c.flag;
        EXPECT_EQ(car.BestSections.Sections[0].SectionTime, c.best ? 30000 : 0) << c.flag;
        EXPECT_EQ(m.Changes.BestSectionsChanged, c.best) << c.flag;
        if (c.best) {
            // In the best sections this field holds the car's number, not the name of the section.
            EXPECT_EQ(car.BestSections.Sections[0].SectionName, QStringLiteral("7"));
            EXPECT_EQ(car.BestSections.Sections[0].Lap, 2);
        }
    }
}

TEST_F(CrossingEdges, OptimalLapWaitsForEverySector)
{
    TCompetitorInfo& car = Car(2);
    Cross(model, car, {"SF", 1000});
    Cross(model, car, {"L1", 31000});
    Cross(model, car, {"L2", 61000});
    // The sector from L2 to the finish line is still open, so the optimal lap stays 0 and does not
    // show a partial 60000.
    EXPECT_EQ(car.BestSections.LapTime, 0);
    CrossFinishLine(model, car, 91000);
    EXPECT_EQ(car.BestSections.LapTime, 90000);

    // A slower lap changes no best; a faster sector lowers the optimal lap.
    Cross(model, car, {"L1", 123000});
    // The sectors of this lap take 32000 and 28000. Only the second beats its best, so the optimal
    // lap is 30000 + 28000 + 30000 = 88000.
    Cross(model, car, {"L2", 151000});
    ASSERT_GT(car.BestSections.Sections.size(), 1);
    EXPECT_EQ(car.BestSections.Sections[0].SectionTime, 30000);
    EXPECT_EQ(car.BestSections.Sections[1].SectionTime, 28000);
    EXPECT_EQ(car.BestSections.LapTime, 88000);
}

TEST_F(CrossingEdges, IgnoringInLapsTakesBestsOnlyAfterAnOrdinaryLap)
{
    model.IgnoreInLapSectionTimes = true;
    TCompetitorInfo& car = Car(2);
    // LapTimes is indexed by lap number, so three entries are needed before lap 1 can be marked.
    // Lap 2 then follows a lap with status P, and its first sector of 30000 gives no best.
    car.LapTimes.resize(3);
    car.LapTimes[1].Status = QStringLiteral("P");
    Cross(model, car, {"SF", 1000});
    Cross(model, car, {"L1", 31000});
    ASSERT_FALSE(car.BestSections.Sections.isEmpty());
    EXPECT_EQ(car.BestSections.Sections[0].SectionTime, 0);
    CrossFinishLine(model, car, 91000); // lap 2 becomes an ordinary lap
    // The lap before is now an ordinary one, so 122000 - 91000 = 31000 counts, although the
    // skipped sector was faster.
    Cross(model, car, {"L1", 122000});
    ASSERT_FALSE(car.BestSections.Sections.isEmpty());
    EXPECT_EQ(car.BestSections.Sections[0].SectionTime, 31000);
}

TEST_F(CrossingEdges, UnknownLineChangesNoSection)
{
    TCompetitorInfo& car = Car();
    Cross(model, car, {"SF", 1000});
    ASSERT_GT(car.LapTimes.size(), 1);
    // Sections and stints are copied here, so the comparisons below see a change made by either
    // stray crossing, the one with an unknown name or the one with an empty name.
    const QList<TSectionTimes> before = car.LapTimes[1].Sections;
    const QList<TStint> stints = car.Stints;
    TCrossingInfo stray = Record(model, car, {"X9", 5000});
    ApplyLineCrossing(model, car, stray);
    stray.TimeLine.clear();
    ApplyLineCrossing(model, car, stray);
    EXPECT_EQ(car.LapTimes[1].Sections, before);
    EXPECT_EQ(car.Stints, stints);
}

TEST_F(CrossingEdges, ChangedSectionLinesCountFromTheNextCrossing)
{
    TCompetitorInfo& car = Car();
    Cross(model, car, {"SF", 1000});
    Cross(model, car, {"L1", 31000});
    // S2 now ends at the pit-in line and S1 starts at L2: L2 completes nothing and enters S1.
    model.TrackModel.Sections[1].EndLine = QStringLiteral("PI");
    model.TrackModel.Sections[0].StartLine = QStringLiteral("L2");
    Cross(model, car, {"L2", 61000});
    EXPECT_EQ(SectionOf(car, 1, 1).SectionTime, 0);
    EXPECT_EQ(SectionOf(car, 1, 1).ExitTime, 0);
    // L2 now starts S1, yet the time S1 already has on this lap is not wiped.
    EXPECT_EQ(SectionOf(car, 1, 0).SectionTime, 30000);
    Cross(model, car, {"PI", 70000});
    // The entry at L1 from before the change still counts: 70000 - 31000 = 39000.
    EXPECT_EQ(SectionOf(car, 1, 1).SectionTime, 39000);
}

TEST_F(CrossingEdges, EachModelsCrossingsFollowItsOwnSections)
{
    // A second track whose S2 ends at the pit-in line, its crossings taken in turn with the first's.
    RaceModel other;
    BuildTrack(other);
    other.TrackModel.Sections[1].EndLine = QStringLiteral("PI");
    TCompetitorInfo& car = Car();
    TCompetitorInfo& otherCar = AddCar(other, QStringLiteral("7"));
    for (const char* line : {"SF", "L1", "L2", "PI"}) {
        // Picks the time from the letters of the line name: SF 1000, L1 31000, L2 61000, PI 70000.
        const int64_t elapsed = line[0] == 'S' ? 1000 : line[1] == '1' ? 31000 : line[1] == '2' ? 61000 : 70000;
        // The two models take turns at every line, so section data kept from one and used for the
        // other would give a wrong time.
        Cross(model, car, {line, elapsed});
        Cross(other, otherCar, {line, elapsed});
    }
    EXPECT_EQ(SectionOf(car, 1, 1).SectionTime, 30000);
    EXPECT_EQ(SectionOf(otherCar, 1, 1).SectionTime, 39000);
}

TEST_F(CrossingEdges, LatestCrossingOutsideTheListsAppliesNothing)
{
    TCompetitorInfo& car = Car();
    Cross(model, car, {"SF", 1000});
    const QList<TLapTimes> before = car.LapTimes;
    // No time line has index 17. Below, the line is put back to 0 first, so that the lap index 9
    // is then the only value out of range.
    car.Telemetry.CurrentTimeLine = 17;
    UpdateCompetitorSections(model, car, false);
    car.Telemetry.CurrentTimeLine = 0;
    car.CurrentLapIndex = 9;
    UpdateCompetitorSections(model, car, false);
    EXPECT_EQ(car.LapTimes, before);
}

TEST_F(CrossingEdges, SectionRowsCarryTheCrossingAndTheCar)
{
    Database database;
    ASSERT_TRUE(database.Open(model));
    TCompetitorInfo& car = Car();
    car.TransponderID = 4711;
    car.LapStatus = QStringLiteral("T");
    Cross(model, car, {"SF", 1000});
    // The steps are done one by one here because the gap and the prior car must be in the crossing
    // before it is stored.
    TCrossingInfo crossing = Record(model, car, {"L1", 31000, "Y"});
    crossing.GapOnTrack = 1500;
    crossing.PriorCar = QStringLiteral("12");
    const int line = FindTimeLine(model, QStringLiteral("L1"), false);
    StoreLineCrossing(model, car, line, crossing, 0.0);
    // The section update finds its crossing through the car's current line and lap, so the line
    // has to be set after storing and before the update.
    car.Telemetry.CurrentTimeLine = line;
    UpdateCompetitorSections(model, car, false);

    const QList<QVariantList> rows =
        database.Rows("SectionLog",
                      "SessionCode, Number, Driver, TransponderID, Section, ElapsedTime, TOD, "
                      "SectionTime, Lap, Status, TrackStatus, GapOnTrack, PriorCar, LapStatus",
                      "Section = 'S1'");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QVariantList{"KIT", "7", "Driver 7", 4711, "S1", 31000, StartTimeOfDay + 31000, 30000, 1, "T",
                                     "Y", 1500, "12", "T"}));
}

TEST_F(CrossingEdges, SectionRowElapsedTimeWrapsAtMidnight)
{
    Database database;
    ASSERT_TRUE(database.Open(model));
    // The session starts 20 s before midnight, so L1 falls at 31000 - 20000 = 11000 on the next
    // day. The elapsed time must still be 31000 and not negative.
    model.CurrentSession.StartTimeOfDay = Day - 20000;
    TCompetitorInfo& car = Car();
    Cross(model, car, {"SF", 1000});
    Cross(model, car, {"L1", 31000}); // 00:00:11
    const QList<QVariantList> rows = database.Rows("SectionLog", "ElapsedTime, TOD, SectionTime", "Section = 'S1'");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QVariantList{31000, 11000, 30000}));
}

TEST_F(CrossingEdges, DisabledLoggingWritesNoRowsButTimesSections)
{
    Database database;
    ASSERT_TRUE(database.Open(model));
    // Switched off only after opening, so the table is there and its being empty means that no row
    // was written.
    model.DatabaseLoggingEnabled = false;
    TCompetitorInfo& car = Car();
    Cross(model, car, {"SF", 1000});
    Cross(model, car, {"L1", 31000});
    EXPECT_EQ(SectionOf(car, 1, 0).SectionTime, 30000);
    ASSERT_FALSE(car.BestSections.Sections.isEmpty());
    EXPECT_EQ(car.BestSections.Sections[0].SectionTime, 30000);
    EXPECT_TRUE(database.Rows("SectionLog", "Section").isEmpty());
}

// A SectionLog table made by an older program without the Driver column: the row is written
// without it and the status line names the car.
TEST_F(CrossingEdges, RowWithoutADriverColumnIsWrittenAndReported)
{
    Database database;
    ASSERT_TRUE(database.dir.isValid());
    {
        // The inner block closes and drops this connection before the model opens the same file.
        SqlDatabase old;
        old.open(database.dir.filePath(QStringLiteral("Kit.abs")));
        old.exec("CREATE TABLE SectionLog (IDX INTEGER PRIMARY KEY, SessionCode VARCHAR(4), Number VARCHAR(4), "
                 "TransponderID INTEGER, Section VARCHAR(5), ElapsedTime INTEGER, TOD BIGINT, SectionTime INTEGER, "
                 "Lap INTEGER, TrackStatus VARCHAR(1), Status VARCHAR(10), GapOnTrack INTEGER, PriorCar VARCHAR(4), "
                 "LapStatus VARCHAR(1))");
        old.close();
    }
    ASSERT_TRUE(database.Open(model));
    TCompetitorInfo& car = Car();
    Cross(model, car, {"SF", 1000});
    Cross(model, car, {"L1", 31000});
    EXPECT_EQ(model.StatusLine, QStringLiteral("7"));
    const QList<QVariantList> rows = database.Rows("SectionLog", "Number, SectionTime", "Section = 'S1'");
    EXPECT_EQ(rows, (QList<QVariantList>{{"7", 30000}}));
}

TEST_F(CrossingEdges, RefusedRowIsDroppedAndProcessingGoesOn)
{
    Database database;
    ASSERT_TRUE(database.Open(model));
    // The trigger makes every insert into SectionLog fail while the table itself stays readable.
    database.db.Session.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON SectionLog BEGIN SELECT RAISE(ABORT, 'full'); END");
    TCompetitorInfo& car = Car();
    Cross(model, car, {"SF", 1000});
    Cross(model, car, {"L1", 31000});
    EXPECT_EQ(model.StatusLine, QStringLiteral("7"));
    EXPECT_TRUE(database.Rows("SectionLog", "Section").isEmpty());
    ASSERT_FALSE(car.BestSections.Sections.isEmpty());
    EXPECT_EQ(car.BestSections.Sections[0].SectionTime, 30000);
    // Cleared so that the 7 expected below must come from the row refused at L2 and not from the
    // earlier one.
    model.StatusLine.clear();
    Cross(model, car, {"L2", 61000});
    EXPECT_EQ(SectionOf(car, 1, 1).SectionTime, 30000);
    EXPECT_EQ(model.StatusLine, QStringLiteral("7"));
}

} // namespace
