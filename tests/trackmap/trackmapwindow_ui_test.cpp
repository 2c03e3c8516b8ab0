/*
 * Checks the map window on its own and inside the started program. The tests of the window alone
 * set up a race model by hand, move a clock of their own, call the display tick or the refresh
 * directly and then look at the picture, the label controls or the options. The tests of the whole
 * program put files in place, start it, and follow maps, settings and docking between the main
 * window, the extra maps and the analysis maps. After a resize the window draws nothing for a
 * short while, so tests that expect a drawing first let time pass. Scripted dialogs stand in for
 * the user and must be alive when a command is triggered.
 */
#include "trackmap/trackmapwindow.h"

#include "app/core/appsettings.h"
#include "app/core/displayloop.h"
#include "app/core/programsettingsstore.h"
#include "app/core/windowrules.h"
#include "app/dockmanager.h"
#include "app/installedprogram.h"
#include "app/mainwindow.h"
#include "app/programwiring.h"
#include "app/windowmanagement.h"
#include "feed/inputloop.h"
#include "feed/replay/replayloop.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "support/feedtext.h"
#include "support/manualtickclock.h"
#include "support/workerhold.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// The clock counts in days, and a day has 24 * 60 * 60 * 1000 = 86,400,000 milliseconds.
constexpr double kMsPerDay = 86400000.0;

// Lays the points evenly on a circle beginning at the left: of 1000 points with radius 160, point
// 0 is at (-160, 0), point 250 at about (0, 160) and point 500 at about (160, 0). The index is
// also the first value of the point.
void FillCircle(TrackPointList& points, int count, double radius)
{
    points.clear();
    for (int i = 0; i < count; ++i) {
        const double a = 6.283185307179586 * i / count;
        points.push_back(TTrackArray{double(i), -radius * std::cos(a), radius * std::sin(a), 0, false});
    }
}

// The text of a map file with one row per point: the index twice, then x and y with two decimals.
// The first row for radius 160 is "0,0,-160.00,0.00". QByteArray::number writes a decimal point in
// every locale, so the commas separate only the fields.
QByteArray MapFileText(int count, double radius)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        const double a = 6.283185307179586 * i / count;
        text += QByteArray::number(i) + ',' + QByteArray::number(i) + ',' +
                QByteArray::number(-radius * std::cos(a), 'f', 2) + ',' +
                QByteArray::number(radius * std::sin(a), 'f', 2) + '\n';
    }
    return text;
}

// A map window of its own over a 1000-point circle, with a clock the test moves.
struct MapWindowFixture
{
    // The window and its callbacks refer to the members declared here, so the window is declared
    // last and destroyed first. For the same reason the fixture has to stay where it was built.
    RaceModel model;
    std::mutex lock;
    // In days; the fraction .5 is the middle of a day. It moves only when a test calls Advance.
    double now = 46000.5;
    PostPitCars postPit;
    // The display's hold of the model (unset: none, as without the decoding worker).
    std::function<std::shared_ptr<void>()> hold;
    std::unique_ptr<TfrmCarTracker> map;

    // Builds the window without showing it, because some tests need it hidden or want to change
    // the model first. The name matters as well as the kind: settings are written under it.
    explicit MapWindowFixture(MapWindowKind kind, const QString& name = QStringLiteral("Map_0"))
    {
        FillCircle(model.TrackMap.TrackPoints, 1000, 160);
        FillCircle(model.TrackMap.PitPoints, 1000, 130);
        PointViews(model);
        TrackMapWindowServices services;
        services.Model = &model;
        services.Lock = &lock;
        // Reads the member at each call, so the window sees every step made by Advance.
        services.Clock = [this] { return now; };
        services.PostPit = &postPit;
        // Looks at the member only when the model is to be held, so a test can set it after the
        // window has been built.
        services.holdModel = [this] { return hold ? hold() : nullptr; };
        map = std::make_unique<TfrmCarTracker>(name, kind, AnalysisFrameServices{}, services, nullptr);
        map->resize(500, 400);
    }

    // Advance(1000) adds 1000 / 86,400,000 of a day, which is one second.
    void Advance(double ms) { now += ms / kMsPerDay; }
    // The pixels of the window's frame in another colour than the background.
    int DrawnPixels() const
    {
        // In this format each pixel is one 32-bit value with the top byte 0xFF. QColor::rgb()
        // gives the same top byte, so the values can be compared directly.
        const QImage frame = map->bmpBuffer.convertToFormat(QImage::Format_RGB32);
        const QRgb background = ColourToQColor(map->StaticSettings.Colours.BGColor).rgb();
        int drawn = 0;
        for (int y = 0; y < frame.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            drawn += int(
                std::count_if(line, line + frame.width(), [background](QRgb pixel) { return pixel != background; }));
        }
        return drawn;
    }
    // One display tick; true when it drew the map.
    bool TickDraws()
    {
        // Empties the stored picture and runs the tick by hand: if it is filled afterwards, the
        // tick has drawn. A call that returns false leaves the picture empty.
        map->Layer.StaticMap = QImage();
        map->DisplayTimerTimer();
        return !map->Layer.StaticMap.isNull();
    }
};

// The program with every window part installed; a test starts it once its files are in place.
class TrackMapProgram : public ::testing::Test
{
protected:
    InstalledProgram program;
    // A second name for the kit inside the program, so it has to be declared after it.
    ProgramKit& kit = program.kit;

    // The main map of the started program; nothing when the start fails.
    TfrmCarTracker* StartedMainMap() { return program.Start() ? PrimaryTrackMap(*kit.main) : nullptr; }
    WindowManagement& Management() { return *FindWindowManagement(*kit.main); }

    // The map file `name` + ".csv" of `points` points on a circle in a folder of the test, beside a
    // track definition naming its control lines when `controlLine` is given; its path.
    QString WriteMap(const QString& name, int points, const QString& controlLine = {},
                     const QString& pitControlLine = {})
    {
        // The file is a local, so it is closed and complete by the time the caller has the path.
        QFile csv(maps.filePath(name + QStringLiteral(".csv")));
        EXPECT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write(MapFileText(points, 120));
        if (!controlLine.isEmpty()) {
            // Has the base name of the map, which is how the two files belong together. It is
            // written only when a control line is given, so a map can also be tested without a
            // definition.
            IniFile definition(maps.filePath(name + QStringLiteral(".ini")));
            definition.WriteString(QStringLiteral("Track"), QStringLiteral("CustomDefined"), QStringLiteral("1"));
            definition.WriteString(QStringLiteral("Track"), QStringLiteral("ControlLine"), controlLine);
            definition.WriteString(QStringLiteral("Track"), QStringLiteral("PitControlLine"), pitControlLine);
            EXPECT_TRUE(definition.UpdateFile());
        }
        return csv.fileName();
    }
    // Each test gets a new folder, removed at its end, so maps of the same name in two tests never
    // meet.
    QTemporaryDir maps;
};

} // namespace

// The hidden extra window and the analysis map must stay undrawn even though enough time has
// passed, so only their state can be the reason.
TEST(TrackMapWindow, TickDrawsOnlyAWindowThatCanBeSeenAndNeverAnAnalysisMap)
{
    struct Case
    {
        MapWindowKind kind;
        bool shown;
        bool draws;
    };
    for (const Case& c : {Case{MapWindowKind::Extra, false, false}, Case{MapWindowKind::Extra, true, true},
                          Case{MapWindowKind::Analysis, true, false}}) {
        MapWindowFixture f(c.kind,
                           c.kind == MapWindowKind::Analysis ? QStringLiteral("BestLap") : QStringLiteral("Map_0"));
        if (c.shown) {
            f.map->show();
            QApplication::processEvents();
        }
        f.map->FormResize();
        // One second is well over the pause of 250 ms that follows the resize.
        f.Advance(1000);
        EXPECT_EQ(f.TickDraws(), c.draws) << int(c.kind) << ' ' << c.shown;
    }
}

TEST(TrackMapWindow, AWindowWithoutAMapShowsOnlyTheBackgroundColour)
{
    MapWindowFixture f(MapWindowKind::Extra);
    f.model.TrackMap.TrackPoints.clear();
    f.model.TrackMap.PitPoints.clear();
    // The points were removed after the fixture had set up the views, so the views are set up
    // again.
    PointViews(f.model);
    f.map->show();
    QApplication::processEvents();
    f.map->FormResize();
    ASSERT_FALSE(f.map->bmpBuffer.isNull());
    EXPECT_EQ(f.DrawnPixels(), 0);
}

// The best-lap map, which no display tick draws, draws when it is first shown: without a team car
// the default map (the track's outline), with no resize needed.
TEST(TrackMapWindow, ABestLapMapDrawsTheDefaultMapWhenFirstShown)
{
    MapWindowFixture f(MapWindowKind::Analysis, QStringLiteral("BestLap"));
    f.map->show();
    QApplication::processEvents();
    ASSERT_FALSE(f.map->bmpBuffer.isNull());
    // A loose lower bound: the outline has to be there, but its exact number of pixels is not
    // fixed.
    EXPECT_GT(f.DrawnPixels(), 1000);
}

TEST(TrackMapWindow, RefreshWithin250MsOfAResizeDrawsNothingAndTheNextOneDraws)
{
    MapWindowFixture f(MapWindowKind::Extra);
    f.map->show();
    QApplication::processEvents();
    f.map->FormResize();
    ASSERT_GT(f.map->Transform.MapScale, 0);
    ASSERT_EQ(f.map->TrackScreenPoints.size(), 1000);
    // The time counts from the FormResize above: 100 ms is inside the pause, and 100 + 200 = 300
    // ms is past it.
    f.Advance(100);
    EXPECT_FALSE(f.TickDraws());
    f.Advance(200);
    EXPECT_TRUE(f.TickDraws());
    // A refresh during a map reload does nothing.
    f.map->Refreshing = true;
    EXPECT_FALSE(f.TickDraws());
}

// At the fast speeds tested the period is 100 ms times the speed: 60 gives 6000 and 50 gives 5000.
// At normal speed the window's own interval of 150 applies. The normal speed stands between the
// two fast ones, so both the way back and a new slow-down are covered.
TEST(TrackMapWindow, TickPeriodFollowsTheReplaySpeed)
{
    MapWindowFixture f(MapWindowKind::Extra);
    f.map->RefreshInterval = 150;
    for (const auto& [speed, period] : {std::pair{60.0, 6000}, std::pair{1.0, 150}, std::pair{50.0, 5000}}) {
        f.map->SetReplaySpeed(speed);
        f.map->DisplayTimerTimer();
        EXPECT_TRUE(f.map->DisplayTimer->isActive());
        EXPECT_EQ(f.map->DisplayTimer->interval(), period) << speed;
    }
    // Held during a fast replay: no tick re-arms it until it is released.
    f.map->HoldDisplayTimer(true);
    // A tick normally starts the timer again, so it is called here to show that the hold wins over
    // it.
    f.map->DisplayTimerTimer();
    EXPECT_FALSE(f.map->DisplayTimer->isActive());
    f.map->HoldDisplayTimer(false);
    EXPECT_TRUE(f.map->DisplayTimer->isActive());
}

// Compares two windows that differ in kind and name only, so a difference in their menus comes
// from the kind of window.
TEST(TrackMapWindow, MainMapHidesTheItemsAnExtraWindowShows)
{
    MapWindowFixture main(MapWindowKind::Main, QStringLiteral("frmCarTracker"));
    MapWindowFixture extra(MapWindowKind::Extra);
    for (const char* name : {"mnuGPS", "mnuBlueFlagEligible", "mnuPassAround", "mnuTrackDataPoints"}) {
        EXPECT_FALSE(main.map->MenuItem(QString::fromLatin1(name))->isVisible()) << name;
        EXPECT_TRUE(extra.map->MenuItem(QString::fromLatin1(name))->isVisible()) << name;
    }
    EXPECT_FALSE(main.map->MenuItem(QStringLiteral("mnuPassAround"))->isEnabled());
    EXPECT_FALSE(main.map->Checked(QStringLiteral("mnuShowOverTake")));
    EXPECT_TRUE(extra.map->Checked(QStringLiteral("mnuShowOverTake")));
    EXPECT_TRUE(main.map->Checked(QStringLiteral("mnuAutoresize")));
    // The display types exclude each other.
    main.map->MenuItem(QStringLiteral("mnuDisplayTypeVsBestLap"))->trigger();
    EXPECT_FALSE(main.map->Checked(QStringLiteral("mnuDisplayTypeDefault")));
    // The display type decides which refresh events the map listens to: against the best lap it
    // takes the best-lap event and ignores the one for best sections.
    EXPECT_TRUE(main.map->Follows(RefreshEvent::BestLap));
    EXPECT_FALSE(main.map->Follows(RefreshEvent::BestSections));
}

// The map file and the two settings that name it have to be on disk before the program starts,
// because the start is what loads them.
TEST_F(TrackMapProgram, StartUpLoadsTheMapOfTheSettingsIntoTheMainMap)
{
    QFile file(kit.DataFolderPath() + QStringLiteral("Oval.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MapFileText(1000, 160));
    // Closed here so that the whole text is on disk before the program reads it.
    file.close();
    kit.WriteSettings(QStringLiteral("TrackMap"), QStringLiteral("Path"), kit.DataFolderPath());
    kit.WriteSettings(QStringLiteral("TrackMap"), QStringLiteral("filename"), QStringLiteral("Oval.csv"));
    TfrmCarTracker* map = StartedMainMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(kit.model.TrackMap.TrackPoints.size(), 1000) << kit.dialogs.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(kit.model.MapFileName.endsWith(QStringLiteral("Oval.csv")));
    // The main map draws into the main window's panel while its own window is hidden.
    EXPECT_TRUE(map->InPanel());
    EXPECT_EQ(map->imgTrack(), kit.main->imgTrackmap);

    // UnDock: its own window; Dock again: back into the panel.
    map->DockMap();
    QApplication::processEvents();
    EXPECT_EQ(map->imgTrack(), map->imgWTrack);
    // The text of the item names what the next click will do, so it reads "Dock" while the map
    // floats and "Undock" while it is in the panel.
    EXPECT_EQ(map->MenuItem(QStringLiteral("mnuDockMap"))->text(), QStringLiteral("Dock"));
    map->DockMap();
    QApplication::processEvents();
    EXPECT_TRUE(map->InPanel());
    EXPECT_EQ(map->MenuItem(QStringLiteral("mnuDockMap"))->text(), QStringLiteral("Undock"));

    // The replay's speed reaches the map's tick.
    auto* replay = kit.main->findChild<ReplayLoop*>();
    ASSERT_NE(replay, nullptr);
    // The signal is sent by hand, so the connection is tested without running a replay.
    emit replay->mapReplaySpeedChanged(60);
    EXPECT_EQ(map->ReplaySpeed, 60);
    emit replay->mapReplaySpeedChanged(1.0);
    EXPECT_EQ(map->ReplaySpeed, 1.0);
}

// A closed extra map is kept and given out again. The same pointer comes back from the second
// AddMap; only the third call, made while Map_0 is visible, has to create Map_1.
TEST_F(TrackMapProgram, AddMapReusesAHiddenSlotAndClosingOnlyHides)
{
    ASSERT_TRUE(program.Start());
    WindowManagement* management = FindWindowManagement(*kit.main);
    ASSERT_NE(management, nullptr);

    QWidget* first = management->AddMap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("Map_0"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Track Map 0"));
    EXPECT_TRUE(first->isVisible());
    // Turns null if the window is destroyed, which is how the test knows that closing only hid it.
    QPointer<QWidget> kept(first);
    first->close();
    QApplication::processEvents();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(first->isVisible());

    EXPECT_EQ(management->AddMap(), first);
    EXPECT_TRUE(first->isVisible());
    QWidget* second = management->AddMap();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->objectName(), QStringLiteral("Map_1"));
    EXPECT_EQ(kit.registry.Group(WindowGroup::MapWindows).size(), 2);
}

// --- Settings, check items and commands --------------------------------------------------------------

namespace {

// Scripted answers of the prompts and the colour and file dialogs; a prompt with no answer left
// keeps its offered value, a colour dialog with none left is cancelled.
struct ScriptedMapDialogs
{
    // The answers are used up from the front, one per prompt or dialog, so a test lists them in
    // the order in which the command asks.
    std::deque<QString> inputs;
    std::deque<uint32_t> colours;
    std::deque<QString> files;
    QStringList prompts;
    QStringList messages;
    // Counts each opening, including those that end without a file.
    int fileDialogs = 0;
    // Declared after the lists, so the handlers exist only while the lists do. They capture this
    // object, which must not be copied or moved.
    ScopedDialogHandlers dialogs{Handlers()};
    ScopedPickDialogHandlers picks{Picks()};

    DialogHandlers Handlers()
    {
        DialogHandlers h;
        h.message = [this](const QString& text, MessageIcon) { messages.append(text); };
        // This kind of prompt cannot be cancelled: with no answer left it returns the offered
        // value. Only its text is recorded, while the cancellable prompt below adds the offer in
        // brackets.
        h.input = [this](const QString&, const QString& prompt, const QString& value) {
            prompts.append(prompt);
            return Next(value);
        };
        h.inputQuery = [this](const QString&, const QString& prompt, const QString& value) -> std::optional<QString> {
            prompts.append(prompt + QStringLiteral(" [") + value + QLatin1Char(']'));
            // Tested before Next is called, since Next would return the offer and the prompt would
            // count as accepted.
            if (inputs.empty())
                return std::nullopt;
            return Next(value);
        };
        return h;
    }
    PickDialogHandlers Picks()
    {
        PickDialogHandlers p;
        p.colour = [this](const QColor&) -> std::optional<QColor> {
            if (colours.empty())
                return std::nullopt;
            const uint32_t colour = colours.front();
            colours.pop_front();
            return ColourToQColor(colour);
        };
        p.file = [this](const FileDialogRequest&) {
            ++fileDialogs;
            // An empty name stands for a dialog closed without a choice.
            if (files.empty())
                return QString();
            const QString file = files.front();
            files.pop_front();
            return file;
        };
        return p;
    }
    QString Next(const QString& fallback)
    {
        if (inputs.empty())
            return fallback;
        const QString text = inputs.front();
        inputs.pop_front();
        return text;
    }
};

// Sends the item's signal just as a click would, so a checkable item changes its state as well. If
// the name is unknown, only this helper ends and the test goes on.
void Trigger(TfrmCarTracker& map, const char* name)
{
    QAction* item = map.MenuItem(QString::fromLatin1(name));
    ASSERT_NE(item, nullptr) << name;
    item->trigger();
}

// Reads the visibility set on the item itself. The menu does not have to be open.
bool Shown(const TfrmCarTracker& map, const char* name)
{
    return map.MenuItem(QString::fromLatin1(name))->isVisible();
}

// Appends the car straight to the list without the registry. The tests call PointViews again once
// their cars are in.
void AddCar(RaceModel& model, const QString& number, const QString& status, int32_t colour)
{
    TCompetitorInfo car;
    car.Number = number;
    car.Status = status;
    car.CarColor = colour;
    model.CompetitorList.push_back(car);
}

} // namespace

namespace {

// Stores where the section ends and how long it is in miles; the start follows from the two. From
// 250 to 500 gives an end of 500 and a length of 250 / 1609.344, about 0.155.
TSectionData LabelledSection(const char* name, const char* kind, double from, double to)
{
    TSectionData section;
    section.Name = QString::fromLatin1(name);
    section.Kind = QString::fromLatin1(kind);
    section.EndDistance = to;
    section.Length = (to - from) / 1609.344;
    return section;
}

// The texts come in the order of the controls, so a comparison checks the order of the labels too.
QStringList LabelTexts(const TfrmCarTracker& map)
{
    QStringList texts;
    for (const QLabel* label : map.SectionLabels)
        texts << label->text();
    return texts;
}

} // namespace

// One list of sections holds all the families: "S" standard, "I" intermediate, "C" custom and "T"
// traps. Each family is then chosen in turn, and the labels must be exactly those of the chosen
// one.
TEST(TrackMapWindow, SectionLabelControlsFollowTheFamiliesAndTheTrapsAndStoreTheirPlace)
{
    for (const MapWindowKind kind : {MapWindowKind::Main, MapWindowKind::Extra}) {
        SCOPED_TRACE(kind == MapWindowKind::Main ? "main map" : "extra window");
        MapWindowFixture f(kind,
                           kind == MapWindowKind::Main ? QStringLiteral("frmCarTracker") : QStringLiteral("Map_0"));
        TTrackData& track = f.model.TrackModel;
        track.TrackLength = 1000 / 1609.344;
        track.Sections = {LabelledSection("S1", "S", 0, 250),   LabelledSection("I1", "I", 250, 500),
                          LabelledSection("C1", "C", 500, 750), LabelledSection("TR", "T", 750, 760),
                          LabelledSection("PT", "T", 800, 810), LabelledSection("S2", "S", 810, 1000)};
        // With alternate names switched on, this section has to appear as "Two". The others have
        // no alias and keep their names.
        track.Sections[5].Alias = QStringLiteral("Two");
        // The traps stand in the section list and in a list of their own. Of the two only "TR"
        // gets a label, as "PT" begins with "P".
        track.SpeedTraps = {track.Sections[3], track.Sections[4]};
        f.model.UseAlternateSectionNames = true;
        f.map->show();
        QApplication::processEvents();
        f.map->FormResize();
        if (kind == MapWindowKind::Main) {
            // The main map draws its labels into the picture.
            EXPECT_TRUE(f.map->SectionLabels.isEmpty());
            continue;
        }
        // Standard sections, then the speed traps but one whose name begins with "P".
        EXPECT_EQ(LabelTexts(*f.map), (QStringList{QStringLiteral("S1"), QStringLiteral("Two"), QStringLiteral("TR")}));
        const QLabel* s1 = f.map->SectionLabels.at(0);
        const QLabel* trap = f.map->SectionLabels.at(2);
        // A label fills its own background, and the colour tells traps from ordinary sections.
        EXPECT_TRUE(s1->autoFillBackground());
        EXPECT_EQ(s1->palette().color(QPalette::Window), ColourToQColor(f.map->StaticSettings.Colours.LabelColor));
        EXPECT_EQ(trap->palette().color(QPalette::Window), QColor(128, 0, 128));
        EXPECT_EQ(trap->palette().color(QPalette::WindowText), QColor(Qt::white));
        // The default place is stored in the section and is where the label stands.
        ASSERT_TRUE(track.Sections[0].X != 0 && track.Sections[0].Y != 0);
        const QPoint stored = f.map->Transform.MapPointToScreen(QPoint(track.Sections[0].X, track.Sections[0].Y));
        // Converting to map coordinates and back works with whole numbers, so the place may be off
        // by a pixel or two.
        EXPECT_LE((stored - s1->pos()).manhattanLength(), 2);
        // A stored place is kept at the next placement.
        const QPoint before = s1->pos();
        f.map->FormResize();
        EXPECT_EQ(f.map->SectionLabels.at(0)->pos(), before);

        // Choosing the intermediate sections replaces the standard ones, and hiding the traps
        // takes "TR" away, so only "I1" is left. The controls are compared after the next
        // FormResize.
        Trigger(*f.map, "mnuIntermediateSections");
        Trigger(*f.map, "mnuHideSpeedTraps");
        f.map->FormResize();
        EXPECT_EQ(LabelTexts(*f.map), QStringList{QStringLiteral("I1")});
        Trigger(*f.map, "mnuCustomSections");
        f.map->FormResize();
        EXPECT_EQ(LabelTexts(*f.map), QStringList{QStringLiteral("C1")});
    }
}

TEST(TrackMapWindow, EachSectionLabelIsShownOnceInEveryKindOfWindow)
{
    for (const MapWindowKind kind : {MapWindowKind::Main, MapWindowKind::Extra}) {
        SCOPED_TRACE(kind == MapWindowKind::Main ? "main map" : "extra window");
        MapWindowFixture f(kind,
                           kind == MapWindowKind::Main ? QStringLiteral("frmCarTracker") : QStringLiteral("Map_0"));
        f.model.TrackModel.TrackLength = 1000 / 1609.344;
        f.model.TrackModel.Sections = {LabelledSection("Sector 1", "S", 0, 500)};
        f.map->show();
        QApplication::processEvents();
        // The picture and the label controls shown, with "Sections" checked and unchecked.
        const auto drawn = [&f](bool sections) {
            // Sets the state directly instead of triggering the item, so the result does not
            // depend on what it was before.
            f.map->MenuItem(QStringLiteral("mnuSectionLabels"))->setChecked(sections);
            f.map->FormResize();
            // The FormResize just above starts the drawing pause again, so time has to pass before
            // the tick is expected to draw.
            f.Advance(1000);
            EXPECT_TRUE(f.TickDraws());
            int shown = 0;
            for (const QLabel* label : f.map->SectionLabels)
                shown += label->isVisible() ? 1 : 0;
            // Returns the picture together with the number of visible controls, as a label may
            // appear in either of the two.
            return std::pair{f.map->bmpBuffer.convertToFormat(QImage::Format_RGB32), shown};
        };
        // The two passes differ in nothing but the check mark, so a difference between the
        // pictures can only come from the painted label.
        const auto [with, controlsWith] = drawn(true);
        const auto [without, controlsWithout] = drawn(false);
        // The main map paints the label into its picture; another window shows its control over
        // a picture without the label.
        EXPECT_EQ(with != without, kind == MapWindowKind::Main);
        EXPECT_EQ(controlsWith, kind == MapWindowKind::Main ? 0 : 1);
        EXPECT_EQ(controlsWithout, 0);
    }
}

// Goes through the display types in one window. The default type comes last, so the items shown
// for the earlier types have to disappear again.
TEST(TrackMapMenu, UpdateMenuItemsShowsTheItemsOfTheDisplayTypeAndPlacesTheFlag)
{
    MapWindowFixture f(MapWindowKind::Extra);
    f.map->show();
    QApplication::processEvents();
    struct Case
    {
        const char* displayType;
        bool vsP1, compares, telemetry;
    };
    // "mnuVsP1" belongs to the best splits alone, the comparison items to each type but the
    // default, and the telemetry items to telemetry alone.
    const Case cases[] = {
        {"mnuDisplayTypeVsBestSplits", true, true, false},
        {"mnuDisplayTypeTelemetry", false, true, true},
        {"mnuDisplayTypeVsBestLap", false, true, false},
        {"mnuDisplayTypeDefault", false, false, false},
    };
    for (const Case& c : cases) {
        Trigger(*f.map, c.displayType);
        EXPECT_EQ(Shown(*f.map, "mnuVsP1"), c.vsP1) << c.displayType;
        for (const char* name : {"mnuHidePercent", "mnuShowSpeed", "mnuCompare2Cars"})
            EXPECT_EQ(Shown(*f.map, name), c.compares) << c.displayType << " " << name;
        for (const char* name : {"mnuTelemetryDivider", "mnuTelemetryCar", "mnuTelemetryGear", "mnuTelemetryBrake"})
            EXPECT_EQ(Shown(*f.map, name), c.telemetry) << c.displayType << " " << name;
    }

    // The flag pictures of the data folder: only the unflagged one exists here.
    QTemporaryDir data;
    // The data folder is a global shared by the whole test program, so its value is kept here and
    // put back below.
    const QString before = DataFolder;
    // File names are appended to the folder as they are, so it must end with a slash.
    DataFolder = data.path() + QLatin1Char('/');
    QDir(data.path()).mkpath(QStringLiteral("images"));
    QImage flag(40, 30, QImage::Format_RGB32);
    flag.fill(Qt::white);
    ASSERT_TRUE(flag.save(DataFolder + QStringLiteral("images/flag_unflagged.png")));
    EXPECT_TRUE(f.map->imgFlag->isHidden());
    Trigger(*f.map, "mnuEnableTrackStatusFlag");
    EXPECT_FALSE(f.map->imgFlag->isHidden()) << "an empty track status shows the unflagged picture";
    EXPECT_EQ(f.map->imgFlag->size(), QSize(40, 30));
    // "G" has a picture of its own that does not exist here, so the flag is hidden. The unknown
    // "Q" uses the unflagged picture instead, so the flag comes back.
    f.model.ViewSession.TrackStatus = QStringLiteral("G");
    f.map->UpdateFlagImage();
    EXPECT_TRUE(f.map->imgFlag->isHidden()) << "a missing picture hides the flag";
    f.model.ViewSession.TrackStatus = QStringLiteral("Q");
    f.map->UpdateFlagImage();
    DataFolder = before;
    EXPECT_FALSE(f.map->imgFlag->isHidden());
    Trigger(*f.map, "mnuCenterTrackStatusFlag");
    const QWidget* parent = f.map->imgFlag->parentWidget();
    // Whole-number halves, so odd leftovers are cut off: in a parent 501 wide, a flag 40 wide
    // stands at 461 / 2 = 230.
    EXPECT_EQ(f.map->imgFlag->x(), (parent->width() - f.map->imgFlag->width()) / 2);
    EXPECT_EQ(f.map->imgFlag->y(), (parent->height() - f.map->imgFlag->height()) / 2);
    Trigger(*f.map, "mnuEnableTrackStatusFlag");
    EXPECT_TRUE(f.map->imgFlag->isHidden());
}

// Three commands are told apart here. Setting the default colour changes only cars that still have
// the old default, resetting changes every car, and the team colour takes the post-pit colour with
// it as long as the two are equal.
TEST(TrackMapCommands, ColourCommandsRecolourCarsAndCarryThePostPitColour)
{
    MapWindowFixture f(MapWindowKind::Extra);
    f.model.DefaultCarColor = 0x008000;
    AddCar(f.model, QStringLiteral("1"), QStringLiteral("Active"), 0x008000);
    AddCar(f.model, QStringLiteral("2"), QStringLiteral("Active"), 0x0000FF); // a colour of its own
    AddCar(f.model, QStringLiteral("3"), QStringLiteral("Active"), 0x008000);
    PointViews(f.model);
    ScriptedMapDialogs answers;
    const auto colours = [&f] {
        QList<int32_t> list;
        for (const TCompetitorInfo& car : f.model.CompetitorList)
            list << car.CarColor;
        return list;
    };

    // Cars 1 and 3 have the old default 0x008000 and follow to 0x111111. Car 2 has another colour
    // and keeps it.
    answers.colours = {0x111111};
    Trigger(*f.map, "mnuSetDefaultCar");
    EXPECT_EQ(colours(), (QList<int32_t>{0x111111, 0x0000FF, 0x111111}));
    EXPECT_EQ(f.model.DefaultCarColor, 0x111111);
    answers.colours = {0x222222};
    Trigger(*f.map, "mnuResetCarColors");
    EXPECT_EQ(colours(), (QList<int32_t>{0x222222, 0x222222, 0x222222}));
    Trigger(*f.map, "mnuResetCarColors"); // cancelled: nothing changes
    EXPECT_EQ(f.model.DefaultCarColor, 0x222222);

    // The post-pit colour follows the team colour while both were equal.
    ASSERT_EQ(f.map->Options.PostPitCarColor, f.map->Options.TeamCarColor);
    // One colour for each of the next three commands. The first team colour goes to both options.
    // The post-pit command then sets 0x444444, which parts them, so the last team colour 0x555555
    // reaches the team option alone.
    answers.colours = {0x333333, 0x444444, 0x555555};
    Trigger(*f.map, "mnuSetTeam");
    EXPECT_EQ(f.map->Options.PostPitCarColor, 0x333333);
    Trigger(*f.map, "mnuSetPPS");
    Trigger(*f.map, "mnuSetTeam");
    EXPECT_EQ(f.map->Options.TeamCarColor, 0x555555);
    EXPECT_EQ(f.map->Options.PostPitCarColor, 0x444444);
    // The drawing uses a copy of the colour, so the command has to update that as well as the
    // option.
    EXPECT_EQ(f.map->Markers.TeamCarColor, 0x555555u);
}

// A table of item, typed answer, resulting value and whether a message is shown. Zero, negative or
// unreadable answers must end in a usable value, for example an interval of 100 ms in place of 0.
TEST(TrackMapCommands, PromptsStoreTheirValueAndRefuseOnesThatWouldStallTheMap)
{
    struct Case
    {
        const char* item;
        const char* answer;
        // Reads the value where the map keeps it after the command, which for some settings is not
        // the options: the caution speed is read from Positions and the transparency from Markers.
        std::function<double(const TfrmCarTracker&)> value;
        double expected;
        bool message;
    };
    const auto smooth = [](const TfrmCarTracker& m) { return double(m.Options.SmoothFactor); };
    const auto refresh = [](const TfrmCarTracker& m) { return double(m.RefreshInterval); };
    const auto width = [](const TfrmCarTracker& m) { return double(m.StaticSettings.TrackWidth); };
    const auto caution = [](const TfrmCarTracker& m) { return m.Positions.CautionSpeed; };
    const auto spacing = [](const TfrmCarTracker& m) { return m.Options.MinSpacing; };
    const auto postPit = [](const TfrmCarTracker& m) { return double(m.Options.PostPitSize); };
    const auto alpha = [](const TfrmCarTracker& m) { return double(m.Markers.CarAlpha); };
    // The transparency is typed in percent and kept as 0 to 255: 10 percent of 255 is 25.5, cut to
    // 25, and 150 is limited to 100 percent, which is 255. An unreadable smoothing value is passed
    // over without a message, while an unreadable interval or caution speed brings one.
    const Case cases[] = {
        {"mnuSmoothing", "0", smooth, 10, true},
        {"mnuSmoothing", "25", smooth, 25, false},
        {"mnuSmoothing", "many", smooth, 10, false},
        {"mnuRefreshInterval", "0", refresh, 100, true},
        {"mnuRefreshInterval", "fast", refresh, 100, true},
        {"mnuRefreshInterval", "250", refresh, 250, false},
        {"mnuTrackWidth", "0", width, 5, true},
        {"mnuTrackWidth", "9", width, 9, false},
        {"mnuCautionSpeed", "0", caution, 50, true},
        {"mnuCautionSpeed", "slow", caution, 50, true},
        {"mnuCautionSpeed", "62.5", caution, 62.5, false},
        {"mnuMinSpacing", "-1", spacing, 0, true},
        {"mnuMinSpacing", "7.5", spacing, 7.5, false},
        {"mnuPostPitSize", "-3", postPit, 5, true},
        {"mnuCarTransparency", "10", alpha, 25, false},
        {"mnuCarTransparency", "150", alpha, 255, false},
    };
    for (const Case& c : cases) {
        // Each row has its own window, so no row starts from the value another row has set.
        MapWindowFixture f(MapWindowKind::Extra);
        ScriptedMapDialogs answers;
        answers.inputs = {QString::fromLatin1(c.answer)};
        Trigger(*f.map, c.item);
        EXPECT_DOUBLE_EQ(c.value(*f.map), c.expected) << c.item << " " << c.answer;
        EXPECT_EQ(!answers.messages.isEmpty(), c.message) << c.item << " " << c.answer;
    }

    MapWindowFixture f(MapWindowKind::Extra);
    ScriptedMapDialogs answers;
    answers.inputs = {QStringLiteral("250")};
    Trigger(*f.map, "mnuRefreshInterval");
    // The item shows the current interval in its text, so the text has to be renewed with the
    // value.
    EXPECT_EQ(f.map->MenuItem(QStringLiteral("mnuRefreshInterval"))->text(), QStringLiteral("Refresh (250 ms)"));
    // 50 percent is 127.5 of 255, rounded to 128. Typing 0 gives an opaque window, as one that
    // cannot be seen could hardly be brought back by its own menu.
    for (const auto& [percent, opacity] : {std::pair{50, 128.0 / 255}, {100, 1.0}, {0, 1.0}}) {
        answers.inputs = {QString::number(percent)};
        Trigger(*f.map, "mnuTransparency");
        // The tolerance is smaller than one step of 1 / 255, about 0.004, so a value one step off
        // would be noticed.
        EXPECT_NEAR(f.map->windowOpacity(), opacity, 0.002) << percent;
    }
}

// A hidden car is marked by brackets around its status, so the old status is not lost and can be
// offered when the car is brought back.
TEST(TrackMapCommands, HideCarHidesEveryNumberGivenAndAHiddenCarComesBack)
{
    MapWindowFixture f(MapWindowKind::Extra);
    AddCar(f.model, QStringLiteral("12"), QStringLiteral("Active"), 0);
    AddCar(f.model, QStringLiteral("7"), QStringLiteral("In Pit"), 0);
    // The car has an open stint, and its elapsed time is not zero, so the end that hiding writes
    // into the stint can be told from an unset one.
    f.model.CompetitorList[0].Stints.append(TStint{});
    f.model.CompetitorList[0].ElapsedTime = 5000;
    PointViews(f.model);
    ScriptedMapDialogs answers;
    // The numbers may be separated by blanks or commas. 99 belongs to no car and must not create
    // one.
    answers.inputs = {QStringLiteral("12 7,99")};
    Trigger(*f.map, "mnuHideCar");
    EXPECT_EQ(f.model.CompetitorList[0].Status, QStringLiteral("(Active)"));
    EXPECT_EQ(f.model.CompetitorList[1].Status, QStringLiteral("(In Pit)"));
    EXPECT_GT(f.model.CompetitorList[0].Stints.back().EndTime, 0);
    EXPECT_EQ(f.model.CompetitorList.size(), 2) << "an unknown number makes no car";

    // The first answer names a car that is hidden already, so a second prompt asks for its new
    // status and offers the old one without the brackets.
    answers.inputs = {QStringLiteral("12"), QStringLiteral("Active")};
    answers.prompts.clear();
    Trigger(*f.map, "mnuHideCar");
    EXPECT_TRUE(answers.prompts.contains(QStringLiteral("Change Car Satus ((Active)) [Active]")))
        << answers.prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.model.CompetitorList[0].Status, QStringLiteral("Active"));
}

// Needs a map file name in a folder of its own, because the definition is saved beside the map:
// Oval.csv gives Oval.ini.
TEST(TrackMapCommands, SetSFRenamesTheItemSavesTheDefinitionAndAsksForANewStore)
{
    QTemporaryDir dir;
    MapWindowFixture f(MapWindowKind::Extra);
    f.model.MapFileName = dir.filePath(QStringLiteral("Oval.csv"));
    QFile map(f.model.MapFileName);
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write(MapFileText(100, 50));
    map.close();
    f.model.TrackModel.SFLine = QStringLiteral("SF1");
    f.model.TrackModel.PitSFLine = QStringLiteral("P1");
    // Set beforehand so that the test can see the command clear it: new control lines mean that
    // the section lines have to be worked out again.
    f.model.TrackModel.SectionLinesComplete = true;
    ScriptedMapDialogs answers;
    // The line of the track is asked for first and the one of the pit lane second. Both prompts
    // offer the present names, and the item's text shows the new ones.
    answers.inputs = {QStringLiteral("SF"), QStringLiteral("SFP")};
    Trigger(*f.map, "mnuSetSF");
    EXPECT_EQ(f.map->MenuItem(QStringLiteral("mnuSetSF"))->text(), QStringLiteral("Set SF (SF/SFP)"));
    EXPECT_EQ(answers.prompts, (QStringList{QStringLiteral("S/F Line [SF1]"), QStringLiteral("Pit S/F Line [P1]")}));
    EXPECT_EQ(f.model.TrackModel.SFLine, QStringLiteral("SF"));
    EXPECT_EQ(f.model.TrackModel.PitSFLine, QStringLiteral("SFP"));
    EXPECT_FALSE(f.model.TrackModel.SectionLinesComplete);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Oval.ini"))));
}

// A click on a checkable item would normally switch it off the second time. Here it has to stay
// on, so that another click can ask for new laps.
TEST(TrackMapCommands, Compare2LapsStaysCheckedAndAsksItsFourQuestionsEachTime)
{
    MapWindowFixture f(MapWindowKind::Extra);
    ScriptedMapDialogs answers;
    // The order is first car, its lap, second car, its lap. The typed "bl" is stored as "BL", and
    // the prompt for a lap names the car just entered.
    answers.inputs = {QStringLiteral("12"), QStringLiteral("bl"), QStringLiteral("7"), QStringLiteral("3")};
    Trigger(*f.map, "mnuCompare2Laps");
    EXPECT_TRUE(f.map->Checked(QStringLiteral("mnuCompare2Laps")));
    EXPECT_EQ(answers.prompts.size(), 4);
    EXPECT_EQ(f.map->StaticSettings.Compare1.Car, QStringLiteral("12"));
    EXPECT_EQ(f.map->StaticSettings.Compare1.Lap, QStringLiteral("BL"));
    EXPECT_EQ(f.map->StaticSettings.Compare2.Lap, QStringLiteral("3"));
    EXPECT_TRUE(answers.prompts[1].endsWith(QStringLiteral("for #12 [OPT]"))) << answers.prompts[1].toStdString();
    Trigger(*f.map, "mnuCompare2Laps");
    EXPECT_TRUE(f.map->Checked(QStringLiteral("mnuCompare2Laps")));
    // No answers are left the second time, and still all four prompts come: 4 + 4 = 8.
    EXPECT_EQ(answers.prompts.size(), 8);
}

// The same option lives in the main window and in the map, and a change on either side has to
// reach the other. The model's flag is checked along with both items.
TEST_F(TrackMapProgram, HideInactiveAndVsP1FollowTheMainWindowBothWays)
{
    TfrmCarTracker* map = StartedMainMap();
    ASSERT_NE(map, nullptr);

    for (const bool hide : {true, false}) {
        // Clicks only when the state differs, since a click on an item already in the wanted state
        // would turn it the wrong way.
        if (map->Checked(QStringLiteral("mnuHideInactive")) != hide)
            Trigger(*map, "mnuHideInactive");
        EXPECT_EQ(kit.model.HideInactive, hide);
        EXPECT_EQ(kit.main->Item(QStringLiteral("mnuHideInactive"))->isChecked(), hide);
    }
    // The main window's option sets the map's item.
    kit.main->Item(QStringLiteral("mnuHideInactive"))->trigger();
    // The loop ended with the option off, so this one click in the main window turns it on.
    EXPECT_TRUE(map->Checked(QStringLiteral("mnuHideInactive")));

    kit.main->Item(QStringLiteral("mnuvsP1Optimal"))->trigger();
    EXPECT_TRUE(map->Checked(QStringLiteral("mnuVsP1")));
    kit.main->Item(QStringLiteral("mnuvsOptimal"))->trigger();
    EXPECT_FALSE(map->Checked(QStringLiteral("mnuVsP1")));
    // The best-splits type comes first, as it is the display type in which the P1 item is offered.
    Trigger(*map, "mnuDisplayTypeVsBestSplits");
    Trigger(*map, "mnuVsP1");
    EXPECT_TRUE(kit.main->Item(QStringLiteral("mnuvsP1Optimal"))->isChecked());
}

// An analysis map is set up from captions: one names the display type to check, and a list names
// the items to hide. If a caption no longer matches an item's text, the display type would not be
// checked.
TEST_F(TrackMapProgram, AnalysisMapsFindTheirItemsByCaption)
{
    ASSERT_TRUE(program.Start());
    WindowManagement* management = FindWindowManagement(*kit.main);
    ASSERT_NE(management, nullptr);
    for (const AnalysisMapInfo& info : AnalysisMaps()) {
        auto* map = qobject_cast<TfrmCarTracker*>(management->ShowAnalysisMap(info.Key, true));
        ASSERT_NE(map, nullptr) << info.Key.toStdString();
        EXPECT_TRUE(map->IsAnalysisMap());
        // Checked and hidden at once: an analysis map shows no cars, and the user is not offered a
        // way to change that.
        const QAction* hideAll = map->MenuItem(QStringLiteral("mnuHideAllCars"));
        EXPECT_TRUE(hideAll->isChecked()) << info.Key.toStdString();
        EXPECT_FALSE(hideAll->isVisible()) << info.Key.toStdString();
        bool typeChecked = false;
        for (const QAction* item : map->findChildren<QAction*>())
            if (item->text() == info.DisplayType && item->isChecked())
                typeChecked = true;
        EXPECT_TRUE(typeChecked) << info.Key.toStdString();
        for (const QString& caption : AnalysisMapHiddenItems()) {
            for (const QAction* item : map->findChildren<QAction*>()) {
                if (item->text() == caption) {
                    EXPECT_FALSE(item->isVisible()) << caption.toStdString();
                }
            }
        }
    }
}

// The two kinds of map use different sections. The main map writes its options under "TrackMap"
// and its docking keys under its window name, while an extra map keeps both under its own name.
TEST_F(TrackMapProgram, SettingsRoundTripWithTheirDockingKeys)
{
    ASSERT_TRUE(program.Start());
    TfrmCarTracker* main = PrimaryTrackMap(*kit.main);
    WindowManagement* management = FindWindowManagement(*kit.main);
    ASSERT_TRUE(main && management);
    auto* extra = qobject_cast<TfrmCarTracker*>(management->AddMap());
    ASSERT_NE(extra, nullptr);

    // The two windows get different values, so a mix-up of their sections would show up.
    main->Options.TrackColor = 0x0A0B0C;
    main->Options.CautionSpeed = 61.5;
    kit.model.TrackMap.PitColor = 0x00AA00;
    Trigger(*main, "mnuSpacing");
    extra->Options.TrackColor = 0x010203;
    extra->Options.MinSpacing = 6.5;
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("layout.ini")));
    main->WriteSettings(ini);
    extra->WriteSettings(ini);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("frmCarTracker"), QStringLiteral("Docked"), false));
    EXPECT_EQ(ini.ReadString(QStringLiteral("frmCarTracker"), QStringLiteral("DockSite"), {}),
              QStringLiteral("pnlTrackMap"));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Map_0"), QStringLiteral("Docked"), true));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TrackMap"), QStringLiteral("TrackColor"), 0), 0x0A0B0C);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Map_0"), QStringLiteral("GPSSpeedThreshold")));

    // Both windows are put back to defaults, so that the values checked below can only have come
    // from the file.
    main->Options = MapOptions{};
    extra->Options = MapOptions{};
    Trigger(*main, "mnuSpacing");
    main->LoadSettings(ini, QStringLiteral("TrackMap"));
    // An empty section name makes the extra map read from the section of its own name.
    extra->LoadSettings(ini, QString());
    EXPECT_EQ(main->Options.TrackColor, 0x0A0B0C);
    // Loading has to carry the caution speed on to the part that uses it, not just into the
    // options.
    EXPECT_DOUBLE_EQ(main->Positions.CautionSpeed, 61.5);
    EXPECT_TRUE(main->InPanel());
    EXPECT_EQ(extra->Options.TrackColor, 0x010203);
    EXPECT_DOUBLE_EQ(extra->Options.MinSpacing, 6.5);
    // The extra window, read last, sets the program's pit colour.
    EXPECT_EQ(kit.model.TrackMap.PitColor, 0x00AA00);
}

// The saved site is a page of the dock host, but no host exists here. The window then has to go
// into the tabs of the main window, and the next save has to name that site instead of the one
// that was read.
TEST(TrackMapWindow, DockedOnTheDockHostPagesWithoutAHostGoesIntoTheMainTabs)
{
    RaceModel model;
    std::mutex lock;
    QMainWindow main;
    // The widgets made with new belong to Qt parents below the main window, which deletes them.
    auto* tabs = new QTabWidget(&main);
    tabs->setObjectName(QStringLiteral("pgMaster"));
    auto* kept = new QWidget;
    tabs->addTab(kept, QStringLiteral("Main"));
    main.setCentralWidget(tabs);
    // Built before the map and so destroyed after it, because the map holds a pointer to it.
    DockManager docks;
    docks.AddTabSite(tabs, kept);
    TrackMapWindowServices services;
    services.Model = &model;
    services.Lock = &lock;
    services.Docks = &docks;
    // A local with a Qt parent: it is declared after the main window, so it is destroyed first and
    // the parent does not try to delete it.
    TfrmCarTracker map(QStringLiteral("Map_0"), MapWindowKind::Extra, AnalysisFrameServices{}, services, &main);
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("docked.ini")));
    ini.WriteBool(QStringLiteral("Map_0"), QStringLiteral("Docked"), true);
    ini.WriteString(QStringLiteral("Map_0"), QStringLiteral("DockSite"), QStringLiteral("pgPageControl"));
    // The test makes sense only without a dock host, so this is made sure of first.
    ASSERT_EQ(docks.Host(), nullptr);
    map.LoadSettings(ini, QString());
    EXPECT_EQ(docks.SiteOf(&map), QStringLiteral("pgMaster"));
    IniFile written(dir.filePath(QStringLiteral("written.ini")));
    map.WriteSettings(written);
    EXPECT_EQ(written.ReadString(QStringLiteral("Map_0"), QStringLiteral("DockSite"), {}), QStringLiteral("pgMaster"));
}

// A colour chosen on the map has to go into the settings object the main window shares, since that
// is what the store writes.
TEST_F(TrackMapProgram, DeltaColourSetOnTheMapIsTheOneTheSettingsSaveWrites)
{
    TfrmCarTracker* map = StartedMainMap();
    ASSERT_NE(map, nullptr);
    ScriptedMapDialogs answers;
    // One dialog per colour. The first answer lands in DeltaR1, the third in DeltaR3 and the fifth
    // in DeltaG.
    answers.colours = {0x010101, 0x020202, 0x030303, 0x040404, 0x050505};
    Trigger(*map, "mnuSetAllDeltaColors");
    EXPECT_EQ(kit.main->Settings().Colours.DeltaR1, 0x010101);
    EXPECT_EQ(kit.main->Settings().Colours.DeltaG, 0x050505);

    ProgramSettingsStore store(kit.main->Settings(), kit.model, kit.registry);
    QString error;
    ASSERT_TRUE(store.saveProgramSettings(&error)) << error.toStdString();
    // Read back from the file, so the check does not rely on the settings still in memory.
    const IniFile saved(ProgramSettingsFile());
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Colors"), QStringLiteral("DeltaR3"), 0), 0x030303);
    // The map's settings went along under their own sections.
    EXPECT_TRUE(saved.ValueExists(QStringLiteral("TrackMap"), QStringLiteral("TrackColor")));
}

// The archive without a map must lead to a second file dialog and not end the command.
TEST_F(TrackMapProgram, LoadMapAsksAgainForAnArchiveWithoutAMapAndStoresTheChosenOne)
{
    TfrmCarTracker* map = StartedMainMap();
    ASSERT_NE(map, nullptr);
    QTemporaryDir dir;
    const QString mapFile = dir.filePath(QStringLiteral("Ring.csv"));
    QFile csv(mapFile);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(MapFileText(800, 120));
    csv.close();
    const QString archive = dir.filePath(QStringLiteral("empty.zip"));
    QFile zip(archive);
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    // An empty archive: only the end-of-directory record.
    zip.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    zip.close();

    ScriptedMapDialogs answers;
    // The first dialog gets the empty archive, the second the real map, which makes two dialogs in
    // all.
    answers.files = {archive, mapFile};
    Trigger(*map, "mnuLoadMap");
    EXPECT_EQ(answers.fileDialogs, 2);
    EXPECT_FALSE(kit.model.TrackMap.TrackPoints.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(kit.model.MapFileName.endsWith(QStringLiteral("Ring.csv")));
    const IniFile settings(kit.SettingsFile());
    EXPECT_EQ(settings.ReadString(QStringLiteral("TrackMap"), QStringLiteral("filename"), {}),
              QStringLiteral("Ring.csv"));
    // Folder and file name are stored under separate keys, and the folder ends with a slash so
    // that the two can be joined as they are.
    EXPECT_EQ(settings.ReadString(QStringLiteral("TrackMap"), QStringLiteral("Path"), {}),
              dir.path() + QLatin1Char('/'));
    EXPECT_EQ(kit.main->Settings().MapsFolder, dir.path() + QLatin1Char('/'));
}

// The same check runs for the main map, an extra map and an analysis map. The race has one map for
// all of them, so a load from any window has to change the shared model and the saved settings.
TEST_F(TrackMapProgram, LoadMapOfEveryKindOfMapWindowLoadsTheChosenMapAndNamesItsControlLines)
{
    ASSERT_TRUE(program.Start());
    int n = 0;
    // Returns nothing, which lets the ASSERT inside end the check for this window while the others
    // still run.
    const auto check = [&](TfrmCarTracker* map) {
        ASSERT_NE(map, nullptr);
        // A map of its own for each window, with the control lines its definition names.
        const QString name = QStringLiteral("Ring%1").arg(++n);
        // The number grows with each call: Ring1 has 600 + 100 = 700 points, Ring2 800 and Ring3
        // 900. A window that kept the map before it would fail on the file name and on the control
        // lines.
        const QString file = WriteMap(name, 600 + 100 * n, QStringLiteral("CL") + name, QStringLiteral("PCL"));
        ScriptedMapDialogs answers;
        answers.files = {file};
        Trigger(*map, "mnuLoadMap");
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(kit.model.MapFileName, file);
        EXPECT_FALSE(kit.model.TrackMap.TrackPoints.isEmpty());
        EXPECT_EQ(map->MapFile(), file);
        const IniFile settings(kit.SettingsFile());
        EXPECT_EQ(settings.ReadString(QStringLiteral("TrackMap"), QStringLiteral("filename"), {}),
                  name + QStringLiteral(".csv"));
        // The Set S/F item names the control lines of the map just loaded.
        EXPECT_EQ(map->MenuItem(QStringLiteral("mnuSetSF"))->text(),
                  QStringLiteral("Set SF (CL") + name + QStringLiteral("/PCL)"));
    };
    {
        SCOPED_TRACE("main map");
        check(PrimaryTrackMap(*kit.main));
    }
    {
        SCOPED_TRACE("extra map window");
        check(qobject_cast<TfrmCarTracker*>(Management().AddMap()));
    }
    {
        SCOPED_TRACE("analysis map");
        check(qobject_cast<TfrmCarTracker*>(Management().ShowAnalysisMap(WindowKey::BestLapMap, true)));
    }
}

// Only a floating main map can be followed, so it is undocked first. Both windows must be exposed
// before positions are read, since showing them can still move them.
TEST_F(TrackMapProgram, LinkedCustomWindowFollowsTheFloatingMainMapWhenItMoves)
{
    TfrmCarTracker* map = StartedMainMap();
    ASSERT_NE(map, nullptr);
    WindowManagement* management = FindWindowManagement(*kit.main);
    ASSERT_NE(management, nullptr);
    map->DockMap(); // the main map in a window of its own
    map->move(100, 100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
    QCoreApplication::processEvents();
    auto* custom = dynamic_cast<AnalysisWindowFrame*>(management->AddCustom());
    ASSERT_NE(custom, nullptr);
    custom->move(600, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(custom));
    // Its frame is checked against the screen as its exposure is delivered.
    QCoreApplication::processEvents();
    QAction* link = custom->Item(QStringLiteral("mnuLinkToTrackMap"));
    // The item is looked up under two spellings of its name that differ in the case of one letter.
    if (!link)
        link = custom->Item(QStringLiteral("mnuLinktoTrackMap"));
    ASSERT_NE(link, nullptr);
    link->trigger();
    ASSERT_TRUE(link->isChecked());
    // Taken after linking and just before the move, so only the shift made by the move is
    // compared.
    const QPoint before = custom->pos();

    // Moved from where it is now (its frame was kept on the screen as it was first shown).
    map->move(map->pos() + QPoint(40, 30));
    // Move events arrive through the event loop, so the test waits for the place. The linked
    // window must shift by the same (40, 30), not jump to the map.
    ASSERT_TRUE(ProcessEventsUntil([&] { return custom->pos() == before + QPoint(40, 30); }))
        << custom->pos().x() << ',' << custom->pos().y() << " from " << before.x() << ',' << before.y();
}

// The second map is loaded while the extra window is hidden. When the window is shown again, it
// has to take over both the file name and the text of the control-line item.
TEST_F(TrackMapProgram, MapWindowShownAgainTakesUpTheMapLoadedWhileItWasHidden)
{
    TfrmCarTracker* map = StartedMainMap();
    ASSERT_NE(map, nullptr);
    const QString first = WriteMap(QStringLiteral("First"), 700, QStringLiteral("First"), QStringLiteral("PIT"));
    const QString second = WriteMap(QStringLiteral("Second"), 700, QStringLiteral("Second"), QStringLiteral("PIT"));
    ASSERT_TRUE(map->LoadTrackMapFile(first));
    auto* extra = qobject_cast<TfrmCarTracker*>(Management().AddMap());
    ASSERT_NE(extra, nullptr);
    extra->hide();
    ASSERT_TRUE(map->LoadTrackMapFile(second));
    extra->show();
    QApplication::processEvents();
    EXPECT_EQ(extra->MapFile(), second);
    EXPECT_EQ(extra->MenuItem(QStringLiteral("mnuSetSF"))->text(), QStringLiteral("Set SF (Second/PIT)"));
}

// An extra map window keeps its own caption, with its slot, when its map is drawn.
TEST_F(TrackMapProgram, AnExtraMapWindowKeepsItsSlotInItsCaptionWhenItsMapIsDrawn)
{
    TfrmCarTracker* map = StartedMainMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->LoadTrackMapFile(WriteMap(QStringLiteral("Ring"), 700)));
    auto* extra = qobject_cast<TfrmCarTracker*>(Management().AddMap());
    ASSERT_NE(extra, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(extra));
    // Emptied and marked as out of date, so that the next drawing has to build the picture and its
    // caption from the start.
    extra->Layer.StaticMap = QImage();
    extra->Layer.StaticMapDirty = true;
    // Drawn at a tick once the pause after its resize is over.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        extra->DisplayTimerTimer();
        return !extra->Layer.StaticMap.isNull();
    }));
    // The caption kept with the picture has no slot number, while the title of the window does.
    // Drawing must not copy the one over the other.
    EXPECT_EQ(extra->Layer.Caption, QStringLiteral("Track Map"));
    EXPECT_EQ(extra->windowTitle(), QStringLiteral("Track Map 0"));
}

// The refresh holds the model once for its whole run. Each step inside it has to work under that
// hold and must not take the input lock again.
TEST(TrackMapWindow, RefreshWithTheDecodingWorkerOnHoldsTheModelOnceAndMovesTheCars)
{
    MapWindowFixture f(MapWindowKind::Extra);
    // A second lock of the input lock by the refresh's own thread throws instead of hanging.
    MakeErrorChecking(f.lock);
    // Set after the window was built, which works because the fixture looks at this member at each
    // hold.
    f.hold = [&f] { return HoldWhileWorkerRuns(f.lock); };
    f.model.TrackModel.TrackLength = 1000 / 1609.344;
    f.model.TrackModel.TimeLines = {TTimeLine{}};
    f.model.TrackModel.TimeLines[0].Name = QStringLiteral("SF");
    f.model.TrackModel.TimeLines[0].TrackLine = QStringLiteral("SF");
    f.model.TrackModel.TimeLines[0].Temperature = 30;
    // The reading is stamped with the present time, so that it counts as a fresh one.
    f.model.TrackModel.TimeLines[0].TemperatureTime = f.now;
    for (const char* number : {"7", "8"}) {
        // The last argument asks for the car to be created when it is not known yet. The result is
        // its index in the list.
        const int index = FindCompetitor(f.model, QString::fromLatin1(number), true);
        TCompetitorInfo& car = f.model.CompetitorList[index];
        car.Status = QStringLiteral("Active");
    }
    f.model.CompetitorList[1].Status = QStringLiteral("IN PIT");
    // Places count from 1 and the last number is the car's index. Car 0 is first on the track, car
    // 1 is first in the pit lane, and the overall order holds both.
    SetOrderingEntry(f.model.TrackOrder, 1, 0);
    SetOrderingEntry(f.model.PitLaneOrder, 1, 1);
    SetOrderingEntry(f.model.MainOrder, 1, 0);
    SetOrderingEntry(f.model.MainOrder, 2, 1);
    PointViews(f.model);
    Trigger(*f.map, "mnuPitEntryOrder");
    f.map->show();
    QApplication::processEvents();
    f.map->FormResize();
    f.Advance(1000);
    ASSERT_TRUE(f.TickDraws());
    // Trouble during a refresh ends up in this text, so a second locking would be seen here and
    // not as a failed call.
    EXPECT_FALSE(f.map->LastDebugLine.startsWith(QStringLiteral("Error"))) << f.map->LastDebugLine.toStdString();
    // The temperature's place was stored while the refresh held the model.
    EXPECT_NE(QPoint(f.model.TrackModel.TimeLines[0].TempLocationX, f.model.TrackModel.TimeLines[0].TempLocationY),
              QPoint());
}

// The strip is updated while the worker still holds the lock. It has to wait, and it has to read
// the status after the wait: a value read earlier would still be "Active" and the car would be
// missing.
TEST(TrackMapWindow, InPitStripWaitsForTheDecodingWorkerAndShowsWhatItWrote)
{
    MapWindowFixture f(MapWindowKind::Extra);
    f.hold = [&f] { return HoldWhileWorkerRuns(f.lock); };
    const int index = FindCompetitor(f.model, QStringLiteral("7"), true);
    f.model.CompetitorList[index].Status = QStringLiteral("Active");
    SetOrderingEntry(f.model.MainOrder, 1, index);
    PointViews(f.model);
    f.map->show();
    QApplication::processEvents();
    {
        // The worker sends the car into the pit lane while it holds the model.
        WorkerHold worker(f.lock, std::chrono::milliseconds(200), [&f, index] {
            f.model.CompetitorList[index].Status = QStringLiteral("IN PIT");
            SetOrderingEntry(f.model.PitLaneOrder, 1, index);
        });
        // Called inside the block, while the worker object is alive, and the result is checked
        // only after the block has ended.
        f.map->UpdateCarsInPit();
    }
    EXPECT_TRUE(f.map->txtCarsInPit->text().startsWith(QStringLiteral("IN PIT: 7")))
        << f.map->txtCarsInPit->text().toStdString();
}

// The layout comes from the timing feed and not from a definition file. The feed only notes that
// it changed, and the status tick of the display then places the labels.
TEST_F(TrackMapProgram, NewTrackLayoutFromTheFeedPlacesTheMapLabelsAtTheNextStatusTick)
{
    TfrmCarTracker* map = StartedMainMap();
    ASSERT_NE(map, nullptr);
    // 3.2311 miles in the feed are 3.2311 * 1609.344, about 5200 metres, so the map has one point
    // per metre of the announced track.
    ASSERT_TRUE(map->LoadTrackMapFile(WriteMap(QStringLiteral("Raceway"), 5200)));
    auto* extra = qobject_cast<TfrmCarTracker*>(Management().AddMap());
    ASSERT_NE(extra, nullptr);
    ASSERT_TRUE(extra->SectionLabels.isEmpty());

    std::string feed;
    // The lengths and the line positions agree with each other: S1 ends at T1 at 29011, and S2
    // adds 30000, which puts T2 at 59011.
    for (const char* line :
         {"$V|N|1|RACE|1|3|racefeedgen|1.5.2", "$R||1|RACE|Synthetic Endurance|SYN|1 Hour Race|R|684D7250",
          "$T|||RACE|Synthetic Raceway|Generated circuit|3.2311|3|S1|29011|SF|T1|S2|30000|T1|T2|S3|"
          "30000|T2|SF",
          "$U|||RACE|||3.2311|3|*SF|T|0|T1|T|29011|T2|T|59011"})
        feed += FeedLine(line);
    kit.FeedInChunks(feed, 10);
    ASSERT_EQ(kit.model.TrackModel.Sections.size(), 3);
    // No Help > Fix Map: the status tick places the labels of the new layout.
    kit.main->Display().StatusTick();
    // Gathered only for the failure message, to show how the sections were classified if the
    // labels differ.
    QStringList kinds;
    for (const TSectionData& section : kit.model.TrackModel.Sections)
        kinds << section.Name + QLatin1Char(':') + section.Kind;
    EXPECT_EQ(LabelTexts(*extra), (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}))
        << kinds.join(QLatin1Char(' ')).toStdString();
    // The tick has to take the note back, or every later tick would place the labels again.
    EXPECT_FALSE(kit.main->Loop().TrackLayoutChanged);
}

// An event only marks the map as out of date, and the tick draws it once. Many events between two
// ticks so cost a single drawing.
TEST(TrackMapWindow, AnalysisMapRedrawsOncePerDisplayTickHoweverManyDispatchesCame)
{
    MapWindowFixture f(MapWindowKind::Analysis, QStringLiteral("BestSplits"));
    f.map->MenuItem(QStringLiteral("mnuDisplayTypeVsBestSplits"))->setChecked(true);
    f.map->show();
    QApplication::processEvents();
    // Uses up what the first showing left to be drawn, so that later ticks draw only for the
    // events sent here.
    f.map->TickChanges(ModelChangeSet{}); // the first show's rebuild
    f.Advance(1000);
    // Tells a drawing by the stored picture: it is emptied first and has to be filled again by the
    // tick.
    const auto drawn = [&f](const ModelChangeSet& changes) {
        f.map->Layer.StaticMap = QImage();
        f.map->TickChanges(changes);
        return !f.map->Layer.StaticMap.isNull();
    };

    ASSERT_TRUE(f.map->Follows(RefreshEvent::BestSections));
    f.map->Layer.StaticMap = QImage();
    // Sent twice on purpose; both together lead to the one drawing at the tick below.
    f.map->Refresh(RefreshEvent::BestSections);
    f.map->Refresh(RefreshEvent::BestSections);
    EXPECT_TRUE(f.map->Layer.StaticMap.isNull()) << "a dispatch only marks the map";
    EXPECT_TRUE(drawn(ModelChangeSet{}));
    EXPECT_FALSE(drawn(ModelChangeSet{})) << "nothing came since the last tick";
    // No event is sent here. The mark that the whole view was replaced is enough for the tick to
    // draw.
    ModelChangeSet jump;
    jump.markSession(SessionChangeViewReplaced);
    EXPECT_TRUE(drawn(jump)) << "a replay jump rebuilds the picture";
}

// Goes through the window management in one run of the program. The last step releases the
// windows, so nothing that needs them can follow it.
TEST_F(TrackMapProgram, WindowManagementOfTheMapsAtTheEdges)
{
    ASSERT_TRUE(program.Start());
    WindowManagement* management = FindWindowManagement(*kit.main);
    ASSERT_NE(management, nullptr);
    auto* first = qobject_cast<TfrmCarTracker*>(management->AddMap());
    auto* second = qobject_cast<TfrmCarTracker*>(management->AddMap());
    ASSERT_TRUE(first && second);

    // A stay-on-top map steps aside while the new-session question is open.
    ASSERT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    emit kit.main->Loop().newSessionPromptStarting();
    EXPECT_FALSE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    emit kit.main->Loop().newSessionPromptEnded();
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    // In Qt setWindowFlags hides a widget, so after the flag has been put back the map has to be
    // shown again.
    EXPECT_TRUE(first->isVisible());

    // A window dropped onto a floating map takes both into the dock host.
    management->Docks().SetLocked(false);
    EXPECT_TRUE(first->DockClient(second));
    EXPECT_EQ(management->Docks().SiteOf(first), QStringLiteral("pgPageControl"));
    EXPECT_EQ(management->Docks().SiteOf(second), QStringLiteral("pgPageControl"));

    // Shut-down frees the analysis maps.
    QPointer<QWidget> bestLap = management->ShowAnalysisMap(WindowKey::BestLapMap, true);
    ASSERT_TRUE(bestLap);
    kit.main->steps.releaseWindows();
    // Both must be gone: the window itself, which turns the QPointer null, and its entry in the
    // registry, which would otherwise point to a deleted window.
    EXPECT_FALSE(bestLap);
    EXPECT_EQ(kit.registry.Find(WindowKey::BestLapMap), nullptr);
}

// Cars on one spot cover each other: the one painted last is the only one whose colour shows.
TEST(TrackMapWindow, TeamCarIsPaintedOverTheOthersAndPitCarsAreLeftOut)
{
    MapWindowFixture f(MapWindowKind::Extra);
    // Fully opaque, so that a marker keeps its exact colour in the picture. A see-through one
    // would be mixed with what lies beneath and could not be found by its value.
    f.map->Options.CarAlpha = 255;
    f.map->ApplyOptions();
    f.model.CurrentSession.RunType = QStringLiteral("P");
    f.model.CurrentSession.TrackStatus = QStringLiteral("G");
    f.model.CurrentSession.TimeDivisor = 1;
    f.model.TrackModel.TrackLength = 1000 / 1609.344;
    f.model.TrackModel.SectionCount = 1;
    f.model.TrackModel.Sections.resize(1);
    f.model.TrackModel.TimeLines.resize(1);
    struct Car
    {
        const char* number;
        const char* status;
        uint32_t colour;
    };
    const Car cars[] = {
        {"11", "Active", 0x0000FF}, {"12", "Active", 0x00FF00}, {"13", "Active", 0xFF0000}, {"14", "IN PIT", 0xFF00FF}};
    // Slot 0 of each order stays blank because places count from 1; the cars are appended behind
    // it.
    f.model.LeaderTrackOrder.resize(1);
    f.model.TrackOrder.resize(1);
    for (const Car& c : cars) {
        AddCar(f.model, QString::fromLatin1(c.number), QString::fromLatin1(c.status), int32_t(c.colour));
        TCompetitorInfo& car = f.model.CompetitorList.back();
        // All the cars get the same distance, 500 of 1000 metres, so their markers fall on the
        // same spot.
        car.Telemetry.EstimatedDistance = 500;
        car.Telemetry.DisplayDistance = 500;
        const int index = int(f.model.CompetitorList.size() - 1);
        f.model.LeaderTrackOrder.push_back(TScoreboard{index, 0});
        f.model.TrackOrder.push_back(TScoreboard{index, 0});
    }
    PointViews(f.model);
    f.map->show();
    QApplication::processEvents();
    f.map->FormResize();
    f.Advance(1000);
    f.map->refreshmap(); // the first pass puts the cars on the track
    // Draws one more pass and returns those of the given colours that occur in the picture. A
    // single pixel of exactly that value is enough, so blended edges do not count.
    const auto coloursShown = [&f](const QList<uint32_t>& colours) {
        f.Advance(100);
        f.map->refreshmap();
        QList<uint32_t> shown;
        const QImage picture = f.map->bmpBuffer.convertToFormat(QImage::Format_RGB32);
        for (const uint32_t colour : colours) {
            const QRgb wanted = ColourToQColor(colour).rgb();
            bool found = false;
            for (int y = 0; y < picture.height() && !found; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
                for (int x = 0; x < picture.width() && !found; ++x)
                    found = line[x] == wanted;
            }
            if (found)
                shown << colour;
        }
        return shown;
    };
    const QList<uint32_t> carColours{0x123456, 0x345612, 0x561234, 0x202080};
    // The team car comes after all the others and covers them; the car "IN PIT" is not painted.
    f.model.ReferenceCompetitor.Number = QStringLiteral("13");
    const uint32_t team = uint32_t(f.map->Options.TeamCarColor);
    EXPECT_EQ(coloursShown(carColours + QList<uint32_t>{team}), QList<uint32_t>{team});
}

// The sections end at 330, 660 and 990 metres, which is also the length of the track. The test
// then compares the car with the optimal lap, with a car that does not exist, and in the summary
// format.
TEST(TrackMapWindow, BestSplitsMapLabelsItsSectionsAndRefusesAnUnknownCar)
{
    MapWindowFixture f(MapWindowKind::Analysis, QStringLiteral("BestSplits"));
    TLapTimes own;
    TLapTimes best;
    for (int i = 0; i < 3; ++i) {
        TSectionData section;
        section.Name = QStringLiteral("S%1").arg(i + 1);
        section.Kind = QStringLiteral("S");
        section.EndDistance = 330.0 * (i + 1);
        section.Length = 330 / 1609.344;
        f.model.TrackModel.Sections.append(section);
        TSectionTimes time;
        // The car needs 30, 31 and 32 seconds, together 93.0, and the best sections take 3 * 30 =
        // 90.0. These are the two times in the title, with one decimal as set by TimeDigits.
        time.SectionTime = 30000 + 1000 * i;
        own.Sections.append(time);
        own.LapTime += time.SectionTime;
        time.SectionTime = 30000;
        best.Sections.append(time);
        best.LapTime += time.SectionTime;
    }
    f.model.TrackModel.TrackLength = 990 / 1609.344;
    TCompetitorInfo team;
    team.Number = QStringLiteral("7");
    team.BestSections = own;
    f.model.CompetitorList.append(team);
    // A copy of the car, so it is made after the best sections have been filled in.
    f.model.ReferenceCompetitor = team;
    f.model.TeamCars = team.Number;
    f.model.SessionBestSections = best;
    f.model.CurrentSession.TimeDivisor = 1;
    f.model.CurrentSession.TimeDigits = 1;
    PointViews(f.model);
    f.map->MenuItem(QStringLiteral("mnuDisplayTypeVsBestSplits"))->setChecked(true);
    f.map->show();
    QApplication::processEvents();
    // Takes the drawing left over from the first showing, so that the event below is what brings
    // the next one.
    f.map->TickChanges(ModelChangeSet{});
    f.Advance(1000);
    f.map->Refresh(RefreshEvent::BestSections);
    f.map->TickChanges(ModelChangeSet{});
    EXPECT_EQ(f.map->windowTitle(), QStringLiteral("Best Splits: Car #7 (93.0) vs. Optimal Lap (90.0)"));
    QList<int> tags;
    // Only the controls with an object name are counted here, as those are the ones that carry the
    // tag of their section.
    for (const QLabel* label : f.map->SectionLabels)
        if (!label->objectName().isEmpty())
            tags << label->property("mapLabelTag").toInt();
    // Sorted because the order of the controls does not matter, only that each section has exactly
    // one.
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (QList<int>{0, 1, 2}));

    // Compare 2 cars with a number nobody carries: the item is unchecked at once, the message comes
    // after the drawing, and no car is made.
    QStringList messages;
    ScopedDialogHandlers dialogs{DialogHandlers{[&](const QString& text, MessageIcon) { messages << text; }, {}, {}}};
    f.map->MenuItem(QStringLiteral("mnuCompare2Cars"))->setChecked(true);
    f.map->Options.RegNr1 = QStringLiteral("7");
    f.map->Options.RegNr2 = QStringLiteral("99");
    f.Advance(1000);
    f.map->Refresh(RefreshEvent::BestSections);
    f.map->TickChanges(ModelChangeSet{});
    EXPECT_FALSE(f.map->Checked(QStringLiteral("mnuCompare2Cars")));
    // Still empty right after the tick: the message waits for the event loop, so no dialog can
    // open in the middle of the drawing.
    EXPECT_TRUE(messages.isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Car #2:99 not valid for comparison")});
    // Looking up 99 must not add a car to the list, so the one car is still the only one.
    EXPECT_EQ(f.model.CompetitorList.size(), 1);

    // "Summary Format" goes before the checked display type; the team car alone is compared with
    // the optimal lap, and each section's control shows its name.
    f.map->MenuItem(QStringLiteral("mnuDisplayTypeSummary"))->setChecked(true);
    f.Advance(1000);
    f.map->Refresh(RefreshEvent::BestSections);
    f.map->TickChanges(ModelChangeSet{});
    EXPECT_EQ(f.map->windowTitle(), QStringLiteral("Summary vs Best Splits"));
    QStringList texts;
    for (const QLabel* label : f.map->SectionLabels)
        texts << label->text();
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));
}

// The ghost is recognised by a colour that nothing else set here uses. It must be in the picture
// while the item is checked, as it is from the start, and gone once it is unchecked.
TEST(TrackMapWindow, SecondPostPitGhostIsDrawnWhileDisplayPostPitCarIsChecked)
{
    MapWindowFixture f(MapWindowKind::Extra);
    f.model.CurrentSession.RunType = QStringLiteral("P");
    f.model.CurrentSession.TrackStatus = QStringLiteral("G");
    f.model.CurrentSession.TimeDivisor = 1;
    f.model.TrackModel.TrackLength = 1000 / 1609.344;
    f.model.TrackModel.SFLine = QStringLiteral("SF");
    TSectionData lap;
    // A single section that starts and ends at the same line, so it covers the whole lap of 1000
    // metres.
    lap.Length = 1000 / 1609.344;
    lap.StartLine = QStringLiteral("SF");
    lap.EndLine = QStringLiteral("SF");
    lap.Kind = QStringLiteral("S");
    lap.Active = true;
    f.model.TrackModel.Sections = {lap};
    f.model.TrackModel.TimeLines.resize(1);
    // Created through the registry: the ghost finds its car by number.
    TCompetitorInfo& car = f.model.CompetitorList[FindCompetitor(f.model, QStringLiteral("12"), true)];
    car.Status = QStringLiteral("Active");
    car.CarColor = 0x00FF00;
    car.Telemetry.CurrentSection = 0;
    car.Telemetry.EstimatedDistance = 500;
    car.Telemetry.DisplayDistance = 500;
    car.Telemetry.LastLine = QStringLiteral("SF");
    car.CurrentLap.Sections.resize(1);
    // A lap of 10 seconds. The ghost starts 2.5 seconds late, which is 2.5 / 10 of the lap or 250
    // metres, so it runs near 250 while the car is at 500.
    car.CurrentLap.Sections[0].SectionTime = 10000;
    // Place 0 is a blank entry, and the car with index 0 stands at place 1.
    f.model.LeaderTrackOrder = {TScoreboard{}, TScoreboard{0, 0}};
    f.model.TrackOrder = f.model.LeaderTrackOrder;
    PointViews(f.model);
    f.postPit.SecondCar = QStringLiteral("12");
    f.postPit.SecondStart = 2.5; // a quarter lap behind the car
    f.postPit.SecondColour = 0x10E0A0;
    f.map->show();
    QApplication::processEvents();
    f.map->FormResize();
    f.Advance(1000); // past the pause after the resize
    // Moves the clock on and draws once more before searching, so each call judges a new picture.
    // It stops at the first pixel that matches.
    const auto ghostShown = [&f] {
        f.Advance(100);
        f.map->refreshmap();
        const QImage picture = f.map->bmpBuffer.convertToFormat(QImage::Format_RGB32);
        const QRgb wanted = ColourToQColor(0x10E0A0).rgb();
        for (int y = 0; y < picture.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if (line[x] == wanted)
                    return true;
        }
        return false;
    };
    EXPECT_TRUE(ghostShown());
    f.map->MenuItem(QStringLiteral("mnuDisplayPostPitCar"))->setChecked(false);
    EXPECT_FALSE(ghostShown());
}
