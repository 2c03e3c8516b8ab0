// A live session that the program lost without a clean shut-down (killed mid-race), restored from
// the session's own database through "Restore Session" in a fresh program while the feed goes on:
// the session's database must end as one uninterrupted run leaves it.

#include <gtest/gtest.h>

#include "feed/databasecommands.h"
#include "feed/inputloop.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "sessiondb/sqlite.h"
#include "shared/inifile.h"
#include "support/programdecoding.h"
#include "support/restorewait.h"
#include "support/sessiondbsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The offset of the first line that starts at or after `fraction` of the feed.
size_t LineStartAt(const std::string& feed, double fraction)
{
    const size_t at = feed.find('\n', size_t(double(feed.size()) * fraction));
    return at == std::string::npos ? feed.size() : at + 1;
}

const QStringList DatabaseFileSuffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

// What a kill leaves of a database: its file and its write-ahead log as they are on disk now.
void CopyDatabaseFiles(const QString& from, const QString& to)
{
    for (const QString& suffix : DatabaseFileSuffixes) {
        QFile::remove(to + suffix);
        if (!suffix.endsWith(QLatin1String("shm")) && QFile::exists(from + suffix))
            QFile::copy(from + suffix, to + suffix);
    }
}

// The crossings the LineCrossingLog rows (TableRowTexts rows) hold, each once, counted by timing
// line as "line: count": a crossing is its car, line and elapsed time.
QStringList CrossingsByLine(const QStringList& rows)
{
    const int number = 2, line = 4, elapsed = 6;
    QSet<QString> crossings;
    for (const QString& row : rows) {
        const QStringList columns = row.split(QLatin1Char('|'));
        crossings.insert(columns.value(number) + QLatin1Char('|') + columns.value(line) + QLatin1Char('|') +
                         columns.value(elapsed));
    }
    std::map<QString, int> counts;
    for (const QString& crossing : crossings)
        ++counts[crossing.section(QLatin1Char('|'), 1, 1)];
    QStringList texts;
    for (const auto& [value, count] : counts)
        texts << QStringLiteral("%1: %2").arg(value).arg(count);
    return texts;
}

// What the window shows of the session and of every car, as text: the session's names, flag and
// clock, and each car's laps and times in seconds.
QStringList ShownSession(const RaceModel& model)
{
    const TSessionInfo& session = model.CurrentSession;
    const double unitsPerSecond = 1000.0 * std::max(1, session.TimeDivisor);
    QStringList shown{session.EventName + QLatin1Char('|') + session.RunName + QLatin1Char('|') + session.RunType +
                      QLatin1Char('|') + session.SessionCode + QLatin1Char('|') + session.TrackStatus +
                      QStringLiteral("|divisor %1|elapsed %2").arg(session.TimeDivisor).arg(session.ElapsedSeconds)};
    for (const TCompetitorInfo& car : model.CompetitorList)
        shown << QStringLiteral("%1: %2 laps, last %3 s, best %4 s, elapsed %5 s")
                     .arg(car.Number)
                     .arg(car.Laps)
                     .arg(double(car.LastLapTime) / unitsPerSecond)
                     .arg(double(car.FastTime) / unitsPerSecond)
                     .arg(double(car.ElapsedTime) / unitsPerSecond);
    shown.sort();
    return shown;
}

struct KilledRun
{
    QString SessionFile;
    QStringList ShownAtLastCommit; // ShownSession once the drains before the killed one committed
};

// A program that decodes the first part of the feed and is killed in the middle of the drain that
// follows: the session's database files as the kill leaves them are copied to `killedCopy`.
KilledRun RunUntilKilled(const QString& root, std::string_view committed, std::string_view lastDrain,
                         const QString& killedCopy)
{
    ProgramDecoding program(root);
    if (!program.Start())
        return {};
    FeedInPieces(program.kit, committed, 16 * 1024);
    const QString sessionFile = program.Session().fileName();
    KilledRun run{QString(), ShownSession(program.kit.Model)};

    // The last drain takes its whole piece at once; the kill comes half-way through it.
    int messages = 0;
    for (size_t at = 0; (at = lastDrain.find('\n', at)) != std::string_view::npos; ++at)
        ++messages;
    int seen = 0;
    program.kit.Loop.OnMessage = [&](const DrainedMessage&) {
        if (++seen == messages / 2)
            CopyDatabaseFiles(sessionFile, killedCopy);
    };
    program.kit.Loop.SetDrainSlice(std::chrono::milliseconds(0));
    program.kit.Input.Append(lastDrain);
    program.kit.Loop.ProcessFeedInput();
    program.Session();
    if (seen >= messages / 2)
        run.SessionFile = sessionFile;
    return run;
}

// Restores the session's database through Restore Session. True when it was read without errors.
// `rawLog`: the raw feed log the killed program was writing beside that database.
// `announced` (when given) gets the restore's announcements.
bool RestoreSession(InputLoop& loop, const QString& file, const QString& rawLog = QString(),
                    QStringList* announced = nullptr)
{
    DatabaseCommands commands(loop);
    if (announced)
        QObject::connect(&commands, &DatabaseCommands::announcement,
                         [announced](const QString& text) { *announced << text; });
    commands.hooks.chooseRestoreFile = [&](const QString&) { return file; };
    commands.hooks.rawLogOfUncleanEnd = [&](const QString& restored) {
        return QFileInfo(restored) == QFileInfo(file) ? rawLog : QString();
    };
    QStringList errors;
    commands.hooks.showError = [&](const QString& error) { errors << error; };
    const bool restored = WaitForRestore(commands, commands.RestoreSession());
    EXPECT_EQ(errors, QStringList());
    return restored;
}

// The fields of the feed line that starts at `at` (without its line end), and the offset of the
// next line in `next`.
std::vector<std::string_view> CrashFeedFields(std::string_view feed, size_t at, size_t& next)
{
    size_t end = feed.find('\n', at);
    next = end == std::string_view::npos ? feed.size() : end + 1;
    std::string_view line = feed.substr(at, (end == std::string_view::npos ? feed.size() : end) - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    std::vector<std::string_view> fields;
    for (size_t from = 0;;) {
        const size_t bar = line.find('\xA6', from);
        fields.push_back(line.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
        if (bar == std::string_view::npos)
            return fields;
        from = bar + 1;
    }
}

// Where a kill falls in the feed: the offset of the line that follows the moment, which is where
// the killed program's last committed drain ended.
using CrashMoment = std::function<size_t(std::string_view feed)>;

// Just behind the first line at or after `fraction` of the feed for which `matches` holds
// (called on every line from there, in order, with its fields).
CrashMoment AfterLine(double fraction, std::function<bool(const std::vector<std::string_view>&)> matches)
{
    return [fraction, matches](std::string_view feed) {
        size_t at = LineStartAt(std::string(feed), fraction);
        auto test = matches; // a fresh copy for each feed: some keep what they saw
        while (at < feed.size()) {
            size_t next = 0;
            if (test(CrashFeedFields(feed, at, next)))
                return next;
            at = next;
        }
        return feed.size();
    };
}

// The start/finish crossing of the car that led when the last lap completed before it: the
// leader has just begun a lap that every other car is still on the lap before.
CrashMoment LeaderJustCrossedTheLine(double fraction)
{
    return AfterLine(fraction, [leader = std::string()](const std::vector<std::string_view>& f) mutable {
        if (f.size() > 5 && f[0] == "$C" && f[4] == "1")
            leader = std::string(f[5]);
        return f.size() > 6 && f[0] == "$L" && !leader.empty() && f[4] == leader && f[6] == "SF";
    });
}

// The completed-lap message of the leader.
CrashMoment LeaderCompletedALap(double fraction)
{
    return AfterLine(
        fraction, [](const std::vector<std::string_view>& f) { return f.size() > 4 && f[0] == "$C" && f[4] == "1"; });
}

// `lines` crossings into a period under the yellow flag.
CrashMoment UnderYellow(int lines)
{
    return AfterLine(0, [lines, yellow = false, seen = 0](const std::vector<std::string_view>& f) mutable {
        yellow = yellow || (f.size() > 4 && f[0] == "$F" && f[4] == "Y");
        return yellow && f[0] == "$L" && ++seen >= lines;
    });
}

// A car has just driven into the pit lane.
CrashMoment CarEnteredThePits(double fraction)
{
    return AfterLine(fraction, [](const std::vector<std::string_view>& f) {
        return f.size() > 6 && f[0] == "$L" && f[6] == "PitIn";
    });
}

CrashMoment AtFraction(double fraction)
{
    return [fraction](std::string_view feed) { return LineStartAt(std::string(feed), fraction); };
}

// The line start `fraction` of the feed before or after `at` (at the line start `at` when 0).
size_t LineStartFrom(std::string_view feed, size_t at, double fraction)
{
    if (fraction == 0)
        return at;
    const double to = std::clamp(double(at) + double(feed.size()) * fraction, 0.0, double(feed.size()));
    return fraction < 0 ? std::min(at, LineStartAt(std::string(feed), to / double(feed.size())))
                        : LineStartAt(std::string(feed), to / double(feed.size()));
}

struct CrashCase
{
    const char* name;
    RaceFeedSettings race;
    CrashMoment killedAt; // the end of the killed program's last committed drain
    // As fractions of the feed: the drain that the kill cut short, how far before killedAt the
    // restarted program's feed begins, and how much of it that program decodes into its default
    // database before the user restores.
    double killedDrain;
    double resumedBefore;
    double fedBeforeRestore;
};

// A field that spreads over two laps within the race, with pit stops and yellows: 20 cars over 24
// minutes.
RaceFeedSettings TwentyCarsWithStopsAndYellows()
{
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 0.4;
    settings.seed = 3;
    settings.yellowsPerHour = 4.0;
    settings.pitEveryMinutes = 10;
    return settings;
}

std::string CrashRaceName(const RaceFeedSettings& race)
{
    return std::to_string(race.cars) + "/" + std::to_string(race.hours) + "/" + std::to_string(race.seed) + "/" +
           std::to_string(race.yellowsPerHour) + "/" + std::to_string(race.pitEveryMinutes);
}

} // namespace

// The program is killed in the middle of a drain. A fresh program starts (its default database
// emptied), takes up the feed again (at the end of what the killed one had committed, or from a
// few drains before it), decodes some of it into its default database, and the user restores the
// session's database while the feed goes on; the rest of the race follows. Kills fall at moments
// that leave the field spread over two laps, a car between its start/finish crossing and the
// message of the lap it ended, cars in the pit lane, under a yellow and after the chequered flag.
TEST(RestoreAfterCrash, ARestoredSessionFedOnEqualsOneUninterruptedRun)
{
    const RaceFeedSettings field = TwentyCarsWithStopsAndYellows();
    const std::vector<CrashCase> cases{
        {"half-way, a stretch fed again", ShortRaceWithStopsAndYellows(), AtFraction(0.45), 0.05, 0.05, 0.15},
        {"leader just crossed the line, no overlap", field, LeaderJustCrossedTheLine(0.5), 0.04, 0, 0.04},
        {"leader's lap complete, several drains fed again", field, LeaderCompletedALap(0.5), 0.04, 0.12, 0.15},
        {"under a yellow", field, UnderYellow(300), 0.04, 0.06, 0.08},
        {"a car in the pit lane, no overlap", field, CarEnteredThePits(0.7), 0.04, 0, 0.02},
        {"leader just crossed the line under a yellow, a stretch fed again", field, LeaderJustCrossedTheLine(0.3), 0.04,
         0.05, 0.06},
        {"after the chequered flag, cars leaving the pit lane", field, AtFraction(0.97), 0.01, 0.02, 0.025},
        {"leader back from the pits just crossed the line", ShortRaceWithStopsAndYellows(),
         LeaderJustCrossedTheLine(0.6), 0.03, 0, 0.02},
    };
    std::map<std::string, std::pair<std::string, std::map<QString, QStringList>>> races;
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        auto& [feed, expected] = races[CrashRaceName(c.race)];
        if (feed.empty()) {
            feed = GenerateRaceFeedText(c.race);
            expected = ReplaystatTableRows(feed, root.filePath(QStringLiteral("uninterrupted.abs")));
        }
        ASSERT_GT(expected.at(QStringLiteral("SectionLog")).size(), 100);
        const std::string_view text(feed);

        const size_t killedDrain = c.killedAt(text);
        const size_t killedDrainEnd = LineStartFrom(text, killedDrain, c.killedDrain);
        const size_t resumedFrom = LineStartFrom(text, killedDrain, -c.resumedBefore);
        const size_t restoredAt = LineStartFrom(text, resumedFrom, c.fedBeforeRestore);
        ASSERT_LT(killedDrain, killedDrainEnd);

        const QString killedCopy = root.filePath(QStringLiteral("killed.abs"));
        const QString sessionFile = RunUntilKilled(root.path(), text.substr(0, killedDrain),
                                                   text.substr(killedDrain, killedDrainEnd - killedDrain), killedCopy)
                                        .SessionFile;
        ASSERT_FALSE(sessionFile.isEmpty());
        CopyDatabaseFiles(killedCopy, sessionFile);

        ProgramDecoding program(root.path());
        ASSERT_TRUE(program.Start());
        FeedInPieces(program.kit, text.substr(resumedFrom, restoredAt - resumedFrom), 16 * 1024);
        ASSERT_TRUE(RestoreSession(program.kit.Loop, sessionFile));
        FeedInPieces(program.kit, text.substr(restoredAt), 16 * 1024);

        EXPECT_EQ(QFileInfo(program.Session().fileName()).absoluteFilePath(),
                  QFileInfo(sessionFile).absoluteFilePath());
        auto rows = TableRowTexts(program.Session(), ColumnsNotFromTheFeed());
        // No crossing is lost and none is written twice: every timing line's are written on, those
        // of lines that bound no section too, and the text fed again that the database already held
        // is not decoded a second time.
        EXPECT_EQ(CrossingsByLine(rows[QStringLiteral("LineCrossingLog")]),
                  CrossingsByLine(expected.at(QStringLiteral("LineCrossingLog"))));
        EXPECT_EQ(rows[QStringLiteral("LineCrossingLog")].size(),
                  expected.at(QStringLiteral("LineCrossingLog")).size());
        // Every other row too: the restore goes on with the lap under way at the kill (the section
        // the car was in, the last crossing and car at each timing line, the leader's lap, the
        // session's start time of day) and with the cars in the order the live program met them.
        EXPECT_EQ(TableRowDifferences(expected, rows, 12), QString());
    }
}

// The program's own lines in a raw log: a connection line and a note, as the input thread writes them.
std::string ProgramLogLines(const char* what)
{
    return std::string("$V\xA6N\xA6"
                       "1\xA6R1\xA6"
                       "0\xA6"
                       "0\xA6") +
           what + " (127.0.0.1:50003) : Corvalo 1.0 2026-12-17 10:00:00\r\n*** Comment - " + what + " ***\r\n";
}

// The killed program had received and logged the whole of its last drain, which it never stored.
// The restore decodes the log's lines past the stored text first, each once: whether the feed is
// taken up after the log's last line, or from a little before it with the fresh program having
// logged into the same file what it received before the restore.
TEST(RestoreAfterCrash, TheRawLogLinesTheKilledProgramNeverStoredAreRestoredOnce)
{
    const std::string feed = GenerateRaceFeedText(ShortRaceWithStopsAndYellows());
    const std::string_view text(feed);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto expected = ReplaystatTableRows(feed, root.filePath(QStringLiteral("uninterrupted.abs")));
    const size_t killedDrain = LineStartAt(feed, 0.45);
    const size_t killedDrainEnd = LineStartAt(feed, 0.50);
    const auto upToKill = ReplaystatTableRows(feed.substr(0, killedDrainEnd), root.filePath(QStringLiteral("k.abs")));
    const QString killedCopy = root.filePath(QStringLiteral("killed.abs"));
    const QString sessionFile = RunUntilKilled(root.path(), text.substr(0, killedDrain),
                                               text.substr(killedDrain, killedDrainEnd - killedDrain), killedCopy)
                                    .SessionFile;
    ASSERT_FALSE(sessionFile.isEmpty());

    struct Case
    {
        const char* name;
        double resumedFrom; // where the feed is taken up again, as a part of the race
        bool loggedAgain;   // the fresh program logged into the same file before the restore
    };
    for (const Case& c : {Case{"taken up after the log's end", 0.50, false},
                          Case{"taken up inside the unstored lines, logged again", 0.475, true}}) {
        SCOPED_TRACE(c.name);
        CopyDatabaseFiles(killedCopy, sessionFile);
        // The log as the kill leaves it: every received line, the program's own lines between them
        // (one inside the end of the stored text).
        const size_t cut = feed.find('\n', killedDrain - 300) + 1;
        std::string log = ProgramLogLines("Start Log") + feed.substr(0, cut) + ProgramLogLines("Connected") +
                          feed.substr(cut, killedDrainEnd - cut);
        const size_t resumedFrom = LineStartAt(feed, c.resumedFrom);
        const size_t restoredAt = LineStartAt(feed, 0.55);
        if (c.loggedAgain)
            log += ProgramLogLines("Start Log") + feed.substr(resumedFrom, restoredAt - resumedFrom);
        const QString logFile = root.filePath(QStringLiteral("session.log"));
        QFile file(logFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(log.data(), qint64(log.size()));
        file.close();

        ProgramDecoding program(root.path());
        ASSERT_TRUE(program.Start());
        if (c.loggedAgain) {
            FeedInPieces(program.kit, text.substr(resumedFrom, restoredAt - resumedFrom), 16 * 1024);
            ASSERT_TRUE(RestoreSession(program.kit.Loop, sessionFile, logFile));
            FeedInPieces(program.kit, text.substr(restoredAt), 16 * 1024);
        } else {
            ASSERT_TRUE(RestoreSession(program.kit.Loop, sessionFile, logFile));
            // Before the feed goes on, the session holds every line the killed program received.
            for (size_t before = 0; program.kit.Input.Size() > 4 && program.kit.Input.Size() != before;) {
                before = program.kit.Input.Size();
                program.kit.Loop.ProcessFeedInput();
            }
            auto restored = TableRowTexts(program.Session(), ColumnsNotFromTheFeed());
            EXPECT_EQ(CrossingsByLine(restored[QStringLiteral("LineCrossingLog")]),
                      CrossingsByLine(upToKill.at(QStringLiteral("LineCrossingLog"))));
            EXPECT_EQ(restored[QStringLiteral("SessionLog")].size(), upToKill.at(QStringLiteral("SessionLog")).size());
            FeedInPieces(program.kit, text.substr(resumedFrom), 16 * 1024);
        }
        auto rows = TableRowTexts(program.Session(), ColumnsNotFromTheFeed());
        EXPECT_EQ(CrossingsByLine(rows[QStringLiteral("LineCrossingLog")]),
                  CrossingsByLine(expected.at(QStringLiteral("LineCrossingLog"))));
        EXPECT_EQ(rows[QStringLiteral("LineCrossingLog")].size(),
                  expected.at(QStringLiteral("LineCrossingLog")).size());
        EXPECT_EQ(rows[QStringLiteral("SessionLog")].size(), expected.at(QStringLiteral("SessionLog")).size());
        EXPECT_EQ(rows[QStringLiteral("SectionLog")].size(), expected.at(QStringLiteral("SectionLog")).size());
    }
}

// The end of the stored text is found more than once: the killed program's database holds a stored
// end of one line break, or the server sent its last lines again (into the raw log the killed
// program wrote, or to the fresh program before the restore). The restore places the end at its
// last place, so no stored line is decoded a second time, and says that it found the end more
// than once.
TEST(RestoreAfterCrash, AStoredEndFoundMoreThanOnceHandsNoStoredLineBack)
{
    const std::string feed = GenerateRaceFeedText(ShortRaceWithStopsAndYellows());
    const std::string_view text(feed);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const size_t killedDrain = LineStartAt(feed, 0.45);
    const size_t killedDrainEnd = LineStartAt(feed, 0.50);
    const size_t sentAgainFrom = LineStartAt(feed, 0.40); // before the stored end's 1,024 bytes
    const size_t restoredAt = LineStartAt(feed, 0.55);
    const QString killedCopy = root.filePath(QStringLiteral("killed.abs"));
    const QString sessionFile = RunUntilKilled(root.path(), text.substr(0, killedDrain),
                                               text.substr(killedDrain, killedDrainEnd - killedDrain), killedCopy)
                                    .SessionFile;
    ASSERT_FALSE(sessionFile.isEmpty());
    // What the killed program's database holds.
    std::map<QString, QStringList> stored;
    {
        const QString copy = root.filePath(QStringLiteral("stored.abs"));
        CopyDatabaseFiles(killedCopy, copy);
        SqlDatabase db;
        db.open(copy);
        stored = TableRowTexts(db, ColumnsNotFromTheFeed());
    }
    const auto logged = ReplaystatTableRows(feed.substr(0, killedDrainEnd), root.filePath(QStringLiteral("l.abs")));
    const auto whole = ReplaystatTableRows(feed, root.filePath(QStringLiteral("w.abs")));

    struct Case
    {
        const char* name;
        bool lineBreakEnd; // the database's stored end is "\n"
        std::string log;   // the raw log the killed program wrote; none when empty
        std::string fedBeforeRestore;
        std::string fedAfterRestore;
        const std::map<QString, QStringList>& expected;
        const char* where; // what the announcement names
    };
    const std::string log = feed.substr(0, killedDrainEnd);
    const Case cases[] = {
        {"a stored end of one line break", true, log, "", "", stored, "the raw log"},
        {"the server's last lines again in the raw log", false,
         log + feed.substr(sentAgainFrom, killedDrainEnd - sentAgainFrom), "", "", logged, "the raw log"},
        {"the server's last lines twice in the feed taken up again", false, "",
         feed.substr(sentAgainFrom, killedDrainEnd - sentAgainFrom) +
             feed.substr(sentAgainFrom, restoredAt - sentAgainFrom),
         feed.substr(restoredAt), whole, "the feed taken up again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyDatabaseFiles(killedCopy, sessionFile);
        if (c.lineBreakEnd) {
            SqlDatabase db;
            db.open(sessionFile);
            db.exec("UPDATE SessionInfo SET FeedTail = char(10)");
        }
        const QString logFile = root.filePath(QStringLiteral("session.log"));
        QFile::remove(logFile);
        if (!c.log.empty()) {
            QFile file(logFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.log.data(), qint64(c.log.size()));
        }

        ProgramDecoding program(root.path());
        ASSERT_TRUE(program.Start());
        FeedInPieces(program.kit, c.fedBeforeRestore, 16 * 1024);
        QStringList announced;
        ASSERT_TRUE(RestoreSession(program.kit.Loop, sessionFile, c.log.empty() ? QString() : logFile, &announced));
        FeedInPieces(program.kit, c.fedAfterRestore, 16 * 1024);
        for (size_t before = 0; program.kit.Input.Size() > 4 && program.kit.Input.Size() != before;) {
            before = program.kit.Input.Size();
            program.kit.Loop.ProcessFeedInput();
        }

        auto rows = TableRowTexts(program.Session(), ColumnsNotFromTheFeed());
        EXPECT_EQ(CrossingsByLine(rows[QStringLiteral("LineCrossingLog")]),
                  CrossingsByLine(c.expected.at(QStringLiteral("LineCrossingLog"))));
        for (const QString& table :
             {QStringLiteral("LineCrossingLog"), QStringLiteral("SessionLog"), QStringLiteral("SectionLog")})
            EXPECT_EQ(rows[table].size(), c.expected.at(table).size()) << table.toStdString();
        EXPECT_TRUE(std::any_of(announced.begin(), announced.end(), [&](const QString& text) {
            return text.contains(QStringLiteral("the end of the stored text occurs")) &&
                   text.contains(QLatin1String(c.where));
        })) << announced.join(QLatin1Char('\n')).toStdString();
    }
}

// Restored while no feed comes, the session shows what the killed program showed when it last
// committed: its names, its flag and clock, every car's laps and times (also of a car whose
// start/finish crossing came last, before the message of the lap it ended), and every time at the
// scale it was recorded with, whether or not the program is set to "use 0.1ms" (which holds only
// until the first message: the restored session's times are in milliseconds).
TEST(RestoreAfterCrash, ARestoreWithoutAFeedShowsWhatWasRecorded)
{
    const std::vector<CrashCase> cases{
        {"half-way", ShortRaceWithStopsAndYellows(), AtFraction(0.45), 0.05, 0, 0},
        {"leader just crossed the line", TwentyCarsWithStopsAndYellows(), LeaderJustCrossedTheLine(0.5), 0.04, 0, 0},
    };
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string feed = GenerateRaceFeedText(c.race);
        const std::string_view text(feed);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const size_t killedDrain = c.killedAt(text);
        const size_t killedDrainEnd = LineStartFrom(text, killedDrain, c.killedDrain);
        const QString killedCopy = root.filePath(QStringLiteral("killed.abs"));
        const KilledRun killed = RunUntilKilled(root.path(), text.substr(0, killedDrain),
                                                text.substr(killedDrain, killedDrainEnd - killedDrain), killedCopy);
        ASSERT_FALSE(killed.SessionFile.isEmpty());

        for (const bool tenthMs : {false, true}) {
            SCOPED_TRACE(tenthMs ? "use 0.1ms" : "milliseconds");
            CopyDatabaseFiles(killedCopy, killed.SessionFile);
            ProgramDecoding program(root.path());
            ASSERT_TRUE(program.Start());
            const QString settings = root.filePath(QStringLiteral("settings.ini"));
            QFile::remove(settings);
            IniFile ini(settings);
            ini.WriteBool(QStringLiteral("Tallyrig"), QStringLiteral("use 0.1ms"), tenthMs);
            ini.UpdateFile();
            program.kit.Feed.Rig.LoadSettings(settings);
            ASSERT_EQ(program.kit.Model.CurrentSession.TimeDivisor, tenthMs ? 10 : 1);

            ASSERT_TRUE(RestoreSession(program.kit.Loop, killed.SessionFile));
            EXPECT_EQ(ShownSession(program.kit.Model), killed.ShownAtLastCommit);
        }
    }
}
