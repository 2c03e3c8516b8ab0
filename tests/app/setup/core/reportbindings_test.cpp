#include "app/setup/core/reportbindings.h"
#include "app/setup/core/setupbindings.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

const ReportList& ReportListNamed(const char* control)
{
    for (const ReportList& list : ReportLists())
        if (std::string(list.control) == control)
            return list;
    throw std::runtime_error(control);
}

QStringList ReportEntryTexts(const QList<ReportListEntry>& entries)
{
    QStringList texts;
    for (const ReportListEntry& entry : entries)
        texts << entry.text + (entry.checked ? QStringLiteral("+") : QStringLiteral("-"));
    return texts;
}

} // namespace

TEST(ReportBindings, EveryControlNameIsUniqueAndEveryPageHasItsSubTab)
{
    std::set<std::string> names;
    for (const ReportPageInfo& info : ReportPages()) {
        EXPECT_TRUE(names.insert(info.tab).second) << info.tab;
        EXPECT_EQ(&ReportPageOf(info.page), &info);
        for (const char* button : info.buttons)
            if (*button) {
                EXPECT_TRUE(names.insert(button).second) << button;
            }
    }
    for (const ReportBox& box : ReportBoxes())
        EXPECT_TRUE(names.insert(box.control).second) << box.control;
    for (const ReportList& list : ReportLists())
        EXPECT_TRUE(names.insert(list.control).second) << list.control;
    for (const ReportEdit& edit : ReportEdits())
        EXPECT_TRUE(names.insert(edit.control).second) << edit.control;
    // The dialog's hint lookup reaches the report controls, leading and trailing blanks kept.
    EXPECT_STREQ(SetupHint("ckF9ShowDetails"), "Show line crossing details ");
    EXPECT_STREQ(SetupHint("ckF3ShowAverages"), "Show Averages Summary Table ");
    EXPECT_EQ(SetupHint("ckF1ShowByDrivers"), nullptr);
}

TEST(ReportBindings, ListsOnlyGrowAndTakeTheItemsStates)
{
    const struct
    {
        const char* list;
        QList<ReportListEntry> before;
        QList<ReportListEntry> items;
        QStringList after;
    } cases[] = {
        // An empty class caption is "N/A" on F1; empty ratings are "Not Rated".
        {"lstF1Classes", {}, {{"GTD", true}, {"", false}}, {"GTD+", "N/A-"}},
        {"lstF1DriverRatings", {}, {{"", true}, {"Gold", false}}, {"Not Rated+", "Gold-"}},
        // F3 and the driver reports take the caption as it is.
        {"lstF3Classes", {}, {{"", true}}, {"+"}},
        // The Stints ratings trim, so a blank rating is "Not Rated" once.
        {"lstStintsRatings", {}, {{"  ", true}, {"", true}, {" Gold ", false}}, {"Not Rated+", "Gold-"}},
        // A duplicate differing in case is one entry; an entry whose item is gone stays.
        {"lstF2Classes",
         {{"GTLM", true}, {"LMP2", false}},
         {{"lmp2", true}, {"P&&1", true}},
         {"GTLM+", "LMP2+", "P&1+"}},
    };
    for (const auto& c : cases) {
        QList<ReportListEntry> entries = c.before;
        MergeReportList(entries, ReportListNamed(c.list), c.items);
        EXPECT_EQ(ReportEntryTexts(entries), c.after) << c.list;
    }
}

TEST(ReportBindings, EntriesFindTheirItemsWithoutCaseAndAccelerators)
{
    const ReportList& ratings = ReportListNamed("lstDriverPerformanceRatings");
    EXPECT_TRUE(ReportCaptionMatches(ratings, QString(), QStringLiteral("Not Rated")));
    EXPECT_TRUE(ReportCaptionMatches(ratings, QStringLiteral("&Gold"), QStringLiteral("gold")));
    EXPECT_FALSE(ReportCaptionMatches(ratings, QStringLiteral("Silver"), QStringLiteral("gold")));
    // A class list has no "Not Rated": an "N/A" entry names a class called so, not the empty one.
    const ReportList& classes = ReportListNamed("lstF1Classes");
    EXPECT_FALSE(ReportCaptionMatches(classes, QString(), QStringLiteral("N/A")));
    EXPECT_TRUE(ReportCaptionMatches(classes, QStringLiteral("P&&1"), QStringLiteral("p&1")));
    EXPECT_TRUE(IsFixedSubMenuItem(QStringLiteral("mnuAllRatings")));
    EXPECT_FALSE(IsFixedSubMenuItem(QStringLiteral("mnuGTD")));
}
