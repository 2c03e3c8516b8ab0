/*
 * Checks the system information helpers: the version text embedded in program files, file and
 * clock times as day numbers, the cached local time offset, and the user's folders, names and
 * rights. Values that depend on the machine are compared with what Qt or the system reports, or
 * bracketed between two readings of the clock. The others use fixed dates and files made in
 * temporary folders.
 */
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "shared/platform/elevation.h"
#include "shared/sysinfo.h"
#include "shared/version.h"
#include "support/testsupport.h"
#include "support/userfolders.h"

#include <unistd.h>

namespace {

// The marked version text as a program file carries it, put together at run time so that this
// test's own file does not carry a second marker.
QByteArray VersionMarker(const QByteArray& version)
{
    QByteArray tag("Corvalo");
    tag += "FileVersion:";
    return "\x01" + tag + version + "\x01";
}

} // namespace

// The reader has to search a large binary file in blocks. It must pass over a marker without a
// valid version and go on to the next one; text files, unusable versions and missing files give an
// empty text.
TEST(SystemInformation, ReadsTheVersionThatAProgramFileCarries)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("corvalo");
    QByteArray content(3 << 20, '\x7f');
    // A replacement of length 0 inserts. The unusable marker comes first in the file, so a search
    // that stopped at the first tag would fail.
    content.replace(1 << 20, 0, VersionMarker("bad"));
    // A marker across the border of two read blocks.
    content.replace((2 << 20) - 10, 0, VersionMarker("2.10.0.315"));
    ASSERT_TRUE(WriteFile(program, content));
    EXPECT_EQ(GetFileVersionText(program), "2.10.0.315");

    ASSERT_TRUE(WriteFile(dir.filePath("text.txt"), "just a text file\n"));
    EXPECT_EQ(GetFileVersionText(dir.filePath("text.txt")), "");
    // The last part, 70000, does not fit into 16 bits, and the whole version is refused rather
    // than cut down.
    ASSERT_TRUE(WriteFile(dir.filePath("big"), VersionMarker("1.2.3.70000")));
    EXPECT_EQ(GetFileVersionText(dir.filePath("big")), "");
    EXPECT_EQ(GetFileVersionText(dir.filePath("missing")), "");
}

// The version read by searching the executable on disk must equal the compiled-in one, so the
// marker has to survive into the built file.
TEST(SystemInformation, TheRunningProgramCarriesItsCompiledInVersion)
{
    EXPECT_EQ(RunningFileVersionText(), ProgramVersionText());
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()), ProgramVersionText());
}

// The list is replaced, not extended, so "stale" disappears. Values are trimmed and blank ones
// dropped: three items give the size line and two entries. Without items a single message takes
// their place, and the result is still true.
TEST(SystemInformation, ListsTheVersionInformationThatIsNotEmpty)
{
    QStringList list{"stale"};
    const QList<VersionInfoItem> items = {
        {"Company Name", "Vardex"}, {"File Version", " 1.2.3.4 "}, {"Comments", "  "}};
    EXPECT_TRUE(FormatVersionInfo(items, list));
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list[0].startsWith("Size = "));
    EXPECT_EQ(list[1], "Company Name = Vardex");
    EXPECT_EQ(list[2], "File Version = 1.2.3.4");

    EXPECT_TRUE(FormatVersionInfo({}, list));
    EXPECT_EQ(list, QStringList{"Version Info not found"});

    EXPECT_TRUE(LoadVersionInfo(list));
    EXPECT_TRUE(list.contains("File Version = " + ProgramVersionText()));
    EXPECT_FALSE(list.filter("Author").size());
}

// Times are cut down to an even second and lose their fraction: 10:15:33.870 becomes 10:15:32.
TEST(SystemInformation, FileDatesHaveTwoSecondSteps)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    ASSERT_TRUE(WriteFile(path, "x"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime written(QDate(2024, 5, 17), QTime(10, 15, 33, 870));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_DOUBLE_EQ(GetFileDateTime(path), DateTimeValue(QDateTime(QDate(2024, 5, 17), QTime(10, 15, 32))));

    // A folder or a missing file gives the current time.
    const double before = NowDateTimeValue();
    // Read between two readings of the clock, since the exact current time cannot be predicted.
    const double forFolder = GetFileDateTime(dir.path());
    const double forMissing = GetFileDateTime(dir.filePath("missing"));
    const double after = NowDateTimeValue();
    EXPECT_GE(forFolder, before);
    EXPECT_LE(forFolder, after);
    EXPECT_GE(forMissing, before);
    EXPECT_LE(forMissing, after);
}

// The whole part counts days and the fraction is the time of day, so noon adds 0.5. Before day 0
// the fraction still counts away from zero: 6:00 on the day before is -1.25, not -0.75. Plain
// subtraction of two such values is therefore wrong across day 0.
TEST(SystemInformation, DateTimeValuesCountDaysFromTheEndOf1899)
{
    EXPECT_DOUBLE_EQ(DateTimeValue(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(DateTimeValue(QDateTime(QDate(1970, 1, 1), QTime(12, 0))), 25569.5);
    EXPECT_DOUBLE_EQ(DateTimeValue(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
}

TEST(SystemInformation, NowIsTheLocalClockAsADateTimeValue)
{
    // A thousandth of a second of slack for the rounding of the two ways of counting.
    constexpr double Slack = 0.001 / 86400;
    const double before = DateTimeValue(QDateTime::currentDateTime());
    const double now = NowDateTimeValue();
    const double after = DateTimeValue(QDateTime::currentDateTime());
    EXPECT_GE(now, before - Slack);
    EXPECT_LE(now, after + Slack);
}

// An offset is kept for the quarter hour it was asked for. The first two times lie in the quarter
// before the change and need one question; the change itself starts a new quarter and needs the
// second. Only the latest quarter is remembered, so going back asks again.
TEST(SystemInformation, LocalTimeOffsetIsAskedOncePerQuarterHourAndFollowsSummerTime)
{
    // Summer time starts at 01:00 UTC on 29 March 2026 in central Europe: +1 hour before, +2 after.
    const int64_t change = QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    int asked = 0;
    // The callback answers in seconds, while OffsetMs returns milliseconds.
    LocalTimeOffsets offsets([&](int64_t utcMs) {
        ++asked;
        return utcMs < change ? 3600 : 7200;
    });
    constexpr int64_t Minute = 60 * 1000;

    EXPECT_EQ(offsets.OffsetMs(change - 14 * Minute), 3600 * 1000);
    EXPECT_EQ(offsets.OffsetMs(change - 1), 3600 * 1000);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(offsets.OffsetMs(change), 7200 * 1000);
    EXPECT_EQ(offsets.OffsetMs(change + 14 * Minute), 7200 * 1000);
    EXPECT_EQ(asked, 2);
    // A clock set back is seen at once.
    EXPECT_EQ(offsets.OffsetMs(change - 20 * Minute), 3600 * 1000);
    EXPECT_EQ(asked, 3);

    // 01:30 UTC is 03:30 local time.
    EXPECT_DOUBLE_EQ(offsets.LocalDateTimeValue(change + 30 * Minute),
                     DateTimeValue(QDateTime(QDate(2026, 3, 29), QTime(3, 30), Qt::UTC)));
}

// A null pointer and a file that was never opened both count as not open. The answer follows the
// current state, so it changes with each open and close, whatever the mode.
TEST(SystemInformation, TellsWhetherAFileIsOpen)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("feed.log"));
    EXPECT_FALSE(TextFileIsOpen(nullptr));
    EXPECT_FALSE(TextFileIsOpen(&file));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    EXPECT_TRUE(TextFileIsOpen(&file));
    file.close();
    EXPECT_FALSE(TextFileIsOpen(&file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(TextFileIsOpen(&file));
}

TEST(SystemInformation, KnownFoldersComeFromTheUsersFolders)
{
    ScopedUserFolders folders;
    EXPECT_EQ(GetKnownFolderPath(KnownFolder::Config), folders.Config());
    EXPECT_EQ(GetKnownFolderPath(KnownFolder::LocalAppData), folders.Data());
    EXPECT_EQ(GetKnownFolderPath(KnownFolder::Desktop), folders.Home() + "/Desktop");
    EXPECT_FALSE(GetKnownFolderPath(KnownFolder::Downloads).isEmpty());
}

// Only dotted addresses of four parts outside the loopback range may be listed. A host without a
// network gives an empty list, which passes.
TEST(SystemInformation, NamesAndAddressesOfThisHost)
{
    EXPECT_EQ(GetLocalComputerName(), QSysInfo::machineHostName());
    EXPECT_FALSE(GetLocalUserName().isEmpty());
    for (const QString& address : GetLocalIPAddresses()) {
        EXPECT_EQ(address.split('.').size(), 4) << address.toStdString();
        EXPECT_FALSE(address.startsWith("127."));
    }
}

// Starting with raised rights is refused even for a program that exists. The other two answers are
// compared with the effective user id, so the test holds for ordinary users and the superuser
// alike.
TEST(Elevation, IsNeverAvailableAndOnlyTheSuperuserCountsAsElevated)
{
    EXPECT_FALSE(RunElevated("/bin/true", "INSTALLING"));
    EXPECT_EQ(IsProcessElevated(), ::geteuid() == 0);
    EXPECT_EQ(IsAdminGroupMember(), ::geteuid() == 0);
}
