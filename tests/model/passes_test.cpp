#include "crossinggen/crossingstream.h"
#include "crossingtestkit.h"
#include "model/passes.h"
#include "sessiondb/linecrossinglog.h"
#include "support/elementat.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace crossingkit;

// The kit's track (sections S1 SF-L1, S2 L1-L2, S3 L2-SF, PIT PI-PO) with one more track line
// "T1" that ends no section.
class Passes : public testing::Test
{
protected:
    void SetUp() override
    {
        BuildTrack(model);
        FindTimeLine(model, "T1", true);
        ASSERT_TRUE(database.Open(model));
    }

    // Stores the crossing in the car's lap and writes its LineCrossingLog row, as the decoder does.
    void CrossLine(const QString& number, const QString& line, int64_t elapsed, const QString& flag = "G")
    {
        const int index = FindCompetitor(model, number, false);
        TCompetitorInfo& car = index >= 0 ? model.CompetitorList[index] : AddCar(model, number);
        if (FindTimeLine(model, line, false) >= 0)
            Cross(model, car, {line, elapsed, flag});
        ASSERT_TRUE(InsertLineCrossingRow(model, car, Record(model, car, {line, elapsed, flag}), 0, 0.0));
    }

    // The car completes its lap: its next crossings are kept on the next lap.
    void NextLap(const QString& number)
    {
        TCompetitorInfo& car = Car(number);
        car.Laps = car.CurrentLapIndex;
        ++car.CurrentLapIndex;
    }

    TCompetitorInfo& Car(const QString& number)
    {
        return ElementAt(model.CompetitorList, FindCompetitor(model, number, false));
    }

    const TLapTimes& Lap(const QString& number, int lap) { return ElementAt(Car(number).LapTimes, lap); }

    // PassesMade or TimesPassed of a section of a lap, 0 when the lap has no such section.
    int SectionCount(const QString& number, int lap, const QString& section, bool made)
    {
        const int i = FindSection(model, section);
        const TLapTimes& record = Lap(number, lap);
        if (i < 0 || i >= record.Sections.size())
            return 0;
        return made ? record.Sections.at(i).PassesMade : record.Sections.at(i).TimesPassed;
    }

    int AllCounts()
    {
        int sum = 0;
        for (const TCompetitorInfo& car : model.CompetitorList)
            for (const TLapTimes& lap : car.LapTimes) {
                sum += lap.PassesMade + lap.TimesPassed;
                for (const TSectionTimes& s : lap.Sections)
                    sum += s.PassesMade + s.TimesPassed;
            }
        return sum;
    }

    RaceModel model;
    Database database;
};

// Car "1" goes from L1 at 10 s to L2 at 20 s; which of the others passed it there.
TEST_F(Passes, CountsCarsThatCrossedBothLinesStrictlyInsideTheStretch)
{
    struct Other
    {
        const char* number;
        QList<Crossing> crossings;
        bool passed;
    };
    const QList<Other> others = {
        {"2", {{"L1", 12000}, {"L2", 18000}}, true},
        {"3", {{"L1", 10000}, {"L2", 19000}}, false},                // entered with the car: bounds are strict
        {"4", {{"L1", 11000}, {"L2", 20000}}, false},                // left with the car
        {"5", {{"L1", 11000}, {"L2", 19000, "Y"}}, false},           // left the stretch under yellow
        {"6", {{"L1", 11000, "Y"}, {"L2", 19500}}, true},            // the from line's flag does not matter
        {"7", {{"L2", 13000}, {"L1", 15000}}, true},                 // both lines inside, in reverse order
        {"8", {{"L1", 9000}, {"L2", 19000}}, false},                 // entered before the car
        {"9", {{"L1", 12000}, {"T1", 14000}, {"SF", 19000}}, false}, // other lines
    };
    CrossLine("1", "L1", 10000);
    for (const Other& other : others)
        for (const Crossing& c : other.crossings)
            CrossLine(other.number, c.line, c.elapsed, c.flag);
    CrossLine("1", "L2", 20000);
    // The car goes on to later laps before the counts are made.
    CrossFinishLine(model, Car("1"), 30000);
    Car("1").CurrentLapIndex = 3;

    UpdatePasses(model, Car("1"), 10000, "L1", 20000, "L2");

    int passers = 0;
    for (const Other& other : others) {
        SCOPED_TRACE(other.number);
        EXPECT_EQ(Lap(other.number, 1).PassesMade, other.passed ? 1 : 0);
        EXPECT_EQ(SectionCount(other.number, 1, "S2", true), other.passed ? 1 : 0);
        EXPECT_EQ(Lap(other.number, 1).TimesPassed, 0);
        passers += other.passed;
    }
    // The times passed go to the lap on which the car crossed L2, not to the lap it is on now.
    EXPECT_EQ(Lap("1", 1).TimesPassed, passers);
    EXPECT_EQ(SectionCount("1", 1, "S2", false), passers);
    EXPECT_EQ(Lap("1", 1).PassesMade, 0);
    EXPECT_EQ(Lap("1", 2).TimesPassed, 0);
}

// Only the sections that end at the to line count; a stretch to a line that ends none moves only
// the lap counts. Section lists shorter than the track's are lengthened, on both cars.
TEST_F(Passes, SectionCountsGoToTheSectionsEndingAtTheToLine)
{
    TSectionData custom;
    custom.Name = "C1";
    custom.Kind = "C";
    custom.StartLine = "SF";
    custom.EndLine = "L2";
    model.TrackModel.Sections.append(custom);
    const qsizetype sectionCount = model.TrackModel.Sections.size();

    struct Case
    {
        const char* from;
        const char* to;
        QStringList sections;
    };
    const Case cases[] = {
        {"L1", "L2", {"S2", "C1"}},
        {"L2", "T1", {}},
        {"SF", "L1", {"S1"}},
    };
    int64_t t = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        model.CompetitorList.clear();
        CrossLine("1", c.from, t);
        CrossLine("2", c.from, t + 1000);
        CrossLine("2", c.to, t + 2000);
        CrossLine("1", c.to, t + 3000);
        Car("1").LapTimes[1].Sections.clear();
        Car("2").LapTimes[1].Sections.clear();

        UpdatePasses(model, Car("1"), t, c.from, t + 3000, c.to);

        EXPECT_EQ(Lap("2", 1).PassesMade, 1);
        EXPECT_EQ(Lap("1", 1).TimesPassed, 1);
        for (const TSectionData& section : model.TrackModel.Sections) {
            const int expected = c.sections.contains(section.Name) ? 1 : 0;
            EXPECT_EQ(SectionCount("2", 1, section.Name, true), expected) << section.Name.toStdString();
            EXPECT_EQ(SectionCount("1", 1, section.Name, false), expected) << section.Name.toStdString();
        }
        if (!c.sections.isEmpty()) {
            EXPECT_EQ(Lap("1", 1).Sections.size(), sectionCount);
            EXPECT_EQ(Lap("2", 1).Sections.size(), sectionCount);
        }
        t += 100000;
    }
}

TEST_F(Passes, StretchesTouchingThePitLaneOrWithoutAStartCountNothing)
{
    for (const char* line : {"L1", "PI", "PO", "X9"}) {
        CrossLine("1", line, 10000);
        CrossLine("2", line, 11000);
    }
    for (const char* line : {"L2", "PI", "PO", "X9"}) {
        CrossLine("2", line, 15000);
        CrossLine("1", line, 20000);
    }
    struct Case
    {
        int64_t from;
        const char* fromLine;
        const char* toLine;
    };
    const Case cases[] = {
        {10000, "L1", "PI"}, {10000, "PO", "L2"}, {10000, "", "L2"},   {0, "L1", "L2"},
        {-5, "L1", "L2"},    {10000, "L1", "X9"}, {10000, "X9", "L2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fromLine) + " " + c.toLine + " " + std::to_string(c.from));
        UpdatePasses(model, Car("1"), c.from, c.fromLine, 20000, c.toLine);
        EXPECT_EQ(AllCounts(), 0);
    }
    UpdatePasses(model, Car("1"), 10000, "L1", 20000, "L2"); // the same stretch between track lines
    EXPECT_EQ(Lap("2", 1).PassesMade, 1);
}

TEST_F(Passes, LineNamesAreDataNotSql)
{
    const QString hostile = R"(L2" OR "x"="x' OR 'x'='x'); DROP TABLE LineCrossingLog; --)";
    FindTimeLine(model, hostile, true);
    CrossLine("1", "L1", 10000);
    CrossLine("2", "L1", 11000);
    CrossLine("3", "L1", 11500);
    CrossLine("2", hostile, 12000);
    CrossLine("3", "L2", 13000); // a line the text would match if it were SQL
    CrossLine("1", hostile, 20000);

    UpdatePasses(model, Car("1"), 10000, "L1", 20000, hostile);

    EXPECT_EQ(Lap("2", 1).PassesMade, 1);
    EXPECT_EQ(Lap("3", 1).PassesMade, 0);
    EXPECT_EQ(Lap("1", 1).TimesPassed, 1);
    EXPECT_EQ(database.Rows("LineCrossingLog", "count(*)"), (QList<QVariantList>{{6}}));
}

// Car "2" passes car "1" between L1 and L2 of lap 1; car "1" passes it back between L2 and the
// finish line, whose crossings are kept on lap 2. Car "1" also passes car "2" in the pit lane,
// which counts nothing.
TEST_F(Passes, RecalculationWalksEveryCarsConsecutiveCrossings)
{
    CrossLine("1", "SF", 1000);
    CrossLine("2", "SF", 2000);
    CrossLine("1", "L1", 10000);
    CrossLine("2", "L1", 11000);
    CrossLine("2", "L2", 18000);
    CrossLine("1", "L2", 19000);
    NextLap("1");
    CrossLine("1", "SF", 28000);
    NextLap("2");
    CrossLine("2", "SF", 29000);
    CrossLine("2", "PI", 35000);
    CrossLine("1", "PI", 36000);
    CrossLine("1", "PO", 40000);
    CrossLine("2", "PO", 45000);
    for (TCompetitorInfo& car : model.CompetitorList)
        for (TLapTimes& lap : car.LapTimes) {
            lap.PassesMade = lap.TimesPassed = 5;
            for (TSectionTimes& s : lap.Sections)
                s.PassesMade = s.TimesPassed = 5;
        }

    QStringList captions;
    const int64_t iterations =
        RecalculatePasses(model, [&](const PassesProgressInfo& info) { captions << PassesProgressCaption(info); });

    EXPECT_EQ(Lap("2", 1).PassesMade, 1);
    EXPECT_EQ(SectionCount("2", 1, "S2", true), 1);
    EXPECT_EQ(Lap("1", 1).TimesPassed, 1);
    EXPECT_EQ(SectionCount("1", 1, "S2", false), 1);
    EXPECT_EQ(Lap("1", 2).PassesMade, 1);
    EXPECT_EQ(SectionCount("1", 2, "S3", true), 1);
    EXPECT_EQ(Lap("2", 2).TimesPassed, 1);
    EXPECT_EQ(SectionCount("2", 2, "S3", false), 1);
    EXPECT_EQ(AllCounts(), 8);
    EXPECT_EQ(iterations, captions.size());
    EXPECT_EQ(captions.first(), "Calculating Passes: #1 (1/2) Lap 1");
    EXPECT_TRUE(captions.last().startsWith("Calculating Passes: #2 (2/2) Lap ")) << qPrintable(captions.last());
}

// Crossings are walked in timing-line order, so a stretch may run backwards in time (a pit visit);
// its window holds no crossing.
TEST_F(Passes, AStretchBackwardsInTimeCountsNothing)
{
    CrossLine("1", "L1", 20000);
    CrossLine("2", "L1", 15000);
    CrossLine("2", "L2", 12000);
    CrossLine("1", "L2", 10000);
    RecalculatePasses(model);
    EXPECT_EQ(AllCounts(), 0);
}

// The stretches a recalculation counts: one per crossing after the car's first, except after a
// lap under "K", into a crossing under "U", "C" or "R", and never from or to a crossing without
// an elapsed time.
TEST(PassesRecalculation, CountsTheStretchesTheSkipRulesLeave)
{
    struct Case
    {
        const char* name;
        std::function<void(TCompetitorInfo&)> change;
        int64_t iterations;
    };
    const auto crossing = [](TCompetitorInfo& car, int lap, int k) -> TCrossingInfo& {
        return car.LapTimes[lap].Crossings[k];
    };
    const Case cases[] = {
        {"every crossing after the first", [](TCompetitorInfo&) {}, 5},
        {"a crossing without elapsed time", [&](TCompetitorInfo& car) { crossing(car, 1, 1).ElapsedTime = 0; }, 4},
        {"after a lap under K", [](TCompetitorInfo& car) { car.LapTimes[1].TrackStatus = QStringLiteral("K"); }, 2},
        {"the lap before the first under K",
         [](TCompetitorInfo& car) { car.LapTimes[0].TrackStatus = QStringLiteral("K"); }, 3},
        {"into a crossing under U",
         [&](TCompetitorInfo& car) { crossing(car, 2, 0).TrackStatus = QStringLiteral("U"); }, 4},
        {"into a crossing under C",
         [&](TCompetitorInfo& car) { crossing(car, 2, 1).TrackStatus = QStringLiteral("C"); }, 4},
        {"into a crossing under R",
         [&](TCompetitorInfo& car) { crossing(car, 1, 2).TrackStatus = QStringLiteral("R"); }, 4},
        {"no laps", [](TCompetitorInfo& car) { car.LapTimes.clear(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceModel model;
        TCompetitorInfo car;
        car.Number = QStringLiteral("7");
        car.LapTimes.resize(3);
        int64_t elapsed = 5;
        for (int lap = 0; lap < 3; ++lap) {
            car.LapTimes[lap].TrackStatus = QStringLiteral("G");
            car.LapTimes[lap].Crossings.resize(3);
            for (int k = 0; k < 3; ++k) {
                TCrossingInfo& x = car.LapTimes[lap].Crossings[k];
                x.ElapsedTime = elapsed;
                elapsed += 10;
                x.TimeLine = QStringLiteral("L%1").arg(k);
                x.TrackStatus = QStringLiteral("G");
            }
        }
        c.change(car);
        model.CompetitorList.append(car);
        EXPECT_EQ(RecalculatePasses(model), c.iterations);
    }
    RaceModel empty;
    EXPECT_EQ(RecalculatePasses(empty), 0);
}

// A generated race: every pass made is a time passed of another car, and a second recalculation
// gives the same counts.
TEST(PassesOnAGeneratedRace, RecalculationBalancesAndRepeats)
{
    RaceModel model;
    Database database;
    ASSERT_TRUE(database.Open(model));
    CrossingStreamParams params;
    params.cars = 8;
    params.laps = 12;
    params.pitStops = 2;
    params.yellowPeriods = 1;
    CrossingStream stream(params);
    RunCrossingStream(model, stream);

    struct Totals
    {
        int lapMade = 0, lapPassed = 0, sectionMade = 0, sectionPassed = 0;
    };
    const auto totals = [&] {
        Totals t;
        for (const TCompetitorInfo& car : model.CompetitorList)
            for (const TLapTimes& lap : car.LapTimes) {
                t.lapMade += lap.PassesMade;
                t.lapPassed += lap.TimesPassed;
                for (const TSectionTimes& s : lap.Sections) {
                    t.sectionMade += s.PassesMade;
                    t.sectionPassed += s.TimesPassed;
                }
            }
        return t;
    };
    RecalculatePasses(model);
    const Totals first = totals();
    EXPECT_GT(first.lapMade, 10);
    EXPECT_EQ(first.lapMade, first.lapPassed);
    EXPECT_GT(first.sectionMade, 10);
    EXPECT_EQ(first.sectionMade, first.sectionPassed);

    RecalculatePasses(model);
    const Totals second = totals();
    EXPECT_EQ(second.lapMade, first.lapMade);
    EXPECT_EQ(second.sectionPassed, first.sectionPassed);

    // The log read once gives the counts that one query per stretch gives.
    const ArrayOfCompetitors recalculated = model.CompetitorList;
    for (TCompetitorInfo& car : model.CompetitorList)
        for (TLapTimes& lap : car.LapTimes) {
            lap.PassesMade = lap.TimesPassed = 0;
            for (TSectionTimes& s : lap.Sections)
                s.PassesMade = s.TimesPassed = 0;
        }
    for (qsizetype c = 0; c < model.CompetitorList.size(); ++c) {
        int64_t lastElapsed = 0;
        QString lastLine;
        for (qsizetype l = 1; l < model.CompetitorList.at(c).LapTimes.size(); ++l) {
            const bool afterK = model.CompetitorList.at(c).LapTimes.at(l - 1).TrackStatus == QLatin1String("K");
            for (qsizetype k = 0; k < model.CompetitorList.at(c).LapTimes.at(l).Crossings.size(); ++k) {
                const TCrossingInfo crossing = model.CompetitorList.at(c).LapTimes.at(l).Crossings.at(k);
                if (crossing.ElapsedTime < 1)
                    continue;
                const bool stopped = crossing.TrackStatus == QLatin1String("U") ||
                                     crossing.TrackStatus == QLatin1String("C") ||
                                     crossing.TrackStatus == QLatin1String("R");
                if (!lastLine.isEmpty() && !afterK && !stopped)
                    UpdatePasses(model, model.CompetitorList[c], lastElapsed, lastLine, crossing.ElapsedTime,
                                 crossing.TimeLine);
                lastElapsed = crossing.ElapsedTime;
                lastLine = crossing.TimeLine;
            }
        }
    }
    EXPECT_TRUE(model.CompetitorList == recalculated);
}

} // namespace
