#pragma once

// Track maps for the converter: a file of "point,distance_m,X,Y" lines (no header) along the
// centre line of a circuit, and the timing lines and sections laid out on it.

#include "feedwriter/racetrack.h"

#include <string>
#include <string_view>
#include <vector>

struct MapPoint
{
    double distance = 0.0; // metres along the centre line from the first point
    double x = 0.0;
    double y = 0.0;
};

// Reads the points of a map file; lines that are not four numbers are skipped. Returns false with
// a message when fewer than ten points remain.
bool ReadTrackMapPoints(std::string_view text, std::vector<MapPoint>& points, std::string& error);

// Lays `sections` sections on the closed centre line: the start/finish line "SF" at its first
// point, lines "T1" ... between sections "S1" ... . A section boundary falls where the share of
// the lap reached by half the distance and half the turning of the line is a whole share, so that
// twisty parts get shorter sections than straights.
RaceTrack TrackFromMap(const std::vector<MapPoint>& points, int sections, std::string name);
