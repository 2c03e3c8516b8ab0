#pragma once

// The static layer of a map window: background picture, pit lane, the outline coloured by the
// flag, section and speed-trap label boxes, timing lines with their names and temperatures, the
// red start/finish bar and the custom labels. It is drawn into a cached picture, StaticMap, when
// something it shows changed (StaticMapDirty) and copied into the window's frame picture on every
// other display tick; the cars are painted on the frame afterwards.

#include "model/laprecords.h"
#include "trackmap/comparemap.h"
#include "trackmap/staticmaprules.h"
#include "trackmap/trackdefinitionfile.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

class RaceModel;
struct MapTransform;

enum class MapDisplayType {
    None,
    Default,
    Telemetry,
    Compare2Laps,
    Summary,
    VsBestLap,
    VsBestSplits,
    VsBestRollingLap
};
enum class MapTelemetryDisplay { None, CarSpeed, Gear, Throttle, Brake };

// What the window's settings and menu items say the static map shows.
struct StaticMapSettings
{
    MapColours Colours;
    int SmoothFactor = 10; // every n-th point of a long outline is drawn
    int TrackWidth = 5;    // pixels
    QFont MapFont;
    uint32_t MapFontColor = 0;
    QFont TemperatureFont;
    uint32_t TemperatureFontColor = 0;
    QFont CustomFont;
    uint32_t CustomFontColor = 0;

    MapDisplayType DisplayType = MapDisplayType::Default;
    MapTelemetryDisplay Telemetry = MapTelemetryDisplay::None;
    bool CircleTrack = false;
    bool TrackFlag = false; // "Track Color=Flag"
    bool SectionLabels = false;
    bool LabelsAsControls = false; // the section labels are controls over the map: none drawn on screen
    bool HideSpeedTraps = false;
    bool StandardSections = true;
    bool CustomSections = false;
    bool IntermediateSections = false;
    bool TimeLineLabels = true;
    bool FlipTimelineLabels = false;
    bool TrackTemperatures = false;
    bool ShowCustomLabels = true;
    bool TrapSpeeds = false;
    bool AlternateSectionNames = false; // the main window's "Use Alternate Section Names"
    bool Docked = false;                // the window sits in a parent
    CompareLapChoice Compare1;
    CompareLapChoice Compare2;
    CompareMapOptions Compare;       // the compare map's labels and loss colours
    OverlayOptions Overlay;          // the overlays' menu items
    uint32_t LeaderColor = 0x00FF00; // the title rows of the summary tables
};

// The on-screen control of a custom label: its box is filled behind the label when it is opaque.
struct CustomLabelBox
{
    QRect Rect;
    uint32_t Colour = 0;
    bool Transparent = true;
};

// What a label control shows: its box's text (lines split by '\n') in the box's colours, so that the
// control, which stands on the box, reads as the box itself.
struct MapLabelLook
{
    QString Text;
    uint32_t Colour = 0;
    uint32_t TextColour = 0;
};

// The label controls of the compare map, one per section (a speed trap's is its section's), keyed
// by the section's index so that a missing control leaves the others in place.
class MapLabelControls
{
public:
    virtual ~MapLabelControls() = default;
    // The top left corner of the control of section `index`; none when it has none.
    virtual std::optional<QPoint> Find(int index) const = 0;
    // A new control of section `index` with its top left corner at `topLeft`, filled in `colour`.
    virtual void Create(int index, QPoint topLeft, uint32_t colour) = 0;
    // The control's look and its place, kept inside the map.
    virtual void Update(int index, const MapLabelLook& look, QPoint topLeft) = 0;
};

// Where the static map takes its points from.
struct StaticMapSources
{
    RaceModel* Model = nullptr;
    std::mutex* Lock = nullptr; // the feed input's InputLock, held for the positions the map stores
    const MapTransform* Transform = nullptr;
    const QList<QPoint>* TrackScreenPoints = nullptr;
    const QList<QPoint>* PitScreenPoints = nullptr;
    const QList<TLabelLocations>* CustomLabels = nullptr;
    QList<CustomLabelBox> CustomLabelControls;
    MapLabelControls* Labels = nullptr; // the compare map's label controls; none: not placed
};

// The pens of the printed map: the outline keeps its on-screen width against the text, and the
// thin pen of the timing lines, connectors and start/finish marker is that width div TrackWidth.
struct PrintedMapPens
{
    int Outline = 1;
    int Thin = 1;
};
// `printerXHeight` and `screenXHeight` are the heights of "X" in the printer's font and in the
// map picture's font.
PrintedMapPens PrintedPensFor(int trackWidth, int printerXHeight, int screenXHeight);

class StaticMapLayer
{
public:
    QImage StaticMap;           // the cached static map; null until the first full redraw
    bool StaticMapDirty = true; // a full redraw is due
    bool Drawing = false;       // a drawing is under way
    QString Caption;            // the window caption the drawing sets
    QImage BackgroundBitmap;    // background picture, centred; null for none
    TLapTimes CompareLap1;      // the laps Compare 2 Laps last chose
    TLapTimes CompareLap2;
    // Messages of a refused Compare 2 cars, for the window to show after the drawing, and whether
    // the window is to uncheck "Compare 2 cars".
    QStringList PendingMessages;
    bool UncheckCompare2Cars = false;
    // Restyles the main window's IN PIT bar (font, colour) before a full redraw; filled by the window.
    std::function<void()> RestyleCarsInPitBar;

    // Draws the static map. Without `bitmap` into StaticMap (the size of `display`, the picture
    // the window shows; none: "No where to draw.") and then into `frame`, the window's frame
    // picture; when nothing changed only StaticMap is copied into `frame`. With `bitmap` (the
    // spreadsheet export) into that picture, not cleared first; `width` and `height` bound its
    // start/finish bar. A step that fails with an error of its own shows its caption and the
    // drawing goes on; any other failure leaves this call (StaticMapDirty stays set, Drawing is
    // released).
    void DrawTrackMap(const StaticMapSources& sources, const StaticMapSettings& settings, QImage* frame,
                      QImage* display, QImage* bitmap = nullptr, int offsetX = 0, int offsetY = 0, int width = 0,
                      int height = 0);

    // The printed map: the same layers drawn through `painter` (active on a print job) into
    // `area`, with Bézier strokes, the given pens and the printed rules of the labels, timing
    // lines, start/finish marker and overlays. A white track prints black. Nothing of the screen's
    // picture is touched, and the next screen drawing is a full one. A failure ends the drawing
    // and reaches the caller.
    void DrawTrackMapOnCanvas(const StaticMapSources& sources, const StaticMapSettings& settings, QPainter& painter,
                              const QRect& area, PrintedMapPens pens);
};

// A custom label's font record as a QFont (style bits 1 bold, 2 italic, 4 underline, 8 strike-out).
QFont MapLabelQFont(const MapLabelFont& font);
