/*
 * Checks that a timing feed replays into the right race model, database rows and running order.
 * Some tests take a feed from the generator, the converter or hand-written lines, run it through a
 * FeedReplayer in this process and compare counts, model and tables with what the source of the
 * feed says. Others start the built replaystat program and judge it by exit status, printed text
 * and the database file it leaves. In both kinds the replay must be over, by Finish or by the end
 * of the process, before its results are compared. The tests share no state beyond the program's
 * path.
 */
#include "replaystat/feedreplayer.h"
#include "replaystat/replaystatrun.h"
#include "replaystat/runningorder.h"

#include "racefeedgen/racefeedgenerator.h"
#include "rmonitor2feed/rmonitorconverter.h"
#include "rmonitor2feed/rmonitorreader.h"

#include "feed/feeddispatch.h"
#include "model/competitorregistry.h"
#include "sessiondb/sqlite.h"
#include "support/feedlog.h"
#include "support/feedtext.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <unistd.h>

namespace {

// A fresh replayer on a temporary database, fed the whole text in one drain.
std::unique_ptr<FeedReplayer> Replay(std::string_view feed, const ReplayOptions& options = {})
{
    // Finish runs before the caller sees the replayer, so counts, model and rows are read from a
    // completed replay. The caller owns the replayer and must keep it while it uses references
    // into it.
    auto replayer = std::make_unique<FeedReplayer>(options);
    replayer->Feed(feed);
    replayer->Finish();
    return replayer;
}

// What went wrong, for a failure message.
std::string Problems(const ReplayCounts& counts)
{
    return DescribeReplayCounts(counts);
}

// Gives the number of rows in `table` as the replayer's own connection sees it, or -1 when the
// query yields no row. An empty table gives 0, so the two can be told apart.
int64_t CountRows(SessionDatabase& db, const char* table)
{
    // A table name cannot be bound as an SQL parameter, so it becomes part of the statement text
    // and has to be quoted as an identifier.
    SqlStatement count = db.Session.prepare(QByteArray("SELECT COUNT(*) FROM ") + QuoteSqlName(table).toUtf8());
    return count.step() ? count.int64(0) : -1;
}

// Wraps each text with FeedLine and joins the results in order. A message that is to stay without
// its line end has to be added by the caller with FeedMessage, as the test of damaged lines does.
std::string FeedLines(const std::vector<std::string>& withBars)
{
    std::string text;
    for (const std::string& line : withBars)
        text += FeedLine(line);
    return text;
}

// The build directory is a string literal macro that the compiler joins to the rest, so the path
// is fixed when the test is built.
const QString ReplayStatProgram = QStringLiteral(CORVALO_BINARY_DIR "/tools/replaystat/replaystat");

struct ProgramRun
{
    // Stays -1 when the program does not start, crashes or runs longer than two minutes, so such a
    // run matches none of the exit statuses the tests expect.
    int status = -1;
    QString err; // standard error
};

// Runs the replaystat program with `args`; as the user "nobody" when `asNobody` is set (through
// setpriv, which needs this process to be root).
ProgramRun RunReplayStat(const QStringList& args, bool asNobody = false)
{
    QProcess process;
    if (asNobody)
        process.start(QStringLiteral("setpriv"),
                      QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", ReplayStatProgram} + args);
    else
        process.start(ReplayStatProgram, args);
    ProgramRun run;
    // waitForFinished is false for a failed start as well as for a timeout. After a crash the exit
    // code means nothing, so it is read only past this check.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A generated race of four cars and three minutes.
std::string ShortRaceFeed()
{
    // 0.05 hours are 0.05 * 3600 = 180 seconds. Settings not named here keep their defaults.
    RaceFeedSettings settings;
    settings.cars = 4;
    settings.hours = 0.05;
    settings.lines = 6;
    settings.sections = 5;
    return GenerateRaceFeedText(settings);
}

// The same written to `file`.
void WriteShortRace(const QString& file)
{
    const std::string feed = ShortRaceFeed();
    QFile out(file);
    // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
    // without the file. gtest allows ASSERT only in functions that return void, so this helper
    // cannot hand back a result.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(feed.data(), qint64(feed.size()));
}

// Counts through a connection of its own, for databases written by the separate program. `count`
// is declared after `db` and so is destroyed first, which keeps the statement from outliving its
// connection.
int64_t CountRowsInFile(const QString& file, const char* table)
{
    SqlDatabase db;
    db.open(file);
    SqlStatement count = db.prepare(QByteArray("SELECT COUNT(*) FROM ") + QuoteSqlName(table).toUtf8());
    return count.step() ? count.int64(0) : -1;
}

} // namespace

// The generator's summary is the expected result. It holds the number of lines and the final
// classification, so the path from text to running order is checked against figures that did not
// pass through the decoder.
TEST(ReplayStat, GeneratedHourDecodesWithoutFailuresAndEveryCarEndsAsClassified)
{
    RaceFeedSettings settings; // 60 cars, one hour, 25 timing lines, 20 sections
    RaceFeedSummary summary;
    const std::string feed = GenerateRaceFeedText(settings, &summary);

    ReplayOptions options;
    options.drainBytes = 256 * 1024; // several drains, each its own transaction
    const ReplayRun run = ReplayFeedText(feed, options);

    // A line lost or counted twice where one drain ends and the next begins would show here.
    EXPECT_EQ(run.counts.lines, summary.lines);
    EXPECT_EQ(run.counts.failed, 0u) << Problems(run.counts);
    EXPECT_TRUE(run.counts.notes.empty()) << Problems(run.counts);
    // Both lists are indexed together below, so unequal lengths must end the test here rather than
    // let the loop read past the shorter one.
    ASSERT_EQ(run.order.size(), summary.classification.size());
    for (size_t i = 0; i < run.order.size(); ++i) {
        const RunningOrderRow& row = run.order[i];
        const RaceFeedCarResult& car = summary.classification[i];
        EXPECT_EQ(row.position, car.position);
        EXPECT_EQ(row.car, car.number) << "position " << car.position;
        EXPECT_EQ(row.laps, car.laps) << "car " << car.number;
        EXPECT_EQ(row.elapsedMs, car.finishMs) << "car " << car.number;
        EXPECT_EQ(row.bestLapMs, car.bestLapMs) << "car " << car.number;
    }
}

// Follows each recording by two routes, once converted to a feed and replayed, once read directly
// by LastPositionRecords, and expects the same cars, laps and places from both.
TEST(ReplayStat, EveryConvertedRecordingEndsWithTheLapsAndOrderOfItsLastPositionRecords)
{
    for (const char* name : {"TestGap.txt", "TestStart.txt", "TestMissingLaps.txt", "TestSessionChanges.txt"}) {
        const RMonitorRecording recording = ReadRMonitorRecording(ReadFileBytes(TestDataDir() + "/rmonitor/" + name));
        RMonitorConversionReport report;
        const std::string feed = ConvertRMonitorRecording(recording, {}, report);
        const std::unique_ptr<FeedReplayer> replayer = Replay(feed);
        EXPECT_EQ(replayer->Counts().failed, 0u) << name << "\n" << Problems(replayer->Counts());

        // A file of several runs ends with the cars of its last session.
        const std::map<std::string, RMonitorStanding> expected = LastPositionRecords(recording, true);
        RaceModel& model = replayer->Model();
        EXPECT_EQ(model.CompetitorList.size(), qsizetype(expected.size())) << name;
        // Keyed by place, so walking the map gives the cars in running order. Two cars with the
        // same place would overwrite each other here, leave the expected list one short and make
        // the comparison of the orders fail.
        std::map<int, std::string> byPlace;
        for (const auto& [number, standing] : expected) {
            byPlace[standing.position] = number;
            // A car that is not in the model gives a negative index, which must stop the test
            // before the index is used with `at`.
            const int index = FindCompetitor(model, QString::fromStdString(number), false);
            ASSERT_GE(index, 0) << name << " car " << number;
            EXPECT_EQ(model.CompetitorList.at(index).Laps, standing.laps) << name << " car " << number;
        }
        std::vector<std::pair<int, std::string>> order;
        for (const RunningOrderRow& row : RunningOrderRows(model))
            order.emplace_back(row.position, row.car);
        const std::vector<std::pair<int, std::string>> expectedOrder(byPlace.begin(), byPlace.end());
        EXPECT_EQ(order, expectedOrder) << name;
    }
}

TEST(ReplayStat, BundledSampleDecodesWithItsSeventySixCars)
{
    ReplayRun run;
    std::string error;
    ASSERT_TRUE(ReplayFeedFile(SamplesDir() + "/cota-sample.log", {}, run, error)) << error;
    EXPECT_EQ(run.counts.failed, 0u) << Problems(run.counts);
    // The size is asserted first because front() and back() are undefined on an empty list.
    ASSERT_EQ(run.order.size(), 76u);
    EXPECT_EQ(run.order.front().position, 1);
    EXPECT_EQ(run.order.back().position, 76);
}

TEST(ReplayStat, DecodedSectionTimesOfEveryLapAddUpToItsLapTime)
{
    RaceFeedSettings settings; // pit stops, a yellow and driver changes in half an hour
    settings.cars = 8;
    settings.hours = 0.5;
    settings.seed = 11;
    settings.lines = 12;
    settings.sections = 9;
    settings.pitEveryMinutes = 10;
    settings.yellowsPerHour = 2;
    const std::unique_ptr<FeedReplayer> replayer = Replay(GenerateRaceFeedText(settings));
    EXPECT_EQ(replayer->Counts().failed, 0u) << Problems(replayer->Counts());

    // The track sections "S1".."Sn" go round the lap; "IL", "OL" and "PIT" are the pit lane's.
    const RaceModel& model = replayer->Model();
    std::vector<qsizetype> track;
    // Section times are stored by section index, so the indexes of the track's own sections are
    // collected once and used for each lap below. Pit lane times must stay out of the sum.
    for (qsizetype s = 0; s < model.TrackModel.Sections.size(); ++s)
        if (model.TrackModel.Sections.at(s).Name.startsWith(QLatin1Char('S')))
            track.push_back(s);
    // Three of the configured sections belong to the pit lane, so 9 configured sections must leave
    // 6 whose names begin with S.
    ASSERT_EQ(track.size(), size_t(settings.sections - 3));
    int checked = 0;
    for (const TCompetitorInfo& car : model.CompetitorList) {
        ASSERT_GT(car.Laps, 2) << qPrintable(car.Number);
        // LapTimes is indexed by lap number, with the first lap at index 1, so a car with 12 laps
        // needs at least 13 entries for at(12) to be valid.
        ASSERT_GT(car.LapTimes.size(), car.Laps) << qPrintable(car.Number);
        for (int32_t lap = 1; lap <= car.Laps; ++lap) {
            const TLapTimes& record = car.LapTimes.at(lap);
            int64_t sum = 0;
            // A lap's section list may be shorter than the track's. A section beyond its end
            // counts as 0, so a missing time shows up as a wrong sum and not as a read out of
            // range.
            for (const qsizetype s : track)
                sum += s < record.Sections.size() ? record.Sections.at(s).SectionTime : 0;
            EXPECT_EQ(sum, record.LapTime) << "car " << qPrintable(car.Number) << " lap " << lap;
            ++checked;
        }
    }
    // Keeps the test from passing on a handful of laps: it takes at least 101 checked laps, about
    // 13 for each of the 8 cars.
    EXPECT_GT(checked, 100);
}

// Of the six complete lines four are $C: the second and the sixth decode, the third and the fourth
// fail. The fifth has an unknown tag. The seventh text is cut off, so it is not counted as a line
// and leaves a note instead. Car 8 fails first and decodes later, which shows that a failed line
// does not block its car.
TEST(ReplayStat, DamagedAndUnknownLinesAreCountedAndTheRestIsDecoded)
{
    const std::string feed =
        FeedLines(std::vector<std::string>{
            "$V|N|1|RACE|1|3|test|1.5.2",
            "$C||1|RACE|1|7|1|1|2710|2710|T|2710|1|0|0|0|0|1||Active|G|0|0|1|1|Ann",
            "$C||1|RACE|2|8|2|1|2AF8|2AF8|T|2AF8|1|3E8|0|3E8|0|2||Active|G|0|0|2||Bo",  // laps led empty: -1
            "$C||1|RACE|X|9|3|1|2EE0|2EE0|T|2EE0|1|7D0|0|3E8|0|3||Active|G|0|0|3|0|Cy", // rank not a number: -1
            "$J|what|is|this",
            "$C||1|RACE|2|8|2|1|2AF8|2AF8|T|2AF8|1|3E8|0|3E8|0|2||Active|G|0|0|2|1|Bo",
        }) +
        FeedMessage("$C||2|RACE|1|7|1|2|4E20"); // cut off: no line end
    const std::unique_ptr<FeedReplayer> replayer = Replay(feed);
    const ReplayCounts& counts = replayer->Counts();
    EXPECT_EQ(counts.lines, 6u);
    EXPECT_EQ(counts.failed, 2u);
    // TypeIndex turns the letter into the index within byType. The total of 2 failures is made up
    // of these $C lines alone, because an unknown tag counts as skipped.
    EXPECT_EQ(counts.byType[ReplayCounts::TypeIndex('C')].failed, 2u);
    EXPECT_EQ(counts.byType[ReplayCounts::TypeIndex('C')].decoded, 2u);
    EXPECT_EQ(counts.byType[ReplayCounts::TypeIndex('J')].skipped, 1u); // a tag the feed does not use
    ASSERT_EQ(counts.firstFailures.size(), 2u);
    // Messages are numbered from 1, so the first failure, on the third line, is message 3.
    EXPECT_EQ(counts.firstFailures[0].message, 3u);
    EXPECT_EQ(counts.notes.size(), 1u) << Problems(counts); // the line without its line end

    const std::vector<RunningOrderRow> order = RunningOrderRows(replayer->Model());
    // Two rows and not three: the one line of car 9 failed, so that car must not appear.
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].car, "7");
    EXPECT_EQ(order[1].car, "8");
    // The elapsed time is hexadecimal in the feed: 2AF8 is 2 * 4096 + 10 * 256 + 15 * 16 + 8 =
    // 11000 milliseconds.
    EXPECT_EQ(order[1].elapsedMs, 11000);
}

TEST(ReplayStat, TypesWithoutADecoderAreSkippedNotFailed)
{
    // Every type letter that has no decoder yet is counted as skipped and changes nothing.
    std::vector<std::string> lines;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // A letter outside the rule table gives null and is left out; the letters tried have a
        // rule but no decoder. As the list comes from the table, it shrinks by itself when a
        // decoder is added.
        const FeedTypeRule* rule = FindFeedTypeRule(letter);
        if (rule && !rule->Decoder)
            lines.push_back(std::string("$") + letter + "||x|RACE|1|2|3|4|5|6|7|8|9");
    }
    // Without such a letter there is nothing to replay. The macro also returns from the test, so
    // the checks below are not reached.
    if (lines.empty())
        GTEST_SKIP() << "every message type has its decoder";
    const std::unique_ptr<FeedReplayer> replayer = Replay(FeedLines(lines));
    EXPECT_EQ(replayer->Counts().lines, lines.size());
    EXPECT_EQ(replayer->Counts().skipped, lines.size()) << Problems(replayer->Counts());
    EXPECT_EQ(replayer->Counts().failed, 0u);
}

TEST(ReplayStat, RowsGoToTheNamedDatabaseUnlessLoggingIsOff)
{
    const std::string feed = ShortRaceFeed();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // The same race goes into one file with logging and into another without. Each replayer is
    // destroyed at the end of its pass, so both are gone before the folder is listed.
    for (const bool logging : {true, false}) {
        ReplayOptions options;
        options.databaseFile = folder.filePath(logging ? "logged.abs" : "quiet.abs").toStdString();
        options.databaseLogging = logging;
        const std::unique_ptr<FeedReplayer> replayer = Replay(feed, options);
        EXPECT_EQ(replayer->DatabaseFileName(), QString::fromStdString(options.databaseFile));
        EXPECT_EQ(replayer->Counts().failed, 0u) << Problems(replayer->Counts());
        // Comparing "has rows" with `logging` serves both passes: rows must be there in the first
        // and not in the second.
        EXPECT_EQ(CountRows(replayer->Database(), "SessionLog") > 0, logging);
        EXPECT_EQ(CountRows(replayer->Database(), "Session") > 0, logging);
    }
    // Nothing but the named files is left in the folder.
    QStringList files = QDir(folder.path()).entryList(QDir::Files);
    // SQLite keeps -wal and -shm files beside a database in WAL mode, and they may still be there;
    // they belong to the named files and are taken out of the list.
    files.removeIf(
        [](const QString& f) { return f.endsWith(QLatin1String("-wal")) || f.endsWith(QLatin1String("-shm")); });
    // entryList sorts by name unless told otherwise, so the result can be compared with a list in
    // fixed order.
    EXPECT_EQ(files, QStringList({"logged.abs", "quiet.abs"}));
}

TEST(ReplayStat, ACommitOnAFullDiskIsReportedAndTheSectionRowsWaitingForItAreWrittenByTheNext)
{
    const std::string feed = ShortRaceFeed();
    // An undisturbed replay gives the count to reach. The temporary replayer lives to the end of
    // this statement, long enough for the query on its database.
    const int64_t sections = CountRows(Replay(feed)->Database(), "SectionLog");
    ASSERT_GT(sections, 0);

    // The same race in three drains; the second drain's commit cannot insert section rows, as on
    // a full disk (the file refuses them).
    const size_t first = feed.find('\n', feed.size() / 3) + 1;
    const size_t second = feed.find('\n', feed.size() * 2 / 3) + 1;
    FeedReplayer replayer{ReplayOptions()};
    replayer.Feed(std::string_view(feed).substr(0, first));
    SqlDatabase& db = replayer.Database().Session;
    // A temporary trigger exists on this connection alone and is not stored in the database file,
    // so it has to be made on the replayer's own connection to act on its inserts. RAISE(ABORT)
    // makes an insert into SectionLog fail with the given text.
    db.exec("CREATE TEMP TRIGGER disk_full BEFORE INSERT ON main.SectionLog BEGIN "
            "SELECT RAISE(ABORT, 'database or disk is full'); END");
    replayer.Feed(std::string_view(feed).substr(first, second - first));

    // The inserts run on the database thread: the next drain's commit reports their failure.
    db.exec("DROP TRIGGER temp.disk_full");
    // The last drain has to come after the trigger is gone, since its commit must write the rows
    // left over from the second drain as well as its own.
    replayer.Feed(std::string_view(feed).substr(second));
    replayer.Finish();
    const std::vector<std::string>& notes = replayer.Counts().notes;
    // The note must begin with the error prefix, which is what a find result of 0 means, and also
    // name the waiting rows.
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const std::string& note) {
        return note.find("*** Error in the session database: ") == 0 &&
               note.find("rows of SectionLog waiting for the commit not written") != std::string::npos;
    })) << Problems(replayer.Counts());
    // Equality shows both that no waiting row was lost and that none was written twice.
    EXPECT_EQ(CountRows(replayer.Database(), "SectionLog"), sections);
}

TEST(ReplayStat, RunningOrderCsvHasTheHeaderAndQuotesAwkwardNumbers)
{
    // An elapsed time of -1 becomes an empty field while 0 is written as 0; a best lap of 0
    // becomes an empty field. A car number with a comma is put in quotes, and quotes within a
    // number are doubled, so "Q" comes out with three quotes on each side.
    const std::vector<RunningOrderRow> rows = {{1, "7", 12, 123456, 9876}, {2, "1,2", 3, -1, 0}, {3, "\"Q\"", 0, 0, 5}};
    EXPECT_EQ(RunningOrderCsv(rows), "position,car,laps,elapsed_ms,best_lap_ms\n"
                                     "1,7,12,123456,9876\n"
                                     "2,\"1,2\",3,,\n"
                                     "3,\"\"\"Q\"\"\",0,0,5\n");
}

TEST(ReplayStat, ArgumentsAreTheFeedAndAnOptionalDatabase)
{
    struct Case
    {
        std::vector<std::string> args;
        bool ok;
        std::string feed;
        std::string database;
        // Cases that leave out the last two values expect the defaults: rows are logged and
        // nothing is appended. `append` comes after `logging`, so a case that sets it has to state
        // both.
        bool logging = true;
        bool append = false;
    };
    const std::vector<Case> cases = {
        {{"race.log"}, true, "race.log", ""},
        {{"race.log", "--db", "out.abs"}, true, "race.log", "out.abs"},
        {{"--db", "out.abs", "race.log"}, true, "race.log", "out.abs"},
        {{"race.log", "--no-logging"}, true, "race.log", "", false},
        {{"--no-logging", "--db", "out.abs", "race.log"}, true, "race.log", "out.abs", false},
        {{"race.log", "--db", "out.abs", "--append"}, true, "race.log", "out.abs", true, true},
        {{"race.log", "--append"}, false, "", ""}, // nothing to append to
        {{}, false, "", ""},
        {{"race.log", "--db"}, false, "", ""},
        {{"race.log", "other.log"}, false, "", ""},
        {{"race.log", "--fast"}, false, "", ""},
    };
    for (const Case& c : cases) {
        ReplayArguments parsed;
        std::string error;
        // The arguments are printed on failure because all cases share this line. For a refused
        // case the parsed values are not looked at, only that there is a message.
        EXPECT_EQ(ParseReplayArguments(c.args, parsed, error), c.ok) << testing::PrintToString(c.args);
        if (c.ok) {
            EXPECT_EQ(parsed.feed, c.feed);
            EXPECT_EQ(parsed.database, c.database);
            EXPECT_EQ(parsed.logging, c.logging);
            EXPECT_EQ(parsed.append, c.append);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(ReplayStat, ProgramPrintsTheOrderOnStandardOutputAndOneSummaryLineLast)
{
    const QString program = QStringLiteral(CORVALO_BINARY_DIR "/tools/replaystat/replaystat");
    // A program that was not built is reported here with its path, before it can show up as a
    // failed start.
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << qPrintable(program);
    RaceFeedSettings settings;
    settings.cars = 5;
    settings.hours = 0.05;
    RaceFeedSummary summary;
    const std::string feed = GenerateRaceFeedText(settings, &summary);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString log = folder.filePath("race.log");
    {
        // The file is closed at the end of this block, which writes out what QFile still buffers.
        // The program started below must find the whole feed.
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(feed.data(), qint64(feed.size()));
    }

    QProcess process;
    process.start(program, {log, "--db", folder.filePath("race.abs")});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0);
    const QStringList out = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Standard output must hold nothing but the header and one row per car, here 1 + 5 = 6 lines.
    // Other text from the program has to go to standard error, or this count is wrong.
    ASSERT_EQ(out.size(), 1 + settings.cars);
    EXPECT_EQ(out.front(), "position,car,laps,elapsed_ms,best_lap_ms");
    // The comma after the number keeps car 1 from matching a row of car 12.
    EXPECT_TRUE(out.at(1).startsWith("1," + QString::fromStdString(summary.classification.front().number) + ","));
    const QStringList err = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(err.isEmpty());
    // The pattern is anchored at both ends, so the whole last line must have this shape. Speed and
    // memory differ from run to run and are matched as digits, while the line count is filled in
    // from the generator's summary.
    const QRegularExpression summaryLine(
        QStringLiteral("^lines %1, seconds \\d+\\.\\d{3}, lines/s \\d+, peak RSS MB \\d+\\.\\d$").arg(summary.lines));
    EXPECT_TRUE(summaryLine.match(err.back()).hasMatch()) << qPrintable(err.back());
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("race.abs")));

    // A feed that does not exist gives 1 and a call without arguments gives 2, so the two failures
    // can be told apart. The process object may be started again because its previous run has
    // finished.
    process.start(program, {folder.filePath("missing.log")});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 1);
    process.start(program, QStringList());
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 2);
}

TEST(ReplayStat, ASecondReplayIntoOneDatabaseIsRefusedUnlessAppended)
{
    ASSERT_TRUE(QFileInfo(ReplayStatProgram).isExecutable()) << qPrintable(ReplayStatProgram);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString log = folder.filePath("race.log");
    const QString database = folder.filePath("race.abs");
    WriteShortRace(log);

    ASSERT_EQ(RunReplayStat({log, "--db", database}).status, ReplayExitDone);
    // The counts after the first run are the measure for the next two: a refused run must leave
    // them alone and an appended one must double them.
    const int64_t crossings = CountRowsInFile(database, "LineCrossingLog");
    const int64_t laps = CountRowsInFile(database, "SessionLog");
    // With 0 rows the doubling checked below would also hold for a replay that writes nothing.
    ASSERT_GT(crossings, 0);
    ASSERT_GT(laps, 0);

    // The second run changes nothing and says why.
    const ProgramRun refused = RunReplayStat({log, "--db", database});
    EXPECT_EQ(refused.status, ReplayExitRefused);
    EXPECT_TRUE(refused.err.contains("already holds rows")) << qPrintable(refused.err);
    EXPECT_TRUE(refused.err.contains("--append")) << qPrintable(refused.err);
    EXPECT_EQ(CountRowsInFile(database, "LineCrossingLog"), crossings);
    EXPECT_EQ(CountRowsInFile(database, "SessionLog"), laps);

    // With --append the rows of the second replay are added.
    EXPECT_EQ(RunReplayStat({log, "--db", database, "--append"}).status, ReplayExitDone);
    EXPECT_EQ(CountRowsInFile(database, "LineCrossingLog"), 2 * crossings);
    EXPECT_EQ(CountRowsInFile(database, "SessionLog"), 2 * laps);
    EXPECT_EQ(RunReplayStat({log, "--append"}).status, ReplayExitRefused); // --append needs --db
}

TEST(ReplayStat, ADatabaseThatCannotBeWrittenSendsTheRowsToAFileItNamesAndExitsNonZero)
{
    ASSERT_TRUE(QFileInfo(ReplayStatProgram).isExecutable()) << qPrintable(ReplayStatProgram);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString log = folder.filePath("race.log");
    WriteShortRace(log);

    // Held: another program has the file for itself.
    {
        const QString held = folder.filePath("held.abs");
        // `holder` stays open to the end of this block, so the file is held for the whole run of
        // the program. Closing it earlier would let the program write to the named file and end
        // the diversion.
        SqlDatabase holder;
        SqlDatabase::OpenOptions exclusive;
        exclusive.exclusive = true;
        holder.open(held, exclusive);
        const ProgramRun run = RunReplayStat({log, "--db", held});
        EXPECT_EQ(run.status, ReplayExitDiverted) << qPrintable(run.err);
        // The program chooses the name of the substitute file, so the path is taken from its
        // message: the requested name, an underscore, digits and the suffix. Counting rows in that
        // file then shows that they were really written there.
        const QRegularExpression named(QStringLiteral("the rows went to (\\S*/held_\\d+\\.abs)"));
        const QRegularExpressionMatch match = named.match(run.err);
        ASSERT_TRUE(match.hasMatch()) << qPrintable(run.err);
        EXPECT_GT(CountRowsInFile(match.captured(1), "LineCrossingLog"), 0);
    }

    // Read-only: the file of an earlier replay that this user may not write. It is left as it
    // was, with no -wal or -shm file beside it.
    const bool root = geteuid() == 0;
    if (root && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "no setpriv to run the program as another user";
    const QString readOnly = folder.filePath("readonly.abs");
    // This run is made by the test's own user while the file can still be written, so that there
    // are rows to protect and a count to compare with at the end.
    ASSERT_EQ(RunReplayStat({log, "--db", readOnly}).status, ReplayExitDone);
    const int64_t crossings = CountRowsInFile(readOnly, "LineCrossingLog");
    ASSERT_TRUE(
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // QTemporaryDir makes a folder that its owner alone may enter. The other user has to reach the
    // log and the database in it and be able to create files there, which leaves the database's
    // own permissions as the obstacle under test.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                         QFileDevice::ExeUser | QFileDevice::ReadOther |
                                                         QFileDevice::WriteOther | QFileDevice::ExeOther));
    const ProgramRun run = RunReplayStat({log, "--db", readOnly}, root);
    // setpriv exits with 126 when it finds the program but cannot execute it, for example in a
    // build tree below a private folder. That says nothing about the program, so the test is
    // skipped and not failed.
    if (root && run.status == 126)
        GTEST_SKIP() << "the user nobody cannot run the program here: " << qPrintable(run.err);
    EXPECT_EQ(run.status, ReplayExitDiverted) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("readonly_")) << qPrintable(run.err);
    // These two checks come before the count below, because opening the database there may itself
    // create such files.
    EXPECT_FALSE(QFileInfo::exists(readOnly + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(readOnly + "-shm"));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(CountRowsInFile(readOnly, "LineCrossingLog"), crossings);
}
