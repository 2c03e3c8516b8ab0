/*
 * Checks the plain functions behind the custom clock's prompts: reading a typed time, duration or
 * stage count, building the proposed answers, and converting transparency between percent and
 * alpha. The tests call them directly, without a window or a session, so a failure points at the
 * text rules rather than at the dialogs. The readers answer unusable text with an empty optional.
 * Times are fractions of a day, except countdown durations, which are read as seconds.
 */
#include <gtest/gtest.h>

#include "reports/live/core/customclock.h"
#include "reports/live/core/customclocksetup.h"

TEST(CustomClockSetup, CountdownAnswersWithUpperCaseAmPmAreTimesOfDay)
{
    struct Case
    {
        const char* answer;
        bool timeOfDay;
        // In days: 2:30:00 PM is 14.5 / 24, and a date adds its whole day number, here 46373.
        // Empty means the text cannot be read.
        std::optional<double> read;
    };
    const Case cases[] = {
        {"2:30:00 PM", true, 14.5 / 24},
        {"9:05 AM", true, (9 + 5 / 60.0) / 24},
        {"12/17/2026 1:00:00 AM", true, 46373 + 1 / 24.0},
        {"1:30:00", false, 1.5 / 24}, // read as 24-hour time, but not a time of day for the countdown
        {"2:30:00 pm", false, 14.5 / 24},
        {"x", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const QString answer = QString::fromLatin1(c.answer);
        EXPECT_EQ(NamesTimeOfDay(answer), c.timeOfDay) << c.answer;
        const std::optional<double> read = ReadClockDateTime(answer);
        // An ASSERT, because *c.read below is only defined when both sides agree on having a
        // value.
        ASSERT_EQ(read.has_value(), c.read.has_value()) << c.answer;
        if (read) {
            EXPECT_NEAR(*read, *c.read, 1e-9) << c.answer;
        }
    }
    // The proposal reads back.
    EXPECT_EQ(ClockDateTimeText(14.5 / 24), QStringLiteral("2:30:00 PM"));
    EXPECT_NEAR(*ReadClockDateTime(ClockDateTimeText(46373 + 1 / 24.0)), 46373 + 1 / 24.0, 1e-9);
}

TEST(CustomClockSetup, DurationsAndProposals)
{
    EXPECT_EQ(ReadCountdownDuration(QStringLiteral("0:05:00")), 300.0);
    EXPECT_EQ(ReadCountdownDuration(QStringLiteral(" 4:00 ")), 240.0);
    EXPECT_EQ(ReadCountdownDuration(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(ReadCountdownDuration(QStringLiteral("24:00:00")), std::nullopt); // a day or more
    EXPECT_EQ(CountdownProposal(300 / 86400.0), QStringLiteral("00:05:00.000"));

    EXPECT_EQ(PenaltyProposal(QStringLiteral("AB1")), QStringLiteral("4:00"));
    EXPECT_EQ(PenaltyProposal(QStringLiteral("A")), QStringLiteral("8:00"));
    EXPECT_EQ(PenaltyProposal(QStringLiteral("RX")), QStringLiteral("8:00"));
    EXPECT_EQ(PenaltyProposal(QString()), QStringLiteral("8:00"));
}

TEST(CustomClockSetup, TransparencyIsKeptWithinTenAnd255)
{
    // Percent of 255, rounded and then clamped: 5 gives 12.75 and so 13, 50 gives 127.5 and so
    // 128, while 3 gives 7.65 and is raised to 10.
    const std::pair<int, int> cases[] = {{3, 10}, {5, 13}, {50, 128}, {100, 255}, {150, 255}, {-20, 10}};
    for (const auto& [percent, alpha] : cases)
        EXPECT_EQ(ClockAlphaFromPercent(percent), alpha) << percent;
    EXPECT_EQ(ClockPercentFromAlpha(128), 50);
}

TEST(CustomClockSetup, StageCountsOutsideZeroToTwentyAreRefused)
{
    EXPECT_EQ(ReadStageCount(QStringLiteral("0")), 0);
    EXPECT_EQ(ReadStageCount(QStringLiteral(" 3 ")), 3);
    EXPECT_EQ(ReadStageCount(QStringLiteral("20")), 20);
    for (const char* refused : {"x", "-1", "21", "2.5", ""})
        EXPECT_EQ(ReadStageCount(QString::fromLatin1(refused)), std::nullopt) << refused;
    EXPECT_EQ(StageCountError(QStringLiteral("x")),
              QStringLiteral("\"x\" is not a valid number of stages. Please try again."));
}

TEST(CustomClockSetup, TheSessionTimeOfDayLosesItsMarks)
{
    // 10 h and 30 s are 36030 s; the asterisks around the text are ignored.
    EXPECT_NEAR(*ClockTimeOfDay(QStringLiteral("*10:00:30*")), 36030 / 86400.0, 1e-12);
    EXPECT_EQ(ClockTimeOfDay(QString()), std::nullopt);
}
