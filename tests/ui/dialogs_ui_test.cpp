/*
 * Exercises the dialog functions in two ways: with real Qt message boxes, which block in their own
 * event loop until a button, a close or a timeout ends them, and with handlers that answer at once
 * in their place. ScopedDialogHandlers installs the handlers for the length of a test. The prompts
 * from DialogUserPrompts reach those same handlers, so one set of lambdas observes both layers.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "shared/userprompts.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace std::chrono_literals;

TEST(Dialogs, UnansweredQuestionClosesItselfAndIsNotYes)
{
    // The real dialog, left alone; it closes itself once its (here short) time has run out.
    EXPECT_FALSE(AskYesNo(QStringLiteral("Track"),
                          QStringLiteral("Track Definition found. Use supplied track definition?"), 1ms));
}

TEST(Dialogs, HandlersAnswerInsteadOfTheDialogs)
{
    // Declared before the handlers because the message lambda refers to it.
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

TEST(Dialogs, CorePromptsGoThroughTheDialogsAndTellCancelApart)
{
    QList<std::pair<QString, MessageIcon>> shown;
    QList<QList<DialogButton>> offered;
    // The handlers hold references to this local and the next, so assigning to them later changes
    // the following answer without installing new handlers.
    std::optional<QString> typed;
    DialogButton pressed = DialogButton::Yes;
    DialogHandlers handlers;
    handlers.message = [&](const QString& text, MessageIcon icon) { shown.append({text, icon}); };
    handlers.choice = [&](const QString&, const QString&, const QList<DialogButton>& buttons, DialogButton) {
        offered.append(buttons);
        return pressed;
    };
    handlers.inputQuery = [&](const QString&, const QString&, const QString&) { return typed; };
    ScopedDialogHandlers scoped(std::move(handlers));
    const UserPrompts prompts = DialogUserPrompts();

    struct Case
    {
        PromptButtons buttons;
        DialogButton pressed;
        PromptAnswer answer;
    };
    // Abort comes back as No, while Cancel keeps its own answer. The Yes and Cancel rows also show
    // that the pressed button wins over the default of No passed below.
    const Case cases[] = {
        {PromptButtons::YesNo, DialogButton::Yes, PromptAnswer::Yes},
        {PromptButtons::YesNo, DialogButton::No, PromptAnswer::No},
        {PromptButtons::YesNoCancel, DialogButton::Cancel, PromptAnswer::Cancel},
        {PromptButtons::YesAbort, DialogButton::Abort, PromptAnswer::No},
    };
    for (const Case& c : cases) {
        pressed = c.pressed;
        EXPECT_EQ(AskQuestion(prompts, "Replay", "New session?", c.buttons, PromptAnswer::No), c.answer);
    }
    // One entry per case, in case order; a wrong size must stop the test before the indexing
    // below.
    ASSERT_EQ(offered.size(), 4);
    EXPECT_EQ(offered[0], (QList<DialogButton>{DialogButton::Yes, DialogButton::No}));
    EXPECT_EQ(offered[2], (QList<DialogButton>{DialogButton::Yes, DialogButton::No, DialogButton::Cancel}));
    EXPECT_EQ(offered[3], (QList<DialogButton>{DialogButton::Yes, DialogButton::Abort}));

    // An empty optional stands for a cancelled input. AskInput passes it on, whereas InputBox
    // returns its default, R1, so its caller cannot tell cancelling from accepting the default.
    typed = std::nullopt;
    EXPECT_EQ(AskInput(prompts, "Filter", "Only process data for session:", "R1"), std::nullopt);
    EXPECT_EQ(InputBox("Filter", "Only process data for session:", "R1"), "R1");
    typed = QStringLiteral("Q2");
    EXPECT_EQ(AskInput(prompts, "Filter", "Only process data for session:", "R1"), QStringLiteral("Q2"));

    ShowPromptMessage(prompts, "Unable to open file:", PromptMessageKind::Error);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().second, MessageIcon::Error);
}

// A Yes/Abort confirmation in the real box: the pressed button, and Abort for a box closed
// without one.
TEST(Dialogs, AYesAbortConfirmationAnswersThePressedButtonAndAbortWhenClosed)
{
    struct Case
    {
        const char* name;
        std::optional<QMessageBox::StandardButton> press; // none: the box is closed
        DialogButton answer;
    };
    const Case cases[] = {
        {"yes", QMessageBox::Yes, DialogButton::Yes},
        {"abort", QMessageBox::Abort, DialogButton::Abort},
        {"closed", std::nullopt, DialogButton::Abort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued first because AskChoice does not return until the box ends; the timer then fires
        // inside the box's own event loop. The lambda copies press, so it does not depend on the
        // loop variable.
        QTimer::singleShot(0, [press = c.press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failure here returns from the lambda only, not from the test.
            ASSERT_TRUE(box);
            EXPECT_TRUE(box->button(QMessageBox::Abort));
            if (press)
                box->button(*press)->click();
            else
                box->close();
        });
        // The default button is Yes, so the closed case shows that Abort comes from closing the
        // box and not from the default.
        EXPECT_EQ(AskChoice(QStringLiteral("Corvalo"), QStringLiteral("Hide Car 7?"),
                            {DialogButton::Yes, DialogButton::Abort}, DialogButton::Yes),
                  c.answer);
    }
}
