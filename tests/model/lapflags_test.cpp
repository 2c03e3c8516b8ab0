#include "crossinggen/crossingstream.h"
#include "model/competitorregistry.h"
#include "model/lapchart.h"
#include "model/lapflags.h"
#include "sessiondb/sessiondatabase.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TFlagInfo Period(const QString& flag, int32_t elapsed)
{
    TFlagInfo period;
    period.TrackStatus = flag;
    period.Elapsed = elapsed;
    return period;
}

// The flag history a flag decoder would have kept for the stream: green from the start, then each
// yellow period and the green after it.
ArrayOfFlagInfo HistoryOf(const CrossingStream& stream)
{
    const int divisor = stream.params().timeDivisor;
    ArrayOfFlagInfo history{Period("G", 0)};
    for (const FlagPeriod& yellow : stream.YellowPeriods()) {
        history << Period("Y", static_cast<int32_t>(yellow.start * divisor));
        history << Period("G", static_cast<int32_t>(yellow.end * divisor));
    }
    return history;
}

class LapFlags : public testing::Test, protected TestDatabaseModel
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(OpenModelDatabase(QStringLiteral("F.abs")));
    }

    // Every LineCrossingLog row as (ElapsedTime, TrackStatus).
    QList<std::pair<int64_t, QString>> Rows()
    {
        QList<std::pair<int64_t, QString>> rows;
        SqlStatement q = db.Session.prepare("SELECT ElapsedTime, TrackStatus FROM LineCrossingLog ORDER BY rowid");
        while (q.step())
            rows.append({q.int64(0), q.text(1)});
        return rows;
    }
};

// Whatever flag the records were given when they arrived, every lap, section, crossing and row
// ends up with the flag of the period in force at its time.
TEST_F(LapFlags, RecordsAndRowsTakeTheFlagInForceAtTheirTime)
{
    for (const int divisor : {1, 10}) {
        SCOPED_TRACE(divisor);
        RaceModel fresh;
        fresh.Database = &db;
        db.Session.exec("DELETE FROM LineCrossingLog");
        CrossingStreamParams params;
        params.cars = 6;
        params.laps = 14;
        params.yellowPeriods = 2;
        params.timeDivisor = divisor;
        CrossingStream stream(params);
        RunCrossingStream(fresh, stream);
        ASSERT_EQ(stream.YellowPeriods().size(), 2u);
        fresh.FlagHistory = HistoryOf(stream);

        // Everything received as green; one lap's crossings also kept as a lap's crossing log.
        TLineCrossings lapLog;
        lapLog.Crossings = fresh.CompetitorList[2].LapTimes[7].Crossings;
        fresh.LapDetailsList = {TLapDetails{{}, {lapLog}}};
        const auto green = [](QList<TCrossingInfo>& crossings) {
            for (TCrossingInfo& c : crossings)
                c.TrackStatus = "G";
        };
        for (TCompetitorInfo& car : fresh.CompetitorList)
            for (TLapTimes& lap : car.LapTimes) {
                lap.TrackStatus = "G";
                for (TSectionTimes& s : lap.Sections)
                    s.TrackStatus = "G";
                green(lap.Crossings);
            }
        for (TLineCrossings& line : fresh.TimeLineCrossings)
            green(line.Crossings);
        green(fresh.LapDetailsList[0].Lines[0].Crossings);
        db.Session.exec("UPDATE LineCrossingLog SET TrackStatus='G'");

        ApplyFlagHistoryToLaps(fresh);

        int yellowLaps = 0;
        for (const TCompetitorInfo& car : fresh.CompetitorList)
            for (const TLapTimes& lap : car.LapTimes) {
                EXPECT_EQ(lap.TrackStatus, stream.FlagAt(lap.ElapsedTime)) << car.Number.toStdString();
                yellowLaps += lap.TrackStatus == "Y";
                for (const TSectionTimes& s : lap.Sections)
                    EXPECT_EQ(s.TrackStatus, stream.FlagAt(s.ElapsedTime));
                for (const TCrossingInfo& c : lap.Crossings)
                    EXPECT_EQ(c.TrackStatus, stream.FlagAt(c.ElapsedTime));
            }
        EXPECT_GT(yellowLaps, 6);
        for (const TLineCrossings& line : fresh.TimeLineCrossings)
            for (const TCrossingInfo& c : line.Crossings)
                EXPECT_EQ(c.TrackStatus, stream.FlagAt(c.ElapsedTime));
        for (const TCrossingInfo& c : fresh.LapDetailsList[0].Lines[0].Crossings)
            EXPECT_EQ(c.TrackStatus, stream.FlagAt(c.ElapsedTime));
        const auto rows = Rows();
        ASSERT_GT(rows.size(), 6 * 14 * 5);
        for (const auto& [elapsed, flag] : rows)
            EXPECT_EQ(flag, stream.FlagAt(elapsed));
    }
}

// Around each change of flag; before the first period a lap keeps its flag while crossings,
// sections and rows take the first period's; a period without a flag leaves the rows alone; a
// lap, crossing, section or row without a time keeps its flag.
TEST_F(LapFlags, FlagChangesAtTheStartOfEachPeriod)
{
    model.FlagHistory = {Period("G", 10000), Period("Y", 60000), Period("G", 120000), Period("", 400000)};
    struct Case
    {
        int64_t elapsed;
        const char* lapFlag;
        const char* crossingFlag;
        const char* rowFlag;
    };
    const Case cases[] = {
        {5000, "x", "G", "G"},   // before the first period
        {10000, "G", "G", "G"},  // at its start
        {59000, "G", "G", "G"},  // one second before the yellow
        {60000, "Y", "Y", "Y"},  // at the change
        {119000, "Y", "Y", "Y"}, //
        {120000, "G", "G", "G"}, //
        {500000, "", "", "x"},   // a period without a flag
        {0, "x", "x", "x"},      // records and rows without a time stay as they are
    };
    const int car = FindCompetitor(model, "7", true);
    TLapTimesArray& laps = model.CompetitorList[car].LapTimes;
    for (const Case& c : cases) {
        TLapTimes lap;
        lap.ElapsedTime = c.elapsed;
        lap.TrackStatus = "x";
        lap.Crossings.resize(2);
        lap.Crossings[1].ElapsedTime = c.elapsed;
        lap.Crossings[1].TrackStatus = "x";
        lap.Sections.resize(1);
        lap.Sections[0].ElapsedTime = static_cast<int32_t>(c.elapsed);
        lap.Sections[0].TrackStatus = "x";
        laps.append(lap);
        SqlStatement insert = db.Session.prepare(
            "INSERT INTO LineCrossingLog (SessionCode, Number, ElapsedTime, TrackStatus) VALUES (?, '7', ?, 'x')");
        insert.bindText(1, model.CurrentSession.SessionCode);
        insert.bindInt64(2, c.elapsed);
        insert.execute();
    }

    ApplyFlagHistoryToLaps(model);

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.elapsed);
        const TLapTimes& lap = model.CompetitorList[car].LapTimes[i];
        EXPECT_EQ(lap.TrackStatus, c.lapFlag);
        EXPECT_EQ(lap.Crossings[1].TrackStatus, c.crossingFlag);
        EXPECT_EQ(lap.Sections[0].TrackStatus, c.crossingFlag);
        EXPECT_EQ(rows[i].second, c.rowFlag);
    }
}

// Laps that end at the given elapsed times; lap 0 stays an empty record.
int AddCarWithLaps(RaceModel& model, const QString& number, int32_t classIndex, QList<int64_t> lapEnds)
{
    const int index = FindCompetitor(model, number, true);
    TCompetitorInfo& car = model.CompetitorList[index];
    car.ClassIndex = classIndex;
    car.LapTimes = {TLapTimes{}};
    for (const int64_t end : lapEnds) {
        TLapTimes lap;
        lap.Lap = static_cast<int32_t>(car.LapTimes.size());
        lap.ElapsedTime = end;
        lap.DiffText = lap.GapText = "old";
        lap.LeaderLap = lap.ClassLeaderLap = -7;
        car.LapTimes.append(lap);
    }
    return index;
}

// The lap chart of laps 1 .. laps from the cars' elapsed times (positions too).
void BuildChart(RaceModel& model, int laps)
{
    model.LapChartOrders.resize(laps + 1);
    BuildLapOrder(model, -1);
}

TEST(LapLeaders, DifferenceToTheLeaderCountsTheLapsTheLeaderHadCompleted)
{
    RaceModel model;
    model.CurrentSession.TimeDigits = 3;
    QList<int64_t> leader;
    for (int lap = 1; lap <= 14; ++lap)
        leader << lap * 100000;
    AddCarWithLaps(model, "1", 0, leader);
    const int other = AddCarWithLaps(model, "2", 0,
                                     {101234, 200000, 300000, 400000, 500000, 600000, 700000, 800000, 900000, 1250000,
                                      1290000, 1395000, 1399000, 1600000, 0});
    BuildChart(model, 20); // laps 15 .. 20: nobody completed them
    model.FlagHistory = {Period("G", 0)};

    ApplyFlagHistoryToLaps(model);

    struct Case
    {
        int32_t lap;
        int32_t leaderLap;
        const char* diff;
    };
    const Case cases[] = {
        {1, 1, "1.234"},     // on the lead lap
        {10, 12, "2L"},      // the leader had completed lap 12 when this lap ended
        {11, 12, "1L"},      //
        {13, 13, "99.000"},  // ended one second before the leader's lap 14
        {14, 14, "200.000"}, // nobody has completed lap 15: it does not count as done
        {15, -7, "old"},     // not completed: left alone
    };
    const TLapTimesArray& laps = model.CompetitorList[other].LapTimes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lap);
        EXPECT_EQ(laps[c.lap].LeaderLap, c.leaderLap);
        EXPECT_EQ(laps[c.lap].DiffText, c.diff);
        EXPECT_EQ(laps[c.lap].GapText, "old");
    }
    for (int lap = 1; lap <= 14; ++lap) {
        const TLapTimes& own = model.CompetitorList[0].LapTimes[lap];
        EXPECT_EQ(own.LeaderLap, lap);
        EXPECT_TRUE(own.DiffText.isEmpty());
        EXPECT_TRUE(own.GapText.isEmpty());
    }

    // Seconds are time units over the divisor, with the session's decimals.
    model.CurrentSession.TimeDivisor = 10;
    model.CurrentSession.TimeDigits = 4;
    ApplyFlagHistoryToLaps(model);
    EXPECT_EQ(model.CompetitorList[other].LapTimes[1].DiffText, "0.1234");
}

TEST(LapLeaders, ClassLeaderIsTheFirstCarAheadPlacedFirstInTheClass)
{
    RaceModel model;
    // Lap 1 in order a, b, c, d, e; "a" is the first competitor of the list.
    AddCarWithLaps(model, "a", 0, {100000, 200000, 300000});
    AddCarWithLaps(model, "b", 1, {110000, 220000});
    AddCarWithLaps(model, "c", 0, {150000});
    AddCarWithLaps(model, "d", 1, {230000});
    AddCarWithLaps(model, "e", 0, {250000});
    BuildChart(model, 3);
    const QList<int32_t> classPlaces{1, 1, 2, 2, 3};
    for (int c = 0; c < 5; ++c)
        model.CompetitorList[c].LapTimes[1].ClassPosition = classPlaces[c];

    ApplyFlagHistoryToLaps(model);

    const ArrayOfCompetitors& cars = model.CompetitorList;
    EXPECT_EQ(cars[2].LapTimes[1].ClassLeaderLap, 1);  // "a", two slots up
    EXPECT_EQ(cars[4].LapTimes[1].ClassLeaderLap, 2);  // "a" past "c"; "a" had completed lap 2
    EXPECT_EQ(cars[3].LapTimes[1].ClassLeaderLap, 2);  // "b"
    EXPECT_EQ(cars[1].LapTimes[1].ClassLeaderLap, -7); // leads its class: nobody ahead
    EXPECT_EQ(cars[4].LapTimes[1].LeaderLap, 2);
}

} // namespace
