#include "crossingtestkit.h"
#include "model/crossingsteps.h"

#include <gtest/gtest.h>

using namespace crossingkit;

namespace {

class PitLaneVisits : public testing::Test
{
protected:
    void SetUp() override { BuildTrack(model); }

    // Lap `lap` of car 7 up to the pit lane: SF at `start`, L1, L2, then PI 80 s into the lap.
    TCompetitorInfo& IntoThePits(int32_t lap, int64_t start, const QString& flag = QStringLiteral("G"))
    {
        TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), lap);
        Cross(model, car, {"SF", start, flag});
        Cross(model, car, {"L1", start + 30000, flag});
        Cross(model, car, {"L2", start + 60000, flag});
        Cross(model, car, {"PI", start + 80000, flag, "P"});
        return car;
    }

    RaceModel model;
};

TEST_F(PitLaneVisits, VisitAcrossTheFinishLineBelongsToTheLapOfTheEntry)
{
    TCompetitorInfo& car = IntoThePits(3, 200000);
    ASSERT_EQ(car.PitLaneTimes.size(), 1);
    EXPECT_EQ(car.PitStops, 1);
    EXPECT_EQ(car.PitLaneTimes[0].Lap, 3);
    EXPECT_EQ(car.PitLaneTimes[0].EntryTime, StartTimeOfDay + 280000);

    CrossFinishLine(model, car, 310000);
    Cross(model, car, {"PO", 330000, "G", "P"});
    const TSectionTimes& visit = car.PitLaneTimes[0];
    EXPECT_EQ(visit.SectionTime, 50000);
    EXPECT_EQ(visit.ExitTime, StartTimeOfDay + 330000);
    EXPECT_EQ(visit.ElapsedTime, 330000);
    EXPECT_EQ(visit.Status, QStringLiteral("P"));
    EXPECT_EQ(SectionOf(car, 3, 3).SectionTime, 50000);
    EXPECT_EQ(car.LastPitLap, 3);
    EXPECT_EQ(car.PitStops, 1);
}

TEST_F(PitLaneVisits, EntryOnALapThatHasAVisitReusesIt)
{
    TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), 5);
    // A visit of lap 5 already made at the pit lane's end line (its start line was not received).
    TSectionTimes made;
    made.Lap = 5;
    car.PitLaneTimes = {TSectionTimes(), made};
    car.PitLaneTimes[0].Lap = 2;
    car.PitStops = 2;
    Cross(model, car, {"PI", 500000, "G", "P"});
    ASSERT_EQ(car.PitLaneTimes.size(), 2);
    EXPECT_EQ(car.PitStops, 2);
    EXPECT_EQ(car.PitLaneTimes[1].EntryTime, StartTimeOfDay + 500000);

    car.CurrentLapIndex = 7;
    car.Laps = 6;
    Cross(model, car, {"PI", 700000, "G", "P"});
    EXPECT_EQ(car.PitLaneTimes.size(), 3);
    EXPECT_EQ(car.PitStops, 3);
}

TEST_F(PitLaneVisits, NoVisitWhileTheClockStandsOrUnderOtherFlags)
{
    for (const char* flag : {"K", "C", "U"}) {
        RaceModel m;
        BuildTrack(m);
        TCompetitorInfo& car = AddCar(m, QStringLiteral("7"), 2);
        Cross(m, car, {"PI", 100000, flag, "P"});
        EXPECT_TRUE(car.PitLaneTimes.isEmpty()) << flag;
    }
    TCompetitorInfo& car = AddCar(model, QStringLiteral("8"), 0);
    Cross(model, car, {"PI", 0, "G", "P"}, false);
    EXPECT_TRUE(car.PitLaneTimes.isEmpty());
}

// The pit-lane time comes from the date-times when the times of day do not give it; one longer
// than the session has run is no time.
TEST_F(PitLaneVisits, PitTimeFromTheDateTimes)
{
    // Across midnight: 30 s.
    model.CurrentSession.StartTimeOfDay = Day - 60000;
    model.CurrentSession.StartDateTime = SessionDay + double(Day - 60000) / Day;
    TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), 1);
    Cross(model, car, {"PI", 50000, "G", "P"});
    Cross(model, car, {"PO", 80000, "G", "P"});
    ASSERT_EQ(car.PitLaneTimes.size(), 1);
    EXPECT_EQ(car.PitLaneTimes[0].SectionTime, 30000);

    // Out of the pit lane with no entry seen: the visit has no entry date-time.
    TCompetitorInfo& other = AddCar(model, QStringLiteral("8"), 1);
    Cross(model, other, {"PO", 90000, "G", "P"});
    ASSERT_EQ(other.PitLaneTimes.size(), 1);
    EXPECT_EQ(other.PitStops, 1);
    EXPECT_EQ(other.PitLaneTimes[0].SectionTime, 0);
    EXPECT_EQ(other.PitLaneTimes[0].ExitTime, 30000);
}

TEST_F(PitLaneVisits, RefuellingResetsTheLapFuel)
{
    struct Case
    {
        const char* name;
        const char* exitFlag;
        int32_t minimumStop;
        bool lapCompleted; // the lap list is no longer than the completed laps
        bool reset;
    };
    for (const Case& c : {Case{"stop", "G", 20000, false, true}, Case{"red flag", "R", 20000, false, false},
                          Case{"too short", "G", 30000, false, false}, Case{"lap list", "G", 20000, true, false}}) {
        RaceModel m;
        BuildTrack(m);
        m.MinimumPitStopTime = c.minimumStop;
        TCompetitorInfo& car = AddCar(m, QStringLiteral("7"), 2);
        Cross(m, car, {"PI", 100000, "G", "P"});
        ASSERT_GT(car.LapTimes.size(), 2) << c.name;
        car.LapTimes[2].FuelUsed = 3.5;
        if (c.lapCompleted)
            car.Laps = static_cast<int32_t>(car.LapTimes.size());
        Cross(m, car, {"PO", 130000, c.exitFlag, "P"});
        ASSERT_GT(car.LapTimes.size(), 2) << c.name;
        EXPECT_EQ(car.LapTimes[2].FuelUsed, c.reset ? 0.0 : 3.5) << c.name;
    }
}

TEST_F(PitLaneVisits, PitLanesLinesCloseAndOpenStints)
{
    TCompetitorInfo& car = IntoThePits(1, 1000);
    ASSERT_EQ(car.Stints.size(), 1);
    EXPECT_EQ(car.Stints[0].StartLap, 1);
    EXPECT_EQ(car.Stints[0].EndTime, 81000);
    EXPECT_EQ(car.Stints[0].EndLap, 1);

    CrossFinishLine(model, car, 111000);
    Cross(model, car, {"PO", 131000, "G", "P"});
    ASSERT_EQ(car.Stints.size(), 2);
    EXPECT_EQ(car.Stints[1].StartTime, 131000);
    EXPECT_EQ(car.Stints[1].StartLap, 2);
    EXPECT_LE(car.Stints[1].EndTime, 0);
}

// A car that comes out of the pit lane while its stint still runs (its way in was not seen): that
// stint ends at the pit-out line with the lap before, the in-lap, and the next starts on the out-lap,
// so that each lap is one stint's; both carry the session's date.
TEST_F(PitLaneVisits, AStintStillRunningAtThePitOutLineEndsWithTheLapBefore)
{
    TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), 1);
    Cross(model, car, {"SF", 1000});
    Cross(model, car, {"L1", 31000});
    Cross(model, car, {"L2", 61000});
    CrossFinishLine(model, car, 111000);
    car.Status = QStringLiteral("In Pit");
    Cross(model, car, {"PO", 131000, "G", "P"});
    ASSERT_EQ(car.Stints.size(), 2);
    EXPECT_EQ(car.Stints[0].StartLap, 1);
    EXPECT_EQ(car.Stints[0].EndLap, 1);
    EXPECT_EQ(car.Stints[0].EndTime, 131000);
    EXPECT_EQ(car.Stints[1].StartLap, 2);
    EXPECT_EQ(car.Stints[1].StartTime, 131000);
    for (const TStint& stint : car.Stints) {
        EXPECT_GE(stint.StartTOD, SessionDay) << stint.StartLap;
        EXPECT_GE(stint.EndTOD, stint.EndTime > 0 ? SessionDay : 0.0) << stint.StartLap;
    }
}

TEST_F(PitLaneVisits, FinishedCarKeepsItsStintAtThePitLines)
{
    TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), 2);
    Cross(model, car, {"SF", 100000});
    car.TrackStatus = QStringLiteral("K");
    Cross(model, car, {"PI", 180000, "K", "P"});
    Cross(model, car, {"PO", 200000, "K", "P"});
    ASSERT_EQ(car.Stints.size(), 1);
    EXPECT_EQ(car.Stints[0].EndTime, 0);
}

TEST_F(PitLaneVisits, OutAgainOnTheStintsFirstLapRestartsIt)
{
    TCompetitorInfo& car = AddCar(model, QStringLiteral("7"), 1);
    Cross(model, car, {"SF", 1000}); // opens the first stint on lap 1
    ASSERT_EQ(car.Stints.size(), 1);
    Cross(model, car, {"PO", 21000, "G", "P"});
    ASSERT_EQ(car.Stints.size(), 1);
    EXPECT_EQ(car.Stints[0].StartTime, 21000);
    EXPECT_EQ(car.Stints[0].StartLap, 1);
    // The session's date with the time of day, as every stint start holds it.
    EXPECT_DOUBLE_EQ(car.Stints[0].StartTOD, SessionDay + double(StartTimeOfDay + 21000) / Day);
}

} // namespace

// The pit lane's section is found by its name without regard to case, as QString compares it,
// whether the names are plain ASCII (folded in place) or not (left to QString).
TEST(PitLaneSectionName, MatchesWithoutRegardToCaseAsQStringCompares)
{
    struct Case
    {
        const char16_t* section;
        const char16_t* pit;
        bool same;
    };
    const Case cases[] = {
        {u"PIT", u"PIT", true},
        {u"pit", u"PIT", true},
        {u"Pit", u"pIT", true},
        {u"PIT", u"PITS", false},
        {u"PIT", u"PAT", false},
        {u"", u"PIT", false},
        {u"", u"", true},
        {u"P1T", u"p1t", true},
        {u"P[T", u"P{T", false},
        {u"\u00c4PIT", u"\u00e4pit", true},
        {u"BOX\u00c4", u"box\u00e4", true},
        {u"BOX\u00c4", u"BOXA", false},
        {u"\u212a", u"k", true},
        {u"K", u"\u212a", true},
        {u"PIT\u00c4", u"PIT", false},
    };
    for (const Case& c : cases) {
        RaceModel model;
        model.PitSectionName = QString::fromUtf16(c.pit);
        TSectionData section;
        section.Name = QString::fromUtf16(c.section);
        const bool library = section.Name.compare(model.PitSectionName, Qt::CaseInsensitive) == 0;
        EXPECT_EQ(crossing_detail::IsPitLaneSection(model, section), library)
            << section.Name.toStdString() << " / " << model.PitSectionName.toStdString();
        EXPECT_EQ(library, c.same) << section.Name.toStdString() << " / " << model.PitSectionName.toStdString();
    }
}
