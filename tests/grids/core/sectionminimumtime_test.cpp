/*
 * Checks what a double click on a section cell does: it asks for a minimum time and stores it in
 * time units, recalculates optimal laps, or does nothing. The prompts are replaced by functions
 * that record their texts and return the prepared answer, so no dialog opens. A test sets the
 * answer before it clicks; an answer left empty stands for a cancelled prompt.
 */
#include "grids/core/sectionminimumtime.h"

#include "model/racemodel.h"
#include "shared/userprompts.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Sections S1 and S2 with minimum times of 9.876 s and 10 s, a time divisor of 10.
struct MinimumTimeWorld
{
    RaceModel model;
    UserPrompts prompts;
    std::optional<QString> answer;
    QString caption, prompt, preset, message;
    int dispatched = 0;

    MinimumTimeWorld()
    {
        for (const char* name : {"S1", "S2"}) {
            TSectionData data;
            data.Name = QString::fromLatin1(name);
            data.Kind = QStringLiteral("S");
            model.TrackModel.Sections.append(data);
            TSectionTimes minimum;
            minimum.SectionName = QString::fromLatin1(name);
            model.MinimumSectionTimes.append(minimum);
        }
        // At a divisor of 10 one second is 10000 units, so 98760 is 9.876 s.
        model.MinimumSectionTimes[0].SectionTime = 98760;
        model.MinimumSectionTimes[1].SectionTime = 100000;
        model.CurrentSession.TimeDivisor = 10;
        model.CurrentSession.TimeDigits = 3;
        // Both prompt functions hold this object's address, so a copy of the world would still
        // record into the first one.
        prompts.input = [this](const QString& c, const QString& p, const QString& value) {
            caption = c;
            prompt = p;
            preset = value;
            return answer;
        };
        prompts.message = [this](const QString& text, PromptMessageKind) { message = text; };
    }

    void DoubleClick(int column, int row, const char* title)
    {
        SetMinimumSectionTime(model, prompts, column, row, QString::fromUtf8(title), [this] { ++dispatched; });
    }
};

TEST(SectionMinimumTime, AnswerInSecondsIsStoredInTimeUnits)
{
    MinimumTimeWorld w;
    w.answer = QStringLiteral("12.5");
    w.DoubleClick(5, 1, "S1*");
    // The star is dropped from the caption and does not hinder finding S1, but the prompt text
    // keeps the title as given.
    EXPECT_EQ(w.caption, "Set Section Minimum Time for:S1");
    EXPECT_EQ(w.prompt, "Minimum Section Time for S1*");
    EXPECT_EQ(w.preset, "9.876");
    EXPECT_EQ(w.model.MinimumSectionTimes[0].SectionTime, 125000);
    EXPECT_EQ(w.dispatched, 1);
}

TEST(SectionMinimumTime, AnswerThatIsNoNumberLeavesTheMinimum)
{
    MinimumTimeWorld w;
    w.answer = QStringLiteral("fast");
    w.DoubleClick(6, 2, "S2");
    EXPECT_EQ(w.model.MinimumSectionTimes[1].SectionTime, 100000);
}

TEST(SectionMinimumTime, CancelStoresThePresetAgain)
{
    MinimumTimeWorld w;
    w.model.MinimumSectionTimes[0].SectionTime = 98764; // more precise than the preset's 3 decimals
    // No answer is set, so the preset counts as the input: 98764 is shown as 9.876, which reads
    // back as 98760.
    w.DoubleClick(5, 1, "S1");
    EXPECT_EQ(w.model.MinimumSectionTimes[0].SectionTime, 98760);
}

TEST(SectionMinimumTime, LabelCellsRecalculateTheOptimalLaps)
{
    MinimumTimeWorld w;
    // In column 2 the row decides how much is recalculated: row 1 leaves the competitors' laps
    // out, row 3 includes them.
    w.DoubleClick(2, 1, "Name");
    EXPECT_EQ(w.message, "Session and Class Optimal Lap updated.");
    w.DoubleClick(2, 3, "Name");
    EXPECT_EQ(w.message, "All Competitor, Session and Class Optimal Laps updated.");
    EXPECT_EQ(w.dispatched, 0);
}

TEST(SectionMinimumTime, OtherCellsDoNothing)
{
    MinimumTimeWorld w;
    w.answer = QStringLiteral("1");
    // Each click differs from one that works in a single point: the column, the row, or a title
    // that names no section.
    w.DoubleClick(3, 1, "S1");
    w.DoubleClick(5, 0, "S1");
    w.DoubleClick(5, 1, "Gap");
    // The preset is recorded whenever the prompt opens, so an empty one shows that it never did.
    EXPECT_TRUE(w.preset.isEmpty());
    EXPECT_EQ(w.model.MinimumSectionTimes[0].SectionTime, 98760);
}

} // namespace
