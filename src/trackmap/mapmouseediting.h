#pragma once

// Editing a map window's map with the mouse, without the window: which timing line lies under the
// pointer, how a drag turns (Ctrl), scales (Shift) and pans (Alt, or the middle button, since the
// window manager usually takes Alt-drag) the map, how a timing line's temperature label follows
// the pointer, what a click with Shift resets, the turn of a double click and the GPS positions of
// the read-out and of a custom label.
//
// A drag writes only the temperature-label position of the line it moves back into the track
// model, under the feed input's lock: what the decoder records on that line meanwhile (its last
// crossing, its misses) stays.

#include "model/trackmapstate.h"
#include "trackmap/maptransform.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <mutex>
#include <optional>

class RaceModel;
struct TTrackData;

// One mouse event on the map image, in the image's pixels.
struct MapPointer
{
    QPoint At;
    bool Ctrl = false;
    bool Shift = false;
    bool Alt = false;
    bool Left = false;   // a press of the left button
    bool Middle = false; // a move with the middle button held
};

// What the map window has to do after an event.
struct MapEditSteps
{
    bool RedrawStatic = false;      // the static map drawn again at once
    bool SaveDefinition = false;    // the track definition file written
    bool Relayout = false;          // the window laid out again, its labels placed
    std::optional<QString> Message; // the GPS read-out to show
};

// The window's map state an event works on.
struct MapEditContext
{
    RaceModel* Model = nullptr;
    std::mutex* Lock = nullptr; // the feed input's InputLock; may be null
    MapTransform* Transform = nullptr;
    QList<QPoint>* TrackScreenPoints = nullptr;
    QList<QPoint>* PitScreenPoints = nullptr;
    MapLayoutOptions Layout; // Auto resize keeps the scale and the offsets from the drags
    QSize Image;             // the size of the image that sent the event
};

class MapMouseEditing
{
public:
    // The pointer's last place while a button is down on the map image; -1, -1 otherwise.
    int LastMouseX = -1;
    int LastMouseY = -1;
    // The timing line whose temperature label the pointer drags (empty: none) and the label's place
    // in map coordinates.
    QString SelectedTimeLine;
    QPoint SelectedTempLocation;

    bool ButtonDown() const { return LastMouseX != -1 || LastMouseY != -1; }

    // A button pressed on the map image: the left one picks the timing line under the pointer.
    void Press(const MapEditContext& context, const MapPointer& pointer);
    // The pointer moved with a button down.
    MapEditSteps Move(const MapEditContext& context, const MapPointer& pointer);
    // The button released: the dragged label is stored, a Shift-click resets every label to its
    // automatic place, Shift with Ctrl gives the GPS read-out of the point.
    MapEditSteps Release(const MapEditContext& context, const MapPointer& pointer);
};

// The index of the timing line whose temperature label (or, while it has none, whose point of the
// outline) lies within t pixels of `at` across and down, for t = 5 to 19: the nearest tolerance
// wins, then the first line in the list; -1 when none. `trackLengthMetres` is the track's length
// (lines at or beyond it are not picked).
int FindTimeLineAt(const TTrackData& track, double trackLengthMetres, const MapTransform& transform,
                   const QList<QPoint>& trackScreenPoints, QPoint at);

// The angle after a double click: the next multiple of 45 degrees, within one turn.
double AngleAfterDoubleClick(double angle);

// Longitude and latitude in degrees.
struct GpsPosition
{
    double Longitude = 0;
    double Latitude = 0;
};

// "Longitude:" + lon + " Latitude:" + lat of a point of the map image: the point turned about the
// GPS reference point of the outline by the map's angle less the reference's rotation; a
// coordinate whose scale (or the map's) is 0 reads 0. None when the reference point lies outside
// the outline's screen points.
std::optional<QString> GpsReadout(const MapGpsReference& gps, const QList<QPoint>& trackScreenPoints, double angle,
                                  double mapScale, QPoint at);

// A screen point's GPS position, unturned, from the reference point's screen place; none when a
// scale or the map's scale is 0.
std::optional<GpsPosition> ScreenPointGps(const MapGpsReference& gps, QPoint reference, QPoint at, double mapScale);

// The screen point of a GPS position, unturned; none when a scale or the map's scale is 0, or when
// the point lies more than a million pixels off the reference.
std::optional<QPoint> GpsScreenPoint(const MapGpsReference& gps, QPoint reference, GpsPosition position,
                                     double mapScale);

// The reference point of the GPS conversions: the outline's screen point at GPSReferenceIndex, or
// none when that index lies outside them.
std::optional<QPoint> GpsReferencePoint(const MapGpsReference& gps, const QList<QPoint>& trackScreenPoints);

// The text of a GPS coordinate: 12 significant digits shown with 10 decimals.
QString GpsCoordinateText(double degrees);
