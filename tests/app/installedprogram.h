#pragma once

// The started program with every window part installed and scripted font and colour dialogs, for
// tests of the commands and dialogs that pick a font or a colour.

#include "app/core/windowregistry.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/windowset.h"
#include "ui/pickdialogs.h"

#include <QColor>
#include <QFont>

#include <optional>
#include <utility>

// Empties the window factories the installed parts registered, so the next test starts clean.
struct InstalledFactoriesReset
{
    ~InstalledFactoriesReset() { WindowSet::ClearFactories(); }
};

// Scripted font and colour dialogs: each answer is used once, none left cancels.
struct ScriptedPicks
{
    std::optional<QFont> font;
    std::optional<QColor> colour;
    int opened = 0;

    PickDialogHandlers Handlers()
    {
        PickDialogHandlers handlers;
        handlers.font = [this](const QFont&) {
            ++opened;
            return std::exchange(font, std::nullopt);
        };
        handlers.colour = [this](const QColor&) {
            ++opened;
            return std::exchange(colour, std::nullopt);
        };
        return handlers;
    }
};

struct InstalledProgram
{
    InstalledFactoriesReset factories;
    ScriptedPicks picks;
    ScopedPickDialogHandlers scoped{picks.Handlers()};
    ProgramKit kit{QStringList{QStringLiteral("-offline")}};

    bool Start()
    {
        return kit.Start([this](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); });
    }
    TfrmMain& Main() { return *kit.main; }
};
