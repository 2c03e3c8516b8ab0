/*
 * Turns mouse presses, double clicks and popup items of the results grid and its sister grids into
 * changes of the race model, followed by a refresh of what shows them. The event filter turns a
 * mouse position into a grid, column and row and keeps them in PopupGrid, EditColumnIndex and
 * PopupRow; the popup handlers and the time card code read them later, so a press has to come
 * first. Rows count the title row as 0, which makes grid row n the model's row n - 1. Colours,
 * check marks and statuses are written under the input lock, and no dialog or message box is open
 * while it is held.
 */
#include "grids/resultsgridcommands.h"

#include "app/core/appsettings.h"
#include "app/core/classfilter.h"
#include "app/core/optioncommands.h"
#include "app/core/optiontoggle.h"
#include "app/core/refreshdispatchers.h"
#include "app/core/teamcars.h"
#include "app/core/timecarddispatch.h"
#include "app/mainwindow.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "grids/core/carselection.h"
#include "grids/core/gridstyle.h"
#include "grids/resultsgridpart.h"
#include "grids/resultsgridview.h"
#include "model/carcolours.h"
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "ui/dialogs.h"
#include "ui/filedialogtypes.h"
#include "ui/gridcells.h"
#include "ui/headerfieldeditor.h"
#include "ui/uicolours.h"
#include "ui/windowplacement.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

#include <mutex>
#include <utility>

namespace {

// Set on a grid once its event filters are installed, so WatchGrids can run again and again and
// take up just the grids that have appeared since.
const char* const kWatchedProperty = "resultsCommandsWatched";

// The object names of the live sections and fastest-splits grids.
const QString LiveSectionsGridName = QStringLiteral("sgdLiveSections");
const QString FastestSplitsGridName = QStringLiteral("sgdFastestSplits");
const QString LiveSectionsFrozenName = QStringLiteral("sgdLiveSectionsFrozen");

// The fixed items of the "Classes" sub-menus.
const QString LiveAllClasses = QStringLiteral("mnuLiveSectionsAllClasses");
const QString LiveMyClass = QStringLiteral("mnuLiveSectionsMyClass");

// The first column of the grid titled `title` without regard to case, or -1.
int GridColumnTitled(const QTableView& grid, const QString& title)
{
    // Row 0 of GridCell is the title row. When two columns carry the same title, the one with the
    // lower index is found.
    for (int column = 0; column < GridColumnCount(grid); ++column)
        if (GridCell(grid, 0, column).compare(title, Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

} // namespace

// The main window becomes the QObject parent and deletes this object with its other children, so
// nobody else may own it.
ResultsGridCommands::ResultsGridCommands(TfrmMain& main, ResultsGridPart& results)
    : QObject(&main), main_(main), results_(results)
{
    // FindResultsGridCommands looks for this name. Without it a second installation would not find
    // this object and would connect all items twice.
    setObjectName(QStringLiteral("ResultsGridCommands"));
    // The dialogs are held as callables, so the gestures do not depend on a particular dialog. A
    // cancelled colour dialog gives an invalid QColor, which becomes an empty optional here.
    chooseColour = [this](const QColor& initial, const QString& title) -> std::optional<QColor> {
        const QColor colour = QColorDialog::getColor(initial, &main_, title);
        if (!colour.isValid())
            return std::nullopt;
        return colour;
    };
    chooseFile = [this](const FileDialogRequest& request) { return ChooseFileWithDialog(&main_, request); };
    printDialog = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, &main_);
        RaiseAsQuestion(dialog);
        return dialog.exec() == QDialog::Accepted;
    };

    // The title list of the column editor, over the title row.
    fieldEditor_ = new HeaderFieldEditor(results.View().horizontalHeader(), this);
    // The focus goes back to the grid before the title is applied. An empty title is not an error:
    // ApplyField deletes the column then.
    fieldEditor_->committed = [this](const QString& typed) {
        results_.View().setFocus(Qt::OtherFocusReason);
        ApplyField(typed);
    };

    WatchGrids();
    // The other grids may be built after this one.
    QTimer::singleShot(0, this, [this] { WatchGrids(); });

    // Connects a menu item by its object name; a name the main window does not know is passed
    // over. With this object as context the connection ends when it is destroyed.
    const auto on = [this](const QString& name, auto handler) {
        if (QAction* item = main_.Item(name))
            connect(item, &QAction::triggered, this, handler);
    };
    on(QStringLiteral("mnuEditColumn"), [this] { EditColumn(); });
    on(QStringLiteral("mnuAddColumn"), [this] { InsertColumn(); });
    on(QStringLiteral("mnuDeleteColumn"), [this] { DeleteColumn(); });
    on(QStringLiteral("mnuResultsSelectAll"), [this] { SelectAllResults(); });
    on(QStringLiteral("mnuResultsClearAll"), [this] { DeselectAllResults(); });
    on(QStringLiteral("mnuFindCar"), [this] { FindCar(); });
    on(QStringLiteral("mnuHideCompetitor"), [this] { HideCompetitor(); });
    on(QStringLiteral("mnuHideAllCars"), [this] { HideAllCars(); });
    on(QStringLiteral("mnuCopyToClipboard"), [this] { CopyToClipboard(); });
    on(QStringLiteral("mnuCopytoClipboardCSV"), [this] { CopyToClipboardCsv(); });
    on(QStringLiteral("mnuPrintResults"), [this] { PrintResults(); });
    on(QStringLiteral("mnuSaveCSV"), [this] { SaveCSV(true); });
    // The live sections popup's "All" and "My Class" are those of the results popup.
    const std::pair<QString, QString> sharedClassItems[] = {{LiveAllClasses, ClassCommand::All},
                                                            {LiveMyClass, ClassCommand::MyClass}};
    // The names are copied into the handler by init-capture, because it runs long after the loop
    // and its local array are gone.
    for (const auto& [live, shared] : sharedClassItems)
        on(live, [this, live = live, shared = shared] {
            if (QAction* item = main_.Item(shared))
                item->trigger();
            // Clicking a checkable item toggles it. The mark is taken off the live item again,
            // since the shared item is the one that carries out the choice.
            if (QAction* item = main_.Item(live))
                item->setChecked(false);
        });
    // "Copy To Clipboard" (Ctrl+C) and "Copy Graphic To Clipboard" (Ctrl+Shift+C) copy the grid
    // only while the grid has the focus (the other grids hold the same keys for themselves).
    for (const char* name : {"mnuCopyToClipboard", "mnuCopyGraphicToClipboard"})
        if (QAction* copy = main_.Item(QString::fromLatin1(name))) {
            // An action with the context set below answers when a widget it was added to, or a
            // child of that widget, has the focus. Left on the main window it would answer for all
            // the grids inside it, so it has to be removed there before the grid gets it.
            main_.removeAction(copy);
            copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            results.View().addAction(copy);
        }

    if (QMenu* popup = main_.Menus().menu(QStringLiteral("ppmSessionResults")))
        connect(popup, &QMenu::aboutToShow, this, [this, popup] {
            // EditColumnIndex comes from the press that opened the popup; it is -1 when that press
            // hit no column, and then there is nothing to delete.
            if (QAction* item = main_.Item(QStringLiteral("mnuDeleteColumn")))
                item->setVisible(EditColumnIndex >= 0);
            FillClassesSubMenu(popup);
        });
    if (QMenu* popup = main_.Menus().menu(QStringLiteral("ppmLiveSections")))
        connect(popup, &QMenu::aboutToShow, this, [this, popup] {
            // Grids built after the constructor's deferred call are taken up here.
            WatchGrids();
            FillClassesSubMenu(popup);
        });
    // A session load or the feed brought other classes.
    connect(&main_.Loop(), &InputLoop::classesChanged, this, [this] {
        for (const char* name : {"ppmSessionResults", "ppmLiveSections"})
            FillClassesSubMenu(main_.Menus().menu(QString::fromLatin1(name)));
    });

    main_.steps.saveResultsCsv = [this] { return SaveCSV(false); };
    // The step installed earlier is copied into the new one before the assignment replaces it, and
    // it runs first. Without the copy the earlier step would be lost.
    main_.steps.releaseWindows = [this, previous = main_.steps.releaseWindows] {
        if (previous)
            previous();
        for (const char* name : {"ppmSessionResults", "ppmLiveSections"})
            ClearClassesSubMenu(main_.Menus().menu(QString::fromLatin1(name)));
    };
}

ResultsGridCommands::~ResultsGridCommands() = default;

QTableView* ResultsGridCommands::ResultsView() const
{
    return &results_.View();
}

QTableView* ResultsGridCommands::LiveSectionsView() const
{
    // Looked up on each call and not cached, because the grid may be built later; the result is
    // null until then, and callers have to check it.
    return main_.findChild<QTableView*>(LiveSectionsGridName);
}

void ResultsGridCommands::WatchGrids()
{
    Watch(ResultsView());
    Watch(LiveSectionsView());
    // The frozen columns of the live sections grid are a view of their own over the same cells.
    if (QTableView* live = LiveSectionsView())
        Watch(live->findChild<QTableView*>(LiveSectionsFrozenName));
    Watch(main_.findChild<QTableView*>(FastestSplitsGridName));
}

// Does nothing for a null grid or one already watched. eventFilter finds the grid through the
// parent of the watched widget, so a widget filtered here must be a direct child of its grid.
void ResultsGridCommands::Watch(QTableView* grid)
{
    if (!grid || grid->property(kWatchedProperty).toBool())
        return;
    grid->setProperty(kWatchedProperty, true);
    grid->viewport()->installEventFilter(this);
    grid->horizontalHeader()->installEventFilter(this);
}

bool ResultsGridCommands::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto* source = qobject_cast<QTableView*>(watched->parent());
    if (!source)
        return false;
    // A press on the frozen columns is a press on the live sections grid.
    QTableView* grid = source;
    // The overlay is a child of the live sections grid and shares its model, so the column and row
    // found in the overlay hold for the owner too. Storing the owner lets later comparisons with
    // LiveSectionsView() succeed.
    if (source->objectName() == LiveSectionsFrozenName)
        if (auto* owner = qobject_cast<QTableView*>(source->parentWidget()))
            grid = owner;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    int column = -1;
    int row = -1;
    if (watched == source->horizontalHeader()) {
        column = source->horizontalHeader()->logicalIndexAt(at);
        row = column >= 0 ? 0 : -1;
    } else if (const QModelIndex index = source->indexAt(at); index.isValid()) {
        // Model rows start at 0 and grid rows at 1: a press on the first car, model row 0, gives
        // row 1. A position outside the cells leaves both numbers at -1.
        column = index.column();
        row = index.row() + 1;
    }
    // The grid's own handling of the press goes on in every case.
    if (type == QEvent::MouseButtonPress) {
        // Qt sends the second press of a double click as MouseButtonDblClick and not as another
        // press, which is why the double click branch below stores the cell itself.
        setPopUpSource(grid, column, row, mouse->button(), mouse->modifiers());
    } else if (grid == ResultsView() && type == QEvent::MouseButtonRelease) {
        setCompetitorCheckmark(column, row, mouse->button());
    } else if (grid == ResultsView() && type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
        PopupGrid = grid;
        EditColumnIndex = column;
        PopupRow = row;
        LaunchTimeCardFromResults();
    }
    return false;
}

// --- Mouse -------------------------------------------------------------------------------------

void ResultsGridCommands::setPopUpSource(QTableView* grid, int column, int row, Qt::MouseButton button,
                                         Qt::KeyboardModifiers modifiers)
{
    // Stored before any of the returns below, so a right click or a press beside the cells is
    // recorded as well and the popup handlers do not work on an older cell.
    PopupGrid = grid;
    EditColumnIndex = column;
    PopupRow = row;
    if (!grid)
        return;
    const QString title = column >= 0 ? GridCell(*grid, 0, column) : QString();

    // The caption of "Show Column As Speed" follows the live sections popup itself.

    if (button != Qt::LeftButton || column < 0 || row <= 0)
        return;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool onResults = grid == ResultsView();
    // The order of the branches decides: Ctrl+Shift on a "CLASS" or "Nr" cell opens the colour
    // dialog, and elsewhere in the results grid it clears the team cars. The colour gestures work
    // in all watched grids, the team-car gestures in the results grid alone. These titles are
    // compared with regard to case.
    if (ctrl && title == QLatin1String("CLASS")) {
        ClassColourGesture(grid, column, row);
    } else if (ctrl && title == QLatin1String("Nr")) {
        CarColourGesture(grid, column, row);
    } else if (ctrl && shift && onResults) {
        main_.Model().TeamCars.clear();
        TeamCarsChanged();
    } else if (shift && onResults) {
        const QString number = CarNumberOfRow(*grid, row);
        if (number.isEmpty())
            return;
        main_.Model().TeamCars = ToggleTeamCar(main_.Model().TeamCars, number, modifiers.testFlag(Qt::AltModifier));
        TeamCarsChanged();
    }
}

// Looks the cell's text up as it stands and then with "LM" in front, so a cell showing "P2" also
// finds a class named "LMP2". An empty cell is ignored without a message.
void ResultsGridCommands::ClassColourGesture(QTableView* grid, int column, int row)
{
    RaceModel& model = main_.Model();
    const QString text = GridCell(*grid, row, column).trimmed();
    if (text.isEmpty())
        return;
    int index = FindClass(model, text, false);
    if (index < 0)
        index = FindClass(model, QStringLiteral("LM") + text, false);
    if (index < 0) {
        ShowMessageBox(QStringLiteral("Class ") + text + QStringLiteral(" not found."), MessageIcon::Warning);
        return;
    }
    // A copy of the name, not the index, is carried past the dialog, so the colour still goes to
    // the right class if the table was reordered meanwhile.
    const QString name = model.ClassTable[index].ClassName;
    main_.SetCaption(QStringLiteral("Set Color for Class: ") + name);
    const std::optional<QColor> colour = chooseColour(ColourToQColor(uint32_t(ClassColour(model, name))), name);
    if (colour) {
        bool saved = false;
        {
            // Held for the write and save alone; with the dialog inside this block, whoever else
            // needs the lock would wait for the user.
            const std::lock_guard lock(main_.Input().InputLock);
            saved = SetClassColour(model, name, int32_t(QColorToColour(*colour)));
        }
        if (!saved)
            ShowMessageBox(QStringLiteral("The colour of class ") + name +
                               QStringLiteral(" could not be saved to the class colour file."),
                           MessageIcon::Warning);
        // Also done when saving failed: the warning concerns the file, and the grid is still
        // painted anew.
        results_.Restyle();
    }
    // Puts the usual caption back after a cancelled dialog too. The returns further up come before
    // the caption was changed and need no such step.
    main_.SetCaption(ApplicationTitle + QStringLiteral(" - Corvalo ") + model.TrackModel.Venue + QLatin1Char(' ') +
                     model.CurrentSession.RunName + QStringLiteral(" (") + model.CurrentSession.SessionCode +
                     QLatin1Char(')'));
}

// Asks for the car colour and then the outline colour. The result is true once a car colour was
// chosen, even if the outline was cancelled or saving failed, so the caller knows to refresh;
// false means nothing was changed.
bool ChangeCarColours(TfrmMain& main, const QString& carNumber, const ColourChooser& choose)
{
    if (carNumber.isEmpty() || !choose)
        return false;
    RaceModel& model = main.Model();
    const int index = FindCompetitor(model, carNumber, false);
    if (index < 0) {
        ShowMessageBox(QStringLiteral("Car ") + carNumber + QStringLiteral(" is not in the field."),
                       MessageIcon::Warning);
        return false;
    }
    const std::optional<QColor> car =
        choose(ColourToQColor(uint32_t(model.CompetitorList[index].CarColor)), QStringLiteral("Change Car Color"));
    if (!car)
        return false;
    // Cancelling this second question does not undo the first: the car colour is still applied and
    // the outline stays as it was.
    const std::optional<QColor> pen =
        choose(ColourToQColor(uint32_t(model.CompetitorList[index].PenColor)), QStringLiteral("Change Outline Color"));
    bool saved = false;
    {
        const std::lock_guard lock(main.Input().InputLock);
        TCompetitorInfo& competitor = model.CompetitorList[index];
        competitor.CarColor = int32_t(QColorToColour(*car));
        if (pen)
            competitor.PenColor = int32_t(QColorToColour(*pen));
        // Marked under the same lock as the colours, so a reader that takes the lock sees the new
        // colours and the mark together.
        model.Changes.markCar(index, CarChangeEntry);
        saved = SaveCarColours(model, competitor);
    }
    if (!saved)
        ShowMessageBox(QStringLiteral("The colours of car ") + carNumber +
                           QStringLiteral(" could not be saved to CarColors.ini."),
                       MessageIcon::Warning);
    return true;
}

// The index and the save result are carried out of the locked block, so the warning is shown with
// the lock released. A negative index ends the call without a message, and a failed save still
// refreshes the selection popups.
void ToggleCarCheckmark(TfrmMain& main, const QString& carNumber)
{
    bool saved = false;
    int index = -1;
    {
        const std::lock_guard lock(main.Input().InputLock);
        index = ToggleCarSelected(main.Model(), carNumber, &saved);
    }
    if (index < 0)
        return;
    if (!saved)
        ShowMessageBox(QStringLiteral("The check mark of car ") + carNumber +
                           QStringLiteral(" could not be saved to CarColors.ini."),
                       MessageIcon::Warning);
    main.Dispatchers().RefreshSelectionPopups();
}

void ResultsGridCommands::CarColourGesture(QTableView* grid, int column, int row)
{
    // The pressed cell itself holds the number, because setPopUpSource calls this for a column
    // titled "Nr" and no other. A false result skips the refresh.
    if (ChangeCarColours(main_, RowCarNumber(GridCell(*grid, row, column)), chooseColour))
        results_.UpdateScoreboard();
}

// To be called after TeamCars was cleared, toggled or replaced by Find Car, so that the three ways
// share the same follow-up.
void ResultsGridCommands::TeamCarsChanged()
{
    main_.ValueCommands().SetTeamCar(false);
    main_.Dispatchers().RefreshDriveTimes();
}

QString ResultsGridCommands::CarNumberOfRow(const QTableView& grid, int row) const
{
    // Without a column titled "Nr" the third column is read: with the titles "Pos", "CK", "Car"
    // the number comes from index 2.
    const int titled = GridColumnTitled(grid, QStringLiteral("Nr"));
    return RowCarNumber(GridCell(grid, row, titled >= 0 ? titled : 2));
}

// Tells the user when the car is unknown and returns -1, so callers check the sign and show no
// message of their own. An empty number counts as unknown without a lookup.
int ResultsGridCommands::KnownCar(const QString& number)
{
    const int index = number.isEmpty() ? -1 : FindCompetitor(main_.Model(), number, false);
    if (index < 0)
        ShowMessageBox(QStringLiteral("Car ") + number + QStringLiteral(" is not in the field."), MessageIcon::Warning);
    return index;
}

void ResultsGridCommands::setCompetitorCheckmark(int column, int row, Qt::MouseButton button)
{
    QTableView& grid = *ResultsView();
    if (button == Qt::LeftButton && row > 0 && column >= 0 && GridCell(grid, 0, column) == QLatin1String("CK")) {
        ToggleCarCheckmark(main_, CarNumberOfRow(grid, row));
    }
    // Runs on each release over the results grid, with any button and on any column, not just
    // after a check mark was toggled.
    results_.UpdateScoreboard();
}

void ResultsGridCommands::LaunchTimeCardFromResults()
{
    QTableView& grid = *ResultsView();
    const int numberColumn = results_.Grid().FindTitle(QStringLiteral("Nr"));
    TimeCardDispatch::Hooks& cards = main_.TimeCards().hooks;
    // The table is prepared before the cell is looked at, so this happens even for a double click
    // that opens no card.
    if (cards.buildTimeCardTable) {
        try {
            cards.buildTimeCardTable();
        } catch (...) {
            // The card builds its table itself when it opens.
        }
    }
    // The first column, index 0, opens nothing, and neither does the title row or a layout without
    // an "Nr" column.
    if (numberColumn < 0 || EditColumnIndex <= 0 || PopupRow <= 0)
        return;
    const QString number = RowCarNumber(GridCell(grid, PopupRow, numberColumn));
    if (number.isEmpty())
        return;
    // A double click in the "Status" column asks for a new status in place of the time card, with
    // the present one offered as default.
    if (GridCell(grid, 0, EditColumnIndex) == QLatin1String("Status")) {
        const int index = KnownCar(number);
        if (index >= 0)
            ChangeStatus(index, QStringLiteral("Change Car #") + number + QStringLiteral(" Status"),
                         main_.Model().CompetitorList[index].Status);
        return;
    }
    if (!cards.showTimeCard)
        return;
    try {
        cards.showTimeCard(number);
    } catch (...) {
        main_.AddAnnouncement(QStringLiteral("Error Adding TimeCard. Please try again"));
    }
}

// When HiddenStatus gives a value for the present status it is applied without a question;
// otherwise the user is asked, and cancelling leaves the car alone. The index must be valid on
// entry, as the list is read before the size is checked.
void ResultsGridCommands::ChangeStatus(int car, const QString& caption, const QString& defaultStatus)
{
    RaceModel& model = main_.Model();
    const QString status = model.CompetitorList[car].Status;
    std::optional<QString> changed = HiddenStatus(status);
    if (!changed) {
        changed = InputQuery(caption, QStringLiteral("Change Car Satus (") + status + QLatin1Char(')'), defaultStatus);
        if (!changed)
            return;
    }
    const std::lock_guard lock(main_.Input().InputLock);
    // The list may have changed while the question was open.
    if (car < model.CompetitorList.size()) {
        model.CompetitorList[car].Status = *changed;
        model.Changes.markCar(car, CarChangeStanding);
    }
}

// --- Cars --------------------------------------------------------------------------------------

void ResultsGridCommands::SelectAllResults()
{
    SetListedCarsSelected(true);
}

void ResultsGridCommands::DeselectAllResults()
{
    SetListedCarsSelected(false);
}

// The numbers are gathered from the grid before the lock is taken, then set and saved in one call,
// so a failure gives one message and not one for each car. Rows without a car number are skipped,
// and cars the grid does not list are not in the request.
void ResultsGridCommands::SetListedCarsSelected(bool selected)
{
    // Every car the grid lists, also those out of view.
    QStringList numbers;
    const QTableView& grid = *ResultsView();
    for (int row = 1; row < GridRowCount(grid); ++row)
        if (const QString number = CarNumberOfRow(grid, row); !number.isEmpty())
            numbers.append(number);
    bool saved = false;
    {
        const std::lock_guard lock(main_.Input().InputLock);
        saved = SetCarsSelected(main_.Model(), numbers, selected);
    }
    if (!saved)
        ShowMessageBox(QStringLiteral("The check marks could not be saved to CarColors.ini."), MessageIcon::Warning);
    main_.Dispatchers().RefreshSelectionPopups();
    results_.UpdateScoreboard();
}

void ResultsGridCommands::FindCar()
{
    RaceModel& model = main_.Model();
    // The title names the team-car list while there is one.
    const QString title = model.TeamCars.isEmpty() ? QStringLiteral("Find Car")
                                                   : QStringLiteral("Find Car (") + model.TeamCars + QLatin1Char(')');
    const std::optional<QString> typed =
        InputQuery(title,
                   QStringLiteral("Enter Car Number(s) to Find. Use comma or space to separate car numbers.\n"
                                  "Enter 'x' to clear all, 'xNr' to remove Nr"),
                   QString());
    if (!typed)
        return;
    // Merged with the present list, not put in its place, which is how 'xNr' can take a single car
    // out.
    model.TeamCars = FindCarTeamList(model.TeamCars, *typed);
    TeamCarsChanged();
    // The first car asked for is scrolled into view and selected.
    const QString first = typed->trimmed().section(QRegularExpression(QStringLiteral("[,\\s]+")), 0, 0);
    // "12, 34" shows car 12; "x12" removes a car and so scrolls nowhere. Text that begins with a
    // comma has an empty first part and moves nothing either.
    if (!first.isEmpty() && !first.startsWith(QLatin1Char('x'), Qt::CaseInsensitive))
        ShowCarRow(first);
}

// Selects the first row whose number equals the text exactly and returns false, with the selection
// untouched, when no row does.
bool ResultsGridCommands::ShowCarRow(const QString& number)
{
    QTableView& grid = *ResultsView();
    for (int row = 1; row < GridRowCount(grid); ++row) {
        if (CarNumberOfRow(grid, row) != number)
            continue;
        grid.selectRow(row - 1);
        // An invalid current index has column -1, which is raised to 0 so that the target index is
        // a real cell.
        const QModelIndex index = grid.model()->index(row - 1, std::max(grid.currentIndex().column(), 0));
        grid.scrollTo(index, QAbstractItemView::PositionAtCenter);
        return true;
    }
    return false;
}

void ResultsGridCommands::HideCompetitor()
{
    QTableView* live = LiveSectionsView();
    // Acts only if the latest press was on a body row of the live sections grid; a press on its
    // frozen columns counts, as eventFilter stores the owner.
    if (!live || PopupGrid != live || PopupRow <= 0)
        return;
    // The pressed car is offered when the press was in the "Nr" column; from any other column the
    // question starts empty and the user types the number.
    const QString offered = EditColumnIndex >= 0 && GridCell(*live, 0, EditColumnIndex) == QLatin1String("Nr")
                                ? RowCarNumber(GridCell(*live, PopupRow, EditColumnIndex))
                                : QString();
    const std::optional<QString> typed =
        InputQuery(QStringLiteral("Hide Competitor"), QStringLiteral("Hide Competitor"), offered);
    if (!typed || typed->trimmed().isEmpty())
        return;
    const QString number = typed->trimmed();
    const int index = KnownCar(number);
    if (index >= 0)
        ChangeStatus(index, QStringLiteral("Change Car Status"), QStringLiteral("Active"));
}

void ResultsGridCommands::HideAllCars()
{
    {
        // The call below needs its leading ::, since the plain name would mean this member, which
        // takes no argument. The block releases the lock before the grid is refreshed.
        const std::lock_guard lock(main_.Input().InputLock);
        ::HideAllCars(main_.Model());
    }
    results_.UpdateScoreboard();
}

// --- Installation --------------------------------------------------------------------------------

ResultsGridCommands& InstallResultsGridCommands(TfrmMain& main)
{
    // Calling this again returns the first object, so the menu items and steps are not hooked up a
    // second time.
    if (ResultsGridCommands* existing = FindResultsGridCommands(main))
        return *existing;
    return *new ResultsGridCommands(main, InstallResultsGrid(main));
}

ResultsGridCommands* FindResultsGridCommands(const TfrmMain& main)
{
    // Searches the main window's own children and not the whole widget tree; the result is null
    // before the installation.
    return main.findChild<ResultsGridCommands*>(QStringLiteral("ResultsGridCommands"), Qt::FindDirectChildrenOnly);
}
