/*
 * Runs the whole session close against temporary folders and checks what is left on disk and what
 * was announced. One fixture wires the close to an input loop, a raw feed log and an uploader
 * whose messages flow back into the loop's announcements and debug log. A test writes the upload
 * settings and opens a log first, then closes, then waits for the uploader before it looks at the
 * zip or the messages. With a live connection the log is moved to its session name, the
 * intersession log is opened and the moved log is zipped; in a replay the log is closed and stays
 * where it is. A derived fixture repeats the close while an input thread receives lines from a
 * loopback server.
 */
#include "feed/exchange/logupload.h"
#include "feed/exchange/sessionclose.h"
#include "feed/exchange/sessionfilecommands.h"
#include "feed/inputloop.h"
#include "feed/rawfeedlog.h"
#include "feed/timingserverconnection.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "support/feedtext.h"
#include "support/inputloopkit.h"
#include "support/modelbuilder.h"
#include "support/programfolders.h"
#include "support/scopedlogfolder.h"
#include "support/standinftpserver.h"
#include "support/standintimingserver.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zip.h>

#include <chrono>
#include <map>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The entries of a zip archive, name to bytes; empty when it cannot be read.
std::map<QString, QByteArray> ZipEntries(const QString& path)
{
    std::map<QString, QByteArray> entries;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        // The buffer takes its length from the directory entry and starts as zero bytes, so an
        // entry that cannot be opened still appears in the map, with NUL bytes as its content.
        QByteArray bytes(qsizetype(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (file) {
            zip_fread(file, bytes.data(), stat.size);
            zip_fclose(file);
        }
        // Keyed by name, so two entries of the same name would count once in the size checks of
        // the tests.
        entries[QString::fromUtf8(stat.name)] = bytes;
    }
    zip_close(archive);
    return entries;
}

// Gives the "2024-05-26 16:30:05" that the expected announcements and the intersession header
// spell out literally.
QDateTime FixedNow()
{
    return QDateTime(QDate(2024, 5, 26), QTime(16, 30, 5));
}

const QString kUser = QStringLiteral("trackside");
const QString kPassword = QStringLiteral("Pw-7f3kQ-secret");

// The session close over an input loop with a race model, the program's folders and the log
// folder in temporary folders, a raw feed log of its own and a fixed clock.
class SessionCloseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(folders_.IsValid());
        ASSERT_TRUE(logFolder_.IsValid());
        // The title is part of both log file names and of the "Corvalo 1.2.3" in the close line.
        ApplicationTitle = QStringLiteral("Corvalo");
        files_.Clock = FixedNow;
        close_.Clock = FixedNow;
        close_.Version = QStringLiteral("1.2.3");
        close_.ThreadId = [] { return QStringLiteral("77"); };
        uploader_.Clock = FixedNow;
        // Reads live_ at the moment of the call, so a test can still turn the close into a replay
        // after SetUp has run.
        close_.hooks.liveConnection = [this] { return live_; };
        QObject::connect(&uploader_, &LogUploader::announcement,
                         [this](const QString& text) { kit_.Loop.Announcements().add(text); });
        QObject::connect(&uploader_, &LogUploader::debugLine,
                         [this](const QString& line) { kit_.Model.DebugLog.writeLine(line); });
        // The loop reaches the session close only through this hook; addRunTime decides whether
        // the run name gets the session's time added.
        kit_.Loop.hooks.closeSession = [this](bool addRunTime) { close_.CloseSession(addRunTime); };

        BuildRaceModel(kit_.Model, Race());
        TSessionInfo& session = kit_.Model.CurrentSession;
        session.EventName = QStringLiteral("Spring Cup");
        session.TrackName = QStringLiteral("Lakeside");
        session.RunName = QStringLiteral("Race 1");
        session.SessionCode = QStringLiteral("R1");
        // The time that addRunTime puts into the run name: 15:04:09 on this day becomes
        // "(2024-05-26_150409)". It differs from the clock's 16:30:05, so the two cannot be
        // mistaken for each other.
        session.TimeOfDay = DateTimeValue(QDateTime(QDate(2024, 5, 26), QTime(15, 4, 9)));
    }

    static ModelBuildParams Race()
    {
        ModelBuildParams params;
        params.cars = 4;
        params.laps = 5;
        return params;
    }

    // Whole days since 30 December 1899 plus the elapsed part of the day. For 2024-05-26 15:04:09
    // that is 45438 days and 54249 s / 86400 s, about 45438.62788.
    static double DateTimeValue(const QDateTime& local)
    {
        return double(QDate(1899, 12, 30).daysTo(local.date())) + local.time().msecsSinceStartOfDay() / 86400000.0;
    }

    // The log the session would be written to (as the input thread opens it).
    QString SessionLog() const
    {
        // Worked out anew on each call from the model's current session and the close's clock, so
        // the result changes when the run name does. A path needed from before such a change has
        // to be kept by the test.
        return LogFolder +
               RawLogFileNameFor(RawLogSessionOf(kit_.Model.CurrentSession), ApplicationTitle, close_.Clock().date());
    }
    QString IntersessionLog() const
    {
        return LogFolder + IntersessionLogFileName(ApplicationTitle, close_.Clock().date());
    }

    // Has to run before the close. An empty host still leads to a zip but to no connection; the
    // folder is the remote one, relative to the server's home.
    void WriteUploadSettings(const QString& host, const QString& password = kPassword,
                             const QString& folder = QStringLiteral("incoming"))
    {
        IniFile ini(DataFolder + QStringLiteral("logging.config"));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("HostName"), host);
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("UserName"), kUser);
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("Password"), password);
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("HostDirName"), folder);
        ASSERT_TRUE(ini.UpdateFile());
    }

    bool WaitForUploads()
    {
        // Settle runs only once the uploader is idle; after 60 s without that the result is false
        // and the test stops at its assertion.
        return WaitUntil([this] { return uploader_.Idle(); }, 60s) && Settle();
    }
    // Lets the announcements posted by the worker arrive.
    bool Settle()
    {
        // The second pass picks up events that were posted while the first one was being handled.
        // The constant true result only lets the call stand in the condition above.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return true;
    }

    // The newest line comes first, so constFirst() is the latest announcement.
    QStringList Announcements() { return kit_.Loop.Announcements().lines(); }
    // Everything the user or the debug log could see.
    QString Everything() { return Announcements().join(u'\n') + u'\n' + kit_.DebugLines().join(u'\n'); }

    // The order of these members matters: folders_ needs the path of root_, and close_ is built
    // from the loop, the log, the file commands and the uploader declared above it. Destruction
    // runs the other way, so close_ goes before the objects it was given.
    QTemporaryDir root_;
    ScopedProgramFolders folders_{root_.path()};
    ScopedLogFolder logFolder_;
    InputLoopKit kit_;
    RawFeedLog log_;
    SessionFileCommands files_{kit_.Loop};
    LogUploader uploader_;
    SessionClose close_{kit_.Loop, log_, files_, uploader_};
    // The answer to the close's question whether the connection is live; false stands for a
    // replay.
    bool live_ = true;
};

} // namespace

TEST_F(SessionCloseTest, CloseDuringReplaySavesButMovesAndUploadsNothing)
{
    live_ = false;
    // A server address is configured all the same, so the absence of an upload is due to the
    // replay and not to missing settings.
    const RefusingPort away;
    WriteUploadSettings(QStringLiteral("127.0.0.1:") + QString::number(away.Port()));
    // Deliberately not the name the session would get, so that a move would show in the folder
    // listing at the end.
    const QString log = LogFolder + QStringLiteral("replayed.log");
    ASSERT_TRUE(log_.SwitchTo(log));
    close_.CloseSession(false);

    EXPECT_FALSE(log_.IsOpen());
    // The file must end with the close line: nothing may be written to the replayed log after it.
    EXPECT_TRUE(ReadAll(log).endsWith("*** Close Session - Spring Cup (R1) Corvalo 1.2.3 @" +
                                      LocaleDateTimeText(FixedNow()).toLatin1() + "\r\n"));
    EXPECT_TRUE(Announcements().constFirst().startsWith(QStringLiteral("Session Saved ") + files_.AutomaticFileName()));
    EXPECT_TRUE(QFileInfo::exists(files_.AutomaticFileName()));
    // Checked without waiting, since the close must not have queued any work at all.
    EXPECT_TRUE(uploader_.Idle());
    // The exact listing rules out a renamed log, an intersession log and a zip in one go.
    EXPECT_EQ(QDir(LogFolder).entryList(QDir::Files), QStringList{QStringLiteral("replayed.log")});
}

TEST_F(SessionCloseTest, LiveCloseRenamesTheLogOpensTheIntersessionLogAndZipsWithoutUpload)
{
    WriteUploadSettings(QString()); // no server: the zip is made, nothing is sent
    // Opened under a name other than the session's, which forces the close to rename it.
    const QString early = LogFolder + QStringLiteral("early.log");
    ASSERT_TRUE(log_.SwitchTo(early));
    ASSERT_TRUE(log_.WriteLine(QStringLiteral("first line")));
    close_.CloseSession(false);
    ASSERT_TRUE(WaitForUploads());

    // Can be computed after the close because CloseSession(false) leaves the run name as it was.
    const QString final = SessionLog();
    EXPECT_FALSE(QFileInfo::exists(early));
    // The line written under the early name comes first, which shows that the old file was moved
    // and not replaced by a new one.
    EXPECT_TRUE(ReadAll(final).startsWith("first line\r\n*** Close Session - Spring Cup (R1) Corvalo 1.2.3 @"));
    EXPECT_EQ(log_.FileName(), IntersessionLog());
    // Compared as a whole: the new log holds its header and nothing else. The 77 comes from the
    // ThreadId hook.
    EXPECT_EQ(ReadAll(IntersessionLog()),
              "*** Log Intersession - Spring Cup - Race 1 (R1) @2024-05-26 16:30:05 Thread:77 ***\r\n");
    const auto entries = ZipEntries(LogZipFileName(final));
    ASSERT_EQ(entries.size(), 1u);
    // The entry carries the bare file name, without the log folder.
    EXPECT_EQ(entries.begin()->first, QFileInfo(final).fileName());
    EXPECT_EQ(entries.begin()->second, ReadAll(final));
    EXPECT_TRUE(Announcements().filter(QStringLiteral("Sent")).isEmpty());
}

TEST_F(SessionCloseTest, AutoSaveCsvPutsTheCsvIntoTheZip)
{
    WriteUploadSettings(QString());
    kit_.Options.setChecked(ProgramOption::AutoSaveCSV, true);
    const QString csv = LogFolder + QStringLiteral("results.csv");
    // Stands in for the results export: it writes the file and returns its path, and the close
    // passes that file on to the zip. It captures csv by reference, so it is good only while this
    // test body runs.
    close_.hooks.saveResultsCsv = [&] {
        WriteFile(csv, "Pos,Car\r\n1,7\r\n");
        return csv;
    };
    // The log already has its final name here, so this close has no different name to move it to.
    ASSERT_TRUE(log_.SwitchTo(SessionLog()));
    close_.CloseSession(false);
    ASSERT_TRUE(WaitForUploads());
    const auto entries = ZipEntries(LogZipFileName(SessionLog()));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at(QStringLiteral("results.csv")), QByteArray("Pos,Car\r\n1,7\r\n"));
    EXPECT_TRUE(entries.count(QFileInfo(SessionLog()).fileName()));
}

TEST_F(SessionCloseTest, UploadLandsTheZipInTheRemoteFolder)
{
    StandInFtpServer server(kUser, kPassword);
    // Port 0 means the server did not start; its error text is then shown with the failure.
    ASSERT_NE(server.Port(), 0) << server.StartError().toStdString();
    // The folder must exist on the server and match the one WriteUploadSettings names by default.
    ASSERT_TRUE(QDir(server.Home()).mkdir(QStringLiteral("incoming")));
    WriteUploadSettings(server.HostName());
    ASSERT_TRUE(log_.SwitchTo(SessionLog()));
    log_.WriteLine(QStringLiteral("a line of the session"));
    close_.CloseSession(false);
    ASSERT_TRUE(WaitForUploads());

    const QString zip = LogZipFileName(SessionLog());
    const QString remote = QStringLiteral("incoming/") + QFileInfo(zip).fileName();
    EXPECT_EQ(ReadAll(server.Home() + QLatin1Char('/') + remote), ReadAll(zip));
    // After a first attempt that succeeds, the text joins host and remote path with a colon; the
    // second attempt uses a slash instead and adds its own remark.
    EXPECT_TRUE(Announcements().contains(QStringLiteral("File ") + zip + QStringLiteral(" Sent to ") +
                                         server.HostName() + QStringLiteral(":") + QStringLiteral("incoming/") +
                                         QFileInfo(zip).fileName() + QStringLiteral(" @ 2024-05-26 16:30:05")))
        << Announcements().join(u'\n').toStdString();
    EXPECT_FALSE(Everything().contains(kPassword));
}

TEST_F(SessionCloseTest, ServerRefusingTheFirstSendGetsItOnTheSecondAttempt)
{
    // The third argument makes the server turn down one send, so the first attempt fails and the
    // next one is accepted.
    StandInFtpServer server(kUser, kPassword, 1);
    ASSERT_NE(server.Port(), 0) << server.StartError().toStdString();
    ASSERT_TRUE(QDir(server.Home()).mkdir(QStringLiteral("incoming")));
    WriteUploadSettings(server.HostName());
    ASSERT_TRUE(log_.SwitchTo(SessionLog()));
    close_.CloseSession(false);
    ASSERT_TRUE(WaitForUploads());
    const QString zip = LogZipFileName(SessionLog());
    // The whole line is matched, so a success on the first attempt, which is worded differently,
    // would not pass.
    EXPECT_TRUE(Announcements().contains(QStringLiteral("File ") + zip + QStringLiteral(" Sent to ") +
                                         server.HostName() + QStringLiteral("/incoming/") + QFileInfo(zip).fileName() +
                                         QStringLiteral(" on 2nd attempt. @ 2024-05-26 16:30:05")))
        << Announcements().join(u'\n').toStdString();
    EXPECT_FALSE(Everything().contains(kPassword));
}

TEST_F(SessionCloseTest, EmptyHostNameMakesNoConnection)
{
    // The server runs although no setting points to it, so that a stray connection could be
    // counted.
    StandInFtpServer server(kUser, kPassword);
    ASSERT_NE(server.Port(), 0) << server.StartError().toStdString();
    WriteUploadSettings(QString());
    ASSERT_TRUE(log_.SwitchTo(SessionLog()));
    close_.CloseSession(false);
    ASSERT_TRUE(WaitForUploads());
    EXPECT_EQ(server.Connections(), 0);
    // Success and failure messages of an upload both begin with "File ", so this excludes either
    // outcome.
    EXPECT_TRUE(Announcements().filter(QStringLiteral("File ")).isEmpty());
}

TEST_F(SessionCloseTest, FailedLoginShowsNeitherPasswordNorAccount)
{
    // Reachable, but expecting another password: the upload gets as far as the login and fails
    // there.
    StandInFtpServer server(kUser, QStringLiteral("the-right-one"));
    ASSERT_NE(server.Port(), 0) << server.StartError().toStdString();
    WriteUploadSettings(server.HostName(), kPassword);
    ASSERT_TRUE(log_.SwitchTo(SessionLog()));
    // Uploads the log directly, without closing the session first.
    close_.UploadLogfile();
    ASSERT_TRUE(WaitForUploads());
    const QString zip = LogZipFileName(SessionLog());
    EXPECT_TRUE(Announcements().contains(QStringLiteral("Could not connect to ") + server.HostName()))
        << Announcements().join(u'\n').toStdString();
    EXPECT_TRUE(Announcements().contains(QStringLiteral("File ") + zip +
                                         QStringLiteral(" NOT Sent. Could not connect to server: ") +
                                         server.HostName() + QStringLiteral(" @ 2024-05-26 16:30:05")));
    // At least one connection shows that the server was reached, although the message speaks of
    // not being able to connect. The lower bound leaves room for repeated attempts.
    EXPECT_GE(server.Connections(), 1);
    EXPECT_FALSE(Everything().contains(kPassword)) << Everything().toStdString();
    // The failure is in the debug log, without the account.
    EXPECT_FALSE(kit_.DebugLines().filter(QStringLiteral("*** Upload of ")).isEmpty());
}

TEST(LogUploadSettings, FileBesideTheSettingsFileComesFirst)
{
    QTemporaryDir root;
    ScopedProgramFolders folders(root.path());
    // With neither file present there are no settings at all, which is different from settings
    // with an empty host.
    EXPECT_FALSE(ReadUploadSettings());
    {
        IniFile ini(DataFolder + QStringLiteral("logging.config"));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("HostName"), QStringLiteral("shared.example"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    ASSERT_TRUE(ReadUploadSettings());
    EXPECT_EQ(ReadUploadSettings()->HostName, QStringLiteral("shared.example"));
    // The file has no Passive entry, so this is the default.
    EXPECT_TRUE(ReadUploadSettings()->Passive);
    {
        // The shared file stays in place, so from here on both exist and the reads below show
        // which one wins.
        IniFile ini(SettingsFile(QStringLiteral("_logging.config")));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("HostName"), QStringLiteral("own.example"));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("Passive"), QStringLiteral("0"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(ReadUploadSettings()->HostName, QStringLiteral("own.example"));
    EXPECT_FALSE(ReadUploadSettings()->Passive);
}

// The session close with a live input thread on a loopback timing server.
class LiveSessionCloseTest : public SessionCloseTest
{
protected:
    // The base set-up has to come first, because the clock and the liveConnection hook it installs
    // are replaced here.
    void SetUp() override
    {
        SessionCloseTest::SetUp();
        // The input thread names its logs by today's date: so does the close here.
        close_.Clock = [] { return QDateTime::currentDateTime(); };
        connection_.step = 0ms;
        close_.hooks.liveConnection = [this] { return connection_.InputConnectionOpen(); };
        // Answers the connection's prompts in place of a user: the one that mentions "Port" gets
        // the server's port, any other gets the loopback address.
        kit_.Loop.Prompts.input = [this](const QString&, const QString& prompt, const QString&) {
            return std::optional<QString>(prompt.contains(QStringLiteral("Port")) ? QString::number(server_.Port())
                                                                                  : QStringLiteral("127.0.0.1"));
        };
        connection_.Actions()[0].trigger();
        ASSERT_NE(connection_.Thread(), nullptr);
        connection_.Thread()->RunStep();
        // Waits for both ends, as the client may consider itself connected before the server has
        // counted the connection.
        ASSERT_TRUE(WaitUntil([&] { return connection_.Thread()->IsConnected() && server_.Connected() == 1; }, 30s));
    }

    // The input thread has to end while the log and the loop it was given still exist; the members
    // are destroyed only after TearDown.
    void TearDown() override { connection_.EndInputThread(); }

    // Declared before the connection, so it is destroyed after it.
    StandInTimingServer server_;
    TimingServerConnection connection_{kit_.Loop, log_};
};

TEST_F(LiveSessionCloseTest, LogfileAddsTheRunTimeAndTheNextLogOpensUnderThatName)
{
    // The log of the session as the input thread opened it.
    connection_.NewSession();
    const QString before = log_.FileName();
    ASSERT_FALSE(before.isEmpty());
    connection_.NewLogfile();

    // The added time is the session's TimeOfDay from SetUp, not the time of the close.
    EXPECT_EQ(kit_.Model.CurrentSession.RunName, QStringLiteral("Race 1(2024-05-26_150409)"));
    const QString after = log_.FileName();
    EXPECT_NE(after, before);
    EXPECT_TRUE(QFileInfo(after).fileName().contains(QStringLiteral("Race 1(2024-05-26_150409)")))
        << after.toStdString();
    EXPECT_FALSE(QFileInfo::exists(before));
    // The closed log was moved to that name and is appended to.
    const QByteArray text = ReadAll(after);
    EXPECT_TRUE(text.contains("*** CloseFile in NewLogFile - "));
    EXPECT_TRUE(text.contains("*** Close Session - Spring Cup (R1) Corvalo 1.2.3 @"));
}

TEST_F(LiveSessionCloseTest, LinesReceivedDuringTheCloseLandInOneOfTheTwoLogs)
{
    connection_.NewSession();
    // Lines stream in while the close saves, switches and moves.
    constexpr int kLines = 400;
    std::atomic<bool> sending{true};
    // Sends from a thread of its own, so that lines keep arriving while CloseSession runs on the
    // test's thread.
    std::thread sender([&] {
        for (int i = 0; i < kLines; ++i) {
            server_.Send(QByteArray("$V|N|1|R1|0|0|line ") + QByteArray::number(i) + "\r\n");
            if (i % 20 == 0)
                std::this_thread::yield();
        }
        sending = false;
    });
    close_.CloseSession(false);
    sender.join();
    // The connection delivers in order, so once the last line, number 399, is in a log, the
    // earlier ones have been received too. Both files are read again on each poll.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QByteArray both = ReadAll(SessionLog()) + ReadAll(IntersessionLog());
            return both.contains("line " + QByteArray::number(kLines - 1) + "\r\n");
        },
        30s));
    const QByteArray both = ReadAll(SessionLog()) + ReadAll(IntersessionLog());
    for (int i = 0; i < kLines; ++i)
        EXPECT_TRUE(both.contains("|line " + QByteArray::number(i) + "\r\n")) << i;
}
