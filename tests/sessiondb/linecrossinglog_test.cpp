/*
 * Feeds generated crossings into a race model and checks the rows that end up in the
 * LineCrossingLog table. Rows get there in two ways: SaveLineCrossings writes those the model has
 * kept, and FeedCrossing logs a crossing as it arrives when the model has a database. Most tests
 * feed the stream before attaching the database, so that the table holds what the save wrote and
 * nothing else.
 */
#include "crossinggen/crossingstream.h"
#include "sessiondb/linecrossinglog.h"
#include "sessiondb/sessiondatabase.h"
#include "support/modelcounts.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LineCrossingLog : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on an open
    // database.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(OpenTestSessionDatabase(db, dir.path(), QStringLiteral("L.abs")));
    }

    // A stream of 3 cars over 4 laps, fed without a database.
    void RunStream()
    {
        CrossingStreamParams params;
        params.cars = 3;
        params.laps = 4;
        params.pitStops = 1;
        CrossingStream stream(params);
        RunCrossingStream(model, stream);
        model.Database = &db;
    }

    int64_t Count(const char* where = "1")
    {
        // The condition is pasted into the SQL as it stands; the default 1 is true for every row.
        SqlStatement q = db.Session.prepare(QByteArray("SELECT count(*) FROM LineCrossingLog WHERE ") + where);
        q.step();
        return q.int64(0);
    }

    // Members are destroyed in reverse order: the model that points to the database goes first,
    // the directory with its file last.
    QTemporaryDir dir;
    SessionDatabase db;
    RaceModel model;
};

TEST_F(LineCrossingLog, SavingTwiceWritesEveryCrossingOnce)
{
    RunStream();
    const int64_t stored = CountNamedCrossings(model);
    ASSERT_GT(stored, 3 * 4 * 5);
    // The save has to cope with a table handle that was closed beforehand.
    db.LineCrossingLogTable->close();
    model.DatabaseLoggingEnabled = false; // saving ignores it
    SaveLineCrossings(model);
    EXPECT_EQ(Count(), stored);
    EXPECT_EQ(Count("TimeLine = '' OR TimeLine IS NULL"), 0);
    SaveLineCrossings(model);
    EXPECT_EQ(Count(), stored);
    EXPECT_EQ(Count("SessionCode = 'RACE'"), stored);
}

TEST_F(LineCrossingLog, SavedRowsTakeTheirLapFromTheLapRecord)
{
    RunStream();
    ASSERT_FALSE(model.CompetitorList.isEmpty());
    TCompetitorInfo& car = model.CompetitorList[0];
    ASSERT_GT(car.LapTimes.size(), 3);
    const int32_t last = static_cast<int32_t>(car.LapTimes.size() - 1);
    ASSERT_EQ(car.LapTimes[last].Lap, 0); // the lap in progress
    // With its number gone, this lap has to be saved under its index, 2. The lap in progress takes
    // CurrentLapIndex, and lap 3 keeps its own number.
    car.LapTimes[2].Lap = 0;              // a lap without its number
    SaveLineCrossings(model);

    SqlStatement q =
        db.Session.prepare("SELECT Lap, ElapsedTime FROM LineCrossingLog WHERE Number = '1' AND TimeLine = 'SF'");
    // Keyed by elapsed time to pair a row with its crossing. A missing row would give 0, which
    // fails against the expected 2 and 3.
    QMap<int64_t, int64_t> lapAt;
    while (q.step())
        lapAt[q.int64(1)] = q.int64(0);
    ASSERT_FALSE(car.LapTimes[2].Crossings.isEmpty());
    ASSERT_FALSE(car.LapTimes[3].Crossings.isEmpty());
    ASSERT_FALSE(car.LapTimes[last].Crossings.isEmpty());
    EXPECT_EQ(lapAt.value(car.LapTimes[2].Crossings[0].ElapsedTime), 2);
    EXPECT_EQ(lapAt.value(car.LapTimes[last].Crossings[0].ElapsedTime), car.CurrentLapIndex);
    EXPECT_EQ(lapAt.value(car.LapTimes[3].Crossings[0].ElapsedTime), 3);
}

TEST_F(LineCrossingLog, SavingReportsEachCar)
{
    RunStream();
    QStringList captions;
    SaveLineCrossings(model, [&](const QString& caption) { captions << caption; });
    // The program's decimal separator may be a comma.
    for (QString& c : captions)
        c.replace(QLatin1Char(','), QLatin1Char('.'));
    // The percentage counts the cars already done: 0 of 3, 1 of 3, then 2 of 3.
    EXPECT_EQ(captions,
              (QStringList{"Saving Line Crossings for Car #1 (0.0%)", "Saving Line Crossings for Car #2 (33.3%)",
                           "Saving Line Crossings for Car #3 (66.7%)"}));
}

TEST_F(LineCrossingLog, SavingWithoutADatabaseDoesNothing)
{
    RunStream();
    model.Database = nullptr;
    SaveLineCrossings(model);
    EXPECT_EQ(Count(), 0);
}

TEST_F(LineCrossingLog, DecoderRowCarriesTheTimeToTheLine)
{
    model.Database = &db;
    CrossingStreamParams params;
    params.cars = 1;
    params.laps = 2;
    CrossingStream stream(params);
    stream.Prepare(model);
    // Set after Prepare, as the competitor must be in the list. The total is added to the time to
    // the line, so the first row, with time 0, shows 100000.
    model.CompetitorList[0].QualifyingTotal = 100000;
    CrossingEvent event;
    int fed = 0;
    // The count is tested first, so the fourth event stays in the stream for the check with
    // logging off.
    while (fed < 3 && stream.Next(event)) {
        FeedCrossing(model, stream, event);
        ++fed;
    }
    SqlStatement q = db.Session.prepare(
        "SELECT TimeLine, Lap, TimeToLine, QTimeToLine, Source, Driver FROM LineCrossingLog ORDER BY rowid");
    QList<QVariantList> rows;
    while (q.step())
        rows << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)};
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QVariantList{"SF", 1, 0, 100000, "L", "Driver 1"}));
    ASSERT_GT(model.CompetitorList[0].LapTimes.size(), 1);
    const TLapTimes& lap = model.CompetitorList[0].LapTimes[1];
    ASSERT_GT(lap.Crossings.size(), 2);
    const qlonglong toL2 = lap.Crossings[2].ElapsedTime - lap.Crossings[0].ElapsedTime;
    EXPECT_EQ(rows[2], (QVariantList{"L2", 1, toL2, 100000 + toL2, "L", "Driver 1"}));

    model.DatabaseLoggingEnabled = false;
    ASSERT_TRUE(stream.Next(event));
    FeedCrossing(model, stream, event);
    EXPECT_EQ(Count(), 3);
}

} // namespace
