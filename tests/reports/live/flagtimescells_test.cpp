/*
 * Checks the functions that turn a flag-times record into grid cells: row colour from the track
 * status, field kind from name and declared type, cell text, and default column width. Each test
 * passes plain values and compares the result, so no grid or database is needed. Name and kind act
 * together: a Float prints as a decimal for one field and as a time for another.
 */
#include <gtest/gtest.h>

#include "reports/live/core/flagtimescells.h"
#include "shared/colours.h"
#include "shared/sysinfo.h"

namespace {

TEST(FlagTimesCells, RowColourFollowsTheTrackStatusWordOrCapitalLetter)
{
    const uint32_t lime = RgbColour(0, 255, 0);
    const uint32_t yellow = RgbColour(255, 255, 0);
    const uint32_t red = RgbColour(255, 0, 0);
    // A whole word matches in any case, a single letter only as a capital, and a longer word such
    // as "GREENISH" not at all; nullopt means the status gives no colour.
    const struct
    {
        const char* status;
        std::optional<uint32_t> colour;
    } cases[] = {
        {"GREEN", lime},
        {"green", lime},
        {"GrEeN", lime},
        {"G", lime},
        {"g", std::nullopt},
        {"Y", yellow},
        {"yellow", yellow},
        {"R", red},
        {"RED", red},
        {"r", std::nullopt},
        {"K", std::nullopt},
        {"", std::nullopt},
        {"GREENISH", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlagTimesStatusColour(QString::fromLatin1(c.status)), c.colour) << c.status;
}

TEST(FlagTimesCells, CellTextsFollowTheFieldType)
{
    const auto text = [](const char* field, FlagTimesFieldKind kind, const QVariant& value, int divisor = 1) {
        return FlagTimesCellText(QString::fromLatin1(field), kind, value, divisor);
    };
    using K = FlagTimesFieldKind;
    // A zero average is left blank, just like a null one.
    EXPECT_EQ(text("AverageSpeed", K::Float, 0.0), "");
    EXPECT_EQ(text("AverageSpeed", K::Float, QVariant()), "");
    EXPECT_EQ(text("AverageSpeed", K::Float, 95.5), "95.500");
    // 3725400 ms is 3725.4 s, shown as 1:02:05 with the fraction dropped; a tenfold value with
    // divisor 10 gives the same text.
    EXPECT_EQ(text("ElapsedTime", K::Float, 3725400.0), "1:02:05");
    EXPECT_EQ(text("ElapsedTime", K::Float, 37254000.0, 10), "1:02:05");
    // Duration is already in seconds, so it is not scaled down by 1000.
    EXPECT_EQ(text("Duration", K::Float, 65.0), "1:05");
    // Integer times are in time units: milliseconds times the divisor.
    EXPECT_EQ(text("GreenTime", K::Integer, 125000), "2:05");
    EXPECT_EQ(text("GreenTime", K::Integer, 1250000, 10), "2:05");
    EXPECT_EQ(text("GreenLaps", K::Integer, 12), "12");
    // A null text gives one space, not an empty string.
    EXPECT_EQ(text("Leader", K::Text, QVariant()), " ");
    EXPECT_EQ(text("Leader", K::Text, QStringLiteral("12")), "12");
    EXPECT_EQ(text("IDX", K::Other, 4), "");
    EXPECT_FALSE(text("TOD", K::DateTime, 45437.5).isEmpty());
    const QDateTime noon(QDate(2024, 5, 26), QTime(12, 0));
    EXPECT_EQ(FlagTimesDateTime(DateTimeValue(noon)), noon);
}

TEST(FlagTimesCells, ResetColumnsHidesTheRowNumberAndSessionAndGivesCommentRoom)
{
    const auto width = [](const char* field) {
        // Counting characters instead of pixels keeps the widths independent of fonts: ElapsedTime
        // has 11 characters and gets 22, Comment has 7 and gets 35.
        return FlagTimesColumnWidth(QString::fromLatin1(field), [](const QString& text) { return int(text.size()); });
    };
    EXPECT_EQ(width("IDX"), 0);
    EXPECT_EQ(width("SessionCode"), 0);
    EXPECT_EQ(width("Comment"), 35);
    EXPECT_EQ(width("ElapsedTime"), 22);
    EXPECT_EQ(width("GreenLaps"), 18);
    // The name overrides the declared type here: an INTEGER field called IDX becomes Other, the
    // kind whose text is blank above.
    EXPECT_EQ(FlagTimesKindOf(QStringLiteral("IDX"), QStringLiteral("INTEGER")), FlagTimesFieldKind::Other);
    EXPECT_EQ(FlagTimesKindOf(QStringLiteral("TOD"), QStringLiteral("DATETIME")), FlagTimesFieldKind::DateTime);
    EXPECT_EQ(FlagTimesKindOf(QStringLiteral("Comment"), QStringLiteral("VARCHAR(80)")), FlagTimesFieldKind::Text);
    EXPECT_EQ(FlagTimesKindOf(QStringLiteral("Duration"), QStringLiteral("DOUBLE")), FlagTimesFieldKind::Float);
}

} // namespace
