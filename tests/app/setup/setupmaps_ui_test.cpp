/*
 * Works the settings dialog's track map, graphing and hidden GPS tabs and checks the effect on the
 * map window, the graph window and the race model. MapTabsProgram generates a small race in its
 * constructor; Start() or StartOn() must then succeed before the windows are used. Input goes from
 * a box or label through the dialog to the window, and RefreshSettings or a tab's show handler
 * brings the stored values back, so several tests type, refresh and read the text again. Colours,
 * fonts, files and answers to questions are scripted ahead of the click that asks for them. The
 * last test builds the dialog alone to cover the case without a graph window.
 */
#include <gtest/gtest.h>

#include "app/core/appsettings.h"
#include "app/core/windowregistry.h"
#include "app/installedprogram.h"
#include "app/setup/setupdialog.h"
#include "app/setup/setupwiring.h"
#include "model/racemodel.h"
#include "reports/graphs/graphwindow.h"
#include "shared/colours.h"
#include "shared/optionset.h"
#include "support/modelbuilder.h"
#include "trackmap/trackmapwindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <qcustomplot.h>

namespace {

QString M(const char* text)
{
    return QString::fromLatin1(text);
}

// The started program over a generated race, the settings dialog shown on one tab.
struct MapTabsProgram : InstalledProgram
{
    // The race is built before Start(), so the windows come up over a model that already holds
    // four cars with five laps.
    MapTabsProgram()
    {
        ModelBuildParams params;
        params.cars = 4;
        params.laps = 5;
        BuildRaceModel(kit.model, params);
        PointViews(kit.model);
    }
    // Returns false if the program did not start. Tests assert on it, because the accessors below
    // dereference what they find.
    bool StartOn(const char* tab)
    {
        if (!Start())
            return false;
        Dialog().ShowOnTab(M(tab));
        // Lets events still waiting from showing the dialog run before the test begins to click.
        QCoreApplication::processEvents();
        return true;
    }
    TfrmSetup& Dialog() { return *FindSetupDialog(*kit.main); }
    TfrmCarTracker& Map() { return *PrimaryTrackMap(*kit.main); }
    TfrmGraphAnalysis& Graph()
    {
        // The cast gives null for a missing window or one of another type and is not checked, so
        // call this only in a started program.
        return *qobject_cast<TfrmGraphAnalysis*>(kit.windows->Find(WindowKey::GraphAnalysis));
    }
    // The default type serves checks that need only a QWidget, such as visibility; name the real
    // type to use more of the control.
    template <typename T = QWidget> T* Control(const char* name) { return Dialog().findChild<T*>(M(name)); }
    QCheckBox* Box(const char* name) { return Control<QCheckBox>(name); }
    // Finds the button group as a child of the group box, so the box's name is enough and the
    // group's own name is not needed.
    QButtonGroup* Group(const char* radio) { return Control<QGroupBox>(radio)->findChild<QButtonGroup*>(); }
    void Type(const char* edit, const QString& text)
    {
        QLineEdit* field = Control<QLineEdit>(edit);
        field->setText(text);
        // setText alone does not count as entering a value; the emitted signal is what makes the
        // dialog read the field.
        emit field->returnPressed();
    }
    QString Text(const char* edit) { return Control<QLineEdit>(edit)->text(); }
    bool MapItem(const char* name) { return Map().Checked(M(name)); }
};

// A snapshot of the checked names in menu order. Comparing two of them shows whether anything
// between them changed the graph's choices.
QStringList CheckedGraphItems(const TfrmGraphAnalysis& graph)
{
    QStringList names;
    for (const ChartMenuItem& item : graph.Menu().Items())
        if (item.Checked)
            names << item.Name;
    return names;
}

// Writes each entry as its text and its mark, "S2+" when checked and "S2-" when not, so one
// comparison covers names, order and choice.
QStringList SectionEntries(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
    return texts;
}

} // namespace

// --- Track map tab --------------------------------------------------------------------------------

TEST(SetupTrackMapTab, OneOptionClickWritesTheNineteenItemsAndOnlyTheLabelBoxesRedraw)
{
    MapTabsProgram program;
    ASSERT_TRUE(program.StartOn("tabTrackmap"));
    TfrmCarTracker& map = program.Map();
    // The map's own menu turned on the three options the tab neither shows nor writes.
    for (const char* name : {"mnuTrackDataPoints", "mnuTelemetryLapDistance", "mnuTelemetryCarSpeed"})
        map.MenuItem(M(name))->setChecked(true);
    program.Dialog().RefreshSettings();
    for (const char* box : {"ckTrackData", "ckTelemetryLapDistance", "ckTelemetrySpeed"}) {
        // The items are on, yet the boxes stay unchecked and cannot be clicked.
        EXPECT_FALSE(program.Box(box)->isEnabled()) << box;
        EXPECT_FALSE(program.Box(box)->isChecked()) << box;
    }
    // Boxes set behind the map's back go over with the one click.
    program.Box("ckSideBySide")->setChecked(true);
    program.Box("ckFreeFlow")->setChecked(true);
    EXPECT_FALSE(program.MapItem("mnuSideBySide"));
    // Cleared here so that a redraw found later must come from the next click.
    map.Layer.StaticMapDirty = false;
    program.Box("ckHidePitCars")->click();
    EXPECT_TRUE(program.MapItem("mnuHidePitCars"));
    // This box was not clicked itself: its state went over because a click on one box writes the
    // others too.
    EXPECT_TRUE(program.MapItem("mnuSideBySide"));
    EXPECT_TRUE(program.MapItem("mnuFreeFlow"));
    // Their boxes are unchecked, so writing those as well would have turned these items off.
    for (const char* name : {"mnuTrackDataPoints", "mnuTelemetryLapDistance", "mnuTelemetryCarSpeed"})
        EXPECT_TRUE(program.MapItem(name)) << name;
    EXPECT_FALSE(map.Layer.StaticMapDirty);

    const bool sections = program.MapItem("mnuTimeLineLabels");
    program.Box("ckTimelineLabels")->click();
    // Only the change is checked, because the item's state at the start is not fixed by the test.
    EXPECT_NE(program.MapItem("mnuTimeLineLabels"), sections);
    EXPECT_TRUE(map.Layer.StaticMapDirty);
}

TEST(SetupTrackMapTab, HideInactiveIsTheProgramsOptionThroughTheMapsItem)
{
    MapTabsProgram program;
    ASSERT_TRUE(program.StartOn("tabTrackmap"));
    // The same option is held in the model, in the map's item and in the main window's item; one
    // click on the box has to move all three.
    const bool before = program.kit.model.HideInactive;
    EXPECT_EQ(program.Box("ckHideInactive")->isChecked(), before);
    program.Box("ckHideInactive")->click();
    EXPECT_EQ(program.kit.model.HideInactive, !before);
    EXPECT_EQ(program.MapItem("mnuHideInactive"), !before);
    EXPECT_EQ(program.Main().Item(M("mnuHideInactive"))->isChecked(), !before);
}

TEST(SetupTrackMapTab, OpacitiesConvertAndShowBackAfterTheRefresh)
{
    MapTabsProgram program;
    ASSERT_TRUE(program.StartOn("tabTrackmap"));
    TfrmCarTracker& map = program.Map();
    struct Case
    {
        // Percent goes to a value out of 255 and back: 75 x 255 / 100 = 191.25 is stored as 191,
        // and 191 x 100 / 255 = 74.9 is shown as 75. Rounding down on the way back would show 74.
        const char* typed;
        int carAlpha;
        const char* shown;
    };
    // The cases build on each other: the two refused texts must leave the 255 stored by the case
    // before them.
    for (const Case& c : {Case{"75", 191, "75"}, Case{"100", 255, "100"}, Case{"abc", 255, "100"},
                          Case{"101", 255, "100"}}) {
        program.Type("edtCarTransparency", M(c.typed));
        EXPECT_EQ(map.Options.CarAlpha, c.carAlpha) << c.typed;
        // Replaces the typed text by the stored value, so a refused "abc" turns back into "100".
        program.Dialog().RefreshSettings();
        EXPECT_EQ(program.Text("edtCarTransparency"), M(c.shown)) << c.typed;
    }
    program.Type("edtMapTransparency", M("50"));
    // 50 percent is 127.5 and rounds to 128. One step of 255 is about 0.0039, so the tolerance of
    // 0.002 still tells 128 from 127.
    EXPECT_NEAR(map.windowOpacity(), 128 / 255.0, 0.002);
    program.Dialog().RefreshSettings();
    EXPECT_EQ(program.Text("edtMapTransparency"), M("50"));
    // For the map window, 0 gives full opacity just as 100 does, so the map cannot be made
    // invisible here. Typing 50 first makes sure there is something to change.
    for (const char* off : {"0", "100"}) {
        program.Type("edtMapTransparency", M("50"));
        program.Type("edtMapTransparency", M(off));
        EXPECT_DOUBLE_EQ(map.windowOpacity(), 1.0) << off;
    }
    // Out of range or not whole: the opacity stays.
    program.Type("edtMapTransparency", M("50"));
    for (const char* bad : {"150", "-5", "12.5"}) {
        program.Type("edtMapTransparency", M(bad));
        EXPECT_NEAR(map.windowOpacity(), 128 / 255.0, 0.002) << bad;
    }
}

TEST(SetupTrackMapTab, RefreshIntervalSetsTheTimerWithoutAPromptAndRefusesTooShortOnes)
{
    MapTabsProgram program;
    ASSERT_TRUE(program.StartOn("tabTrackmap"));
    TfrmCarTracker& map = program.Map();
    const int interval = map.DisplayTimer->interval();
    // An empty box counts as no entry and keeps the running interval.
    program.Type("edtMapRefreshInterval", QString());
    EXPECT_EQ(map.DisplayTimer->interval(), interval);
    program.Type("edtMapRefreshInterval", M("250"));
    EXPECT_EQ(map.DisplayTimer->interval(), 250);
    // The timer, the stored option and the menu text each carry the interval and must agree.
    EXPECT_EQ(map.Options.RefreshInterval, 250);
    EXPECT_EQ(map.MenuItem(M("mnuRefreshInterval"))->text(), M("Refresh (250 ms)"));
    // 9 is a valid number that is still too short; it is refused just like 0 and a word.
    for (const char* bad : {"0", "9", "abc"}) {
        program.Type("edtMapRefreshInterval", M(bad));
        EXPECT_EQ(map.DisplayTimer->interval(), 250) << bad;
    }
    // Track width below 1 is refused, a whole number redraws the map.
    map.Layer.StaticMapDirty = false;
    program.Type("edtTrackWidth", M("0"));
    // The 5 is the width the map started with, kept because 0 was refused.
    EXPECT_EQ(map.Options.TrackWidth, 5);
    program.Type("edtTrackWidth", M("8"));
    EXPECT_EQ(map.Options.TrackWidth, 8);
    EXPECT_TRUE(map.Layer.StaticMapDirty);
    // Covers the whole test: neither accepted nor refused values may open a question or a message.
    EXPECT_TRUE(program.kit.dialogs.questions.isEmpty());
    EXPECT_TRUE(program.kit.dialogs.messages.isEmpty());
}

TEST(SetupTrackMapTab, DefaultCarColourAsksWhetherEveryCarTakesIt)
{
    MapTabsProgram program;
    ASSERT_TRUE(program.StartOn("tabTrackmap"));
    RaceModel& model = program.kit.model;
    const int32_t old = model.DefaultCarColor;
    // One car wears the old default and the next a colour of its own, which is what tells the two
    // answers apart.
    model.CompetitorList[0].CarColor = old;
    model.CompetitorList[1].CarColor = int32_t(RgbColour(1, 2, 3));
    QLabel* label = program.Control<QLabel>("labDefaultColor");

    // No: only the cars in the old default colour.
    program.kit.dialogs.answers = {DialogButton::No};
    program.picks.colour = QColor(200, 0, 0);
    QTest::mouseDClick(label, Qt::LeftButton);
    const int32_t red = int32_t(RgbColour(200, 0, 0));
    // value(0) gives an empty string when no question was asked, so the check fails cleanly where
    // indexing would not be allowed.
    EXPECT_EQ(program.kit.dialogs.questions.value(0), M("Reset All Car Colors?"));
    EXPECT_EQ(model.DefaultCarColor, red);
    EXPECT_EQ(model.CompetitorList[0].CarColor, red);
    // This car keeps its colour because it did not wear the old default when the default changed.
    EXPECT_EQ(model.CompetitorList[1].CarColor, int32_t(RgbColour(1, 2, 3)));
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(200, 0, 0));

    // Yes: every car.
    program.kit.dialogs.answers = {DialogButton::Yes};
    program.picks.colour = QColor(0, 0, 90);
    QTest::mouseDClick(label, Qt::LeftButton);
    for (const TCompetitorInfo& car : model.CompetitorList)
        EXPECT_EQ(car.CarColor, int32_t(RgbColour(0, 0, 90))) << car.Number.toStdString();
    // A dark background gets light text.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 255, 255));

    // Cancelled: nothing changes, the refresh still runs.
    program.kit.dialogs.answers = {DialogButton::No};
    // No colour is scripted this time, so the picking ends without a choice and the default set
    // above must remain.
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_EQ(model.DefaultCarColor, int32_t(RgbColour(0, 0, 90)));
}

TEST(SetupTrackMapTab, ColourAndFontLabelsRunTheMapsCommands)
{
    MapTabsProgram program;
    ASSERT_TRUE(program.StartOn("tabTrackmap"));
    TfrmCarTracker& map = program.Map();
    program.picks.colour = QColor(0, 128, 0);
    QTest::mouseDClick(program.Control<QLabel>("labLeaderColor"), Qt::LeftButton);
    EXPECT_EQ(map.Options.LeaderColor, int32_t(RgbColour(0, 128, 0)));
    program.picks.colour = QColor(40, 40, 40);
    QTest::mouseDClick(program.Control<QLabel>("labBackgroundColor"), Qt::LeftButton);
    // The background colour is shown on the whole group box and not on the label that was
    // double-clicked.
    EXPECT_EQ(program.Control<QGroupBox>("grpColorSettings")->palette().color(QPalette::Window), QColor(40, 40, 40));
    program.picks.colour = QColor(9, 9, 9);
    QTest::mouseDClick(program.Control<QLabel>("labDeltaR2Color"), Qt::LeftButton);
    // This colour lives in the program's settings, while the leader colour above is an option of
    // the map.
    EXPECT_EQ(program.Main().Settings().Colours.DeltaR2, int32_t(RgbColour(9, 9, 9)));
    QFont font(M("Sans"), 17);
    program.picks.font = font;
    QTest::mouseDClick(program.Control<QLabel>("labMapFont"), Qt::LeftButton);
    EXPECT_EQ(map.Options.MapFont.Points, 17);
    // The label shows the chosen font by wearing it, so its size must match the 17 stored in the
    // map's options.
    EXPECT_EQ(program.Control<QLabel>("labMapFont")->font().pointSize(), 17);
}

TEST(SetupTrackMapTab, GpsTabStaysHiddenAndReadsItsBoxesIntoTheSharedReference)
{
    MapTabsProgram program;
    ASSERT_TRUE(program.StartOn("tabTrackmap"));
    TfrmSetup& dialog = program.Dialog();
    // The page is still part of the tab widget, so it has an index and controls that can be found
    // although its tab is not shown.
    EXPECT_FALSE(dialog.Pages()->isTabVisible(dialog.Pages()->indexOf(dialog.Tab(M("tabGPSMap")))));
    EXPECT_EQ(program.Text("edtLatitudeScale"), M("112300"));
    MapGpsReference& gps = program.kit.model.TrackMap.Gps;
    // A hidden tab gets no show event from the user, so its fill is called directly. It replaces
    // the initial 112300 by the model's 0.
    dialog.tabGPSMapShow();
    EXPECT_EQ(program.Text("edtLatitudeScale"), M("0"));

    // A latitude scale of 0 becomes 111320.
    program.Control<QLineEdit>("edtSFLongitude")->setText(M("12"));
    program.Type("edtLatitudeScale", M("0"));
    EXPECT_DOUBLE_EQ(gps.SFLongitude, 12);
    EXPECT_DOUBLE_EQ(gps.LatitudeScale, 111320);
    EXPECT_EQ(program.Text("edtLatitudeScale"), M("111320"));

    // The first bad box ends the reading; the track definition is saved all the same.
    program.Control<QLineEdit>("edtSFLongitude")->setText(M("13"));
    // The boxes are read in order and stored one by one. The start longitude comes before this bad
    // box and becomes 13; the latitude scale comes after it, so the 5000 is not taken.
    program.Control<QLineEdit>("edtLongitudeScale")->setText(M("x"));
    program.Type("edtLatitudeScale", M("5000"));
    EXPECT_DOUBLE_EQ(gps.SFLongitude, 13);
    EXPECT_DOUBLE_EQ(gps.LatitudeScale, 111320);

    // Ctrl+Shift+Up in the latitude scale, Ctrl+Right in the SF latitude.
    QTest::keyClick(program.Control<QLineEdit>("edtLatitudeScale"), Qt::Key_Up,
                    Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(gps.LatitudeScale, 112320);
    EXPECT_EQ(program.Text("edtLatitudeScale"), M("112320"));
    // The arrows move the point, so Right in the latitude box changes the longitude: 13 +
    // 0.000001.
    QTest::keyClick(program.Control<QLineEdit>("edtSFLatitude"), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(gps.SFLongitude, 13.000001);
    // Without Ctrl the arrow only moves the text cursor, and the longitude stays as it was.
    QTest::keyClick(program.Control<QLineEdit>("edtSFLatitude"), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(gps.SFLongitude, 13.000001);
}

// --- Graphing tab --------------------------------------------------------------------------------

TEST(SetupGraphingTab, FillerShowsTheGraphsChoicesWithoutChangingThem)
{
    MapTabsProgram program;
    ASSERT_TRUE(program.Start());
    TfrmGraphAnalysis& graph = program.Graph();
    struct Case
    {
        // Clicked in this order on the graph itself, so the choice exists before the dialog is
        // filled.
        std::vector<const char*> clicks;
        const char* radio;
        int index;
        bool gapGroup;
    };
    // Each case names the radio group that must show the choice and the id expected in it. Only
    // the gap analysis brings up its base lap group and the button for a virtual car.
    const Case cases[] = {
        {{"mnuGapAnalysis"}, "rdoGraphType", 1, true},
        {{"mnuLapTimeAnalysis", "mnuCompareCurrentLap"}, "rdoCompareLap", 3, false},
        {{"mnuAverageLaptimes"}, "rdoGraphType", 0, false},
    };
    for (const Case& c : cases) {
        for (const char* item : c.clicks)
            graph.ClickItem(M(item));
        // Taken after the clicks and before the dialog opens, so a difference later can only come
        // from filling the tab.
        const QStringList before = CheckedGraphItems(graph);
        program.Dialog().ShowOnTab(M("tabGraphing"));
        // Fills the tab once more on top of the showing; repeating it must not click anything in
        // the graph either.
        program.Dialog().tabGraphingShow();
        EXPECT_EQ(program.Group(c.radio)->checkedId(), c.index) << c.clicks.front();
        // isVisibleTo asks whether the control would be seen if its tab were, so the answer does
        // not depend on the dialog's own state.
        EXPECT_EQ(program.Control("rdoGapAnalysisBaseLap")->isVisibleTo(program.Dialog().Tab(M("tabGraphing"))),
                  c.gapGroup);
        EXPECT_EQ(program.Control("btnAddVirtualCar")->isVisibleTo(program.Dialog().Tab(M("tabGraphing"))),
                  c.gapGroup);
        EXPECT_FALSE(program.Control("SectionList")->isVisibleTo(program.Dialog().Tab(M("tabGraphing"))));
        EXPECT_EQ(CheckedGraphItems(graph), before) << c.clicks.front();
        // Hidden again so that the next case opens the dialog anew.
        program.Dialog().hide();
    }
}

TEST(SetupGraphingTab, SectionListIsOneChoiceThatTheGraphAnalyses)
{
    MapTabsProgram program;
    ASSERT_TRUE(program.StartOn("tabGraphing"));
    TfrmGraphAnalysis& graph = program.Graph();
    // Id 6 is the section analysis, the choice that makes the section list appear.
    program.Group("rdoGraphType")->button(6)->click();
    EXPECT_TRUE(graph.Menu().On(M("mnuSectionAnalysis")));
    auto* list = program.Control<QListWidget>("SectionList");
    EXPECT_TRUE(list->isVisible());
    program.Dialog().tabGraphingShow();
    ASSERT_EQ(SectionEntries(list), (QStringList{"S1-", "S2-", "S3-"}));
    // The graph has made no section items yet: choosing one makes them first.
    emit list->itemClicked(list->item(1));
    EXPECT_EQ(SectionEntries(list), (QStringList{"S1-", "S2+", "S3-"}));
    EXPECT_EQ(graph.Menu().CheckedSection(), M("S2"));
    emit list->itemClicked(list->item(0));
    // Choosing S1 must also clear S2, since the graph analyses one section at a time.
    EXPECT_EQ(SectionEntries(list), (QStringList{"S1+", "S2-", "S3-"}));
    EXPECT_EQ(graph.Menu().CheckedSection(), M("S1"));
    EXPECT_TRUE(program.kit.dialogs.messages.isEmpty());
    // An entry the graph has no item for.
    auto* lost = new QListWidgetItem(M("Nowhere"), list);
    lost->setCheckState(Qt::Unchecked);
    emit list->itemClicked(lost);
    EXPECT_EQ(program.kit.dialogs.messages, QStringList{M("Section not found.")});
    // The failed choice must not disturb the section the graph already has.
    EXPECT_EQ(graph.Menu().CheckedSection(), M("S1"));
}

TEST(SetupGraphingTab, NumberBoxesSetTheGraphsValues)
{
    MapTabsProgram program;
    ASSERT_TRUE(program.StartOn("tabGraphing"));
    TfrmGraphAnalysis& graph = program.Graph();
    graph.ClickItem(M("mnuCustomCarList"));
    graph.State.CarList = QStringList{M("1"), M("2")};
    graph.show();
    // Draws the chart at once, because the checks below look at its first line and need at least
    // one.
    graph.RefreshChart(true);
    ASSERT_GT(graph.Chart().SeriesCount(), 0);
    // Reads the line afresh at each call, so it sees the pen set by the latest entry.
    const auto seriesAlpha = [&graph] { return graph.Chart().Series(0)->pen().color().alpha(); };

    program.Type("edtLineWidth", M("0"));
    EXPECT_EQ(graph.State.GraphLineWidth, 0);
    // In Qt a pen of width 0 still draws a one-pixel line, so the line is made transparent to
    // vanish.
    EXPECT_EQ(seriesAlpha(), 0);
    program.Type("edtLineWidth", M("2"));
    EXPECT_EQ(graph.State.GraphLineWidth, 2);
    // Going back to a real width has to restore the colour's opacity too, or the line would stay
    // unseen.
    EXPECT_NE(seriesAlpha(), 0);
    EXPECT_EQ(graph.Chart().PenWidth(0), 2);

    int replots = 0;
    // Connected only now, so the drawing done above is not counted.
    QObject::connect(graph.Chart().Plot(), &QCustomPlot::beforeReplot, [&replots] { ++replots; });
    program.Type("edtMaxLaps", M("abc"));
    EXPECT_EQ(graph.State.MaxLapsToGraph, 0);
    program.Type("edtMaxLaps", M("20"));
    EXPECT_EQ(graph.State.MaxLapsToGraph, 20);
    // A redraw may be waiting in the event queue; this lets it run before the count is read.
    QCoreApplication::processEvents();
    EXPECT_GT(replots, 0);
    program.Type("edtPointSize", M("7"));
    EXPECT_EQ(graph.State.GraphPointSize, 7);
    EXPECT_TRUE(program.kit.dialogs.messages.isEmpty());
}

TEST(SetupGraphingTab, BoxesAndButtonsClickTheGraphsItems)
{
    MapTabsProgram program;
    ASSERT_TRUE(program.StartOn("tabGraphing"));
    TfrmGraphAnalysis& graph = program.Graph();
    const bool yellow = graph.Menu().On(M("mnuYellowLaps"));
    program.Box("ckYellowLaps")->click();
    EXPECT_NE(graph.Menu().On(M("mnuYellowLaps")), yellow);
    // "Leader On Top" only shows the item.
    const bool onTop = graph.Menu().On(M("mnuLeaderOnTop"));
    // The box changes on screen, but the click is not passed on to the graph's item.
    program.Box("ckLeaderOnTop")->click();
    EXPECT_EQ(graph.Menu().On(M("mnuLeaderOnTop")), onTop);
    // Puts a car in the list so that clearing it has a visible effect.
    graph.State.CarList = QStringList{M("1")};
    program.Control<QPushButton>("btnClearAllCars")->click();
    EXPECT_TRUE(graph.State.CarList.isEmpty());
    program.Control<QPushButton>("btnShowGraph")->click();
    EXPECT_TRUE(graph.isVisible());
}

TEST(SetupTrackMapTab, ButtonsRunTheMapsCommandsAndTheFileDialogOnBrowse)
{
    MapTabsProgram program;
    int fileDialogs = 0;
    PickDialogHandlers files;
    // Returning an empty name plays the user who cancels, so the map file must stay the same.
    files.file = [&fileDialogs](const FileDialogRequest& request) {
        ++fileDialogs;
        EXPECT_EQ(request.title, M("Load Track Map"));
        return QString();
    };
    ScopedPickDialogHandlers scripted(files);
    ASSERT_TRUE(program.StartOn("tabTrackmap"));
    TfrmCarTracker& map = program.Map();
    const QString mapFile = program.Text("edtTrackMap");
    program.Control<QPushButton>("btnLoadTrackMap")->click();
    QTest::mouseDClick(program.Control<QLineEdit>("edtTrackMap"), Qt::LeftButton);
    // One opening from the button and one from the double click on the file name.
    EXPECT_EQ(fileDialogs, 2);
    EXPECT_EQ(program.Text("edtTrackMap"), mapFile);

    const qsizetype labels = map.Definition.CustomLabels.size();
    program.Control<QPushButton>("btnTrackMapAddLabels")->click();
    EXPECT_EQ(map.Definition.CustomLabels.size(), labels + 1);

    // Stopped by hand, so finding it active afterwards shows that the button starts it again.
    map.DisplayTimer->stop();
    program.Control<QPushButton>("btnUnstickCars")->click();
    EXPECT_TRUE(map.DisplayTimer->isActive());
}

TEST(SetupTrackMapTab, DecimalBoxesStoreTheirNumberAndIgnoreOtherTexts)
{
    MapTabsProgram program;
    ASSERT_TRUE(program.StartOn("tabTrackmap"));
    MapOptions& options = program.Map().Options;
    struct Case
    {
        const char* box;
        // A pointer to the member lets one loop check different options, each case naming its own.
        double MapOptions::*value;
        const char* typed;
        double stored;
    };
    // The order matters: each box first stores a good number, and the refused texts after it must
    // leave that number in place. Refused are a word, 0 for the speed, -1 for the spacing and an
    // empty threshold.
    const Case cases[] = {
        {"edtCautionSpeed", &MapOptions::CautionSpeed, "62.5", 62.5},
        {"edtCautionSpeed", &MapOptions::CautionSpeed, "abc", 62.5},
        {"edtCautionSpeed", &MapOptions::CautionSpeed, "0", 62.5},
        {"edtMinimumSpacing", &MapOptions::MinSpacing, "7.25", 7.25},
        {"edtMinimumSpacing", &MapOptions::MinSpacing, "-1", 7.25},
        {"edtSlowThreshold", &MapOptions::SlowThreshold, "2.5", 2.5},
        {"edtSlowThreshold", &MapOptions::SlowThreshold, "", 2.5},
    };
    for (const Case& c : cases) {
        // The texts are written with a point and adapted to the decimal sign of the default
        // locale, so the test does not depend on the machine's settings.
        program.Type(c.box, QString::fromLatin1(c.typed).replace(QLatin1Char('.'), QLocale().decimalPoint()));
        EXPECT_DOUBLE_EQ(options.*c.value, c.stored) << c.box << " " << c.typed;
    }
    program.Dialog().RefreshSettings();
    EXPECT_EQ(program.Text("edtCautionSpeed"), QLocale().toString(62.5, 'f', 1));
    EXPECT_TRUE(program.kit.dialogs.messages.isEmpty());
}

TEST(SetupGraphingTab, WithoutAGraphWindowOnlyTheAnalysisTypeIsSet)
{
    // Built with empty services, so the dialog has no main window, map or graph to ask.
    TfrmSetup dialog{SetupServices{}};
    QButtonGroup* type = dialog.findChild<QGroupBox*>(M("rdoGraphType"))->findChild<QButtonGroup*>();
    QButtonGroup* compare = dialog.findChild<QGroupBox*>(M("rdoCompareLap"))->findChild<QButtonGroup*>();
    dialog.tabGraphingShow();
    EXPECT_EQ(type->checkedId(), 0);
    // -1 is what QButtonGroup gives when no button is checked: without a graph there is no
    // comparison to show.
    EXPECT_EQ(compare->checkedId(), -1);
    EXPECT_EQ(dialog.findChild<QLineEdit*>(M("edtLineWidth"))->text(), QString());
    // Clicks and a section choice find no graph.
    type->button(1)->click();
    auto* list = dialog.findChild<QListWidget*>(M("SectionList"));
    auto* entry = new QListWidgetItem(M("S1"), list);
    ScriptedDialogs dialogs;
    // Installed before the signal is sent, so the message lands in the list. The dialogs object is
    // declared first and therefore outlives these handlers.
    ScopedDialogHandlers scripted(dialogs.Handlers());
    emit list->itemClicked(entry);
    EXPECT_EQ(dialogs.messages, QStringList{M("Section not found.")});
}
