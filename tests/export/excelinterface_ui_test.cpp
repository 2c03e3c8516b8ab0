/*
 * Runs the Excel export window inside a program started offline and checks its controls, its
 * settings and the cells that reach the workbooks. ExcelKit starts the program and finds the
 * window, while scripted file choosers and dialogs stand in for the user. A typical test writes a
 * workbook into a temporary directory, puts its path into the window, clicks the button that
 * connects it and then reads captions, lists or cells. Answers have to be queued before the click
 * or signal that asks for them. The workbooks are held by TheSheetApp(), which the tests share, so
 * several tests end by closing theirs and clearing the window's pointer to it.
 */
#include "app/core/teamcars.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "export/excelinterface.h"
#include "export/exportcells.h"
#include "export/sheet/sheetapp.h"
#include "export/sheet/sheetworkbook.h"
#include "export/sheet/sheetworksheet.h"
#include "export/sheet/xlsxfile.h"
#include "feed/inputloop.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "shared/inifile.h"
#include "support/xlsxparts.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

// How long an export run in the event loop may take before a test gives up on it: a bound that
// only keeps a broken export from hanging the run, which a sanitizer build on a busy machine meets
// with room (Qt's default of 5 s it does not always).
constexpr int kExportBoundMs = 120000;

// The file choosers' answers in order (none left: cancelled), and what they were asked.
struct ScriptedFiles
{
    // Taken from the front, one for each chooser that opens; a test pushes the path just before
    // the click that will ask for it.
    std::deque<QString> answers;
    QList<FileDialogRequest> requests;
    // Keeps the scripted handler installed for as long as this object lives.
    std::unique_ptr<ScopedPickDialogHandlers> scope;

    // The handler captures this, so the object has to stay where it was built while the handler is
    // installed.
    ScriptedFiles()
    {
        PickDialogHandlers handlers;
        handlers.file = [this](const FileDialogRequest& request) {
            // Recorded before the check for an answer, so a cancelled chooser counts in requests
            // too.
            requests.append(request);
            if (answers.empty())
                return QString();
            const QString answer = answers.front();
            answers.pop_front();
            return answer;
        };
        scope = std::make_unique<ScopedPickDialogHandlers>(handlers);
    }
};

// Starts the program with the "-offline" argument and gives the tests its export window. With
// wholeProgram the full set of start steps is installed, which the menu test uses; otherwise just
// the Excel interface is.
struct ExcelKit : ProgramKit
{
    explicit ExcelKit(bool wholeProgram = false) : ProgramKit(QStringList{QStringLiteral("-offline")})
    {
        // The result is kept rather than asserted here, because a fatal gtest assertion cannot be
        // used in a constructor; each test checks started first.
        started = Start([this, wholeProgram](TfrmMain& m) {
            if (wholeProgram)
                InstallProgramSteps(m, *windows);
            else
                InstallExcelInterface(m);
        });
    }
    // The factories are static state of WindowSet and would outlast this kit. This body runs
    // before the ProgramKit destructor, so they are cleared while the base part still exists.
    ~ExcelKit() { WindowSet::ClearFactories(); }
    // Null when the window is not found or has another type, which is why the tests assert the
    // result before using it.
    TfrmExcelInterface* Window() const
    {
        return dynamic_cast<TfrmExcelInterface*>(windows->Find(QStringLiteral("frmExcelInterface")));
    }
    bool started = false;
};

// A workbook of the program with the sheets "Laps", "Summary" and "Sheet3".
void WriteWorkbook(const QString& path)
{
    SheetApp writer;
    SheetWorkbook& book = writer.Open(path);
    // Sheets are numbered from 1. The third keeps the name a new workbook gives it, "Sheet3".
    book.Rename(*book.Sheet(1), QStringLiteral("Laps"));
    book.Rename(*book.Sheet(2), QStringLiteral("Summary"));
    book.Save();
    // Flushed before the local writer goes, since the tests then open the path through a different
    // SheetApp.
    writer.Flush();
}

// Every control whose state the settings keep (named check boxes, combo boxes and edits).
QList<QWidget*> KeptControls(const TfrmExcelInterface& window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Qt gives its own inner widgets names beginning with "qt_"; those and unnamed widgets
        // have no name a setting could be kept under.
        if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // An editable combo box contains a line edit as its child. That edit is left out because
        // the combo box already stands for its text.
        if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QComboBox*>(widget) ||
            (qobject_cast<QLineEdit*>(widget) && !qobject_cast<QComboBox*>(widget->parentWidget())))
            controls.append(widget);
    }
    return controls;
}

// Turns a control into one comparable string: "1" or "0" for a check box, the plain text for an
// edit. A combo box gives its current text and its items, so one showing "Two 5" with the items
// One and Two gives "Two 5|One,Two".
QString State(QWidget* control)
{
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        return combo->currentText() + QLatin1Char('|') + items.join(QLatin1Char(','));
    }
    // The unchecked cast relies on the caller passing controls from KeptControls, where anything
    // that is neither a check box nor a combo box is a line edit.
    return static_cast<QLineEdit*>(control)->text();
}

// Null when the menu has no action of that name; the callers use the result directly, so a renamed
// action stops the test there.
QAction* MenuItem(QMenu* menu, const char* name)
{
    return menu->findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

// Follows the window from hidden, through the File menu's command, to closed, and pins the values
// it shows before any settings have been changed.
TEST(ExcelInterface, TheMenuCommandShowsTheWindowOnTopWithItsThreeTabs)
{
    ExcelKit kit(true);
    ASSERT_TRUE(kit.started);
    TfrmExcelInterface* window = kit.Window();
    ASSERT_NE(window, nullptr);
    // The window already exists after the start but is hidden; the command shows it rather than
    // creating it.
    EXPECT_FALSE(window->isVisible());
    QAction* item = kit.main->Item(QStringLiteral("mnuExcelExport"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Export to Excel");
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    // The menu is not really opened, so its signal is emitted by hand to run whatever it does
    // before showing; the enabled state is read after that.
    emit kit.main->Menus().menu(QStringLiteral("mnuFile"))->aboutToShow();
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->windowTitle(), "Excel Interface");
    ASSERT_EQ(window->pgMain->count(), 3);
    EXPECT_EQ(window->pgMain->tabText(0), "Team Live Export");
    EXPECT_EQ(window->pgMain->tabText(1), "Lap Times ");
    EXPECT_EQ(window->pgMain->tabText(2), "Reports");
    // The Lap row starts at A1 and the PitOutTime row at S1. Other tests count on these defaults
    // to tell an untouched box from a filled one.
    EXPECT_EQ(window->LapRow().Cell->text(), "A1");
    EXPECT_EQ(window->Row(TeamLapField::PitOutTime).Cell->text(), "S1");
    EXPECT_EQ(window->Row(TeamLapField::PitOutTime).Sheet->currentText(), "Select");
    EXPECT_FALSE(window->Row(TeamLapField::PitOutTime).Check->isChecked());
    EXPECT_TRUE(window->Row(TeamLapField::DiffOnTrack).Check->isChecked());
    // isVisibleTo asks whether the control would show along with the window, so it reports
    // controls hidden on their own account.
    EXPECT_FALSE(window->P2PRow().Check->isVisibleTo(window));
    EXPECT_FALSE(window->TireRow().Sheet->isVisibleTo(window));
    EXPECT_EQ(window->edtLiveWorkbook->text(), "Double Click to Select Workbook");
    // Closing hides it and saves its settings.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(IniFile(kit.SettingsFile()).SectionExists(QStringLiteral("Excel")));
}

// Gives each kept control a value of its own, closes the window to save them, then builds a second
// window from the same settings file and compares the two by object name.
TEST(ExcelInterface, EveryControlComesBackAfterARestartButLiveUpdate)
{
    ExcelKit kit;
    ASSERT_TRUE(kit.started);
    TfrmExcelInterface* window = kit.Window();
    ASSERT_NE(window, nullptr);
    window->show();
    // The running number makes each typed text different, so two controls whose saved values were
    // swapped would be noticed.
    int n = 0;
    for (QWidget* control : KeptControls(*window)) {
        ++n;
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            // Without the blocker, toggling a box would run its handlers as well, among them the
            // one of "Enabled" that connects a workbook. Here just the state matters.
            const QSignalBlocker block(box);
            box->setChecked(!box->isChecked());
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // Items are added as well as a text outside them, because the settings are expected to
            // bring back both the list and the typed text.
            combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
            combo->setEditText(QStringLiteral("Two ") + QString::number(n));
        } else {
            static_cast<QLineEdit*>(control)->setText(QStringLiteral("Z") + QString::number(n));
        }
    }
    // Added after the loop, so the car's row keeps its initial values; the second pass over the
    // controls below takes its named ones in too.
    window->AddCarToList(QStringLiteral("7"));
    QHash<QString, QString> before;
    for (QWidget* control : KeptControls(*window))
        before.insert(control->objectName(), State(control));
    // Keeps the comparison meaningful: had KeptControls found next to nothing, the loop at the end
    // would pass without testing much.
    EXPECT_GT(before.size(), 80);
    window->close();

    // Opened after the close, because closing is what writes the window's settings to this file.
    const IniFile ini(kit.SettingsFile());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Excel"), QStringLiteral("edtLapCell"), QString()),
              before.value(QStringLiteral("edtLapCell")));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("frmExcelInterface")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Car_0"), QStringLiteral("RegNr"), QString()), "7");
    // The second window is built directly from services and the settings, without the main window,
    // and has a SheetApp of its own.
    ExcelInterfaceServices services;
    services.Model = &kit.model;
    SheetApp app;
    services.App = &app;
    TfrmExcelInterface again(services, ini);
    EXPECT_EQ(again.CarRows().size(), 1u);
    for (QWidget* control : KeptControls(again)) {
        const QString name = control->objectName();
        // These three boxes come back unchecked whatever was saved: a restart does not resume live
        // update, and the P2P and tire boxes start off.
        if (control == again.ckLiveUpdate || control == again.P2PRow().Check || control == again.TireRow().Check)
            EXPECT_EQ(State(control), "0") << name.toStdString();
        else
            EXPECT_EQ(State(control), before.value(name)) << name.toStdString();
    }
}

// Loads a file that holds a few keys. A check box without a key is unchecked, an edit without a
// key keeps its text, and a box whose state changes runs its handler.
TEST(ExcelInterface, LoadSettingsUnchecksABoxWithoutAKeyAndRunsTheHandlerOfAChangedOne)
{
    ExcelKit kit;
    ASSERT_TRUE(kit.started);
    TfrmExcelInterface* window = kit.Window();
    ASSERT_NE(window, nullptr);
    window->show();
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("loadsettings.xlsx"));
    WriteWorkbook(book);
    const QString file = dir.filePath(QStringLiteral("chosen.ini"));
    {
        // The inner block ends this object before the window reads the same file; UpdateFile has
        // written it by then.
        IniFile ini(file);
        ini.WriteBool(QStringLiteral("Excel"), QStringLiteral("ckLiveUpdate"), true);
        ini.WriteString(QStringLiteral("Excel"), QStringLiteral("edtLapCell"), QStringLiteral("C5"));
        ini.WriteString(QStringLiteral("Excel"), QStringLiteral("edtLiveWorkbook"), book);
        ini.WriteString(QStringLiteral("Car_0"), QStringLiteral("RegNr"), QStringLiteral("31"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    ScriptedFiles files;
    // A cancelled chooser changes nothing.
    MenuItem(window->ppmLapTimes, "mnuLoadSettings")->trigger();
    // The cancelled chooser was still asked once, which tells a cancelled load from a menu item
    // that did nothing.
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests.at(0).title, "Load Excel Export Module Settings");
    EXPECT_EQ(files.requests.at(0).filter, "Configuration Files|*.ini|All Files|*.*");
    EXPECT_TRUE(window->ckTitle->isChecked());
    EXPECT_EQ(window->LapRow().Cell->text(), "A1");

    files.answers.push_back(file);
    MenuItem(window->ppmLapTimes, "mnuLoadSettings")->trigger();
    // It was checked a moment ago and the file has no key for it, so loading has cleared it.
    EXPECT_FALSE(window->ckTitle->isChecked());
    EXPECT_FALSE(window->Row(TeamLapField::Driver).Check->isChecked());
    EXPECT_EQ(window->LapRow().Cell->text(), "C5");
    // There is no key for this edit in the file, and its default text is still there.
    EXPECT_EQ(window->Row(TeamLapField::Driver).Cell->text(), "B1");
    // The single section "Car_0" gives a single row, with RegNr as the caption of its check box.
    ASSERT_EQ(window->CarRows().size(), 1u);
    EXPECT_EQ(window->CarRows().at(0).Enabled->text(), "31");
    // "Enabled" changed: its handler connected the live workbook and asked for an update.
    EXPECT_TRUE(window->ckLiveUpdate->isChecked());
    ASSERT_NE(window->LiveWorkbook, nullptr);
    EXPECT_EQ(window->LiveWorkbook->FileName(), "loadsettings.xlsx");
    EXPECT_TRUE(window->Export().updateNewLaps);
    EXPECT_TRUE(window->liveupdatetimer->isActive());

    // "Save Settings" writes the chosen file.
    const QString saved = dir.filePath(QStringLiteral("saved.ini"));
    files.answers.push_back(saved);
    MenuItem(window->ppmLapTimes, "mnuSaveSettings")->trigger();
    EXPECT_EQ(files.requests.last().title, "Save Excel Export Module Settings");
    EXPECT_EQ(IniFile(saved).ReadString(QStringLiteral("Excel"), QStringLiteral("edtLapCell"), QString()), "C5");
    // A settings reload of the main window reads the settings again: live update is off.
    window->LoadSettings(IniFile(saved), QString());
    // The box was on when the file was saved, yet this way of loading leaves it off, unlike the
    // menu's "Load Settings" above.
    EXPECT_FALSE(window->ckLiveUpdate->isChecked());
    EXPECT_EQ(window->LapRow().Cell->text(), "C5");
    EXPECT_EQ(window->Export().LastLapUpdated, 0);
}

// Takes the window through its ways of attaching a workbook: the connect buttons, opening a sheet
// list and a double click on the path box. It also checks what a cancelled chooser and an
// unreadable file leave as it was.
TEST(ExcelInterface, ConnectingAWorkbookFillsItsSheetListsAndAttachesTheOneNamed)
{
    ExcelKit kit;
    ASSERT_TRUE(kit.started);
    TfrmExcelInterface* window = kit.Window();
    ASSERT_NE(window, nullptr);
    window->show();
    QTemporaryDir dir;
    const QString live = dir.filePath(QStringLiteral("connectlive.xlsx"));
    const QString report = dir.filePath(QStringLiteral("connectreport.xlsx"));
    const QString broken = dir.filePath(QStringLiteral("connectbroken.xlsx"));
    WriteWorkbook(live);
    WriteWorkbook(report);
    QFile bad(broken);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The file begins with the letters a zip archive starts with, but no archive follows, so it
    // can be opened as a file and not as a workbook.
    bad.write("PK not really");
    bad.close();
    ScriptedFiles files;

    // No file yet: the chooser; cancelled, nothing is attached.
    window->btnLoadLiveWorkbook->click();
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests.at(0).filter, "Excel Files|*.xl*|All Files|*.*");
    EXPECT_EQ(window->LiveWorkbook, nullptr);
    EXPECT_FALSE(window->liveupdatetimer->isActive());

    window->AddCarToList(QStringLiteral("4"));
    // Three texts typed before connecting: one that names a sheet, one that names none, and one on
    // the report side. All of them have to survive when the lists are filled.
    window->LapRow().Sheet->setEditText(QStringLiteral("Summary"));
    window->cbxTeamLaps->setEditText(QStringLiteral("Nowhere"));
    window->ReportSheets.first()->setEditText(QStringLiteral("Old"));
    window->edtLiveWorkbook->setText(live);
    window->btnLoadLiveWorkbook->click();
    ASSERT_NE(window->LiveWorkbook, nullptr);
    EXPECT_EQ(window->windowTitle(), "Connected to Excel Application, connectlive.xlsx.");
    EXPECT_TRUE(window->liveupdatetimer->isActive());
    const QStringList names = {"Laps", "Summary", "Sheet3"};
    auto items = [](const QComboBox* box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list.append(box->itemText(i));
        return list;
    };
    for (const auto& row : window->FieldRows)
        EXPECT_EQ(items(row.Sheet), names);
    EXPECT_EQ(items(window->cbxP1Average), names);
    EXPECT_EQ(items(window->CarRows().at(0).Sheet), names);
    EXPECT_EQ(window->LapRow().Sheet->currentText(), "Summary");
    // A name that is not among the sheets is kept as typed rather than reset to "Select".
    EXPECT_EQ(window->cbxTeamLaps->currentText(), "Nowhere");
    EXPECT_EQ(window->Row(TeamLapField::Driver).Sheet->currentText(), "Select");
    // Connecting the live workbook leaves the report side alone: its lists stay empty and its
    // buttons disabled until the report workbook is connected.
    EXPECT_EQ(window->ReportSheets.first()->count(), 0);
    for (QPushButton* button : window->ReportButtons)
        EXPECT_FALSE(button->isEnabled());

    // The report workbook: its lists and the export buttons; the track map stays hidden.
    window->edtReportWorkbook->setText(report);
    window->btnLoadReportWorkbook->click();
    ASSERT_NE(window->ReportWorkbook, nullptr);
    // The two pointers are separate, so live rows and reports can go to different files at the
    // same time.
    EXPECT_NE(window->ReportWorkbook, window->LiveWorkbook);
    EXPECT_EQ(items(window->ReportSheets.first()), names);
    EXPECT_EQ(window->ReportSheets.first()->currentText(), "Old");
    for (QPushButton* button : window->ReportButtons)
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("btnExportTrackMap"))->isVisibleTo(window));

    // Opening a live sheet list connects the live workbook again: the report workbook, opened
    // last, is not the one attached.
    SheetWorkbook* liveBook = window->LiveWorkbook;
    // Only the window's pointer is cleared; the workbook stays open in the application. Getting
    // the same pointer back below shows that the open workbook is found again and not loaded a
    // second time.
    window->LiveWorkbook = nullptr;
    window->Row(TeamLapField::Driver).Sheet->showPopup();
    window->Row(TeamLapField::Driver).Sheet->hidePopup();
    EXPECT_EQ(window->LiveWorkbook, liveBook);

    // A file that is no workbook: the caption says why; nothing changes.
    window->edtLiveWorkbook->setText(broken);
    window->btnLoadLiveWorkbook->click();
    // The failed open leaves the earlier workbook attached, and the sheet lists below still hold
    // its names.
    EXPECT_EQ(window->LiveWorkbook, liveBook);
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("connectbroken.xlsx")))
        << window->windowTitle().toStdString();
    EXPECT_EQ(items(window->LapRow().Sheet), names);

    // A double click on the workbook box asks for a file; a new name makes a new workbook.
    const QString fresh = dir.filePath(QStringLiteral("connectfresh.xlsx"));
    // Nothing exists at this path. The chooser's answer goes into the box and a workbook with the
    // three standard sheets is attached.
    files.answers.push_back(fresh);
    QTest::mouseDClick(window->edtLiveWorkbook, Qt::LeftButton);
    EXPECT_EQ(window->edtLiveWorkbook->text(), fresh);
    ASSERT_NE(window->LiveWorkbook, nullptr);
    EXPECT_EQ(window->LiveWorkbook->FileName(), "connectfresh.xlsx");
    EXPECT_EQ(items(window->LapRow().Sheet), QStringList({"Sheet1", "Sheet2", "Sheet3"}));
}

// Checks the two commands that spread the Lap row's choice over the other rows: filling the cells
// from its cell, and giving its sheet to all.
TEST(ExcelInterface, TeamExportCommandsFillTheFieldRows)
{
    ExcelKit kit;
    ASSERT_TRUE(kit.started);
    TfrmExcelInterface* window = kit.Window();
    ASSERT_NE(window, nullptr);
    window->show();
    window->LapRow().Cell->setText(QStringLiteral("C5"));
    // The columns run on from the Lap cell and the row number is kept. From C5, Driver is one
    // column on at D5, DiffOnTrack 13 on at P5 and PitOutTime 16 on at S5.
    MenuItem(window->ppmTeamExport, "mnuPopulateCells")->trigger();
    EXPECT_EQ(window->Row(TeamLapField::Driver).Cell->text(), "D5");
    EXPECT_EQ(window->Row(TeamLapField::LapTime).Cell->text(), "E5");
    EXPECT_EQ(window->Row(TeamLapField::DiffOnTrack).Cell->text(), "P5");
    EXPECT_EQ(window->Row(TeamLapField::PitLap).Cell->text(), "Q5");
    EXPECT_EQ(window->Row(TeamLapField::PitOutTime).Cell->text(), "S5");
    // The P2P row takes no part in the filling and keeps its cell.
    EXPECT_EQ(window->P2PRow().Cell->text(), "O1");
    // The Lap Times tab's item fills the same boxes.
    window->LapRow().Cell->setText(QStringLiteral("A2"));
    MenuItem(window->ppmLapTimes, "mnuAutoPopulateCells")->trigger();
    // 16 columns on from A is Q, in row 2. The untouched default of this box is in column S, so
    // the value does come from the command.
    EXPECT_EQ(window->Row(TeamLapField::PitOutTime).Cell->text(), "Q2");

    // Picking a sheet for the Lap row asks whether every field takes it.
    window->LapRow().Sheet->addItems({QStringLiteral("Laps"), QStringLiteral("Other")});
    // Index 1 is "Other". Changing the index from code does not emit activated, which Qt keeps for
    // a choice by the user, so the test emits it itself below.
    window->LapRow().Sheet->setCurrentIndex(1);
    kit.dialogs.answers.push_back(DialogButton::No);
    emit window->LapRow().Sheet->activated(1);
    ASSERT_EQ(kit.dialogs.questions.size(), 1);
    EXPECT_EQ(kit.dialogs.questions.last(), "Apply Selected Sheet to All Fields?");
    // With No, the other rows keep their sheet.
    EXPECT_EQ(window->Row(TeamLapField::Driver).Sheet->currentText(), "Select");
    kit.dialogs.answers.push_back(DialogButton::Yes);
    emit window->LapRow().Sheet->activated(1);
    EXPECT_EQ(window->Row(TeamLapField::Driver).Sheet->currentText(), "Other");
    // Yes reaches beyond the field rows to the tire row and to the combo boxes for the averages.
    EXPECT_EQ(window->TireRow().Sheet->currentText(), "Other");
    EXPECT_EQ(window->cbxTeamAverage->currentText(), "Other");

    // The "Enabled" caption names the team car when the tab shows.
    window->pgMain->setCurrentIndex(1);
    window->pgMain->setCurrentIndex(0);
    EXPECT_EQ(window->ckLiveUpdate->text(), "Enabled (TeamCar not selected)");
}

// The timer serves both the team's live update and the listed cars, so switching off the first
// must not stop it while a car is still checked.
TEST(ExcelInterface, UncheckingEnabledKeepsTheTimerGoingForCheckedCars)
{
    ExcelKit kit;
    ASSERT_TRUE(kit.started);
    TfrmExcelInterface* window = kit.Window();
    ASSERT_NE(window, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("toggletimer.xlsx"));
    WriteWorkbook(path);
    window->edtLiveWorkbook->setText(path);
    // While the window is hidden the box changes nothing else.
    window->ckLiveUpdate->click();
    EXPECT_FALSE(window->liveupdatetimer->isActive());
    EXPECT_EQ(window->LiveWorkbook, nullptr);
    // Puts the box back to unchecked, so that the click after show() is the one that switches it
    // on.
    window->ckLiveUpdate->click();
    window->show();
    window->ckLiveUpdate->click();
    ASSERT_TRUE(window->ckLiveUpdate->isChecked());
    EXPECT_TRUE(window->liveupdatetimer->isActive());
    // One live update step a second, as the interval is in milliseconds.
    EXPECT_EQ(window->liveupdatetimer->interval(), 1000);
    EXPECT_TRUE(window->Export().updateNewLaps);
    ASSERT_NE(window->LiveWorkbook, nullptr);
    window->AddCarToList(QStringLiteral("7"));
    // This checked car is what keeps the timer running after the next click.
    window->CarRows().at(0).Enabled->setChecked(true);
    window->ckLiveUpdate->click();
    EXPECT_FALSE(window->ckLiveUpdate->isChecked());
    EXPECT_TRUE(window->liveupdatetimer->isActive());
    // With no cars listed, unchecking stops it.
    MenuItem(window->ppmLapTimes, "mnuClearCarList")->trigger();
    // Two clicks: the first switches the box on again, the second off. This time no car is listed
    // and the timer stops.
    window->ckLiveUpdate->click();
    window->ckLiveUpdate->click();
    EXPECT_FALSE(window->liveupdatetimer->isActive());
    // The buttons end with their caption.
    window->btnUpdateAllLaps->click();
    // Only the start is compared, because the time taken differs from run to run.
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Update took ")))
        << window->windowTitle().toStdString();
    window->btnUpdateNew->click();
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Update took ")))
        << window->windowTitle().toStdString();
    // Closed and then cleared, so the window is not left with a pointer to a workbook the
    // application no longer has open.
    TheSheetApp().Close(*window->LiveWorkbook);
    window->LiveWorkbook = nullptr;
}

// Works the car list from its menu. Each step changes the rows the next one sees, so the indexes
// below depend on the order of the steps.
TEST(ExcelInterface, TheLapTimesRowMenuAddsEditsAndDeletesCars)
{
    ExcelKit kit;
    ASSERT_TRUE(kit.started);
    TfrmExcelInterface* window = kit.Window();
    ASSERT_NE(window, nullptr);
    for (const char* number : {"3", "5", "8"}) {
        TCompetitorInfo car;
        car.Number = QString::fromLatin1(number);
        // Car 5 gets class P, cars 3 and 8 get class GT.
        car.ClassName = QString::fromLatin1(number[0] == '5' ? "P" : "GT");
        kit.model.CompetitorList.append(car);
    }
    kit.model.ReferenceCompetitor.ClassName = QStringLiteral("GT");
    // A cancelled "Add Class" takes the team car's class.
    MenuItem(window->ppmLapTimes, "mnuAddClass")->trigger();
    // The team car's class is GT, so cars 3 and 8 are added and car 5 is left out.
    ASSERT_EQ(window->CarRows().size(), 2u);
    EXPECT_EQ(window->CarRows().at(1).Enabled->text(), "8");
    // A cancelled "Add Car" adds nothing.
    MenuItem(window->ppmLapTimes, "mnuAddCar")->trigger();
    EXPECT_EQ(window->CarRows().size(), 2u);
    window->AddCarToList(QStringLiteral("42"));
    MenuItem(window->ppmLapTimes, "mnuAddAllCars")->trigger();
    // Adding all cars skips those already listed: 3, 8 and 42 were there, so only 5 is new and the
    // count is four, not six.
    ASSERT_EQ(window->CarRows().size(), 4u);

    // Edit and delete act on the row right-clicked last, and only then show.
    emit window->ppmLapTimes->aboutToShow();
    EXPECT_FALSE(MenuItem(window->ppmLapTimes, "mnuDeleteCar")->isVisible());
    // Stands in for the right click; row 1 is car 8.
    window->SetActiveObject(window->CarRows().at(1).Enabled);
    emit window->ppmLapTimes->aboutToShow();
    EXPECT_TRUE(MenuItem(window->ppmLapTimes, "mnuDeleteCar")->isVisible());
    // Row 2 is car 42. Its box and one of its cells are changed so the test can see whether its
    // state moves along when the row above is deleted.
    window->CarRows().at(2).Enabled->setChecked(true);
    window->CarRows().at(2).Cells[1]->setText(QStringLiteral("Q7"));
    MenuItem(window->ppmLapTimes, "mnuDeleteCar")->trigger();
    // With car 8 gone, car 42 moves up to row 1 and brings its check mark and cell.
    ASSERT_EQ(window->CarRows().size(), 3u);
    EXPECT_EQ(window->CarRows().at(1).Enabled->text(), "42");
    EXPECT_TRUE(window->CarRows().at(1).Enabled->isChecked());
    EXPECT_EQ(window->CarRows().at(1).Cells[1]->text(), "Q7");
    // The exporter keeps a list of its own, which has to follow the rows on the screen, or laps
    // would go to another car's cells.
    EXPECT_EQ(window->Export().LapTimes.Rows().at(1).LapCell, "Q7");
    MenuItem(window->ppmLapTimes, "mnuClearCarList")->trigger();
    EXPECT_TRUE(window->CarRows().empty());
    EXPECT_EQ(window->Export().LapTimes.Count(), 0);
}

// The window follows a generated race: the input loop asks it for the "Gap Ahead" box and hands
// it the team car's laps; with "Enabled" on, the live workbook gets one row per completed team
// lap, and a listed car its laps on its own sheet.
TEST(ExcelInterface, AGeneratedRaceFillsTheChosenSheetsLapByLap)
{
    ExcelKit kit;
    ASSERT_TRUE(kit.started);
    TfrmExcelInterface* window = kit.Window();
    ASSERT_NE(window, nullptr);
    InputLoop& loop = kit.main->Loop();
    ASSERT_TRUE(loop.hooks.teamLapExportGapAhead);
    // The answer is optional: true or false is the state of the box, and an empty one means there
    // is no window to ask.
    EXPECT_EQ(loop.hooks.teamLapExportGapAhead(), std::optional<bool>(true));
    window->Row(TeamLapField::GapAhead).Check->setChecked(false);
    EXPECT_EQ(loop.hooks.teamLapExportGapAhead(), std::optional<bool>(false));
    window->Row(TeamLapField::GapAhead).Check->setChecked(true);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("generatedrace.xlsx"));
    ScriptedFiles files;
    files.answers.push_back(path);
    window->show();
    // The path box is empty, so the button opens the chooser; the answer names a new file, which
    // becomes a new workbook.
    window->btnLoadLiveWorkbook->click();
    ASSERT_NE(window->LiveWorkbook, nullptr);
    window->LapRow().Sheet->setEditText(QStringLiteral("Sheet1"));
    // Gives the Lap row's sheet to the other rows, without the question that picking a sheet by
    // hand brings up.
    window->ApplySheettoAllTeams();

    // 0.1 hours are 360,000 ms, which at 30,000 ms a lap is about twelve laps, well over the three
    // that the checks below ask for.
    RaceFeedSettings settings;
    settings.cars = 5;
    settings.hours = 0.1;
    settings.baseLapMs = 30000;
    const std::string feed = GenerateRaceFeedText(settings);
    bool teamSet = false;
    int pending = 0;
    // The window is the context object, so Qt drops this connection when the window is deleted
    // near the end of the test.
    QObject::connect(&loop, &InputLoop::teamLapsPending, window, [&pending] { ++pending; });
    QString listed;
    kit.FeedInChunks(feed, 60, [&] {
        // The model gets its cars from the feed, so the choice waits until two are known: the
        // first becomes the team car, the second the listed one. teamSet makes it happen once.
        if (!teamSet && kit.model.CompetitorList.size() >= 2) {
            ApplyTeamCars(kit.model, kit.model.CompetitorList.at(0).Number);
            listed = kit.model.CompetitorList.at(1).Number;
            window->AddCarToList(listed);
            window->CarRows().back().Enabled->setChecked(true);
            window->CarRows().back().Sheet->setEditText(QStringLiteral("Sheet2"));
            // The box is unchecked until now, so the click switches live update on; the rows
            // already have their sheets by then.
            window->ckLiveUpdate->click();
            teamSet = true;
        }
        // Runs the update step directly, so the test does not depend on the timer coming round
        // while the feed is read.
        window->LiveUpdateCheck();
    });
    // Works off the input still waiting after the last chunk. The count is a bound, so input that
    // never drains ends in failing checks rather than a hang.
    for (int n = 0; n < 10000 && kit.main->Input().Size() > 0; ++n)
        loop.ProcessFeedInput();
    QCoreApplication::processEvents();
    ASSERT_TRUE(teamSet);
    EXPECT_GT(pending, 0);
    // Asks for an update once more and runs it, so laps completed at the very end of the feed are
    // written before the workbook is read.
    window->TeamLapsPending();
    window->LiveUpdateCheck();

    const TCompetitorInfo& team = kit.model.ReferenceCompetitor;
    ASSERT_GT(team.Laps, 3);
    EXPECT_EQ(window->Export().LastLapUpdated, team.Laps);
    // The rows are read back from the file by a separate SheetApp, so they have to be on disk
    // first.
    TheSheetApp().Flush();
    SheetApp reader;
    SheetWorkbook& saved = reader.Open(path);
    const SheetWorksheet& laps = *saved.Sheet(1);
    EXPECT_EQ(laps.Text(1, 1), "LAP");
    int rows = 0;
    // Index 0 is left out because laps count from 1. Row 1 holds the headings, so lap 4 is looked
    // for in row 5.
    for (qsizetype lap = 1; lap < team.LapTimes.size(); ++lap) {
        // An entry without a positive time is no completed lap and is not expected in the sheet.
        if (team.LapTimes.at(lap).LapTime <= 0)
            continue;
        EXPECT_EQ(laps.Text(int(lap) + 1, 1), QString::number(lap)) << lap;
        EXPECT_FALSE(laps.Text(int(lap) + 1, 3).isEmpty()) << lap;
        ++rows;
    }
    // As many rows were checked as the car has laps, so the skip above has not hidden a missing
    // one.
    EXPECT_EQ(rows, team.Laps);
    const int carIndex = FindCompetitor(kit.model, listed, false);
    ASSERT_GE(carIndex, 0);
    const TCompetitorInfo& car = kit.model.CompetitorList.at(carIndex);
    ASSERT_GT(car.Laps, 3);
    // The listed car's last lap stands one row below its lap number, with the car number in column
    // 1 and the lap in column 2; after 11 laps that is row 12.
    EXPECT_EQ(saved.Sheet(2)->Text(car.Laps + 1, 1), listed);
    EXPECT_EQ(saved.Sheet(2)->Text(car.Laps + 1, 2), QString::number(car.Laps));

    // A new session: both last written laps go back to 0 through the loop's reset.
    window->Export().LastLapP1Updated = 4;
    // Called on the loop and not on the window, so this also checks that the loop's reset reaches
    // the exporter.
    loop.ClearData(false);
    EXPECT_EQ(window->Export().LastLapUpdated, 0);
    EXPECT_EQ(window->Export().LastLapP1Updated, 0);
    // The window's own connection to this signal sets the flag; the test does not call the window
    // here.
    emit loop.teamLapsPending();
    EXPECT_TRUE(window->Export().updateNewLaps);
    TheSheetApp().Close(*window->LiveWorkbook);
    window->LiveWorkbook = nullptr;

    // Once the window is gone, the loop asks no more.
    delete window;
    // The hook is still set and can be called, but now gives an empty answer instead of reaching
    // for the deleted window.
    EXPECT_EQ(loop.hooks.teamLapExportGapAhead(), std::nullopt);
}

// Runs the reports one by one and then through Export All. Fast Lap and the sector times log go on
// in the event loop after the click, so they are waited for; the tow report and Export All are
// checked as soon as the click returns.
TEST(ExcelInterface, ReportButtonsWriteTheReportWorkbookAndFastLapGivesItsButtonsBack)
{
    ExcelKit kit;
    ASSERT_TRUE(kit.started);
    TfrmExcelInterface* window = kit.Window();
    ASSERT_NE(window, nullptr);
    window->show();
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("reports.xlsx"));
    WriteWorkbook(report);
    window->edtReportWorkbook->setText(report);
    window->btnLoadReportWorkbook->click();
    ASSERT_NE(window->ReportWorkbook, nullptr);
    QStringList messages;
    DialogHandlers handlers;
    handlers.message = [&messages](const QString& text, MessageIcon) { messages.append(text); };
    // Declared after messages, so it goes first and the handler never outlives the list it appends
    // to.
    ScopedDialogHandlers dialogs(handlers);

    // Three cars whose ranks follow their numbers. Car "20", for instance, is second everywhere,
    // with a best lap of 81,000 and best sections of 80,000.
    for (int c = 1; c <= 3; ++c) {
        TCompetitorInfo car;
        car.Number = QString::number(c * 10);
        car.LastName = QStringLiteral("Racer%1").arg(c);
        car.BestLap.Position = c;
        car.BestLap.LapTime = 80000 + c * 500;
        car.BestSections.Position = c;
        car.BestSections.LapTime = 79000 + c * 500;
        car.NonTowRank = c;
        car.NonTowFastTime = 80000 + c * 500;
        kit.model.CompetitorList.append(car);
    }
    const auto sheetBox = [window](const char* name) {
        return window->tabReports->findChild<QComboBox*>(QString::fromLatin1(name));
    };
    const auto cellBox = [window](const char* name) {
        return window->tabReports->findChild<QLineEdit*>(QString::fromLatin1(name));
    };
    // Each report gets a sheet of its own, so what is found on a sheet can come from one report
    // only.
    sheetBox("cbxFastLapSheet")->setEditText(QStringLiteral("Laps"));
    sheetBox("cbxtheoreticalSheet")->setEditText(QStringLiteral("Summary"));
    sheetBox("cbxTowReportsSheet")->setEditText(QStringLiteral("Sheet3"));
    cellBox("edtTowReportsCell")->setText(QStringLiteral("C4"));

    // The fast-lap ranking: the six buttons go grey at once, and come back when it has run.
    QPushButton* fastLap = window->findChild<QPushButton*>(QStringLiteral("btnExportFastLap"));
    fastLap->click();
    // Looked at before the event loop runs again: the click has just started the export and greyed
    // the buttons, and the sheet is still empty.
    for (QPushButton* button : window->ReportButtons)
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    SheetWorksheet& laps = *window->ReportWorkbook->Sheet(1);
    EXPECT_EQ(laps.Text(1, 1), "");
    // Runs the event loop while it waits, which is what lets the export go on.
    QTRY_VERIFY_WITH_TIMEOUT(fastLap->isEnabled(), kExportBoundMs);
    for (QPushButton* button : window->ReportButtons)
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_EQ(window->windowTitle(), "Excel Interface - Fast Lap Report complete. Written to reports.xlsx.");
    EXPECT_EQ(laps.Text(1, 4), "FLap");
    // The headings are in row 1, so the second-ranked car, number 20, is in row 3.
    EXPECT_EQ(laps.Text(3, 2), "20");

    window->findChild<QPushButton*>(QStringLiteral("btnExportTowReports"))->click();
    // The start cell C4 is row 4, column 3. The first car's number is found one row below and one
    // column to the right of it.
    EXPECT_EQ(window->ReportWorkbook->Sheet(3)->Text(5, 4), "10");
    EXPECT_EQ(window->windowTitle(), "Excel Interface - Tow Report Complete. Written to reports.xlsx.");

    // A failed fast-lap ranking gives its buttons back too; Export All runs its four reports in
    // order, each to its end, and then says so.
    cellBox("edtFastLapCell")->setText(QStringLiteral("a1"));
    // The cell text "a1" makes this run fail with a message, but the buttons must be enabled again
    // as they are after a good run.
    fastLap->click();
    QTRY_VERIFY_WITH_TIMEOUT(fastLap->isEnabled(), kExportBoundMs);
    EXPECT_EQ(messages, QStringList({QString::fromLatin1(kExportInteractiveModeMessage)}));
    messages.clear();
    // Removes the earlier ranking, so an empty first cell after Export All shows that the failed
    // report wrote nothing there.
    laps.Clear(SheetRange{1, 1, 10, 10});
    // The click returns once all four reports have ended. The bad Fast Lap cell gives the first
    // message, yet the later reports still run and the closing message follows.
    window->findChild<QPushButton*>(QStringLiteral("btnExportAll"))->click();
    EXPECT_EQ(messages,
              QStringList({QString::fromLatin1(kExportInteractiveModeMessage), "Export Complete. Continue."}));
    for (QPushButton* button : window->ReportButtons)
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_EQ(laps.Text(1, 1), "");
    EXPECT_EQ(window->ReportWorkbook->Sheet(2)->Text(1, 6), QString::fromUtf8("± FL"));
    // Row 1 holds the headings, so the third car, number 30, is in row 4.
    EXPECT_EQ(window->ReportWorkbook->Sheet(2)->Text(4, 2), "30");
    // Best Sectors ran last (no section chosen: nothing written, its caption all the same).
    EXPECT_EQ(window->windowTitle(), "Excel Interface - Best Sectors Report Complete. Written to reports.xlsx.");

    // The sector times log's button reads "Abort" while the export runs, "Export" once it ended.
    QPushButton* log = window->findChild<QPushButton*>(QStringLiteral("btnExportSectorTimesLog"));
    log->click();
    EXPECT_EQ(log->text(), "Abort");
    // The caption is the sign that the run has ended, so the wait watches it instead of the
    // enabled state.
    QTRY_COMPARE_WITH_TIMEOUT(log->text(), QStringLiteral("Export"), kExportBoundMs);
    EXPECT_EQ(window->windowTitle(), "Excel Interface - Sector Times Log Report Complete. Written to reports.xlsx.");
    TheSheetApp().Flush();
    TheSheetApp().Close(*window->ReportWorkbook);
    window->ReportWorkbook = nullptr;
}

namespace {

// A workbook another program wrote, with merged cells and a number format the program's save
// would not keep.
void WriteForeignWorkbook(const QString& path)
{
    ZipEntries entries = ForeignXlsxEntries();
    // The merged cells go directly after the end tag of the sheet data, the place the format gives
    // them. 12 is the length of that tag, which the new text repeats.
    for (auto& [name, bytes] : entries)
        if (name == "xl/worksheets/sheet1.xml")
            bytes.replace(bytes.find("</sheetData>"), 12,
                          "</sheetData><mergeCells count=\"1\"><mergeCell "
                          "ref=\"A1:B1\"/></mergeCells>");
    // An additional drawing part, which the question in the test below reports as charts or
    // pictures.
    entries.push_back({"xl/drawings/drawing1.xml", "<xdr:wsDr/>"});
    // A failed assertion leaves this helper only, not the test that called it; gtest allows it
    // here because the function returns void.
    ASSERT_TRUE(WriteZip(path, entries));
}

// Empty when the file cannot be opened.
QByteArray WorkbookBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Goes through both answers to the question asked when the chosen workbook is not one the program
// wrote: Yes writes into the file itself, No into a copy beside it named with "-export".
TEST(ExcelInterface, AUsersWorkbookIsAskedAboutOnceAndTheFileWrittenIsNamed)
{
    for (const bool intoFile : {true, false}) {
        SCOPED_TRACE(intoFile ? "into the file" : "into the copy");
        ExcelKit kit;
        ASSERT_TRUE(kit.started);
        TfrmExcelInterface* window = kit.Window();
        ASSERT_NE(window, nullptr);
        window->show();
        QTemporaryDir dir;
        const QString theirs = dir.filePath(QStringLiteral("theirs.xlsx"));
        WriteForeignWorkbook(theirs);
        // Taken before connecting, so it can show afterwards whether the user's file was touched.
        const QByteArray original = WorkbookBytes(theirs);

        // Queued before the click, because the question comes up while the workbook is being
        // connected.
        kit.dialogs.answers.push_back(intoFile ? DialogButton::Yes : DialogButton::No);
        window->edtReportWorkbook->setText(theirs);
        window->btnLoadReportWorkbook->click();
        ASSERT_NE(window->ReportWorkbook, nullptr);
        ASSERT_EQ(kit.dialogs.questions.size(), 1);
        const QString& question = kit.dialogs.questions.at(0);
        // The question has to name the copy and the contents at risk, here the merged cells and
        // the drawing that were put into the file.
        EXPECT_TRUE(question.contains(QLatin1String("theirs-export.xlsx"))) << question.toStdString();
        EXPECT_TRUE(question.contains(QLatin1String("merged cells"))) << question.toStdString();
        EXPECT_TRUE(question.contains(QLatin1String("charts or pictures"))) << question.toStdString();
        const QString written = intoFile ? QStringLiteral("theirs.xlsx") : QStringLiteral("theirs-export.xlsx");
        EXPECT_EQ(window->windowTitle(), intoFile ? QStringLiteral("Connected to Excel Application, theirs.xlsx.")
                                                  : QStringLiteral("Connected to Excel Application, theirs.xlsx. "
                                                                   "Exports are written to theirs-export.xlsx."));

        // A report: its completion names the file written.
        TCompetitorInfo car;
        car.Number = QStringLiteral("10");
        car.BestLap.Position = 1;
        car.BestLap.LapTime = 80000;
        kit.model.CompetitorList.append(car);
        window->tabReports->findChild<QComboBox*>(QStringLiteral("cbxFastLapSheet"))->setEditText("Budget");
        QPushButton* fastLap = window->findChild<QPushButton*>(QStringLiteral("btnExportFastLap"));
        fastLap->click();
        QTRY_VERIFY_WITH_TIMEOUT(fastLap->isEnabled(), kExportBoundMs);
        EXPECT_EQ(window->windowTitle(), "Excel Interface - Fast Lap Report complete. Written to " + written + ".");
        TheSheetApp().Flush();
        // After Yes the file is one of the program's own; after No it is still the foreign one,
        // byte for byte, and the copy exists.
        EXPECT_EQ(IsProgramXlsxFile(theirs), intoFile);
        EXPECT_EQ(WorkbookBytes(theirs) == original, !intoFile);
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QStringLiteral("theirs-export.xlsx"))), !intoFile);
        TheSheetApp().Close(*window->ReportWorkbook);
        window->ReportWorkbook = nullptr;

        // The answer is kept with the window's settings: connected again, nobody is asked.
        const IniFile settings(kit.SettingsFile());
        // The key is the workbook's absolute path and the value is "1" for the file itself or "0"
        // for the copy. The window has not been closed, so the answer was stored without waiting
        // for that.
        EXPECT_EQ(settings.ReadString(QStringLiteral("Excel Workbooks"), QFileInfo(theirs).absoluteFilePath(), ""),
                  intoFile ? "1" : "0");
        // Tried for the copy only: after Yes the file has become the program's own and could no
        // longer show that a kept answer is used.
        if (!intoFile) {
            window->btnLoadReportWorkbook->click();
            ASSERT_NE(window->ReportWorkbook, nullptr);
            // Still the one question from the first connection, and the caption shows that No was
            // applied again.
            EXPECT_EQ(kit.dialogs.questions.size(), 1);
            EXPECT_TRUE(window->windowTitle().endsWith(QLatin1String("written to theirs-export.xlsx.")));
            TheSheetApp().Close(*window->ReportWorkbook);
            window->ReportWorkbook = nullptr;
        }
    }
}

// Takes the live file away while live update is on. The update step itself must not open a
// chooser; it leaves that for the event loop, however many steps run before it gets its turn.
TEST(ExcelInterface, AMissingLiveWorkbookPausesTheLiveExportAndAsksOnceOutsideTheUpdate)
{
    ExcelKit kit;
    ASSERT_TRUE(kit.started);
    TfrmExcelInterface* window = kit.Window();
    ASSERT_NE(window, nullptr);
    window->show();
    QTemporaryDir dir;
    const QString live = dir.filePath(QStringLiteral("live.xlsx"));
    WriteWorkbook(live);
    window->edtLiveWorkbook->setText(live);
    window->ckLiveUpdate->click();
    ASSERT_NE(window->LiveWorkbook, nullptr);
    // Closed, cleared and deleted, so the next update step has neither an open workbook nor a file
    // to connect to.
    TheSheetApp().Close(*window->LiveWorkbook);
    window->LiveWorkbook = nullptr;
    QFile::remove(live);

    // The team car completes laps while the file is gone: the chooser opens once, after the
    // update's step, and a cancelled chooser stops the live export with a line saying so.
    ScriptedFiles files;
    ApplyTeamCars(kit.model, QStringLiteral("7"));
    QLabel* line = window->findChild<QLabel*>(QStringLiteral("lblLiveExportPaused"));
    ASSERT_NE(line, nullptr);
    // Three steps run with no event processing between them. The waiting line shows from the
    // first, and no chooser may open yet.
    for (int lap = 1; lap <= 3; ++lap) {
        // Set by hand in place of the signal that announces a completed lap.
        window->Export().updateNewLaps = true;
        window->LiveUpdateCheck();
        EXPECT_TRUE(files.requests.isEmpty()) << "asked inside the update step, lap " << lap;
        if (lap == 1) {
            EXPECT_TRUE(line->isVisibleTo(window));
            EXPECT_TRUE(line->text().contains(QLatin1String("live.xlsx"))) << line->text().toStdString();
        }
    }
    // Lets the postponed chooser open. No answer is queued, so it counts as cancelled.
    QCoreApplication::processEvents();
    // Three failed steps led to one question, not three.
    EXPECT_EQ(files.requests.size(), 1);
    EXPECT_FALSE(window->ckLiveUpdate->isChecked());
    EXPECT_TRUE(line->text().startsWith(QLatin1String("Live export stopped"))) << line->text().toStdString();
    // With live export stopped, another pending lap must not bring the chooser back.
    window->Export().updateNewLaps = true;
    window->LiveUpdateCheck();
    QCoreApplication::processEvents();
    EXPECT_EQ(files.requests.size(), 1);

    // A file chosen goes on: the line goes.
    WriteWorkbook(live);
    // The cancelled chooser left the box unchecked, so this click switches it on again. The path
    // in the box is the same, and the file is there once more.
    window->ckLiveUpdate->click();
    ASSERT_NE(window->LiveWorkbook, nullptr);
    EXPECT_FALSE(line->isVisibleTo(window));
    TheSheetApp().Close(*window->LiveWorkbook);
    window->LiveWorkbook = nullptr;
}

// The sector log button depends on the report workbook: disabled at the start, enabled once one is
// connected.
TEST(ExcelInterface, TheSectorLogButtonWaitsForAConnectedWorkbook)
{
    ExcelKit kit;
    ASSERT_TRUE(kit.started);
    TfrmExcelInterface* window = kit.Window();
    ASSERT_NE(window, nullptr);
    window->show();
    QPushButton* log = window->findChild<QPushButton*>(QStringLiteral("btnExportSectorTimesLog"));
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(log->isEnabled());
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("log.xlsx"));
    WriteWorkbook(report);
    window->edtReportWorkbook->setText(report);
    window->btnLoadReportWorkbook->click();
    ASSERT_NE(window->ReportWorkbook, nullptr);
    EXPECT_TRUE(log->isEnabled());
    TheSheetApp().Close(*window->ReportWorkbook);
    window->ReportWorkbook = nullptr;
}
