/*
 * Drives a ProgramUpdater through check, download and install against a local HTTPS responder,
 * with files in a temporary folder. The fixture writes the settings ini, serves a version file
 * with the offered version, date, address and digest, and replaces program start, program end and
 * message display with recorders. A test first offers something, then calls Check, Download and
 * InstallUpdate in that order, because the later steps work from what the earlier ones left in the
 * updater. Results are read from the updater's flags and log, the files on disk, the recorders and
 * the requests the server saw.
 */
#include "app/core/programupdater.h"

#include "shared/httpsdownloader.h"
#include "shared/inifile.h"
#include "shared/platform/hostinfo.h"
#include "shared/zipwriter.h"
#include "support/httpsresponder.h"
#include "support/standintimingserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class ProgramUpdate : public ::testing::Test
{
protected:
    // A fatal assertion here makes the test framework skip the test body, so no test runs without
    // a listening server and a usable folder.
    void SetUp() override
    {
        ASSERT_TRUE(server.IsListening()) << server.Error().toStdString();
        ASSERT_TRUE(dir.isValid());
        http.AddTrustedCertificates({server.Certificate()});
        updater.SettingsFile = dir.filePath("corvalo.ini");
        updater.CacheFolder = dir.filePath("cache");
        updater.downloadpath = dir.filePath("downloads");
        updater.ProgramFile = dir.filePath("bin/corvalo");
        updater.ExecutableName = QStringLiteral("corvalo");
        updater.currentversion = QStringLiteral("2.1.0.7");
        QDir().mkpath(dir.filePath("bin"));
        WriteFile(updater.ProgramFile, "old program");
        SetSetting("BaseURL", server.BaseUrl() + "/updates");
        // Returns true so that the install goes on as after a successful start. The entry recorded
        // is the program path, a space and the arguments joined by spaces.
        updater.StartProgram = [this](const QString& program, const QStringList& arguments) {
            started.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
            return true;
        };
        updater.EndProgram = [this] { ++ended; };
        updater.ShowMessage = [this](const QString& text) { messages.append(text); };
    }

    // Tests also call this between two checks to change the server, which works because the
    // updater takes the address from the ini again at the next check.
    void SetSetting(const QString& key, const QString& value)
    {
        IniFile ini(updater.SettingsFile);
        ini.WriteString(QStringLiteral("Updater"), key, value);
        ini.UpdateFile();
    }

    // The parent folder must exist already, since QFile does not create it. Existing content is
    // replaced, and the bytes are flushed when the local QFile is destroyed on return.
    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // The marker text tells a file that can't be opened from one that is empty, so a comparison
    // with the expected content fails with a readable value.
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Gives 64 lower-case hexadecimal digits, the form in which the version file publishes the
    // digest.
    static QByteArray Sha(const QByteArray& bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }

    // The version file with the given lines of its section.
    void ServeVersionFile(const QByteArray& lines) { server.Serve("/updates/corvalo.txt", "[Updater]\r\n" + lines); }

    // The version file offering `bytes` as the update file at `/files/<name>`.
    void Offer(const QByteArray& name, const QByteArray& bytes, const QByteArray& version = "2.1.0.10")
    {
        // The digest below is taken from the same bytes that are served here, so a download of
        // this offer matches unless a test changes the file afterwards. The name goes into the
        // address as it is, without percent encoding.
        server.Serve("/files/" + name, bytes);
        ServeVersionFile("Version=" + version + "\r\ndate=11/28/2026\r\nURL=" + server.BaseUrl().toUtf8() + "/files/" +
                         name + "\r\nSHA256=" + Sha(bytes) + "\r\n");
    }

    // The check reports its end through the callback, so the helper waits for that, for at most 60
    // seconds. A failed assertion leaves only this helper; the calling test goes on to its own
    // expectations.
    void Check()
    {
        bool done = false;
        updater.CheckUpdate([&done] { done = true; });
        ASSERT_TRUE(WaitUntil([&] { return done; }, std::chrono::seconds(60)));
    }

    // The callback also comes when the updater declines to download, so tests of refused addresses
    // can use this helper without running into the time limit.
    void Download()
    {
        bool done = false;
        updater.DownloadUpdate([&done] { done = true; });
        ASSERT_TRUE(WaitUntil([&] { return done; }, std::chrono::seconds(60)));
    }

    // The name is appended directly, so this relies on DownloadFolder() ending with a separator.
    QString Downloaded(const QString& name) const { return updater.DownloadFolder() + name; }
    // Finds a part of a line. By contrast, Log().contains(text) as used in the tests needs a whole
    // line equal to the text, so messages with a variable tail are looked up here.
    bool Logged(const QString& part) const
    {
        for (const QString& line : updater.Log())
            if (line.contains(part))
                return true;
        return false;
    }
    std::string LogText() const { return updater.Log().join('\n').toStdString(); }

    HttpsResponder server;
    QTemporaryDir dir;
    HttpsDownloader http;
    // Built with a reference to the downloader, which therefore has to be declared before it;
    // members are destroyed in reverse order, so the downloader also outlives the updater.
    ProgramUpdater updater{http};
    QStringList started;
    QStringList messages;
    int ended = 0;
};

TEST(ProgramUpdateVersions, NewerVersionIsFoundNumberByNumber)
{
    struct Case
    {
        const char* current;
        const char* offered;
        bool newer;
    };
    const Case cases[] = {
        {"2.1.0.7", "2.1.0.10", true},  {"2.1.0.7", "2.1.1", true},      {"2.1.0.7", "2.1.0.7", false},
        {"2.1.0.10", "2.1.0.7", false}, {"2.1.0.7", "2.x", false},       {"2.1.0.7", "N/A", false},
        {"2.1", "2.1.0.0", false},      {"2.1.0.7", "3", true},          {"x", "3.0.0.0", false},
        {"2.1.0.7", "", false},         {"2.1.0.7", "2.1.0.7.9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramUpdater::VersionIsNewer(c.current, c.offered), c.newer) << c.current << " vs " << c.offered;
}

TEST_F(ProgramUpdate, CheckColoursTheLabelByNumericComparison)
{
    struct Case
    {
        QByteArray offered;
        bool need;
        ProgramUpdater::VersionState state;
    };
    // The version with twenty nines is larger than a 64-bit integer can hold (about 1.8e19), so it
    // has to count as unreadable instead of wrapping round to some smaller number.
    const Case cases[] = {
        {"2.1.0.10", true, ProgramUpdater::VersionState::NewVersion},
        {"2.1.1", true, ProgramUpdater::VersionState::NewVersion},
        {"2.x", false, ProgramUpdater::VersionState::Unknown},
        {"abc", false, ProgramUpdater::VersionState::Unknown},
        {"99999999999999999999.0", false, ProgramUpdater::VersionState::Unknown},
        {"N/A", false, ProgramUpdater::VersionState::Unknown},
    };
    for (const Case& c : cases) {
        // A new updater for each case keeps the state and log of one case from satisfying the
        // expectations of the next. It shares the fixture's settings file, so it asks the same
        // server.
        ProgramUpdater fresh(http);
        fresh.SettingsFile = updater.SettingsFile;
        fresh.CacheFolder = updater.CacheFolder;
        fresh.ExecutableName = updater.ExecutableName;
        fresh.currentversion = updater.currentversion;
        // No SHA256 line is served, yet the download is expected to be enabled for a readable
        // version: the digest matters for the install, not for this flag.
        ServeVersionFile("Version=" + c.offered + "\r\ndate=11/28/2026\r\nURL=" + server.BaseUrl().toUtf8() +
                         "/files/corvalo\r\n");
        bool done = false;
        fresh.CheckUpdate([&done] { done = true; });
        ASSERT_TRUE(WaitUntil([&] { return done; }, std::chrono::seconds(60)));
        EXPECT_EQ(fresh.NeedUpdate(), c.need) << c.offered.toStdString();
        EXPECT_EQ(fresh.State(), c.state) << c.offered.toStdString();
        // Only a version that reads as numbers lets a download start; an unknown one is never "up to date".
        EXPECT_EQ(fresh.DownloadEnabled(), c.state != ProgramUpdater::VersionState::Unknown) << c.offered.toStdString();
        EXPECT_FALSE(fresh.VersionText().contains(QStringLiteral("up to date"))) << c.offered.toStdString();
        // "N/A" is left out here because it is treated as missing update information and has its
        // own log line, checked below.
        if (c.state == ProgramUpdater::VersionState::Unknown && c.offered != "N/A") {
            EXPECT_EQ(fresh.VersionText(), "Current: 2.1.0.7. Offered version unknown (" + c.offered + ").");
        }
        if (c.state == ProgramUpdater::VersionState::NewVersion) {
            EXPECT_EQ(fresh.VersionText(), "Current: 2.1.0.7. New version available: " + c.offered + ".");
        }
        if (c.offered == "N/A") {
            EXPECT_TRUE(fresh.Log().contains(
                "Connection to Server failed. Update Information not available. Please try again later."));
        }
    }
}

TEST_F(ProgramUpdate, CheckLogsTheVersionFileAndEnablesDownloadOnlyWithAnAddress)
{
    // Without a URL line the version is still read and logged, but there is nothing to fetch, so
    // the address shows as N/A and Download stays off.
    ServeVersionFile("Version=2.1.0.10\r\ndate=11/28/2026\r\n");
    Check();
    EXPECT_EQ(updater.checkurl, server.BaseUrl() + "/updates/corvalo.txt");
    EXPECT_TRUE(updater.Log().contains("Connecting to server: " + updater.checkurl)) << LogText();
    EXPECT_TRUE(updater.Log().contains("Version=2.1.0.10"));
    EXPECT_TRUE(updater.Log().contains("Updated 11/28/2026"));
    EXPECT_TRUE(updater.Log().contains("URL:N/A"));
    EXPECT_FALSE(updater.DownloadEnabled());
    EXPECT_TRUE(QFileInfo::exists(updater.CacheFolder + "/corvalo.txt"));

    // The same updater is checked again, which shows that the flag is worked out anew from each
    // version file.
    Offer("corvalo", "new program");
    Check();
    EXPECT_TRUE(updater.DownloadEnabled());
}

TEST_F(ProgramUpdate, BadDateIsLoggedAsUnknownAndTheCheckGoesOn)
{
    // The date is day first with dots, while the readable form elsewhere is month first with
    // slashes, as in 11/28/2026. The date is only shown, so failing to read it must not affect the
    // version comparison or the address.
    ServeVersionFile("Version=2.1.0.10\r\ndate=28.11.2026\r\nURL=" + server.BaseUrl().toUtf8() + "/files/corvalo\r\n");
    Check();
    EXPECT_TRUE(Logged("Updated unknown")) << LogText();
    EXPECT_FALSE(updater.updatedate.isValid());
    EXPECT_TRUE(updater.DownloadEnabled());
    EXPECT_TRUE(updater.NeedUpdate());
}

TEST_F(ProgramUpdate, WithoutAServerNoRequestIsMade)
{
    SetSetting("BaseURL", "");
    Check();
    EXPECT_TRUE(Logged("No update server is set")) << LogText();
    EXPECT_FALSE(updater.NeedUpdate());
    // The log line alone would not prove that nothing was sent, so the server's own request list
    // is checked too.
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(ProgramUpdate, PlainHttpAddressesMakeNoConnection)
{
    SetSetting("BaseURL", "http://127.0.0.1:" + QString::number(server.Port()) + "/updates");
    Check();
    EXPECT_TRUE(Logged("Could not reach update server: http://127.0.0.1")) << LogText();
    EXPECT_TRUE(server.Requests().isEmpty());

    // A version file naming an http update file leaves Download off.
    SetSetting("BaseURL", server.BaseUrl() + "/updates");
    ServeVersionFile("Version=2.1.0.10\r\nURL=http://127.0.0.1:" + QByteArray::number(server.Port()) +
                     "/files/corvalo\r\n");
    Check();
    EXPECT_FALSE(updater.DownloadEnabled());
    updater.DownloadUpdate();
    // The one request is for the version file in the second check: the first check, with an http
    // base address, sent none, and the declined download added none.
    EXPECT_EQ(server.Requests().size(), 1);

    // A redirect of the version file to plain http is refused before any connection.
    server.Redirect("/updates/corvalo.txt", "http://update.invalid/x");
    Check();
    // The redirect names a host under .invalid, a reserved domain that never resolves, so the log
    // has to show a refusal and not merely a failed lookup.
    EXPECT_TRUE(Logged("refused")) << LogText();
}

TEST_F(ProgramUpdate, UnreachableServerLeavesTheButtonsAsTheyWere)
{
    Offer("corvalo", "new program");
    Check();
    ASSERT_TRUE(updater.DownloadEnabled());
    // Port 0 lets the system pick a free port. Closing the listener again leaves an address on
    // which nothing answers.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("https://127.0.0.1:%1/updates").arg(closed.serverPort());
    closed.close();
    SetSetting("BaseURL", address);
    Check();
    EXPECT_TRUE(Logged("Could not reach update server: " + address + "/corvalo.txt")) << LogText();
    // The flag is still the one set by the first, successful check; a failed check does not clear
    // it.
    EXPECT_TRUE(updater.DownloadEnabled());
}

TEST_F(ProgramUpdate, QueryCarriesNamesOnlyWhenAllowedAndEncodesThem)
{
    ServeVersionFile("Version=2.1.0.10\r\n");
    // Unencoded, this value would end the version at "2.1" and add a second parameter x. Encoded,
    // "&" becomes %26 and "=" becomes %3D, so it stays one value.
    updater.currentversion = QStringLiteral("2.1&x=1");
    Check();
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(server.Requests().last(), QByteArray("/updates/corvalo.txt?version=2.1%26x%3D1"));

    // Until this is set the query holds the version only. With it, the machine and user names come
    // before the version, each percent-encoded.
    SetSetting("SendMachineInfo", "1");
    Check();
    ASSERT_EQ(server.Requests().size(), 2);
    EXPECT_EQ(server.Requests().last(),
              "/updates/corvalo.txt?machine=" + QUrl::toPercentEncoding(GetLocalComputerName()) +
                  "&user=" + QUrl::toPercentEncoding(GetLocalUserName()) + "&version=2.1%26x%3D1");
}

TEST_F(ProgramUpdate, SecondDownloadKeepsTheFirstAsBackupAndClearsAStaleTemporaryFile)
{
    Offer("corvalo", "first");
    Check();
    Download();
    EXPECT_TRUE(updater.InstallEnabled()) << LogText();
    EXPECT_EQ(ReadFile(Downloaded("corvalo")), "first");
    EXPECT_TRUE(updater.Log().contains("Update downloaded and ready to install."));

    // The first download is in place now. Planting a backup and a partial file shows that the next
    // download replaces the one with the file it displaces ("first") and removes the other.
    WriteFile(Downloaded("corvalo.bak"), "older backup");
    WriteFile(Downloaded("corvalo.tmp"), "stale part");
    Offer("corvalo", "second");
    Check();
    Download();
    EXPECT_EQ(ReadFile(Downloaded("corvalo")), "second");
    EXPECT_EQ(ReadFile(Downloaded("corvalo.bak")), "first");
    EXPECT_FALSE(QFileInfo::exists(Downloaded("corvalo.tmp")));
    EXPECT_TRUE(Logged("Update corvalo downloaded, 6 bytes to " + updater.DownloadFolder())) << LogText();
}

TEST_F(ProgramUpdate, UpdateAddressWithoutASafeFileNameDownloadsNothing)
{
    // After decoding, the last path parts are "..", a name containing a slash, a broken percent
    // escape, and nothing at all. None of them can serve as a plain file name in the download
    // folder.
    for (const QByteArray& tail : {QByteArray("/files/%2e%2e"), QByteArray("/files/a%2Fb"), QByteArray("/files/bad%zz"),
                                   QByteArray("/files/")}) {
        // The digest is well formed, so the address is the only reason left to decline the
        // download.
        ServeVersionFile("Version=2.1.0.10\r\nURL=" + server.BaseUrl().toUtf8() + tail + "\r\nSHA256=" + Sha("x") +
                         "\r\n");
        Check();
        // Counted after the check, so that the version file's own request is not mistaken for a
        // download.
        const qsizetype before = server.Requests().size();
        Download();
        EXPECT_EQ(server.Requests().size(), before) << tail.toStdString();
        EXPECT_FALSE(updater.InstallEnabled());
        EXPECT_TRUE(Logged("The update address")) << LogText();
    }
    EXPECT_TRUE(QDir(updater.DownloadFolder()).isEmpty());
}

TEST_F(ProgramUpdate, TheUpdateFileIsNamedFromTheAddressPathNotItsQuery)
{
    server.Serve("/files/corvalo", "new program");
    // Both the query and the fragment hold a slash and a file name. Cutting the whole address at
    // its last slash would give other.sh, or evil.sh once the fragment is gone; only the path
    // gives corvalo.
    ServeVersionFile("Version=2.1.0.10\r\nURL=" + server.BaseUrl().toUtf8() +
                     "/files/corvalo?file=/evil.sh#/other.sh\r\nSHA256=" + Sha("new program") + "\r\n");
    Check();
    Download();
    EXPECT_EQ(ReadFile(Downloaded("corvalo")), "new program") << LogText();
    EXPECT_EQ(QDir(updater.DownloadFolder()).entryList(QDir::Files), QStringList{"corvalo"});
}

TEST_F(ProgramUpdate, InstallNeedsThePublishedDigest)
{
    struct Case
    {
        const char* what;
        QByteArray sha; // the published value; "=" the file's own with its last digit changed
        const char* logged;
    };
    const QByteArray bytes = "new program";
    QByteArray wrong = Sha(bytes);
    // Swapping the last digit between 0 and 1 keeps 64 hexadecimal digits, so this value passes
    // the format test and fails only in the comparison.
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    const Case cases[] = {
        {"none", "", "No SHA256 is published for corvalo"},
        {"short", "abc123", "The SHA256 published for corvalo is not 64 hexadecimal digits"},
        {"one digit off", wrong, "corvalo does not match the published SHA256"},
    };
    for (const Case& c : cases) {
        server.Serve("/files/corvalo", bytes);
        ServeVersionFile("Version=2.1.0.10\r\nURL=" + server.BaseUrl().toUtf8() + "/files/corvalo\r\nSHA256=" + c.sha +
                         "\r\n");
        Check();
        Download();
        EXPECT_FALSE(updater.InstallEnabled()) << c.what;
        EXPECT_TRUE(Logged(c.logged)) << c.what << "\n" << LogText();
        // Called although the install is not enabled: the method has to refuse by itself and not
        // rely on a disabled button.
        EXPECT_FALSE(updater.InstallUpdate()) << c.what;
        EXPECT_EQ(ReadFile(updater.ProgramFile), "old program") << c.what;
    }
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(ProgramUpdate, FileChangedAfterTheDownloadIsRefusedByTheInstall)
{
    Offer("corvalo", "new program");
    Check();
    Download();
    ASSERT_TRUE(updater.InstallEnabled()) << LogText();
    // The file matched its digest when it was downloaded, so the refusal below proves that the
    // install reads and compares the file once more. It also withdraws InstallEnabled.
    WriteFile(Downloaded("corvalo"), "new programX");
    EXPECT_FALSE(updater.InstallUpdate());
    EXPECT_EQ(ReadFile(updater.ProgramFile), "old program");
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(updater.InstallEnabled());
}

TEST_F(ProgramUpdate, InstallBacksUpTheProgramAndRestartsTheNewOne)
{
    Offer("corvalo", "new program");
    Check();
    Download();
    ASSERT_TRUE(updater.InstallEnabled()) << LogText();
    // The backup name is the program's name with "_V" and the current version. A file already
    // standing there has to give way, so that afterwards it holds the program just replaced and
    // not the earlier content.
    WriteFile(dir.filePath("bin/corvalo_V2.1.0.7"), "earlier backup");
    ASSERT_TRUE(updater.InstallUpdate()) << LogText();
    EXPECT_EQ(ReadFile(updater.ProgramFile), "new program");
    // The downloaded bytes carry no permissions, so the install has to make the new program
    // executable before it can be started.
    EXPECT_TRUE(QFileInfo(updater.ProgramFile).permissions() & QFileDevice::ExeOwner);
    EXPECT_EQ(ReadFile(dir.filePath("bin/corvalo_V2.1.0.7")), "old program");
    EXPECT_EQ(started, QStringList{updater.ProgramFile + " -UPDATING"});
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(Logged("Previous version backup found. Delete backup file: ")) << LogText();
}

TEST_F(ProgramUpdate, FailedMoveOfTheUpdatePutsTheProgramBack)
{
    Offer("corvalo", "new program");
    Check();
    Download();
    // Only the move of the downloaded file fails. The other moves are real renames, so the program
    // has already been set aside when the failure comes and has to be moved back.
    updater.MoveFile = [this](const QString& from, const QString& to) {
        return from == Downloaded("corvalo") ? false : QFile::rename(from, to);
    };
    EXPECT_FALSE(updater.InstallUpdate());
    EXPECT_EQ(ReadFile(updater.ProgramFile), "old program");
    // The backup is gone because it was itself renamed back to the program, not copied.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bin/corvalo_V2.1.0.7")));
    EXPECT_TRUE(Logged("not found. Revert back to previous version.")) << LogText();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(ended, 0);
}

TEST_F(ProgramUpdate, ZipInstallsOnlyTheEntryNamedLikeTheProgram)
{
    const QString zipFile = dir.filePath("update.zip");
    // Writes the archive to the same path each time and returns its bytes for Offer. The checks
    // are EXPECT and not ASSERT because a fatal assertion can't be used in a function that returns
    // a value.
    auto makeZip = [&](const QList<QPair<QString, QByteArray>>& entries) {
        ZipWriter zip;
        EXPECT_TRUE(zip.Open(zipFile));
        for (const auto& entry : entries)
            EXPECT_TRUE(zip.AddBytes(entry.first, entry.second));
        EXPECT_TRUE(zip.Commit()) << zip.Error().toStdString();
        return ReadFile(zipFile);
    };

    // An archive holding only a setup program: nothing is installed or run.
    Offer("corvalo.zip", makeZip({{"setup", "installer"}}));
    Check();
    Download();
    // The digest covers the archive as a whole, so the download is accepted; the names inside are
    // looked at only by the install.
    ASSERT_TRUE(updater.InstallEnabled()) << LogText();
    EXPECT_FALSE(updater.InstallUpdate());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Different filename: setup<>corvalo")) << messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(Downloaded("setup")));
    EXPECT_TRUE(started.isEmpty());

    // Entries that would leave the download folder refuse the archive.
    for (const QString& bad : {QStringLiteral("../corvalo"), QStringLiteral("/tmp/corvalo")}) {
        // The valid entry comes first, so the archive must be refused as a whole: installing
        // corvalo before reaching the bad name would show in the checks below.
        Offer("corvalo.zip", makeZip({{"corvalo", "new program"}, {bad, "evil"}}));
        Check();
        Download();
        EXPECT_FALSE(updater.InstallUpdate()) << bad.toStdString();
        EXPECT_TRUE(Logged("outside its folder")) << LogText();
        EXPECT_FALSE(QFileInfo::exists(Downloaded("corvalo")));
        // This is where "../corvalo" would land, one level above the download folder.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("corvalo")));
        EXPECT_EQ(ReadFile(updater.ProgramFile), "old program");
    }

    // The program's entry is installed.
    Offer("corvalo.zip", makeZip({{"readme.txt", "notes"}, {"corvalo", "zipped program"}}));
    Check();
    Download();
    ASSERT_TRUE(updater.InstallUpdate()) << LogText();
    EXPECT_EQ(ReadFile(updater.ProgramFile), "zipped program");
    EXPECT_FALSE(QFileInfo::exists(Downloaded("readme.txt")));
    // Exactly one start in the whole test, so the refused archives before it started nothing.
    EXPECT_EQ(started, QStringList{updater.ProgramFile + " -UPDATING"});
}

TEST_F(ProgramUpdate, SameVersionInstalledTwiceReplacesTheEarlierBackup)
{
    for (const QByteArray& bytes : {QByteArray("first update"), QByteArray("second update")}) {
        const QByteArray before = ReadFile(updater.ProgramFile);
        Offer("corvalo", bytes);
        Check();
        Download();
        ASSERT_TRUE(updater.InstallUpdate()) << LogText();
        EXPECT_EQ(ReadFile(updater.ProgramFile), bytes);
        EXPECT_EQ(ReadFile(dir.filePath("bin/corvalo_V2.1.0.7")), before);
    }
    EXPECT_EQ(started.size(), 2);
}

TEST_F(ProgramUpdate, ContinueInstallInstallsAMatchingDownloadAfterTheCheck)
{
    Offer("corvalo", "new program");
    // No download has run here, so the folder has to be made before the file can be placed in it.
    QDir().mkpath(updater.DownloadFolder());
    WriteFile(Downloaded("corvalo"), "new program");
    bool done = false;
    // Neither Check nor Download is called before: this one call fetches the version file, finds
    // the file in the folder matching the published digest and installs it, all before the
    // callback.
    updater.ContinueInstall([&done] { done = true; });
    ASSERT_TRUE(WaitUntil([&] { return done; }, std::chrono::seconds(60)));
    EXPECT_EQ(ReadFile(updater.ProgramFile), "new program") << LogText();
    EXPECT_EQ(started.size(), 1);
}

} // namespace
