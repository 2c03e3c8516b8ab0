#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

// The message boxes, prompts and questions that the shared helpers show. Each goes through a
// replaceable handler so tests (and scripted runs) can read and answer them; without a handler the
// ordinary Qt dialog is shown.

enum class MessageIcon { None, Information, Warning, Error };

// The buttons of a question with a choice of answers. Abort stops what the question would start
// (a Yes/Abort confirmation: only Yes goes on). Ok confirms; Ignore goes on past a warning.
enum class DialogButton { Yes, No, Cancel, All, Abort, Ok, Ignore };

struct DialogHandlers
{
    std::function<void(const QString& text, MessageIcon icon)> message;
    // The entered text, or the offered value when the prompt is cancelled.
    std::function<QString(const QString& caption, const QString& prompt, const QString& value)> input;
    // True only for Yes.
    std::function<bool(const QString& caption, const QString& text)> question;
    // A question with the buttons given: the button pressed; `defaultButton` when the box was
    // closed without one (Escape or the window's close button give Cancel when it is offered).
    std::function<DialogButton(const QString& caption, const QString& text, const QList<DialogButton>& buttons,
                               DialogButton defaultButton)>
        choice = {};
    // A text input that may be cancelled: the entered text, or none. Unset: `input` answers it
    // (never cancelled) when set, else the dialog.
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& value)>
        inputQuery = {};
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

// The same prompt telling a cancelled one apart: none when it was cancelled.
std::optional<QString> InputQuery(const QString& caption, const QString& prompt, const QString& value);

// A Yes/No question. With an auto-close time above zero a question left unanswered that long
// closes itself and counts as not answered Yes.
bool AskYesNo(const QString& caption, const QString& text,
              std::chrono::milliseconds autoClose = std::chrono::milliseconds::zero());

// A question with the buttons given (in the order shown) and the default button (the one Enter
// presses). Closing the box without a button gives Cancel when it is offered, else Abort when it
// is offered, else the default.
DialogButton AskChoice(const QString& caption, const QString& text, const QList<DialogButton>& buttons,
                       DialogButton defaultButton);

// The questions, inputs and messages of core code (UserPrompts), answered by the dialogs above:
// a question's box closed without a button answers Cancel.
struct UserPrompts;
UserPrompts DialogUserPrompts();

// The time after which an unanswered question of the track map closes itself.
inline constexpr std::chrono::milliseconds kQuestionAutoClose{5000};

// Closes the window that waits for an answer: the application's active modal window, else
// `fallback`. Called when the auto-close time of a question has run out.
void AutoCloseTimerProc(QWidget* fallback);
