/*
 * Checks the text conversions behind the average-count prompt and the static menu tables of the
 * analysis windows, without starting the program.
 */
#include <gtest/gtest.h>

#include "reports/analyses/core/analysismenus.h"

TEST(AverageCount, AnswersAreCountsOrPercentagesAndShownSo)
{
    // A percentage becomes a fraction and a plain number stays a count. Negative numbers parse as
    // they are, so rejecting them is left to the caller.
    const struct
    {
        const char* answer;
        std::optional<double> count;
    } answers[] = {
        {"50%", 0.5}, {" 25 % ", 0.25}, {"7", 7.0}, {"-3", -3.0}, {"1", 1.0}, {"abc", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : answers)
        EXPECT_EQ(ParseAverageCount(QString::fromLatin1(c.answer)), c.count) << c.answer;

    const struct
    {
        // 1 is both one lap time and 100%, and is shown as the percentage. Counts above 1 are
        // rounded, so 2.6 shows as "3".
        double count;
        const char* shown;
    } shown[] = {{0.5, "50%"}, {1, "100%"}, {0, "0"}, {7, "7"}, {2.6, "3"}};
    for (const auto& c : shown)
        EXPECT_EQ(AverageCountText(c.count), QString::fromLatin1(c.shown)) << c.count;
}

TEST(AnalysisMenus, EveryOptionOfAWindowHasAKeyOfItsOwn)
{
    for (const char* window : {"F1", "F2", "F3", "F4"}) {
        QStringList names;
        // Lower-casing makes two names that differ only in case count as duplicates.
        for (const AnalysisMenuItem& item : AnalysisMenuItems(QString::fromLatin1(window)))
            if (item.kind != AnalysisMenuItem::Kind::Separator)
                names.append(QString::fromLatin1(item.name).toLower());
        const qsizetype count = names.size();
        names.removeDuplicates();
        EXPECT_EQ(names.size(), count) << window;
    }
    // An unknown window name gives an empty table.
    EXPECT_TRUE(AnalysisMenuItems(u"F5").empty());
}
