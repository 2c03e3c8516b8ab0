#include <gtest/gtest.h>

#include "app/core/appsettings.h"
#include "app/core/displayloop.h"
#include "app/core/programsettingsstore.h"
#include "app/core/windowregistry.h"
#include "app/installedprogram.h"
#include "app/programwiring.h"
#include "app/setup/setupdialog.h"
#include "app/setup/setupwiring.h"
#include "feed/inputloop.h"
#include "model/racemodel.h"
#include "shared/colours.h"
#include "shared/numberformat.h"
#include "shared/optionset.h"
#include "ui/pickdialogs.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// The started program with every window part installed, the settings dialog among them.
struct SetupProgram : InstalledProgram
{
    // Dereferences the lookup without a check, so call it only after Start() has succeeded.
    TfrmSetup& Dialog() { return *FindSetupDialog(*kit.main); }
    QCheckBox* Box(const char* name) { return Dialog().findChild<QCheckBox*>(QString::fromLatin1(name)); }
    QLineEdit* Edit(const char* name) { return Dialog().findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QButtonGroup* Radio(const char* name)
    {
        // The button group's object name is the control's name plus "Buttons": "rdoTimeDistance"
        // finds "rdoTimeDistanceButtons". The ids used with button() and checkedId() belong to
        // this group.
        return Dialog().findChild<QButtonGroup*>(QString::fromLatin1(name) + QStringLiteral("Buttons"));
    }
    // Reads the menu item's check mark. Option() reads the stored option behind the same item, and
    // comparing the two shows whether both were updated.
    bool Checked(const char* item) { return Main().Item(QString::fromLatin1(item))->isChecked(); }
    bool Option(const char* item)
    {
        // The name must belong to a known option, since the result of the search is dereferenced
        // directly.
        return Main().Options().isChecked(*OptionSet::FindByItemName(QString::fromLatin1(item)));
    }
    // Types the text into the field and leaves it with Enter.
    void Type(const char* name, const QString& text)
    {
        QLineEdit* edit = Edit(name);
        edit->setText(text);
        // Emitting the signal by hand needs no keyboard focus and would pass by a validator, so
        // the dialog's own check of the text is what gets tested.
        emit edit->returnPressed();
    }
};

// A window that owns options before its real window exists: the items by name and an apply
// handler that counts its calls.
struct SetupStandInOwner
{
    // Parent of the actions: it destroys them and is where they are found by name.
    QObject holder;
    // Shared by both ways of calling back, a triggered item and the apply handler, so a click that
    // used both would count twice.
    int applied = 0;

    // The connections keep a pointer to this object, so it must stay where it was built and not be
    // copied or moved.
    explicit SetupStandInOwner(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            auto* item = new QAction(&holder);
            item->setObjectName(QString::fromLatin1(name));
            // A QAction that is not checkable ignores setChecked, and triggering it would not turn
            // it over.
            item->setCheckable(true);
            // Bound to triggered and not to toggled: setChecked from code leaves the count alone,
            // while a trigger raises it.
            QObject::connect(item, &QAction::triggered, &holder, [this] { ++applied; });
        }
    }

    // The returned handlers point back to this object, so it has to outlive the dialog that gets
    // them.
    SetupOwner Owner()
    {
        SetupOwner owner;
        // Gives null for a name that was not passed to the constructor, which is how an owner
        // without that item looks to the dialog.
        owner.item = [this](const QString& name) { return holder.findChild<QAction*>(name); };
        owner.apply = [this](QObject*) { ++applied; };
        return owner;
    }
    QAction* Item(const char* name) { return holder.findChild<QAction*>(QString::fromLatin1(name)); }
};

// Turns a text written with a point into the form the program reads and shows: where the separator
// is a comma, "2.5" becomes "2,5".
QString SetupDecimal(const char* text)
{
    QString result = QString::fromLatin1(text);
    return result.replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator);
}

// A file that cannot be opened and an empty file both give an empty array, so callers must check
// for content before they compare two results.
QByteArray SetupFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(SetupDialog, IsMadeHiddenOpensFromTheMenusAndNamesTheTabInItsCaption)
{
    SetupProgram program;
    ASSERT_TRUE(program.Start());
    TfrmSetup& dialog = program.Dialog();
    // Start() has already made the dialog, but it waits hidden until a menu item opens it.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Setup"));
    QTabWidget* pages = dialog.Pages();
    QStringList shown;
    // A hidden page still counts in count(), so the visible ones are picked out before the list is
    // compared.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i))
            shown << pages->tabText(i);
    EXPECT_EQ(shown, (QStringList{"General", "Session Results", "Live Sections", "Pit Stops", "Graphing", "Track map",
                                  "Track Editor", "Reports", "Database"}));

    program.Main().Item(QStringLiteral("mnuConfig"))->trigger();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tabGeneral"));
    // Changing the page is enough to change the caption, from then on "Settings - " and the tab's
    // text.
    pages->setCurrentWidget(dialog.Tab(QStringLiteral("tabResults")));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Settings - Session Results"));

    // Esc from a field hides the dialog.
    QLineEdit* digits = program.Edit("edtResultsDigits");
    // The key goes to the field and not to the dialog, so this also shows that the field lets Esc
    // through.
    QTest::keyClick(digits, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());

    // "Set Fuel Economy" is offered now and opens the Pit Stops tab; "Track Editor" its own.
    QAction* fuel = program.Main().Item(QStringLiteral("mnuSetFuelEconomy"));
    // Stands for opening the menu, without a popup that would wait for the user.
    emit program.Main().Menus().menu(QStringLiteral("mnuOptions"))->aboutToShow();
    EXPECT_TRUE(fuel->isEnabled());
    // Esc hid the dialog above, so its being visible afterwards is this item's doing.
    fuel->trigger();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tabPitStops"));
    // The dialog is already open here, so the item has to switch the page and not merely show the
    // window.
    program.Main().Item(QStringLiteral("mnuTrackEditor"))->trigger();
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tabTrackEditor"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Settings - Track Editor"));
}

TEST(SetupDialog, TheGeneralTabHidesTheTenthMillisecondBoxAndSaysTheDoubleBufferBoxChangesNothing)
{
    SetupProgram program;
    ASSERT_TRUE(program.Start());
    TfrmSetup& dialog = program.Dialog();
    program.Main().Item(QStringLiteral("mnuConfig"))->trigger();
    ASSERT_EQ(dialog.Pages()->currentWidget()->objectName(), QStringLiteral("tabGeneral"));
    EXPECT_FALSE(program.Box("ck01ms")->isVisible());
    EXPECT_TRUE(program.Box("ckDoubleBuffered")->isVisible());
    EXPECT_TRUE(program.Box("ckDoubleBuffered")->toolTip().contains(QLatin1String("changes nothing")));
    // Shown again from another tab: still hidden.
    QTabBar* tabs = dialog.Pages()->tabBar();
    // Going to another tab and back hides and shows the General page again, which gives the code
    // that runs on showing a second chance to reveal the box.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    EXPECT_FALSE(program.Box("ck01ms")->isVisible());
}

TEST(SetupDialog, EveryCopyAndApplyBoxSetsItsItemAndAppliesIt)
{
    SetupProgram program;
    ASSERT_TRUE(program.Start());
    program.Dialog().show();
    // The boxes come from the dialog's own binding tables, so a copy-and-apply box added for one
    // of these three tabs is tested without a change here.
    for (const SetupTab tab : {SetupTab::General, SetupTab::Results, SetupTab::LiveSections}) {
        for (const OptionBinding& binding : OptionBindings(tab)) {
            // Comparing with a string_view compares the characters, where two plain C strings
            // would compare their addresses.
            if (binding.kind != MirrorKind::CopyApply || binding.item == std::string_view("mnuTelemetry"))
                continue;
            QCheckBox* box = program.Box(binding.control);
            // Stops with the control's name when the table mentions a box the dialog lacks; the
            // click below would otherwise go through a null pointer.
            ASSERT_NE(box, nullptr) << binding.control;
            // Two clicks take the box through both states, whichever it started in, and leave it
            // as it was found.
            for (int round = 0; round < 2; ++round) {
                box->click();
                // Read after the click, so the item is compared with what the user now sees. For
                // an inverted box that ends up checked, the item must be off.
                const bool shown = box->isChecked();
                // The item holds the box's state (the opposite for an inverted box), in its option too.
                EXPECT_EQ(program.Checked(binding.item), binding.inverted ? !shown : shown) << binding.control;
                EXPECT_EQ(program.Option(binding.item), program.Checked(binding.item)) << binding.control;
            }
        }
    }
}

TEST(SetupDialog, ClickThroughBoxesAndRadioGroupsClickTheirItems)
{
    SetupProgram program;
    ASSERT_TRUE(program.Start());
    program.Dialog().show();

    // "Lock Docking" turns the item over, whose handler retitles it.
    const bool locked = program.Checked("mnuDisableDocking");
    program.Box("ckLockDocking")->click();
    EXPECT_EQ(program.Checked("mnuDisableDocking"), !locked);
    EXPECT_EQ(program.Box("ckLockDocking")->isChecked(), !locked);
    EXPECT_EQ(program.Main().Item(QStringLiteral("mnuDisableDocking"))->text(),
              locked ? QStringLiteral("Docking Unlocked") : QStringLiteral("Docking Locked"));

    // The race kind: each index clicks its item.
    QButtonGroup* race = program.Radio("rdoTimeDistance");
    // The numbers are button ids in the group: 1 stands for the timed race and 2 for the distance
    // race. After each click the item chosen before must be off as well.
    race->button(1)->click();
    EXPECT_TRUE(program.Checked("mnuTimedRace"));
    EXPECT_FALSE(program.Checked("mnuTimeDistanceRace"));
    race->button(2)->click();
    EXPECT_TRUE(program.Checked("mnuDistanceRace"));
    EXPECT_FALSE(program.Checked("mnuTimedRace"));
    // A click on the checked button clicks a radio item that is on: it turns off, the group keeps
    // its index.
    race->button(2)->click();
    EXPECT_FALSE(program.Checked("mnuDistanceRace"));
    // The exclusive group keeps its button checked while the item is off, so the two disagree
    // until the dialog is filled again or another button is clicked.
    EXPECT_EQ(race->checkedId(), 2);

    // The delta reference and the best-splits comparison check their items.
    program.Radio("rdoDeltaCalculation")->button(2)->click();
    // Both sides are checked, because turning on the new reference without turning off the old one
    // would leave two references active.
    EXPECT_TRUE(program.Checked("mnuVsP1"));
    EXPECT_FALSE(program.Checked("mnuVsBL"));
    program.Radio("rdoFastestSplits")->button(1)->click();
    EXPECT_TRUE(program.Checked("mnuvsP1Optimal"));
    EXPECT_FALSE(program.Checked("mnuvsOptimal"));

    // A section family of the live sections grid: its item follows the box.
    const bool logical = program.Checked("mnuLn");
    program.Box("ckLogicalSections")->click();
    EXPECT_EQ(program.Checked("mnuLn"), !logical);
    // "Show As Speed" of the live sections is clicked through too.
    const bool speed = program.Checked("mnuAllAsSpeed");
    program.Box("ckLiveSectionShowAsSpeed")->click();
    EXPECT_EQ(program.Checked("mnuAllAsSpeed"), !speed);
    // The box is checked along with the item: a click-through that turned the box over once more
    // would leave the item right and the box wrong.
    EXPECT_EQ(program.Box("ckLiveSectionShowAsSpeed")->isChecked(), !speed);
}

TEST(SetupDialog, HideDeltasAndOnlyDeltasExcludeEachOther)
{
    SetupProgram program;
    ASSERT_TRUE(program.Start());
    program.Dialog().show();
    QCheckBox* hide = program.Box("ckHideDeltas");
    QCheckBox* only = program.Box("ckOnlyDeltas");
    // Puts "hide" on first; with both boxes off, the click on the other one would have nothing to
    // turn off.
    if (!hide->isChecked())
        hide->click();
    only->click();
    EXPECT_TRUE(program.Checked("mnuOnlyDeltas"));
    EXPECT_FALSE(program.Checked("mnuHideDeltas"));
    // The item and the box are checked apart, since the item may be off while the box still shows
    // the old state.
    EXPECT_FALSE(hide->isChecked());
    // The same exclusion in the other direction, starting from the state the first half left.
    hide->click();
    EXPECT_TRUE(program.Checked("mnuHideDeltas"));
    EXPECT_FALSE(program.Checked("mnuOnlyDeltas"));
    EXPECT_FALSE(only->isChecked());
}

TEST(SetupDialog, OwnerChangesShowAtOnceWhileVisibleAndAtTheNextShowWhileHidden)
{
    SetupProgram program;
    ASSERT_TRUE(program.Start());
    TfrmSetup& dialog = program.Dialog();
    QCheckBox* shade = program.Box("ckShadeRows");
    dialog.show();
    const bool before = shade->isChecked();
    // Showing the dialog filled the box from the item, so both start out equal.
    EXPECT_EQ(before, program.Checked("mnuShadeRows"));
    program.Main().Item(QStringLiteral("mnuShadeRows"))->trigger();
    EXPECT_EQ(shade->isChecked(), !before);

    dialog.hide();
    // Turns the item back while the dialog is hidden. If it began off, it went on, on, off in
    // item, box and item: the box still shows on and is now out of date.
    program.Main().Item(QStringLiteral("mnuShadeRows"))->trigger();
    EXPECT_EQ(shade->isChecked(), !before);
    // Showing fills the box again and ends the disagreement.
    dialog.show();
    EXPECT_EQ(shade->isChecked(), before);
    // Filling the box left the item as it was.
    EXPECT_EQ(program.Checked("mnuShadeRows"), before);
}

TEST(SetupDialog, AFillRunsNoOwnerHandlerAndAStandInOwnerTakesTheClicks)
{
    // Declared before the dialog, so it is destroyed after it; the dialog holds handlers that
    // point into this object.
    SetupStandInOwner owner{"mnuShadeRows", "mnuDisableDocking", "mnuTimeDistanceRace", "mnuTimedRace",
                            "mnuDistanceRace"};
    // Only the main owner is filled in, so the dialog has to work with its other services left at
    // their defaults.
    SetupServices services;
    services.main = owner.Owner();
    TfrmSetup dialog(services);
    // Done with setChecked, which does not emit triggered, so the counter is still 0 when the fill
    // begins.
    owner.Item("mnuShadeRows")->setChecked(true);
    owner.Item("mnuTimedRace")->setChecked(true);
    dialog.RefreshSettings();
    dialog.show();
    // Covers the fill by RefreshSettings and the one at showing: neither may trigger an item or
    // call the apply handler.
    EXPECT_EQ(owner.applied, 0);
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("ckShadeRows"))->isChecked());
    EXPECT_EQ(dialog.findChild<QButtonGroup*>(QStringLiteral("rdoTimeDistanceButtons"))->checkedId(), 1);

    // A copy-and-apply box calls the apply handler once; a click-through box the item's handler once.
    dialog.findChild<QCheckBox*>(QStringLiteral("ckShadeRows"))->click();
    EXPECT_FALSE(owner.Item("mnuShadeRows")->isChecked());
    EXPECT_EQ(owner.applied, 1);
    dialog.findChild<QCheckBox*>(QStringLiteral("ckLockDocking"))->click();
    EXPECT_TRUE(owner.Item("mnuDisableDocking")->isChecked());
    // One more than before, so the click-through triggered the item without calling the apply
    // handler on top.
    EXPECT_EQ(owner.applied, 2);
    // Boxes of items the owner does not have are left alone.
    QCheckBox* metric = dialog.findChild<QCheckBox*>(QStringLiteral("ckMetric"));
    // The owner's lookup gives null for this box's item, and the click must end there with the
    // count still at 2.
    metric->click();
    EXPECT_EQ(owner.applied, 2);
}

TEST(SetupDialog, FieldsShowTheSettingsInSecondsAndDigits)
{
    SetupProgram program;
    ASSERT_TRUE(program.Start());
    RaceModel& model = program.Main().Model();
    AppSettings& settings = program.Main().Settings();
    // The divisor sets how fine the stored times are: with 10, one second is 1000 x 10 = 10000
    // units. So 25000 is shown as 2.5, and 951230 with four digits as 95.1230.
    model.CurrentSession.TimeDivisor = 10;
    model.CurrentSession.TimeDigits = 4;
    model.CurrentSession.Metric = true;
    settings.HoldTime = 25000;
    // With Metric on, a stored rate of 1.0 appears as 3.785, so the field's text is a converted
    // value and not the stored one.
    settings.FuelFlowRate = 1.0;
    model.MaxLapTime = 951230;
    program.Dialog().show();
    EXPECT_EQ(program.Edit("edtHoldTime")->text(), SetupDecimal("2.5"));
    EXPECT_EQ(program.Edit("edtMaxLapTime")->text(), SetupDecimal("95.1230"));
    EXPECT_EQ(program.Edit("edtFuelFlowRate")->text(), SetupDecimal("3.785"));

    // The same lap time in the coarser unit: 95123 / 1000 = 95.123, now with three digits.
    model.CurrentSession.TimeDivisor = 1;
    model.CurrentSession.TimeDigits = 3;
    model.MaxLapTime = 95123;
    // The model's fields are plain values that announce no change, so a dialog that is already
    // open has to be told to read them again.
    program.Dialog().RefreshSettings();
    EXPECT_EQ(program.Edit("edtMaxLapTime")->text(), SetupDecimal("95.123"));
}

TEST(SetupDialog, TypedValuesAreStoredOrTurnTheirFieldRed)
{
    SetupProgram program;
    ASSERT_TRUE(program.Start());
    TfrmSetup& dialog = program.Dialog();
    RaceModel& model = program.Main().Model();
    AppSettings& settings = program.Main().Settings();
    dialog.show();

    // Rows to group: each text as it is typed.
    struct RowsCase
    {
        const char* text;
        int rows;
    };
    settings.RowsToShade = 2;
    // The cases share one setting and run in order: an empty text and 0 keep the 2, -3 is raised
    // to 1, 3 is stored, and the x keeps that 3.
    for (const RowsCase& c : {RowsCase{"", 2}, {"0", 2}, {"-3", 1}, {"3", 3}, {"x", 3}}) {
        QLineEdit* rows = program.Edit("edtRowsToShade");
        rows->selectAll();
        rows->del();
        // Real key presses, because this field stores while typing and without Enter. Each case
        // first empties the field, which by the first case keeps the stored value.
        QTest::keyClicks(rows, QString::fromLatin1(c.text));
        EXPECT_EQ(settings.RowsToShade, c.rows) << c.text;
    }

    // Results digits: a word and a count above 9 are refused.
    const int digits = model.ResultsDigits;
    // One text is no number and the other is a number out of range; both must leave the model
    // alone and mark the field.
    for (const char* text : {"a", "12"}) {
        program.Type("edtResultsDigits", QString::fromLatin1(text));
        EXPECT_EQ(model.ResultsDigits, digits) << text;
        EXPECT_TRUE(dialog.FieldRefused(program.Edit("edtResultsDigits"))) << text;
    }
    program.Type("edtResultsDigits", QStringLiteral("2"));
    EXPECT_EQ(model.ResultsDigits, 2);
    // A good value has to take the mark away again, or the field would stay red after being
    // corrected.
    EXPECT_FALSE(dialog.FieldRefused(program.Edit("edtResultsDigits")));

    // Highlight time in seconds x 1000 x divisor.
    model.CurrentSession.TimeDivisor = 10;
    program.Type("edtHoldTime", SetupDecimal("2.5"));
    EXPECT_EQ(settings.HoldTime, 25000);

    // Follow cars: normalised, the first is the team car.
    program.Type("edtHighlightCar", QStringLiteral("12, 7 ,3"));
    EXPECT_EQ(model.TeamCars, QStringLiteral("12,7,3"));
    // The field is rewritten with the stored form, so the user sees the list without the stray
    // spaces.
    EXPECT_EQ(program.Edit("edtHighlightCar")->text(), QStringLiteral("12,7,3"));

    // The tow threshold: letters are refused with a message and the old value comes back.
    model.CurrentSession.TimeDivisor = 1;
    // With divisor 1 and three digits, the stored 70000 comes back as "70.000" after the refusal.
    model.CurrentSession.TimeDigits = 3;
    model.TowThreshold = 70000;
    program.Type("edtTowThreshold", QStringLiteral("abc"));
    EXPECT_EQ(model.TowThreshold, 70000);
    EXPECT_EQ(program.Edit("edtTowThreshold")->text(), SetupDecimal("70.000"));
    // An assertion, because last() on an empty list is not allowed.
    ASSERT_FALSE(program.kit.dialogs.messages.isEmpty());
    EXPECT_EQ(program.kit.dialogs.messages.last(),
              QStringLiteral("Error updating TowFlter, reset to original value. Please try again."));
    program.Type("edtTowThreshold", SetupDecimal("1.5"));
    EXPECT_EQ(model.TowThreshold, 1500);
}

TEST(SetupDialog, ApplyStoresTheGoodFieldsSavesTheProgramSettingsAndRefusesTheBadOne)
{
    SetupProgram program;
    ASSERT_TRUE(program.Start());
    TfrmSetup& dialog = program.Dialog();
    RaceModel& model = program.Main().Model();
    AppSettings& settings = program.Main().Settings();
    dialog.show();
    model.CurrentSession.TimeDivisor = 1;
    const int digits = model.ResultsDigits;
    // The fields are only set, not entered, so storing them is left to Apply. The bad one must not
    // keep the good ones from being stored.
    program.Edit("edtResultsDigits")->setText(QStringLiteral("x"));
    program.Edit("edtReportDigits")->setText(QStringLiteral("2"));
    program.Edit("edtMaxLapTime")->setText(SetupDecimal("99.5"));
    program.Edit("edtLapsToAverage")->setText(QStringLiteral("7"));
    // A pasted line break is refused instead of adding a line to the file.
    program.Edit("edtHighlightCar")->setText(QStringLiteral("12\n[Team]"));
    emit program.Edit("edtHighlightCar")->returnPressed();
    // With the old file gone, content found after the click can only have been written by Apply.
    QFile::remove(program.kit.SettingsFile());

    dialog.findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
    EXPECT_EQ(model.ResultsDigits, digits);
    EXPECT_TRUE(dialog.FieldRefused(program.Edit("edtResultsDigits")));
    EXPECT_EQ(settings.ReportDigits, 2);
    // 99.5 seconds with divisor 1 are 99.5 x 1000 = 99500 units.
    EXPECT_EQ(model.MaxLapTime, 99500);
    EXPECT_EQ(model.LapsToAverage, 7);
    EXPECT_TRUE(dialog.FieldRefused(program.Edit("edtHighlightCar")));

    const QByteArray written = SetupFileBytes(program.kit.SettingsFile());
    // Guards the comparison at the end, where two unreadable files would otherwise pass as equal.
    ASSERT_FALSE(written.isEmpty());
    EXPECT_FALSE(model.TeamCars.contains(QLatin1Char('\n')));
    // The one match is the file's own section heading; a second would mean that the field's text
    // had reached the file as a line.
    EXPECT_EQ(written.count("[Team]"), 1);
    // The file is the program settings file as the main window's save writes it.
    QFile::remove(program.kit.SettingsFile());
    ASSERT_TRUE(program.Main().SettingsStore().saveProgramSettings());
    EXPECT_EQ(SetupFileBytes(program.kit.SettingsFile()), written);
}

TEST(SetupDialog, ColourLabelsRunTheMainWindowsColourCommandsAndShowTheColour)
{
    SetupProgram program;
    ASSERT_TRUE(program.Start());
    TfrmSetup& dialog = program.Dialog();
    dialog.show();
    QLabel* team = dialog.findChild<QLabel*>(QStringLiteral("labTeamColor"));
    // The scripted answer to the colour dialog. It has to be set before the double click, which
    // opens the dialog and takes the answer at once.
    program.picks.colour = QColor(10, 20, 30);
    QTest::mouseDClick(team, Qt::LeftButton);
    EXPECT_EQ(program.Main().Settings().Colours.TeamCar, static_cast<int32_t>(RgbColour(10, 20, 30)));
    EXPECT_EQ(team->palette().color(QPalette::Window), QColor(10, 20, 30));
    // A dark background gets white text.
    EXPECT_EQ(team->palette().color(QPalette::WindowText), QColor(255, 255, 255));

    // The session-best label opens on a single click; a cancelled dialog changes nothing.
    const int32_t best = program.Main().Settings().Colours.SessionBest;
    // Counted from here because the team colour above has already opened the dialog.
    const int opened = program.picks.opened;
    QTest::mouseClick(dialog.findChild<QLabel*>(QStringLiteral("labSessionBestColor")), Qt::LeftButton);
    EXPECT_EQ(program.picks.opened, opened + 1);
    // No new colour was scripted for this opening, which makes it the cancelled case.
    EXPECT_EQ(program.Main().Settings().Colours.SessionBest, best);
}

TEST(SetupDialog, StatusBarAndProcessedCountAreWrittenOnlyWhileVisible)
{
    SetupProgram program;
    ASSERT_TRUE(program.Start());
    TfrmSetup& dialog = program.Dialog();
    QLabel* count = dialog.findChild<QLabel*>(QStringLiteral("labInCount"));
    // Sent while the dialog is hidden: the label must keep its initial 0.
    emit program.Main().Loop().processedCountChanged(17);
    EXPECT_EQ(count->text(), QStringLiteral("0"));
    dialog.show();
    // The same count again, so the different result comes from the dialog being visible and not
    // from a new number.
    emit program.Main().Loop().processedCountChanged(17);
    EXPECT_EQ(count->text(), QStringLiteral("17"));

    // Leaves unread text in the input, so the backlog reported next is not 0.
    program.Main().Input().Append("$F¦1\r\n");
    // Calls the two display hooks by hand, passing the result of one to the other, so the test
    // need not wait for the display loop.
    program.Main().Display().hooks.showInputBacklog(program.Main().Display().hooks.inputBacklog());
    auto* panel = dialog.findChild<QStatusBar*>(QStringLiteral("StatusBar"))->findChild<QLabel*>();
    ASSERT_NE(panel, nullptr);
    // toInt gives 0 for an empty or non-numeric text too, so this one check shows that a number
    // was written and that it is not 0.
    EXPECT_NE(panel->text().toInt(), 0);
}
