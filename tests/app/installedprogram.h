#pragma once

// The started program with every window part installed and scripted font and colour dialogs, for
// tests of the commands and dialogs that pick a font or a colour.

#include "app/core/windowregistry.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/windowset.h"
#include "racefeedgen/racefeedgenerator.h"
#include "ui/pickdialogs.h"

#include <QApplication>
#include <QColor>
#include <QDeadlineTimer>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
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
    // `programFile`: the program file of an earlier program to start again in its folder (that
    // program must outlive this one); empty: a program of its own.
    explicit InstalledProgram(const QString& programFile = QString())
        : kit(QStringList{QStringLiteral("-offline")}, programFile)
    {
    }

    InstalledFactoriesReset factories;
    ScriptedPicks picks;
    ScopedPickDialogHandlers scoped{picks.Handlers()};
    ProgramKit kit;

    bool Start()
    {
        return kit.Start([this](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); });
    }
    TfrmMain& Main() { return *kit.main; }
};

// A key pressed in the main window (made the active window first, as the user's click does).
inline void PressInMain(TfrmMain& main, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QApplication::setActiveWindow(&main);
    QTest::keyClick(&main, key, modifiers);
    // The placement finishes after the window's own show handling.
    QCoreApplication::processEvents();
}

// A main menu item chosen with the mouse: its menu opened on the menu bar, then the item clicked.
inline void ChooseFromMainMenu(TfrmMain& main, const QString& menuName, const QString& itemName)
{
    auto* menu = main.findChild<QMenu*>(menuName);
    QAction* item = main.Item(itemName);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(item, nullptr);
    QMenuBar* bar = main.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    const QDeadlineTimer opened(5000);
    while (!menu->isVisible() && !opened.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    const QDeadlineTimer closed(5000);
    while (menu->isVisible() && !closed.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(menu->isVisible());
}

// A short generated race of six cars over a track of six sections (F1's grid is wider than the
// test screen), to be fed as it arrives live.
inline std::string SectionedRace()
{
    RaceFeedSettings settings;
    settings.cars = 6;
    settings.hours = 0.08;
    settings.baseLapMs = 40000;
    settings.lines = 8;
    settings.sections = 6;
    settings.pitEveryMinutes = 0;
    return GenerateRaceFeedText(settings);
}
