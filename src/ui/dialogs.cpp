/*
 * Shows messages, text prompts and questions, and lets installed handlers answer them in place of
 * Qt dialogs. Each call looks first in the one DialogHandlers set that the process shares, and
 * builds a modal box only when no handler fits. The boxes run their own event loop in exec(), so
 * the caller is held until there is an answer, while timers such as the auto-close one still fire.
 * DialogUserPrompts wraps these same functions for core code, so handlers installed here answer
 * its questions too.
 */
#include "ui/dialogs.h"

#include "shared/userprompts.h"
#include "ui/windowplacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

DialogHandlers& Handlers()
{
    static DialogHandlers handlers;
    return handlers;
}

QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

} // namespace

DialogHandlers SetDialogHandlers(DialogHandlers handlers)
{
    // The old set is moved out before the new one takes its place, so a caller can hand it back
    // later. Nested replacements must be undone in reverse order to end with the first set.
    DialogHandlers previous = std::move(Handlers());
    Handlers() = std::move(handlers);
    return previous;
}

void ShowMessageBox(const QString& text, MessageIcon icon)
{
    if (Handlers().message) {
        Handlers().message(text, icon);
        return;
    }
    QMessageBox box(ToQtIcon(icon), QApplication::applicationDisplayName(), text, QMessageBox::Ok, QuestionOwner());
    RaiseAsQuestion(box);
    box.exec();
}

QString InputBox(const QString& caption, const QString& prompt, const QString& value)
{
    // A handler for `inputQuery` takes precedence over one for `input`, as in InputQuery; a
    // cancelled query falls back to the offered value.
    if (Handlers().input && !Handlers().inputQuery)
        return Handlers().input(caption, prompt, value);
    return InputQuery(caption, prompt, value).value_or(value);
}

std::optional<QString> InputQuery(const QString& caption, const QString& prompt, const QString& value)
{
    if (Handlers().inputQuery)
        return Handlers().inputQuery(caption, prompt, value);
    if (Handlers().input)
        return Handlers().input(caption, prompt, value);
    QInputDialog dialog(QuestionOwner());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setInputMode(QInputDialog::TextInput);
    RaiseAsQuestion(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

bool AskYesNo(const QString& caption, const QString& text, std::chrono::milliseconds autoClose)
{
    // The handler gets no auto-close time, so it has to answer by itself.
    if (Handlers().question)
        return Handlers().question(caption, text);
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QuestionOwner());
    RaiseAsQuestion(box);
    QTimer closer;
    if (autoClose > std::chrono::milliseconds::zero()) {
        // The timer fires inside exec(). With a time of zero or less it is not started and the
        // question waits without limit.
        QPointer<QMessageBox> guard(&box);
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, &box, [guard] { AutoCloseTimerProc(guard.data()); });
        closer.start(autoClose);
    }
    const int answer = box.exec();
    closer.stop();
    // Only a pressed Yes is true; No, closing the box and running out of time all give false.
    return answer == QMessageBox::Yes;
}

DialogButton AskChoice(const QString& caption, const QString& text, const QList<DialogButton>& buttons,
                       DialogButton defaultButton)
{
    if (Handlers().choice)
        return Handlers().choice(caption, text, buttons, defaultButton);
    // Maps each choice to a Qt standard button, which serves both to add the button and to find it
    // again after the box has closed. All borrows YesToAll and gets its own label below.
    auto standard = [](DialogButton button) {
        switch (button) {
        case DialogButton::Yes:
            return QMessageBox::Yes;
        case DialogButton::No:
            return QMessageBox::No;
        case DialogButton::Cancel:
            return QMessageBox::Cancel;
        case DialogButton::All:
            return QMessageBox::YesToAll;
        case DialogButton::Abort:
            return QMessageBox::Abort;
        case DialogButton::Ok:
            return QMessageBox::Ok;
        case DialogButton::Ignore:
            return QMessageBox::Ignore;
        }
        return QMessageBox::NoButton;
    };
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, QuestionOwner());
    RaiseAsQuestion(box);
    for (DialogButton button : buttons) {
        QAbstractButton* shown = box.addButton(standard(button));
        if (button == DialogButton::All)
            shown->setText(QStringLiteral("All"));
    }
    // The buttons have to be in the box by now, as the default is looked up among them.
    box.setDefaultButton(standard(defaultButton));
    box.exec();
    // Null when the box ended without a button. The result is then Cancel if offered, else Abort,
    // else the default: for Yes and Abort with default Yes it is Abort.
    const QAbstractButton* pressed = box.clickedButton();
    for (DialogButton button : buttons)
        if (pressed && pressed == box.button(standard(button)))
            return button;
    for (DialogButton closing : {DialogButton::Cancel, DialogButton::Abort})
        if (buttons.contains(closing))
            return closing;
    return defaultButton;
}

void AutoCloseTimerProc(QWidget* fallback)
{
    // The active modal window goes first, so a dialog opened on top of the question is the one
    // closed. The fallback may be null, and with neither window nothing happens.
    QWidget* waiting = QApplication::activeModalWidget();
    if (!waiting)
        waiting = fallback;
    if (!waiting || waiting->close())
        return;
    // A dialog that refuses to close (a message box without an escape button) is rejected.
    if (auto* dialog = qobject_cast<QDialog*>(waiting))
        dialog->reject();
}

UserPrompts DialogUserPrompts()
{
    UserPrompts prompts;
    prompts.question = [](const QString& caption, const QString& text, PromptButtons buttons) {
        QList<DialogButton> shown{DialogButton::Yes,
                                  buttons == PromptButtons::YesAbort ? DialogButton::Abort : DialogButton::No};
        if (buttons == PromptButtons::YesNoCancel)
            shown.append(DialogButton::Cancel);
        // Cancel is passed as default even when the box has no such button; AskChoice can still
        // return it. No and Abort both come back as PromptAnswer::No, so the caller sees one
        // refusal whichever button was shown.
        switch (AskChoice(caption, text, shown, DialogButton::Cancel)) {
        case DialogButton::Yes:
            return PromptAnswer::Yes;
        case DialogButton::No:
        case DialogButton::Abort:
            return PromptAnswer::No;
        case DialogButton::Cancel:
        case DialogButton::All:
        case DialogButton::Ok:
        case DialogButton::Ignore:
            break;
        }
        return PromptAnswer::Cancel;
    };
    prompts.timedQuestion = [](const QString& caption, const QString& text, std::chrono::milliseconds autoClose) {
        // A timed question has just two outcomes: running out of time counts as No, not as Cancel.
        return AskYesNo(caption, text, autoClose) ? PromptAnswer::Yes : PromptAnswer::No;
    };
    prompts.input = [](const QString& caption, const QString& prompt, const QString& value) {
        return InputQuery(caption, prompt, value);
    };
    prompts.message = [](const QString& text, PromptMessageKind kind) {
        switch (kind) {
        case PromptMessageKind::Information:
            ShowMessageBox(text, MessageIcon::Information);
            return;
        case PromptMessageKind::Warning:
            ShowMessageBox(text, MessageIcon::Warning);
            return;
        case PromptMessageKind::Error:
            ShowMessageBox(text, MessageIcon::Error);
            return;
        }
    };
    return prompts;
}
