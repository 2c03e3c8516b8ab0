#pragma once

// Where the map draws each car between two crossings. The decoder puts a car's EstimatedDistance
// on a timing line when it crosses one; between crossings the estimator moves it on by dead
// reckoning at a speed chosen from the flag, the car's own and the leader's expected section
// times, keeps it inside its section and the track (pit-lane cars inside the pit stretch) and
// gives the distance the marker is drawn at, capped behind the car ahead unless passing is
// allowed. While a replay view is in force the distance is interpolated inside the section from
// the session clock instead.
//
// Distances are metres from the control line (one outline point per metre), speeds metres per
// millisecond, times time units (milliseconds x the session's TimeDivisor), wall-clock readings
// date-time values (days).

#include "model/orderings.h"

#include <QPoint>

#include <functional>
#include <mutex>

class RaceModel;
struct TCompetitorInfo;

// The map window's values the estimator reads.
struct CarPositionOptions
{
    double CautionSpeed = 50; // mph
    double ReplaySpeed = 1.0;
    bool FreeFlow = false;      // "Free Flow"
    bool HidePitCars = false;   // "Hide Pit Cars"
    bool PitEntryOrder = false; // "Pit Entry Order"
    bool Spacing = false;       // "Spacing"
    bool SideBySide = false;    // "Side By Side"
    double MinSpacing = 0;      // metres; a fixed marker gap when above 5
};

// One pass of the estimator for one map window.
struct CarPositionPass
{
    RaceModel* Model = nullptr;
    std::mutex* Lock = nullptr; // the feed input's InputLock, held for a whole pass
    CarPositionOptions Options;
    int TrackScreenPoints = 0; // length of the window's outline on screen (lap length + 1)
    int PitScreenPoints = 0;   // length of the window's pit lane on screen
    bool CircleTrack = false;  // the circle track stands in for the map
    // Screen sizes of the car font, and the window's scale (pixels per metre), for the marker gaps.
    double TwoCharWidth = 0;   // width of "XX"
    double ThreeCharWidth = 0; // width of "XXX"
    double MapScale = 0;
    // The wall clock as a date-time value; NowDateTimeValue by default.
    std::function<double()> Clock;
};

// Moves one car and returns the distance to draw it at, which is also what the next car's cap is
// made from (a car whose number holds "E" hands `cap` on unchanged). A cap of 0 or less is none.
// In a replay view: the interpolated distance, or 0 when the car cannot be placed (nothing
// changes). Without an outline: 0, nothing changes. The caller holds the lock.
double EstimateCarPosition(const CarPositionPass& pass, TCompetitorInfo& car, double cap);

// Moves every car of `order` (entries from 1; entries whose competitor index is not in the view
// are skipped) with the caps that keep the markers in order and apart. Holds the lock for the
// whole pass; a car whose estimate fails is skipped for this pass.
void UpdateCarPositions(const CarPositionPass& pass, const TArrayOfScoreboard& order);
