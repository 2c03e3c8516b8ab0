/*
 * Puts questions, text inputs and messages to whichever handlers the caller has set in
 * UserPrompts, and writes a log line in place of a handler that is unset. The question functions
 * share one fallback, which logs the default answer and returns it, so callers go on the same way
 * with or without a user. Nothing is kept between calls.
 */
#include "shared/userprompts.h"

#include <QDebug>

namespace {

void Log(const UserPrompts& prompts, const QString& line)
{
    // noquote() keeps qInfo() from putting the line in quotes and escaping its characters.
    if (prompts.log)
        prompts.log(line);
    else
        qInfo().noquote() << line;
}

// A text on one line of the log.
QString OneLine(QString text)
{
    // The pair goes first: "a\r\nb" becomes "a b", while replacing the single characters first
    // would leave two spaces.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

QString PromptAnswerText(PromptAnswer answer)
{
    switch (answer) {
    case PromptAnswer::Yes:
        return QStringLiteral("Yes");
    case PromptAnswer::No:
        return QStringLiteral("No");
    case PromptAnswer::Cancel:
        // Cancel leaves the switch and shares the final return, so a value outside the enumeration
        // also reads "Cancel".
        break;
    }
    return QStringLiteral("Cancel");
}

namespace {

// A question with no one to ask: the default answer, logged.
PromptAnswer Unanswered(const UserPrompts& prompts, const QString& caption, const QString& text,
                        PromptAnswer defaultAnswer)
{
    Log(prompts, QStringLiteral("Question (no one to ask): ") + OneLine(caption) + QStringLiteral(": ") +
                     OneLine(text) + QStringLiteral(" - answered ") + PromptAnswerText(defaultAnswer));
    return defaultAnswer;
}

} // namespace

PromptAnswer AskQuestion(const UserPrompts& prompts, const QString& caption, const QString& text, PromptButtons buttons,
                         PromptAnswer defaultAnswer)
{
    if (prompts.question)
        return prompts.question(caption, text, buttons);
    return Unanswered(prompts, caption, text, defaultAnswer);
}

PromptAnswer AskTimedQuestion(const UserPrompts& prompts, const QString& caption, const QString& text,
                              std::chrono::milliseconds autoClose, PromptAnswer defaultAnswer)
{
    // Only the timed handler counts here: a set `question` handler does not stand in for it.
    // Without one the default answer returns at once, with no wait for `autoClose`.
    if (prompts.timedQuestion)
        return prompts.timedQuestion(caption, text, autoClose);
    return Unanswered(prompts, caption, text, defaultAnswer);
}

bool ConfirmYes(const UserPrompts& prompts, const QString& caption, const QString& text, bool defaultYes,
                PromptButtons buttons)
{
    // `defaultYes` matters only when no question handler is set; a handler's answer is compared as
    // it comes.
    return AskQuestion(prompts, caption, text, buttons, defaultYes ? PromptAnswer::Yes : PromptAnswer::No) ==
           PromptAnswer::Yes;
}

std::optional<QString> AskInput(const UserPrompts& prompts, const QString& caption, const QString& prompt,
                                const QString& value)
{
    if (prompts.input)
        return prompts.input(caption, prompt, value);
    Log(prompts, QStringLiteral("Input (no one to ask): ") + OneLine(caption) + QStringLiteral(": ") + OneLine(prompt) +
                     QStringLiteral(" - cancelled"));
    return std::nullopt;
}

void ShowPromptMessage(const UserPrompts& prompts, const QString& text, PromptMessageKind kind)
{
    if (prompts.message) {
        prompts.message(text, kind);
        return;
    }
    // The logged line does not carry `kind`, so an error and an information read alike there.
    Log(prompts, QStringLiteral("Message (no one to show it to): ") + OneLine(text));
}
