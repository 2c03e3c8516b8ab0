#pragma once

// The state of the track map that every map window, the linear map and the live windows share:
// the outline and pit-lane point lists, the circle track that stands in for a real map, the
// colours and thresholds set from the map's menu, the supplied track definition last offered and
// the map's GPS reference. One lives in the race model beside the track; it is not written to
// session files. Only the main map's load and the control-line validation fill the point lists;
// every other reader takes them as they are.
//
// A map holds one point per metre from the control line: a point's index in the outline is its
// distance in whole metres.

#include <QList>
#include <QString>

#include <cstdint>

// One point of a map.
struct TTrackArray
{
    double Distance = 0;       // lap distance in metres from the control line
    double X = 0;              // map x (any unit, the axis points right)
    double Y = 0;              // map y (the axis points up)
    double Extra = 0;          // optional fifth column of the point file, kept with the point
    bool OutlinePoint = false; // the point belongs to the drawn outline

    friend bool operator==(const TTrackArray&, const TTrackArray&) = default;
};

using TrackPointList = QList<TTrackArray>;

// Where the map lies on the globe, set from the settings dialog.
struct MapGpsReference
{
    double SFLongitude = 0;
    double SFLatitude = 0;
    double LongitudeScale = 0;
    double LatitudeScale = 0;
    double GPSRotationAdjustment = 0;
    int32_t GPSReferenceIndex = 0;

    friend bool operator==(const MapGpsReference&, const MapGpsReference&) = default;
};

struct TrackMapState
{
    TrackPointList TrackPoints;     // the outline, 3k + 1 points after a load
    TrackPointList PitPoints;       // the pit lane, 3k + 1 points after a load
    TrackPointList CirclePoints;    // the circle track, one point per metre
    TrackPointList CirclePitPoints; // its pit lane, inside it

    int32_t PitColor = 16711680; // pit-lane colour (colour values are $00BBGGRR)
    int32_t AlternateTireColor = 255;
    double BlueFlagThreshold = 0.25;
    int32_t PassAroundColor = 42495;
    QString LastSuppliedTrackDefinition; // the track definition a map's file last offered
    MapGpsReference Gps;

    // The outline and pit lane in use: the circle track's while it stands in for the map.
    const TrackPointList& Outline(bool circleTrack) const { return circleTrack ? CirclePoints : TrackPoints; }
    const TrackPointList& PitLane(bool circleTrack) const { return circleTrack ? CirclePitPoints : PitPoints; }
};
