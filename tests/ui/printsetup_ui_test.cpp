/*
 * Drives the margin prompts with scripted answers and checks which fields of the global
 * PrintMargins change. Each test saves that global and restores it at the end, as the whole
 * process shares it.
 */
#include <gtest/gtest.h>

#include "shared/printmargins.h"
#include "ui/dialogs.h"
#include "ui/printsetup.h"

TEST(PrintSetup, MarginPromptsStopAtAnAnswerThatIsNoNumber)
{
    const TPrintMargins saved = PrintMargins;
    PrintMargins = {0.1, 0.2, 0.3, 0.4};
    QStringList prompts;
    // Prompting ends at the third answer, so "9" is not taken. The two accepted values stay, while
    // Bottom keeps 0.3 and Right keeps 0.4.
    QStringList answers = {QStringLiteral("0.5"), QStringLiteral("0.25"), QStringLiteral("wide"), QStringLiteral("9")};
    ScopedDialogHandlers handlers({{},
                                   [&](const QString& caption, const QString& prompt, const QString&) {
                                       EXPECT_EQ(caption, QStringLiteral("Set Print Margins"));
                                       prompts.append(prompt);
                                       return answers.takeFirst();
                                   },
                                   {}});
    SetPrintMargins();
    EXPECT_EQ(prompts, QStringList({"Top Margin (inches)", "Left Margin (inches)", "Bottom Margin (inches)"}));
    EXPECT_EQ(PrintMargins.Top, 0.5);
    EXPECT_EQ(PrintMargins.Left, 0.25);
    EXPECT_EQ(PrintMargins.Bottom, 0.3);
    EXPECT_EQ(PrintMargins.Right, 0.4);
    PrintMargins = saved;
}

TEST(PrintSetup, CancelledPromptsKeepTheMargins)
{
    const TPrintMargins saved = PrintMargins;
    PrintMargins = {0.1, 0.2, 0.3, 0.4};
    // Handing back the offered value acts as a cancel here.
    ScopedDialogHandlers handlers({{}, [](const QString&, const QString&, const QString& value) { return value; }, {}});
    SetPrintMargins();
    EXPECT_DOUBLE_EQ(PrintMargins.Top, 0.1);
    EXPECT_DOUBLE_EQ(PrintMargins.Right, 0.4);
    PrintMargins = saved;
}
