/*
 * Each picker first looks in one process-wide set of handlers and returns the handler's answer
 * when that member is set. Otherwise it opens a dialog, owned by QuestionOwner() when the caller
 * passes no parent. Installing a set hands back the former one, so a caller can restore it later.
 */
#include "ui/pickdialogs.h"

#include "ui/windowplacement.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPrintDialog>

namespace {

// The set is created on first use with its members unset, so dialogs appear until handlers are
// installed. It is returned by reference so that it can be replaced in place.
PickDialogHandlers& InstalledPickHandlers()
{
    static PickDialogHandlers handlers;
    return handlers;
}

} // namespace

PickDialogHandlers SetPickDialogHandlers(PickDialogHandlers handlers)
{
    // The old handlers must be moved out before the new ones go in, or there would be nothing left
    // to return.
    PickDialogHandlers previous = std::move(InstalledPickHandlers());
    InstalledPickHandlers() = std::move(handlers);
    return previous;
}

std::optional<QFont> PickFont(const QFont& initial, QWidget* parent)
{
    if (const auto& handler = InstalledPickHandlers().font)
        return handler(initial);
    QFontDialog dialog(initial, parent ? parent : QuestionOwner());
    RaiseAsQuestion(dialog);
    return dialog.exec() == QDialog::Accepted ? std::optional<QFont>(dialog.selectedFont()) : std::nullopt;
}

std::optional<QColor> PickColour(const QColor& initial, QWidget* parent)
{
    if (const auto& handler = InstalledPickHandlers().colour)
        return handler(initial);
    QColorDialog dialog(initial, parent ? parent : QuestionOwner());
    RaiseAsQuestion(dialog);
    // An accepted dialog with an invalid colour counts as cancelled, so a colour taken from the
    // dialog is valid.
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return std::nullopt;
    return dialog.selectedColor();
}

QString PickFile(const FileDialogRequest& request, QWidget* parent)
{
    if (const auto& handler = InstalledPickHandlers().file)
        return handler(request);
    return ChooseFileWithDialog(parent ? parent : QuestionOwner(), request);
}

bool PickPrinter(QPrinter& printer, QWidget* parent)
{
    if (const auto& handler = InstalledPickHandlers().print)
        return handler(printer);
    QPrintDialog dialog(&printer, parent ? parent : QuestionOwner());
    RaiseAsQuestion(dialog);
    return dialog.exec() == QDialog::Accepted;
}

QString PickFolder(const QString& caption, const QString& start, QWidget* parent)
{
    if (const auto& handler = InstalledPickHandlers().folder)
        return handler(caption, start);
    // This static call builds and runs its own dialog, so there is no dialog object here to pass
    // to RaiseAsQuestion.
    return QFileDialog::getExistingDirectory(parent ? parent : QuestionOwner(), caption, start);
}
