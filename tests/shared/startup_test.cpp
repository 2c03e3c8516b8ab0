/*
 * Runs the start-up code against a temporary set of user folders, a file-backed registry and a
 * recorded shell, so that no dialog opens and no program is started. A test places a program file,
 * adds version records, sets the answer to the update question and calls the start-up function. It
 * then compares files, records and the logged shell requests. The path of the running program, the
 * application title, DataFolder and SettingsPath are global state, so each test sets what it
 * depends on before the call.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/platform/fileversion.h"
#include "shared/platform/registry.h"
#include "shared/startup.h"
#include "support/testsupport.h"
#include "support/userfolders.h"

namespace {

// What the shell was asked during a start-up check.
struct ShellLog
{
    QStringList messages;
    QStringList questions;
    QStringList launched;
    int terminated = 0;
    // The reply to each confirm question. It has to be set before the start-up call, and false
    // stands for No.
    bool answer = false;

    // The callbacks hold a pointer to this log, so the log must outlive the returned services and
    // stay at its address while they are in use.
    StartupServices Services()
    {
        StartupServices services;
        services.showMessage = [this](const QString& text) { messages.append(text); };
        services.confirm = [this](const QString& text) {
            questions.append(text);
            return answer;
        };
        // Reports success without starting anything, so the update path goes on to the request to
        // terminate.
        services.launch = [this](const QString& file) {
            launched.append(file);
            return true;
        };
        // Only counts the request. Control returns to the caller, which lets a test look at the
        // state after a termination.
        services.terminate = [this] { ++terminated; };
        return services;
    }
};

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without its
        // temporary folders.
        ASSERT_TRUE(folders_.IsValid());
        // The title becomes the name of the registry file, so it has to be set before the first
        // record is written or read.
        ApplicationTitle = QStringLiteral("Corvalo Test Title");
    }

    // Puts a program file at the path (inside the temporary folder) and makes it the running one.
    QString InstallProgram(const QString& relative, const QByteArray& content = "new program")
    {
        const QString path = folders_.Path(relative);
        // A fatal assertion cannot be used in a function that returns a value, so a failed write
        // is reported here and the test carries on.
        EXPECT_TRUE(WriteFile(path, content));
        SetProgramFilePath(path);
        return path;
    }

    // Also used with "Application", a key beside the version records that holds other settings and
    // must survive changes to them.
    QString Key(const QString& version) const { return VersionRegistryKey() + QLatin1Char('\\') + version; }

    // Writes a record in the form the start-up code reads: the path as text and the time of last
    // use as the eight raw bytes of a double. A fatal failure in here leaves only this helper, not
    // the test that called it.
    void AddRecord(const QString& version, const QString& location, double lastUsed = 1.0)
    {
        ASSERT_TRUE(registry_.WriteString(Key(version), QStringLiteral("FileLocation"), location));
        QByteArray bytes(8, '\0');
        std::memcpy(bytes.data(), &lastUsed, 8);
        ASSERT_TRUE(registry_.WriteBinary(Key(version), QStringLiteral("LastUsed"), bytes));
    }

    QString Location(const QString& version) const
    {
        return registry_.ReadString(Key(version), QStringLiteral("FileLocation"));
    }

    // Reverses the encoding of AddRecord. A value that is not exactly eight bytes long reads as 0,
    // which is below every time the tests compare with.
    double LastUsed(const QString& version) const
    {
        const QByteArray bytes = registry_.ReadBinary(Key(version), QStringLiteral("LastUsed"));
        double value = 0;
        if (bytes.size() == 8)
            std::memcpy(&value, bytes.constData(), 8);
        return value;
    }

    // The whole registry file as it is on disk. Comparing two of these snapshots also reveals
    // changes to keys that a test does not name.
    QByteArray RegistryBytes() const { return ReadAll(UserRegistry::FileOfKey(VersionRegistryKey())); }

    // Declared before the registry, so it is built first and destroyed last. The registry file
    // lies under its configuration folder.
    ScopedUserFolders folders_;
    UserRegistry registry_;
    ShellLog shell_;
    const QString version_ = RunningFileVersionText();
};

} // namespace

// The first argument is the program path and is skipped, so a folder named UPDATING does not count
// as a switch. In the others the word may have a prefix or a suffix and any letter case:
// "/UPDATING=1" and "-updating" both match. An empty list gives false.
TEST(CommandLineSwitch, FindsTheWordInAnyArgumentButThePath)
{
    struct Case
    {
        QStringList arguments;
        bool expected;
    };
    const Case cases[] = {
        {{"/opt/corvalo/corvalo", "-updating"}, true},         {{"/opt/corvalo/corvalo", "/UPDATING=1"}, true},
        {{"/opt/corvalo/corvalo", "other", "Updating"}, true}, {{"/opt/UPDATING/corvalo"}, false},
        {{"/opt/UPDATING/corvalo", "-install"}, false},        {{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(CmdLineHasSwitch(QStringLiteral("UPDATING"), c.arguments), c.expected);
    }
    EXPECT_TRUE(CmdLineHasSwitch(QStringLiteral("installing"), {"p", "INSTALLING"}));
}

// The result is a bare file name without the folder. A name without an extension gets the version
// at its end; the dots inside the version do not matter.
TEST(VersionBackup, PutsTheVersionBeforeTheExtension)
{
    EXPECT_EQ(VersionBackupName(QStringLiteral("/opt/corvalo/corvalo"), QStringLiteral("0.9.0.0")), "corvalo_V0.9.0.0");
    EXPECT_EQ(VersionBackupName(QStringLiteral("Timing.exe"), QStringLiteral("5.1.0.7")), "Timing_V5.1.0.7.exe");
}

// Only a dot inside the file name starts an extension: the one in the folder "/a.b" is left alone,
// and the leading dot of ".hidden" belongs to the name. The replacement need not start with a dot,
// so "_Weather.abs" turns Timing.exe into Timing_Weather.abs.
TEST(ProgramFolders, ChangeFileExtReplacesOnlyTheFileNamesExtension)
{
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/a.b/corvalo"), QStringLiteral(".ini")), "/a.b/corvalo.ini");
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/a/Timing.exe"), QStringLiteral(".ini")), "/a/Timing.ini");
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/a/Timing.exe"), QStringLiteral("_Weather.abs")), "/a/Timing_Weather.abs");
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/a/.hidden"), QStringLiteral(".ini")), "/a/.hidden.ini");
}

// The program's own folder is the first choice and the application data folder the second. The
// second is taken when the program lies directly in the desktop folder or its own folder cannot be
// written; if that fails too, the result is false.
TEST_F(StartupTest, ChoosesTheDataFolder)
{
    struct Case
    {
        const char* what;
        QString program;     // relative to the temporary folder
        const char* blocker; // a regular file put where a folder is expected
        bool dataFolderInAppData;
        bool desktopMessage;
        bool result;
    };
    const Case cases[] = {
        {"normal folder", "apps/corvalo", nullptr, false, false, true},
        {"desktop folder", "home/Desktop/corvalo", nullptr, true, true, true},
        {"folder named Desktop higher up", "Desktop/Timing/corvalo", nullptr, false, false, true},
        {"unwritable folder", "blocked/bin/corvalo", "blocked/bin", true, false, true},
        {"both unusable", "blocked/bin/corvalo", "home/.local/share/corvalo", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty tree, because a blocker left by the case before would
        // change the outcome. This removes the data folder as well, so it is made again on the
        // next line.
        QDir(folders_.Path(QString())).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folders_.Data()));
        ShellLog shell;
        QString program = folders_.Path(c.program);
        SetProgramFilePath(program);
        if (c.blocker) {
            // A regular file in place of a folder makes writing below it fail for the superuser
            // too, which removed write permission would not. For the two "blocked/bin" programs
            // the path then cannot exist, so one of them is run without any program file.
            ASSERT_TRUE(WriteFile(folders_.Path(QString::fromLatin1(c.blocker)), "not a folder"));
        } else {
            ASSERT_TRUE(WriteFile(program, "program"));
        }
        const QString appData = folders_.Data() + QStringLiteral("/corvalo/");

        EXPECT_EQ(ChooseDataFolder(shell.Services()), c.result);

        // DataFolder ends with a slash in both cases. When both folders are unusable it is still
        // expected to name the application data folder.
        const QString expectedFolder = c.dataFolderInAppData ? appData : QFileInfo(program).absolutePath() + "/";
        EXPECT_EQ(DataFolder, expectedFolder);
        // SettingsPath is a path without an extension: the program's own path, or the name
        // "corvalo" inside the application data folder.
        EXPECT_EQ(SettingsPath, c.dataFolderInAppData ? appData + "corvalo" : program);
        // Trying out a folder must not leave its test file behind.
        EXPECT_FALSE(QFile::exists(DataFolder + "testfile.tmp"));
        if (c.result) {
            EXPECT_TRUE(QFileInfo(DataFolder).isDir());
        }
        QStringList expectedMessages;
        if (c.desktopMessage)
            expectedMessages.append("Running " + program + " from Desktop is not recommended. Please consider moving " +
                                    program + " to a different location.\nSaving data files to " + appData);
        // For the failing case only the number of messages counts here; the start of the text is
        // checked in UnusableDataFolderStopsTheStart.
        if (!c.result) {
            EXPECT_EQ(shell.messages.size(), 1);
        } else {
            EXPECT_EQ(shell.messages, expectedMessages);
        }
    }
}

// Blocks both candidates in different ways: the program folder loses its write permission, and a
// regular file stands where the application data folder should be. The start must then end before
// any version record is written.
TEST_F(StartupTest, UnusableDataFolderStopsTheStart)
{
    InstallProgram(QStringLiteral("blocked/corvalo"));
    ASSERT_TRUE(QFile::setPermissions(folders_.Path(QStringLiteral("blocked")),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(WriteFile(folders_.Path(QStringLiteral("home/.local/share/corvalo")), "not a folder"));
    const bool superuser = ::geteuid() == 0;
    const bool result = RegisterProgramVersion(shell_.Services());
    // Restored before the first check, since a fatal assertion would leave the function and the
    // temporary tree would keep a folder whose contents cannot be deleted.
    QFile::setPermissions(folders_.Path(QStringLiteral("blocked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (superuser) {
        // The superuser writes into read-only folders: the program folder is used.
        EXPECT_TRUE(result);
        return;
    }
    EXPECT_FALSE(result);
    ASSERT_EQ(shell_.messages.size(), 1);
    EXPECT_TRUE(shell_.messages[0].startsWith("Cannot create or write to the data folder "));
    // The folder check comes before the registration, so a refused start leaves no record of this
    // version.
    EXPECT_FALSE(registry_.KeyExists(Key(version_)));
}

// With no older record there is nothing to replace: the version is recorded at its current path
// without a question, and the start goes on.
TEST_F(StartupTest, FirstStartRecordsTheVersionWhereItRuns)
{
    const QString program = InstallProgram(QStringLiteral("apps/corvalo"));
    EXPECT_TRUE(RegisterProgramVersion(shell_.Services()));
    EXPECT_EQ(Location(version_), program);
    EXPECT_GT(LastUsed(version_), 40000.0); // a date after 2009
    EXPECT_TRUE(shell_.questions.isEmpty());
    EXPECT_EQ(UserRegistry::FileOfKey(VersionRegistryKey()), folders_.Config() + "/Vardex/Corvalo Test Title.ini");
}

// An older record with an existing file would lead to the update question, but this version
// already has a record of its own, so none is asked. The own record moves to the current path and
// time, and the rest stays as it was.
TEST_F(StartupTest, SecondStartRewritesOnlyItsOwnRecord)
{
    const QString program = InstallProgram(QStringLiteral("apps/corvalo"));
    const QString old = folders_.Path(QStringLiteral("old/corvalo"));
    ASSERT_TRUE(WriteFile(old, "old program"));
    AddRecord(QStringLiteral("0.0.9.0"), old, 2.0);
    // Path and time both differ from what the start will write, so exactly two lines of the file
    // have to change.
    AddRecord(version_, folders_.Path(QStringLiteral("elsewhere/corvalo")), 3.0);
    ASSERT_TRUE(registry_.WriteString(Key(QStringLiteral("Application")), QStringLiteral("MapPath"), "/maps"));
    const QByteArray before = RegistryBytes();

    EXPECT_TRUE(RegisterProgramVersion(shell_.Services()));

    EXPECT_TRUE(shell_.questions.isEmpty());
    EXPECT_EQ(Location(version_), program);
    EXPECT_GT(LastUsed(version_), 3.0);
    EXPECT_EQ(Location(QStringLiteral("0.0.9.0")), old);
    EXPECT_EQ(LastUsed(QStringLiteral("0.0.9.0")), 2.0);
    EXPECT_EQ(registry_.ReadString(Key(QStringLiteral("Application")), QStringLiteral("MapPath")), "/maps");
    // Only the two lines of the running version's record changed.
    const QList<QByteArray> beforeLines = before.split('\n');
    const QList<QByteArray> afterLines = RegistryBytes().split('\n');
    // Equal line counts show that the record was rewritten in place, and they keep the index below
    // within both lists.
    ASSERT_EQ(beforeLines.size(), afterLines.size());
    int changed = 0;
    for (qsizetype i = 0; i < beforeLines.size(); ++i)
        changed += beforeLines[i] != afterLines[i];
    EXPECT_EQ(changed, 2);
}

// Three older records that offer nothing to replace: one names a missing file, one names a folder,
// and one has no FileLocation at all. The start must pass over them and record the new version.
TEST_F(StartupTest, NoQuestionForAnOldRecordWhoseFileIsGoneOrNotAFile)
{
    const QString program = InstallProgram(QStringLiteral("apps/corvalo"));
    AddRecord(QStringLiteral("0.0.7.0"), folders_.Path(QStringLiteral("gone/corvalo")));
    ASSERT_TRUE(QDir().mkpath(folders_.Path(QStringLiteral("folder/corvalo"))));
    AddRecord(QStringLiteral("0.0.8.0"), folders_.Path(QStringLiteral("folder/corvalo")));
    ASSERT_TRUE(registry_.WriteString(Key(QStringLiteral("0.0.9.0")), QStringLiteral("LastUsed"), "hex:00"));

    EXPECT_TRUE(RegisterProgramVersion(shell_.Services()));
    EXPECT_TRUE(shell_.questions.isEmpty());
    EXPECT_EQ(Location(version_), program);
}

// The replacement would rename the old file and copy the running one over it, which makes no sense
// if both are the same file. Finding the running path in a record therefore ends the search
// without a question.
TEST_F(StartupTest, NoQuestionWhenAnOldRecordPointsAtTheRunningFile)
{
    const QString program = InstallProgram(QStringLiteral("apps/corvalo"));
    const QString other = folders_.Path(QStringLiteral("other/corvalo"));
    ASSERT_TRUE(WriteFile(other, "other copy"));
    AddRecord(QStringLiteral("0.0.1.0"), other);
    AddRecord(QStringLiteral("0.0.9.0"), program);

    EXPECT_TRUE(RegisterProgramVersion(shell_.Services()));
    // The newest record is visited first and stops the visit, so the other copy is not offered.
    EXPECT_TRUE(shell_.questions.isEmpty());
    EXPECT_EQ(Location(version_), program);
    EXPECT_EQ(Location(QStringLiteral("0.0.9.0")), program);
}

// A refusal still registers the new version and lets the start go on. The old version keeps its
// file and its record, so both stay known side by side.
TEST_F(StartupTest, AnswerNoRecordsTheNewVersionWhereItRuns)
{
    const QString program = InstallProgram(QStringLiteral("apps/corvalo"));
    const QString old = folders_.Path(QStringLiteral("old/corvalo"));
    ASSERT_TRUE(WriteFile(old, "old program"));
    AddRecord(QStringLiteral("0.0.9.0"), old);
    shell_.answer = false;

    EXPECT_TRUE(RegisterProgramVersion(shell_.Services()));
    ASSERT_EQ(shell_.questions.size(), 1);
    // The text names both versions and the full old path, which is all the user has to decide on.
    EXPECT_EQ(shell_.questions[0], "First time running this version (" + version_ +
                                       ").\nWould you like to replace version 0.0.9.0 found at: " + old +
                                       "?\nYes to update, No to register software in current location.");
    EXPECT_EQ(Location(version_), program);
    EXPECT_EQ(Location(QStringLiteral("0.0.9.0")), old);
    EXPECT_EQ(ReadAll(old), "old program");
}

// On Yes the old file is renamed to its backup name, the running program is copied to the old
// path, and both records are brought in line. The result is false although the update worked,
// because this process has to end in favour of the copy it launched.
TEST_F(StartupTest, AnswerYesReplacesTheOldCopyAndStartsIt)
{
    const QString program = InstallProgram(QStringLiteral("apps/corvalo"));
    // WriteFile need not give an executable file. The bit is set here so that the check on the
    // copy below can tell whether permissions travel with the content.
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
    const QString old = folders_.Path(QStringLiteral("old/corvalo"));
    ASSERT_TRUE(WriteFile(old, "old program"));
    AddRecord(QStringLiteral("0.0.9.0"), old);
    shell_.answer = true;

    EXPECT_FALSE(RegisterProgramVersion(shell_.Services()));

    const QString backup = folders_.Path(QStringLiteral("old/corvalo_V0.0.9.0"));
    EXPECT_EQ(ReadAll(old), "new program");
    EXPECT_TRUE(QFile::permissions(old) & QFileDevice::ExeOwner);
    EXPECT_EQ(ReadAll(backup), "old program");
    // The old version's record follows its file to the backup name, while the new version is
    // recorded at the path the old one had.
    EXPECT_EQ(Location(QStringLiteral("0.0.9.0")), backup);
    EXPECT_EQ(Location(version_), old);
    EXPECT_EQ(shell_.messages,
              QStringList{"Update complete. The program will close and the updated version will launch."});
    // The copy at the old path is launched, not the program that is running now.
    EXPECT_EQ(shell_.launched, QStringList{old});
    EXPECT_EQ(shell_.terminated, 1);
}

// The rename is the first change of an update. If it fails, nothing may have been written yet: the
// registry file stays the same byte for byte, the old program is intact, and nothing is launched
// or terminated.
TEST_F(StartupTest, FailingBackupRenameLeavesEverythingAsItWas)
{
    InstallProgram(QStringLiteral("apps/corvalo"));
    const QString old = folders_.Path(QStringLiteral("old/corvalo"));
    ASSERT_TRUE(WriteFile(old, "old program"));
    // A folder in the way of the backup name makes the rename fail.
    ASSERT_TRUE(QDir().mkpath(folders_.Path(QStringLiteral("old/corvalo_V0.0.9.0"))));
    AddRecord(QStringLiteral("0.0.9.0"), old);
    const QByteArray before = RegistryBytes();
    shell_.answer = true;

    EXPECT_FALSE(RegisterProgramVersion(shell_.Services()));

    EXPECT_EQ(shell_.messages, QStringList{"Error backing up old version " + old +
                                           "\nMake sure you are not running the old copy of the software. "
                                           "Please try again."});
    EXPECT_EQ(RegistryBytes(), before);
    EXPECT_EQ(ReadAll(old), "old program");
    EXPECT_TRUE(shell_.launched.isEmpty());
    EXPECT_EQ(shell_.terminated, 0);
}

// The failure comes halfway, with the old file already under its backup name. The update has to
// rename it back, otherwise the old path would be empty and its record would point at nothing.
TEST_F(StartupTest, FailingCopyPutsTheOldCopyBack)
{
    // The running program file cannot be read, so the copy fails after the old copy was renamed.
    const QString program = folders_.Path(QStringLiteral("apps/corvalo"));
    ASSERT_TRUE(QDir().mkpath(folders_.Path(QStringLiteral("apps"))));
    // Names a program file that was never written; only its folder exists. InstallProgram would
    // create the file, so it is not used here.
    SetProgramFilePath(program);
    const QString old = folders_.Path(QStringLiteral("old/corvalo"));
    ASSERT_TRUE(WriteFile(old, "old program"));
    AddRecord(QStringLiteral("0.0.9.0"), old, 2.0);
    shell_.answer = true;

    EXPECT_FALSE(RegisterProgramVersion(shell_.Services()));

    EXPECT_EQ(shell_.messages, QStringList{"Error copying new version to " + old +
                                           "\nMake sure you are not running the old copy of the software. "
                                           "Please try again."});
    EXPECT_EQ(ReadAll(old), "old program");
    // The backup name must be free again, since a leftover there could stand in the way of the
    // next attempt.
    EXPECT_FALSE(QFile::exists(folders_.Path(QStringLiteral("old/corvalo_V0.0.9.0"))));
    EXPECT_EQ(Location(QStringLiteral("0.0.9.0")), old);
    // Neither path nor time of the old record may change, and the new version gets no record, so
    // the next start can ask the same question again.
    EXPECT_EQ(LastUsed(QStringLiteral("0.0.9.0")), 2.0);
    EXPECT_FALSE(registry_.KeyExists(Key(version_)));
    EXPECT_TRUE(shell_.launched.isEmpty());
}

// Cleaning with deletion removes the old copy and the backup, but keeps a recorded file that is no
// copy of the program and the running program itself, even though a record names each of them.
TEST_F(StartupTest, CleaningTheRecordsDeletesOnlyCopiesOfTheProgram)
{
    const QString program = InstallProgram(QStringLiteral("apps/corvalo"));
    const QString oldCopy = folders_.Path(QStringLiteral("old/corvalo"));
    const QString backup = folders_.Path(QStringLiteral("old/corvalo_V0.0.2.0"));
    const QString foreign = folders_.Path(QStringLiteral("docs/report.txt"));
    // The three files have the same content, so content cannot be what tells a program copy from
    // the foreign file.
    for (const QString& file : {oldCopy, backup, foreign})
        ASSERT_TRUE(WriteFile(file, "x"));
    AddRecord(QStringLiteral("0.0.1.0"), oldCopy);
    AddRecord(QStringLiteral("0.0.2.0"), backup);
    AddRecord(QStringLiteral("0.0.3.0"), foreign);
    AddRecord(QStringLiteral("0.0.4.0"), program);
    ASSERT_TRUE(registry_.WriteString(Key(QStringLiteral("Application")), QStringLiteral("MapPath"), "/maps"));

    EXPECT_TRUE(CleanVersionRegistry(true));

    EXPECT_FALSE(QFile::exists(oldCopy));
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_TRUE(QFile::exists(program));
    // The version records are replaced by a single one for the running version. The "Application"
    // key lies beside them and has to stay, with its values.
    EXPECT_EQ(registry_.SubKeyNames(VersionRegistryKey()), (QStringList{version_, "Application"}));
    EXPECT_EQ(Location(version_), program);
    EXPECT_EQ(registry_.ReadString(Key(QStringLiteral("Application")), QStringLiteral("MapPath")), "/maps");
}

// The argument decides only about the files. With false the old copy stays on disk, but its record
// is still dropped and the running version is recorded.
TEST_F(StartupTest, CleaningTheRecordsWithoutDeletingKeepsTheFiles)
{
    const QString program = InstallProgram(QStringLiteral("apps/corvalo"));
    const QString oldCopy = folders_.Path(QStringLiteral("old/corvalo"));
    ASSERT_TRUE(WriteFile(oldCopy, "x"));
    AddRecord(QStringLiteral("0.0.1.0"), oldCopy);

    EXPECT_TRUE(CleanVersionRegistry(false));
    EXPECT_TRUE(QFile::exists(oldCopy));
    EXPECT_EQ(registry_.SubKeyNames(VersionRegistryKey()), QStringList{version_});
    EXPECT_EQ(Location(version_), program);
}
