#pragma once

// The transform of a map window between map coordinates (x right, y up) and screen pixels (y
// down), the fit of the map into a drawing area, and the default label positions. The map turns
// by Angle degrees (a positive angle clockwise on the screen) about point 0 of the outline in use;
// the pit lane turns about the same point.

#include "model/trackmapstate.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class RaceModel;
struct TSectionData;

struct MapTransform
{
    double Angle = 0;    // degrees
    double MapScale = 0; // screen pixels per map unit
    int32_t MapOffsetX = 0;
    int32_t MapOffsetY = 0; // used negated
    QPoint Centre;          // point 0 of the outline in use, rounded

    // Point 0 of the outline (none: the origin) as the centre of the rotation.
    void SetCentre(const TrackPointList& outline);

    QPoint MapToScreen(const TTrackArray& point) const;
    QPoint MapPointToScreen(QPoint point) const;
    // None when the scale is 0 or below (no layout yet).
    std::optional<QPoint> ScreenToMap(QPoint screen) const;
    // The point turned about the centre, before scaling.
    QPoint Rotated(QPoint point) const;
    // A turned point scaled and offset onto the screen.
    QPoint Scaled(QPoint rotated) const;
};

struct MapLayoutOptions
{
    bool AutoResize = true;        // fit scale and offsets to the area
    bool CircleTrack = false;      // the circle track stands in for the map
    bool CounterClockwise = false; // the circle track runs the other way
    int PrintTop = 0;              // above 0: the printer rule
    int PrinterTextHeight = 0;     // height of "X" on the printer
};

// Fits the map into a drawing area of `width` x `height` (under Auto resize) and rebuilds the
// screen positions of the outline and the pit lane in use. A fit area of 50 pixels or less, or a
// map without extent, keeps the previous scale and offsets.
void LayoutMap(MapTransform& transform, const TrackMapState& state, const MapLayoutOptions& options, int width,
               int height, QList<QPoint>& trackScreenPoints, QList<QPoint>& pitScreenPoints);

// The top-left corner of a section's (or speed trap's) label at its default place: the outline's
// screen point at the middle of the section, or the last point when that middle is at index 0 or
// beyond the last point; the label is centred on it (a speed trap's only across). None without
// screen points.
std::optional<QPoint> DefaultLabelPosition(const TSectionData& section, double trackLengthMiles,
                                           const QList<QPoint>& trackScreenPoints, int textWidth, int textHeight,
                                           bool speedTrap);

// What the section and speed-trap labels of a map window other than the main map show.
struct SectionLabelOptions
{
    bool StandardSections = true;       // "Standard"
    bool CustomSections = false;        // "Custom"
    bool IntermediateSections = false;  // "Intermediate"
    bool HideSpeedTraps = false;        // "Hide Speed Traps"
    bool AlternateSectionNames = false; // the program's "Use Alternate Section Names"
    bool Visible = false;               // the display type is not Default, or "Sections" is checked
    uint32_t LabelColor = 0xFF0000;
    uint32_t FontColor = 0; // the map font's own colour, the start of the contrast rule
};

// One label control: the section it belongs to (its tag), its text, place and colours.
struct SectionLabelPlacement
{
    int Section = -1; // index in the track's sections
    QString Text;
    QPoint TopLeft;
    uint32_t Colour = 0; // background
    uint32_t TextColour = 0;
    bool SpeedTrap = false;
    bool Visible = false;
};

// The labels of a map window other than the main map: every section of a checked family ("S"
// Standard, "C" Custom, "I" Intermediate) in track order, then, unless speed traps are hidden,
// every speed trap whose name does not begin with "P", each found by name among the sections. The
// text is the section's alias when alternate names are on and it has one, else its name; a
// section's label is on LabelColor in the contrasting text colour, a speed trap's white on purple.
// A label stands at its section's stored place (X and Y both non-zero) or at its default place
// (DefaultLabelPosition), which is then stored in the section, so that it is saved with the track
// definition. `textSize` measures a text in the map font.
QList<SectionLabelPlacement> PlaceSectionLabels(RaceModel& model, const MapTransform& transform,
                                                const QList<QPoint>& trackScreenPoints,
                                                const SectionLabelOptions& options,
                                                const std::function<QSize(const QString&)>& textSize);
