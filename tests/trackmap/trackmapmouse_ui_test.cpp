/*
 * Drives a shown map window with simulated mouse, key and dialog input and checks what comes of it
 * in the window, the race model and the ini file beside the map. A test builds the window over a
 * generated circle, sets the labels or options it needs, shows it, and then presses, moves and
 * releases on the map picture or on a label control. Prompts are answered from scripted lists that
 * also record what was asked. Places are compared with a tolerance of a few pixels wherever they
 * pass through whole map or screen coordinates.
 */
#include "trackmap/trackmapwindow.h"

#include "model/racemodel.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"

#include "support/scopeddatafolder.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace {

// Spreads the points evenly over one turn, starting at the leftmost point. With 1000 points and
// radius 160, point 0 lies at (-160, 0) and point 250, a quarter turn on, at about (0, 160). The
// first value of a point is its index, so on a 1000-metre track there is one point for each metre
// and an index can be used as a distance.
void FillEditedCircle(TrackPointList& points, int count, double radius)
{
    points.clear();
    for (int i = 0; i < count; ++i) {
        const double a = 6.283185307179586 * i / count;
        points.push_back(TTrackArray{double(i), -radius * std::cos(a), radius * std::sin(a), 0, false});
    }
}

// A shown map window over a 1000-metre circle whose map file lies in a folder of its own, so the
// track definition can be saved beside it.
struct EditedMap
{
    // The window gets plain pointers to the model and the lock. Members are destroyed in reverse
    // order, so the window, declared last, goes before everything it points to.
    RaceModel model;
    std::mutex lock;
    QTemporaryDir dir;
    std::unique_ptr<TfrmCarTracker> map;

    // Fills the model before the window is created. The pit circle has as many points as the track
    // but a radius of 130 instead of 160, so it lies inside the track.
    explicit EditedMap(MapWindowKind kind = MapWindowKind::Extra)
    {
        FillEditedCircle(model.TrackMap.TrackPoints, 1000, 160);
        FillEditedCircle(model.TrackMap.PitPoints, 1000, 130);
        model.TrackModel.TrackLengthMetres = 1000;
        // The same length in miles: 1000 / 1609.344 is about 0.6214. Both fields have to describe
        // one track.
        model.TrackModel.TrackLength = 1000 / 1609.344;
        model.MapFileName = dir.filePath(QStringLiteral("Oval.csv"));
        QFile file(model.MapFileName);
        if (file.open(QIODevice::WriteOnly))
            file.write("0,0,-160,0\n1,1,-160,1\n");
        PointViews(model);
        TrackMapWindowServices services;
        services.Model = &model;
        services.Lock = &lock;
        const QString name = kind == MapWindowKind::Main ? QStringLiteral("frmCarTracker") : QStringLiteral("Map_0");
        map = std::make_unique<TfrmCarTracker>(name, kind, AnalysisFrameServices{}, services, nullptr);
        map->resize(500, 400);
    }

    // Set labels, sections and menu checks that the first layout should see before calling this.
    // The events of showing the window are handled first, so the explicit FormResize works with
    // the final size of the picture.
    void Show()
    {
        map->show();
        QApplication::processEvents();
        map->FormResize();
    }
    QLabel* Image() const { return map->imgWTrack; }
    // Opens the ini file anew for each call, so the answer is what has reached the disk and not
    // what the window remembers. A missing file or key reads as 0.
    int Saved(const QString& section, const char* key) const
    {
        return IniFile(dir.filePath(QStringLiteral("Oval.ini"))).ReadInteger(section, QString::fromLatin1(key), 0);
    }
};

// Sends the press alone, so that a test can look at the window while the button is still held.
void PressAt(QWidget* widget, QPoint at, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseEvent(QTest::MousePress, widget, button, keys, at);
}

// A move names no button, since in Qt no button causes a move event.
void MoveTo(QWidget* widget, QPoint at, Qt::KeyboardModifiers keys = {})
{
    QTest::mouseEvent(QTest::MouseMove, widget, Qt::NoButton, keys, at);
}

void ReleaseAt(QWidget* widget, QPoint at, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseEvent(QTest::MouseRelease, widget, button, keys, at);
}

// Does the whole drag in a single move. Both points are in the coordinates of the widget, and the
// release repeats the same point even when the widget itself has travelled with the drag, so the
// release must not add the distance a second time.
void DragOn(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {},
            Qt::MouseButton button = Qt::LeftButton)
{
    PressAt(widget, from, keys, button);
    MoveTo(widget, to, keys);
    ReleaseAt(widget, to, keys, button);
}

// A flag picture of that width, 30 pixels high, as a PNG file's bytes.
QByteArray FlagPng(int width)
{
    // The width is what tells one picture from another: a test gives each flag its own width and
    // reads the width of the control to learn which file was loaded.
    QImage picture(width, 30, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The tolerance holds for each axis by itself. With 2 pixels, (10, 10) and (12, 8) are near, while
// (10, 10) and (13, 10) are not.
bool Near(QPoint a, QPoint b, int pixels)
{
    return std::abs(a.x() - b.x()) <= pixels && std::abs(a.y() - b.y()) <= pixels;
}

// Scripted answers of the custom-label prompts: an input with no answer left is cancelled (an input
// box then keeps its offered value); the questions are answered from their own list (No when it is empty).
struct LabelPromptScript
{
    std::deque<QString> inputs;
    std::deque<bool> questions;
    // Left unset, this is handed back as an empty answer to the font dialog.
    std::optional<QFont> font;
    QStringList prompts;
    QStringList messages;
    // The handlers capture this object, so it must not be copied or moved while they are
    // installed. Declared after the lists, they are installed once the lists exist and are
    // destroyed before them.
    ScopedDialogHandlers dialogs{Handlers()};
    ScopedPickDialogHandlers picks{Picks()};

    DialogHandlers Handlers()
    {
        DialogHandlers h;
        h.message = [this](const QString& text, MessageIcon) { messages.append(text); };
        // The input boxes of the map go through the cancellable prompt; out of answers it is cancelled.
        h.inputQuery = [this](const QString& caption, const QString& prompt,
                              const QString& value) -> std::optional<QString> {
            // The prompt is recorded before an answer is looked for, so a cancelled prompt is in
            // the list too. An entry reads like "Custom Label 1|Label [1]", with the offered value
            // in brackets.
            prompts.append(caption + QLatin1Char('|') + prompt + QStringLiteral(" [") + value + QLatin1Char(']'));
            if (inputs.empty())
                return std::nullopt;
            const QString text = inputs.front();
            inputs.pop_front();
            return text;
        };
        h.question = [this](const QString&, const QString&) {
            // The list is tested first because front() on an empty deque is undefined.
            const bool yes = !questions.empty() && questions.front();
            if (!questions.empty())
                questions.pop_front();
            return yes;
        };
        return h;
    }
    PickDialogHandlers Picks()
    {
        PickDialogHandlers p;
        p.font = [this](const QFont&) { return font; };
        return p;
    }
};

QStringList CaptionsOf(const TfrmCarTracker& map)
{
    QStringList captions;
    for (const TLabelLocations& label : map.Definition.CustomLabels)
        captions << label.Caption;
    return captions;
}

// The coordinates differ from label to label, so a test can tell which one is left after a
// deletion. None has a font of its own.
QList<TLabelLocations> LabelsABC()
{
    return {TLabelLocations{1, 2, QStringLiteral("a"), {}}, TLabelLocations{3, 4, QStringLiteral("b"), {}},
            TLabelLocations{5, 6, QStringLiteral("c"), {}}};
}

// Works on the label at SelectedLabelIndex, which the caller has to set beforehand, by a press on
// the label or directly. A missing item ends only this helper and not the calling test.
void TriggerLabelItem(TfrmCarTracker& map, const char* name)
{
    auto* item = map.mnuCustomLabel->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(item, nullptr) << name;
    item->trigger();
}

} // namespace

// The expected angles are those of cutting angle / 45 to a whole number towards zero, adding one
// step and wrapping at 360. So 45 goes on to 90, 350 gives 7 + 1 = 8 steps or 360, which is 0, -30
// gives 0 + 1 = 1 step or 45, and -50 gives -1 + 1 = 0.
TEST(TrackMapMouse, DoubleClickTurnsTheMapToTheNextMultipleOf45Degrees)
{
    EditedMap f;
    f.Show();
    for (const auto& [angle, turned] :
         {std::pair{30.0, 45.0}, {45.0, 90.0}, {350.0, 0.0}, {-30.0, 45.0}, {-50.0, 0.0}}) {
        f.map->Transform.Angle = angle;
        QTest::mouseDClick(f.Image(), Qt::LeftButton, {}, QPoint(20, 20));
        // One window serves all the angles, so the button is let go before the next one is tried.
        ReleaseAt(f.Image(), QPoint(20, 20));
        EXPECT_EQ(f.map->Transform.Angle, turned) << angle;
    }
}

// The expected angle is a tenth of the vertical move less the horizontal one: 50 pixels to the
// right give -5 degrees, 50 down give +5, and 30 of both cancel out. Each case takes a new window,
// so each starts from the same angle.
TEST(TrackMapMouse, CtrlDragTurnsTheMapATenthOfADegreePerPixel)
{
    for (const auto& [by, angle] : {std::pair{QPoint(50, 0), -5.0}, {QPoint(0, 50), 5.0}, {QPoint(30, 30), 0.0}}) {
        EditedMap f;
        f.Show();
        DragOn(f.Image(), QPoint(100, 100), QPoint(100, 100) + by, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(f.map->Transform.Angle, angle) << by.x() << ',' << by.y();
        EXPECT_FALSE(f.map->MouseEditing.ButtonDown());
    }
}

// The drag goes 50 pixels right and 30 down in every case. The scale change of -0.02 fits (30 -
// 50) / 1000. Panning gives the offset 50 and -30, because map y grows upwards while screen y
// grows downwards. With auto-resize on, none of the gestures may change the transform.
TEST(TrackMapMouse, ScaleAndPanDragsOnlyWithoutAutoResizeAndTheMiddleButtonPans)
{
    struct Case
    {
        bool autoResize;
        Qt::KeyboardModifiers keys;
        Qt::MouseButton button;
        double scaleChange;
        int offsetX, offsetY;
    };
    const Case cases[] = {
        {true, Qt::ShiftModifier, Qt::LeftButton, 0, 0, 0},   {true, Qt::AltModifier, Qt::LeftButton, 0, 0, 0},
        {true, Qt::NoModifier, Qt::MiddleButton, 0, 0, 0},    {false, Qt::ShiftModifier, Qt::LeftButton, -0.02, 0, 0},
        {false, Qt::AltModifier, Qt::LeftButton, 0, 50, -30}, {false, Qt::NoModifier, Qt::MiddleButton, 0, 50, -30},
        {false, Qt::NoModifier, Qt::LeftButton, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EditedMap f;
        f.map->MenuItem(QStringLiteral("mnuAutoresize"))->setChecked(c.autoResize);
        f.Show();
        // With auto-resize off the test chooses the scale itself and lays the map out again, so
        // the drag starts from a known, usable transform.
        if (!c.autoResize) {
            f.map->Transform.MapScale = 0.5;
            f.map->FormResize();
        }
        // A copy, so that only the change made by the drag is compared and the starting offsets do
        // not matter.
        const MapTransform before = f.map->Transform;
        DragOn(f.Image(), QPoint(100, 100), QPoint(150, 130), c.keys, c.button);
        const std::string what =
            std::to_string(c.autoResize) + ' ' + std::to_string(int(c.keys)) + ' ' + std::to_string(int(c.button));
        EXPECT_NEAR(f.map->Transform.MapScale - before.MapScale, c.scaleChange, 1e-12) << what;
        EXPECT_EQ(f.map->Transform.MapOffsetX - before.MapOffsetX, c.offsetX) << what;
        EXPECT_EQ(f.map->Transform.MapOffsetY - before.MapOffsetY, c.offsetY) << what;
    }
}

// A shift press without a move resets the places, while a shift drag changes the scale. The place
// (0, 0) stands for a label that has not been placed yet, so the labels start from other values to
// make the reset visible.
TEST(TrackMapMouse, ShiftClickPlacesEveryTemperatureAndSectionLabelAfresh)
{
    EditedMap f;
    TTimeLine line;
    line.Name = QStringLiteral("T1");
    line.Distance = 250;
    line.TempLocationX = 7;
    line.TempLocationY = 8;
    f.model.TrackModel.TimeLines = {line, line};
    f.model.TrackModel.TimeLines[1].Name = QStringLiteral("T2");
    TSectionData section;
    section.Name = QStringLiteral("S1");
    section.X = 3;
    section.Y = 4;
    f.model.TrackModel.Sections = {section, section};
    f.Show();

    PressAt(f.Image(), QPoint(5, 5), Qt::ShiftModifier);
    ReleaseAt(f.Image(), QPoint(5, 5), Qt::ShiftModifier);
    for (const TTimeLine& each : f.model.TrackModel.TimeLines)
        EXPECT_EQ(QPoint(each.TempLocationX, each.TempLocationY), QPoint()) << each.Name.toStdString();
    for (const TSectionData& each : f.model.TrackModel.Sections)
        EXPECT_EQ(QPoint(each.X, each.Y), QPoint());
}

// The held label must be tracked by the name of its line, and only its two coordinates may be
// written back. Storing a copy of the whole line taken at the press would wipe out the crossing
// that arrives during the drag.
TEST(TrackMapMouse, DraggedTemperatureLabelIsSavedAndACrossingMeanwhileSurvives)
{
    EditedMap f;
    TTimeLine line;
    line.Name = QStringLiteral("T1");
    line.Distance = 250;
    f.model.TrackModel.TimeLines = {line};
    f.Show();
    // The line lies at 250 metres and there is one point per metre, so its label without a stored
    // place is looked for at point 250.
    const QPoint start = f.map->TrackScreenPoints[250];

    // Pressed 2 pixels right and 1 down from the point. The move to (22, 1) is therefore a shift
    // of (20, 0), and the later one to (32, 11) a shift of (30, 10).
    PressAt(f.Image(), start + QPoint(2, 1));
    ASSERT_EQ(f.map->MouseEditing.SelectedTimeLine, QStringLiteral("T1"));
    MoveTo(f.Image(), start + QPoint(22, 1));
    const TTimeLine& stored = f.model.TrackModel.TimeLines[0];
    EXPECT_TRUE(Near(f.map->Transform.MapPointToScreen(QPoint(stored.TempLocationX, stored.TempLocationY)),
                     start + QPoint(20, 0), 2));
    {
        // The decoder records a crossing on the line while the label is held.
        std::lock_guard hold(f.lock);
        // Changed inside a block of its own, so the lock is free again before the next mouse
        // event. A std::mutex must not be locked twice by the same thread.
        TTimeLine& crossed = f.model.TrackModel.TimeLines[0];
        crossed.LastCrossingElapsed = 4321;
        crossed.LastCar = QStringLiteral("7");
        crossed.MissCount = 2;
    }
    MoveTo(f.Image(), start + QPoint(32, 11));
    ReleaseAt(f.Image(), start + QPoint(32, 11));

    const TTimeLine& released = f.model.TrackModel.TimeLines[0];
    EXPECT_EQ(released.LastCrossingElapsed, 4321);
    EXPECT_EQ(released.LastCar, QStringLiteral("7"));
    EXPECT_EQ(released.MissCount, 2);
    EXPECT_TRUE(Near(f.map->Transform.MapPointToScreen(QPoint(released.TempLocationX, released.TempLocationY)),
                     start + QPoint(30, 10), 3));
    EXPECT_TRUE(f.map->MouseEditing.SelectedTimeLine.isEmpty());
    // The ini section is named after the time line.
    EXPECT_EQ(f.Saved(QStringLiteral("T1"), "TempLocation_X"), released.TempLocationX);
    EXPECT_EQ(f.Saved(QStringLiteral("T1"), "TempLocation_Y"), released.TempLocationY);
}

// The section runs from 0 to 500 metres. Its label is dragged from (2, 2) to (42, 27), a shift of
// (40, 25), and the target is worked out before the drag because the control moves with it.
TEST(TrackMapMouse, DraggedSectionLabelKeepsItsPlaceAtTheNextPlacement)
{
    EditedMap f;
    TSectionData section;
    section.Name = QStringLiteral("S1");
    section.Kind = QStringLiteral("S");
    section.EndDistance = 500;
    section.Length = 500 / 1609.344;
    f.model.TrackModel.Sections = {section};
    f.Show();
    ASSERT_EQ(f.map->SectionLabels.size(), 1);
    QLabel* label = f.map->SectionLabels[0];
    const QPoint dropped = label->pos() + QPoint(40, 25);

    DragOn(label, QPoint(2, 2), QPoint(42, 27));
    const TSectionData& moved = f.model.TrackModel.Sections[0];
    EXPECT_NE(QPoint(moved.X, moved.Y), QPoint());
    // The control is taken from the list again after the drop, as the labels may have been built
    // anew.
    ASSERT_EQ(f.map->SectionLabels.size(), 1);
    EXPECT_TRUE(Near(f.map->SectionLabels[0]->pos(), dropped, 1))
        << f.map->SectionLabels[0]->x() << ',' << f.map->SectionLabels[0]->y();
    // Another layout has to use the stored place and must not fall back to the default one.
    f.map->FormResize();
    EXPECT_TRUE(Near(f.map->SectionLabels[0]->pos(), dropped, 1));
    EXPECT_EQ(f.Saved(QStringLiteral("S1"), "X"), moved.X);
    EXPECT_EQ(f.Saved(QStringLiteral("S1"), "Y"), moved.Y);
}

// What is stored is the middle of the label in map coordinates, not its top left corner. The drag
// from (3, 3) to (33, -17) shifts it by (30, -20), and the negative y lies outside the label, as
// it may once a button is held.
TEST(TrackMapMouse, DraggedCustomLabelStoresItsCentre)
{
    EditedMap f(MapWindowKind::Main);
    f.map->Definition.CustomLabels = {TLabelLocations{0, 0, QStringLiteral("Pits"), {}}};
    f.Show();
    ASSERT_EQ(f.map->CustomLabelControls.size(), 1);
    const QLabel* label = f.map->CustomLabelControls[0];
    const QPoint centre = label->geometry().center();

    DragOn(f.map->CustomLabelControls[0], QPoint(3, 3), QPoint(33, -17));
    const TLabelLocations& moved = f.map->Definition.CustomLabels[0];
    EXPECT_TRUE(Near(f.map->Transform.MapPointToScreen(QPoint(moved.X, moved.Y)), centre + QPoint(30, -20), 2));
    ASSERT_EQ(f.map->CustomLabelControls.size(), 1);
    EXPECT_TRUE(Near(f.map->CustomLabelControls[0]->geometry().center(), centre + QPoint(30, -20), 2));
    EXPECT_EQ(f.Saved(QStringLiteral("CustomLabel_0"), "X"), moved.X);
}

// The flag's place is kept in window pixels, not in map coordinates, so no conversion rounds it
// and the comparison is exact. The value -1 in both drag fields means that no drag is going on.
TEST(TrackMapMouse, FlagPictureIsDraggedAndKeepsItsPlaceForTheSettings)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.Write(QStringLiteral("images/flag_unflagged.png"), FlagPng(40)));
    EditedMap f;
    f.Show();
    f.map->MenuItem(QStringLiteral("mnuEnableTrackStatusFlag"))->trigger();
    ASSERT_FALSE(f.map->imgFlag->isHidden());
    const QPoint before = f.map->imgFlag->pos();

    DragOn(f.map->imgFlag, QPoint(5, 5), QPoint(25, 15));
    EXPECT_EQ(f.map->imgFlag->pos(), before + QPoint(20, 10));
    EXPECT_EQ(QPoint(f.map->Options.FlagLeft, f.map->Options.FlagTop), before + QPoint(20, 10));
    EXPECT_EQ(QPoint(f.map->FlagDragX, f.map->FlagDragY), QPoint(-1, -1));
}

// "K" and "C" share the checkered picture, and both an empty status and the unknown "Q" fall back
// to the unflagged one.
TEST(TrackMapMouse, FlagPictureFollowsTheTrackStatus)
{
    ScopedDataFolder data;
    const std::pair<const char*, int> pictures[] = {{"checker", 11}, {"green", 12},  {"red", 13},
                                                    {"white", 14},   {"yellow", 15}, {"unflagged", 16}};
    for (const auto& [name, width] : pictures)
        ASSERT_TRUE(
            data.Write(QStringLiteral("images/flag_") + QLatin1String(name) + QStringLiteral(".png"), FlagPng(width)));
    EditedMap f;
    f.Show();
    f.map->MenuItem(QStringLiteral("mnuEnableTrackStatusFlag"))->trigger();
    for (const auto& [status, width] :
         {std::pair{"K", 11}, {"C", 11}, {"G", 12}, {"R", 13}, {"W", 14}, {"Y", 15}, {"", 16}, {"Q", 16}}) {
        f.model.ViewSession.TrackStatus = QString::fromLatin1(status);
        f.map->UpdateFlagImage();
        EXPECT_FALSE(f.map->imgFlag->isHidden()) << status;
        EXPECT_EQ(f.map->imgFlag->width(), width) << status;
    }
}

// Each key press must leave its item in the opposite state, whatever the default is, so each case
// reads the state first. Control+S does the same with and without Shift.
TEST(TrackMapMouse, KeysOfTheMapImageInvertChecksOrClickTheirItems)
{
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers keys;
        const char* item;
    };
    const Case cases[] = {
        {Qt::Key_G, Qt::ControlModifier | Qt::AltModifier, "mnuGPSAllCars"},
        {Qt::Key_G, Qt::AltModifier, "mnuGPS"},
        {Qt::Key_T, Qt::AltModifier, "mnuHighlightTeamCars"},
        {Qt::Key_S, Qt::ControlModifier, "mnuSideBySide"},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "mnuSideBySide"},
    };
    for (const Case& c : cases) {
        EditedMap f;
        f.Show();
        f.Image()->setFocus();
        const bool was = f.map->Checked(QString::fromLatin1(c.item));
        QTest::keyClick(f.Image(), c.key, c.keys);
        EXPECT_EQ(f.map->Checked(QString::fromLatin1(c.item)), !was) << c.item;
    }
    EditedMap f;
    f.Show();
    // Has no answers, so the prompt opened by the key is recorded and then cancelled.
    LabelPromptScript script;
    QTest::keyClick(f.Image(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(script.prompts, QStringList{QStringLiteral("Hide Competitor|Hide Competitor []")});
}

// The offered caption is the number the new label will have, counted on from the labels already
// there.
TEST(TrackMapCustomLabels, AddCustomAsksTheCountAndEachCaption)
{
    EditedMap f(MapWindowKind::Main);
    f.Show();
    LabelPromptScript script;
    script.inputs = {QStringLiteral("0")};
    f.map->MenuItem(QStringLiteral("mnuAddCustom"))->trigger();
    EXPECT_TRUE(f.map->Definition.CustomLabels.isEmpty());
    EXPECT_EQ(script.prompts, QStringList{QStringLiteral("Add Custom Labels|Number of labels to add (0+) [1]")});

    // "x" is not a number, so the offered count of 1 is used and one caption is asked for.
    script.inputs = {QStringLiteral("x"), QStringLiteral("First")};
    f.map->MenuItem(QStringLiteral("mnuAddCustom"))->trigger();
    EXPECT_EQ(CaptionsOf(*f.map), QStringList{QStringLiteral("First")});
    EXPECT_EQ(script.prompts.last(), QStringLiteral("Custom Label 1|Label [1]"));
    EXPECT_EQ(f.map->Definition.CustomLabels[0].Font, f.map->Options.CustomFont);

    // More than 100 labels at once are refused with a message, and the single label stays.
    script.inputs = {QStringLiteral("101")};
    f.map->MenuItem(QStringLiteral("mnuAddCustom"))->trigger();
    EXPECT_EQ(f.map->Definition.CustomLabels.size(), 1);
    EXPECT_EQ(script.messages.size(), 1);

    script.inputs = {QStringLiteral("2"), QStringLiteral("B")}; // the third caption keeps its offer
    f.map->MenuItem(QStringLiteral("mnuAddCustom"))->trigger();
    EXPECT_EQ(CaptionsOf(*f.map), (QStringList{QStringLiteral("First"), QStringLiteral("B"), QStringLiteral("3")}));
    EXPECT_EQ(f.map->CustomLabelControls.size(), 3);
}

// Answering No leads to the question for a count. Going from 3 to 5 asks for two captions: "d" is
// given, and the fifth label keeps its offer "5". A lower count cuts labels off at the end, so 1
// leaves only "a".
TEST(TrackMapCustomLabels, ClearCustomLabelsDeletesAllOrSetsTheCount)
{
    EditedMap f(MapWindowKind::Main);
    f.map->Definition.CustomLabels = LabelsABC();
    f.Show();
    LabelPromptScript script;
    script.questions = {false};
    script.inputs = {QStringLiteral("5"), QStringLiteral("d")};
    f.map->MenuItem(QStringLiteral("mnuClearCustomLabels"))->trigger();
    EXPECT_EQ(CaptionsOf(*f.map), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                               QStringLiteral("d"), QStringLiteral("5")}));
    EXPECT_EQ(script.prompts.first(), QStringLiteral("Set Number of Custom Labels|Enter number of custom labels [3]"));

    script.questions = {false};
    script.inputs = {QStringLiteral("1")};
    f.map->MenuItem(QStringLiteral("mnuClearCustomLabels"))->trigger();
    EXPECT_EQ(CaptionsOf(*f.map), QStringList{QStringLiteral("a")});
    EXPECT_EQ(f.Saved(QStringLiteral("CustomLabels"), "Count"), 1);

    // Not a number keeps the count; a count that would add more than 100 labels is refused.
    for (const char* answer : {"many", "102", "-4"}) {
        script.questions = {false};
        script.inputs = {QString::fromLatin1(answer)};
        f.map->MenuItem(QStringLiteral("mnuClearCustomLabels"))->trigger();
        EXPECT_EQ(CaptionsOf(*f.map), QStringList{QStringLiteral("a")}) << answer;
    }
    // Only "102" brings a message, since 102 - 1 = 101 new labels are over the limit. "many" and
    // "-4" leave the count as it is without one.
    EXPECT_EQ(script.messages.size(), 1);

    script.questions = {true};
    f.map->MenuItem(QStringLiteral("mnuClearCustomLabels"))->trigger();
    EXPECT_TRUE(f.map->Definition.CustomLabels.isEmpty());
    EXPECT_TRUE(f.map->CustomLabelControls.isEmpty());
}

// The index counts from 0 and the prompt from 1, so index 2 is asked about as "Custom Label 3".
TEST(TrackMapCustomLabels, PopupEditsTheFontOfAndDeletesTheSelectedLabelOnly)
{
    EditedMap f(MapWindowKind::Main);
    f.map->Definition.CustomLabels = LabelsABC();
    f.Show();
    LabelPromptScript script;

    // A press on a label selects it for the popup.
    PressAt(f.map->CustomLabelControls[2], QPoint(2, 2), {}, Qt::RightButton);
    ReleaseAt(f.map->CustomLabelControls[2], QPoint(2, 2), {}, Qt::RightButton);
    EXPECT_EQ(f.map->SelectedLabelIndex, 2);
    script.inputs = {QStringLiteral("C!")};
    TriggerLabelItem(*f.map, "mnuEditLabel");
    EXPECT_EQ(script.prompts.last(), QStringLiteral("Custom Label 3|Label [c]"));
    EXPECT_EQ(CaptionsOf(*f.map), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("C!")}));
    EXPECT_EQ(f.map->CustomLabelControls[2]->text(), QStringLiteral("C!"));

    script.font = QFont(QStringLiteral("Serif"), 20);
    TriggerLabelItem(*f.map, "mnuCustomFont");
    ASSERT_TRUE(f.map->Definition.CustomLabels[2].Font);
    EXPECT_EQ(f.map->Definition.CustomLabels[2].Font->Points, 20);
    EXPECT_FALSE(f.map->Definition.CustomLabels[1].Font);

    f.map->SelectedLabelIndex = 0;
    TriggerLabelItem(*f.map, "mnuDeleteLabel");
    EXPECT_EQ(CaptionsOf(*f.map), (QStringList{QStringLiteral("b"), QStringLiteral("C!")}));
    // X is 3, the value of "b": the whole label has moved up and not just its caption.
    EXPECT_EQ(f.map->Definition.CustomLabels[0].X, 3);

    // An index past the labels does nothing.
    f.map->SelectedLabelIndex = 2;
    const int promptsBefore = int(script.prompts.size());
    for (const char* item : {"mnuEditLabel", "mnuCustomFont", "mnuDeleteLabel", "mnuGPSLocation"})
        TriggerLabelItem(*f.map, item);
    EXPECT_EQ(CaptionsOf(*f.map), (QStringList{QStringLiteral("b"), QStringLiteral("C!")}));
    EXPECT_EQ(script.prompts.size(), promptsBefore);
}

// The reference is track point 0 at longitude 10 and latitude 50, with 100 and 200 map units to a
// degree.
TEST(TrackMapCustomLabels, GpsLocationPlacesTheLabelAtTheTypedPosition)
{
    EditedMap f(MapWindowKind::Main);
    MapGpsReference& gps = f.model.TrackMap.Gps;
    gps.SFLongitude = 10;
    gps.SFLatitude = 50;
    gps.LongitudeScale = 100;
    gps.LatitudeScale = 200;
    gps.GPSReferenceIndex = 0;
    f.map->Definition.CustomLabels = {TLabelLocations{0, 0, QStringLiteral("Gate"), {}}};
    f.Show();
    f.map->SelectedLabelIndex = 0;
    const double scale = f.map->Transform.MapScale;
    const QPoint reference = f.map->TrackScreenPoints[0];
    LabelPromptScript script;

    // A bad number changes nothing.
    script.inputs = {QStringLiteral("east")};
    TriggerLabelItem(*f.map, "mnuGPSLocation");
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("'east' is not a valid floating point value")});
    EXPECT_EQ(QPoint(f.map->Definition.CustomLabels[0].X, f.map->Definition.CustomLabels[0].Y), QPoint());

    script.prompts.clear();
    script.inputs = {QStringLiteral("10.5"), QStringLiteral("49.75")};
    TriggerLabelItem(*f.map, "mnuGPSLocation");
    ASSERT_EQ(script.prompts.size(), 2);
    EXPECT_TRUE(script.prompts[0].startsWith(QStringLiteral("Label GPS Location|Enter GPS Longitude [10")))
        << script.prompts[0].toStdString();
    // From 10 to 10.5 is 0.5 * 100 = 50 units to the right. From 50 down to 49.75 is 0.25 * 200 =
    // 50 units to the south, which is a larger y on the screen.
    const QPoint expected = reference + QPoint(int(0.5 * 100 * scale), int(0.25 * 200 * scale));
    EXPECT_TRUE(Near(f.map->CustomLabelControls[0]->geometry().center(), expected, 2));
    EXPECT_NE(QPoint(f.map->Definition.CustomLabels[0].X, f.map->Definition.CustomLabels[0].Y), QPoint());

    // Without a longitude scale nothing is asked.
    gps.LongitudeScale = 0;
    script.prompts.clear();
    TriggerLabelItem(*f.map, "mnuGPSLocation");
    EXPECT_TRUE(script.prompts.isEmpty());
}
