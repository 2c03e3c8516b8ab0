/*
 * Joins the template loader and saver to the main window. The constructor gives templates_ its
 * settings store and registry, fills its steps, connects the menu items and sets the main window's
 * own template steps. Calls run both ways: menu items and main-window steps call into templates_,
 * which acts on the windows through the lambdas of FillSteps. Those lambdas look up the window
 * management at each call; while there is none, the ones that need it do nothing or return false
 * or null.
 */
#include "app/layouttemplatewiring.h"

#include "app/core/programsettingsstore.h"
#include "app/core/statuspanelmodel.h"
#include "app/core/windowregistry.h"
#include "app/core/windowrules.h"
#include "app/dockhost.h"
#include "app/dockmanager.h"
#include "app/mainwindow.h"
#include "app/windowmanagement.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/optionset.h"
#include "ui/formsettings.h"
#include "ui/menuchecks.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QTabWidget>

namespace {

// Set by the constructor and searched for by FindLayoutTemplates, so both must use this one
// constant.
const char* const CommandsName = "LayoutTemplateCommands";

// The "Display Template" dialog over DataFolder, "Templates|*.ini|All Files|*.*" with the first
// filter chosen; the empty text when the user cancels.
QString TemplateDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& proposed)
{
    QFileDialog dialog(parent, QStringLiteral("Display Template"), DataFolder);
    dialog.setAcceptMode(mode);
    // Loading accepts only a file that exists, while saving may name a new one.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Added by Qt to a name typed without a suffix, so "oval" becomes "oval.ini".
    dialog.setDefaultSuffix(QStringLiteral("ini"));
    dialog.setNameFilters({QStringLiteral("Templates (*.ini)"), QStringLiteral("All Files (*)")});
    dialog.selectNameFilter(QStringLiteral("Templates (*.ini)"));
    dialog.selectFile(proposed);
    RaiseAsQuestion(dialog);
    // The test for an empty list also protects constFirst below, which must not be called on one.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QWidget* WindowNamed(TfrmMain& main, const QString& name)
{
    // A null from Find and an entry that is no widget both come out as null, so callers need only
    // one test.
    return dynamic_cast<QWidget*>(main.Windows().Find(name));
}

} // namespace

LayoutTemplateCommands::LayoutTemplateCommands(TfrmMain& main)
    : QObject(&main), main_(main), templates_(main.Settings(), main.Model(), main.Options(), main.Windows())
{
    setObjectName(QString::fromLatin1(CommandsName));
    templates_.Store = &main.SettingsStore();
    // registry_ is declared before templates_ in the class and so is destroyed after it, which
    // keeps this pointer valid for the whole life of templates_.
    templates_.Registry = &registry_;
    // Filled before the items are connected and main.steps is set, so no load can start with the
    // steps still empty.
    FillSteps();
    ConnectItems();

    // InitForm calls this step with the main window as sender when no template item is checked.
    // Unless it is set by then, InitForm reads the template values from the settings file itself.
    main.steps.loadTemplate = [this](QObject* sender) { LoadTemplate(sender); };
    main.steps.loadAutomaticTemplate = [this](const QString& item) { templates_.LoadAutomaticTemplate(item); };
    main.steps.saveTemplate = [this](QString* error) {
        return templates_.SaveTemplate(TemplateSender::Shutdown, error);
    };
    main.steps.loadLiveSectionLayout = [this] { templates_.LoadLiveSectionLayout(); };
}

// Turns the Qt sender into the loader's TemplateSender. The main window is recognised by address,
// everything else by object name, so renaming a menu item changes how its load is treated. A null
// sender is allowed and counts as an object with an empty name.
std::optional<QString> LayoutTemplateCommands::LoadTemplate(QObject* sender)
{
    if (sender == &main_)
        return templates_.LoadTemplate(TemplateSender::MainWindow);
    const QString name = sender ? sender->objectName() : QString();
    if (name == QLatin1String("mnuLoadTemplate"))
        return templates_.LoadTemplate(TemplateSender::LoadCommand);
    // A name with a run type is a template item; the name goes along because it tells the loader
    // which of the items was chosen.
    if (!TemplateRunType(name).isEmpty())
        return templates_.LoadTemplate(TemplateSender::TemplateItem, name);
    return templates_.LoadTemplate(TemplateSender::Other);
}

void LayoutTemplateCommands::ConnectItems()
{
    if (QAction* load = main_.Item(QStringLiteral("mnuLoadTemplate")))
        connect(load, &QAction::triggered, this, [this, load] { LoadTemplate(load); });
    if (QAction* save = main_.Item(QStringLiteral("mnuSaveTemplate")))
        connect(save, &QAction::triggered, this, [this] {
            // Filled by SaveTemplate and shown only when that returns false.
            QString error;
            if (!templates_.SaveTemplate(TemplateSender::SaveCommand, &error))
                main_.PostMessage(error);
        });
    // The template items check themselves (their options follow first), then load their file.
    for (const ProgramOption option : OptionSet::TemplateOptions()) {
        // Declared inside the loop, so each lambda captures its own item and passes it as the
        // sender.
        QAction* item = main_.Item(QString::fromLatin1(OptionSet::Info(option).itemName));
        if (item)
            connect(item, &QAction::triggered, this, [this, item] { LoadTemplate(item); });
    }
}

void LayoutTemplateCommands::FillSteps()
{
    LayoutTemplateSteps& s = templates_.steps;
    // The lambdas below capture this reference by reference, which binds them to the main window
    // itself and not to the local name. They therefore stay valid after this method returns.
    TfrmMain& main = main_;
    s.chooseTemplateToLoad = [&main](const QString& proposed) {
        return TemplateDialog(&main, QFileDialog::AcceptOpen, proposed);
    };
    s.chooseTemplateToSave = [&main](const QString& proposed) {
        return TemplateDialog(&main, QFileDialog::AcceptSave, proposed);
    };
    s.announce = [&main](const QString& text) { main.AddAnnouncement(text); };
    s.caption = [&main](const QString& text) { main.SetCaption(text); };
    s.lockDocking = [&main] {
        main.SetItemChecked(QStringLiteral("mnuDisableDocking"), true);
        // Changing a window flag makes Qt hide the window, hence the show() after it. The test
        // spares a window without the flag from being hidden and shown again.
        if (main.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            main.setWindowFlag(Qt::WindowStaysOnTopHint, false);
            main.show();
        }
    };
    s.applySettings = [&main](bool programSettings) { main.ApplyTemplateSettings(programSettings); };
    s.setDefaultResultsColumns = [&main] {
        // Tested when called, not when filled, so the main window's step may be set after this
        // object is made.
        if (main.steps.setDefaultResultsColumns)
            main.steps.setDefaultResultsColumns();
    };
    s.isDocked = [&main](const QString& name) {
        QWidget* window = WindowNamed(main, name);
        // A docked window sits inside a parent widget, so isWindow() is false for it; a floating
        // one is a top-level window. An unknown name counts as not docked.
        return window && !window->isWindow();
    };
    s.undock = [&main](const QString& name) {
        if (WindowManagement* wm = FindWindowManagement(main); wm && WindowNamed(main, name))
            wm->Docks().Undock(WindowNamed(main, name));
    };
    s.togglePopUps = [&main](const QString& item) {
        if (WindowManagement* wm = FindWindowManagement(main))
            wm->togglePopUps(item);
    };
    s.showWindow = [&main](const QString& name) {
        QWidget* window = WindowNamed(main, name);
        WindowManagement* wm = FindWindowManagement(main);
        // Only a hidden window is passed on, so a template that names a window already open leaves
        // it as it is.
        if (window && wm && !window->isVisible())
            wm->ShowOrToggleWindow(window);
    };
    s.freeGroupWindows = [&main] {
        if (WindowManagement* wm = FindWindowManagement(main))
            wm->FreeTemplateWindows();
    };
    s.openTimingWindow = [&main] {
        WindowManagement* wm = FindWindowManagement(main);
        return wm && wm->OpenTimingWindow();
    };
    s.createGroupWindow = [&main](WindowGroup group, qsizetype index) -> AnalysisWindow* {
        WindowManagement* wm = FindWindowManagement(main);
        return wm ? wm->MakeGroupWindow(group, index) : nullptr;
    };
    s.showAnalysisMap = [&main](const QString& key) {
        if (WindowManagement* wm = FindWindowManagement(main))
            wm->ShowAnalysisMap(key, false);
    };
    // The primary map window's popup menu (its first menu) keeps its check states in its own section.
    s.loadPrimaryMapMenuChecks = [&main](const IniFile& ini) {
        // Without the window, or without a menu in it, nothing is read. The section is the
        // window's object name, and the save below must use the same one.
        if (QWidget* map = WindowNamed(main, WindowKey::PrimaryMap))
            if (QMenu* popup = map->findChild<QMenu*>())
                LoadMenuChecks(popup, ini, map->objectName());
    };
    s.savePrimaryMapMenuChecks = [&main](IniFile& ini) {
        if (QWidget* map = WindowNamed(main, WindowKey::PrimaryMap))
            if (QMenu* popup = map->findChild<QMenu*>())
                SaveMenuChecks(popup, ini, map->objectName());
    };
    s.showDefaultTab = [&main] { main.pgMaster->setCurrentWidget(main.tabDefault); };
    s.updateDockHost = [&main] {
        WindowManagement* wm = FindWindowManagement(main);
        TfrmDockHost* host = wm ? wm->DockHost() : nullptr;
        if (!host)
            return;
        QTabWidget* pages = host->pgPageControl;
        // Stays false when there are no pages. With three pages of which only the second is
        // visible, it goes false, true, true.
        bool anyVisible = false;
        for (int i = 0; i < pages->count(); ++i)
            anyVisible = anyVisible || pages->isTabVisible(i);
        // The page count is passed as well, so the rule can tell a host without pages from one
        // whose pages are all hidden.
        host->setVisible(DockHostStays(pages->count(), anyVisible));
    };
    // Title 2 is the "To Go" heading, the same index that SetupSessionStatusGrid fills from the
    // settings.
    s.toGoTitle = [&main] { return main.StatusPanel().Title(2); };
    s.saveMainFormSettings = [&main](IniFile& ini, const QString& folder, QString* error) {
        return SaveFormSettings(&main, ini, true, false, folder, error);
    };
    // processPendingMessages stays unset: the graph windows write their state as they hold it.
}

LayoutTemplateCommands& InstallLayoutTemplates(TfrmMain& main)
{
    // A second call returns the first object. Another one would connect every item again, and one
    // click would load its template twice.
    if (LayoutTemplateCommands* existing = FindLayoutTemplates(main))
        return *existing;
    return *new LayoutTemplateCommands(main);
}

LayoutTemplateCommands* FindLayoutTemplates(const TfrmMain& main)
{
    // Direct children are enough, since the constructor makes the main window the parent; an
    // object of the same name deeper in the window tree is not mistaken for it.
    return main.findChild<LayoutTemplateCommands*>(QString::fromLatin1(CommandsName), Qt::FindDirectChildrenOnly);
}
