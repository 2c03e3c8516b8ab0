/*
 * Checks the text rules for announcements one function at a time: the clock in front of a message,
 * the test for a repeated message, the life of the tint and the saved file. The functions get all
 * they need as arguments, so the tests pass exact times and compare exact texts or bytes.
 */
#include <gtest/gtest.h>

#include "app/core/announcementtexts.h"
#include "shared/timetext.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// 14 December 2026 at h:m:s as a date-time value.
} // namespace

// The offset in hours is taken off the stamp before it is written, and the hour has no leading
// zero while minutes and seconds do. The stamps 0.0 and 1.0 both give the bare message, so being
// above zero is not enough for a clock.
TEST(AnnouncementTexts, RaceControlTextCarriesTheClockLessTheOffset)
{
    EXPECT_EQ(RaceControlText("Pit lane open", TestDayAt(15, 0, 0), 2), "13:00:00 - Pit lane open");
    EXPECT_EQ(RaceControlText("Pit lane open", TestDayAt(9, 5, 7), 0), "9:05:07 - Pit lane open");
    EXPECT_EQ(RaceControlText("Pit lane open", 0.0, 2), "Pit lane open");
    EXPECT_EQ(RaceControlText("Pit lane open", 1.0, 2), "Pit lane open");
}

// The comparison is not symmetric: a clock on the bar may be skipped, but one on the new text may
// not. The rest has to match in full, so neither text may merely contain the other, and an empty
// text repeats nothing.
TEST(AnnouncementTexts, OnlyTheSameMessageAgainRepeatsTheBar)
{
    const QString stamped = RaceControlText("Car 7 drive through", TestDayAt(15, 0, 0), 0);
    struct Case
    {
        QString bar;
        QString shown;
        bool repeat;
    };
    const QList<Case> cases = {
        {"Car 7 drive through", "Car 7 drive through", true},
        {stamped, stamped, true},
        {stamped, "Car 7 drive through", true},                        // with time, then without
        {"Car 7 drive through", stamped, false},                       // without time, then with
        {"Car 7 drive through penalty", "Car 7 drive through", false}, // shorter, contained
        {"Car 7", "Car 7 drive through", false},
        {"", "", false},
        {"12:00 - Car 7", "Car 7", false}, // not a clock
    };
    for (const Case& c : cases)
        EXPECT_EQ(RepeatsBarText(c.bar, c.shown), c.repeat) << c.bar.toStdString() << " / " << c.shown.toStdString();
}

TEST(AnnouncementTexts, TintFadesMoreThanTwoSecondsAfterTheLastEntry)
{
    // Exactly 2000 ms still counts as tinted and 2001 ms does not. A time before the entry, as
    // after the clock was set back, counts as faded; otherwise the tint would stay until the clock
    // had caught up.
    const QDateTime added(QDate(2026, 12, 14), QTime(15, 0, 0));
    EXPECT_FALSE(TintHasFaded(added, added.addMSecs(2000)));
    EXPECT_TRUE(TintHasFaded(added, added.addMSecs(2001)));
    EXPECT_TRUE(TintHasFaded(added, added.addSecs(-60)));
}

TEST(AnnouncementTexts, SavesNewestFirstWithCrLf)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("announcements.txt");
    QString error;
    ASSERT_TRUE(SaveAnnouncementLines({"13:00:01 - Green flag", "Pit lane open", "Zürich"}, file, &error))
        << error.toStdString();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The lines are written in the order given, in UTF-8 without a byte order mark: the ü becomes
    // the two bytes C3 BC.
    EXPECT_EQ(saved.readAll(), QByteArray("13:00:01 - Green flag\r\nPit lane open\r\nZ\xC3\xBCrich\r\n"));
}

TEST(AnnouncementTexts, AnUnwritableFileIsReportedAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("missing-folder/announcements.txt");
    QString error;
    EXPECT_FALSE(SaveAnnouncementLines({"Green flag"}, file, &error));
    // The message has to name the path, so that the user can see which place could not be written.
    EXPECT_TRUE(error.contains("missing-folder")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(file));
}
