#include "ui/pickdialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPrintDialog>

namespace {

PickDialogHandlers& InstalledPickHandlers()
{
    static PickDialogHandlers handlers;
    return handlers;
}

} // namespace

PickDialogHandlers SetPickDialogHandlers(PickDialogHandlers handlers)
{
    PickDialogHandlers previous = std::move(InstalledPickHandlers());
    InstalledPickHandlers() = std::move(handlers);
    return previous;
}

std::optional<QFont> PickFont(const QFont& initial, QWidget* parent)
{
    if (const auto& handler = InstalledPickHandlers().font)
        return handler(initial);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    return ok ? std::optional<QFont>(font) : std::nullopt;
}

std::optional<QColor> PickColour(const QColor& initial, QWidget* parent)
{
    if (const auto& handler = InstalledPickHandlers().colour)
        return handler(initial);
    const QColor colour = QColorDialog::getColor(initial, parent);
    return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}

QString PickFile(const FileDialogRequest& request, QWidget* parent)
{
    if (const auto& handler = InstalledPickHandlers().file)
        return handler(request);
    return ChooseFileWithDialog(parent, request);
}

bool PickPrinter(QPrinter& printer, QWidget* parent)
{
    if (const auto& handler = InstalledPickHandlers().print)
        return handler(printer);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString PickFolder(const QString& caption, const QString& start, QWidget* parent)
{
    if (const auto& handler = InstalledPickHandlers().folder)
        return handler(caption, start);
    return QFileDialog::getExistingDirectory(parent, caption, start);
}
