#pragma once

// The linear gap map: the whole field on one straight line, placed by time gap round the track to a
// reference car (the team car, or the race leader with "Leader On Top"). This part turns the race
// model into a display list (lines, translucent rectangles, texts and car markers in drawing order)
// with the window's caption and click zones; the window paints the list (lineargapmappainter.h).
// Colours are 0x00BBGGRR values; gaps and times are in time units.

#include "trackmap/carmarker.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

class RaceModel;
struct TrackMapState;

// The clickable place of one car; its index in the list is the car's index in ViewCompetitors.
struct THitZone
{
    QString Nr;        // ActiveNumber of the car
    int CompID = 0;    // not maintained: the index in the list is the car's
    QRect Zone;        // the car's last marker, or the empty rectangle
    double Gap2Us = 0; // gap behind the reference car, time units, 0 to one lap
};

// A custom band of the map: gaps from StartTime to EndTime (never below StartTime).
struct TTimeRange
{
    int StartTime = 0;
    int EndTime = 0;
    QString Description;
    uint32_t Color = 0;
};

// The window's menu items, values and colours the drawing depends on.
struct LinearMapOptions
{
    bool Horizontal = true;         // "Horizontal" (else "Vertical")
    bool LeaderOnTop = false;       // "Leader On Top"
    bool PlusMinusOneLap = false;   // "± 1 Lap" (else "± 1/2 Lap")
    bool CustomScale = false;       // "Custom Scale"
    bool ReverseDirection = false;  // "Reverse Direction"
    bool DistanceGap = false;       // "Distance Gap"
    bool Ticks = true;              // "Ticks"
    bool HighlightTeamCars = false; // "Highlight Team Cars"
    bool HighlightSlowCarsInSection = false;
    bool HighlightSlowCars = false;
    bool FlashLeaderUnderCaution = false;
    bool PassAroundEligible = false;
    bool PostPitForMyClass = false;   // "Post Pit for My Class"
    bool PostPitForSelected = false;  // "Post Pit for Selected"
    double CustomScaleSeconds = 0;    // customscale: seconds from the reference to an axis end
    int FlashRate = 300;              // flashrate, milliseconds
    int CarAlpha = 200;
    double SlowThreshold = 1.5;
    int EdgeWidth = 2;
    uint32_t Background = 0x000000; // bgcolor
    uint32_t Foreground = 0xFFFFFF; // fgcolor: axis, ticks and end labels
    uint32_t FontColour = 0xFFFFFF; // the window font's colour
    uint32_t TeamColor = 0x0000FF;
    uint32_t HighlightColor = 0x00FFFF;
    uint32_t LeaderColor = 0x00FFFF;  // clLeader
    uint32_t SlowCarColor = 0x808080; // clSlowCar
};

// What the window hands over for one refresh. The post-pit values are the program settings'.
struct LinearMapFrame
{
    RaceModel* Model = nullptr;
    const TrackMapState* Map = nullptr;
    int PitStopTime = 0;     // PitTime, time units
    double FuelFlowRate = 0; // US gallons per second; 0 = not used
    bool Visible = true;
    QSize Client;         // client area, pixels
    int LabelWidth = 0;   // W: width of "XXX" in the window's font
    int XHeight = 0;      // height of "X" in that font
    int NumberHeight = 0; // height of a car number in that font
    double Now = 0;       // wall clock, date-time (days)
};

enum class LinearMapItemKind : uint8_t { Fill, Line, Rect, Text, Marker };
enum class LinearMapAlign : uint8_t { Left, Right, Centre };

// One drawing step. Lines run from From to To; a rectangle is Rect; a text is written with its top at
// At.y(), its left edge, right edge or centre at At.x() as Align says; a marker is Shape with Paint,
// its Number written centred in NumberColour when WriteNumber.
struct LinearMapItem
{
    LinearMapItemKind Kind = LinearMapItemKind::Line;
    QPoint From;
    QPoint To;
    QRect Rect;
    QPoint At;
    LinearMapAlign Align = LinearMapAlign::Left;
    QString Text;
    uint32_t Colour = 0;
    int Alpha = 255;
    MarkerShape Shape = MarkerShape::Circle;
    MarkerPaint Paint;
    bool WriteNumber = false;
    uint32_t NumberColour = 0;
    int Car = -1;        // a marker's car (index in ViewCompetitors)
    QString FailureText; // a band's caption when its drawing fails
};

struct LinearMapDisplay
{
    bool Draw = false; // false: nothing is drawn (no window, cars or time divisor)
    QString Caption;
    int Reference = -1; // the reference car's index in ViewCompetitors, -1 none
    // Layout constants along the axis (A0, A1, R) and across it (axis line, Lo, Hi).
    int A0 = 0;
    int A1 = 0;
    int R = 0;
    int AxisLine = 0;
    int Lo = 0;
    int Hi = 0;
    double Range = 0;   // time units (the lap distance in the distance mode)
    double Scale = 0;   // pixels per time unit, signed
    int TickStep = 1;   // seconds
    QString AxisLabel; // L
    QList<LinearMapItem> Items;
};

// Builds the display list of one refresh. `zones` is resized to ViewCompetitors and keeps the values
// of cars that are not placed again.
LinearMapDisplay BuildLinearMap(const LinearMapFrame& frame, const LinearMapOptions& options,
                                const QList<TTimeRange>& ranges, QList<THitZone>& zones);


// The car of a click at `at` on a map of `client` size: the index of the first zone holding the
// point (edges included), else of the first holding it shifted towards the other half of the map;
// -1 for none.
int LinearMapHitCar(const QList<THitZone>& zones, QPoint at, QSize client, bool horizontal);
