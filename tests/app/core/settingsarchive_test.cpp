/*
 * Runs the export and import of the settings archive against real temporary folders and real zip
 * files. Export tests fill a data folder, pack it and read the zip back; import tests build a zip
 * with SettingsTestArchive, import it and then look at the folder. Refusal is tested as all or
 * nothing: after a failed import the folder must list the same names as before, and where a
 * settings file stood there, it must hold the same bytes. FolderTree supplies that list and
 * ReadSettingsTestFile the bytes, so a new refusal case should check the folder as well as the
 * result.
 */
#include "app/core/settingsarchive.h"
#include "shared/inifile.h"
#include "shared/zipreader.h"
#include "shared/zipwriter.h"
#include "support/zipwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// WriteOnly truncates, so a second call for the same path replaces the file. A failed open and a
// short write both give false, which callers assert on before they go on.
bool WriteSettingsTestFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, the same as an empty file. Compare with non-empty
// text where the file's presence matters.
QByteArray ReadSettingsTestFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An archive of the given entries, written as they are named.
QString SettingsTestArchive(const QTemporaryDir& dir, const QList<std::pair<QString, QByteArray>>& entries)
{
    // The name is fixed, so calls with the same folder share one path and a loop must import each
    // archive before it builds the next.
    const QString path = dir.filePath(QStringLiteral("settings.zip"));
    ZipWriter zip;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns a QString.
    EXPECT_TRUE(zip.Open(path));
    for (const auto& [name, bytes] : entries)
        EXPECT_TRUE(zip.AddBytes(name, bytes)) << zip.Error().toStdString();
    EXPECT_TRUE(zip.Commit()) << zip.Error().toStdString();
    return path;
}

// Lists one level only, sorted by name as QDir does by default. Hidden entries are included so
// that a temporary file with a leading dot, left by an import, would show up.
QStringList FolderTree(const QString& folder)
{
    QStringList names;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        names << info.fileName();
    return names;
}

} // namespace

TEST(SettingsArchive, ExportPacksTheFiveKindsOfTheDataFolderAndBlanksUploadPasswordsUnlessAsked)
{
    QTemporaryDir data;
    QTemporaryDir out;
    ASSERT_TRUE(data.isValid() && out.isValid());
    // The CRLF line ends matter: the blanked copy expected below still has them, so export may
    // empty the password value but must leave the rest of the bytes alone.
    const QByteArray config = "[FTP]\r\nHostName=logs.example\r\nPassword=s3cret\r\n";
    for (const auto& [name, bytes] : QList<std::pair<QString, QByteArray>>{{"corvalo.ini", "[Colors]\nFlash=255\n"},
                                                                           {"chart.tee", "tee"},
                                                                           {"grid.dbg", "dbg"},
                                                                           {"logging.config", config},
                                                                           {"titles.fields", "fields"},
                                                                           {"notes.txt", "not settings"}})
        ASSERT_TRUE(WriteSettingsTestFile(data.filePath(name), bytes));
    // A file of an accepted kind, but one folder down. It is missing from the expected list, so
    // export must not descend.
    ASSERT_TRUE(QDir(data.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(WriteSettingsTestFile(data.filePath(QStringLiteral("sub/deep.ini")), "[A]\n"));

    for (const bool passwords : {false, true}) {
        SCOPED_TRACE(passwords);
        const QString archive = out.filePath(passwords ? "with.zip" : "without.zip");
        const SettingsArchiveResult result = ExportSettingsArchive(data.path(), archive, passwords);
        ASSERT_TRUE(result.Ok) << result.Error.toStdString();
        // List comparison is by order as well as content. The order goes by kind (ini, tee, dbg,
        // config, fields), not by name: corvalo.ini comes before chart.tee.
        EXPECT_EQ(result.Files,
                  (QStringList{"corvalo.ini", "chart.tee", "grid.dbg", "logging.config", "titles.fields"}));
        ZipReader zip;
        ASSERT_TRUE(zip.Open(archive));
        QStringList names;
        for (const ZipReader::Entry& entry : zip.Entries())
            names << entry.Name;
        EXPECT_EQ(names, result.Files);
        // Both rounds unpack to this one path. The second round expects the password to be back,
        // so a leftover from the first round would fail the comparison.
        const QString unpacked = out.filePath(QStringLiteral("logging.config"));
        for (const ZipReader::Entry& entry : zip.Entries()) {
            if (entry.Name == QLatin1String("logging.config")) {
                ASSERT_TRUE(zip.ExtractTo(entry, unpacked).isEmpty());
            }
        }
        EXPECT_EQ(ReadSettingsTestFile(unpacked),
                  passwords ? config : QByteArray("[FTP]\r\nHostName=logs.example\r\nPassword=\r\n"));
    }
}

TEST(SettingsArchive, ImportRefusesEntriesOutsideTheDataFolderAndOtherKinds)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The data folder sits one level below the root, so an entry named "../evil.ini" would land in
    // the root, where the last listing of the loop would find it.
    const QString data = root.filePath(QStringLiteral("data"));
    const QString archives = root.filePath(QStringLiteral("archives"));
    ASSERT_TRUE(QDir().mkpath(data) && QDir().mkpath(archives));
    ASSERT_TRUE(WriteSettingsTestFile(data + QStringLiteral("/corvalo.ini"), "[Colors]\nFlash=1\n"));

    // Each archive breaks the rule in another way: a step upwards, an absolute path, a subfolder,
    // a foreign kind, a bare parent name. The first also carries a good entry, which must not be
    // imported either.
    const QList<QList<std::pair<QString, QByteArray>>> hostile = {
        {{"good.ini", "[A]\n"}, {"../evil.ini", "[A]\n"}},
        {{"/x.ini", "[A]\n"}},
        {{"sub/inner.ini", "[A]\n"}},
        {{"program.exe", "MZ"}},
        {{"..", "x"}},
    };
    for (const auto& entries : hostile) {
        // The offending entry is the last of its archive, so its name labels the round.
        SCOPED_TRACE(entries.back().first.toStdString());
        // A folder of its own for each round, removed when the round ends. It lies inside
        // "archives", so the root keeps listing just two names.
        QTemporaryDir dir(archives + QStringLiteral("/a-XXXXXX"));
        const SettingsArchiveResult result = ImportSettingsArchive(data, SettingsTestArchive(dir, entries));
        EXPECT_FALSE(result.Ok);
        EXPECT_TRUE(result.Error.startsWith(QStringLiteral("Settings archive refused"))) << result.Error.toStdString();
        EXPECT_EQ(FolderTree(data), QStringList{"corvalo.ini"});
        EXPECT_EQ(ReadSettingsTestFile(data + QStringLiteral("/corvalo.ini")), "[Colors]\nFlash=1\n");
        EXPECT_EQ(FolderTree(root.path()), (QStringList{"archives", "data"}));
    }
    // This is where the absolute entry name would have ended up had it been used as a path.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/x.ini")));
}

TEST(SettingsArchive, ImportRefusesIniTextTheProgramWouldNotWriteAndChangesNothing)
{
    QTemporaryDir data;
    QTemporaryDir out;
    ASSERT_TRUE(data.isValid() && out.isValid());
    ASSERT_TRUE(WriteSettingsTestFile(data.filePath(QStringLiteral("corvalo.ini")), "[Colors]\nFlash=1\n"));
    const QList<QByteArray> texts = {
        "[Colors]\nFla\rsh=2\n",  // a lone CR inside a key
        "[Colors]\nFlash=2\r3\n", // a line break inside a value
        "[Col\rors]\nFlash=2\n",  // a CR inside a section name
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The sound entry stands before the bad one: an import that wrote entry by entry would
        // leave fine.dbg in the folder before it reached the ini text.
        const SettingsArchiveResult result =
            ImportSettingsArchive(data.path(), SettingsTestArchive(out, {{"fine.dbg", "dbg"}, {"corvalo.ini", text}}));
        EXPECT_FALSE(result.Ok);
        EXPECT_TRUE(result.Error.contains(QStringLiteral("corvalo.ini"))) << result.Error.toStdString();
        EXPECT_EQ(FolderTree(data.path()), QStringList{"corvalo.ini"});
        EXPECT_EQ(ReadSettingsTestFile(data.filePath(QStringLiteral("corvalo.ini"))), "[Colors]\nFlash=1\n");
    }
}

TEST(SettingsArchive, ImportReplacesTheFilesAndKeepsPresentPasswordsWhereTheArchiveHasNone)
{
    QTemporaryDir data;
    QTemporaryDir out;
    ASSERT_TRUE(data.isValid() && out.isValid());
    ASSERT_TRUE(WriteSettingsTestFile(data.filePath(QStringLiteral("logging.config")),
                                      "[FTP]\nHostName=h\nPassword=present\n[Support]\nPassword=old\n"));
    // Two rules in one import. The empty FTP password meets a present one for the same host and
    // keeps it, while the filled Support password replaces "old". The data folder has no
    // corvalo.ini yet, so that file must be created.
    const SettingsArchiveResult result = ImportSettingsArchive(
        data.path(),
        SettingsTestArchive(out, {{"corvalo.ini", "[Colors]\nFlash=7\n"},
                                  {"logging.config", "[FTP]\nHostName=h\nPassword=\n[Support]\nPassword=new\n"}}));
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(FolderTree(data.path()), (QStringList{"corvalo.ini", "logging.config"}));
    const IniFile config(data.filePath(QStringLiteral("logging.config")));
    // The "?" default tells a missing key from an empty one: a lost key would read "?", a blanked
    // one "".
    EXPECT_EQ(config.ReadString("FTP", "Password", "?"), "present");
    EXPECT_EQ(config.ReadString("FTP", "HostName", "?"), "h");
    EXPECT_EQ(config.ReadString("Support", "Password", "?"), "new");
    EXPECT_EQ(IniFile(data.filePath(QStringLiteral("corvalo.ini"))).ReadInteger("Colors", "Flash", 0), 7);
}

TEST(SettingsArchive, ImportKeepsAPresentSecretOnlyForTheSameHostAndUser)
{
    struct Case
    {
        const char* imported; // the section of the archive, its secret left empty
        bool kept;
    };
    // Both secrets are present, so each case shows whether Password and Key are treated alike.
    const QByteArray present = "HostName=ftp.team.example\nUserName=teamuser\nPassword=pw\nKey=k\n";
    // Host names match without regard to case, as the second row shows. Another host, another user
    // or no host line at all loses the secrets: an empty secret must not be filled in for a server
    // it was not stored for.
    const Case cases[] = {
        {"HostName=ftp.team.example\nUserName=teamuser\nPassword=\nKey=\n", true},
        {"HostName=FTP.Team.Example\nUserName=teamuser\nPassword=\nKey=\n", true},
        {"HostName=collector.other.example\nUserName=teamuser\nPassword=\nKey=\n", false},
        {"HostName=ftp.team.example\nUserName=other\nPassword=\nKey=\n", false},
        {"UserName=teamuser\nPassword=\nKey=\n", false},
    };
    for (const char* section : {"FTP", "Support"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(section) + ": " + c.imported);
            QTemporaryDir data;
            QTemporaryDir out;
            ASSERT_TRUE(data.isValid() && out.isValid());
            const QByteArray header = QByteArray("[") + section + "]\n";
            ASSERT_TRUE(WriteSettingsTestFile(data.filePath(QStringLiteral("logging.config")), header + present));
            const SettingsArchiveResult result =
                ImportSettingsArchive(data.path(), SettingsTestArchive(out, {{"logging.config", header + c.imported}}));
            ASSERT_TRUE(result.Ok) << result.Error.toStdString();
            const IniFile config(data.filePath(QStringLiteral("logging.config")));
            EXPECT_EQ(config.ReadString(section, "Password", "?"), c.kept ? "pw" : "");
            EXPECT_EQ(config.ReadString(section, "Key", "?"), c.kept ? "k" : "");
            if (c.kept) {
                // Keeping the secrets is silent; dropping them gives one notice for Password and
                // one for Key, the Password notice first.
                EXPECT_TRUE(result.Notices.isEmpty());
            } else {
                ASSERT_EQ(result.Notices.size(), 2);
                EXPECT_TRUE(
                    result.Notices[0].contains(QStringLiteral("Password of [%1] in logging.config").arg(section)))
                    << result.Notices[0].toStdString();
            }
        }
    }
}

TEST(SettingsArchive, ImportOfTheOtherHostReproducerLeavesThePasswordEmpty)
{
    // The macro must be a string literal, since it is joined with the text after it at compile
    // time.
    const QString inputs = QStringLiteral(CORVALO_TEST_DATA "/settings/");
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    ASSERT_TRUE(QFile::copy(inputs + "present-logging.config", data.filePath(QStringLiteral("logging.config"))));
    const SettingsArchiveResult result =
        ImportSettingsArchive(data.path(), inputs + QStringLiteral("settings-config-other-host.zip"));
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    const IniFile config(data.filePath(QStringLiteral("logging.config")));
    EXPECT_EQ(config.ReadString("FTP", "HostName", ""), "collector.other.example");
    // The import itself succeeds and takes the new host; only the password stays empty, and a
    // single notice tells of it.
    EXPECT_EQ(config.ReadString("FTP", "Password", "?"), "");
    EXPECT_EQ(result.Notices.size(), 1);
}

TEST(SettingsArchive, ImportRefusesArchivesBeyondTheCapsAndLeavesNothingBehind)
{
    QTemporaryDir data;
    QTemporaryDir out;
    ASSERT_TRUE(data.isValid() && out.isValid());
    ASSERT_TRUE(WriteSettingsTestFile(data.filePath(QStringLiteral("corvalo.ini")), "[Colors]\nFlash=1\n"));
    // One byte over the limit for a single entry.
    const QByteArray big(qsizetype(SettingsArchiveMaxEntryBytes) + 1, 'x');
    // Exactly at the entry limit, so each of these files is acceptable alone. The copies in the
    // list share one buffer through Qt's implicit sharing.
    const QByteArray quarter(qsizetype(SettingsArchiveMaxEntryBytes), 'y');
    QList<std::pair<QString, QByteArray>> many;
    // The loop includes the limit itself and so makes one entry too many.
    for (uint64_t i = 0; i <= SettingsArchiveMaxEntries; ++i)
        many.append({QStringLiteral("w%1.dbg").arg(i), "d"});
    QList<std::pair<QString, QByteArray>> total;
    // Whole division plus one more file always passes the total: if the total were four entry
    // limits, this would make five files.
    for (uint64_t i = 0; i <= SettingsArchiveMaxTotalBytes / SettingsArchiveMaxEntryBytes; ++i)
        total.append({QStringLiteral("t%1.tee").arg(i), quarter});
    const QList<QList<std::pair<QString, QByteArray>>> archives = {
        {{"fine.dbg", "dbg"}, {"bomb.tee", big}},
        many,
        total,
    };
    for (const auto& entries : archives) {
        SCOPED_TRACE(entries.size());
        const SettingsArchiveResult result = ImportSettingsArchive(data.path(), SettingsTestArchive(out, entries));
        EXPECT_FALSE(result.Ok);
        EXPECT_FALSE(result.Error.isEmpty());
        EXPECT_EQ(FolderTree(data.path()), QStringList{"corvalo.ini"});
        EXPECT_EQ(ReadSettingsTestFile(data.filePath(QStringLiteral("corvalo.ini"))), "[Colors]\nFlash=1\n");
    }
}

TEST(SettingsArchive, ImportStopsReadingAtTheCapWhenTheArchiveUnderstatesASize)
{
    QTemporaryDir data;
    QTemporaryDir out;
    ASSERT_TRUE(data.isValid() && out.isValid());
    // The entry really holds twice the limit, and its stated size is then set to 10. A check of
    // the stated size alone would let it through, so the import has to count the bytes it unpacks.
    const QString path =
        SettingsTestArchive(out, {{"bomb.tee", QByteArray(qsizetype(SettingsArchiveMaxEntryBytes) * 2, 'z')}});
    ASSERT_TRUE(StateZipEntrySize(path, 0, 10));
    const SettingsArchiveResult result = ImportSettingsArchive(data.path(), path);
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(FolderTree(data.path()).isEmpty()) << FolderTree(data.path()).join(' ').toStdString();
}

TEST(SettingsArchive, ADamagedArchiveIsReported)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString archive = data.filePath(QStringLiteral("broken.zip"));
    // Starts with the signature of a zip entry, but no archive structure follows. The error must
    // be the one for an unreadable archive, not the refusal used for bad entries.
    ASSERT_TRUE(WriteSettingsTestFile(archive, "PK\x03\x04 not really a zip"));
    const SettingsArchiveResult result = ImportSettingsArchive(data.path(), archive);
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Error.startsWith(QStringLiteral("Cannot read the settings archive")));
    // The archive lies in the data folder itself, and the failed import must leave it there.
    EXPECT_EQ(FolderTree(data.path()), QStringList{"broken.zip"});
}
