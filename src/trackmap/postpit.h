#pragma once

// The post-pit ghosts of the track map: where a car would rejoin the race after a pit stop of a
// given cost. The ghost stands at the point the car passed that long ago, found by walking back
// from the car's estimated distance along the timing sections, each taking the time of a
// reference lap (the car's own expected times under green, the caution averages under yellow, the
// leader's as a fall-back); a range marks the stretch between that point and the point the car
// passed a range of time earlier. A negative pit time puts the ghost ahead of the car.
//
// Two ghosts are drawn: the team car's, with the program's pit-stop time, range and refuelling
// rate and the map's PostPitCarColor, and a second one whose car, time, range and colour the
// post-pit window sets. Every map window and the post-pit window share one PostPitCars; the
// marker colour and width of the team ghost stay the map's own options.
//
// Times are time units (milliseconds x the session's TimeDivisor), distances metres from the
// control line, which are also indexes into a map's outline screen points.

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class RaceModel;
struct MapOptions;

// The values of one ghost.
struct PostPitMarker
{
    QString Car;          // a car number; empty: the team car
    int32_t PitTime = 0;  // time units; below 0 the ghost stands ahead of the car
    int32_t Range = 0;    // time units; 0: a dot
    int32_t Colour = -1;  // 0x00BBGGRR; below 0: the map's PostPitCarColor

    friend bool operator==(const PostPitMarker&, const PostPitMarker&) = default;
};

// Where one ghost is drawn: a band from Start over Span metres (a negative span crosses the finish
// line), a dot at Start when Span is 0.
struct PostPitBand
{
    double Start = 0;
    double Span = 0;
    int32_t Colour = -1;

    friend bool operator==(const PostPitBand&, const PostPitBand&) = default;
};

// The ghost of a car, or nothing: under a flag other than G or Y, for a car that is not found or
// not "Active", without a reference lap covering the car's section, or when a walk finds no
// section. `marker.Car` must already be a car number (empty: the team car). A ghost behind the car
// also costs the refuelling of the fuel the car used, at `fuelFlowRate` US gallons per second (0:
// no such term).
std::optional<PostPitBand> ProjectPostPitCar(RaceModel& model, const PostPitMarker& marker, double fuelFlowRate);

// The outline indexes of a band: a dot (Dot >= 0) or one or two pieces of points. `step` is the
// map's SmoothFactor (at least 1), `pointCount` the number of outline screen points.
struct PostPitBandShape
{
    int Dot = -1;
    QList<QList<int>> Pieces;

    friend bool operator==(const PostPitBandShape&, const PostPitBandShape&) = default;
};
PostPitBandShape PostPitBandPoints(double start, double span, int step, int pointCount);

// The post-pit markers shared by the map windows and the post-pit window.
class PostPitCars
{
public:
    // The second ghost as the window sets it: a car number, "P1" (the leader of the running order)
    // or "CP1" (the leader of the team car's class); time and range in seconds.
    QString SecondCar;
    double SecondStart = 0;
    double SecondRange = 0;
    int32_t SecondColour = 0x0000FF;

    // The team car's ghost: the program's pit-stop time and range (time units), in the map's
    // PostPitCarColor.
    static PostPitMarker TeamMarker(int32_t pitStopTime, int32_t pitStopRange, const MapOptions& map);
    // The second ghost with its car resolved and its times in time units of the live session, or
    // nothing while no car is set.
    std::optional<PostPitMarker> SecondMarker(RaceModel& model) const;
};

// The car a post-pit car text names: "P1" the car first in the running order, "CP1" the leader of
// the team car's class (each when there is one), anything else the trimmed text itself.
QString ResolvePostPitCar(const RaceModel& model, const QString& text);

// Seconds as time units of a session with `divisor` (whole part).
int32_t PostPitTimeUnits(double seconds, int32_t divisor);
