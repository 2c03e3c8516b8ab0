/*
 * Exercises the commands of the results grid: team car list, check marks, column editing, time
 * cards, status and colour changes, class menus, CSV, clipboard and print. Most tests build a
 * CommandsRig, which starts the program, fills the model without a feed and shows six known
 * columns. A command works on the cell last pressed, so a test first presses a cell and then
 * triggers a menu item or calls the command. Dialogs are replaced by hooks or by a queue of
 * prepared answers, and results are read from the model, the settings, the grid or the files
 * written.
 */
#include <gtest/gtest.h>

#include "app/core/announcementboard.h"
#include "app/core/appsettings.h"
#include "app/core/classfilter.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "feed/feedbuffer.h"
#include "feed/inputloop.h"
#include "feed/tallyrig.h"
#include "grids/core/carselection.h"
#include "grids/core/gridstyle.h"
#include "grids/livesectionspart.h"
#include "grids/livesectionsview.h"
#include "grids/resultsgridcommands.h"
#include "grids/resultsgridpart.h"
#include "grids/resultsgridview.h"
#include "grids/resultsmodel.h"
#include "model/classes.h"
#include "racefeedgen/racefeedgenerator.h"
#include "shared/apppaths.h"
#include "support/modelbuilder.h"
#include "support/testsupport.h"
#include "ui/filedialogtypes.h"
#include "ui/gridautosize.h"
#include "ui/gridcells.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

// A started program with the results grid, its commands, and a built race of `cars` cars shown.
struct CommandsRig
{
    ProgramKit kit;
    // Both are looked up once the program has started; the rig does not delete them.
    ResultsGridPart* part = nullptr;
    ResultsGridCommands* commands = nullptr;

    explicit CommandsRig(int cars = 6)
    {
        // Installing the commands brings the results grid along, which is why it can be looked up
        // right after.
        const bool started = kit.Start([](TfrmMain& main) { InstallResultsGridCommands(main); });
        // ASSERT_TRUE returns from its function and cannot be used in a constructor, so this is an
        // EXPECT.
        EXPECT_TRUE(started);
        part = FindResultsGrid(*kit.main);
        commands = FindResultsGridCommands(*kit.main);
        ModelBuildParams params;
        params.cars = cars;
        params.laps = 4;
        BuildRaceModel(kit.model, params);
        ColumnLayout columns;
        // Tests use these places as plain numbers: CK 0, P 1, Nr 2, CLASS 3, Status 4, Laps 5. A
        // change of order here shifts what their presses hit.
        for (const char* title : {"CK", "P", "Nr", "CLASS", "Status", "Laps"})
            columns.append(ColumnSetting{QString::fromLatin1(title), 50});
        // ApplyColumns takes the layout from the settings, so they have to be set first.
        kit.main->Settings().ResultsColumns = columns;
        part->ApplyColumns();
        kit.main->resize(1000, 600);
        kit.main->show();
        // The model was filled directly, so the grid needs one update before RowOf can find a car.
        Refresh();
    }
    void Refresh() { kit.main->triggerUpdateDisplays(); }
    QTableView& View() { return part->View(); }
    // The grid row that shows the car.
    int RowOf(const QString& number) const
    {
        // Compares the bare number, without the marker a cell may carry, and returns a grid row
        // counted from 1. The result is -1 when no row shows the car, and the callers pass it on
        // without a check.
        const int nr = part->Grid().FindTitle("Nr");
        for (int row = 1; row < part->Grid().RowCount(); ++row)
            if (RowCarNumber(part->Grid().Cell(nr, row)) == number)
                return row;
        return -1;
    }
    // Relies on the built race numbering its cars 1, 2, 3 in list order, so car "4" is entry 3.
    // The number has to lie between 1 and the number of cars.
    TCompetitorInfo& Car(const QString& number) { return kit.model.CompetitorList[number.toInt() - 1]; }
    void Press(int column, int row, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        // Calls the press handler directly, without a mouse event. The pressed grid, column and
        // row stay remembered for the command that follows; row 0 is the title row.
        commands->setPopUpSource(&View(), column, row, button, modifiers);
    }
};

} // namespace

TEST(ResultsGridCommands, ShiftClicksEditTheTeamCarListAndFindCarTakesTheTypedNumbers)
{
    CommandsRig rig;
    RaceModel& model = rig.kit.model;
    model.TeamCars = QStringLiteral("1,2");
    // A Shift-click puts an unlisted car at the end of the list, also with Alt held.
    rig.Press(5, rig.RowOf("5"), Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(model.TeamCars, "1,2,5");
    EXPECT_EQ(rig.kit.main->Item("mnuSetTeamCar")->text(), "Set Team Car [1,2,5]");
    // The same click on a listed car takes it out: "1,2,5" becomes "1,5".
    rig.Press(1, rig.RowOf("2"), Qt::ShiftModifier);
    EXPECT_EQ(model.TeamCars, "1,5");
    EXPECT_EQ(model.TeamCarIndex, 0);
    // With Ctrl added the whole list is emptied, whichever car was pressed, and the index goes to
    // -1 for no team car.
    rig.Press(1, rig.RowOf("3"), Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(model.TeamCars, "");
    EXPECT_EQ(model.TeamCarIndex, -1);

    model.TeamCars = QStringLiteral("5,3,4");
    // One answer for each dialog: "3" moves that car to the front of "5,3,4", "x4" takes car 4
    // out, and a lone "X" empties the list. The fourth dialog finds no answer left.
    rig.kit.dialogs.inputs = {"3", "x4", "X"};
    rig.kit.main->Item("mnuFindCar")->trigger();
    EXPECT_EQ(model.TeamCars, "3,5,4");
    EXPECT_EQ(model.TeamCarIndex, 2);
    rig.kit.main->Item("mnuFindCar")->trigger();
    EXPECT_EQ(model.TeamCars, "3,5");
    rig.kit.main->Item("mnuFindCar")->trigger();
    EXPECT_EQ(model.TeamCars, "");
    EXPECT_EQ(model.TeamCarIndex, -1);
    rig.kit.main->Item("mnuFindCar")->trigger(); // cancelled
    EXPECT_EQ(model.TeamCars, "");
}

TEST(ResultsGridCommands, FindCarScrollsToAndSelectsTheCarAndItsTitleNamesOnlyAListThatExists)
{
    CommandsRig rig(40);
    RaceModel& model = rig.kit.model;
    model.TeamCars.clear();
    QStringList titles;
    // Starts from the usual scripted handlers and replaces just the input dialog, so that its
    // title can be recorded. It answers 37 the first time and 3 after that.
    DialogHandlers handlers = rig.kit.dialogs.Handlers();
    handlers.inputQuery = [&](const QString& title, const QString&, const QString&) -> std::optional<QString> {
        titles.append(title);
        return titles.size() == 1 ? QStringLiteral("37") : QStringLiteral("3");
    };
    ScopedDialogHandlers scripted(handlers);
    QTableView& view = rig.View();
    view.scrollToTop();
    // A row scrolled out lies outside the viewport's rectangle; one that is partly in view counts
    // as shown. The 1 is taken off because the model has no title row.
    const auto shown = [&](const QString& number) {
        const int row = rig.RowOf(number) - 1;
        const QRect cell = view.visualRect(view.model()->index(row, 0));
        return cell.isValid() && view.viewport()->rect().intersects(cell);
    };
    // Car 37 has to start out of view, or the scrolling could not be seen to work.
    ASSERT_FALSE(shown("37"));
    rig.kit.main->Item("mnuFindCar")->trigger();
    EXPECT_TRUE(shown("37"));
    ASSERT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view.selectionModel()->selectedRows().first().row(), rig.RowOf("37") - 1);
    rig.kit.main->Item("mnuFindCar")->trigger();
    EXPECT_TRUE(shown("3"));
    EXPECT_EQ(view.selectionModel()->selectedRows().first().row(), rig.RowOf("3") - 1);
    // The title shows the list as it stood when the dialog opened: none the first time, car 37 the
    // second. The newly typed car then goes in front, giving "3,37".
    EXPECT_EQ(titles, QStringList({"Find Car", "Find Car (37)"}));
    EXPECT_EQ(model.TeamCars, "3,37");
}

TEST(ResultsGridCommands, CheckMarkClicksToggleLeftOnlyAndSelectAllChecksEveryListedCar)
{
    CommandsRig rig(40);
    const int row = rig.RowOf("4");
    // A left click in the "CK" column changes the model and also writes the mark to the file, in a
    // section named after the car number.
    rig.commands->setCompetitorCheckmark(0, row, Qt::LeftButton);
    EXPECT_TRUE(rig.Car("4").Selected);
    EXPECT_TRUE(IniFile(DataFolder + "CarColors.ini").ReadBool("4", "Selected", false));
    // The right button, the title row and another column have to leave the marks alone; one such
    // call taking effect on car 4 would switch its mark off again.
    rig.commands->setCompetitorCheckmark(0, row, Qt::RightButton);
    rig.commands->setCompetitorCheckmark(0, 0, Qt::LeftButton);
    rig.commands->setCompetitorCheckmark(1, row, Qt::LeftButton); // not the "CK" column
    EXPECT_TRUE(rig.Car("4").Selected);

    // Through the mouse: a click in the "CK" cell of car 6.
    const QRect cell = rig.View().visualRect(rig.part->Model().index(rig.RowOf("6") - 1, 0));
    QTest::mouseClick(rig.View().viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(rig.Car("6").Selected);
    EXPECT_EQ(rig.commands->PopupRow, rig.RowOf("6"));

    // Half the rows are out of view; car 4 was checked already and stays checked.
    ASSERT_GT(rig.part->Grid().RowCount(), 40);
    rig.kit.main->Item("mnuResultsSelectAll")->trigger();
    for (const TCompetitorInfo& car : rig.kit.model.CompetitorList)
        EXPECT_TRUE(car.Selected) << car.Number.toStdString();
    EXPECT_TRUE(IniFile(DataFolder + "CarColors.ini").ReadBool("4", "Selected", false));
    rig.kit.main->Item("mnuResultsClearAll")->trigger();
    EXPECT_FALSE(rig.Car("4").Selected);
    EXPECT_FALSE(IniFile(DataFolder + "CarColors.ini").ReadBool("4", "Selected", false));
}

TEST(ResultsGridCommands, ColumnsAreInsertedEditedAndDeletedAroundTheNumberColumn)
{
    CommandsRig rig;
    QAbstractItemModelTester tester(&rig.part->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    AppSettings& settings = rig.kit.main->Settings();
    // The place of "Nr" is followed through every insertion and deletion below, because it has to
    // keep pointing at that column.
    ASSERT_EQ(settings.NumberColumn, 2);
    // A press on the title of "P" makes the new column appear in front of it, so "Nr" moves from 2
    // to 3.
    rig.Press(1, 0);
    rig.kit.main->Item("mnuAddColumn")->trigger();
    EXPECT_EQ(rig.part->Grid().Titles(), QStringList({"CK", "", "P", "Nr", "CLASS", "Status", "Laps"}));
    EXPECT_EQ(settings.NumberColumn, 3);
    QComboBox& combo = rig.commands->FieldCombo();
    EXPECT_TRUE(combo.isVisible());
    // Pins the number of titles on offer; it changes with each title added to the list or taken
    // from it.
    EXPECT_EQ(combo.count(), 60);
    // Typed in lower case to show that the match ignores case. The text takes effect through
    // changeResultsField, not by being typed.
    combo.setEditText("laptime");
    rig.commands->changeResultsField();
    EXPECT_FALSE(combo.isVisible());
    EXPECT_EQ(rig.part->Grid().Title(1), "LapTime"); // the offered title's own spelling
    EXPECT_EQ(settings.ResultsColumns[1].Title, "LapTime");
    // It came as wide as "CK"; now its title shows whole.
    EXPECT_GE(rig.View().columnWidth(1), GridColumnContentWidth(rig.View(), 1));
    // "LapTime" has to need more room than "CK", or the check before this one could hold without
    // any widening.
    EXPECT_GT(GridColumnContentWidth(rig.View(), 1), GridColumnContentWidth(rig.View(), 0));

    // An emptied title deletes the column; so does "Delete Column".
    rig.Press(1, 0);
    rig.kit.main->Item("mnuEditColumn")->trigger();
    // Editing starts from the column's present title, whereas inserting starts from an empty one.
    EXPECT_EQ(combo.currentText(), "LapTime");
    combo.setEditText("");
    rig.commands->changeResultsField();
    EXPECT_EQ(rig.part->Grid().Titles(), QStringList({"CK", "P", "Nr", "CLASS", "Status", "Laps"}));
    // Pressed in a car row this time: the column alone decides what is deleted. With "CK" gone,
    // "Nr" moves from 2 to 1.
    rig.Press(0, 2);
    rig.kit.main->Item("mnuDeleteColumn")->trigger();
    EXPECT_EQ(rig.part->Grid().Titles(), QStringList({"P", "Nr", "CLASS", "Status", "Laps"}));
    EXPECT_EQ(settings.NumberColumn, 1);

    // A column the user dragged elsewhere is edited where it shows.
    rig.View().horizontalHeader()->moveSection(4, 0); // "Laps" first
    rig.Press(4, 0);                                  // logical 4 = "Laps", shown first
    // "Pits" goes in front of "Laps" at the place where it shows, not in front of logical column
    // 4. The titles then stand in the order shown, which puts "Nr" at 3.
    rig.kit.main->Item("mnuAddColumn")->trigger();
    rig.commands->FieldCombo().setEditText("Pits");
    rig.commands->changeResultsField();
    EXPECT_EQ(rig.part->Grid().Titles(), QStringList({"Pits", "Laps", "P", "Nr", "CLASS", "Status"}));
    EXPECT_EQ(settings.NumberColumn, 3);
}

TEST(ResultsGridCommands, TheTitleListOfAnInsertedColumnOpensAndClosesWithoutEndingTheEditor)
{
    CommandsRig rig;
    QWidget& window = *rig.kit.main;
    // Keyboard focus takes effect in the active window, and the steps below depend on focus moving
    // between the editor and its list.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    rig.Press(1, 0);
    rig.kit.main->Item("mnuAddColumn")->trigger();
    QComboBox& combo = rig.commands->FieldCombo();
    ASSERT_TRUE(combo.isVisible());
    const QStringList inserted({"CK", "", "P", "Nr", "CLASS", "Status", "Laps"});
    ASSERT_EQ(rig.part->Grid().Titles(), inserted);

    // Alt+Down and the arrow open the list; closing it leaves the editor and the new column.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey);
        combo.setFocus(Qt::OtherFocusReason);
        // Lets pending focus and popup events arrive first, so the checks see the state after
        // them.
        QCoreApplication::processEvents();
        if (byKey)
            QTest::keyClick(&combo, Qt::Key_Down, Qt::AltModifier);
        else
            combo.showPopup();
        QCoreApplication::processEvents();
        EXPECT_TRUE(combo.view()->isVisible());
        EXPECT_TRUE(combo.isVisible());
        EXPECT_EQ(rig.part->Grid().Titles(), inserted);
        combo.hidePopup();
        QCoreApplication::processEvents();
        EXPECT_TRUE(combo.isVisible());
        EXPECT_EQ(rig.part->Grid().Titles(), inserted);
    }

    // A title picked from the list is taken.
    combo.showPopup();
    QCoreApplication::processEvents();
    const int pits = combo.findText("Pits");
    ASSERT_GE(pits, 0);
    // Setting the index from code does not make a combo box emit activated, which Qt reserves for
    // a choice by the user, so the signal is sent by hand.
    combo.setCurrentIndex(pits);
    emit combo.activated(pits);
    combo.hidePopup();
    QCoreApplication::processEvents();
    EXPECT_FALSE(combo.isVisible());
    EXPECT_EQ(rig.part->Grid().Titles(), QStringList({"CK", "Pits", "P", "Nr", "CLASS", "Status", "Laps"}));
}

TEST(ResultsGridCommands, DoubleClickOpensTheTimeCardOrChangesTheStatusButNotOnColumnZero)
{
    CommandsRig rig;
    QStringList opened;
    // Records the number before it throws for car 3, so one hook serves both the good and the
    // failing case.
    rig.kit.main->TimeCards().hooks.showTimeCard = [&](const QString& number) {
        opened.append(number);
        if (number == "3")
            throw std::runtime_error("no card");
    };
    // The press comes first because the launch reads the cell from it and takes no arguments.
    const auto doubleClick = [&](int column, const QString& car) {
        rig.Press(column, rig.RowOf(car));
        rig.commands->LaunchTimeCardFromResults();
    };
    doubleClick(0, "2");
    EXPECT_TRUE(opened.isEmpty());
    // Column 5, "Laps", opens the card of the pressed car.
    doubleClick(5, "2");
    EXPECT_EQ(opened, QStringList({"2"}));
    // The hook's exception has to end as a line on the announcement board and must not reach the
    // caller.
    doubleClick(5, "3");
    EXPECT_TRUE(rig.kit.main->Announcements().Lines().join('\n').contains("Error Adding TimeCard. Please try again"));

    // Column 4 is "Status", where the double click changes the status instead. "Active" becomes
    // "(Active)" with no prepared answer; the next double click asks, and the answer "Retired" is
    // stored.
    rig.Car("2").Status = QStringLiteral("Active");
    doubleClick(4, "2");
    EXPECT_EQ(rig.Car("2").Status, "(Active)");
    rig.kit.dialogs.inputs = {"Retired"};
    doubleClick(4, "2");
    EXPECT_EQ(rig.Car("2").Status, "Retired");
    // The question quotes the status from before the change.
    EXPECT_EQ(rig.kit.dialogs.questions.last(), "Change Car Satus ((Active))");
}

TEST(ResultsGridCommands, HideCompetitorOfAnUnknownNumberCreatesNoCarAndHideAllCarsParksTheField)
{
    CommandsRig rig;
    // A stand-in for the live sections grid.
    auto* live = new QTableView(rig.kit.main.get());
    live->setObjectName("sgdLiveSections");
    auto* cells = new QStandardItemModel(2, 2, live);
    cells->setHorizontalHeaderLabels({"P", "Nr"});
    // The car number carries a flag letter in front, as the grids store it.
    cells->setItem(0, 1, new QStandardItem("K4"));
    live->setModel(cells);
    rig.commands->WatchGrids();
    const qsizetype cars = rig.kit.model.CompetitorList.size();

    // Grid row 1, which is row 0 of the item model.
    rig.commands->setPopUpSource(live, 1, 1, Qt::RightButton, {});
    rig.kit.dialogs.inputs = {"999"};
    rig.kit.main->Item("mnuHideCompetitor")->trigger();
    // Looking up a number that nobody has must not add a car to the list; the user gets a message
    // naming it instead.
    EXPECT_EQ(rig.kit.model.CompetitorList.size(), cars);
    ASSERT_FALSE(rig.kit.dialogs.messages.isEmpty());
    EXPECT_TRUE(rig.kit.dialogs.messages.last().contains("999"));

    rig.Car("4").Status = QStringLiteral("IN PIT");
    // The typed number decides which car is hidden, and hiding it puts "(Active)" in place of "IN
    // PIT".
    rig.kit.dialogs.inputs = {"4"};
    rig.kit.main->Item("mnuHideCompetitor")->trigger();
    EXPECT_EQ(rig.Car("4").Status, "(Active)");

    // Only from the live sections grid.
    rig.Car("5").Status = QStringLiteral("Active");
    // The press moves the remembered grid to the results, so the same menu item now has to leave
    // car 5 alone.
    rig.Press(2, rig.RowOf("5"));
    rig.kit.dialogs.inputs = {"5"};
    rig.kit.main->Item("mnuHideCompetitor")->trigger();
    EXPECT_EQ(rig.Car("5").Status, "Active");

    // The bracketed status depends on the one before it: "Active" becomes "(Active)" and
    // "Off-Track" becomes "(Pit)".
    rig.Car("1").Status = QStringLiteral("Off-Track");
    rig.kit.main->Item("mnuHideAllCars")->trigger();
    EXPECT_EQ(rig.Car("5").Status, "(Active)");
    EXPECT_EQ(rig.Car("1").Status, "(Pit)");
}

TEST(ResultsGridCommands, ColourGesturesReadThePressedGridAndReportUnknownCars)
{
    CommandsRig rig;
    QStringList titles;
    // Used up in order: the fill and the outline of car 3, then the colour of its class. After
    // that the hook returns nothing, like a cancelled dialog.
    std::deque<QColor> colours = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0)};
    rig.commands->chooseColour = [&](const QColor&, const QString& title) -> std::optional<QColor> {
        titles.append(title);
        if (colours.empty())
            return std::nullopt;
        const QColor c = colours.front();
        colours.pop_front();
        return c;
    };
    // Ctrl with a click on the number asks twice, first for the car and then for its outline.
    rig.Press(2, rig.RowOf("3"), Qt::ControlModifier);
    EXPECT_EQ(titles, QStringList({"Change Car Color", "Change Outline Color"}));
    EXPECT_EQ(rig.Car("3").CarColor, 0x0000FF); // red in the lowest byte
    // Blue sits in the highest byte.
    EXPECT_EQ(rig.Car("3").PenColor, 0xFF0000);

    const QString className = rig.Car("3").ClassName;
    // The same gesture in the "CLASS" column colours the class, and with it the entry in the class
    // table.
    rig.Press(3, rig.RowOf("3"), Qt::ControlModifier);
    EXPECT_EQ(rig.kit.model.ClassTable[FindClass(rig.kit.model, className, false)].Colour, 0x00FF00);

    // A car number another grid shows that names no car.
    auto* splits = new QTableView(rig.kit.main.get());
    auto* cells = new QStandardItemModel(1, 1, splits);
    cells->setHorizontalHeaderLabels({"Nr"});
    cells->setItem(0, 0, new QStandardItem("999"));
    splits->setModel(cells);
    const qsizetype cars = rig.kit.model.CompetitorList.size();
    // The message and the unchanged list size show that the number was looked up without creating
    // a car for it.
    rig.commands->setPopUpSource(splits, 0, 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(rig.kit.model.CompetitorList.size(), cars);
    EXPECT_TRUE(rig.kit.dialogs.messages.last().contains("999"));
}

TEST(ResultsGridCommands, ClassesSubMenuShowsFromTwoClassesAndFollowsASessionLoad)
{
    CommandsRig rig;
    RaceModel& model = rig.kit.model;
    QMenu* popup = rig.kit.main->Menus().menu("ppmSessionResults");
    QMenu* classes = rig.kit.main->Menus().menu("mnuClasses");
    QMenu* liveClasses = rig.kit.main->Menus().menu("mnuLiveSectionsClasses");
    ASSERT_TRUE(popup && classes && liveClasses);
    // With a single class there is nothing to choose between, so the sub-menu stays hidden.
    model.ClassTable.resize(1);
    rig.commands->FillClassesSubMenu(popup);
    EXPECT_FALSE(classes->menuAction()->isVisible());

    // With true, FindClass adds the class if it is missing; with false, as further down, it looks
    // it up.
    FindClass(model, "GT-3 Pro", true);
    // No direct call to fill the menus follows: the signal alone has to bring both popups up to
    // date.
    emit rig.kit.main->Loop().classesChanged();
    EXPECT_TRUE(classes->menuAction()->isVisible());
    EXPECT_TRUE(liveClasses->menuAction()->isVisible());
    // The object name is built from the class name: the hyphen turns into an underscore and the
    // blank is dropped, so "GT-3 Pro" gives "mnuGT_3Pro".
    QAction* item = classes->findChild<QAction*>("mnuGT_3Pro");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "GT-3 Pro");
    EXPECT_TRUE(item->isChecked());
    QAction* liveItem = liveClasses->findChild<QAction*>("mnuGT_3Pro");
    ASSERT_NE(liveItem, nullptr);

    // Unchecking the class on one popup hides it on both and writes the class menu file.
    item->trigger();
    EXPECT_FALSE(rig.kit.main->Classes().IsShown("GT-3 Pro"));
    EXPECT_FALSE(liveItem->isChecked());
    EXPECT_FALSE(IniFile(ClassFilter::FileName()).ReadBool("frmMain", "mnuGT_3Pro", true));
    // Triggered on the other popup, it checks the item on this one too, as both show the same
    // class filter.
    rig.kit.main->Item("mnuLiveSectionsAllClasses")->trigger();
    EXPECT_TRUE(item->isChecked());

    // A class that went away hides its item; closing frees the items.
    model.ClassTable[FindClass(model, "GT-3 Pro", false)].ClassName = "Other";
    rig.commands->FillClassesSubMenu(popup);
    EXPECT_FALSE(item->isVisible());
    ASSERT_NE(classes->findChild<QAction*>("mnuOther"), nullptr);
    rig.commands->ClearClassesSubMenu(popup);
    // Looked up by name because the old pointer is no longer valid here. The fixed "all classes"
    // item has to survive the clearing.
    EXPECT_EQ(classes->findChild<QAction*>("mnuGT_3Pro"), nullptr);
    EXPECT_NE(classes->findChild<QAction*>("mnuAllClasses"), nullptr);
}

TEST(ResultsGridCommands, SessionCloseWritesTheLapCsvToTheLogFolderAndACancelledDialogKeepsTheCaption)
{
    CommandsRig rig;
    RaceModel& model = rig.kit.model;
    // These three make up the file name, followed by the day: "E-R_Q_" and then the date.
    model.CurrentSession.EventName = "E";
    model.CurrentSession.RunName = "R";
    model.CurrentSession.RunType = "Q";
    QTemporaryDir logs;
    // LogFolder is shared by the whole process, so it is put back at the end for the tests that
    // run after this one.
    const QString savedLogFolder = LogFolder;
    LogFolder = logs.path() + "/";
    const QString expected = LogFolder + "E-R_Q_" + QDate::currentDate().toString("yyyy-MM-dd") + ".csv";
    QFile old(expected);
    // A file of that name already exists, so the save has to replace its content; what is read
    // back begins with the CSV titles and not with "older".
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older");
    old.close();

    // The step returns the path it wrote, and an empty string when it could not write.
    EXPECT_EQ(rig.kit.main->steps.saveResultsCsv(), expected);
    EXPECT_TRUE(rig.kit.main->windowTitle().startsWith("SaveCSV:"));
    EXPECT_TRUE(rig.kit.main->windowTitle().endsWith("s."));
    QFile written(expected);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("\"Car\",\"Driver Name\""));

    // A known caption, so that any change made by the cancelled save would show.
    rig.kit.main->SetCaption("before");
    QString proposed;
    // An empty name is the answer of a cancelled dialog. The folder and the proposed name together
    // have to give the path that the automatic save uses.
    rig.commands->chooseFile = [&](const FileDialogRequest& request) {
        proposed = request.folder + request.proposed;
        return QString();
    };
    rig.kit.main->Item("mnuSaveCSV")->trigger();
    EXPECT_EQ(proposed, expected);
    EXPECT_EQ(rig.kit.main->windowTitle(), "before");

    // A folder that is not there: reported, nothing aborts.
    LogFolder = logs.path() + "/missing/";
    EXPECT_EQ(rig.kit.main->steps.saveResultsCsv(), QString());
    LogFolder = savedLogFolder;
}

TEST(ResultsGridCommands, ClipboardDropsMarkersAndPrintingWritesTitleAndCells)
{
    CommandsRig rig;
    rig.kit.model.CurrentSession.EventName = "Winter Cup";
    rig.kit.model.CurrentSession.TrackName = "Ridgeway";
    // The two copy commands differ in the separator, comma or tab, and both end rows with CR LF.
    rig.kit.main->Item("mnuCopytoClipboardCSV")->trigger();
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    EXPECT_EQ(lines.value(0), "CK,P,Nr,CLASS,Status,Laps");
    rig.kit.main->Item("mnuCopyToClipboard")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().split("\r\n").value(0), "CK\tP\tNr\tCLASS\tStatus\tLaps");

    // Reading the PDF back needs an outside tool. Without it the test is reported as skipped,
    // although the clipboard checks above have already run.
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("results.pdf");
    // Replaces the print dialog: it points the printer at a PDF file, and true stands for a
    // confirmed dialog.
    rig.commands->printDialog = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    rig.kit.main->Item("mnuPrintResults")->trigger();
    QProcess process;
    // "-layout" keeps cells of one row on one text line, and the final "-" sends the text to
    // standard output.
    process.start(pdftotext, {"-layout", pdf, "-"});
    ASSERT_TRUE(process.waitForFinished(60000));
    // The PDF's text may join letters into ligatures ("ff" of the random title as one character).
    const QString text = QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Cell(2, 1) is the number of the first car, taken from the grid because the cell may hold
    // more than the number.
    for (const QString& expected :
         {ApplicationTitle, QString("Winter Cup-Ridgeway (Printed at:"), QString("CLASS"), rig.part->Grid().Cell(2, 1)})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.toStdString();
}

TEST(ResultsGridCommands, CopyAndPrintOfAFinishedGeneratedRaceHoldWhatTheCellsShow)
{
    ProgramKit kit;
    // Starts without the rig, because the race here comes through the decoder and runs to its
    // finish.
    ASSERT_TRUE(kit.Start([](TfrmMain& main) { InstallResultsGridCommands(main); }));
    TfrmMain& main = *kit.main;
    ResultsGridPart& part = *FindResultsGrid(main);
    ResultsGridCommands& commands = *FindResultsGridCommands(main);
    ColumnLayout columns;
    for (const char* title : {"P", "Nr", "Name", "CLASS", "Laps", "LapTime", "Diff", "Status"})
        columns.append(ColumnSetting{QString::fromLatin1(title), 70});
    main.Settings().ResultsColumns = columns;
    part.ApplyColumns();
    main.resize(1200, 700);
    main.show();

    RaceFeedSettings settings;
    settings.cars = 10;
    settings.hours = 0.08;
    settings.baseLapMs = 40000;
    settings.lines = 8;
    settings.sections = 6;
    FeedBuffer buffer(GenerateRaceFeedText(settings));
    TTallyrig& rig = *main.Decoder();
    // The feed has to run to its end, since the flag letters checked below come with the finish.
    while (rig.ProcessMessage(buffer) != -1) {
    }
    main.triggerUpdateDisplays();
    const ResultsGrid& grid = part.Grid();
    ASSERT_GE(grid.RowCount(), 11);
    // Under the chequered flag every car number is stored behind its flag letter ("K28").
    const int nr = grid.FindTitle("Nr");
    // Rows without a car stay out of the map, so later loops can ask it whether a row holds a car.
    std::map<int, QString> numbers; // by row: the car number the row shows
    for (int row = 1; row < grid.RowCount(); ++row) {
        const int car = part.Refresh().RowCompetitor(row);
        if (car < 0)
            continue;
        numbers[row] = kit.model.ViewCompetitors()[car].Number;
        EXPECT_EQ(grid.Cell(nr, row), "K" + numbers[row]);
    }
    ASSERT_EQ(numbers.size(), 10u);

    // Pasted through the clipboard: rows end with CR LF, and every cell holds what it shows.
    main.Item("mnuCopyToClipboard")->trigger();
    const QString pasted = QApplication::clipboard()->text();
    EXPECT_FALSE(pasted.contains(QRegularExpression("\r(?!\n)"))) << "a bare CR";
    const QStringList rows = pasted.split("\r\n");
    // One piece for each grid row means that no line break follows the last row; it would add an
    // empty piece.
    ASSERT_EQ(rows.size(), grid.RowCount());
    EXPECT_EQ(rows[0].split('\t'), grid.Titles());
    for (int row = 1; row < grid.RowCount(); ++row) {
        const QStringList cells = rows[row].split('\t');
        ASSERT_EQ(cells.size(), grid.ColumnCount()) << rows[row].toStdString();
        for (int column = 0; column < grid.ColumnCount(); ++column)
            EXPECT_EQ(cells[column], part.Model().index(row - 1, column).data(ShownTextRole).toString());
        // Under the titles chosen above column 0 is "P", and the position of a car equals its grid
        // row.
        if (numbers.count(row)) {
            EXPECT_EQ(cells[nr], numbers[row]);
            EXPECT_EQ(cells[0], QString::number(row));
        }
    }

    // Printed to a PDF and read back: positions and car numbers as the grid shows them.
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("results.pdf");
    commands.printDialog = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    main.Item("mnuPrintResults")->trigger();
    QProcess process;
    process.start(pdftotext, {"-layout", pdf, "-"});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    EXPECT_FALSE(text.contains('*')) << text.toStdString();
    // Looks for a whole word made of K or C and digits, such as "K28", which would mean that the
    // stored text was printed and not the shown one.
    EXPECT_FALSE(text.contains(QRegularExpression("(^|\\s)[KC]\\d+(\\s|$)"))) << text.toStdString();
    int printedRows = 0;
    for (const QString& line : text.split('\n')) {
        const QStringList words = line.simplified().split(' ');
        bool isRow = false;
        const int row = words.value(0).toInt(&isRow);
        // Headings and page text are passed over: a line counts if it starts with the position of
        // a known car and has at least three words. For a line starting "3 28", row 3 has to hold
        // car 28.
        if (!isRow || !numbers.count(row) || words.size() < 3)
            continue;
        EXPECT_EQ(words[1], numbers[row]) << line.toStdString();
        ++printedRows;
    }
    // Each of the ten cars has to be found; a row broken over lines or left out would lower the
    // count.
    EXPECT_EQ(printedRows, 10) << text.toStdString();
}

TEST(ResultsGridCommands, PressesOnTheLiveSectionsGridAreItsOwn)
{
    ProgramKit kit;
    // Both grids are real here, so the press below goes through the connections made by the
    // installation.
    ASSERT_TRUE(kit.Start([](TfrmMain& main) {
        InstallResultsGridCommands(main);
        InstallLiveSections(main);
    }));
    kit.main->resize(1000, 700);
    kit.main->show();
    ResultsGridCommands& commands = *FindResultsGridCommands(*kit.main);
    LiveSectionsPart& live = *FindLiveSections(*kit.main);
    QHeaderView* header = live.View().horizontalHeader();
    // The header fills and lays itself out through the event loop, and the press needs a second
    // section to aim at.
    ASSERT_TRUE(WaitFor([&] { return header->count() > 1 && header->isVisible(); }));
    // Two pixels inside the left edge of section 1; the header itself says which column lies
    // there, so the test does not assume it.
    const int column = header->logicalIndexAt(header->sectionViewportPosition(1) + 2);
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 2, 2));
    EXPECT_EQ(commands.PopupGrid.data(), static_cast<QTableView*>(&live.View()));
    // The remembered grid, column and row all come from this one press, and row 0 says that it hit
    // the titles.
    EXPECT_EQ(commands.EditColumnIndex, column);
    EXPECT_EQ(commands.PopupRow, 0);
    // Ends the press at the same point, so the header is not left in the middle of a drag.
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 2, 2));
}
