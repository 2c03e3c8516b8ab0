#pragma once

// The texts of the printed map page: the two title lines over the map, which name the laps the
// page compares, and the print job's title, which names the car.

#include "model/laprecords.h"
#include "trackmap/comparemap.h"

#include <QString>

#include <optional>

class RaceModel;

// What the map shows: an overlay (with the window's "Compare 2 cars", "vs P1" and car numbers),
// Compare 2 Laps with its two laps, or neither.
struct PrintedMapView
{
    std::optional<MapOverlay> Overlay;
    bool Compare2Laps = false;
    OverlayOptions Options;
    TLapTimes CompareLap1;
    TLapTimes CompareLap2;
};

// The first title line (empty for the default and telemetry maps). Car numbers are looked up
// without making records for unknown ones.
QString PrintedMapTitle(RaceModel& model, const PrintedMapView& view);

// The second title line: event, track, session, the time of day printed and the session time.
QString PrintedMapSubtitle(const TSessionInfo& session);

// The print job's title: "Car #" + number + " - " + names + " (" + event + " " + session + ")",
// of car `RegNr1` when `compare2Cars`, else of the team car.
QString PrintedMapJobTitle(RaceModel& model, bool compare2Cars, const QString& regNr1);
