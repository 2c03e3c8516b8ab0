/*
 * Opens, finds, floats, closes and frees the program's secondary windows, and keeps the main
 * window's map panel in step with the track map. Menu items lead to handlers that look a window up
 * by object name or registry slot, make it through the window set when it is absent, load its
 * settings and show it. Docking goes to the dock manager, which the constructor gives its sites
 * and, later, its host. Slot numbers tie a window to its name, its "tag" property and its
 * settings. The object is a child of the main window, so it is destroyed with it.
 */
#include "app/windowmanagement.h"

#include "app/alertwindow.h"
#include "app/core/settingskeys.h"
#include "app/core/startupwindows.h"
#include "app/core/windowregistry.h"
#include "app/dockhost.h"
#include "app/dockmanager.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/formsettings.h"
#include "ui/menuchecks.h"
#include "ui/screeninfo.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <tuple>

namespace {

// Fills the three fields that are needed to make a window outside the start-up list; the other
// fields of the entry keep their defaults.
StartupWindowEntry Entry(const QString& className, const QString& objectName, const QString& caption)
{
    StartupWindowEntry entry;
    entry.ClassName = className;
    entry.ObjectName = objectName;
    entry.Caption = caption;
    return entry;
}

// A window class has QWidget and AnalysisWindow as two separate bases, so going from one to the
// other takes a dynamic_cast. Null gives null, and so does an entry that is no widget; callers
// test the result.
QWidget* AsWidget(AnalysisWindow* window)
{
    return dynamic_cast<QWidget*>(window);
}

// The tab control whose page stack `widget` is, or null.
QTabWidget* TabControlOfStack(QWidget* widget)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so a page's direct parent is that
    // stack and the tab control is one level further up. A stack used on its own has some other
    // parent and gives null.
    if (!qobject_cast<QStackedWidget*>(widget))
        return nullptr;
    return qobject_cast<QTabWidget*>(widget->parentWidget());
}

// A window's parents as the show-or-toggle walk sees them, with the widget of each level (a tab
// page's widget is the page, a tab control's the control). Splitters and plain containers in
// between are passed through.
QList<std::pair<ParentKind, QWidget*>> ParentChain(QWidget* window)
{
    // The list runs from the inside out. A window on a page of a tab control in a form gives
    // TabPage, TabControl, Form; nested tab controls add one such pair for each level. A window
    // that is already on its own gives an empty list.
    QList<std::pair<ParentKind, QWidget*>> chain;
    QWidget* current = window;
    while (!current->isWindow()) {
        QWidget* parent = current->parentWidget();
        if (!parent)
            break;
        if (QTabWidget* tabs = TabControlOfStack(parent)) {
            // The page and its control are appended as a neighbouring pair, in this order.
            // ShowOrToggleWindow relies on it when it takes the control from the level after the
            // page's.
            chain.append({ParentKind::TabPage, current});
            chain.append({ParentKind::TabControl, tabs});
            current = tabs;
            continue;
        }
        if (parent->isWindow()) {
            chain.append({ParentKind::Form, parent});
            break;
        }
        // This test has to come before the one for QFrame, because QSplitter and QStackedWidget
        // derive from QFrame and would otherwise end the walk as panels. Comparing the meta object
        // accepts a plain QWidget but no class derived from it that has its own meta object.
        if (qobject_cast<QSplitter*>(parent) || qobject_cast<QStackedWidget*>(parent) ||
            parent->metaObject() == &QWidget::staticMetaObject) {
            current = parent;
            continue;
        }
        // A frame or an unknown parent ends the walk, so nothing above it reaches the plan.
        if (qobject_cast<QFrame*>(parent))
            chain.append({ParentKind::Panel, parent});
        else
            chain.append({ParentKind::Other, parent});
        break;
    }
    return chain;
}

void BringToFront(QWidget* window)
{
    // raise() does not bring back a minimised window, so it is restored first.
    if (window->isMinimized())
        window->showNormal();
    window->raise();
}

// The items of a window with that caption (without "&").
QList<QAction*> ItemsCaptioned(QWidget* window, const QString& caption)
{
    QList<QAction*> items;
    for (QAction* action : window->findChildren<QAction*>()) {
        QString text = action->text();
        // Every "&" goes, not just the shortcut mark: "&Hide All Cars" compares as "Hide All
        // Cars". The comparison is exact and case-sensitive, and several items can match because
        // the search covers all levels below the window.
        text.remove(QLatin1Char('&'));
        if (text == caption)
            items.append(action);
    }
    return items;
}

// The constructor names the object with this and FindWindowManagement searches for it, so both
// must use the same text.
const char* const ManagementName = "WindowManagement";

} // namespace

// The dock manager exists before the sites are added to it, and the event filters go in last, when
// the state they use is ready. Being a child of `main` also makes the object findable from there.
WindowManagement::WindowManagement(TfrmMain& main, WindowSet& windows)
    : QObject(&main), main_(main), windows_(windows), docks_(new DockManager(this))
{
    setObjectName(QString::fromLatin1(ManagementName));
    BuildDockSites();
    ConnectItems();

    // The dock host replaces its start-up placeholder.
    QPointer<WindowManagement> self(this);
    // The factory is registered with the class and not with this object, so it can be called after
    // this object is gone; the QPointer then reads null and the host is made without a main
    // window. While it is alive, the dock manager learns of the host before FormCreate runs.
    WindowSet::SetFactory(QStringLiteral("TfrmDockHost"), [self](const StartupWindowEntry& entry, QWidget* parent) {
        auto* host = new TfrmDockHost(self ? &self->main_ : nullptr, parent, parent ? Qt::Tool : Qt::Window);
        host->setObjectName(entry.ObjectName);
        if (self)
            self->docks_->SetHost(host);
        host->FormCreate();
        return MadeWindow{host, host};
    });
    // A window docked into the host by its settings before start-up made the host makes it then.
    docks_->makeHost = [this] {
        // Searches the start-up entries that are still to be made, so nothing happens when the
        // host's entry is no longer among them.
        for (const StartupWindowEntry& entry : RemainingStartupWindows())
            if (entry.ClassName == QLatin1String("TfrmDockHost"))
                windows_.Create(entry);
    };
    main.steps.enableTrackMap = [this] { EnableTrackMap(); };
    // A reload step that was set earlier is kept, whereas the track map step above is replaced in
    // any case.
    if (!main.steps.reloadExtraWindows)
        main.steps.reloadExtraWindows = [this](const IniFile& ini) { ReloadExtraWindows(ini); };
    trackMapPanel_ = main.pnlTrackMap;
    main.installEventFilter(this);
    main.pnlTrackMap->installEventFilter(this);
}

WindowManagement::~WindowManagement() = default;

TfrmDockHost* WindowManagement::DockHost() const
{
    return docks_->Host();
}

void WindowManagement::BuildDockSites()
{
    docks_->AddTabSite(main_.pgMaster, main_.tabDefault);
    docks_->AddTabSite(main_.pgMain, main_.tabPQ);
    docks_->AddPanelSite(main_.pnlRightSide, main_.splLinearMap);
    docks_->AddSplitterSite(main_.splRunningOrder);
    // "Docking Locked" governs every site.
    if (QAction* lock = main_.Item(QStringLiteral("mnuDisableDocking"))) {
        // toggled() reports changes only, so the item's present state is passed on first;
        // otherwise a lock that was already checked would take effect only after being switched
        // off and on.
        docks_->SetLocked(lock->isChecked());
        connect(lock, &QAction::toggled, docks_, &DockManager::SetLocked);
    }
}

void WindowManagement::ConnectItems()
{
    // Connects a handler to a menu item by name; a name without an item is skipped, so a menu that
    // lacks some items still works. `this` as the context ends the connection with this object.
    auto on = [this](const char* name, auto handler) {
        if (QAction* item = main_.Item(QString::fromLatin1(name)))
            connect(item, &QAction::triggered, this, handler);
    };
    // The name is captured by value because the loop variable is gone by the time the item is
    // clicked.
    for (const QString& name : PopupWindowItems())
        if (QAction* item = main_.Item(name))
            connect(item, &QAction::triggered, this, [this, name] { togglePopUps(name); });
    on("mnuScoreboard", [this] { OpenTimingWindow(); });
    on("mnuAddCustom", [this] { AddCustom(); });
    on("mnuAddGraph", [this] { NewGraphWindow(); });
    on("mnuAddMap", [this] { AddMap(); });
    on("mnuBestLapMap", [this] { ShowAnalysisMap(QStringLiteral("BestLapMap"), true); });
    on("mnuFastestSplitsMap", [this] { ShowAnalysisMap(QStringLiteral("BestSplitsMap"), true); });
    on("mnuBestRollingLapMap", [this] { ShowAnalysisMap(QStringLiteral("BestRollingLapMap"), true); });
    on("mnuMapLegend", [this] {
        if (QWidget* legend = Existing(QStringLiteral("frmLegend")))
            legend->show();
    });
    on("mnuWindowManager", [this] {
        if (QWidget* manager = Existing(QStringLiteral("frmWindowManager"))) {
            // Changing a window flag hides a window that is showing, so show() has to come after
            // it, even for a manager that was already open.
            manager->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            manager->show();
            manager->raise();
        }
    });
    on("mnuUndockAll", [this] { UndockAll(); });
    on("mnuCloseAllPopups", [this] { CloseAllPopups(); });
    on("mnuOpenAllPopups", [this] { OpenAllPopups(); });
    on("mnuResetWindowLocations", [this] { ResetWindowLocation(); });
    on("mnuMain", [this] { mnuMainClick(); });
    // The list of open windows is brought up to date just before the menu appears, so nothing has
    // to report windows that open or close in between.
    if (QMenu* windowsMenu = main_.Menus().menu(QStringLiteral("mnuWindows")))
        connect(windowsMenu, &QMenu::aboutToShow, this, &WindowManagement::updateWindowsList);
}

QWidget* WindowManagement::Existing(const QString& objectName) const
{
    // Null both when nothing has that name and when the object found is not a widget.
    return qobject_cast<QWidget*>(windows_.Find(objectName));
}

// A docked window counts as absent here, which is how CloseIfFloating leaves docked windows in
// place while CloseIfExists closes them wherever they are.
QWidget* WindowManagement::FloatingWindow(const QString& objectName) const
{
    QWidget* window = Existing(objectName);
    return window && window->isWindow() ? window : nullptr;
}

void WindowManagement::CloseIfFloating(const QString& objectName)
{
    if (QWidget* window = FloatingWindow(objectName))
        window->close();
}

void WindowManagement::CloseIfExists(const QString& objectName)
{
    if (QWidget* window = Existing(objectName))
        window->close();
}

QWidget* WindowManagement::PopupWindow(const QString& itemName)
{
    const QString className = PopupWindowClass(itemName);
    if (className.isEmpty())
        return nullptr;
    // The object name is the class name without its first letter: "TfrmPitStopAnalysis" gives
    // "frmPitStopAnalysis".
    const QString objectName = className.mid(1);
    QWidget* window = Existing(objectName);
    if (!window && className == QLatin1String("TfrmPitStopAnalysis")) {
        // Made on first use; a window that cannot be made is left out.
        for (const StartupWindowEntry& entry : RemainingStartupWindows()) {
            if (entry.ClassName != className)
                continue;
            try {
                window = qobject_cast<QWidget*>(windows_.Create(entry));
            } catch (...) {
                // The exception ends here and the result stays null, which ShowOrToggleWindow
                // accepts by doing nothing.
                window = nullptr;
            }
        }
    }
    return window;
}

void WindowManagement::togglePopUps(const QString& itemName)
{
    ShowOrToggleWindow(PopupWindow(itemName));
}

// PlanShowOrToggle gets just the visibility, the minimised state and the kinds of the parents, and
// returns steps. A step's level is an index into that list of kinds, and so into `chain`, which
// supplies the widget to act on.
void WindowManagement::ShowOrToggleWindow(QWidget* window)
{
    if (!window)
        return;
    const QList<std::pair<ParentKind, QWidget*>> chain = ParentChain(window);
    QList<ParentKind> kinds;
    for (const auto& link : chain)
        kinds.append(link.first);
    for (const ToggleStep& step : PlanShowOrToggle(window->isVisible(), window->isMinimized(), kinds)) {
        switch (step.kind) {
        case ToggleStep::RestoreMinimised:
            window->showNormal();
            window->raise();
            // A restored window is finished here; the later steps and the focus handling at the
            // end are skipped.
            return;
        case ToggleStep::InvertVisibility:
            window->setVisible(!window->isVisible());
            break;
        case ToggleStep::ActivateTab: {
            // The cast needs no check because ParentChain puts a TabControl entry right after each
            // TabPage entry, so level + 1 exists and holds a QTabWidget.
            auto* tabs = static_cast<QTabWidget*>(chain[step.level + 1].second);
            QWidget* page = chain[step.level].second;
            const int index = tabs->indexOf(page);
            // A page whose tab was hidden gets its tab back before it is made the current one.
            tabs->setTabVisible(index, true);
            tabs->setCurrentIndex(index);
            break;
        }
        case ToggleStep::ShowForm: {
            QWidget* form = chain[step.level].second;
            // The dock host takes the font of the splits panel each time it is shown this way, so
            // a font changed in between reaches it.
            if (form == DockHost())
                form->setFont(main_.pnlSplits->font());
            form->show();
            BringToFront(form);
            window->show();
            break;
        }
        case ToggleStep::Float: {
            // Its place inside the host means nothing on the screen: it opens beside the main window.
            const QSize size = window->size();
            // Giving a widget a new parent with window flags hides it and can change its geometry.
            // That is why the size is read before and set again after, and why it stays hidden
            // until something shows it.
            window->setParent(&main_, Qt::Tool);
            window->resize(size);
            PlaceBesideParent(*window, main_);
            break;
        }
        }
    }
    // Focus follows the outcome: a window that ended visible gets it, and after hiding one it goes
    // back to the main window.
    if (window->isVisible()) {
        window->activateWindow();
        window->setFocus();
    } else
        main_.activateWindow();
}

// The first checked item in this order wins when several are checked; with none checked the result
// is empty. OpenTimingWindow picks the settings file with it.
QString WindowManagement::CheckedTemplateItem() const
{
    for (const char* name : {"mnuRaceOval", "mnuPracticeOval", "mnuQualifyingOval", "mnuRaceRoad", "mnuPracticeRoad",
                             "mnuQualifyingRoad"}) {
        QAction* item = main_.Item(QString::fromLatin1(name));
        if (item && item->isChecked())
            return QString::fromLatin1(name);
    }
    return {};
}

QWidget* WindowManagement::OpenTimingWindow()
{
    // 1. The results layout, so the new window can take it.
    {
        // The block closes the file before step 5 opens a settings file for reading, so the layout
        // just saved is there to be read. The saveResultsLayout hook, when set, replaces the plain
        // saving of the popup menu's checks.
        IniFile ini(SettingsFile(QStringLiteral(".ini")));
        if (saveResultsLayout)
            saveResultsLayout(ini);
        else if (QMenu* popup = main_.Menus().menu(QStringLiteral("ppmSessionResults")))
            SaveMenuChecks(popup, ini, main_.objectName());
        ini.UpdateFile();
    }

    // 2. The first slot whose window is hidden, else a new one.
    WindowRegistry& registry = main_.Windows();
    const QList<AnalysisWindow*>& group = registry.Group(WindowGroup::TimingWindows);
    QList<bool> visible;
    // An empty slot counts as hidden, so it is filled before the list grows. With visible, hidden,
    // visible the slot is 1; with two visible windows it is 2, one past the end, and a new window
    // is made.
    for (AnalysisWindow* window : group)
        visible.append(window && window->IsVisible());
    const qsizetype slot = TimingWindowSlot(visible);
    QWidget* window = slot < group.size() ? AsWidget(group[slot]) : nullptr;
    AnalysisWindow* entry = slot < group.size() ? group[slot] : nullptr;
    if (!window) {
        const MadeWindow made =
            windows_.Make(Entry(QStringLiteral("TF7"), TimingWindowName(slot), QStringLiteral("Scoreboard")));
        window = qobject_cast<QWidget*>(made.Object);
        entry = made.Entry;
        // On failure the registry is left as it was, so the next call tries the same slot again.
        if (!window || !entry)
            return nullptr;
        registry.SetGroupEntry(WindowGroup::TimingWindows, slot, entry);
    }

    // 3. Its name and number, then shown.
    window->setObjectName(TimingWindowName(slot));
    // The slot number is set on a reused window too, so name, "tag" and settings section agree
    // whichever way the window was obtained.
    window->setProperty("tag", QVariant::fromValue<qlonglong>(slot));
    window->setFont(main_.pnlSessionResults->font());
    window->show();

    // 4, 5. Its settings from the checked template or the program settings.
    const IniFile ini(TimingWindowSettingsFile(CheckedTemplateItem()));
    entry->LoadSettings(ini, TimingWindowSection(slot));
    return window;
}

// Makes a window named prefix plus slot, such as "frmGraphAnalysis_2", and enters it in the group
// at that slot. Both halves of the result are the same window seen through its two bases; both are
// null on failure, and the group is then unchanged. With `show` false the caller can load settings
// before the window appears.
std::pair<QWidget*, AnalysisWindow*> WindowManagement::MakeInSlot(WindowGroup group, const QString& className,
                                                                  const QString& namePrefix, const QString& caption,
                                                                  qsizetype slot, bool show)
{
    WindowRegistry& registry = main_.Windows();
    const MadeWindow made = windows_.Make(Entry(className, namePrefix + QString::number(slot), caption));
    auto* window = qobject_cast<QWidget*>(made.Object);
    if (!window || !made.Entry)
        return {nullptr, nullptr};
    registry.SetGroupEntry(group, slot, made.Entry);
    window->setProperty("tag", QVariant::fromValue<qlonglong>(slot));
    if (show)
        window->show();
    return {window, made.Entry};
}

AnalysisWindow* WindowManagement::MakeGroupWindow(WindowGroup group, qsizetype slot)
{
    switch (group) {
    case WindowGroup::CustomWindows:
        return MakeInSlot(group, QStringLiteral("TfrmCustomWindow"), QStringLiteral("frmCustomWindow_"),
                          QStringLiteral("Custom"), slot)
            .second;
    case WindowGroup::GraphWindows:
        return MakeInSlot(group, QStringLiteral("TfrmGraphAnalysis"), QStringLiteral("frmGraphAnalysis_"),
                          QStringLiteral("Graphing Analysis"), slot)
            .second;
    case WindowGroup::MapWindows: {
        // "Map_" + slot, captioned "Track Map " + slot, with the settings of its own section.
        const auto [window, entry] =
            MakeInSlot(group, PrimaryMapWindow().ClassName, QStringLiteral("Map_"),
                       PrimaryMapWindow().Caption + QLatin1Char(' ') + QString::number(slot), slot, false);
        if (!window)
            return nullptr;
        // MakeInSlot was told not to show the map, so it appears with its settings already
        // applied.
        entry->LoadSettings(IniFile(ProgramSettingsToRead()), QString());
        window->show();
        return entry;
    }
    case WindowGroup::TimingWindows:
    case WindowGroup::TimeCards:
    case WindowGroup::StintReports:
        // These groups are not made here, so the caller gets null for them; OpenTimingWindow makes
        // the timing windows itself.
        break;
    }
    return nullptr;
}

// Time cards and stint reports stay open, as they are not in this list.
void WindowManagement::FreeTemplateWindows()
{
    for (const WindowGroup group :
         {WindowGroup::TimingWindows, WindowGroup::CustomWindows, WindowGroup::MapWindows, WindowGroup::GraphWindows})
        FreeGroup(group);
}

QWidget* WindowManagement::AddCustom()
{
    // The new window goes after the last slot, even when an earlier one is empty or hidden: with
    // three slots it gets number 3. This differs from the timing, graph and map windows, which
    // reuse such a slot.
    const qsizetype slot = main_.Windows().Group(WindowGroup::CustomWindows).size();
    AnalysisWindow* entry = MakeGroupWindow(WindowGroup::CustomWindows, slot);
    if (entry) {
        const IniFile ini(SettingsFile(QStringLiteral(".ini")));
        entry->LoadSettings(ini, CustomWindowSection(ini, slot));
    }
    return AsWidget(entry);
}

QWidget* WindowManagement::NewGraphWindow()
{
    const QList<AnalysisWindow*>& group = main_.Windows().Group(WindowGroup::GraphWindows);
    qsizetype slot = 0;
    // Stops at the first slot that is empty or hidden, or one past the end. A hidden window is
    // reused and an empty slot gets a new one, and both then load the slot's file before they
    // show.
    while (slot < group.size() && group.at(slot) && group.at(slot)->IsVisible())
        ++slot;
    AnalysisWindow* entry = slot < group.size() ? group.at(slot) : nullptr;
    QWidget* window = AsWidget(entry);
    if (!window) {
        std::tie(window, entry) =
            MakeInSlot(WindowGroup::GraphWindows, QStringLiteral("TfrmGraphAnalysis"),
                       QStringLiteral("frmGraphAnalysis_"), QStringLiteral("Graphing Analysis"), slot, false);
        if (!window)
            return nullptr;
    }
    window->setProperty("tag", QVariant::fromValue<qlonglong>(slot));
    // The slot's own file, read and never written.
    const IniFile ini(DataFolder + QStringLiteral("Graph_") + QString::number(slot) + QStringLiteral(".ini"));
    entry->LoadSettings(ini, QString());
    window->show();
    return window;
}

QWidget* WindowManagement::AddMap()
{
    // The first slot that is empty or holds a hidden window: a hidden one is shown again with the
    // settings of its own section; else a new window.
    const QList<AnalysisWindow*>& group = main_.Windows().Group(WindowGroup::MapWindows);
    QList<bool> visible;
    for (const AnalysisWindow* window : group)
        visible.append(window && window->IsVisible());
    const qsizetype slot = TimingWindowSlot(visible);
    if (QWidget* hidden = slot < group.size() ? AsWidget(group[slot]) : nullptr) {
        group[slot]->LoadSettings(IniFile(ProgramSettingsToRead()), QString());
        hidden->show();
        return hidden;
    }
    return AsWidget(MakeGroupWindow(WindowGroup::MapWindows, slot));
}

void WindowManagement::SetMapItems(QWidget* map, const AnalysisMapInfo& info)
{
    // Checks the item of the wanted display type and clears those of the other types, so one type
    // remains selected.
    for (const QString& type : MapDisplayTypes())
        for (QAction* item : ItemsCaptioned(map, type))
            item->setChecked(type == info.DisplayType);
    for (QAction* item : ItemsCaptioned(map, QStringLiteral("Hide All Cars"))) {
        // Checked and then taken out of the menu, so the cars stay hidden and the user has no item
        // here to bring them back.
        item->setChecked(true);
        item->setVisible(false);
    }
    for (const QString& caption : AnalysisMapHiddenItems() + info.AlsoHidden)
        for (QAction* item : ItemsCaptioned(map, caption))
            item->setVisible(false);
    if (!info.StopDisplayTimer)
        return;
    // The search covers all levels below the map, so every timer found there stops, not just a
    // direct child.
    for (QTimer* timer : map->findChildren<QTimer*>())
        timer->stop();
}

// Finds the map by its key or makes and registers it, then settles whether it shows. `command` is
// true for a click on the menu item; when it is false, the stored "Visible" value of the map's
// section decides. Null means an unknown key or a map that could not be made.
QWidget* WindowManagement::ShowAnalysisMap(const QString& key, bool command)
{
    const AnalysisMapInfo* info = nullptr;
    for (const AnalysisMapInfo& map : AnalysisMaps())
        if (map.Key == key)
            info = &map;
    if (!info)
        return nullptr;

    WindowRegistry& registry = main_.Windows();
    QWidget* map = AsWidget(registry.Find(info->Key));
    if (!map) {
        // The caption carries the number and name of the reference competitor at the moment the
        // map is made; a map that exists already keeps its caption in this method.
        const TCompetitorInfo& car = main_.Model().ReferenceCompetitor;
        const MadeWindow made =
            windows_.Make(Entry(PrimaryMapWindow().ClassName, info->ObjectName,
                                AnalysisMapCaption(*info, car.Number, car.FirstName, car.LastName)));
        map = qobject_cast<QWidget*>(made.Object);
        if (!map || !made.Entry)
            return nullptr;
        map->setObjectName(info->ObjectName);
        map->setWindowTitle(AnalysisMapCaption(*info, car.Number, car.FirstName, car.LastName));
        registry.Register(info->Key, made.Entry);
        SetMapItems(map, *info);
        if (info->HideAfterCreation)
            map->hide();
    } else if (info->Key == QLatin1String("BestLapMap")) {
        // An existing best-lap map gets its display type checked again and the "Display Type"
        // items hidden at each call; the other maps are set up once, when they are made.
        for (QAction* item : ItemsCaptioned(map, info->DisplayType))
            item->setChecked(true);
        for (QAction* item : ItemsCaptioned(map, QStringLiteral("Display Type")))
            item->setVisible(false);
    }

    if (!map->isWindow()) {
        // Docked: its tab comes forward, the host it sits in shows.
        ShowOrToggleWindow(map);
        // The call above can also toggle the map off, but here it has to end visible.
        if (!map->isVisible())
            map->show();
    } else if (command) {
        // A map with CommandOnlyShows stays visible on every click. For the others a click
        // inverts: hidden becomes visible, and the next click hides it again.
        map->setVisible(info->CommandOnlyShows || !map->isVisible());
    } else if (!info->CommandOnlyShows) {
        const IniFile ini(ProgramSettingsToRead());
        map->setVisible(ini.ReadBool(info->ObjectName, QStringLiteral("Visible"), false));
    }
    return map;
}

void WindowManagement::ReloadExtraWindows(const IniFile& ini)
{
    const WindowRegistry& registry = main_.Windows();
    const QList<AnalysisWindow*>& timing = registry.Group(WindowGroup::TimingWindows);
    // The loop counts slots because the number selects the settings section. Null entries are
    // skipped but keep their place, so the windows after them still read their own sections.
    for (qsizetype slot = 0; slot < timing.size(); ++slot)
        if (timing[slot])
            timing[slot]->LoadSettings(ini, TimingWindowSection(slot));
    const QList<AnalysisWindow*>& custom = registry.Group(WindowGroup::CustomWindows);
    for (qsizetype slot = 0; slot < custom.size(); ++slot)
        if (custom[slot])
            custom[slot]->LoadSettings(ini, CustomWindowSection(ini, slot));
    // These windows, like the analysis maps below, get an empty section name, so their slot does
    // not matter and a plain loop will do.
    for (WindowGroup group : {WindowGroup::TimeCards, WindowGroup::GraphWindows, WindowGroup::MapWindows})
        for (AnalysisWindow* window : registry.Group(group))
            if (window)
                window->LoadSettings(ini, QString());
    for (const AnalysisMapInfo& info : AnalysisMaps())
        if (AnalysisWindow* map = registry.Find(info.Key))
            map->LoadSettings(ini, QString());
}

void WindowManagement::FreeGroup(WindowGroup kind)
{
    WindowRegistry& registry = main_.Windows();
    // This has to be a copy: the registry's own list is emptied on the next line. Clearing it
    // before the windows go keeps code that runs while they close from finding pointers to deleted
    // windows.
    const QList<AnalysisWindow*> windows = registry.Group(kind);
    registry.ClearGroup(kind);
    for (AnalysisWindow* entry : windows) {
        if (QWidget* window = AsWidget(entry)) {
            // close() comes first so that the window's close handling runs; delete alone would
            // skip it.
            window->close();
            delete window;
        }
    }
}

// Three treatments are used: some windows are freed, some are closed wherever they are, and many
// are closed only when floating, so that what is docked in the main window or the host stays. The
// analysis maps belong to the last kind.
void WindowManagement::CloseAllPopups()
{
    // 1, 2. The timing, custom windows and time cards are freed.
    FreeGroup(WindowGroup::TimingWindows);
    FreeGroup(WindowGroup::CustomWindows);
    FreeGroup(WindowGroup::TimeCards);
    // 3.
    for (const char* name : {"F1", "F2", "F3", "F4"})
        CloseIfFloating(QString::fromLatin1(name));
    // 4. The start-up time card goes for good.
    if (QWidget* remote = Existing(QStringLiteral("frmReplayRemote")))
        remote->hide();
    if (QWidget* card = Existing(QStringLiteral("frmTimeCard"))) {
        card->close();
        delete card;
    }
    // 5, 6.
    CloseIfFloating(QStringLiteral("frmGraphAnalysis"));
    CloseIfFloating(QStringLiteral("frmLapChart"));
    CloseIfFloating(QStringLiteral("frmLapChartGraph"));
    CloseIfExists(QStringLiteral("frmQuickPrint"));
    CloseIfFloating(QStringLiteral("frmRunningOrder"));
    if (QWidget* scoreboard = Existing(SettingsSection::Scoreboard))
        scoreboard->hide();
    for (const char* name : {"frmCSVImporter", "frmWindowManager", "frmExcelInterface"})
        CloseIfExists(QString::fromLatin1(name));
    for (const char* name : {"frmPostPitCar", "frmLegend", "frmLineChart", "frmFlagTimes", "frmStintReport",
                             "frmLinearMap", "frmPitStopAnalysis"})
        CloseIfFloating(QString::fromLatin1(name));
    CloseIfExists(QStringLiteral("frmSetup"));
    for (const AnalysisMapInfo& info : AnalysisMaps())
        if (QWidget* map = AsWidget(main_.Windows().Find(info.Key)); map && map->isWindow())
            map->close();
    // 7. The dock host and the alert window.
    if (TfrmDockHost* host = DockHost(); host && host->isVisible())
        host->close();
    if (TfrmAlert* alert = main_.Alert())
        alert->close();
}

void WindowManagement::UndockAll()
{
    // An explicit command: it floats the windows whatever "Docking Locked" says.
    QList<QWidget*> windows;
    for (WindowGroup group : {WindowGroup::TimingWindows, WindowGroup::TimeCards, WindowGroup::StintReports,
                              WindowGroup::MapWindows, WindowGroup::GraphWindows})
        for (AnalysisWindow* entry : main_.Windows().Group(group))
            if (QWidget* window = AsWidget(entry))
                windows.append(window);
    for (const char* name : {"F1",
                             "F2",
                             "F3",
                             "F4",
                             "frmTimeCard",
                             "frmGraphAnalysis",
                             "frmLapChart",
                             "frmLapChartGraph",
                             "frmRunningOrder",
                             "F7",
                             "frmPitStopAnalysis",
                             "frmDriveTimesReport",
                             "frmFlagTimes",
                             "frmDriverPerformance",
                             "frmPitWindows",
                             "frmLineChart",
                             "frmPitLaneMonitor",
                             "frmTimeLineAudit",
                             "frmStintReport",
                             "frmLinearMap"})
        if (QWidget* window = Existing(QString::fromLatin1(name)))
            windows.append(window);
    for (const AnalysisMapInfo& info : AnalysisMaps())
        if (QWidget* map = AsWidget(main_.Windows().Find(info.Key)))
            windows.append(map);
    for (QWidget* window : std::as_const(windows))
        if (!window->isWindow())
            docks_->Float(window);
}

void WindowManagement::OpenAllPopups()
{
    QMenu* popups = main_.Menus().menu(QStringLiteral("mnuPopUps"));
    if (!popups)
        return;
    // Separators, submenus and items without a name are left out. Names are kept rather than
    // pointers, so an item that disappears while the others open is simply not found later.
    QStringList items;
    for (QAction* item : popups->actions())
        if (!item->isSeparator() && !item->menu() && !item->objectName().isEmpty())
            items.append(item->objectName());
    OpenNextPopup(items);
}

// Handles one name and schedules itself with the rest: from A, B, C it deals with A and passes on
// B, C, until the list is empty. The timer lets the event loop run in between, so the program
// keeps painting while many windows open.
void WindowManagement::OpenNextPopup(QStringList items)
{
    if (items.isEmpty())
        return;
    const QString name = items.takeFirst();
    const WindowRegistry& registry = main_.Windows();
    // Counts filled slots only; a group's size would include the null ones.
    auto count = [&registry](WindowGroup group) {
        qsizetype n = 0;
        for (AnalysisWindow* window : registry.Group(group))
            n += window ? 1 : 0;
        return n;
    };
    // The counts are taken anew for each item, because the click before may have made a window and
    // so change whether this one is to be clicked.
    OpenWindowCounts counts;
    counts.Graphs = count(WindowGroup::GraphWindows);
    counts.Maps = count(WindowGroup::MapWindows);
    counts.Custom = count(WindowGroup::CustomWindows);
    counts.Timing = count(WindowGroup::TimingWindows);
    if (OpenAllPopupsClicks(name, counts)) {
        try {
            if (QAction* item = main_.Item(name))
                item->trigger();
        } catch (...) {
            // A window that fails to open leaves the others to open.
        }
    }
    // The next item after the events of this one had their turn.
    QPointer<WindowManagement> self(this);
    QTimer::singleShot(10, this, [self, items] {
        if (self)
            self->OpenNextPopup(items);
    });
}

void WindowManagement::updateWindowsList()
{
    QMenu* menu = main_.Menus().menu(QStringLiteral("mnuWindows"));
    QAction* reset = main_.Item(QStringLiteral("mnuResetWindowLocations"));
    if (!menu)
        return;
    QStringList floating;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Leaves out the main window, hidden widgets, menus and widgets that are unnamed or carry
        // a "qt_" name, so the list holds windows the user can pick.
        if (widget == &main_ || !widget->isVisible() || qobject_cast<QMenu*>(widget) ||
            widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const Qt::WindowType type = widget->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        floating.append(widget->objectName());
    }
    QStringList captions;
    QList<QAction*> items;
    for (QAction* item : menu->actions()) {
        // The reset command and the separators are kept out of the comparison, so they cannot be
        // taken for windows that have closed and be removed.
        if (item == reset || item->isSeparator())
            continue;
        captions.append(item->text());
        items.append(item);
    }
    const WindowsMenuChange change = UpdateWindowsList(captions, floating);
    for (QAction* item : std::as_const(items)) {
        if (change.Remove.contains(item->text())) {
            // The item leaves the menu at once but is deleted later, since this runs inside the
            // menu's own aboutToShow signal.
            menu->removeAction(item);
            item->deleteLater();
        }
    }
    for (const QString& caption : change.Add) {
        auto* item = new QAction(caption, menu);
        // The caption is read at the click, and SelectWindow finds the window by it; no pointer is
        // kept that could outlive the window.
        connect(item, &QAction::triggered, this, [this, item] { SelectWindow(item->text()); });
        menu->addAction(item);
    }
}

void WindowManagement::SelectWindow(const QString& itemCaption)
{
    QStringList names;
    QList<QWidget*> forms;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(widget))
            continue;
        // Both lists grow together, so an index in one fits the other; the name that was found
        // leads back to its widget. When two windows share a name, the first is taken.
        names.append(widget->objectName());
        forms.append(widget);
    }
    const QString name = WindowNamedBy(itemCaption, names);
    if (name.isEmpty())
        return;
    QWidget* form = forms[names.indexOf(name)];
    BringToFront(form);
    // A window left on a screen that is gone would stay out of reach after being raised, so it is
    // also moved back onto the desktop.
    KeepFormOnDesktop(form);
    if (form->isVisible())
        form->activateWindow();
}

void WindowManagement::ResetWindowLocation()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && !qobject_cast<QMenu*>(widget))
            KeepFormOnDesktop(widget);
}

void WindowManagement::mnuMainClick()
{
    main_.pgMaster->setCurrentWidget(main_.tabDefault);
    if (main_.pgMain->currentWidget() != main_.tabPQ)
        main_.pgMain->setCurrentWidget(main_.tabPQ);
    if (main_.isMinimized())
        main_.showNormal();
}

void WindowManagement::EnableTrackMap()
{
    // The map's own show, hide and parent changes reach eventFilter through this filter, and that
    // is how the panel learns that the map was floated or docked.
    QWidget* map = qobject_cast<QWidget*>(windows_.Create(PrimaryMapWindow()));
    if (map)
        map->installEventFilter(this);
    // The map panel takes its stored width, at least the minimum; the results fill the rest.
    if (auto* results = qobject_cast<QSplitter*>(main_.pnlTrackMap->parentWidget())) {
        main_.pnlTrackMap->setMinimumWidth(MinimumMapWidth);
        QList<int> sizes = results->sizes();
        const int mapIndex = results->indexOf(main_.pnlTrackMap);
        // At start-up the splitter may not have its final width yet, so the main window's width is
        // used when it is larger.
        const int total = std::max(results->width(), main_.width());
        if (mapIndex >= 0 && sizes.size() == 2) {
            const int width = MapWidthToRestore(main_.Settings().MapWidth, main_.pnlTrackMap->width());
            sizes[mapIndex] = width;
            // With a total of 1600 and a map of 400 the results get 1200. At least 1 is kept so
            // that a very wide map does not push the results to zero. As there are two panes, 1 -
            // mapIndex is the other one.
            sizes[1 - mapIndex] = std::max(1, total - width);
            results->setSizes(sizes);
        }
    }
}

void WindowManagement::FormResize()
{
    // The limit follows the monitor under the window's centre, so it changes when the window is
    // moved to another screen and resized there. An empty work area leaves the limit alone, and
    // setting it only when it differs avoids a repeated resize.
    const QRect workArea = ScreenInfo::MonitorAt(main_.frameGeometry().center()).WorkArea;
    if (!workArea.isEmpty() && main_.maximumHeight() != MaximumWindowHeight(workArea.height()))
        main_.setMaximumHeight(MaximumWindowHeight(workArea.height()));
    // The announcement bar over the map: one line of text at the bottom of the map panel.
    if (main_.txtAnnouncements)
        main_.txtAnnouncements->setMinimumHeight(main_.txtAnnouncements->fontMetrics().height());
}

// Compares where the map is now with mapPanelEmptied_, which records what was last done to the
// panel. Work is done only when the two disagree, so repeated resize events cost little and do not
// save the width again.
void WindowManagement::pnlTrackMapResize()
{
    auto* results = qobject_cast<QSplitter*>(main_.pnlTrackMap->parentWidget());
    if (!results)
        return;
    QWidget* map = Existing(PrimaryMapWindow().ObjectName);
    const bool floatingVisible = map && map->isWindow() && map->isVisible();
    if (floatingVisible && !mapPanelEmptied_) {
        // The map shows on its own: the results take its place; its width is kept.
        const int width = main_.pnlTrackMap->width();
        IniFile ini(SettingsFile(QStringLiteral(".ini")));
        ini.WriteInteger(SettingsSection::Layout, SettingsKey::MapWidth, width);
        ini.UpdateFile();
        main_.Settings().MapWidth = width;
        // Set before the panel changes, so that a resize event raised by the change finds the
        // state already recorded and does not run this branch again.
        mapPanelEmptied_ = true;
        main_.pnlTrackMap->setMinimumWidth(0);
        main_.pnlTrackMap->hide();
        return;
    }
    if (!floatingVisible && mapPanelEmptied_) {
        // The map is back: on its side of the results with its stored width, at least the minimum.
        mapPanelEmptied_ = false;
        const bool flip = main_.Item(QStringLiteral("mnuFlipwithTrackMap")) &&
                          main_.Item(QStringLiteral("mnuFlipwithTrackMap"))->isChecked();
        // insertWidget moves a pane that is already in the splitter, so this also puts the map on
        // the other side when the flip item changed while it floated.
        results->insertWidget(flip ? 1 : 0, main_.pnlTrackMap);
        const IniFile ini(ProgramSettingsToRead());
        const int stored = ini.ReadInteger(SettingsSection::Layout, SettingsKey::MapWidth, main_.pnlTrackMap->width());
        const int width = MapWidthToRestore(stored, main_.pnlTrackMap->width());
        main_.pnlTrackMap->setMinimumWidth(MinimumMapWidth);
        main_.pnlTrackMap->show();
        const int total = results->width();
        const int mapIndex = results->indexOf(main_.pnlTrackMap);
        QList<int> sizes(results->count(), 0);
        // The index is looked up after the move. In a splitter 1500 wide with a handle of 5, a map
        // of 400 leaves 1095 for the results; a map wider than the splitter leaves 0.
        sizes[mapIndex] = width;
        sizes[1 - mapIndex] = std::max(0, total - width - results->handleWidth());
        results->setSizes(sizes);
    }
}

bool WindowManagement::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == &main_ && type == QEvent::Resize)
        FormResize();
    else if (watched == trackMapPanel_ && type == QEvent::Resize)
        pnlTrackMapResize();
    else if (watched != &main_ && watched != trackMapPanel_ &&
             (type == QEvent::Show || type == QEvent::Hide || type == QEvent::ParentChange))
        QTimer::singleShot(0, this, [this] { pnlTrackMapResize(); });
    // The events are only observed: the base class's answer is returned, so they still reach their
    // targets.
    return QObject::eventFilter(watched, event);
}

// Can be called again for the same main window: the existing object is returned and `windows` is
// then ignored. A new one belongs to `main`, so the caller must not delete it.
WindowManagement& InstallWindowManagement(TfrmMain& main, WindowSet& windows)
{
    if (WindowManagement* existing = FindWindowManagement(main))
        return *existing;
    return *new WindowManagement(main, windows);
}

WindowManagement* FindWindowManagement(const TfrmMain& main)
{
    // Only direct children are searched, which is enough because the constructor makes the object
    // a child of the main window. Null before InstallWindowManagement has run.
    return main.findChild<WindowManagement*>(QString::fromLatin1(ManagementName), Qt::FindDirectChildrenOnly);
}
