/*
 * Packs a throwaway data folder into a support archive and checks what goes in, what is blanked,
 * what the user is asked and how a send ends. The fixture replaces the clock, the questions, the
 * messages and the server with hooks that answer from its fields or record what happened. A test
 * sets those fields, calls the fixture's Run, which waits for the finished signal, and then reads
 * the zip and the records. The plain tests call the naming, blanking and log choosing functions
 * directly.
 */
#include "feed/exchange/supportpackage.h"

#include "support/scopeddatafolder.h"
#include "support/standintimingserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zip.h>

#include <map>
#include <optional>

namespace {

// Log ages count back from this time, and the archive name holds it as 2024-05-26_163005, so the
// name is known before the run.
const QDateTime PackedAt(QDate(2024, 5, 26), QTime(16, 30, 5));

// The entries of a zip archive, name to bytes.
std::map<QString, QByteArray> ReadZip(const QString& path)
{
    std::map<QString, QByteArray> entries;
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0)
            continue;
        // Zero filled to the size in the entry's record, so an entry whose data cannot be opened
        // still appears under its name.
        QByteArray bytes(qsizetype(stat.size), '\0');
        if (zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
            zip_fread(file, bytes.data(), stat.size);
            zip_fclose(file);
        }
        entries[QString::fromUtf8(stat.name)] = bytes;
    }
    zip_close(archive);
    return entries;
}

// The map keeps its keys sorted, so tests can compare whole lists whatever order the archive holds
// its entries in.
QStringList Names(const std::map<QString, QByteArray>& entries)
{
    QStringList names;
    for (const auto& [name, bytes] : entries)
        names << name;
    return names;
}

// The folder must exist already. A failed assertion ends just this helper, and the calling test
// goes on.
void WriteLog(const QString& folder, const QString& name, const QDateTime& written)
{
    QFile file(folder + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("$V|x\r\n");
    file.close();
    // Closing flushes the text before the time is set, as a later write would stamp the current
    // time over it. ReadWrite keeps the content, where WriteOnly alone would truncate it.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
}

class SupportPackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.IsValid());
        ASSERT_TRUE(data.Write("corvalo.ini", "[Application]\r\nTeam=Blue\r\n[Encryption]\r\nKey=abc123\r\n"));
        ASSERT_TRUE(data.Write("corvalo_logging.ini", "[Support]\r\nHostName=h\r\npassword = s3cret\r\nPassive=1\r\n"));
        ASSERT_TRUE(data.Write("charts/lap.tee", "tee"));
        ASSERT_TRUE(data.Write("grids/results.dbg", "dbg"));
        ASSERT_TRUE(data.Write("notes.txt", "not packed"));
        // WriteLog does not create folders, so the log folder is made here.
        QDir().mkpath(data.Path("logs"));
        package.DataFolder = data.Folder();
        package.LogFolder = data.Path("logs");
        package.Team = QStringLiteral("Blue");
        package.ProgramFile = QStringLiteral("/opt/corvalo/corvalo");
        package.Clock = [] { return PackedAt; };
        package.hooks.includeLogs = [this] {
            // Each question notes itself before it answers, so Calls shows which were asked and in
            // what order.
            Calls << QStringLiteral("include logs?");
            return IncludeLogs;
        };
        package.hooks.logSelection = [this](int count) {
            Calls << QStringLiteral("logs %1").arg(count);
            return Selection;
        };
        package.hooks.showMessage = [this](const QString& text) { Messages << text; };
        package.hooks.deleteArchive = [this] {
            Calls << QStringLiteral("delete?");
            return DeleteArchive;
        };
        QObject::connect(&package, &SupportPackage::announcement,
                         [this](const QString& text) { Announcements << text; });
        QObject::connect(&package, &SupportPackage::finished, [this](bool sent) { Finished = sent; });
    }

    // Returns false if the package did not start or sixty seconds passed without the finished
    // signal. Finished is cleared first, since a value left by an earlier run would end the wait
    // at once. True says only that the run ended; whether the archive was sent is in Finished.
    bool Run()
    {
        Finished.reset();
        if (!package.Run())
            return false;
        return WaitUntil([this] { return Finished.has_value(); }, std::chrono::seconds(60));
    }

    QString Archive() const { return data.Path("Blue_2024-05-26_163005_corvalo_debugfiles.zip"); }

    // A support server whose sends end as `outcome`.
    void Server(SupportSendResult::Outcome outcome)
    {
        package.hooks.target = [this, outcome]() -> std::optional<SupportPackage::Target> {
            // The outcome is captured by value because this hook runs after Server has returned.
            SupportPackage::Target target;
            target.HostName = QStringLiteral("support.example");
            target.HostDirName = QStringLiteral("/incoming/");
            target.send = [this, outcome](const QString& local, const QString& remote) {
                SentFiles << local + " -> " + remote;
                return SupportSendResult{outcome, {}};
            };
            return target;
        };
    }

    // Declared before the package and so destroyed after it, which keeps the folder object alive
    // as long as the package that points into it.
    ScopedDataFolder data;
    SupportPackage package;
    bool IncludeLogs = false;
    LogSelection Selection = LogSelection::None;
    bool DeleteArchive = false;
    QStringList Calls, Messages, Announcements, SentFiles;
    // An empty optional differs from false, so comparing it with false also proves that the signal
    // came.
    std::optional<bool> Finished;
};

TEST(SupportPackageTexts, ArchiveNameAndBlankedSecrets)
{
    EXPECT_EQ(SupportArchiveName("/d/", "Blue", PackedAt, "/opt/corvalo/corvalo"),
              QStringLiteral("/d/Blue_2024-05-26_163005_corvalo_debugfiles.zip"));
    // The folder may end in a slash or not, and the program gives its base name without path or
    // .exe. An empty team leaves a leading underscore.
    EXPECT_EQ(SupportArchiveName("/d", "", PackedAt, "corvalo.exe"),
              QStringLiteral("/d/_2024-05-26_163005_corvalo_debugfiles.zip"));
    // Only the values go: " key = abc" becomes " key =", with its line ending kept. Keyboard=1
    // stays because the whole name has to match, and the last Password is blanked although no line
    // ending follows it.
    EXPECT_EQ(
        WithoutSecrets("[FTP]\r\nHostName=h\r\nPassword=pw\r\n[Encryption]\r\n key = abc\nKeyboard=1\r\nPassword=x"),
        QByteArray("[FTP]\r\nHostName=h\r\nPassword=\r\n[Encryption]\r\n key =\nKeyboard=1\r\nPassword="));
}

TEST(SupportPackageLogs, AgeFiltersKeepTheLastSevenDaysOrTheLastDay)
{
    QTemporaryDir logs;
    WriteLog(logs.path(), "a.log", PackedAt.addSecs(-3600));       // an hour ago
    WriteLog(logs.path(), "b.log", PackedAt.addSecs(-2 * 86400));  // two days ago
    WriteLog(logs.path(), "c.log", PackedAt.addSecs(-10 * 86400)); // ten days ago
    WriteLog(logs.path(), "d.log", PackedAt.addSecs(-86400 + 60)); // a minute less than a day ago
    WriteLog(logs.path(), "e.txt", PackedAt);
    auto names = [&](LogSelection selection) {
        QStringList out;
        for (const QString& log : LogsToPack(logs.path(), selection, PackedAt))
            out << QFileInfo(log).fileName();
        return out;
    };
    // d.log is 86340 seconds old, just inside the day of 86400, and c.log at 864000 is beyond the
    // week of 604800. e.txt is the newest file but is left out for its extension.
    EXPECT_EQ(names(LogSelection::All), (QStringList{"a.log", "b.log", "c.log", "d.log"}));
    EXPECT_EQ(names(LogSelection::LastWeek), (QStringList{"a.log", "b.log", "d.log"}));
    EXPECT_EQ(names(LogSelection::LastDay), (QStringList{"a.log", "d.log"}));
    EXPECT_EQ(names(LogSelection::None), QStringList{});
}

// Server is not called here, so the fixture sets no target and the run has nowhere to send to.
TEST_F(SupportPackageTest, WithoutASupportServerTheArchiveStaysAndTheUserIsAskedToSendIt)
{
    EXPECT_TRUE(Run());

    EXPECT_EQ(Finished, false);
    const auto entries = ReadZip(Archive());
    EXPECT_EQ(Names(entries),
              (QStringList{"charts/lap.tee", "corvalo.ini", "corvalo_logging.ini", "grids/results.dbg"}));
    EXPECT_EQ(entries.at("corvalo.ini"), QByteArray("[Application]\r\nTeam=Blue\r\n[Encryption]\r\nKey=\r\n"));
    EXPECT_EQ(entries.at("corvalo_logging.ini"), QByteArray("[Support]\r\nHostName=h\r\npassword =\r\nPassive=1\r\n"));
    // The key is blanked in the packed copy alone; the file in the data folder keeps it.
    EXPECT_EQ(data.Read("corvalo.ini"), QByteArray("[Application]\r\nTeam=Blue\r\n[Encryption]\r\nKey=abc123\r\n"));
    EXPECT_EQ(Calls, QStringList{"include logs?"});
    EXPECT_EQ(Announcements, (QStringList{"Packaging configuration and log files.", Archive() + " archive created."}));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].startsWith("Please Send file:" + Archive()));
}

TEST_F(SupportPackageTest, NineLogsGoInWithoutAQuestionTenAskWhichOnes)
{
    // Log i is i days and one minute old. The minute puts s1 at 86460 seconds, just past the day,
    // and s7 at 604860, just past the week.
    for (int i = 0; i < 9; ++i)
        WriteLog(package.LogFolder, QStringLiteral("s%1.log").arg(i), PackedAt.addSecs(-i * 86400 - 60));
    IncludeLogs = true;
    ASSERT_TRUE(Run());
    // Selection is still None, yet all nine logs go in, because the choice is not asked for.
    EXPECT_EQ(Calls, QStringList{"include logs?"});
    EXPECT_EQ(Names(ReadZip(Archive())).filter(".log").size(), 9);

    WriteLog(package.LogFolder, QStringLiteral("s9.log"), PackedAt.addSecs(-9 * 86400 - 60));
    for (const auto& [selection, count] : {std::pair{LogSelection::All, 10}, std::pair{LogSelection::LastWeek, 7},
                                           std::pair{LogSelection::LastDay, 1}, std::pair{LogSelection::None, 0}}) {
        Calls.clear();
        Selection = selection;
        // The fixed clock gives each round the same archive name, so the old file is removed to
        // make sure the entries read come from this round.
        QFile::remove(Archive());
        ASSERT_TRUE(Run());
        EXPECT_EQ(Calls, (QStringList{"include logs?", "logs 10"}));
        // The filter matches any part of a name; the dot keeps corvalo_logging.ini out of the
        // count.
        const QStringList logs = Names(ReadZip(Archive())).filter(".log");
        EXPECT_EQ(logs.size(), count) << int(selection);
        if (count > 0) {
            EXPECT_TRUE(logs.contains("logs/s0.log"));
        }
    }
}

TEST_F(SupportPackageTest, ASentArchiveIsAnnouncedAndDeletedWhenTheUserSaysSo)
{
    Server(SupportSendResult::Outcome::Sent);
    DeleteArchive = true;
    ASSERT_TRUE(Run());
    EXPECT_EQ(Finished, true);
    const QString name = QFileInfo(Archive()).fileName();
    EXPECT_EQ(SentFiles, QStringList{Archive() + " -> /incoming/" + name});
    // The first two announcements are about packing, so the comparison starts at the third.
    EXPECT_EQ(Announcements.mid(2), (QStringList{"Sending " + Archive(),
                                                 "File " + Archive() + " Sent to support.example:/incoming/" + name}));
    EXPECT_EQ(Calls.last(), QStringLiteral("delete?"));
    EXPECT_FALSE(QFileInfo::exists(Archive()));
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(SupportPackageTest, EachSendOutcomeHasItsTextAndAFailureKeepsTheArchive)
{
    const QString name = QFileInfo(Archive()).fileName();
    struct Case
    {
        SupportSendResult::Outcome outcome;
        QString text;
        bool sent;
    };
    const Case cases[] = {
        {SupportSendResult::Outcome::SentOnRetry,
         "File " + Archive() + " Sent to support.example//incoming/" + name + " on 2nd attempt.", true},
        {SupportSendResult::Outcome::NotSent, "File " + Archive() + " NOT Sent to support.example//incoming/" + name,
         false},
        {SupportSendResult::Outcome::NoConnection,
         "File " + Archive() + " NOT Sent. Could not connect to server: support.example", false},
    };
    for (const Case& c : cases) {
        // Replaces the target of the round before. The records are cleared too, because one
        // fixture serves all the cases and the checks below are per run.
        Server(c.outcome);
        Announcements.clear();
        Messages.clear();
        Calls.clear();
        ASSERT_TRUE(Run());
        EXPECT_EQ(Finished, c.sent);
        EXPECT_EQ(Announcements.last(), c.text);
        EXPECT_TRUE(QFileInfo::exists(Archive())); // kept: not sent, or the user said No
        // A send that worked on the second attempt leads to the question and gets No; a failed one
        // skips it and shows a message instead.
        EXPECT_EQ(Calls.contains("delete?"), c.sent);
        EXPECT_EQ(Messages.size(), c.sent ? 0 : 1);
    }
}

} // namespace
