/*
 * Checks how prompts are answered with and without handlers. UserPrompts holds replaceable
 * functions for questions, inputs and the log; the ask functions call the matching handler, or
 * fall back to the default answer and write a log line when there is none.
 */
#include <gtest/gtest.h>

#include "shared/userprompts.h"

namespace {

TEST(UserPrompts, WithNoOneToAskAQuestionTakesItsDefaultAndIsLogged)
{
    QStringList log;
    UserPrompts prompts;
    prompts.log = [&](const QString& line) { log.append(line); };
    EXPECT_EQ(AskQuestion(prompts, QStringLiteral("New Session"), QStringLiteral("Clear?"), PromptButtons::YesNo,
                          PromptAnswer::Yes),
              PromptAnswer::Yes);
    EXPECT_FALSE(ConfirmYes(prompts, QStringLiteral("Filter"), QStringLiteral("Save?"), false));
    // The offered value "R" is not taken as an answer: without a handler the input is cancelled.
    EXPECT_FALSE(AskInput(prompts, QStringLiteral("Session Filter"), QStringLiteral("Session:"), QStringLiteral("R"))
                     .has_value());
    // The line break becomes a blank, so the message stays on one log line.
    ShowPromptMessage(prompts, QStringLiteral("Could not\ncreate"));
    EXPECT_EQ(log, (QStringList{"Question (no one to ask): New Session: Clear? - answered Yes",
                                "Question (no one to ask): Filter: Save? - answered No",
                                "Input (no one to ask): Session Filter: Session: - cancelled",
                                "Message (no one to show it to): Could not create"}));
}

TEST(UserPrompts, CancelIsNeverReadAsYes)
{
    UserPrompts prompts;
    prompts.question = [](const QString&, const QString&, PromptButtons) { return PromptAnswer::Cancel; };
    // The handler's Cancel wins over the default Yes, and ConfirmYes turns it into false.
    EXPECT_EQ(AskQuestion(prompts, QString(), QString(), PromptButtons::YesNo, PromptAnswer::Yes),
              PromptAnswer::Cancel);
    EXPECT_FALSE(ConfirmYes(prompts, QString(), QString(), true));
}

TEST(UserPrompts, HandlersGetTheTextsAndGiveTheAnswers)
{
    QString asked;
    UserPrompts prompts;
    prompts.question = [&](const QString& caption, const QString& text, PromptButtons) {
        asked = caption + QLatin1Char('|') + text;
        return PromptAnswer::Yes;
    };
    prompts.input = [](const QString&, const QString&, const QString& value) -> std::optional<QString> {
        return value + QStringLiteral("*");
    };
    EXPECT_TRUE(ConfirmYes(prompts, QStringLiteral("C"), QStringLiteral("T"), false));
    EXPECT_EQ(asked, "C|T");
    // The handler gets the last argument as value, so "R24" comes back as "R24*".
    EXPECT_EQ(AskInput(prompts, QString(), QString(), QStringLiteral("R24")), QStringLiteral("R24*"));
}

} // namespace
