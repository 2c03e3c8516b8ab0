/*
 * Opens time card windows in a started program and works them the way a user does, by triggering
 * menu items found by object name. CardKit starts the program, takes pieces of a generated race
 * through Feed and counts the laps per car, so row counts are checked against the race and not
 * against fixed numbers. Live updates need an order: show the card, switch its live update on,
 * feed more of the race, then call triggerUpdateDisplays so that waiting cars reach their cards.
 * Settings and layouts pass through files on disk, which have to be written before the card that
 * reads them is opened.
 */
#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/core/timecarddispatch.h"
#include "app/core/windowrules.h"
#include "app/dockmanager.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/timecards/core/timecardtable.h"
#include "reports/timecards/timecardmodel.h"
#include "reports/timecards/timecards.h"
#include "reports/timecards/timecardwindow.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/inifile.h"
#include "timecardkit.h"
#include "ui/dbgrid.h"
#include "ui/gridautosize.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

// Tags count up in the order the cards are opened and are not used again: the four lists below get
// 1 to 4, and the list whose card was closed gets a new card with tag 5, not its old tag 1.
TEST(TimeCardWindow, CardsOpenCascadedAndAClosedListOpensANewCard)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(CardRace().feed, 200);
    const QString a = CardRace().cars.at(0);
    const QString b = CardRace().cars.at(1);
    // The holder exists before a card has been asked for. It stays hidden and has tag -1, which
    // keeps it out of the numbering that starts at 1.
    ASSERT_NE(kit.Holder(), nullptr);
    EXPECT_EQ(kit.Holder()->Tag(), -1);
    EXPECT_FALSE(kit.Holder()->isVisible());

    TfrmTimeCard* first = kit.Show(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Tag(), 1);
    EXPECT_EQ(first->objectName(), "frmTimeCard_1");
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Time Card " + a + " ");
    EXPECT_EQ(first->Model().rowCount(), kit.Laps(a));
    EXPECT_GT(first->Model().rowCount(), 2);
    // removeDuplicates returns how many entries it took out. With 12 rows of one car it removes
    // 11, so "rows - 1" means that exactly one car number is in the column.
    EXPECT_EQ(kit.Column(*first, "Car").removeDuplicates(), first->Model().rowCount() - 1);

    // A comma and a blank both separate cars, but cards are told apart by the text of the list.
    // "a,b", "a b" and "b,a" name the same two cars and still open three cards.
    TfrmTimeCard* both = kit.Show(a + "," + b);
    TfrmTimeCard* blank = kit.Show(a + " " + b);
    TfrmTimeCard* turned = kit.Show(b + "," + a);
    ASSERT_TRUE(both && blank && turned);
    EXPECT_EQ(both->Tag(), 2);
    EXPECT_EQ(blank->Tag(), 3);
    EXPECT_EQ(turned->Tag(), 4);
    EXPECT_EQ(blank->pos(), first->pos() + QPoint(20, 20));
    EXPECT_EQ(both->Model().rowCount(), kit.Laps(a) + kit.Laps(b));
    EXPECT_EQ(blank->Model().rowCount(), both->Model().rowCount());
    // Shown by elapsed time.
    QList<double> elapsed;
    // Compared as numbers because text would sort wrongly: "100.5" comes before "99.5" as a
    // string. Equal times side by side still count as sorted.
    for (const QString& text : kit.Column(*both, "ElapsedTime"))
        elapsed << text.toDouble();
    EXPECT_TRUE(std::is_sorted(elapsed.begin(), elapsed.end()));

    // The same text brings its card forward.
    EXPECT_EQ(kit.Show(a), first);
    // Four cards as before, so asking for the same text made no hidden extra one.
    EXPECT_EQ(kit.Cards().size(), 4);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->Model().rowCount(), kit.Laps(a));

    // Closed: hidden, without cars or table; the list opens a new card.
    first->Item("mnuClose")->trigger();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(first->CarListText.isEmpty());
    EXPECT_FALSE(first->HasResult());
    EXPECT_TRUE(first->Cars().isEmpty());
    TfrmTimeCard* again = kit.Show(a);
    ASSERT_NE(again, first);
    EXPECT_EQ(again->Tag(), 5);
    // The closed card still counts: the four opened before plus the new one make five.
    EXPECT_EQ(kit.Cards().size(), 5);

    // The results grid's and the analysis windows' hook opens cards the same way.
    kit.main->TimeCards().hooks.showTimeCard(b);
    EXPECT_EQ(kit.Cards().size(), 6);
    EXPECT_EQ(kit.Cards().last()->Cars(), QStringList{b});
}

// Cards dragged onto each other go into the dock host with their cars (the drag's entry stands in
// for the window manager's move of the card by its title).
TEST(TimeCardWindow, CardsDroppedOntoEachOtherKeepTheirCarsInTheDockHost)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(CardRace().feed, 200);
    const QString a = CardRace().cars.at(0);
    const QString b = CardRace().cars.at(1);
    TfrmTimeCard* first = kit.Show(a);
    TfrmTimeCard* second = kit.Show(b);
    ASSERT_TRUE(first && second);
    kit.main->Item(QStringLiteral("mnuDisableDocking"))->trigger();
    DockManager& docks = kit.management->Docks();

    // A point just inside the frame's top left corner, 30 to the right and 4 down, where a user
    // would take hold of the window.
    const QPoint grip = second->frameGeometry().topLeft() + QPoint(30, 4);
    const QPoint onto = first->mapToGlobal(first->rect().center());
    ASSERT_TRUE(docks.BeginDrag(second, grip));
    // Moves the window by the same distance as the pointer, so the grip ends up on the target.
    // With the grip at (130, 104) and the target at (400, 300) the window moves by (270, 196).
    second->move(second->pos() + (onto - grip));
    docks.DragTo(onto);
    ASSERT_TRUE(docks.DropAt(onto));

    // The card that was dropped onto has to move into the host too, not just the dragged one.
    EXPECT_EQ(docks.SiteOf(first), DockSiteName::Host);
    EXPECT_EQ(docks.SiteOf(second), DockSiteName::Host);
    // Docking must not be taken for closing, which empties a card's car list and drops its result.
    EXPECT_EQ(first->Cars(), QStringList{a});
    EXPECT_EQ(second->Cars(), QStringList{b});
    EXPECT_EQ(second->Model().rowCount(), kit.Laps(b));
}

TEST(TimeCardWindow, PopupHasItsItemsInOrder)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    // Nothing has been fed, so this also shows that a card opens for a car without laps.
    TfrmTimeCard* card = kit.Show(QStringLiteral("7"));
    ASSERT_NE(card, nullptr);
    QStringList names;
    // Separators become "-", so a single string compares the names, their order and their
    // grouping.
    for (QAction* item : card->Popup()->actions())
        names << (item->isSeparator() ? QStringLiteral("-") : item->objectName());
    EXPECT_EQ(names.join(' '),
              "mnuAddtoLaptimeChart mnuRefresh mnuUpdateCarList mnuPrint mnuSaveCSV mnuCopyToClipboard "
              "mnuCopyImageToClipboard mnuClose mnuHideColumn mnuResetColumns mnuCompare2Laps - mnuAllSections "
              "mnuTrackSections mnuTrackTrapSections mnuPitSections mnuLogicalSections mnuIntermediateSections "
              "mnuCustomSections mnuWeather mnuEngine mnuTeam - mnuLiveUpdate mnuShowSpeed mnuExcludeTowLaps "
              "mnuIncludeInvalid mnuShowAll mnuCarColorRows mnuMPG mnuStintFuel mnuIncludeSessionSummary - "
              "mnuCustomQuery mnuTopLapsFilter mnuP2PLaps mnuNonP2PLaps mnuGreenLaps mnuNonGreenLaps - Savelayout1 "
              "LoadLayout1 mnuSetFont");
    EXPECT_EQ(card->Item("mnuRefresh")->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_EQ(card->Item("mnuCompare2Laps")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F6));
    EXPECT_EQ(card->Item("mnuCopyImageToClipboard")->text(), "Copy Image To Clipboard");
    // These two items are part of the menu and of the list above; they are only hidden. Dropping
    // them from the menu would break the comparison of names.
    EXPECT_FALSE(card->Item("mnuAddtoLaptimeChart")->isVisible());
    EXPECT_FALSE(card->Item("mnuMPG")->isVisible());
    // No saved states: the design's.
    for (const char* name : {"mnuTrackSections", "mnuStintFuel"})
        EXPECT_TRUE(card->Checked(name)) << name;
    for (const char* name : {"mnuLiveUpdate", "mnuShowSpeed", "mnuShowAll", "mnuTeam", "mnuCustomQuery"})
        EXPECT_FALSE(card->Checked(name)) << name;
}

TEST(TimeCardWindow, ColumnsFollowTheirItems)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(CardRace().feed, 200);
    TfrmTimeCard* card = kit.Show(CardRace().cars.at(0));
    ASSERT_NE(card, nullptr);
    DBGrid& grid = card->Grid();
    // Gives the column's number, or a negative value when the table has no such field.
    const auto column = [&](const char* field) { return grid.FindField(QString::fromLatin1(field)); };
    // The expected width is measured from a sample text in the grid's own font plus 10 pixels, so
    // the checks hold whichever font the machine provides.
    const auto width = [&](const QString& sample) { return QFontMetrics(grid.font()).horizontalAdvance(sample) + 10; };
    // The track's sections: the pit sections are hidden with only track sections checked.
    QStringList track, pit;
    // Sections without a column in the grid are passed over. Of the others, those with a 'P' in
    // their kind count as pit sections and the rest as track sections.
    for (const TSectionData& section : kit.model.TrackModel.Sections) {
        if (column(section.Name.toLatin1()) < 0)
            continue;
        (section.Kind.contains('P') ? pit : track) << section.Name;
    }
    // Both lists need at least one name, or the loops over them would pass without checking
    // anything.
    ASSERT_FALSE(track.isEmpty());
    ASSERT_FALSE(pit.isEmpty());

    // Resetting sets the widths and also applies the checked items: Team is unchecked at the
    // start, so its column is hidden although the table has the field.
    card->Item("mnuResetColumns")->trigger();
    EXPECT_EQ(grid.columnWidth(column("Driver")), width("XXXXXXXXXXXXXXX"));
    EXPECT_EQ(grid.columnWidth(column("TOD")), width("00:00:00.000"));
    EXPECT_EQ(grid.columnWidth(column("Lap")), width("000"));
    EXPECT_TRUE(grid.isColumnHidden(column("Team")));
    for (const QString& name : track)
        EXPECT_FALSE(grid.isColumnHidden(grid.FindField(name))) << name.toStdString();
    for (const QString& name : pit)
        EXPECT_TRUE(grid.isColumnHidden(grid.FindField(name))) << name.toStdString();

    // The item was off, so this switches it on, and the column has to come back with its full
    // width and not merely be unhidden.
    card->Item("mnuTeam")->trigger();
    EXPECT_EQ(grid.columnWidth(column("Team")), width("XXXXXXXXXXXX"));
    // Track sections start checked, so one trigger unchecks them and hides their columns.
    card->Item("mnuTrackSections")->trigger();
    for (const QString& name : track)
        EXPECT_TRUE(grid.isColumnHidden(grid.FindField(name))) << name.toStdString();
    // Checks the track item that was just switched off and the pit item that was off from the
    // start, but leaves the custom sections alone.
    card->Item("mnuAllSections")->trigger();
    EXPECT_TRUE(card->Checked("mnuTrackSections"));
    EXPECT_TRUE(card->Checked("mnuPitSections"));
    EXPECT_FALSE(card->Checked("mnuCustomSections"));
    for (const QString& name : pit)
        EXPECT_FALSE(grid.isColumnHidden(grid.FindField(name))) << name.toStdString();

    // Hide Column takes the column of the last right click; outside the columns nothing.
    card->ActiveCol = -1;
    card->Item("mnuHideColumn")->trigger();
    int hidden = 0;
    for (int c = 0; c < grid.FieldCount(); ++c)
        hidden += grid.isColumnHidden(c) ? 1 : 0;
    // Set directly here in place of a right click on the Driver column.
    card->ActiveCol = column("Driver");
    card->Item("mnuHideColumn")->trigger();
    EXPECT_TRUE(grid.isColumnHidden(column("Driver")));
    int after = 0;
    for (int c = 0; c < grid.FieldCount(); ++c)
        after += grid.isColumnHidden(c) ? 1 : 0;
    // Driver was visible until now, so the count rises by exactly one: the command hides that
    // column and takes no other with it.
    EXPECT_EQ(after, hidden + 1);
}

// Every heading the card shows is whole: its column at least as wide as the title and the room the
// titles leave around it ("Status" is wider than its values).
TEST(TimeCardWindow, EveryShownHeadingIsWhole)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(CardRace().feed, 200);
    TfrmTimeCard* card = kit.Show(CardRace().cars.at(0));
    ASSERT_NE(card, nullptr);
    DBGrid& grid = card->Grid();
    // Makes sure the table has the column whose title is wider than its values, the case that the
    // widths are most likely to miss.
    ASSERT_GE(grid.FindField(QStringLiteral("Status")), 0);
    // The widths are checked twice, first as the card opens and then after Reset Columns, because
    // both have to leave room for the titles.
    for (const bool reset : {false, true}) {
        if (reset)
            card->Item("mnuResetColumns")->trigger();
        for (int column = 0; column < grid.FieldCount(); ++column) {
            // A hidden column reports width 0 and would fail the comparison although nobody sees
            // its title.
            if (grid.isColumnHidden(column))
                continue;
            const QString title = grid.DisplayLabel(column);
            // GridTitleWidth already includes the room around the title, so equal widths are
            // enough.
            EXPECT_GE(grid.columnWidth(column), GridTitleWidth(grid, title)) << title.toStdString() << " " << reset;
        }
    }
}

TEST(TimeCardWindow, LayoutFilesSaveLoadAndFallBackToResetColumns)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(CardRace().first, 200);
    TfrmTimeCard* card = kit.Show(CardRace().cars.at(0));
    ASSERT_NE(card, nullptr);
    DBGrid& grid = card->Grid();
    const int driver = grid.FindField("Driver");
    const QString layout = SettingsFile(".dbg");
    card->Item("mnuResetColumns")->trigger();
    // 321 serves as a mark: Reset Columns gives another width, as checked below, so finding 321
    // again can only come from the layout file.
    grid.setColumnWidth(driver, 321);
    card->Item("Savelayout1")->trigger();
    ASSERT_TRUE(QFile::exists(layout));
    // Saving the layout also writes the card's settings, under a section named after the card's
    // object name.
    EXPECT_TRUE(IniFile(SettingsFile(".ini")).SectionExists("frmTimeCard_1"));

    card->Item("mnuResetColumns")->trigger();
    EXPECT_NE(grid.columnWidth(driver), 321);
    card->Item("LoadLayout1")->trigger();
    EXPECT_EQ(grid.columnWidth(driver), 321);

    // A damaged file, or one naming a field the table lacks: the columns are reset, quietly, and
    // the file stays.
    const auto damaged = [&](const QByteArray& bytes) {
        // Each call replaces the whole layout file, since WriteOnly truncates it, and closes it so
        // that the bytes are on disk before the card reads them.
        QFile file(layout);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Put back before loading, so that a different width afterwards proves that the columns
        // were reset and not just left alone.
        grid.setColumnWidth(driver, 321);
        card->Item("LoadLayout1")->trigger();
        EXPECT_NE(grid.columnWidth(driver), 321) << bytes.toStdString();
        EXPECT_TRUE(QFile::exists(layout));
    };
    // The first file breaks off in the middle of a string and cannot be parsed. The second is
    // sound JSON whose only column names a field that the table does not have.
    damaged("{\"Columns\": [{\"FieldName\": \"Dri");
    damaged(R"({"Columns": [{"FieldName": "Nowhere", "Title": "x", "Width": 40, "Visible": true}]})");
    // The kit records the messages the program shows; an empty list means that the user was not
    // disturbed by either file.
    EXPECT_TRUE(kit.dialogs.messages.isEmpty());

    // A card made with a layout file takes it.
    grid.setColumnWidth(driver, 123);
    card->Item("Savelayout1")->trigger();
    TfrmTimeCard* next = kit.Show(CardRace().cars.at(1));
    // No load was triggered on the new card. The file was saved by the first card, so the layout
    // is shared between cards and does not belong to one of them.
    EXPECT_EQ(next->Grid().columnWidth(next->Grid().FindField("Driver")), 123);
}

TEST(TimeCardWindow, SettingsRoundTripAndDockSites)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    {
        // Written and flushed in a block of its own before a card exists, because the cards are
        // expected to come up with these values.
        IniFile ini(kit.SettingsFile());
        // Font colour and window size are read from section "F6", while the menu states and
        // docking of a card are in the section named after it, such as "frmTimeCard_1".
        ini.WriteInteger("F6", "FontColor", 255);
        ini.WriteInteger("F6", "Left", 40);
        ini.WriteInteger("F6", "Top", 50);
        ini.WriteInteger("F6", "width", 500);
        ini.WriteInteger("F6", "Height", 300);
        ini.WriteBool("frmTimeCard_1", "mnuTeam", true);
        ini.WriteBool("frmTimeCard_1", "mnuTrackSections", false);
        // Meant for the second card opened in this test, since the number in the section name
        // follows the order of opening.
        ini.WriteBool("frmTimeCard_2", "Docked", true);
        ini.WriteString("frmTimeCard_2", "DockSite", "pgPaddock");
        ASSERT_TRUE(ini.UpdateFile());
    }
    TfrmTimeCard* card = kit.Show("7");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Grid().palette().color(QPalette::Text), ColourToQColor(255));
    EXPECT_EQ(card->size(), QSize(500, 300));
    EXPECT_TRUE(card->Checked("mnuTeam"));
    EXPECT_FALSE(card->Checked("mnuTrackSections"));
    // The file has no entry for this item, so it keeps the checked state of the design.
    EXPECT_TRUE(card->Checked("mnuStintFuel"));

    // A saved unknown site docks into the main window's tabs.
    TfrmTimeCard* docked = kit.Show("8");
    ASSERT_NE(docked, nullptr);
    EXPECT_TRUE(docked->Docked());
    EXPECT_EQ(kit.management->Docks().SiteOf(docked), "pgMaster");
    // A docked card stays where it is on Close.
    docked->Item("mnuClose")->trigger();
    EXPECT_TRUE(docked->Docked());

    card->Item("mnuLiveUpdate")->setChecked(true);
    // Changes only the text colour of a copy of the palette and leaves the grid's other colours as
    // they are.
    QPalette blue = card->Grid().palette();
    blue.setColor(QPalette::Text, Qt::blue);
    card->Grid().setPalette(blue);
    ASSERT_TRUE(card->SaveSettingsTo(QString()));
    const IniFile saved(kit.SettingsFile());
    // The defaults in these reads differ from the expected values, so a key that was not written
    // fails the check and does not pass by accident.
    EXPECT_EQ(saved.ReadInteger("F6", "FontColor", 0), int(QColorToColour(Qt::blue)));
    EXPECT_EQ(saved.ReadInteger("F6", "Width", 0), card->width());
    EXPECT_TRUE(saved.ReadBool("F6", "Visible", false));
    EXPECT_FALSE(saved.ReadBool("frmTimeCard_1", "Docked", true));
    EXPECT_TRUE(saved.ReadBool("frmTimeCard_1", "mnuLiveUpdate", false));
    // Unchecked items are written as well; this one was never touched and still has an entry.
    EXPECT_TRUE(saved.ValueExists("frmTimeCard_1", "mnuNonGreenLaps"));

    // The main window's settings load reaches the holder and every card.
    {
        IniFile ini(kit.SettingsFile());
        ini.WriteBool("frmTimeCard_1", "mnuEngine", true);
        ini.WriteBool("frmTimeCard", "mnuShowSpeed", true);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // Opened after the block above has flushed its changes, so it holds the two new entries.
    const IniFile reread(kit.SettingsFile());
    // Registered windows are loaded one by one by name, then the extra windows in a step of their
    // own. Both parts are needed to cover the holder, which uses the section without a number, and
    // the numbered cards.
    for (const QString& name : kit.registry.Names())
        kit.registry.Find(name)->LoadSettings(reread, QString());
    kit.main->steps.reloadExtraWindows(reread);
    EXPECT_TRUE(card->Checked("mnuEngine"));
    EXPECT_TRUE(kit.Holder()->Checked("mnuShowSpeed"));

    // The layout template's save writes the holder's settings without a layout file.
    QFile::remove(SettingsFile(".dbg"));
    IniFile image(kit.SettingsFile());
    EXPECT_TRUE(kit.Holder()->SaveSettings(image, QString(), nullptr));
    EXPECT_FALSE(QFile::exists(SettingsFile(".dbg")));
}

TEST(TimeCardWindow, CarListCommandsChangeTheCars)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(CardRace().feed, 200);
    const QString a = CardRace().cars.at(0);
    const QString b = CardRace().cars.at(1);
    TfrmTimeCard* card = kit.Show(a + "," + b);
    ASSERT_NE(card, nullptr);

    // Cancelled: nothing changes.
    card->Item("mnuUpdateCarList")->trigger();
    EXPECT_EQ(kit.dialogs.questions.last(), "Cars to display");
    EXPECT_EQ(card->Cars(), (QStringList{a, b}));

    // Queued before the trigger, since the item asks its question at once and takes this as the
    // answer.
    kit.dialogs.inputs.push_back(b);
    card->Item("mnuUpdateCarList")->trigger();
    EXPECT_EQ(card->Cars(), QStringList{b});
    EXPECT_EQ(card->Model().rowCount(), kit.Laps(b));
    // CarListText stays the text with which the card was opened, while Cars() follows the new
    // answer.
    EXPECT_EQ(card->CarListText, a + "," + b);

    // The added car goes to the end of the list, giving b,a and not the order of the original
    // text.
    card->AddCarToTimeCard(a);
    EXPECT_EQ(card->Cars(), (QStringList{b, a}));
    EXPECT_EQ(card->Model().rowCount(), kit.Laps(a) + kit.Laps(b));

    // This text is no list of cars. The card ends up empty, and refreshing it afterwards neither
    // brings rows back nor throws.
    kit.dialogs.inputs.push_back("junk;DROP TABLE SessionLog");
    card->Item("mnuUpdateCarList")->trigger();
    EXPECT_EQ(card->Model().rowCount(), 0);
    card->Item("mnuRefresh")->trigger();
    EXPECT_EQ(card->Model().rowCount(), 0);
}

TEST(TimeCardWindow, LiveUpdateReachesEveryCardShowingTheCar)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(CardRace().first, 200);
    const QString a = CardRace().cars.at(0);
    const QString b = CardRace().cars.at(1);
    TfrmTimeCard* one = kit.Show(a);
    // Car a is on two cards, so one waiting car has to refresh both; the second card also needs
    // the laps of b.
    TfrmTimeCard* two = kit.Show(b + "," + a);
    const QString c = CardRace().cars.at(2);
    // Its live update stays off, which makes it the counterpart to the other two.
    TfrmTimeCard* paused = kit.Show(c);
    ASSERT_TRUE(one && two && paused);
    one->SetLiveUpdate(true);
    two->SetLiveUpdate(true);
    const int before = one->Model().rowCount();
    const int pausedBefore = paused->Model().rowCount();

    kit.Feed(CardRace().second, 50);
    // The displays are updated by hand here, because the test does not wait for a timer.
    for (int tick = 0; tick < 20; ++tick)
        kit.main->triggerUpdateDisplays();
    // The race has to have brought new laps, or the equal row counts below would hold even without
    // an update.
    EXPECT_GT(kit.Laps(a), before);
    EXPECT_EQ(one->Model().rowCount(), kit.Laps(a));
    EXPECT_EQ(two->Model().rowCount(), kit.Laps(a) + kit.Laps(b));
    EXPECT_GT(kit.Laps(c), pausedBefore);
    EXPECT_EQ(paused->Model().rowCount(), pausedBefore);
    // The car that no live card shows waits for its card.
    EXPECT_TRUE(kit.main->PendingTimeCardCars.contains(c));
    EXPECT_FALSE(kit.main->PendingTimeCardCars.contains(a));

    // "Time Card" refreshes the card whose live update is off.
    kit.main->Item("mnuTimeCard")->trigger();
    EXPECT_EQ(paused->Model().rowCount(), kit.Laps(c));
    // The flag that marks a running refresh has to be down again once the passes are over.
    EXPECT_FALSE(one->Refreshing());
}

TEST(TimeCardWindow, ACardWhoseRefreshFailedRefreshesAfterTheDatabaseReopens)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(CardRace().first, 200);
    const QString a = CardRace().cars.at(0);
    TfrmTimeCard* card = kit.Show(a);
    ASSERT_NE(card, nullptr);
    card->SetLiveUpdate(true);
    // Kept before closing, because the same file is opened again further down.
    const QString file = TheSessionDatabase().Session.fileName();
    TheSessionDatabase().Session.close();
    // With the session closed the refresh throws, and the flag must be cleared on that way out as
    // well as after a refresh that succeeds.
    EXPECT_ANY_THROW(card->RefreshCars());
    EXPECT_FALSE(card->Refreshing());

    CreateSessionDatabase(kit.model, file, false);
    kit.Feed(CardRace().second, 50);
    // RefreshCars is not called again: the ticks alone have to bring the card back, and with all
    // laps, including those from before the failure.
    for (int tick = 0; tick < 10; ++tick)
        kit.main->triggerUpdateDisplays();
    EXPECT_TRUE(card->HasResult());
    EXPECT_EQ(card->Model().rowCount(), kit.Laps(a));
}

TEST(TimeCardWindow, ModelHoldsWhileAGeneratedRaceArrives)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    // A card opened without a car list shows all cars, which ShowAll() confirms below.
    TfrmTimeCard* all = kit.Show(QString());
    ASSERT_NE(all, nullptr);
    all->SetLiveUpdate(true);
    TfrmTimeCard* one = kit.Show(CardRace().cars.at(2));
    one->SetLiveUpdate(true);
    one->Item("mnuIncludeSessionSummary")->trigger();
    // Attached before the race is fed, so that the testers see the model's signals for each
    // change. In Fatal mode the first inconsistent signal or index ends the test program.
    QAbstractItemModelTester allTester(&all->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester oneTester(&one->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    kit.Feed(CardRace().feed, 40);
    for (int tick = 0; tick < 10; ++tick)
        kit.main->triggerUpdateDisplays();
    int laps = 0;
    for (const QString& car : CardRace().cars)
        laps += kit.Laps(car);
    EXPECT_TRUE(all->ShowAll());
    EXPECT_EQ(all->Model().rowCount(), laps);
    // The session summary adds six rows to the car's laps, so a car with 20 laps shows 26 rows.
    EXPECT_EQ(one->Model().rowCount(), kit.Laps(CardRace().cars.at(2)) + 6);
    // An option rebuilds the card.
    all->Item("mnuShowSpeed")->trigger();
    // Rebuilding replaces the rows; were they added to the old ones, the count would be higher
    // than the laps.
    EXPECT_EQ(all->Model().rowCount(), laps);
}

namespace {

// A model's rows, each as its values joined by "|".
QStringList ModelRowTexts(const QAbstractItemModel& model)
{
    // Takes the edit role, so two models are compared by their values and not by colours or other
    // display data. Row order is kept, and callers that do not care about it sort the list
    // themselves.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList values;
        for (int column = 0; column < model.columnCount(); ++column)
            values << model.index(row, column).data(Qt::EditRole).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// The live passes read only the rows each refresh wrote; the card then shows what reading its whole
// table shows, in the same order, and the rows of a card built anew at the end.
TEST(TimeCardWindow, LivePassesShowTheRowsOfARebuild)
{
    // Generated once and shared by the cases, so they all run on the same bytes.
    static const TimeCardRaceFeed race(0.3);
    struct Case
    {
        const char* name;
        bool allCars;
        bool summary; // "Include Session Summary": rows written again at every pass
        QString sortField;
    };
    const Case cases[] = {
        {"all cars in the shown order", true, false, {}},
        {"all cars by lap time: new rows land between shown ones", true, false, QStringLiteral("LapTime")},
        {"one car with the session summary", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardKit kit;
        ASSERT_TRUE(kit.started);
        // Feeds about the first quarter, cut after a whole line. With 4000 bytes and the next line
        // end found at 1037, the first piece is 1039 bytes long and the rest starts at 1039, so no
        // record is split or sent twice.
        kit.Feed(race.feed.substr(0, race.feed.find("\r\n", race.feed.size() / 4) + 2), 200);
        const QString car = race.cars.at(1);
        TfrmTimeCard* card = kit.Show(c.allCars ? QString() : car);
        ASSERT_NE(card, nullptr);
        card->SetLiveUpdate(true);
        if (c.summary)
            card->Item("mnuIncludeSessionSummary")->trigger();
        if (!c.sortField.isEmpty()) {
            // Sorting changes the table only; the refresh after it lets the card's model take over
            // the new order before the tester is attached.
            card->Card().Table()->sortBy(c.sortField);
            card->RefreshCars();
        }
        QAbstractItemModelTester tester(&card->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        const int before = card->Model().rowCount();
        kit.Feed(race.feed.substr(race.feed.find("\r\n", race.feed.size() / 4) + 2), 40);
        for (int tick = 0; tick < 10; ++tick)
            kit.main->triggerUpdateDisplays();
        // Rows must have arrived while the card was live, or the comparisons below would say
        // nothing about live passes.
        EXPECT_GT(card->Model().rowCount(), before);

        // The same table read whole.
        TimeCardModel whole;
        whole.Load(card->Card().Table());
        const QStringList shown = ModelRowTexts(card->Model());
        // Not sorted before comparing: both models read the same table, so even the order of equal
        // rows has to agree.
        EXPECT_EQ(shown, ModelRowTexts(whole));

        // A card built anew from the race as it ends (rows of equal sort values may come in
        // another order: its rows were written in another order).
        TimeCardTable rebuilt(kit.model, TheSessionDatabase(), kit.main->Input(), 99);
        // Copied before the table is filled, since options such as the session summary decide
        // which rows it gets.
        rebuilt.Options = card->Card().Options;
        if (c.allCars)
            rebuilt.Rebuild();
        else
            rebuilt.RefreshTimeCard(car);
        if (!c.sortField.isEmpty())
            rebuilt.Table()->sortBy(c.sortField);
        TimeCardModel fresh;
        fresh.Load(rebuilt.Table());
        QStringList expected = ModelRowTexts(fresh);
        QStringList got = shown;
        // Two laps of the same time may stand in either order after sorting by LapTime, so here
        // both sides are sorted as text and only their content counts. The other cases compare the
        // order too.
        if (!c.sortField.isEmpty()) {
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
        }
        EXPECT_EQ(got, expected);
        // Dropped only now, when its rows have been read into the fresh model.
        rebuilt.DropTable();
    }
}

TEST(TimeCardWindow, OutputCommandsPrintSaveAndCopy)
{
    CardKit kit;
    ASSERT_TRUE(kit.started);
    kit.Feed(CardRace().first, 200);
    // Set by hand because the feed's names are generated, and the printed heading is searched for
    // these two joined by a hyphen.
    kit.model.CurrentSession.EventName = "Autumn Cup";
    kit.model.CurrentSession.TrackName = "Harbour Park";
    TfrmTimeCard* card = kit.Show(CardRace().cars.at(0));
    ASSERT_NE(card, nullptr);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("card.pdf");
    const QString csv = dir.filePath("card.csv");
    QString csvTitle;
    PickDialogHandlers handlers;
    // Answers the print dialog by sending the output to a PDF file; returning true stands for OK.
    handlers.print = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    handlers.file = [&](const FileDialogRequest& request) {
        csvTitle = request.title;
        return csv;
    };
    // The answers hold until the end of this test and must be in place before the first trigger,
    // or a real dialog would wait for a user.
    ScopedPickDialogHandlers scoped(handlers);
    card->Item("mnuPrint")->trigger();
    card->Item("mnuSaveCSV")->trigger();
    EXPECT_EQ(csvTitle, "Save CSV File");
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    EXPECT_TRUE(lines.first().startsWith("P,Car,Class,PIC,Driver,Lap,LapTime"));
    // Two pieces are not rows: the heading and the empty piece after the last line end. Ten laps
    // give eleven lines and twelve pieces, and 12 - 2 is 10.
    EXPECT_EQ(lines.size() - 2, card->Model().rowCount());
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    // The printed text is looked at only if pdftotext is installed and finishes in time; without
    // the tool the rest of the test still counts.
    if (text.waitForFinished(20000) && text.exitCode() == 0) {
        // Letters the PDF joined into ligatures ("ff" of a random title) are split again.
        const QString printed =
            QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
        EXPECT_TRUE(printed.contains("Autumn Cup-Harbour Park (Printed at:")) << printed.toStdString();
        EXPECT_TRUE(printed.contains("Driver"));
    }
    card->Item("mnuCopyToClipboard")->trigger();
    // The clipboard has the same leading columns as the CSV file, separated by tabs.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("P\tCar\t"));
}
