/*
 * Checks the raw feed log from its file names down to the bytes on disk: how session texts become
 * a name, how the program's own lines read, and how a log changes files while it is being written.
 * Fixed stamp and session helpers let names and lines be compared in full. OpenSessionLog gets no
 * folder argument and follows the shared LogFolder, so a ScopedLogFolder has to stand before it is
 * called. The session tests walk through its outcomes: a new log, an appended one, none for a
 * reserved code, a numbered one beside a blocked name, the fallback folder, and failure with the
 * previous log kept.
 */
#include <gtest/gtest.h>

#include "feed/rawfeedlog.h"
#include "feed/rawlogtext.h"
#include "shared/apppaths.h"
#include "support/feedlog.h"
#include "support/scopeddatafolder.h"
#include "support/scopedlogfolder.h"
#include "support/testsupport.h"

#include <QDir>
#include <QRegularExpression>

#include <atomic>
#include <set>
#include <thread>

namespace {

// A fixed time instead of the clock: the date comes back in the expected file names and the time
// in the comment lines, so changing either here means changing those texts too.
RawLogStamp TestStamp()
{
    return RawLogStamp{QStringLiteral("10.0.0.5"), QStringLiteral("50003"), QStringLiteral("Corvalo"),
                       QStringLiteral("1.2.3.4"), QDateTime(QDate(2024, 5, 26), QTime(14, 3, 9))};
}

// Only event and code vary between most tests. The fixed texts show up in expectations: "Lime
// Rock" in the brackets of a file name, "GT" where a name has no usable code, "G" behind "Track:"
// in the new logfile line.
RawLogSession Session(const QString& event, const QString& code)
{
    RawLogSession session;
    session.EventName = event;
    session.SessionCode = code;
    session.RunName = QStringLiteral("Race 1");
    session.TrackName = QStringLiteral("Lime Rock");
    session.Series = QStringLiteral("GT");
    session.TrackStatus = QStringLiteral("G");
    return session;
}

// Splits at LF only, so a line written with CR LF keeps its CR and callers must expect or trim it.
// "a\r\nb\r\n" gives "a\r" and "b\r".
QList<QByteArray> Lines(const QString& path)
{
    QList<QByteArray> lines = ReadAll(path).split('\n');
    // The text after the final LF is an empty piece, not a line. Only that one is dropped, so
    // empty lines inside the log still count, and an empty file gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Without an event the name is just title and date, whatever the code. With an event, an empty
// code or the reserved "new" puts the series in the code's place. Slash and colon become
// underscores, since they can't stand in file names everywhere. Leading spaces go, but those
// before the track's bracket stay.
TEST(RawLogNames, NamesFollowTheSessionTexts)
{
    struct Case
    {
        const char* event;
        const char* code;
        const char* run;
        const char* expected;
    };
    const Case cases[] = {
        {"", "R1", "Race 1", "Corvalo T&S_2024-05-26.log"},
        {"Spring Sprint", "", "Race 1", "Spring Sprint(Lime Rock)-Race 1_GT_2024-05-26.log"},
        {"Spring Sprint", "new", "Race 1", "Spring Sprint(Lime Rock)-Race 1_GT_2024-05-26.log"},
        {"Spring Sprint", "R1", "Race 1", "Spring Sprint(Lime Rock)-Race 1_(R1)_2024-05-26.log"},
        {"Sprint: 6/26", "R1", "Heat 1/2", "Sprint_ 6_26(Lime Rock)-Heat 1_2_(R1)_2024-05-26.log"},
        {"  Spaced  ", "R1", "Run", "Spaced  (Lime Rock)-Run_(R1)_2024-05-26.log"},
    };
    for (const Case& c : cases) {
        RawLogSession session = Session(QString::fromUtf8(c.event), QString::fromUtf8(c.code));
        session.RunName = QString::fromUtf8(c.run);
        EXPECT_EQ(RawLogFileNameFor(session, QStringLiteral("Corvalo T&S"), QDate(2024, 5, 26)),
                  QString::fromUtf8(c.expected))
            << c.event << " / " << c.code;
    }
}

// Each case is too long for a file name in another way: one-byte letters, 200 letters of two UTF-8
// bytes each, 100 flags of four bytes each, and a run name with 20 run times of 19 characters. The
// cut must fall inside the long text, never in the ending that tells logs apart.
TEST(RawLogNames, LongFeedTextsAreCutToAFileNameThatKeepsTheRunTimeDateAndExtension)
{
    ScopedLogFolder folder;
    const QString runTimes = QStringLiteral("(2024-05-26_140309)").repeated(20);
    struct Case
    {
        QString event;
        QString run;
        QString end; // the name's last characters
    };
    const Case cases[] = {
        {QStringLiteral("E").repeated(300), QStringLiteral("Race 1"), QStringLiteral("_(R1)_2024-05-26.log")},
        {QString(200, QChar(0xE9)), QStringLiteral("Race 1"), QStringLiteral("_(R1)_2024-05-26.log")},
        {QString::fromUtf8("\xF0\x9F\x8F\x81").repeated(100), QStringLiteral("Race 1"),
         QStringLiteral("_(R1)_2024-05-26.log")},
        // File > New > "Logfile" adds a run time to the run name each time.
        {QStringLiteral("Spring Sprint"), QStringLiteral("Race 1") + runTimes,
         QStringLiteral("(2024-05-26_140309)_(R1)_2024-05-26.log")},
    };
    for (const Case& c : cases) {
        RawLogSession session = Session(c.event, QStringLiteral("R1"));
        session.RunName = c.run;
        const QString name = RawLogFileNameFor(session, QStringLiteral("Corvalo"), QDate(2024, 5, 26));
        // The limit is counted in encoded bytes, not in characters. 252 leaves three bytes up to
        // the usual 255 of a file system, just enough for the "_99" added below.
        EXPECT_LE(QFile::encodeName(name).size(), 252) << name.toStdString();
        EXPECT_TRUE(name.endsWith(c.end)) << name.toStdString();
        EXPECT_TRUE(name.startsWith(c.event.left(8))) << name.toStdString();
        // A flag is a surrogate pair in UTF-16. A cut between its halves would leave a name that
        // cannot be encoded properly.
        EXPECT_TRUE(name.isValidUtf16());
        // The log is made, and a numbered one beside it still fits.
        RawFeedLog log;
        const SessionLogResult result = OpenSessionLog(log, session, TestStamp());
        EXPECT_EQ(result.Outcome, SessionLogOutcome::Created) << result.Path.toStdString();
        EXPECT_TRUE(log.SwitchTo(NumberedLogFileName(result.Path, 99)));
        log.Close();
    }
}

// The lines are read back with the feed log reader, so they must parse as feed messages and end
// properly: were a line end missing, two events would run together and the count of four would
// fail.
TEST(RawLogLines, ConnectionLinesAreVersionMessagesOfTheSession)
{
    const RawLogStamp stamp = TestStamp();
    QByteArray log;
    for (ConnectionEvent event :
         {ConnectionEvent::StartLog, ConnectionEvent::Connected, ConnectionEvent::Closed, ConnectionEvent::IdleReset})
        log += RawLogLineBytes(ConnectionLine(event, QStringLiteral("R1"), stamp));
    // The literal is broken after \xA6 wherever a digit follows, because a hex escape takes in
    // every hex digit behind it: "\xA61" would be one oversized escape, not a separator and a 1.
    EXPECT_TRUE(log.startsWith("$V\xA6N\xA6"
                               "1\xA6R1\xA6"
                               "0\xA6"
                               "0\xA6Start Log (10.0.0.5:50003) : Corvalo 1.2.3.4 "));

    std::string problem;
    const std::vector<FeedLogMessage> messages = ReadFeedLog(std::string_view(log.constData(), log.size()), problem);
    ASSERT_TRUE(problem.empty()) << problem;
    ASSERT_EQ(messages.size(), 4u);
    const char* texts[] = {"Start Log (", "Connected (", "Closed (", "Reset Input Connection (idle) ("};
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].type, "V");
        EXPECT_EQ(messages[i].Field(1), "N");
        EXPECT_EQ(messages[i].Field(2), "1");
        EXPECT_EQ(messages[i].Field(3), "R1");
        EXPECT_EQ(messages[i].Field(4), "0");
        EXPECT_EQ(messages[i].Field(5), "0");
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test; the address and time behind it are left open.
        EXPECT_EQ(messages[i].Field(6).rfind(texts[i], 0), 0u) << messages[i].Field(6);
    }
}

TEST(RawLogLines, NoteLinesNameSessionServerAndProgram)
{
    const RawLogStamp stamp = TestStamp();
    // The date text depends on the machine's locale. Taking the expected text from the same
    // function keeps the comparisons below valid under any locale.
    const QString when = LocaleDateTimeText(stamp.Now);
    const RawLogSession session = Session(QStringLiteral("Spring Sprint"), QStringLiteral("R1"));
    EXPECT_EQ(SessionNoteLine(SessionNote::NewSession, session, stamp),
              QStringLiteral("*** New Session - Spring Sprint (R1) (10.0.0.5:50003) : Corvalo 1.2.3.4 @") + when);
    EXPECT_EQ(SessionNoteLine(SessionNote::CloseSecondAttempt, session, stamp),
              QStringLiteral("*** CloseFile in NewSession (2nd attempt)- Spring Sprint (R1) (10.0.0.5:50003) : "
                             "Corvalo 1.2.3.4 @") +
                  when);
    EXPECT_EQ(NewLogfileLine(session, stamp),
              QStringLiteral("*** CloseFile in NewLogFile - Spring Sprint (R1) Track:G Corvalo 1.2.3.4 @") + when);
    // Comment lines use a fixed date format instead of the locale's. An empty comment still gives
    // a line, with both spaces around the missing text.
    EXPECT_EQ(CommentLine(QString(), stamp.Now), QStringLiteral("*** Comment -  @2024-05-26 14:03:09 ***"));
    EXPECT_EQ(CommentLine(QStringLiteral("Car 7 black flag"), stamp.Now),
              QStringLiteral("*** Comment - Car 7 black flag @2024-05-26 14:03:09 ***"));
    // Guards the expectations above, which would also hold if the locale text were empty: the
    // stamp's time must be in it, in 24-hour or 12-hour form.
    EXPECT_TRUE(when.contains(QStringLiteral("14:03:09")) || when.contains(QStringLiteral("2:03:09")))
        << when.toStdString();
}

// SwitchTo takes the new path, then the closing line for the old log, then the opening line for
// the new one. Raw text goes out byte for byte, while lines given as text get CR LF added.
TEST(RawFeedLogFile, SwitchWritesClosingAndOpeningLinesAndKeepsTheOldLogOnFailure)
{
    ScopedLogFolder folder;
    RawFeedLog log;
    EXPECT_FALSE(log.WriteLine(QStringLiteral("nowhere")));
    const QString first = folder.Folder() + QStringLiteral("a.log");
    const QString second = folder.Folder() + QStringLiteral("b.log");
    ASSERT_TRUE(log.SwitchTo(first, {}, QStringLiteral("open a")));
    EXPECT_TRUE(log.WriteRaw("$H\xA6raw\r\n"));
    ASSERT_TRUE(log.SwitchTo(second, QStringLiteral("close a"), QStringLiteral("open b")));
    EXPECT_EQ(ReadAll(first), QByteArray("open a\r\n$H\xA6raw\r\nclose a\r\n"));
    EXPECT_EQ(log.FileName(), second);

    // A folder stands where the file should be: it cannot be opened, b stays the log.
    ASSERT_TRUE(QDir().mkpath(folder.Folder() + QStringLiteral("c.log")));
    // The closing line may only be written once the new file is open. Otherwise "close b" would
    // stand in the middle of a log that goes on, and the last comparison of b's content would
    // fail.
    EXPECT_FALSE(log.SwitchTo(folder.Folder() + QStringLiteral("c.log"), QStringLiteral("close b")));
    EXPECT_TRUE(log.WriteLine(QStringLiteral("still b")));
    log.Close(QStringLiteral("bye"));
    EXPECT_FALSE(log.IsOpen());
    // The name outlives the close, so it can't be used to tell whether a log is open.
    EXPECT_EQ(log.FileName(), second);
    EXPECT_EQ(ReadAll(second), QByteArray("open b\r\nstill b\r\nbye\r\n"));
}

// Both writers share one log object without a lock of their own, so keeping lines whole is up to
// the log. The two lines differ in letters and length (125 and 110 bytes with CR LF), so a mixed
// or cut line equals neither.
TEST(RawFeedLogFile, TwoThreadsWritingAtOnceLeaveNoTornLines)
{
    ScopedLogFolder folder;
    RawFeedLog log;
    const QString path = folder.Folder() + QStringLiteral("both.log");
    ASSERT_TRUE(log.SwitchTo(path));
    constexpr int kLines = 2000;
    const QByteArray feedLine = QByteArray("$C\xA6") + QByteArray(120, 'f') + "\r\n";
    const QString note = QStringLiteral("*** Comment - ") + QString(90, QLatin1Char('n')) + QStringLiteral(" ***");
    std::thread feed([&] {
        for (int i = 0; i < kLines; ++i)
            log.WriteRaw(feedLine);
    });
    for (int i = 0; i < kLines; ++i)
        log.WriteLine(note);
    feed.join();
    // Closing has to wait for the join, or the last feed lines would meet a closed log and the
    // count would fall short.
    log.Close();

    const QByteArray noteBytes = RawLogLineBytes(note);
    int feedCount = 0;
    int noteCount = 0;
    for (const QByteArray& line : Lines(path)) {
        const QByteArray whole = line + '\n';
        feedCount += whole == feedLine;
        noteCount += whole == noteBytes;
        ASSERT_TRUE(whole == feedLine || whole == noteBytes) << line.left(60).toStdString();
    }
    EXPECT_EQ(feedCount, kLines);
    EXPECT_EQ(noteCount, kLines);
}

// The thread writes 0, 1, 2 and so on while the log is switched 20 times under it. Every number
// must turn up exactly once across the 21 files, whichever file it landed in.
TEST(RawFeedLogFile, SwitchingLogsLosesNoLineOfTheWriterThread)
{
    ScopedLogFolder folder;
    RawFeedLog log;
    ASSERT_TRUE(log.SwitchTo(folder.Folder() + QStringLiteral("log0.log")));
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread feed([&] {
        // Runs until told to stop, so the waits below always end, and for at least 500 lines, 100
        // more than the last switch waits for.
        for (int i = 0; !stop.load() || i < 500; ++i) {
            log.WriteRaw(QByteArray::number(i) + "\r\n");
            written = i + 1;
        }
    });
    for (int n = 1; n <= 20; ++n) {
        // Spaces the switches out over the writing: switch 1 waits for 20 lines, switch 20 for
        // 400. Without it all switches could be over before the thread had written much.
        while (written.load() < n * 20)
            std::this_thread::yield();
        ASSERT_TRUE(log.SwitchTo(folder.Folder() + QStringLiteral("log%1.log").arg(n)));
    }
    stop = true;
    feed.join();
    log.Close();

    std::set<int> seen;
    for (int n = 0; n <= 20; ++n)
        for (const QByteArray& line : Lines(folder.Folder() + QStringLiteral("log%1.log").arg(n)))
            ASSERT_TRUE(seen.insert(line.trimmed().toInt()).second) << "twice: " << line.toStdString();
    // With no number twice, as many numbers as lines written and the highest one below that count,
    // there can be no gap: 500 lines must be exactly 0 to 499.
    ASSERT_EQ(int(seen.size()), written.load());
    EXPECT_EQ(*seen.rbegin(), written.load() - 1);
}

// A second log object with the same session and stamp stands for the restarted program. It arrives
// at the same name, finds the file and continues it, so the opening note stays the only one.
TEST(SessionLog, NewLogGetsTheOpeningNoteAndARestartAppendsWithoutOne)
{
    ScopedLogFolder folder;
    const RawLogSession session = Session(QStringLiteral("Spring Sprint"), QStringLiteral("R1"));
    RawFeedLog log;
    const SessionLogResult created = OpenSessionLog(log, session, TestStamp());
    EXPECT_EQ(created.Outcome, SessionLogOutcome::Created);
    EXPECT_EQ(created.Path, folder.Folder() + QStringLiteral("Spring Sprint(Lime Rock)-Race 1_(R1)_2024-05-26.log"));
    EXPECT_EQ(log.FileName(), created.Path);
    log.Close();

    RawFeedLog restarted;
    const SessionLogResult appended = OpenSessionLog(restarted, session, TestStamp());
    EXPECT_EQ(appended.Outcome, SessionLogOutcome::Appended);
    EXPECT_EQ(appended.Path, created.Path);
    restarted.WriteLine(QStringLiteral("after restart"));
    restarted.Close();
    const QList<QByteArray> lines = Lines(created.Path);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("*** New Session - Spring Sprint (R1) (10.0.0.5:50003) : Corvalo 1.2.3.4 @"));
    EXPECT_EQ(lines[1], QByteArray("after restart\r"));
}

// The code "new" does yield a file name in the naming test, so it is the opening that turns it
// down, before a file is made.
TEST(SessionLog, ReservedSessionCodeOpensNothing)
{
    ScopedLogFolder folder;
    RawFeedLog log;
    EXPECT_EQ(OpenSessionLog(log, Session(QStringLiteral("E"), QStringLiteral("new")), TestStamp()).Outcome,
              SessionLogOutcome::Skipped);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_TRUE(QDir(folder.Folder()).isEmpty());
}

// Empty event and code lead to the name made of title and date. When that can't be appended to,
// the numbering starts at 2, what stands in the way is left alone, and the opening note tells why
// the log is a numbered one.
TEST(SessionLog, LogThatRefusesAppendingIsKeptAndANumberedLogOpened)
{
    ScopedLogFolder folder;
    const RawLogSession session = Session(QString(), QString());
    const QString name = folder.Folder() + IntersessionLogFileName(TestStamp().Title, TestStamp().Now.date());
    // A folder of the log's name: it exists but cannot be appended to.
    ASSERT_TRUE(QDir().mkpath(name));
    RawFeedLog log;
    const SessionLogResult result = OpenSessionLog(log, session, TestStamp());
    EXPECT_EQ(result.Outcome, SessionLogOutcome::AppendFailed);
    EXPECT_EQ(result.Path, folder.Folder() + QStringLiteral("Corvalo_2024-05-26_2.log"));
    log.Close();
    EXPECT_TRUE(QFileInfo(name).isDir());
    const QList<QByteArray> lines = Lines(result.Path);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("*** New Session (append failed) -  () (10.0.0.5:50003) : Corvalo 1.2.3.4 @"));
}

TEST(SessionLog, UnwritableLogFolderFallsBackToTheDataFolder)
{
    ScopedDataFolder data;
    ScopedLogFolder folder;
    // A log folder below a plain file cannot be written, not even by the superuser.
    ASSERT_TRUE(data.Write(QStringLiteral("plainfile"), "x"));
    LogFolder = data.Path(QStringLiteral("plainfile/logs/"));
    const RawLogSession session = Session(QStringLiteral("Spring Sprint"), QStringLiteral("R1"));

    RawFeedLog log;
    // Opened by its full path in the other folder, so the unusable LogFolder doesn't touch it.
    // Nothing is written to it here, which makes the closing note its first line.
    ASSERT_TRUE(log.SwitchTo(folder.Folder() + QStringLiteral("previous.log")));
    const SessionLogResult result = OpenSessionLog(log, session, TestStamp());
    EXPECT_EQ(result.Outcome, SessionLogOutcome::FallbackFolder);
    // The fallback is kept in the shared setting, so later logs go there too.
    EXPECT_EQ(LogFolder, data.Folder() + QStringLiteral("logfiles/"));
    EXPECT_EQ(result.Path, LogFolder + QStringLiteral("Spring Sprint(Lime Rock)-Race 1_(R1)_2024-05-26.log"));
    EXPECT_TRUE(result.FailureMessage.isEmpty());
    log.Close();
    EXPECT_TRUE(ReadAll(result.Path).startsWith("*** New Session (2nd attempt) - Spring Sprint (R1)"));
    EXPECT_TRUE(ReadAll(folder.Folder() + QStringLiteral("previous.log"))
                    .startsWith("*** CloseFile in NewSession (2nd attempt)- Spring Sprint (R1)"));
}

// Both ways out are blocked by plain files: one where the log folder should be, one where the
// fallback folder would be made. The feed must still have somewhere to go, so the open log stays
// in use.
TEST(SessionLog, NoWritableFolderGivesTheMessageAndKeepsThePreviousLog)
{
    ScopedDataFolder data;
    ScopedLogFolder folder;
    ASSERT_TRUE(data.Write(QStringLiteral("plainfile"), "x"));
    ASSERT_TRUE(data.Write(QStringLiteral("logfiles"), "a file where the fallback folder should be"));
    LogFolder = data.Path(QStringLiteral("plainfile/"));
    RawFeedLog log;
    const QString previous = folder.Folder() + QStringLiteral("previous.log");
    ASSERT_TRUE(log.SwitchTo(previous));

    const SessionLogResult result = OpenSessionLog(log, Session(QString(), QStringLiteral("R1")), TestStamp());
    EXPECT_EQ(result.Outcome, SessionLogOutcome::Failed);
    // The message names the file tried last, in the fallback folder, and not the one in the
    // configured folder.
    EXPECT_EQ(result.FailureMessage,
              QStringLiteral("Could not open logifle. Please check write permissions for file ") + data.Folder() +
                  QStringLiteral("logfiles/Corvalo_2024-05-26.log"));
    // Unlike the successful fallback, a failed one leaves the setting as it was.
    EXPECT_EQ(LogFolder, data.Path(QStringLiteral("plainfile/")));
    EXPECT_EQ(log.FileName(), previous);
    EXPECT_TRUE(log.WriteLine(QStringLiteral("the feed goes on")));
}

// The number goes before the extension so that the file keeps its type; a name without one gets it
// at the end. Folder and spaces stay as they are.
TEST(RawLogNames, NumberedNameGoesBeforeTheExtension)
{
    EXPECT_EQ(NumberedLogFileName(QStringLiteral("/logs/a b.log"), 2), QStringLiteral("/logs/a b_2.log"));
    EXPECT_EQ(NumberedLogFileName(QStringLiteral("/logs/plain"), 3), QStringLiteral("/logs/plain_3"));
}
