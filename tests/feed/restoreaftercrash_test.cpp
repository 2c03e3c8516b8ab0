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
#include <map>
#include <string>
#include <string_view>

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
bool RestoreSession(InputLoop& loop, const QString& file, const QString& rawLog = QString())
{
    DatabaseCommands commands(loop);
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

} // namespace

// The program is killed half-way through a race, in the middle of a drain. A fresh program
// starts (its default database emptied), takes up the feed again from a little before the kill (a
// stretch that the killed one had stored and the drain it never committed), and the user restores
// the session's database while the feed goes on; the rest of the race follows.
TEST(RestoreAfterCrash, ARestoredSessionFedOnEqualsOneUninterruptedRun)
{
    const std::string feed = GenerateRaceFeedText(ShortRaceWithStopsAndYellows());
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto expected = ReplaystatTableRows(feed, root.filePath(QStringLiteral("uninterrupted.abs")));
    ASSERT_GT(expected.at(QStringLiteral("SectionLog")).size(), 100);

    const size_t resumedFrom = LineStartAt(feed, 0.40);
    const size_t killedDrain = LineStartAt(feed, 0.45);
    const size_t killedDrainEnd = LineStartAt(feed, 0.50);
    const size_t restoredAt = LineStartAt(feed, 0.55);
    const std::string_view text(feed);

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

    EXPECT_EQ(QFileInfo(program.Session().fileName()).absoluteFilePath(), QFileInfo(sessionFile).absoluteFilePath());
    auto rows = TableRowTexts(program.Session(), ColumnsNotFromTheFeed());
    // No crossing is lost and none is written twice: every timing line's are written on, those of
    // lines that bound no section too, and the text fed again that the database already held is
    // not decoded a second time.
    EXPECT_EQ(CrossingsByLine(rows[QStringLiteral("LineCrossingLog")]),
              CrossingsByLine(expected.at(QStringLiteral("LineCrossingLog"))));
    EXPECT_EQ(rows[QStringLiteral("LineCrossingLog")].size(), expected.at(QStringLiteral("LineCrossingLog")).size());
    // Every other row too: the restore goes on with the lap under way at the kill (the section
    // the car was in, the last crossing and car at each timing line, the session's start time of
    // day) and with the cars in the order the live program met them.
    EXPECT_EQ(TableRowDifferences(expected, rows, 12), QString());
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

// Restored while no feed comes, the session shows what the killed program showed when it last
// committed: its names, its flag and clock, and every time at the scale it was recorded with,
// whether or not the program is set to "use 0.1ms" (which holds only until the first message: the
// restored session's times are in milliseconds).
TEST(RestoreAfterCrash, ARestoreWithoutAFeedShowsWhatWasRecorded)
{
    const std::string feed = GenerateRaceFeedText(ShortRaceWithStopsAndYellows());
    const std::string_view text(feed);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const size_t killedDrain = LineStartAt(feed, 0.45);
    const size_t killedDrainEnd = LineStartAt(feed, 0.50);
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
