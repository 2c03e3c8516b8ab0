#include <gtest/gtest.h>

#include <chrono>

#include "ui/dialogs.h"

using namespace std::chrono_literals;

TEST(Dialogs, UnansweredQuestionClosesItselfAndIsNotYes)
{
    // The real dialog, left alone; it closes itself once its (here short) time has run out.
    EXPECT_FALSE(AskYesNo(QStringLiteral("Track"),
                          QStringLiteral("Track Definition found. Use supplied track definition?"), 1ms));
}

TEST(Dialogs, HandlersAnswerInsteadOfTheDialogs)
{
    QStringList shown;
    ScopedDialogHandlers answers({[&](const QString& text, MessageIcon) { shown.append(text); },
                                  [](const QString&, const QString&, const QString&) { return QStringLiteral("0.5"); },
                                  [](const QString&, const QString&) { return true; }});
    ShowMessageBox(QStringLiteral("Error Printing!"), MessageIcon::Error);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Error Printing!")});
    EXPECT_EQ(InputBox(QStringLiteral("Set Print Margins"), QStringLiteral("Top Margin (inches)"), QStringLiteral("0")),
              QStringLiteral("0.5"));
    EXPECT_TRUE(AskYesNo(QStringLiteral("Track"), QStringLiteral("Use it?"), kQuestionAutoClose));
}
