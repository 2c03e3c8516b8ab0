#pragma once

// The font, colour, file and print dialogs of the program's commands. Each goes through a
// replaceable handler so tests (and scripted runs) can answer them; without a handler the dialog is
// shown.

#include "ui/filedialogtypes.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

struct PickDialogHandlers
{
    // The chosen font, or none when the dialog was cancelled.
    std::function<std::optional<QFont>(const QFont& initial)> font;
    // The chosen colour (solid colours, any colour), or none when cancelled.
    std::function<std::optional<QColor>(const QColor& initial)> colour;
    // The chosen file, or empty when cancelled (unset: ChooseFileWithDialog).
    std::function<QString(const FileDialogRequest& request)> file;
    // Sets up the printer (the print dialog); false when cancelled.
    std::function<bool(QPrinter& printer)> print;
    // The chosen folder, or empty when cancelled (unset: the folder dialog opening on `start`).
    std::function<QString(const QString& caption, const QString& start)> folder = {};
};

// Installs handlers (an unset member keeps the dialog) and returns the ones they replace.
PickDialogHandlers SetPickDialogHandlers(PickDialogHandlers handlers);

class ScopedPickDialogHandlers
{
public:
    explicit ScopedPickDialogHandlers(PickDialogHandlers handlers)
        : previous_(SetPickDialogHandlers(std::move(handlers)))
    {
    }
    ~ScopedPickDialogHandlers() { SetPickDialogHandlers(std::move(previous_)); }
    ScopedPickDialogHandlers(const ScopedPickDialogHandlers&) = delete;
    ScopedPickDialogHandlers& operator=(const ScopedPickDialogHandlers&) = delete;

private:
    PickDialogHandlers previous_;
};

std::optional<QFont> PickFont(const QFont& initial, QWidget* parent);
std::optional<QColor> PickColour(const QColor& initial, QWidget* parent);
QString PickFile(const FileDialogRequest& request, QWidget* parent);
bool PickPrinter(QPrinter& printer, QWidget* parent);
QString PickFolder(const QString& caption, const QString& start, QWidget* parent);
