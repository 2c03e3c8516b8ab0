/*
 * Drives the font, colour and theme commands of a whole started program and checks what they leave
 * in the settings, the widgets, the settings file and the pixels on screen. Each test starts an
 * InstalledProgram of its own and runs commands through menu items or SetColour. Dialogs opened on
 * the way are answered by the program's ScriptedPicks, so a test has to set the colour or font
 * there before it runs the command. Tests that sample pixels of a window size and show the main
 * window first.
 */
#include <gtest/gtest.h>

#include "app/appearancecommands.h"
#include "app/core/announcementboard.h"
#include "app/core/programsettingsstore.h"
#include "app/core/startupwindows.h"
#include "app/core/themecolours.h"
#include "app/installedprogram.h"
#include "app/programwiring.h"
#include "model/carcolours.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "support/testsupport.h"
#include "trackmap/trackmapwindow.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>

namespace {

// Builds the car colours on a model no theme has touched, as the reference for the running
// program's table. The result is compared as a whole, so one colour left over from a theme switch
// is enough to fail.
QList<int32_t> FreshColourTable()
{
    RaceModel fresh;
    BuildColourTable(fresh, 99, 0, 0, 1.0f);
    return fresh.CarColourTable;
}

} // namespace

// Until a colour is put into the scripted dialogs they answer as cancelled. The test runs every
// font and colour command in that state, then gives one colour to show that the same call does
// change the settings once the user picks.
TEST(AppearanceCommands, CancelledFontAndColourDialogsChangeNothingButTheTitleColourStillRetitles)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = *program.kit.main;
    ScriptedPicks& dialogs = program.picks;
    AppearanceCommands* commands = FindAppearanceCommands(main);
    ASSERT_NE(commands, nullptr);
    int liveTitles = 0;
    int splitTitles = 0;
    // The counters take the place of the windows' own title rewriting, so a call shows without
    // either window being open.
    commands->liveSections.rewriteTitles = [&] { ++liveTitles; };
    commands->fastestSplits.rewriteTitles = [&] { ++splitTitles; };

    // Settings and fonts are copied before the first command, since a cancelled dialog has to
    // leave both the stored values and the widgets as they were.
    const AppSettings before = main.Settings();
    const QFont resultsFont = main.pnlSessionResults->font();
    const QFont mainFont = main.font();
    main.Item(QStringLiteral("mnuResultsFont"))->trigger();
    main.Item(QStringLiteral("mnuResetFonts"))->trigger();
    for (const ColourChoiceInfo& info : ColourChoices())
        EXPECT_FALSE(commands->SetColour(info.Choice));
    // Two font items and nine colour choices each open one dialog. The count proves that the
    // commands did reach their dialogs, without which the unchanged settings below would say
    // nothing.
    EXPECT_EQ(dialogs.opened, 2 + 9);
    EXPECT_EQ(main.Settings(), before);
    EXPECT_EQ(main.pnlSessionResults->font(), resultsFont);
    EXPECT_EQ(main.font(), mainFont);
    // Only the title colour re-titles, cancelled as it was.
    EXPECT_EQ(liveTitles, 1);
    EXPECT_EQ(splitTitles, 1);

    // From here the dialog answers with a colour, so SetColour returns true and stores it as the
    // packed integer that RgbColour gives.
    dialogs.colour = QColor(10, 20, 30);
    EXPECT_TRUE(commands->SetColour(ColourChoice::PersonalBest));
    EXPECT_EQ(main.Settings().Colours.PersonalBest, static_cast<int32_t>(RgbColour(10, 20, 30)));
}

// Resetting the fonts has to reach grids the command was not told about: one in a window without a
// parent and one nested inside the main window. It also has to reach the main window's own
// widgets, the splits hook and the stored fonts.
TEST(AppearanceCommands, ResetFontsGivesEveryStringGridRowsAsHighAsTheTextXg)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = *program.kit.main;
    ScriptedPicks& dialogs = program.picks;
    AppearanceCommands* commands = FindAppearanceCommands(main);
    ASSERT_NE(commands, nullptr);
    QFont splitsFont;
    // The splits window is reached through this hook, so the font handed over is caught here and
    // compared below.
    commands->fastestSplits.setFont = [&](const QFont& font) { splitsFont = font; };

    // A window of the program with a string grid, one docked into the main window with another.
    QMainWindow floating;
    auto* grid = new QTableWidget(4, 3, &floating);
    floating.setCentralWidget(grid);
    // With pgMaster as its parent this window is a descendant of the main window, while the one
    // above is top-level. A search through only one of the two kinds would miss a grid.
    auto* docked = new QMainWindow(main.pgMaster);
    auto* dockedGrid = new QTableWidget(2, 2, docked);
    docked->setCentralWidget(dockedGrid);

    QFont big(QStringLiteral("DejaVu Sans"), 21);
    dialogs.font = big;
    main.Item(QStringLiteral("mnuResetFonts"))->trigger();

    // The expected height comes from the command's own rule for this font, so the test holds
    // whatever typeface the machine really supplies for the name.
    const int height = AppearanceCommands::StringGridRowHeight(big);
    for (QTableWidget* table : {grid, dockedGrid}) {
        EXPECT_EQ(table->font().pointSize(), 21);
        // The default size serves rows added later; the loop checks the four and two rows that
        // were there before the reset.
        EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), height);
        for (int row = 0; row < table->rowCount(); ++row)
            EXPECT_EQ(table->rowHeight(row), height);
    }
    EXPECT_EQ(main.font().pointSize(), 21);
    EXPECT_EQ(main.pnlSessionResults->font().pointSize(), 21);
    EXPECT_EQ(main.sgdSessionStatus->font().pointSize(), 21);
    EXPECT_EQ(splitsFont.pointSize(), 21);
    EXPECT_EQ(main.Settings().ResultsFont.Size, 21);
    EXPECT_EQ(main.Settings().LiveSectionFont.Size, 21);
}

// Two switches have to end where the program began: the same car colours, the light theme's
// settings and an unchecked menu item. The settings file is read after each switch while the
// program still runs, so a state saved only on closing would fail.
TEST(AppearanceCommands, DarkThemeOnThenOffLeavesTheCarColoursAsBuiltFreshAndWritesItsStateAtOnce)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    ProgramKit& kit = program.kit;
    TfrmMain& main = *kit.main;
    QAction* dark = main.Item(QStringLiteral("mnuDarkTheme"));
    ASSERT_FALSE(dark->isChecked());
    const QList<int32_t> fresh = FreshColourTable();

    dark->trigger();
    ASSERT_TRUE(dark->isChecked());
    EXPECT_NE(kit.model.CarColourTable, fresh);
    EXPECT_EQ(main.Settings().Colours.Shaded, 2105376);
    EXPECT_EQ(main.Settings().Colours.Title, 0);
    {
        // This reader lives in its own block, and a second one is opened after switching back, so
        // each reads the file as its switch left it.
        const IniFile ini(ProgramSettingsFile());
        EXPECT_EQ(ini.ReadInteger("Colors", "Application", -1), 0);
        EXPECT_EQ(ini.ReadInteger("Colors", "Shaded", -1), 2105376);
        // The fallback is the opposite of the expected value, here false and after switching back
        // true, and the numbers fall back to -1. A key missing from the file therefore fails
        // instead of passing by its default.
        EXPECT_TRUE(ini.ReadBool(MainWindowName, "mnuDarkTheme", false));
    }

    dark->trigger();
    EXPECT_EQ(kit.model.CarColourTable, fresh);
    EXPECT_EQ(main.Settings().Colours.Shaded, 12632256);
    EXPECT_EQ(main.Settings().Colours.Title, 8421504);
    const IniFile ini(ProgramSettingsFile());
    EXPECT_EQ(ini.ReadInteger("Colors", "Application", -1), 16777215);
    EXPECT_EQ(ini.ReadInteger("Colors", "Shaded", -1), 12632256);
    EXPECT_FALSE(ini.ReadBool(MainWindowName, "mnuDarkTheme", true));
}

// The menu item writes the picture without a dialog, so the test reads it back from the data
// folder and checks its size and a few pixels at the edges of one colour's strip.
TEST(AppearanceCommands, RenderColorListWritesFivePixelsPerCarColourIntoTheDataFolder)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    ProgramKit& kit = program.kit;
    TfrmMain& main = *kit.main;
    main.Item(QStringLiteral("mnuRenderColorList"))->trigger();

    const QImage image(DataFolder + QStringLiteral("ColorList.bmp"));
    ASSERT_FALSE(image.isNull());
    // The width is 99 colours of 5 pixels each: 99 * 5 = 495. Colour i starts at x = 5 * i, which
    // puts the one checked below at 5.
    EXPECT_EQ(image.size(), QSize(495, 150));
    // Colour 1 fills x 5 to 9 over all rows but the last.
    const QColor second = ColourToQColor(static_cast<uint32_t>(kit.model.CarColourTable[1]));
    EXPECT_EQ(image.pixelColor(5, 0), second);
    EXPECT_EQ(image.pixelColor(9, 148), second);
    EXPECT_EQ(image.pixelColor(7, 149), QColor(Qt::white));
}

// The theme is switched twice, once with the list in its plain colour and once while a new line
// still tints it. The tint has to outlast the second switch, and the list has to show the new
// theme's colour once the tint fades.
TEST(AppearanceCommands, ThemeSwitchRecoloursTheAnnouncementsAtOnce)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = *program.kit.main;
    main.resize(1200, 700);
    main.show();
    QListWidget* list = main.lstAnnouncements;
    QAction* dark = main.Item(QStringLiteral("mnuDarkTheme"));
    ASSERT_FALSE(dark->isChecked());
    const auto shown = [list] {
        // The colour of the list's empty area, below its lines.
        const QImage image = list->viewport()->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() - 3);
    };
    // The start's own announcements tint the list for a moment; the theme shows once it fades.
    AnnouncementBoard& board = main.Announcements();
    // Moves the board's clock three seconds ahead, past the two a tint lasts, and lets it fade
    // without waiting. The real clock has to come back afterwards: a line added under the shifted
    // clock would be stamped ahead, and the next fade, three seconds on as well, would find it
    // just added.
    const auto fade = [&board] {
        board.Clock = [] { return QDateTime::currentDateTime().addSecs(3); };
        board.FadeIfDue();
        board.Clock = [] { return QDateTime::currentDateTime(); };
    };
    fade();
    // The light colour sampled next is compared again at the end, so a tint still showing here
    // would spoil both checks.
    ASSERT_FALSE(board.Tinted());
    const QColor lightBase = shown();
    EXPECT_EQ(lightBase, QApplication::palette().color(QPalette::Base));

    dark->trigger();
    EXPECT_EQ(list->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    // The palettes above would also agree if neither had turned dark, so the drawn pixel is
    // checked for darkness too.
    EXPECT_LT(shown().lightness(), 60);

    // A new line tints the list in the announcement colour with a text that reads on it.
    main.AddAnnouncement(QStringLiteral("Car 7 black flag"));
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(0, 255, 255));
    EXPECT_EQ(list->palette().color(QPalette::Text), QColor(Qt::black));
    // The picture is left in the temporary folder for a person to look at; no check reads it.
    const QString picture = QDir::temp().filePath(QStringLiteral("corvalo-dark-announcements.png"));
    main.grab().save(picture);

    dark->trigger();
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(0, 255, 255)); // still tinted
    ASSERT_TRUE(board.Tinted());
    // The tint from the black-flag line fades only now, after the switch back to light, so the
    // list must take the current theme's colour and not the dark one it had when the line came.
    fade();
    EXPECT_FALSE(board.Tinted());
    EXPECT_EQ(shown(), lightBase);
}

// The cars-in-pit line above the track map reads on its panel colour in both themes: its text is
// white on a dark fill and black on a light one, as on the map's own cars-in-pit bar.
TEST(AppearanceCommands, CarsInPitLineReadsOnItsPanelInBothThemes)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = *program.kit.main;
    main.resize(1200, 700);
    main.show();
    auto* line = main.pnlTrackMap->findChild<QWidget*>(QStringLiteral("txtCarsInPit"));
    ASSERT_NE(line, nullptr);
    QAction* dark = main.Item(QStringLiteral("mnuDarkTheme"));
    // One pass for each theme: the trigger at the end of the first pass switches for the second,
    // and the one after the second restores the theme the program started with.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(dark->isChecked() ? "dark theme" : "light theme");
        const QColor fill = line->palette().color(QPalette::Window);
        const QColor text = line->palette().color(QPalette::WindowText);
        // The check asks for a distance in lightness instead of exact colours, so a theme may
        // change its shades as long as the text stands out from the fill.
        EXPECT_GE(std::abs(ColourLightness(QColorToColour(fill)) - ColourLightness(QColorToColour(text))), 40)
            << fill.name().toStdString() << " / " << text.name().toStdString();
        dark->trigger();
    }
}

// The announcement bar over the track map takes the map's background colour and label font, in a
// text colour that reads on that background: at start-up, and again when the user resizes the main
// window after changing the map's background and label font from the map's own menu.
TEST(AppearanceCommands, AnnouncementBarOverTheMapTakesTheMapsBackgroundAndLabelFont)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = program.Main();
    main.resize(1200, 700);
    main.show();
    TfrmCarTracker* map = PrimaryTrackMap(main);
    ASSERT_NE(map, nullptr);
    QLabel* bar = main.txtAnnouncements;
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->autoFillBackground());
    // This is the state at start-up, before any resize or menu command of the test.
    EXPECT_EQ(bar->palette().color(QPalette::Window), ColourToQColor(map->StaticSettings.Colours.BGColor));
    EXPECT_EQ(bar->font().family(), map->StaticSettings.MapFont.family());

    struct Case
    {
        const char* what;
        QColor background;
        QColor text; // the label font is black
    };
    // The label font is black in both cases. On the dark background the bar has to turn its text
    // white, and on the light one black stays.
    const Case cases[] = {
        {"a dark background", QColor(20, 20, 60), QColor(Qt::white)},
        {"a light background", QColor(250, 250, 210), QColor(Qt::black)},
    };
    // Counts the passes so that each has its own font and window size: 13 points at 1150 x 680,
    // then 14 points at 1100 x 660.
    int size = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program.picks.colour = c.background;
        map->MenuItem(QStringLiteral("mnuSetBackgroundColor"))->trigger();
        program.picks.font = QFont(QStringLiteral("Fixture Serif"), 13 + size);
        map->MenuItem(QStringLiteral("mnuMapFont"))->trigger();
        ++size;
        // The bar is expected to take over the map's new look when the window is resized. The size
        // has to differ from the last one, because setting the same size again causes no resize.
        main.resize(1200 - 50 * size, 700 - 20 * size);
        EXPECT_TRUE(WaitFor([&] { return bar->palette().color(QPalette::Window) == c.background; }))
            << bar->palette().color(QPalette::Window).name().toStdString();
        EXPECT_EQ(bar->palette().color(QPalette::WindowText), c.text);
        EXPECT_EQ(bar->font().family(), "Fixture Serif");
        // The counter has already gone up, so 12 + size is the 13 + size that was picked above: 13
        // in the first pass, 14 in the second.
        EXPECT_EQ(bar->font().pointSize(), 12 + size);
        EXPECT_GE(bar->minimumHeight(), QFontMetrics(bar->font()).height());
    }
}

// The map panel without a map takes the theme's colour as the user switches the theme from the
// Layout menu: dark in the dark theme, light again in the light one.
TEST(AppearanceCommands, EmptyMapPanelFollowsTheThemeTheUserSwitches)
{
    // No map is loaded by the test, so the panel's own fill shows in the sampled spot. The theme
    // is switched by real mouse clicks, which also covers the way through the Layout menu.
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = *program.kit.main;
    main.resize(1200, 700);
    main.show();
    QAction* dark = main.Item(QStringLiteral("mnuDarkTheme"));
    ASSERT_FALSE(dark->isChecked());
    auto* layout = main.findChild<QMenu*>(QStringLiteral("mnuLayout"));
    ASSERT_NE(layout, nullptr);
    // Layout > Dark Theme with the mouse.
    const auto switchTheme = [&] {
        QMenuBar* bar = main.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(layout->menuAction()).center());
        // The menu has to be open before the item in it can be clicked, and closed again before
        // the panel is sampled.
        QTRY_VERIFY(layout->isVisible());
        QTest::mouseClick(layout, Qt::LeftButton, {}, layout->actionGeometry(dark).center());
        QTRY_VERIFY(!layout->isVisible());
    };
    // The colour in the middle of the empty panel, below the cars-in-pit line.
    const auto shown = [&main] {
        const QImage image = main.pnlTrackMap->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() * 2 / 3);
    };
    // The sample lies two thirds down, so a panel more than 60 pixels high puts it at 40 or lower,
    // clear of the line at the top.
    ASSERT_GT(main.pnlTrackMap->height(), 60);
    // The limits of 160 and 60 lie far apart on the 0 to 255 scale, so light and dark cannot be
    // mistaken for each other without fixing an exact shade.
    EXPECT_GT(shown().lightness(), 160);

    switchTheme();
    ASSERT_TRUE(dark->isChecked());
    EXPECT_LT(shown().lightness(), 60) << shown().name().toStdString();

    switchTheme();
    ASSERT_FALSE(dark->isChecked());
    EXPECT_GT(shown().lightness(), 160) << shown().name().toStdString();
}
