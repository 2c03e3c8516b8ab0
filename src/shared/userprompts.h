#pragma once

// Questions, text inputs and messages that core code puts to the user. Core code never opens a
// window: it calls the functions below with a UserPrompts that the main window fills from its
// dialogs (and tests fill with scripted answers). A member left unset means there is no one to
// ask (a headless run such as replaystat): a question then takes the default answer its caller
// names, an input counts as cancelled, a message is only logged; each such question and answer
// is written to the prompts' log line by line.
//
// Answers: Yes, No or Cancel. Cancel means the user closed the box without answering; it is never
// read as Yes or as No, and each caller says what it does then (usually: the safe choice that
// changes no stored data).

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

enum class PromptAnswer { Yes, No, Cancel };
// YesAbort: a confirmation whose second button is "Abort"; Abort answers No.
enum class PromptButtons { YesNo, YesNoCancel, YesAbort };
enum class PromptMessageKind { Information, Warning, Error };

struct UserPrompts
{
    // Shows the question with the buttons and returns the answer; Cancel when the box was closed.
    std::function<PromptAnswer(const QString& caption, const QString& text, PromptButtons buttons)> question;
    // Shows a Yes/No question that closes itself after `autoClose` when left unanswered (which
    // answers No); Yes or No.
    std::function<PromptAnswer(const QString& caption, const QString& text, std::chrono::milliseconds autoClose)>
        timedQuestion;
    // Shows a one-line input pre-filled with `value`; the entered text, or none when cancelled.
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& value)> input;
    // Shows a message with an OK button.
    std::function<void(const QString& text, PromptMessageKind kind)> message;
    // Receives one line for every prompt that found no handler (the input loop points it at the
    // race model's debug log); unset: the lines go to Qt's informational log.
    std::function<void(const QString& line)> log;
};

// Asks the question; without a question handler `defaultAnswer` is taken and logged.
PromptAnswer AskQuestion(const UserPrompts& prompts, const QString& caption, const QString& text, PromptButtons buttons,
                         PromptAnswer defaultAnswer);

// Asks a Yes/No question that closes itself after `autoClose` as No; without a handler for it
// `defaultAnswer` is taken and logged.
PromptAnswer AskTimedQuestion(const UserPrompts& prompts, const QString& caption, const QString& text,
                              std::chrono::milliseconds autoClose, PromptAnswer defaultAnswer);

// True only when the question was answered Yes (No, Abort and Cancel give false).
bool ConfirmYes(const UserPrompts& prompts, const QString& caption, const QString& text, bool defaultYes,
                PromptButtons buttons = PromptButtons::YesNo);

// Asks for a text; none when the input was cancelled or there is no one to ask (logged).
std::optional<QString> AskInput(const UserPrompts& prompts, const QString& caption, const QString& prompt,
                                const QString& value);

// Shows the message; without a message handler it is only logged.
void ShowPromptMessage(const UserPrompts& prompts, const QString& text,
                       PromptMessageKind kind = PromptMessageKind::Information);

// "Yes", "No" or "Cancel".
QString PromptAnswerText(PromptAnswer answer);
