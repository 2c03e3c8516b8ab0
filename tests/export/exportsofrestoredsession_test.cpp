// The one-shot fast-lap ranking and the live team-car export on a session decoded live and on the
// same session restored from its database, each checked against what the database holds.

#include "app/core/teamcars.h"
#include "export/exportcells.h"
#include "export/liveexport.h"
#include "export/reportexport.h"
#include "export/sheet/sheetapp.h"
#include "export/sheet/sheetdata.h"
#include "export/sheet/sheetworkbook.h"
#include "export/sheet/sheetworksheet.h"
#include "feed/databasecommands.h"
#include "model/lapchart.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "sessiondb/sqlite.h"
#include "shared/gaptext.h"
#include "shared/spreadsheetcells.h"
#include "support/feedlog.h"
#include "support/programdecoding.h"
#include "support/restorewait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// The session as the database holds it: per car its fast lap and time (Session), and the elapsed
// time, position, class position and status of each completed lap (SessionLog).
struct StoredLap
{
    int64_t Elapsed = 0;
    QString Status;
};

struct StoredCar
{
    QString Class;
    int FastLap = 0;
    int64_t FastTime = 0;
    std::map<int, StoredLap> Laps;
};

std::map<QString, StoredCar> StoredSession(SqlDatabase& db)
{
    std::map<QString, StoredCar> cars;
    SqlStatement session = db.prepare("SELECT Number, FastLap, FastTime FROM Session");
    while (session.step()) {
        StoredCar& car = cars[session.text(0)];
        car.FastLap = int(session.int64(1));
        car.FastTime = session.int64(2);
    }
    SqlStatement entries = db.prepare("SELECT Number, Class FROM Competitors");
    while (entries.step())
        cars[entries.text(0)].Class = entries.text(1);
    SqlStatement laps = db.prepare("SELECT Number, Laps, ElapsedTime, LapStatus FROM SessionLog");
    while (laps.step())
        cars[laps.text(0)].Laps[int(laps.int64(1))] = StoredLap{laps.int64(2), laps.text(3)};
    return cars;
}

// Decodes the feed as the program does and keeps a copy of its session database.
QString DecodeLive(const QString& root, const std::string& feed, const QString& copy,
                   const std::function<void(RaceModel&)>& atEnd)
{
    ProgramDecoding program(root);
    if (!program.Start())
        return {};
    FeedInPieces(program.kit, feed, 64 * 1024);
    // The lap chart's orders and the laps' class places, as the program's lap dispatcher keeps them.
    UpdateLapChartOrders(program.kit.Model, false);
    const QString file = program.Session().fileName();
    atEnd(program.kit.Model);
    program.Session().close();
    QFile::remove(copy);
    return QFile::copy(file, copy) ? copy : QString();
}

// Restores the database copy into a fresh program as Restore Session does.
void Restored(const QString& root, const QString& file, const std::function<void(RaceModel&, SqlDatabase&)>& look)
{
    ProgramDecoding program(root);
    ASSERT_TRUE(program.Start());
    DatabaseCommands commands(program.kit.Loop);
    commands.hooks.chooseRestoreFile = [&](const QString&) { return file; };
    ASSERT_TRUE(WaitForRestore(commands, commands.RestoreSession()));
    look(program.kit.Model, program.Session());
}

// The fast-lap ranking of the model, written into a new workbook: per row below the title row its
// car, FLap and time as the sheet shows them.
QStringList FastLapRanking(RaceModel& model, const QString& folder)
{
    SheetApp app;
    SheetWorkbook& book = app.Open(folder + QStringLiteral("/ranking.xlsx"));
    ReportExportServices services;
    services.Model = &model;
    services.workbook = [&] { return &book; };
    services.sheetNames = [&] { return book.SheetNames(); };
    ReportExport exporter(services);
    EXPECT_TRUE(exporter.Run(ModelReport::FastLap, ReportTarget{QStringLiteral("A1"), QStringLiteral("Sheet1")}));
    QStringList rows;
    const SheetWorksheet& sheet = *book.Sheet(1);
    for (int row = 2; row <= int(model.CompetitorList.size()) + 1; ++row)
        rows << QStringList{sheet.Text(row, 1), sheet.Text(row, 2), sheet.Text(row, 4), sheet.Text(row, 5)}.join(' ');
    return rows;
}

// The ranking the database gives: every car with a fast time, fastest first, rank, car, FLap and
// time in seconds as the sheet writes them.
QStringList RankingOfTheDatabase(const std::map<QString, StoredCar>& cars, int divisor)
{
    std::vector<std::pair<int64_t, QString>> timed;
    for (const auto& [number, car] : cars)
        if (car.FastTime > 0)
            timed.emplace_back(car.FastTime, number);
    std::stable_sort(timed.begin(), timed.end());
    QStringList rows;
    for (size_t i = 0; i < timed.size(); ++i) {
        const StoredCar& car = cars.at(timed[i].second);
        rows << QStringList{QString::number(i + 1), timed[i].second, QString::number(car.FastLap),
                            SheetNumberText(double(car.FastTime) / 1000.0 / divisor)}
                    .join(' ');
    }
    return rows;
}

class FastLapRankingOfAFeed : public ::testing::TestWithParam<bool>
{
};

} // namespace

// The bundled sample begins in the middle of its race: the fast laps of most cars were run before
// the recording did, so the lap lists lack them, while the feed (and the database) name every car's
// fast lap and time. The ranking lists every car by those, live and restored alike.
TEST_P(FastLapRankingOfAFeed, ListsEveryCarsFastLapAsTheDatabaseHoldsItLiveAndRestored)
{
    const bool sample = GetParam();
    RaceFeedSettings race;
    race.cars = 12;
    race.hours = 0.2;
    const std::string feed =
        sample ? ReadFileBytes(CORVALO_TEST_DATA "/../../samples/cota-sample.log") : GenerateRaceFeedText(race);
    QTemporaryDir root;
    QStringList live;
    const QString file = DecodeLive(root.path(), feed, root.filePath(QStringLiteral("copy.abs")),
                                    [&](RaceModel& model) { live = FastLapRanking(model, root.path()); });
    ASSERT_FALSE(file.isEmpty());
    Restored(root.path(), file, [&](RaceModel& model, SqlDatabase& db) {
        const QStringList expected = RankingOfTheDatabase(StoredSession(db), model.CurrentSession.TimeDivisor);
        ASSERT_GE(expected.size(), sample ? 60 : 12);
        EXPECT_EQ(live.mid(0, expected.size()), expected);
        EXPECT_EQ(FastLapRanking(model, root.path()).mid(0, expected.size()), expected);
    });
}

INSTANTIATE_TEST_SUITE_P(Feeds, FastLapRankingOfAFeed, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "BundledSample" : "GeneratedRace");
                         });

namespace {

// The live team-car export of every lap of `team` into a new workbook: per lap its Laps Down and
// Diff On Track cells (columns M and N).
std::map<int, std::pair<QString, QString>> TeamCarLaps(RaceModel& model, const QString& team, const QString& folder)
{
    ApplyTeamCars(model, team);
    SheetApp app;
    static int workbooks = 0;
    SheetWorkbook& book = app.Open(folder + QStringLiteral("/live%1.xlsx").arg(++workbooks));
    LiveExportSettings settings;
    settings.Sheets = book.SheetNames();
    settings.LiveUpdate = true;
    settings.Options.ByClass = true;
    const char* const cells[kTeamLapFields] = {"A1", "B1", "C1", "D1", "F1", "K1", "E1", "G1", "L1",
                                               "Q1", "R1", "S1", "M1", "N1", "I1", "H1", "J1"};
    for (int f = 0; f < kTeamLapFields; ++f)
        settings.Fields[size_t(f)] = {true, QString::fromLatin1(cells[f]), QStringLiteral("Sheet1")};
    LiveExportServices services;
    services.Model = &model;
    services.App = &app;
    services.workbook = [&] { return &book; };
    services.settings = [&] { return settings; };
    LiveExport exporter(services);
    exporter.Update();
    std::map<int, std::pair<QString, QString>> laps;
    for (int lap = 1; lap <= model.ReferenceCompetitor.Laps; ++lap)
        laps[lap] = {book.Sheet(1)->Text(lap + 1, 13), book.Sheet(1)->Text(lap + 1, 14)};
    return laps;
}

// What the database says of lap `lap` of the car: the laps its class leader had completed when it
// completed the lap, less the lap; and, off the pit lane and behind its class leader, the time
// since the class leader completed that many laps.
std::pair<QString, QString> LapOfTheDatabase(const std::map<QString, StoredCar>& cars, const QString& team, int lap,
                                             int digits)
{
    const StoredCar& car = cars.at(team);
    const int64_t ended = car.Laps.at(lap).Elapsed;
    int leaderLaps = lap;
    for (const auto& [number, other] : cars) {
        if (other.Class != car.Class)
            continue;
        for (const auto& [k, stored] : other.Laps)
            if (stored.Elapsed > 0 && stored.Elapsed < ended)
                leaderLaps = std::max(leaderLaps, k);
    }
    int64_t leaderEnded = ended;
    for (const auto& [number, other] : cars)
        if (other.Class == car.Class && other.Laps.count(leaderLaps) && other.Laps.at(leaderLaps).Elapsed > 0)
            leaderEnded = std::min(leaderEnded, other.Laps.at(leaderLaps).Elapsed);
    const bool behind = leaderEnded < ended && car.Laps.at(lap).Status != QLatin1String("P");
    return {QString::number(leaderLaps - lap),
            behind ? FormatFixedPoint(double(ended - leaderEnded) / 1000.0, 15, digits) : QString()};
}

} // namespace

// A car that is not its class's leader, and the class leader itself: Laps Down counts the laps the
// class leader was ahead (0 for the leader), Diff On Track is the time behind the class leader's
// completion of that lap, live and restored alike.
TEST(TeamCarLiveExport, LapsDownAndDiffOnTrackAreTheDatabasesLiveAndRestored)
{
    RaceFeedSettings race;
    race.cars = 12;
    race.classes = 2;
    race.hours = 0.4;
    race.baseLapMs = 40000;
    race.pitEveryMinutes = 8;
    QTemporaryDir root;
    std::map<QString, std::map<int, std::pair<QString, QString>>> live;
    QStringList teams;
    const QString file = DecodeLive(
        root.path(), GenerateRaceFeedText(race), root.filePath(QStringLiteral("copy.abs")), [&](RaceModel& model) {
            // The overall leader, and the car the most laps behind its
            // class's leader.
            const TCompetitorInfo& leader = model.CompetitorList.at(model.MainOrder.at(1).CompetitorIndex);
            std::map<QString, int32_t> classLaps;
            for (const TCompetitorInfo& car : model.CompetitorList)
                classLaps[car.ClassName] = std::max(classLaps[car.ClassName], car.Laps);
            const TCompetitorInfo* lapped = &leader;
            for (const TCompetitorInfo& car : model.CompetitorList)
                if (classLaps[car.ClassName] - car.Laps > classLaps[lapped->ClassName] - lapped->Laps)
                    lapped = &car;
            teams = {leader.Number, lapped->Number};
            for (const QString& team : teams)
                live[team] = TeamCarLaps(model, team, root.path());
        });
    ASSERT_FALSE(file.isEmpty());
    ASSERT_EQ(teams.size(), 2);
    ASSERT_NE(teams[0], teams[1]);
    Restored(root.path(), file, [&](RaceModel& model, SqlDatabase& db) {
        const std::map<QString, StoredCar> cars = StoredSession(db);
        int lapsDown = 0;
        for (const QString& team : teams) {
            SCOPED_TRACE(team.toStdString());
            const auto restored = TeamCarLaps(model, team, root.path());
            ASSERT_GE(restored.size(), 20u);
            EXPECT_EQ(restored, live.at(team));
            for (const auto& [lap, cells] : restored) {
                const auto expected = LapOfTheDatabase(cars, team, lap, model.CurrentSession.TimeDigits);
                EXPECT_EQ(cells, expected) << "lap " << lap;
                lapsDown = std::max(lapsDown, cells.first.toInt());
            }
        }
        EXPECT_GT(lapsDown, 0) << "the second car is lapped";
    });
}

// A cell box that names no cell leaves its own column out, says which box it is, and the fields
// after it are written all the same.
TEST(TeamCarLiveExport, ABoxThatNamesNoCellIsReportedAndTheOtherColumnsAreWritten)
{
    EXPECT_TRUE(IsLiveCellAddress(QStringLiteral("S1")));
    EXPECT_TRUE(IsLiveCellAddress(QStringLiteral(" aa10 ")));
    EXPECT_TRUE(IsLiveCellAddress(QStringLiteral("C"))) << "a box without a row puts lap n in row n";
    for (const char* text : {"PitOut", "1S", "S1x", "S-1", "", "?"})
        EXPECT_FALSE(IsLiveCellAddress(QLatin1String(text))) << text;

    RaceFeedSettings race;
    race.cars = 6;
    race.hours = 0.1;
    QTemporaryDir root;
    ProgramDecoding program(root.path());
    ASSERT_TRUE(program.Start());
    FeedInPieces(program.kit, GenerateRaceFeedText(race), 64 * 1024);
    RaceModel& model = program.kit.Model;
    UpdateLapChartOrders(model, false);
    ApplyTeamCars(model, model.CompetitorList.at(model.MainOrder.at(2).CompetitorIndex).Number);

    SheetApp app;
    SheetWorkbook& book = app.Open(root.filePath(QStringLiteral("live.xlsx")));
    LiveExportSettings settings;
    settings.Sheets = book.SheetNames();
    settings.LiveUpdate = true;
    for (int f = 0; f < kTeamLapFields; ++f)
        settings.Fields[size_t(f)] = {true, ColumnNumberToLetters(f + 1) + QLatin1Char('1'), QStringLiteral("Sheet1")};
    settings.Fields[size_t(TeamLapField::PitOutTime)].Cell = QStringLiteral("PitOut");
    QStringList captions;
    LiveExportServices services;
    services.Model = &model;
    services.App = &app;
    services.workbook = [&] { return &book; };
    services.settings = [&] { return settings; };
    services.caption = [&](const QString& text) { captions << text; };
    LiveExport exporter(services);
    exporter.Update();
    EXPECT_TRUE(
        captions.contains(QStringLiteral("\"Pit Out Time\" is not written: its cell \"PitOut\" is no cell address")))
        << captions.join('\n').toStdString();
    EXPECT_EQ(exporter.LastLapUpdated, model.ReferenceCompetitor.Laps);
    // The five fields after Pit Out Time: titles and the laps.
    const SheetWorksheet& sheet = *book.Sheet(1);
    EXPECT_EQ(sheet.Text(1, 13), "LD");
    EXPECT_EQ(sheet.Text(1, 17), "Ahead");
    EXPECT_EQ(sheet.Text(3, 13), "0");
    EXPECT_FALSE(sheet.Text(3, 16).isEmpty()) << "CLS Diff of lap 2";
    EXPECT_EQ(sheet.Text(1, 12), "");
}
