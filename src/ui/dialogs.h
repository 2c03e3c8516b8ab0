#pragma once

#include <QString>

#include <chrono>
#include <functional>

class QWidget;

// The message boxes, prompts and questions that the shared helpers show. Each goes through a
// replaceable handler so tests (and scripted runs) can read and answer them; without a handler the
// ordinary Qt dialog is shown.

enum class MessageIcon { None, Information, Warning, Error };

struct DialogHandlers
{
    std::function<void(const QString& text, MessageIcon icon)> message;
    // The entered text, or the offered value when the prompt is cancelled.
    std::function<QString(const QString& caption, const QString& prompt, const QString& value)> input;
    // True only for Yes.
    std::function<bool(const QString& caption, const QString& text)> question;
};

// Installs handlers (an unset member keeps the dialog) and returns the ones they replace.
DialogHandlers SetDialogHandlers(DialogHandlers handlers);

// Installs handlers for the lifetime of the object.
class ScopedDialogHandlers
{
public:
    explicit ScopedDialogHandlers(DialogHandlers handlers) : previous_(SetDialogHandlers(std::move(handlers))) {}
    ~ScopedDialogHandlers() { SetDialogHandlers(std::move(previous_)); }
    ScopedDialogHandlers(const ScopedDialogHandlers&) = delete;
    ScopedDialogHandlers& operator=(const ScopedDialogHandlers&) = delete;

private:
    DialogHandlers previous_;
};

// A message box with an OK button.
void ShowMessageBox(const QString& text, MessageIcon icon = MessageIcon::None);

// A one-line input prompt; a cancelled prompt gives back `value`.
QString InputBox(const QString& caption, const QString& prompt, const QString& value);

// A Yes/No question. With an auto-close time above zero a question left unanswered that long
// closes itself and counts as not answered Yes.
bool AskYesNo(const QString& caption, const QString& text,
              std::chrono::milliseconds autoClose = std::chrono::milliseconds::zero());

// The time after which an unanswered question of the track map closes itself.
inline constexpr std::chrono::milliseconds kQuestionAutoClose{5000};

// Closes the window that waits for an answer: the application's active modal window, else
// `fallback`. Called when the auto-close time of a question has run out.
void AutoCloseTimerProc(QWidget* fallback);
