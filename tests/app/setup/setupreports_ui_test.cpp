/*
 * Drives the report sub-tabs of the settings dialog in a started program and checks what arrives
 * at the report windows behind them. A test builds its own ReportsProgram, calls Start, brings up
 * a sub-tab with ShowPage and then clicks, types or presses controls found by object name. Results
 * are read from the owning window's menu items and fields, from the model, and from the sub-tab
 * once its Show function has filled it again. File, font and print dialogs are counted and
 * answered as cancelled, so nothing waits for a user.
 */
#include <gtest/gtest.h>

#include "app/analysiswindowframe.h"
#include "app/dockmanager.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/setup/setupdialog.h"
#include "app/setup/setupwiring.h"
#include "app/windowmanagement.h"
#include "model/racemodel.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/laptimereport.h"
#include "reports/timecards/driverperformancewindow.h"
#include "reports/timecards/drivetimeswindow.h"
#include "reports/timecards/timecards.h"
#include "reports/timecards/timecardwindow.h"
#include "shared/optionset.h"
#include "ui/pickdialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <string_view>

namespace {

// Counts a window's show and hide events.
struct ReportsShowCounter : QObject
{
    int shown = 0;
    int hidden = 0;
    // Returns false so that the window still handles the event itself. The counts run up over the
    // whole test, so a check compares them with the total so far.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        if (event->type() == QEvent::Hide)
            ++hidden;
        return false;
    }
};

// The started program with every window part, the settings dialog among them, its file, font and
// print dialogs scripted.
struct ReportsProgram
{
    struct FactoryReset
    {
        ~FactoryReset() { WindowSet::ClearFactories(); }
    } factories;
    int fileDialogs = 0;
    int fontDialogs = 0;
    int printDialogs = 0;
    // The lambda is called on the spot to build the handlers. They capture this, so the struct
    // must stay where it was constructed. Standing before kit, they are in place while the program
    // is built and until it has been destroyed.
    ScopedPickDialogHandlers picks{[this] {
        PickDialogHandlers handlers;
        // An empty file name, no font and a false print result are the answers of a cancelled
        // dialog. The tests therefore see that a dialog was asked for, while nothing is picked.
        handlers.file = [this](const FileDialogRequest&) {
            ++fileDialogs;
            return QString();
        };
        handlers.font = [this](const QFont&) -> std::optional<QFont> {
            ++fontDialogs;
            return std::nullopt;
        };
        handlers.print = [this](QPrinter&) {
            ++printDialogs;
            return false;
        };
        return handlers;
    }()};
    ProgramKit kit{QStringList{QStringLiteral("-offline")}};

    // Runs after the program's own windows were installed (a test's stand-in replaces one).
    std::function<void()> afterInstall;

    // Set afterInstall before calling this, because it is looked at during the start. Tests assert
    // the result first, since the accessors below dereference what the start creates.
    bool Start()
    {
        return kit.Start([this](TfrmMain& main) {
            InstallProgramSteps(main, *kit.windows);
            if (afterInstall)
                afterInstall();
        });
    }
    TfrmMain& Main() { return *kit.main; }
    TfrmSetup& Dialog() { return *FindSetupDialog(*kit.main); }
    template <typename T = QWidget> T* Control(const char* name)
    {
        // Gives null when no child has both this name and this type. Press, Type and Text use the
        // result unchecked, so a misspelt name crashes the test instead of failing an expectation.
        return Dialog().findChild<T*>(QString::fromLatin1(name));
    }
    QCheckBox* Box(const char* name) { return Control<QCheckBox>(name); }
    QListWidget* List(const char* name) { return Control<QListWidget>(name); }
    AnalysisWindowFrame* Window(const char* name)
    {
        // Null when no window has this name or when the window found is of another class; the cast
        // passes a null through.
        return qobject_cast<AnalysisWindowFrame*>(kit.windows->Find(QString::fromLatin1(name)));
    }
    QAction* Item(const char* window, const char* item) { return Window(window)->Item(QString::fromLatin1(item)); }
    // The dialog shown on a sub-tab of the Reports tab.
    void ShowPage(const char* tab)
    {
        // The Reports tab comes first and the sub-tab second. Pending events are then run so that
        // the page is up to date before a test reads it.
        Dialog().ShowOnTab(QStringLiteral("tabReports"));
        Dialog().ReportSubTabs()->setCurrentWidget(Control(tab));
        QCoreApplication::processEvents();
    }
    // click() runs the connected slots before it returns and does nothing on a disabled button.
    void Press(const char* button) { Control<QPushButton>(button)->click(); }
    void Type(const char* edit, const QString& text)
    {
        // setText alone does not count as Enter, so returnPressed is emitted by hand to apply the
        // text.
        QLineEdit* field = Control<QLineEdit>(edit);
        field->setText(text);
        emit field->returnPressed();
    }
    QString Text(const char* edit) { return Control<QLineEdit>(edit)->text(); }
    // Appends to the class table without looking for duplicates, which lets a test add names that
    // differ in case alone. An open sub-tab shows the new classes after its next fill.
    void AddClasses(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            TClassLeader leader;
            leader.ClassName = QString::fromLatin1(name);
            kit.model.ClassTable.push_back(leader);
        }
    }
};

// Writes an entry as its text and a sign for its check, for example "GTD+" when checked and "GTD-"
// when not, so that one comparison covers names, order and state. Hidden entries are included.
QStringList ReportsEntries(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
    return texts;
}

// Returns the first exact match, or null when there is none.
QListWidgetItem* ReportsEntry(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// Follows a click from the sub-tab box to the owner's menu item and back. The box is compared with
// the item and not with a fixed value, so the test does not depend on the default of the option.
TEST(SetupReports, SubTabsNameTheCaptionAndABoxClickRunsItsOwnerOnce)
{
    ReportsProgram program;
    ASSERT_TRUE(program.Start());
    QTabWidget* pages = program.Dialog().ReportSubTabs();
    QStringList captions;
    for (int i = 0; i < pages->count(); ++i)
        captions << pages->tabText(i);
    EXPECT_EQ(captions, (QStringList{"F1 - Best Splits", "F2 - Best Traps", "F3 - Lap Times", "F4 - Best Laps",
                                     "F6 - Timecards", "F8 - Lap Chart", "F9 - Running Order", "VI2 - Pit Stop Report",
                                     "Driver Performance", "Stints"}));
    program.ShowPage("tabF3");
    EXPECT_EQ(program.Dialog().windowTitle(), QStringLiteral("Settings - F3 - Lap Times"));

    // Click-through: the owner's item turns over once and the owner's call-back sets the box.
    program.ShowPage("tabF1");
    QAction* deltas = program.Item("F1", "mnuHideDeltas");
    int runs = 0;
    // Listens to triggered, which setChecked does not emit. If setting the box in the call-back
    // ran the owner a second time, the count would be 2.
    QObject::connect(deltas, &QAction::triggered, [&runs] { ++runs; });
    const bool before = deltas->isChecked();
    program.Box("ckF1HideDeltas")->click();
    EXPECT_EQ(runs, 1);
    EXPECT_NE(deltas->isChecked(), before);
    EXPECT_EQ(program.Box("ckF1HideDeltas")->isChecked(), deltas->isChecked());
    // The owner changing an option itself shows in the sub-tab, also while the dialog is hidden.
    program.Dialog().hide();
    program.Item("F1", "mnuHideDeltas")->trigger();
    EXPECT_EQ(program.Box("ckF1HideDeltas")->isChecked(), deltas->isChecked());

    // Exclude Other Classes disables the class list at the call-back.
    program.ShowPage("tabF1");
    QCheckBox* exclude = program.Box("ckF1ExcludeOtherClasses");
    // Brings the box to unchecked first, so that the next click is known to switch the exclusion
    // on.
    if (exclude->isChecked())
        exclude->click();
    EXPECT_TRUE(program.List("lstF1Classes")->isEnabled());
    exclude->click();
    EXPECT_FALSE(program.List("lstF1Classes")->isEnabled());

    // A box whose owner item is disabled is disabled.
    program.Item("F1", "mnuBestRollingLap")->setEnabled(false);
    // Filling the page again is what carries the item's disabled state over to the box.
    program.Dialog().tabF1Show();
    EXPECT_FALSE(program.Box("ckF1BestRollingLap")->isEnabled());

    // F4's Tow Filter is the program option.
    program.ShowPage("tabF4");
    // The old value is kept because three places must agree on its opposite afterwards: the main
    // window's item, the model's TowFilter and, after a fill, the box.
    const bool tow = program.Main().Item(QStringLiteral("mnuTowFilter"))->isChecked();
    program.Box("ckF4TowFilter")->click();
    EXPECT_NE(program.Main().Item(QStringLiteral("mnuTowFilter"))->isChecked(), tow);
    EXPECT_EQ(program.kit.model.TowFilter, !tow);
    program.Dialog().tabF4Show();
    EXPECT_EQ(program.Box("ckF4TowFilter")->isChecked(), !tow);
}

// The class list is built from the session's class table and the rating list from the window's
// rating items. The test then takes a class away and brings it back, and ends with entries that no
// item stands behind.
TEST(SetupReports, ListsShowTheOwnersItemsOnlyGrowAndReportMissingItems)
{
    ReportsProgram program;
    ASSERT_TRUE(program.Start());
    program.AddClasses({"GTD", "gtd", "LMP2"});
    auto* f1 = qobject_cast<TAnalysisWindow*>(program.Window("F1"));
    ASSERT_TRUE(f1);
    // The results are not needed here. The calls come before ShowPage so that the window has items
    // for the empty rating and for Gold when the page is filled.
    f1->RatingItem(QString());
    f1->RatingItem(QStringLiteral("Gold"));
    program.ShowPage("tabF1");
    QListWidget* classes = program.List("lstF1Classes");
    // Three classes give two entries, because "GTD" and "gtd" count as the same class and the
    // first spelling is kept. Both entries start checked.
    EXPECT_EQ(ReportsEntries(classes), (QStringList{"GTD+", "LMP2+"}));
    QListWidget* ratings = program.List("lstF1DriverRatings");
    EXPECT_TRUE(ReportsEntry(ratings, QStringLiteral("Not Rated")));
    EXPECT_TRUE(ReportsEntry(ratings, QStringLiteral("Gold")));

    // Selecting an entry toggles the owner's item; the call-back shows its state.
    QListWidgetItem* lmp2 = ReportsEntry(classes, QStringLiteral("LMP2"));
    // Making an entry current does not emit itemClicked, so the click is emitted separately, as a
    // mouse click would do.
    classes->setCurrentItem(lmp2);
    emit classes->itemClicked(lmp2);
    EXPECT_EQ(lmp2->checkState(), Qt::Unchecked);
    const QList<QAction*> items = f1->ClassItems();
    // Checks the window's own item as well as the entry, since the entry alone could change
    // without the owner taking part.
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const QAction* item) {
        return item->text() == QLatin1String("LMP2") && !item->isChecked();
    }));

    // "Not Rated" stands for the empty rating.
    QListWidgetItem* unrated = ReportsEntry(ratings, QStringLiteral("Not Rated"));
    const bool unratedBefore = f1->RatingItem(QString())->isChecked();
    ratings->setCurrentItem(unrated);
    emit ratings->itemClicked(unrated);
    EXPECT_NE(f1->RatingItem(QString())->isChecked(), unratedBefore);

    // A class that leaves the session keeps its entry, hidden as its item in the window's menu is:
    // the list shows the classes of the session.
    program.kit.model.ClassTable.pop_back();
    program.Dialog().tabF1Show();
    ASSERT_TRUE(ReportsEntry(classes, QStringLiteral("LMP2")));
    EXPECT_TRUE(ReportsEntry(classes, QStringLiteral("LMP2"))->isHidden());
    EXPECT_FALSE(ReportsEntry(classes, QStringLiteral("GTD"))->isHidden());
    // With the name back in the table, the entry found under it is visible again.
    program.AddClasses({"LMP2"});
    program.Dialog().tabF1Show();
    EXPECT_FALSE(ReportsEntry(classes, QStringLiteral("LMP2"))->isHidden());

    // Entries with no item: the class lists and the driver reports' rating lists say so; the F1
    // rating list stays silent.
    const struct
    {
        const char* tab;
        const char* list;
        const char* message;
    } missing[] = {
        {"tabF1", "lstF1Classes", "Class not found."},
        {"tabF1", "lstF1DriverRatings", nullptr},
        {"tabF3", "lstF3Sections", "Section not found."},
        {"tabDriverPerformance", "lstDriverPerformanceRatings", "Rating not found."},
        {"tabStints", "lstStintsClasses", "Class not found."},
    };
    for (const auto& m : missing) {
        program.ShowPage(m.tab);
        QListWidget* list = program.List(m.list);
        // Passing the list as parent appends the entry and hands its ownership to the list. No
        // window has an item called Ghost, so the lookup behind the entry must fail.
        auto* ghost = new QListWidgetItem(QStringLiteral("Ghost"), list);
        ghost->setFlags(ghost->flags() | Qt::ItemIsUserCheckable);
        // Cleared for each list, because the comparison below takes in the whole message list: a
        // leftover or repeated message would fail it.
        program.kit.dialogs.messages.clear();
        list->setCurrentItem(ghost);
        // The driver reports act on a toggled check, the others on a selection.
        if (std::string_view(m.tab) == "tabDriverPerformance" || std::string_view(m.tab) == "tabStints")
            ghost->setCheckState(Qt::Checked);
        else
            emit list->itemClicked(ghost);
        EXPECT_EQ(program.kit.dialogs.messages, m.message ? QStringList{m.message} : QStringList()) << m.list;
    }
}

// Takes one window through the states a save can find it in: hidden, floating, minimised and
// docked. The event counts show whether it was shown anew or left in place, which visibility alone
// could not tell.
TEST(SetupReports, SaveAndCopyShowTheWindowFirstAndPrintDoesNot)
{
    ReportsProgram program;
    ASSERT_TRUE(program.Start());
    AnalysisWindowFrame* f1 = program.Window("F1");
    ReportsShowCounter counter;
    f1->installEventFilter(&counter);
    program.ShowPage("tabF1");

    // Hidden: shown once, then its save dialog.
    ASSERT_FALSE(f1->isVisible());
    // From here the counts are running totals: one show and no hide after this press, then two
    // shows and one hide after the copy.
    program.Press("btnF1SaveCSV");
    EXPECT_TRUE(f1->isVisible());
    EXPECT_EQ(counter.shown, 1);
    EXPECT_EQ(counter.hidden, 0);
    EXPECT_EQ(program.fileDialogs, 1);
    // Floating and shown: hidden and shown again, so that it is computed anew.
    program.Press("btnF1CopyToClipboard");
    EXPECT_TRUE(f1->isVisible());
    EXPECT_EQ(counter.shown, 2);
    EXPECT_EQ(counter.hidden, 1);
    // Minimised: restored.
    f1->showMinimized();
    // A window system may apply the minimised state later, so the test waits for it before
    // pressing the button.
    ASSERT_TRUE(QTest::qWaitFor([f1] { return f1->isMinimized(); }));
    program.Press("btnF1SaveCSV");
    EXPECT_FALSE(f1->isMinimized());
    EXPECT_TRUE(f1->isVisible());
    // Docked: its tab brought forward, never hidden.
    program.Main().Item(QStringLiteral("mnuDisableDocking"))->setChecked(false);
    ASSERT_TRUE(FindWindowManagement(program.Main())->Docks().Dock(f1, DockSiteName::LiveTabs));
    // Another page is made current, so that finding F1 in front afterwards is the work of the
    // button.
    program.Main().pgMain->setCurrentWidget(program.Main().tabPQ);
    // Docking may itself have hidden the window, so the count is taken afresh here.
    const int hiddenBefore = counter.hidden;
    program.Press("btnF1SaveCSV");
    EXPECT_EQ(program.Main().pgMain->currentWidget(), f1);
    EXPECT_EQ(counter.hidden, hiddenBefore);
    // Three presses of Save CSV so far make three file dialogs; the copy in between opened none.
    EXPECT_EQ(program.fileDialogs, 3);

    // Print runs the window's print without showing it.
    AnalysisWindowFrame* f2 = program.Window("F2");
    program.ShowPage("tabF2");
    ASSERT_FALSE(f2->isVisible());
    // The button that opens the window is visible while the window is hidden, and gone after the
    // next fill once the window is shown.
    EXPECT_TRUE(program.Control("btnF2OpenWindow")->isVisible());
    program.Press("btnF2Print");
    EXPECT_EQ(program.printDialogs, 1);
    EXPECT_FALSE(f2->isVisible());
    program.Press("btnF2Font");
    EXPECT_EQ(program.fontDialogs, 1);
    program.Press("btnF2OpenWindow");
    EXPECT_TRUE(f2->isVisible());
    program.Dialog().tabF2Show();
    EXPECT_FALSE(program.Control("btnF2OpenWindow")->isVisible());

    // The running order's copy runs after its window is shown.
    program.ShowPage("tabF9");
    // A known text is put on the clipboard first, so that any other content afterwards proves that
    // the copy ran.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    program.Press("Button23");
    EXPECT_TRUE(program.Window("frmRunningOrder")->isVisible());
    EXPECT_NE(QApplication::clipboard()->text(), QStringLiteral("before"));
}

// The field takes a lap count or a share of the laps and keeps both in one number. After a case is
// typed, the page is filled again to see how the stored number is written back.
TEST(SetupReports, LapCountsAreLapsOrSharesAndAPercentIsAlwaysOne)
{
    ReportsProgram program;
    ASSERT_TRUE(program.Start());
    auto* report = qobject_cast<TfrmDriverPerformance*>(program.Window("frmDriverPerformance"));
    ASSERT_TRUE(report);
    program.ShowPage("tabDriverPerformance");
    EXPECT_EQ(program.Text("edtDriverPerformanceLapsToCompareA"), QStringLiteral("3"));
    EXPECT_EQ(program.Text("edtDriverPerformanceLapsToCompareB"), QStringLiteral("10"));
    const struct
    {
        const char* text;
        double stored;
        const char* shown;
    } cases[] = {
        {"5", 5, "5"},      {"25%", 0.25, "25%"}, {"0.25", 0.25, "25%"}, {"1", 1, "100%"},
        {"1%", 0.01, "1%"}, {"150%", 1.5, "2"},   {"abc", 1.5, "2"},     {"", 1.5, "2"},
    };
    for (const auto& c : cases) {
        program.Type("edtDriverPerformanceLapsToCompareA", QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(report->CountA, c.stored) << c.text;
        program.Dialog().tabDriverPerformanceShow();
        EXPECT_EQ(program.Text("edtDriverPerformanceLapsToCompareA"), QString::fromLatin1(c.shown)) << c.text;
    }
    // Typing into field A must leave the second count at its starting value.
    EXPECT_DOUBLE_EQ(report->CountB, 10);

    // F3's laps to average: a count, or a share written with two decimals.
    auto* laps = program.Window("F3")->findChild<LapTimeReport*>(QStringLiteral("lapTimeReport"));
    ASSERT_TRUE(laps);
    program.ShowPage("tabF3");
    QLineEdit* average = program.Control<QLineEdit>("edtF3LapsToAverage");
    // The field must be empty, or the typed digits would join the text already there.
    average->clear();
    // Every keystroke applies: "8", "80", then "80%".
    QTest::keyClicks(average, QStringLiteral("80"));
    // Count and share are separate values here. At "80" the share is 0 and the count is 80; the
    // percent sign then turns the same digits into the share 0.8.
    EXPECT_DOUBLE_EQ(laps->Analysis().AverageLapFraction, 0);
    EXPECT_EQ(laps->Analysis().AverageLapCount, 80);
    QTest::keyClick(average, Qt::Key_Percent);
    EXPECT_DOUBLE_EQ(laps->Analysis().AverageLapFraction, 0.8);
    program.Dialog().tabF3Show();
    EXPECT_EQ(average->text(), laps->Analysis().LapsToAverageFieldText());
    // Checks the two ends of the text, "80" and "00%", and leaves the decimal separator between
    // them open.
    EXPECT_TRUE(average->text().startsWith(QStringLiteral("80")));
    EXPECT_TRUE(average->text().endsWith(QStringLiteral("00%")));
}

// Limits are stored in milliseconds multiplied by the session's time divisor, and are shown as
// clock texts whichever way they were typed.
TEST(SetupReports, DriveLimitsReadClockTextsOrSecondsAndKeepTheValueOnATypo)
{
    ReportsProgram program;
    ASSERT_TRUE(program.Start());
    auto* report = qobject_cast<TfrmDriveTimesReport*>(program.Window("frmDriveTimesReport"));
    ASSERT_TRUE(report);
    program.ShowPage("tabStints");
    const struct
    {
        const char* edit;
        const char* text;
        int divisor;
        int64_t stored;
        const char* shown;
    } cases[] = {
        {"edtStintsDriveWindow", "3:30:00", 1, 12600000, "3:30:00"},
        {"edtStintsDriveWindow", "5400", 1, 5400000, "1:30:00"},
        {"edtStintsDriveWindow", "abc", 1, 5400000, "1:30:00"},
        {"edtStintsDriveWindow", "x:y", 1, 5400000, "1:30:00"},
        {"edtStintsMaxInWindow", "4:00:00", 10, 144000000, "4:00:00"},
    };
    for (const auto& c : cases) {
        // The divisor must be set before the text is applied, because the conversion uses it.
        program.kit.model.CurrentSession.TimeDivisor = c.divisor;
        program.Type(c.edit, QString::fromLatin1(c.text));
        const int64_t stored =
            std::string_view(c.edit) == "edtStintsDriveWindow" ? report->DriveTimeWindow : report->DriveTimeMax;
        EXPECT_EQ(stored, c.stored) << c.text;
        // The report's call-back filled the sub-tab with the stored value.
        EXPECT_EQ(program.Text(c.edit), QString::fromLatin1(c.shown)) << c.text;
    }

    // Hide Previous Stints checks Reverse Stints too.
    if (program.Box("ckStintHidePrevious")->isChecked())
        program.Box("ckStintHidePrevious")->click();
    if (program.Box("ckStintReverse")->isChecked())
        program.Box("ckStintReverse")->click();
    program.Box("ckStintHidePrevious")->click();
    EXPECT_TRUE(program.Box("ckStintReverse")->isChecked());
    // The window's own item must have followed, not just the box in the dialog.
    EXPECT_TRUE(report->Checked(QStringLiteral("mnuReverseStints")));
    // Show All Competitors disables the class and rating controls.
    if (!program.Box("ckStintShowAllCompetitors")->isChecked())
        program.Box("ckStintShowAllCompetitors")->click();
    EXPECT_FALSE(program.List("lstStintsClasses")->isEnabled());
    EXPECT_FALSE(program.Box("ckStintIncludeAllRatings")->isEnabled());
}

// The boxes of this sub-tab have several owners or none, as there can be any number of open time
// cards. The test goes from no card to three cards and then to cards that disagree.
TEST(SetupReports, TimeCardBoxesReachEveryOpenCard)
{
    ReportsProgram program;
    ASSERT_TRUE(program.Start());
    program.ShowPage("tabF6");
    // No card: a box changes nothing but itself, and a fill leaves it.
    QCheckBox* weather = program.Box("ckF6Weather");
    weather->click();
    const bool alone = weather->isChecked();
    program.Dialog().tabF6Show();
    EXPECT_EQ(weather->isChecked(), alone);

    QList<TfrmTimeCard*> cards;
    for (const char* car : {"1", "2", "3"})
        cards.append(ShowTimeCard(program.Main(), QString::fromLatin1(car)));
    for (TfrmTimeCard* card : cards)
        ASSERT_TRUE(card);
    program.Dialog().tabF6Show();
    // The box is switched off if needed and then on, so that the last click sends a checked state
    // to the cards whatever the fill had set.
    if (weather->isChecked())
        weather->click();
    weather->click();
    for (TfrmTimeCard* card : cards)
        EXPECT_TRUE(card->Checked(QStringLiteral("mnuWeather")));

    // Two cards that differ are made equal by Apply To All; Car Color Row stays each card's own.
    cards[1]->SetChecked(QStringLiteral("mnuLogicalSections"),
                         !cards[0]->Checked(QStringLiteral("mnuLogicalSections")));
    cards[1]->SetChecked(QStringLiteral("mnuCarColorRows"), true);
    cards[0]->SetChecked(QStringLiteral("mnuCarColorRows"), false);
    // The page is filled from the differing cards before Apply To All is pressed. The checks after
    // it compare the cards with each other and leave open which state they share.
    program.Dialog().tabF6Show();
    program.Press("btnF6ApplyToAllTimeCards");
    for (const char* item : {"mnuLogicalSections", "mnuWeather", "mnuTrackSections", "mnuLiveUpdate"})
        EXPECT_EQ(cards[1]->Checked(QString::fromLatin1(item)), cards[0]->Checked(QString::fromLatin1(item))) << item;
    EXPECT_TRUE(cards[1]->Checked(QStringLiteral("mnuCarColorRows")));
    EXPECT_FALSE(cards[0]->Checked(QStringLiteral("mnuCarColorRows")));

    // Font: each card's own dialog.
    program.Press("btnF6Font");
    // Three open cards ask for three fonts; cancelling one dialog does not stop the next.
    EXPECT_EQ(program.fontDialogs, 3);
}

// The sections act as a single choice: picking one must take the check from the one picked before,
// in the list and in the F3 window's items.
TEST(SetupReports, ASectionEntryIsTheOnlyOneChecked)
{
    ReportsProgram program;
    ASSERT_TRUE(program.Start());
    for (const char* name : {"S1", "S2", "S3"}) {
        TSectionData section;
        section.Name = QString::fromLatin1(name);
        // The sections go into the model before the page is shown, because its list is filled from
        // them.
        program.kit.model.TrackModel.Sections.push_back(section);
    }
    program.ShowPage("tabF3");
    if (!program.Box("ckF3SectionAnalysis")->isChecked())
        program.Box("ckF3SectionAnalysis")->click();
    QListWidget* sections = program.List("lstF3Sections");
    ASSERT_EQ(sections->count(), 3);
    // S3 comes first and S2 second, so the second round starts with another section checked and
    // has to release it.
    for (const char* name : {"S3", "S2"}) {
        QListWidgetItem* entry = ReportsEntry(sections, QString::fromLatin1(name));
        sections->setCurrentItem(entry);
        emit sections->itemClicked(entry);
        // After picking S3, the entries that contain "+" must be just "S3+".
        EXPECT_EQ(ReportsEntries(sections).filter(QStringLiteral("+")), QStringList{QString::fromLatin1(name) + "+"});
        // The window's item is named after the section, so S3 is looked up as "mnuS3".
        EXPECT_TRUE(program.Item("F3", (std::string("mnu") + name).c_str())->isChecked()) << name;
    }
}

// Replaces the lap chart by a plain frame whose commands write down their own names, so the order
// and number of entries show which command a button ran.
TEST(SetupReports, LapChartButtonsRunTheChartsOwnCommands)
{
    ReportsProgram program;
    // A stand-in of the lap chart with its command items records what the buttons run.
    QStringList ran;
    program.afterInstall = [&ran] {
        // The factory is registered through afterInstall, hence after the program's own windows
        // and before they are needed. The frame takes its object name from the entry, which is how
        // Window finds it as frmLapChart.
        WindowSet::SetFactory(QStringLiteral("TfrmLapChart"), [&ran](const StartupWindowEntry& entry, QWidget* parent) {
            AnalysisWindowDesign design;
            design.Name = entry.ObjectName;
            design.Caption = entry.Caption;
            design.ClientSize = QSize(300, 200);
            design.StandardItems = false;
            auto* chart = new AnalysisWindowFrame(design, AnalysisFrameServices{}, parent);
            chart->setObjectName(entry.ObjectName);
            for (const char* name : {"mnuSaveCSV", "mnuCopytoClipboard", "mnuPrint", "mnuSetFont"})
                chart->AddItem(QString::fromLatin1(name), QString::fromLatin1(name), {}, [&ran, name] { ran << name; });
            return MadeWindow{chart, chart};
        });
    };
    ASSERT_TRUE(program.Start());
    AnalysisWindowFrame* chart = program.Window("frmLapChart");
    ASSERT_TRUE(chart);
    program.ShowPage("tabF8");
    // Print is pressed first, while the chart is still hidden, to show that it leaves the window
    // hidden. The save after it does show the window.
    program.Press("Button20");
    EXPECT_FALSE(chart->isVisible());
    program.Press("Button18");
    EXPECT_TRUE(chart->isVisible());
    program.Press("Button19");
    program.Press("btnF8Font");
    EXPECT_EQ(ran, (QStringList{"mnuPrint", "mnuSaveCSV", "mnuCopytoClipboard", "mnuSetFont"}));
    // Hidden again so that the last button has something to open.
    chart->hide();
    program.Press("Button17");
    EXPECT_TRUE(chart->isVisible());
}
