#include "model/orderings.h"
#include "model/racemodel.h"
#include "model/sessionbounds.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionfile.h"
#include "sessiondb/sessionsnapshot.h"
#include "sessiondb/veskdynamic.h"
#include "shared/apppaths.h"
#include "support/modelbuilder.h"
#include "support/modelcounts.h"
#include "support/programfolders.h"
#include "support/seededrandom.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>

namespace {

QByteArray Snapshot(const RaceModel& model)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    EXPECT_TRUE(WriteSessionSnapshot(model, buffer));
    return buffer.data();
}

SessionSnapshotResult Apply(RaceModel& model, const QByteArray& body, const SnapshotLoadHooks& hooks = {})
{
    QByteArray copy = body;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ApplySessionSnapshot(model, buffer, hooks);
}

ModelBuildParams SmallRace(uint64_t seed, int cars = 6, int laps = 10)
{
    ModelBuildParams params;
    params.cars = cars;
    params.laps = laps;
    params.seed = seed;
    return params;
}

int64_t Stints(const RaceModel& model)
{
    int64_t n = 0;
    for (const TCompetitorInfo& car : model.CompetitorList)
        n += car.Stints.size();
    return n;
}

QList<int32_t> OrderIndexes(const TArrayOfScoreboard& order)
{
    QList<int32_t> indexes;
    for (qsizetype slot = 1; slot < order.size(); ++slot)
        indexes.append(order.at(slot).CompetitorIndex);
    return indexes;
}

// A race of `cars` cars that ran `laps` laps, then what `change` does to it.
QByteArray ChangedRace(int cars, int laps, const std::function<void(RaceModel&)>& change)
{
    RaceModel model;
    ModelBuildParams params = SmallRace(13, cars, laps);
    params.sections = 2;
    params.lines = 3;
    params.driversPerCar = 1;
    BuildRaceModel(model, params);
    change(model);
    return Snapshot(model);
}

class SessionSnapshot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folders.emplace(dir.path());
        ASSERT_TRUE(folders->IsValid());
    }

    void TearDown() override { folders.reset(); }

    // Rows of a table of a database file, read through a connection of its own.
    static int64_t Rows(const QString& file, const char* table)
    {
        SqlDatabase probe(QStringLiteral("probe"));
        SqlDatabase::OpenOptions options;
        options.create = false;
        probe.open(file, options);
        if (!probe.tableExists(QString::fromLatin1(table)))
            return -1;
        SqlStatement q = probe.prepare(QByteArray("SELECT count(*) FROM ") + table);
        q.step();
        return q.int64(0);
    }

    // A running session with its database "live.abs", and a copy of its data to compare with.
    static void StartLiveSession(RaceModel& live, RaceModel& reference)
    {
        BuildRaceModel(live, SmallRace(9));
        BuildRaceModel(reference, SmallRace(9));
        ASSERT_TRUE(CreateSessionDatabase(live, QStringLiteral("live.abs"), false).TablesPrepared);
        reference.TrackModel.SectionLinesComplete = live.TrackModel.SectionLinesComplete;
    }

    QString DatabaseFile(const RaceModel& model) const
    {
        return DatabaseFolder + SessionDatabaseFileName(model.CurrentSession);
    }

    QTemporaryDir dir;
    std::optional<ScopedProgramFolders> folders;
};

TEST_F(SessionSnapshot, SavedSessionLoadsBackInPlaceOfAnother)
{
    RaceModel source;
    BuildRaceModel(source, SmallRace(3));
    const QString file = dir.filePath(QStringLiteral("session.bin"));
    QString reason;
    ASSERT_TRUE(SaveSessionFile(source, file, &reason)) << reason.toStdString();

    // The loading model already holds a larger session of other cars and classes.
    RaceModel loaded;
    ModelBuildParams other = SmallRace(11, 9, 14);
    other.classes = 3;
    BuildRaceModel(loaded, other);
    loaded.TowThreshold = 65000; // an option: stays
    SnapshotLoadHooks hooks;
    hooks.Confirm = [](const QString&) { return true; };
    const SessionSnapshotResult result = LoadSessionFile(loaded, file, hooks);
    ASSERT_TRUE(result.Ok) << result.Reason.toStdString() << " " << result.Detail.toStdString();
    EXPECT_EQ(loaded.TowThreshold, 65000);

    ASSERT_EQ(loaded.CompetitorList.size(), source.CompetitorList.size());
    for (qsizetype i = 0; i < source.CompetitorList.size(); ++i) {
        const TCompetitorInfo& a = source.CompetitorList.at(i);
        const TCompetitorInfo& b = loaded.CompetitorList.at(i);
        SCOPED_TRACE(a.Number.toStdString());
        EXPECT_EQ(b.Number, a.Number);
        // The laps come back with their sections and crossings; the lap chart places and the tow
        // measures of each lap are recomputed from them.
        ASSERT_EQ(b.LapTimes.size(), a.LapTimes.size());
        for (qsizetype lap = 0; lap < a.LapTimes.size(); ++lap) {
            const TLapTimes& x = a.LapTimes.at(lap);
            const TLapTimes& y = b.LapTimes.at(lap);
            EXPECT_EQ(y.Sections, x.Sections) << lap;
            EXPECT_EQ(y.Crossings, x.Crossings) << lap;
            EXPECT_EQ(y.LapTime, x.LapTime) << lap;
            EXPECT_EQ(y.ElapsedTime, x.ElapsedTime) << lap;
            EXPECT_EQ(y.Status, x.Status) << lap;
            EXPECT_EQ(y.DriverName, x.DriverName) << lap;
            EXPECT_EQ(y.Position, x.Position) << lap;
        }
        EXPECT_EQ(b.Stints, a.Stints);
        EXPECT_EQ(b.PitLaneTimes, a.PitLaneTimes);
        EXPECT_EQ(b.FastTime, a.FastTime);
        EXPECT_EQ(b.BestLap.Lap, a.FastLap);
        ASSERT_EQ(b.BestSections.Sections.size(), a.BestSections.Sections.size());
        for (qsizetype s = 0; s < a.BestSections.Sections.size(); ++s) {
            EXPECT_EQ(b.BestSections.Sections.at(s).SectionTime, a.BestSections.Sections.at(s).SectionTime);
            EXPECT_EQ(b.BestSections.Sections.at(s).Lap, a.BestSections.Sections.at(s).Lap);
        }
        EXPECT_EQ(b.ClassName, a.ClassName);
        ASSERT_TRUE(b.ClassIndex >= 0 && b.ClassIndex < loaded.ClassTable.size());
        EXPECT_EQ(loaded.ClassTable.at(b.ClassIndex).ClassName, a.ClassName);

        QList<int64_t> times; // of the finished laps: the lap in progress has no time yet
        for (qsizetype lap = 1; lap <= a.Laps; ++lap)
            times.append(a.LapTimes.at(lap).LapTime);
        std::sort(times.begin(), times.end());
        EXPECT_EQ(b.SecondFastTime, times.at(1));
        EXPECT_EQ(b.LapsByTime.size(), a.LapTimes.size());
    }
    EXPECT_EQ(loaded.FlagHistory, source.FlagHistory);
    EXPECT_EQ(loaded.TrackModel.Sections.size(), source.TrackModel.Sections.size());
    EXPECT_EQ(loaded.CurrentSession.SessionCode, source.CurrentSession.SessionCode);
    EXPECT_EQ(OrderIndexes(loaded.MainOrder), OrderIndexes(source.MainOrder));
    EXPECT_EQ(OrderIndexes(loaded.OverallRankOrder), OrderIndexes(source.OverallRankOrder));
    ASSERT_EQ(loaded.SessionBestSections.Sections.size(), source.SessionBestSections.Sections.size());
    for (qsizetype s = 0; s < source.SessionBestSections.Sections.size(); ++s)
        EXPECT_EQ(loaded.SessionBestSections.Sections.at(s).SectionTime,
                  source.SessionBestSections.Sections.at(s).SectionTime);
    ASSERT_GE(loaded.LapChartOrders.size(), source.LapChartOrders.size());
    for (qsizetype lap = 1; lap < source.LapChartOrders.size(); ++lap)
        EXPECT_EQ(loaded.LapChartOrders.at(lap), source.LapChartOrders.at(lap)) << lap;
    // What belonged to the other session and is not rebuilt is empty now.
    EXPECT_EQ(PlacesInOrdering(loaded.LastLapOrder), 0);
    EXPECT_EQ(PlacesInOrdering(loaded.TrackOrder), 0);
    EXPECT_TRUE(loaded.TimeLineCrossings.isEmpty());
    EXPECT_TRUE(loaded.Announcements.isEmpty());
    EXPECT_LT(loaded.BiggestMover, static_cast<int32_t>(loaded.CompetitorList.size()));

    ASSERT_NE(loaded.Database, nullptr);
    EXPECT_EQ(loaded.Database->Session.fileName(), DatabaseFile(source));
    EXPECT_EQ(Rows(DatabaseFile(source), "LineCrossingLog"), CountNamedCrossings(source));
    EXPECT_EQ(Rows(DatabaseFile(source), "Stints"), Stints(source));
}

// The running order comes back as the feed placed the cars (their own places), not as a recount
// from laps and elapsed times would place them; without any place the order is recounted.
TEST_F(SessionSnapshot, LoadedRunningOrderIsTheCarsOwnPlaces)
{
    RaceModel source;
    BuildRaceModel(source, SmallRace(5));
    ASSERT_GT(PlacesInOrdering(source.MainOrder), 3);
    // The feed put the second and the last car ahead of the leader (a place a recount never gives).
    const int32_t leader = source.MainOrder.at(1).CompetitorIndex;
    const int32_t second = source.MainOrder.at(2).CompetitorIndex;
    const int32_t last = source.MainOrder.at(PlacesInOrdering(source.MainOrder)).CompetitorIndex;
    source.CompetitorList[second].Position = 1;
    source.CompetitorList[last].Position = 2;
    source.CompetitorList[leader].Position = PlacesInOrdering(source.MainOrder);
    QList<int32_t> placed = OrderIndexes(source.MainOrder);
    placed.removeAll(second);
    placed.removeAll(last);
    placed.removeAll(leader);
    placed = QList<int32_t>{second, last} + placed + QList<int32_t>{leader};

    SnapshotLoadHooks hooks;
    hooks.Confirm = [](const QString&) { return false; };
    RaceModel loaded;
    ASSERT_TRUE(Apply(loaded, Snapshot(source), hooks).Ok);
    EXPECT_EQ(OrderIndexes(loaded.MainOrder), placed);

    for (TCompetitorInfo& car : source.CompetitorList)
        car.Position = 0;
    RaceModel recounted;
    ASSERT_TRUE(Apply(recounted, Snapshot(source), hooks).Ok);
    EXPECT_EQ(PlacesInOrdering(recounted.MainOrder), source.CompetitorList.size());
    EXPECT_EQ(recounted.MainOrder.at(1).CompetitorIndex, leader);
}

TEST_F(SessionSnapshot, EverySnapshotBlockStartsWithTheVersionOneHeader)
{
    RaceModel empty;
    const QByteArray body = Snapshot(empty);
    const QByteArray header = QByteArray::fromHex("02090100");
    const QByteArray emptyList = header + QByteArray(8, '\0');
    const qsizetype track = TVeskDynamic::GetSize(empty.TrackModel, vdoAnsiStringCodePage);
    const qsizetype session = TVeskDynamic::GetSize(empty.CurrentSession, vdoAnsiStringCodePage);
    ASSERT_EQ(body.size(), track + session + 2 * emptyList.size());
    EXPECT_EQ(body.left(4), header);
    EXPECT_EQ(body.mid(track, 4), header);
    EXPECT_EQ(body.mid(track + session), emptyList + emptyList); // no competitors, no flag periods
}

TEST_F(SessionSnapshot, ManufacturerPointsStayLiveWhileTheFileHoldsNone)
{
    RaceModel model;
    model.CurrentSession.ManufacturerPoints = {{QStringLiteral("Zandor"), QVariant(12)},
                                               {QStringLiteral("Vardex"), QVariant(QStringLiteral("9"))}};
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(WriteSessionSnapshot(model, buffer));
    EXPECT_EQ(model.CurrentSession.ManufacturerPoints.size(), 2);

    buffer.seek(0);
    TTrackData track;
    TSessionInfo session;
    session.ManufacturerPoints.append({QStringLiteral("x"), QVariant()});
    ASSERT_TRUE(TVeskDynamic::ReadFrom(buffer, track, SessionSnapshotVersion));
    ASSERT_TRUE(TVeskDynamic::ReadFrom(buffer, session, SessionSnapshotVersion));
    EXPECT_TRUE(session.ManufacturerPoints.isEmpty());
}

// A session of one car whose lap list is entry 0 (no lap) and laps 1, 2, ... with the given
// times, saved with its second fastest lap at lap 99, 77777 units.
QByteArray OneCarSnapshot(std::initializer_list<int64_t> times, int64_t fastTime)
{
    RaceModel model;
    model.CurrentSession.TimeDivisor = 1;
    TCompetitorInfo car;
    car.Number = car.ActiveNumber = QStringLiteral("7");
    car.LapTimes.append(TLapTimes{});
    for (const int64_t time : times) {
        TLapTimes lap;
        lap.Lap = static_cast<int32_t>(car.LapTimes.size());
        lap.LapTime = time;
        lap.Status = QStringLiteral("T");
        car.LapTimes.append(lap);
    }
    car.Laps = static_cast<int32_t>(times.size());
    car.FastTime = fastTime;
    car.SecondFastLap = 99;
    car.SecondFastTime = 77777;
    model.CompetitorList.append(car);
    return Snapshot(model);
}

TEST_F(SessionSnapshot, SecondFastestLapFollowsTheFastLapAmongTimedLaps)
{
    struct Case
    {
        const char* name;
        std::initializer_list<int64_t> laps;
        int64_t fastTime;
        int32_t secondLap;
        int64_t secondTime;
    };
    const Case cases[] = {
        {"distinct times", {92000, 90000, 91000}, 90000, 3, 91000},
        {"equal times: the second of the order", {90000, 90000, 90000}, 90000, 2, 90000},
        {"a faster lap below the fast time is passed over", {85000, 90000, 91000}, 90000, 3, 91000},
        {"one lap keeps the values", {90000}, 90000, 99, 77777},
        {"only untimed laps besides the fast lap keep the values", {90000, 0}, 90000, 99, 77777},
        {"laps longer than an hour of milliseconds still count", {3700000, 3600000}, 3600000, 1, 3700000},
    };
    for (const Case& c : cases) {
        RaceModel loaded;
        ASSERT_TRUE(Apply(loaded, OneCarSnapshot(c.laps, c.fastTime)).Ok) << c.name;
        ASSERT_EQ(loaded.CompetitorList.size(), 1) << c.name;
        const TCompetitorInfo& car = loaded.CompetitorList.at(0);
        EXPECT_EQ(car.LapsByTime.size(), car.LapTimes.size()) << c.name;
        EXPECT_EQ(car.SecondFastLap, c.secondLap) << c.name;
        EXPECT_EQ(car.SecondFastTime, c.secondTime) << c.name;
        TheSessionDatabase().Session.close();
    }
}

// The load is all or nothing: a snapshot that cannot be read, or whose content fails a step,
// leaves the model and its database as they were.
TEST_F(SessionSnapshot, BadSnapshotLeavesModelAndDatabaseUntouched)
{
    RaceModel source;
    BuildRaceModel(source, SmallRace(5, 4, 6));
    const QByteArray good = Snapshot(source);
    const qsizetype track = TVeskDynamic::GetSize(source.TrackModel, vdoAnsiStringCodePage);
    const qsizetype session = TVeskDynamic::GetSize(source.CurrentSession, vdoAnsiStringCodePage);
    const qsizetype cars = track + session; // where block 3 begins

    RaceModel nanTrack;
    BuildRaceModel(nanTrack, SmallRace(5, 4, 6));
    nanTrack.TrackModel.TrackLength = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        QByteArray body;
        bool damaged;                 // rejected while reading (else a later step fails)
        const char* beyond = nullptr; // more than a session holds: what the reason says
    };
    const auto patched = [&](qsizetype at, const QByteArray& bytes) {
        return QByteArray(good).replace(at, bytes.size(), bytes);
    };
    const Case cases[] = {
        {"version 2 in the first header", patched(2, QByteArray::fromHex("0200")), true},
        {"version 2 in the third header", patched(cars + 2, QByteArray::fromHex("0200")), true},
        {"format 1 without its flag", patched(0, QByteArray::fromHex("01")), true},
        {"empty stream", QByteArray(), true},
        {"cut inside the first block", good.left(track / 2), true},
        {"cut inside the competitors", good.left(cars + (good.size() - cars) / 2), true},
        {"last byte missing", good.left(good.size() - 1), true},
        {"bytes after the last block", good + QByteArray(3, '\0'), true},
        {"competitor count beyond the stream", patched(cars + 4, QByteArray::fromHex("ffffff7f00000000")), true},
        {"negative competitor count", patched(cars + 4, QByteArray::fromHex("ffffffffffffffff")), true},
        {"track length that is not a number", Snapshot(nanTrack), false},
        // Every car takes a slot in every lap of the lap chart, and a lap's list grows to its
        // highest place: a file of more cars, places or laps than a session holds would ask for
        // gigabytes.
        {"one car more than a session holds", ChangedRace(MaxCompetitorCount + 1, 0, [](RaceModel&) {}), false,
         "holds 901 cars"},
        {"a lap at a place no session has",
         ChangedRace(3, 4, [](RaceModel& m) { m.CompetitorList[1].LapTimes[2].Position = 65535; }), false,
         "place 65535"},
        {"a lap one place beyond the bound",
         ChangedRace(3, 4, [](RaceModel& m) { m.CompetitorList[0].LapTimes[4].Position = MaxLapPosition + 1; }), false,
         "no lap has a place above 900"},
        {"laps and cars beyond the lap chart's slots",
         ChangedRace(100, 2, [](RaceModel& m) { m.CompetitorList[7].LapTimes.resize(LapChartSlotBudget / 101 + 1); }),
         false, "lap chart places"},
        // Each lap's list grows to its highest place, not only to the cars: three cars whose laps
        // reach place 900 make as many slots as a field of 900.
        {"few cars with places up to the bound beyond the lap chart's slots",
         ChangedRace(3, 2,
                     [](RaceModel& m) {
                         m.CompetitorList[1].LapTimes[2].Position = MaxLapPosition;
                         m.CompetitorList[2].LapTimes.resize(LapChartSlotBudget / (MaxLapPosition + 1) + 1);
                     }),
         false, "lap chart places"},
    };

    RaceModel live;
    RaceModel reference;
    StartLiveSession(live, reference);
    const QString liveFile = DatabaseFolder + QStringLiteral("live.abs");

    for (const Case& c : cases) {
        int asked = 0;
        SnapshotLoadHooks hooks;
        hooks.Confirm = [&](const QString&) { return ++asked > 0; };
        const SessionSnapshotResult result = Apply(live, c.body, hooks);
        EXPECT_FALSE(result.Ok) << c.name;
        EXPECT_FALSE(result.Reason.isEmpty()) << c.name;
        EXPECT_FALSE(result.Detail.isEmpty()) << c.name;
        if (c.damaged) {
            EXPECT_EQ(result.Reason, DamagedSessionFileReason()) << c.name;
        }
        if (c.beyond) {
            EXPECT_TRUE(result.Reason.startsWith(SessionBeyondBoundsReason({}))) << c.name;
            EXPECT_TRUE(result.Reason.contains(QLatin1String(c.beyond))) << result.Reason.toStdString();
        }
        EXPECT_TRUE(SameModelData(live, reference)) << c.name;
        EXPECT_EQ(asked, 0) << c.name;
        EXPECT_EQ(TheSessionDatabase().Session.fileName(), liveFile) << c.name;
        EXPECT_FALSE(QFile::exists(DatabaseFile(source))) << c.name;
    }
}

// What a lap record holds counts: one car whose laps hold two sections and three crossings each, as
// many as take more memory than the cars of a session may take. Within the lap chart's slots, it is
// refused as it is read, with the model and its database as they were.
TEST_F(SessionSnapshot, LapsWhoseSectionsAndCrossingsTakeMoreThanASessionHoldsAreRefusedAsTheyAreRead)
{
    TLapTimes lap;
    lap.Lap = 1;
    lap.Sections.resize(2);
    lap.Crossings.resize(3);
    const auto oneCar = [&lap](int laps) {
        return ChangedRace(1, 2, [&lap, laps](RaceModel& m) {
            m.CompetitorList[0].LapTimes = QList<TLapTimes>(laps, lap);
            m.CompetitorList[0].LapsByTime.clear();
        });
    };
    // The car's laps as one lap written the wanted number of times: where the count of its laps
    // lies is where the snapshots of one lap and of two first differ.
    const QByteArray one = oneCar(1);
    const QByteArray two = oneCar(2);
    const qsizetype lapBytes = qsizetype(TVeskDynamic::GetSizeNH(lap, vdoAnsiStringCodePage));
    ASSERT_EQ(two.size() - one.size(), lapBytes);
    const qsizetype count = std::mismatch(one.begin(), one.end(), two.begin()).first - one.begin();
    const int64_t laps =
        SessionCarsBudgetBytes / int64_t(sizeof(TLapTimes) + 2 * sizeof(TSectionTimes) + 3 * sizeof(TCrossingInfo)) +
        1000;
    ASSERT_LT((laps + 1) * 2, LapChartSlotBudget);
    QByteArray body = one.left(count);
    body.append(reinterpret_cast<const char*>(&laps), sizeof laps);
    const QByteArray lapRecord = one.mid(count + 8, lapBytes);
    body.reserve(one.size() + qsizetype(laps) * lapBytes);
    for (int64_t i = 0; i < laps; ++i)
        body.append(lapRecord);
    body.append(one.mid(count + 8 + lapBytes));

    RaceModel live;
    RaceModel reference;
    StartLiveSession(live, reference);
    const SessionSnapshotResult result = Apply(live, body);
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Reason.startsWith(SessionBeyondBoundsReason({}))) << result.Reason.toStdString();
    EXPECT_TRUE(result.Reason.contains(QStringLiteral("sections and crossings"))) << result.Reason.toStdString();
    EXPECT_TRUE(SameModelData(live, reference));
    EXPECT_EQ(TheSessionDatabase().Session.fileName(), DatabaseFolder + QStringLiteral("live.abs"));
}

TEST_F(SessionSnapshot, FailureWhileWritingRowsRollsBackAndReopensThePreviousDatabase)
{
    RaceModel source;
    BuildRaceModel(source, SmallRace(5, 4, 6));
    // The session's database exists with a Stints table the stints cannot be written to.
    {
        SqlDatabase target(QStringLiteral("target"));
        target.open(DatabaseFile(source));
        target.exec("CREATE TABLE Stints (Number VARCHAR(10))");
    }
    RaceModel live;
    RaceModel reference;
    StartLiveSession(live, reference);

    SnapshotLoadHooks hooks;
    hooks.Confirm = [](const QString&) { return true; };
    const SessionSnapshotResult result = Apply(live, Snapshot(source), hooks);
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Detail.startsWith(QStringLiteral("SyncStintsTable"))) << result.Detail.toStdString();
    EXPECT_TRUE(SameModelData(live, reference));
    EXPECT_EQ(TheSessionDatabase().Session.fileName(), DatabaseFolder + QStringLiteral("live.abs"));
    EXPECT_TRUE(live.Database->LineCrossingLogTable->isOpen());
    EXPECT_EQ(Rows(DatabaseFile(source), "LineCrossingLog"), 0); // the crossings went with the rollback
}

TEST_F(SessionSnapshot, LineCrossingsAreWrittenOnlyAfterYes)
{
    RaceModel source;
    BuildRaceModel(source, SmallRace(4, 3, 5));
    const QByteArray body = Snapshot(source);
    struct Case
    {
        bool yes;
        int64_t rows;
    };
    for (const Case c : {Case{false, 0}, Case{true, CountNamedCrossings(source)}}) {
        QFile::remove(DatabaseFile(source));
        QStringList captions;
        QString question;
        SnapshotLoadHooks hooks;
        hooks.Confirm = [&](const QString& q) {
            question = q;
            return c.yes;
        };
        hooks.Caption = [&](const QString& caption) { captions.append(caption); };
        RaceModel loaded;
        ASSERT_TRUE(Apply(loaded, body, hooks).Ok);
        EXPECT_EQ(question, QStringLiteral("Save Line Crossing Log? Used with Line Chart"));
        EXPECT_EQ(Rows(DatabaseFile(source), "LineCrossingLog"), c.rows) << c.yes;
        EXPECT_EQ(Rows(DatabaseFile(source), "Stints"), Stints(source)) << c.yes;
        if (c.yes) {
            ASSERT_GE(captions.size(), 2);
            EXPECT_EQ(captions.first(), QStringLiteral("Saving Line Crossings to database."));
            EXPECT_EQ(captions.last(), QStringLiteral("Saved Line Crossings to database."));
        } else {
            EXPECT_TRUE(captions.isEmpty());
        }
        TheSessionDatabase().Session.close();
    }
}

TEST_F(SessionSnapshot, LoadingTheSameSessionAgainAddsNoRows)
{
    RaceModel source;
    BuildRaceModel(source, SmallRace(4, 3, 5));
    const QByteArray body = Snapshot(source);
    SnapshotLoadHooks hooks;
    hooks.Confirm = [](const QString&) { return true; };
    RaceModel loaded;
    ASSERT_TRUE(Apply(loaded, body, hooks).Ok);
    ASSERT_TRUE(Apply(loaded, body, hooks).Ok);
    EXPECT_EQ(Rows(DatabaseFile(source), "LineCrossingLog"), CountNamedCrossings(source));
    EXPECT_EQ(Rows(DatabaseFile(source), "Stints"), Stints(source));
}

TEST_F(SessionSnapshot, DatabaseNameOfTheSessionStaysInsideTheFolder)
{
    struct Case
    {
        QString event;
        QString code;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("Seeded Event"), QStringLiteral("R1"), QStringLiteral("Seeded Event_R1.abs")},
        {QStringLiteral("../../etc/x"), QStringLiteral("Q:1"), QStringLiteral(".._.._etc_x_Q_1.abs")},
        {QStringLiteral(" Race\x7f"), QStringLiteral("P\\2"), QStringLiteral("Race__P_2.abs")},
        {QString(300, QLatin1Char('E')), QStringLiteral("R"), QString(251, QLatin1Char('E')) + QStringLiteral(".abs")},
        {QString(), QString(), QStringLiteral("_.abs")},
    };
    for (const Case& c : cases) {
        TSessionInfo session;
        session.EventName = c.event;
        session.SessionCode = c.code;
        EXPECT_EQ(SessionDatabaseFileName(session), c.expected) << c.event.toStdString();
    }
}

// Bytes changed anywhere in a snapshot: the load either succeeds or changes nothing.
TEST_F(SessionSnapshot, ChangedBytesGiveALoadOrNoChange)
{
    RaceModel source;
    BuildRaceModel(source, SmallRace(6, 3, 4));
    const QByteArray good = Snapshot(source);
    RaceModel reference;
    BuildRaceModel(reference, SmallRace(8, 2, 3));
    SeededRandom random(42);
    for (int round = 0; round < 60; ++round) {
        QByteArray body = good;
        const int changes = static_cast<int>(random.between(1, 4));
        for (int k = 0; k < changes; ++k)
            body[static_cast<qsizetype>(random.between(0, body.size() - 1))] =
                static_cast<char>(random.between(0, 255));
        RaceModel target;
        BuildRaceModel(target, SmallRace(8, 2, 3));
        const SessionSnapshotResult result = Apply(target, body);
        if (!result.Ok) {
            EXPECT_TRUE(SameModelData(target, reference)) << round << " " << result.Detail.toStdString();
        }
        TheSessionDatabase().Session.close();
    }
}

} // namespace

TEST_F(SessionSnapshot, StoredTotalLapsDoNotSizeTheLapChart)
{
    // A 20-car, one-lap race whose session record claims 65535 total laps: the chart holds the laps
    // the file holds (lap 1 and lap 2 in progress), not 65536 rows of 21 slots.
    RaceModel source;
    BuildRaceModel(source, SmallRace(11, 20, 1));
    source.CurrentSession.TotalLaps = 65535;
    RaceModel loaded;
    const SessionSnapshotResult result = Apply(loaded, Snapshot(source));
    ASSERT_TRUE(result.Ok) << result.Detail.toStdString();
    EXPECT_EQ(loaded.CurrentSession.TotalLaps, 65535);
    EXPECT_LE(loaded.LapChartOrders.size(), 3);
    EXPECT_LE(loaded.LapLeaderLaps.size(), 3);
}

TEST_F(SessionSnapshot, SessionFileBeyondWhatASessionHoldsIsRefusedWithNothingChanged)
{
    RaceModel live;
    RaceModel reference;
    StartLiveSession(live, reference);
    // A relayed session is read as a session file too.
    const QString file = dir.filePath(QStringLiteral("places.bin"));
    {
        RaceModel model;
        BuildRaceModel(model, SmallRace(13, 3, 4));
        model.CompetitorList[2].LapTimes[3].Position = 65535;
        ASSERT_TRUE(SaveSessionFile(model, file));
    }
    const SessionSnapshotResult loaded = LoadSessionFile(live, file);
    EXPECT_FALSE(loaded.Ok);
    EXPECT_TRUE(loaded.Reason.contains(QLatin1String("place 65535"))) << loaded.Reason.toStdString();
    EXPECT_TRUE(SameModelData(live, reference));
}

TEST_F(SessionSnapshot, SessionAtTheBoundsLoads)
{
    // The highest place a session has, on a lap of a small race, and a field of the most cars.
    const QByteArray places =
        ChangedRace(3, 4, [](RaceModel& m) { m.CompetitorList[1].LapTimes[2].Position = MaxLapPosition; });
    RaceModel loaded;
    const SessionSnapshotResult result = Apply(loaded, places);
    ASSERT_TRUE(result.Ok) << result.Detail.toStdString();
    EXPECT_EQ(loaded.CompetitorList.size(), 3);

    RaceModel field;
    const SessionSnapshotResult full = Apply(field, ChangedRace(MaxCompetitorCount, 1, [](RaceModel&) {}));
    ASSERT_TRUE(full.Ok) << full.Detail.toStdString();
    EXPECT_EQ(field.CompetitorList.size(), MaxCompetitorCount);
}

TEST_F(SessionSnapshot, UnnamedSessionsOfOneEventKeepTheirCrossingsApart)
{
    // Two sessions of one event that the feed never named (no session code), each loaded with
    // its line crossings saved: their rows carry the same empty code, so each goes into a database
    // of its own, named by its start.
    RaceModel practice;
    BuildRaceModel(practice, SmallRace(4, 3, 5));
    RaceModel race;
    BuildRaceModel(race, SmallRace(5, 3, 6));
    for (RaceModel* session : {&practice, &race}) {
        session->CurrentSession.EventName = QStringLiteral("Autumn Cup");
        session->CurrentSession.SessionCode.clear();
    }
    practice.CurrentSession.StartDateTime = 46312.375; // 2026-10-17 09:00:00
    race.CurrentSession.StartDateTime = 46313.5625;    // 2026-10-18 13:30:00
    EXPECT_EQ(SessionDatabaseFileName(practice.CurrentSession), QStringLiteral("Autumn Cup_2026-10-17 09-00-00.abs"));
    EXPECT_EQ(SessionDatabaseFileName(race.CurrentSession), QStringLiteral("Autumn Cup_2026-10-18 13-30-00.abs"));

    SnapshotLoadHooks hooks;
    hooks.Confirm = [](const QString&) { return true; };
    RaceModel loaded;
    ASSERT_TRUE(Apply(loaded, Snapshot(practice), hooks).Ok);
    ASSERT_TRUE(Apply(loaded, Snapshot(race), hooks).Ok);
    TheSessionDatabase().Session.close();
    EXPECT_EQ(Rows(DatabaseFile(practice), "LineCrossingLog"), CountNamedCrossings(practice));
    EXPECT_EQ(Rows(DatabaseFile(race), "LineCrossingLog"), CountNamedCrossings(race));
    EXPECT_EQ(Rows(DatabaseFile(practice), "Stints"), Stints(practice));
    EXPECT_EQ(Rows(DatabaseFile(race), "Stints"), Stints(race));
}
