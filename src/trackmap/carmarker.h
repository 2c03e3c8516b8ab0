#pragma once

// How the track map shows one car: whether at all, where (on the outline, in the pit lane, fanned
// out beside a car it runs with), in which colours, shape and size, whether it flashes, and in
// which colour its number is written. The painters of the window draw the style; this part needs
// no pixels. Colours are 0x00BBGGRR values.

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

class RaceModel;
struct TCompetitorInfo;

enum class MarkerShape { Circle, Diamond, Square };

// The map window's colours, values and menu items that a marker depends on.
struct MarkerSettings
{
    uint32_t TeamCarColor = 0x0000FF;
    uint32_t LeaderColor = 0x00FFFF;
    uint32_t SlowColor = 0x808080;
    uint32_t BGColor = 0x000000;
    uint32_t HighlightColor = 0x00FFFF; // the program's highlight colour (follow cars)
    int CarAlpha = 191;
    double SlowThreshold = 1.5;
    double MinSpacing = 0; // metres
    double MapScale = 0;   // pixels per metre

    bool DisplayWhenTrackCOLD = false;
    bool HidePitCars = false;
    bool HideInactive = false;
    bool TelemetryLapDistance = false;
    bool Spacing = false;
    bool SideBySide = false;
    bool HighlightTeamCar = false;
    bool HighlightFollowCars = false;
    bool UseCustomColors = false;
    bool UseClassColor = false;
    bool HighlightYellowPitStop = false;
    bool HighlightSlowCarsInSection = false;
    bool FlashTeamCar = false;
    bool HighlightSlowCars = false;
    bool SlowCarIgnoreClass = false; // "- Ignore Class (Overall Lapped Car)"
    bool LeaderOnTrack = true;
    bool FlashLeaderUnderCaution = false;
    bool HighlightLeaders = false;
    bool HighlightLeaderInPQ = false;
    bool TireType = false;
    bool PassAround = false; // "Pass Around Eligible"
    bool ShowOverTake = false;
    bool TrackDataPoints = false;
};

// Telemetry readings of a car that the car record does not keep (date-times in days); the feed
// fills none of them yet.
struct MarkerTelemetry
{
    std::optional<double> LapDistance; // metres
    double LapDistanceTime = 0;
    std::optional<double> Reading; // a speed reading; exactly 0 for a standing car
    double ReadingTime = 0;
};

// What the window hands over for one car.
struct MarkerFrame
{
    RaceModel* Model = nullptr;
    const QList<QPoint>* TrackScreenPoints = nullptr;
    const QList<QPoint>* PitScreenPoints = nullptr;
    QSize Bitmap;            // size of the frame picture
    int TextHeight = 0;      // height of the car number in the car font
    double TwoCharWidth = 0; // width of "XX" in the car font
    double Now = 0;          // wall clock, date-time
    bool Drawing = false;    // the window is drawing or going away
    MarkerTelemetry Telemetry;
};

struct MarkerStyle
{
    bool Drawn = false; // a marker is painted
    QPoint Centre;
    MarkerShape Shape = MarkerShape::Circle;
    int Size = 0; // half extent, pixels
    uint32_t Fill = 0;
    uint32_t Outline = 0;
    int Alpha = 255;
    bool Flash = false;
    bool Ring = false;
    bool HalfSecondRing = false;
    bool FirstHalfSecond = false; // the phase of everything that flashes
    bool WriteNumber = false;
    uint32_t NumberColour = 0;
    bool Result = false;            // the number was written (always true for a pace car)
    bool ClearMapHighlight = false; // the car is painted in the pit colour
    QString Caption;                // a window caption on a failure; empty for none
};

// One marker shape at (x, y) with half extents w and h. Colours are 0x00BBGGRR; `alpha` applies
// where the shape's rule says so. `flash`, `ring` and `halfSecondRing` are the style's switches,
// `firstHalf` its phase; the ring widens the outline by edgeWidth / 2 on each side.
struct MarkerPaint
{
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    uint32_t Outline = 0;
    uint32_t Fill = 0;
    int Alpha = 255;
    bool Flash = false;
    bool Ring = false;
    bool HalfSecondRing = false;
    bool FirstHalf = false;
    int EdgeWidth = 1;
};

// The marker style of `car` (an entry of the model's view). `markerSlot` is the window's count of
// cars fanned out side by side, reset by each draw list.
MarkerStyle CarMarkerStyle(const MarkerFrame& frame, const MarkerSettings& settings, const TCompetitorInfo& car,
                           int& markerSlot);

// Whether the "Active" car has stayed in its section longer than the section should take: the
// clock's time since its last timing line against the leader's reference and the session's average
// section times, scaled by `slowThreshold`, by the flag of the viewed session.
bool SlowInItsSection(const RaceModel& model, const TCompetitorInfo& car, double slowThreshold);

// Whether a comma-separated list of car numbers (TeamCars) holds the number.
bool InCarList(const QString& list, const QString& number);

// True in the first half of the wall clock's second.
bool FirstHalfOfSecond(double now);
