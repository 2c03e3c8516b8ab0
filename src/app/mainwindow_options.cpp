// The main window's option items: the shared handler that applies an option change
// (toggleMenuItem, computed by OptionToggle) with the steps that act on the main window's own
// panels, the class commands of the results popup and the dock sites that "Docking Locked" locks;
// the value commands of the option menus (OptionCommands) behind their items.

#include "app/core/classfilter.h"
#include "app/core/docksites.h"
#include "app/core/optioncommands.h"
#include "app/core/optiontoggle.h"
#include "app/core/statuspanelmodel.h"
#include "app/mainwindow.h"
#include "feed/inputloop.h"
#include "model/racemodel.h"
#include "shared/optionset.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>

void TfrmMain::BuildOptionHandlers()
{
    docks_ = std::make_unique<DockSites>();
    classes_ = std::make_unique<ClassFilter>();
    toggle_ = std::make_unique<OptionToggle>(OptionToggle::Context{options_, model_, *classes_, *docks_, loop_->Prompts,
                                                                   dispatchers_.get(), decoder_.get()});

    OptionToggle::Hooks& hooks = toggle_->hooks;
    hooks.setItemCaption = [this](const QString& name, const QString& caption) {
        if (QAction* item = Item(name))
            item->setText(caption);
    };
    hooks.setItemVisible = [this](const QString& name, bool visible) {
        if (QAction* item = Item(name))
            item->setVisible(visible);
    };
    hooks.classesMenuVisible = [this] {
        const QMenu* classes = Menus().menu(QStringLiteral("mnuClasses"));
        return classes && classes->menuAction()->isVisible() && model_.ClassTable.size() > 1;
    };
    hooks.updateDisplays = [this] { UpdateDisplays(); };
    hooks.showAnnouncements = [this](bool visible) { lstAnnouncements->setVisible(visible); };
    hooks.placeTrackMap = [this](bool right) {
        if (auto* splitter = qobject_cast<QSplitter*>(pnlTrackMap->parentWidget()))
            splitter->insertWidget(right ? 1 : 0, pnlTrackMap);
    };
    // The session status panel: its title of column 1 and the total laps it last saw.
    hooks.setSessionStatusTitle = [this](const QString& title) {
        StatusPanel().ShowSessionTimeTitle(title == QLatin1String("Session"));
    };
    hooks.resetLastTotalLaps = [this] { StatusPanel().LastTotalLaps = 0; };

    // Every option item runs the handler after its own state changed.
    for (const ProgramOption option : OptionToggle::ToggleOptions()) {
        QAction* item = Item(QString::fromLatin1(OptionSet::Info(option).itemName));
        if (item)
            connect(item, &QAction::triggered, this, [this, item] { toggleMenuItem(item); });
    }
    for (const QString& name : {ClassCommand::All, ClassCommand::MyClass}) {
        if (QAction* item = Item(name))
            connect(item, &QAction::triggered, this, [this, item] { toggleMenuItem(item); });
    }
    // The class items of the popups follow the filter.
    connect(classes_.get(), &ClassFilter::changed, this, [this](const QString& name, bool checked) {
        for (QAction* item : findChildren<QAction*>(name))
            item->setChecked(checked);
    });

    steps.toggleMenuItem = [this](QObject* sender) { toggleMenuItem(sender); };

    BuildValueCommands();
}

void TfrmMain::BuildValueCommands()
{
    commands_ = std::make_unique<OptionCommands>(
        OptionCommands::Context{model_, options_, settings_, loop_->Prompts, dispatchers_.get()});
    OptionCommands& commands = *commands_;
    commands.hooks.setItemCaption = toggle_->hooks.setItemCaption;
    commands.hooks.progress = [this](const QString& caption) { SetCaption(caption); };

    const auto on = [this](const QString& name, auto handler) {
        if (QAction* item = Item(name))
            connect(item, &QAction::triggered, this, handler);
    };
    on(ValueCommand::SetTeamCar, [this] { commands_->SetTeamCar(true); });
    on(ValueCommand::SetLapFactor, [this] { commands_->SetLapFactor(); });
    on(ValueCommand::SortByQRankPlus, [this] {
        commands_->SetSortByQRankPlus(true);
        QRankLap = settings_.QRankLap;
    });
    on(ValueCommand::SetFuelEconomy, [this] { commands_->SetFuelEconomy(); });
    // "Set Fuel Economy" opens the settings dialog: without one it is greyed.
    if (QMenu* optionsMenu = Menus().menu(QStringLiteral("mnuOptions")))
        connect(optionsMenu, &QMenu::aboutToShow, this, [this] {
            if (QAction* item = Item(ValueCommand::SetFuelEconomy))
                item->setEnabled(commands_->FuelEconomyAvailable());
        });
    on(ValueCommand::OverRideAverageLaptime, [this] { commands_->OverRideAverageLaptime(true); });
    on(ValueCommand::CalculateQRollingLapAverage, [this] { commands_->CalculateQRollingLapAverage(); });
    on(ValueCommand::RecalculatePasses, [this] { commands_->RecalculatePasses(); });

    // Start-up restores the caption and check state of "Sort by QRank+" from the saved lap.
    steps.setSortByQRankPlus = [this] {
        settings_.QRankLap = QRankLap;
        commands_->SetSortByQRankPlus(false);
    };
}

void TfrmMain::toggleMenuItem(QObject* sender)
{
    const QString name = sender ? sender->objectName() : QString();
    const auto* item = qobject_cast<const QAction*>(sender);
    const bool classCommand = name == ClassCommand::All || name == ClassCommand::MyClass;
    // A class item of a popup: the filter takes its new state first.
    if (item && item->isCheckable() && !classCommand && !OptionSet::FindByItemName(name))
        classes_->SetChecked(name, item->isChecked());
    toggle_->Toggle(name);
    // "All" and "My Class" are commands: they never stay checked.
    if (classCommand)
        Item(name)->setChecked(false);
}
