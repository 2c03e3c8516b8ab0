/*
 * Hosts a report's widget and decides when the report computes, where the window sits and what
 * goes into its settings. Changes reach it through Refresh, which for feed events just sets a
 * flag, and TickChanges, which turns flags and change set into at most one update or rebuild, or
 * into a debt in rebuildDue_ that the next show or a later tick pays. The dock manager moves the
 * window between floating and docked, and isWindow() tells the two states apart. The output
 * commands work on the object given to SetContent and do nothing without one.
 */
#include "app/analysiswindowframe.h"

#include "app/core/docksites.h"
#include "app/core/windowrules.h"
#include "app/dockmanager.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"
#include "ui/filedialogtypes.h"
#include "ui/formsettings.h"
#include "ui/gridclipboard.h"
#include "ui/headedprint.h"
#include "ui/menuchecks.h"
#include "ui/pickdialogs.h"
#include "ui/printcanvas.h"
#include "ui/windowplacement.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMenu>
#include <QPrinter>
#include <QShowEvent>
#include <QStackedWidget>

#include <exception>
#include <utility>

namespace {

constexpr SessionChanges kRebuildKinds = SessionChangeReset | SessionChangeDatabaseReopened | SessionChangeViewReplaced;

} // namespace

QString ReportPrintHeader()
{
    return ApplicationTitle + QStringLiteral(" - live timing analysis");
}

namespace {

// Under "detach" the window set gives no parent; some windows stay tool windows of the main window.
QWidget* ParentOf(const AnalysisWindowDesign& design, const AnalysisFrameServices& services, QWidget* parent)
{
    return !parent && design.ToolWindowUnderDetach ? services.MainWindow.data() : parent;
}

} // namespace

// ParentOf is asked twice because the base class needs both the parent and the matching window
// type. Bases are initialised before members, so design and services are still whole here and are
// moved away afterwards; the body must use design_ and services_.
AnalysisWindowFrame::AnalysisWindowFrame(AnalysisWindowDesign design, AnalysisFrameServices services, QWidget* parent)
    : QMainWindow(ParentOf(design, services, parent),
                  (ParentOf(design, services, parent) ? Qt::Tool : Qt::Window) | Qt::WindowStaysOnTopHint),
      design_(std::move(design)), services_(std::move(services))
{
    setObjectName(design_.Name);
    setWindowTitle(design_.Caption);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    if (design_.ClientSize.isValid())
        resize(design_.ClientSize);
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("ppmMenu"));
    if (design_.StandardItems)
        AddStandardItems();
    // The item is added without a handler because its handler needs the QAction itself, which
    // exists only once AddItem has returned.
    if (design_.CopyImageItem) {
        QAction* copyImage =
            AddItem(QStringLiteral("mnuCopyImageToClipboard"), QStringLiteral("Copy Image To Clipboard"),
                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), {});
        connect(copyImage, &QAction::triggered, this, [copyImage] { CopyImageToClipboard(copyImage); });
    }
    // dockingAllowed_ starts false and changes only through this callback, so a frame without
    // DockLocks counts as locked.
    if (services_.DockLocks)
        services_.DockLocks->Register(this, design_.Name, [this](bool allowed) { dockingAllowed_ = allowed; });
    if (services_.Docks && design_.DocksByDragging)
        services_.Docks->AddDraggable(
            this, [this] { return design_.TakesDrops && IsDockSite(); },
            [this](QWidget* dropped) { return DockClient(dropped); });
}

void AnalysisWindowFrame::AddStandardItems()
{
    AddItem(QStringLiteral("mnuRefresh"), QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5), [this] { Rebuild(); });
    AddItem(QStringLiteral("mnuPrint"), QStringLiteral("Print"), {}, [this] { PrintContent(); });
    AddItem(QStringLiteral("mnuSaveCSV"), QStringLiteral("Save CSV"), {}, [this] { SaveCsv(); });
    AddItem(QStringLiteral("mnuCopyToClipboard"), QStringLiteral("Copy to Clipboard"),
            QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyToClipboard(); });
    AddItem(QStringLiteral("mnuCopyGraphicToClipboard"), QStringLiteral("Copy Graphic to Clipboard"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { CopyGraphic(); });
    AddItem(QStringLiteral("mnuSetFont"), QStringLiteral("Set Font"), {}, [this] { SetContentFont(); });
    AddItem(QStringLiteral("mnuClose"), QStringLiteral("Close"), design_.CloseKey, [this] { CloseWindow(); });
}

AnalysisWindowFrame::~AnalysisWindowFrame() = default;

void AnalysisWindowFrame::SaveToProgramSettings()
{
    if (!services_.SettingsFile)
        return;
    IniFile ini(services_.SettingsFile());
    SaveSettings(ini, QString(), nullptr);
    ini.UpdateFile();
}

void AnalysisWindowFrame::SetContent(AnalysisOutput* output)
{
    output_ = output;
    if (!output)
        return;
    QWidget* widget = output->Widget();
    setCentralWidget(widget);
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scrolling view (a grid) reports the place in its viewport.
    auto* scrolling = qobject_cast<QAbstractScrollArea*>(widget);
    // With a 20 pixel header above the viewport, mapping the point from the widget itself would
    // open the menu 20 pixels too high.
    QWidget* origin = scrolling ? scrolling->viewport() : widget;
    connect(widget, &QWidget::customContextMenuRequested, this,
            [this, origin](const QPoint& at) { ShowPopup(origin->mapToGlobal(at)); });
    SetPopupComponent(popup_, widget);
}

QAction* AnalysisWindowFrame::AddItem(const QString& name, const QString& caption, const QKeySequence& shortcut,
                                      std::function<void()> handler)
{
    // The popup owns the item, which lets Item() find it by name. It is also added to the frame,
    // because a shortcut of this context acts only while the focus is in a widget holding the
    // action or in one of that widget's children.
    auto* item = new QAction(caption, popup_);
    item->setObjectName(name);
    item->setShortcut(shortcut);
    // A docked frame shares the main window with the main menu's items and the other grids' keys.
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    popup_->addAction(item);
    addAction(item);
    if (handler)
        connect(item, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return item;
}

QAction* AnalysisWindowFrame::Item(const QString& name) const
{
    return popup_->findChild<QAction*>(name);
}

bool AnalysisWindowFrame::Checked(const QString& itemName) const
{
    const QAction* item = Item(itemName);
    return item && item->isChecked();
}

void AnalysisWindowFrame::SetChecked(const QString& itemName, bool checked)
{
    if (QAction* item = Item(itemName))
        item->setChecked(checked);
}

void AnalysisWindowFrame::ShowPopup(const QPoint& at)
{
    popup_->popup(at);
}

// Tells whether the window is open, while CanBeSeen tells whether work on it would show: a docked
// tab behind another is true here and false there.
bool AnalysisWindowFrame::IsVisible() const
{
    // A tab control hides every page but the one in front.
    if (!isWindow() && qobject_cast<const QStackedWidget*>(parentWidget()))
        return true;
    return isVisible();
}

// --- Refresh ---------------------------------------------------------------------------------------

bool AnalysisWindowFrame::CanBeSeen() const
{
    // A docked window on a tab that is not showing is hidden with its page; a minimised window (or
    // one docked in a minimised window) shows nothing either: it catches up when restored.
    return isVisible() && !window()->isMinimized();
}

bool AnalysisWindowFrame::Follows(RefreshEvent event) const
{
    return !report.follows || report.follows(event);
}

// A feed event only leaves a mark for the next tick, so three events between two ticks cost one
// update at most. A rebuild request is passed on at once.
void AnalysisWindowFrame::Refresh(RefreshEvent event)
{
    if (event == RefreshEvent::Rebuild)
        Rebuild();
    else
        updateDue_ = true;
}

bool AnalysisWindowFrame::Reads(const ModelChangeSet& changes) const
{
    if (changes.sessionChanges() & design_.SessionKinds)
        return true;
    if (design_.CarKinds == 0)
        return false;
    if (changes.allCarChanges() & design_.CarKinds)
        return true;
    for (const int32_t car : changes.changedCars())
        if (changes.carChanges(car) & design_.CarKinds)
            return true;
    return false;
}

void AnalysisWindowFrame::TickChanges(const ModelChangeSet& changes)
{
    if (report.note)
        report.note(changes);
    // Taken and cleared before any return, so a dispatcher's call counts for this tick alone; a
    // window that cannot be seen keeps it as rebuildDue_ instead.
    const bool due = std::exchange(updateDue_, false);
    if (changes.hasSession(kRebuildKinds)) {
        Rebuild();
        return;
    }
    if (!CanBeSeen()) {
        // Whatever changed is caught up by the rebuild when it shows.
        if (due || Reads(changes))
            rebuildDue_ = true;
        return;
    }
    // A window on screen can still owe a rebuild: one asked for while it was minimised, or from
    // inside the report's own rebuild. The full rebuild covers this tick's changes, so no update
    // follows.
    if (rebuildDue_) {
        Rebuild();
        return;
    }
    if ((due || Reads(changes)) && report.update) {
        updateAsked_ = due;
        report.update(changes);
        updateAsked_ = false;
    }
}

void AnalysisWindowFrame::Rebuild()
{
    if (!CanBeSeen() || rebuilding_) {
        rebuildDue_ = true;
        return;
    }
    // Cleared before the report runs, not after: a request made during the rebuild is not run
    // nested but sets rebuildDue_ again, and a later tick serves it.
    rebuildDue_ = false;
    updateDue_ = false;
    rebuilding_ = true;
    // The destructor also runs when the report throws; a flag left set would turn every later
    // Rebuild into a mere note.
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{rebuilding_};
    if (report.rebuild)
        report.rebuild();
}

void AnalysisWindowFrame::setVisible(bool visible)
{
    // Left where nothing placed it (the origin, with or without its frame), it would cover the
    // screen's corner and the main menu bar: it opens beside its parent once that is on screen.
    if (visible && isWindow() && !isVisible() && !placedBeside_ && !ownPlace_ &&
        (pos() == QPoint(0, 0) || geometry().topLeft() == QPoint(0, 0))) {
        QWidget* parent = parentWidget() ? parentWidget()->window() : services_.MainWindow.data();
        // placedBeside_ is set only when the window was really placed, so a show before the parent
        // is on screen leaves the chance to a later one. The move comes before the base call so
        // that the window appears at its final place.
        if (parent && parent->isVisible()) {
            PlaceBesideParent(*this, *parent);
            placedBeside_ = true;
        }
    }
    QMainWindow::setVisible(visible);
}

void AnalysisWindowFrame::ForgetOwnPlace()
{
    ownPlace_ = false;
    // setVisible looks for the origin as the sign of an unplaced window: a saved place of 300, 200
    // would fail that test even with ownPlace_ cleared. A window on screen is left where it is.
    if (isWindow() && !isVisible())
        move(0, 0);
}

void AnalysisWindowFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Locking or unlocking docking later leaves this answer as it is until the next show.
    dockSiteFlag_ = isWindow() && dockingAllowed_;
    // Shown again, or its tab brought forward: it catches up on what it skipped.
    rebuildDue_ = true;
    Rebuild();
}

void AnalysisWindowFrame::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (!ClosedBy(event))
        return;
    // Qt has already marked the window invisible when a hide event arrives, so this save writes
    // "Visible" as false.
    if (design_.SaveWhenHidden)
        SaveToProgramSettings();
    FocusMainWindow();
}

bool AnalysisWindowFrame::ClosedBy(const QHideEvent* event) const
{
    return !event->spontaneous() && isWindow() && !property(DockMoveProperty).toBool();
}

void AnalysisWindowFrame::FocusMainWindow()
{
    if (services_.MainWindow && services_.MainWindow->isVisible())
        services_.MainWindow->activateWindow();
}

// --- Docking ---------------------------------------------------------------------------------------

bool AnalysisWindowFrame::IsDockSite() const
{
    if (!isWindow())
        return false;
    if (design_.DockSiteSetOnShow)
        return dockSiteFlag_;
    return dockingAllowed_ || design_.DockSiteWhenLocked;
}

bool AnalysisWindowFrame::DockClient(QWidget* dropped)
{
    if (!design_.TakesDrops || !services_.Docks || !services_.Docks->DockOnto(this, dropped))
        return false;
    dockSiteFlag_ = false;
    return true;
}

void AnalysisWindowFrame::UnDock()
{
    if (services_.Docks && Docked())
        services_.Docks->Float(this);
}

// --- Settings --------------------------------------------------------------------------------------

QString AnalysisWindowFrame::PlacementSectionFor(const QString& own) const
{
    // Windows that share a placement section write the same keys there, so the one saved last
    // gives the place and font for all.
    return design_.SettingsStyle == AnalysisWindowDesign::Settings::PlacementSection &&
                   !design_.PlacementSection.isEmpty()
               ? design_.PlacementSection
               : own;
}

void AnalysisWindowFrame::SaveOwnKeys(IniFile& ini, const QString& section)
{
    const QString place = PlacementSectionFor(section);
    if (Docked()) {
        ini.WriteBool(section, QStringLiteral("Docked"), true);
        QString site = services_.Docks ? services_.Docks->SiteOf(this) : QString();
        if (design_.RunningOrderDocking && site == DockSiteName::RunningOrder)
            site = RunningOrderSavedSite;
        if (!site.isEmpty())
            ini.WriteString(section, QStringLiteral("DockSite"), site);
        if (design_.RunningOrderDocking) {
            ini.WriteInteger(place, QStringLiteral("Width"), width());
            ini.WriteInteger(place, QStringLiteral("Height"), height());
        }
    } else {
        // Written even when false, since a true left from an earlier save would dock the window
        // again at the next load.
        ini.WriteBool(section, QStringLiteral("Docked"), false);
        ini.WriteInteger(place, QStringLiteral("Left"), x());
        ini.WriteInteger(place, QStringLiteral("Top"), y());
        ini.WriteInteger(place, QStringLiteral("Width"), width());
        ini.WriteInteger(place, QStringLiteral("Height"), height());
    }
    if (report.saveSettings)
        report.saveSettings(ini, section);
    ini.WriteString(place, QStringLiteral("Font"), font().family());
    ini.WriteInteger(place, QStringLiteral("FontSize"), font().pointSize());
    ini.WriteBool(place, QStringLiteral("Visible"), isVisible());
    if (design_.SettingsStyle == AnalysisWindowDesign::Settings::PlacementSection)
        SaveMenuChecks(popup_, ini, section);
}

bool AnalysisWindowFrame::SaveSettings(IniFile& ini, const QString& section, QString* error)
{
    const QString own = section.isEmpty() ? objectName() : section;
    if (design_.SettingsStyle == AnalysisWindowDesign::Settings::PlacementSection) {
        SaveOwnKeys(ini, own);
        return true;
    }
    // The order decides which value stays for a key that both steps write: here the form settings
    // come last and win, below the frame's keys do. If both write "Width" to the same section,
    // OwnKeysFirst keeps the form's number.
    if (design_.SettingsStyle == AnalysisWindowDesign::Settings::OwnKeysFirst) {
        SaveOwnKeys(ini, own);
        return SaveFormSettingsToIniFile(this, ini, true, false, ColumnFolder(), error);
    }
    const bool saved = SaveFormSettingsToIniFile(this, ini, true, false, ColumnFolder(), error);
    SaveOwnKeys(ini, own);
    return saved;
}

QString AnalysisWindowFrame::ColumnFolder() const
{
    if (!design_.ColumnFilesInSettingsFolder || SettingsPath.isEmpty())
        return {};
    // A SettingsPath of C:/data/user.ini gives C:/data/, with the slash so that a file name can
    // follow directly.
    return QFileInfo(SettingsPath).absolutePath() + QLatin1Char('/');
}

void AnalysisWindowFrame::LoadSettings(const IniFile& ini, const QString& section)
{
    const QString own = section.isEmpty() ? objectName() : section;
    const QString place = PlacementSectionFor(own);
    const bool placementKeys = design_.SettingsStyle == AnalysisWindowDesign::Settings::OwnPlacement ||
                               design_.SettingsStyle == AnalysisWindowDesign::Settings::PlacementSection;
    // LoadFormSettings is given no section, so for the styles that use it the place is looked up
    // under the object name rather than under the section passed in.
    const QString placeSection = placementKeys ? place : objectName();
    if (ini.ValueExists(placeSection, QStringLiteral("Left")) || ini.ValueExists(placeSection, QStringLiteral("Top")))
        ownPlace_ = true;
    if (placementKeys) {
        // When both Left and Top are missing they read as 0, 0, which setVisible takes for a
        // window without a place; missing sizes keep the present ones.
        move(ini.ReadInteger(place, QStringLiteral("Left"), 0), ini.ReadInteger(place, QStringLiteral("Top"), 0));
        resize(ini.ReadInteger(place, QStringLiteral("Width"), width()),
               ini.ReadInteger(place, QStringLiteral("Height"), height()));
        KeepFormOnDesktop(this);
        LoadMenuChecks(popup_, ini, own);
    } else {
        LoadFormSettings(this, ini, true, false, ColumnFolder());
    }
    // A saved value the window cannot apply is logged and skipped: reading settings never ends
    // the program.
    if (report.loadSettings) {
        try {
            report.loadSettings(ini, own);
        } catch (const std::exception& e) {
            qWarning("*** Error in %s.LoadSettings: %s", qPrintable(objectName()), e.what());
        }
    }
    // The window's font is its content's font.
    QFont font = output_ ? output_->ContentFont() : this->font();
    font.setFamily(ini.ReadString(place, QStringLiteral("Font"), font.family()));
    // pointSize() is -1 for a font sized in pixels, and Qt accepts only sizes above 0, so other
    // values leave the size as it was.
    if (const int size = ini.ReadInteger(place, QStringLiteral("FontSize"), font.pointSize()); size > 0)
        font.setPointSize(size);
    setFont(font);
    if (output_)
        output_->SetContentFont(font);
    // The saved state wins over the present one: saved as docked, the window is docked again if
    // RestoreDock succeeds; saved as floating while docked, it is taken out first and then shown
    // or hidden. A floating window saved as floating is left alone here.
    if (ini.ReadBool(own, QStringLiteral("Docked"), false)) {
        if (services_.Docks && services_.Docks->RestoreDock(this, ini, own))
            services_.Docks->ShowDocked(this);
    } else if (Docked()) {
        UnDock();
        setVisible(ini.ReadBool(own, QStringLiteral("Visible"), false));
    }
    if (design_.KeepOnDesktopAfterLoad || design_.SettingsStyle == AnalysisWindowDesign::Settings::OwnPlacement)
        KeepFormOnDesktop(this);
}

// --- Output commands -------------------------------------------------------------------------------

void AnalysisWindowFrame::PrintContent()
{
    if (!output_)
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (!PickPrinter(printer, this))
        return;
    if (report.printing)
        report.printing(true);
    // Made only after a printer was picked, so a cancelled dialog makes neither call. As a
    // destructor it also sends the closing false when drawing throws, so the report still learns
    // that printing has ended.
    struct After
    {
        const AnalysisReportCalls& calls;
        ~After()
        {
            if (calls.printing)
                calls.printing(false);
        }
    } after{report};

    // Caption "F1" with event "Cup" and track "Oval" gives "F1 Cup-Oval" before PrintedAtTitle;
    // without the service a lone dash stands where event and track would.
    const QString title = PrintedAtTitle(windowTitle() + QLatin1Char(' ') +
                                         (services_.EventAndTrack ? services_.EventAndTrack() : QStringLiteral("-")));
    PrintHeadedPages(printer, windowTitle(), ReportPrintHeader(),
                     [&](PrintCanvas& canvas, int top) { output_->Print(canvas, title, top); });
}

void AnalysisWindowFrame::SaveCsv()
{
    if (!output_)
        return;
    FileDialogRequest request;
    request.title = design_.CsvTitle;
    request.filter = design_.CsvFilter;
    if (design_.CsvInLogFolder)
        request.folder = LogFolder;
    request.defaultSuffix = QStringLiteral("csv");
    request.save = true;
    const QString file = PickFile(request, this);
    if (file.isEmpty())
        return;
    QString error;
    if (!output_->SaveCsv(file, &error))
        ShowMessageBox(error.isEmpty() ? QStringLiteral("Cannot write ") + file : error, MessageIcon::Error);
}

void AnalysisWindowFrame::CopyToClipboard()
{
    if (output_)
        QGuiApplication::clipboard()->setText(output_->ClipboardText());
}

void AnalysisWindowFrame::CopyRawToClipboard()
{
    if (output_)
        QGuiApplication::clipboard()->setText(output_->RawClipboardText());
}

void AnalysisWindowFrame::CopyGraphic()
{
    if (output_)
        CopyImageToClipboard(output_->Image());
}

void AnalysisWindowFrame::SetContentFont()
{
    if (!output_)
        return;
    const std::optional<QFont> chosen = PickFont(output_->ContentFont(), this);
    if (!chosen)
        return;
    // Both fonts have to change together: saving writes the frame's font, and loading gives that
    // one to the content.
    setFont(*chosen);
    output_->SetContentFont(*chosen);
    if (report.fontChanged)
        report.fontChanged();
}

void AnalysisWindowFrame::CloseWindow()
{
    const bool docked = Docked();
    if (docked && design_.ClosesOnlyFloating)
        return;
    hide();
    // Hiding a docked frame is no close for ClosedBy, so hideEvent leaves the focus alone and it
    // is moved here instead. A floating frame gets that from hideEvent.
    if (docked)
        FocusMainWindow();
}
