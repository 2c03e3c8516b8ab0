#pragma once

// Loading a track map for a map window. The main map reads the point files into the shared lists
// of the race model's TrackMapState, reads the track definition through a hook and sets up the
// track's section distances; every other map window takes the shared lists as they are. Both
// then derive the track length when none is known and build the circle track.
//
// A failed load shows its message and keeps the map that was loaded before, with its
// MapFileName; a bad pit-lane line keeps the new outline. The model's changes hold the feed
// input's lock; the track-definition hook and every message run without it (the hook may inject
// a feed line, which takes the lock itself, and a message waits for the user).

#include "model/trackmapstate.h"
#include "shared/userprompts.h"

#include <QString>

#include <functional>
#include <mutex>

class RaceModel;

struct TrackMapLoadContext
{
    RaceModel* Model = nullptr;
    std::mutex* Lock = nullptr; // the feed input's InputLock
    const UserPrompts* Prompts = nullptr;
    QString MapsFolder;       // where maps and extracted archives live
    bool MainMap = true;      // only the main map reads files and fills the shared lists
    bool CircleTrack = false; // the window shows the circle track in place of the map
    // Reads the track definition of the map just loaded (the model's MapFileName); called without
    // the lock held. Unset: no definition is read.
    std::function<void()> LoadTrackDefinition;
};

enum class TrackMapLoadStatus {
    Loaded,        // the map (or, for another window, the shared lists) is in use
    AskForFile,    // the named file does not exist: the window opens Load Map
    OutlineLoaded, // the outline is new but the pit lane could not be read: the load ended there
    Failed         // a message was shown; the previous map stays
};

struct TrackMapLoadResult
{
    TrackMapLoadStatus Status = TrackMapLoadStatus::Failed;
    QString FileName; // the file the main map read (the Load Map dialog's file name)
    // The window re-lays out its labels (the circle track is shown and its labels were cleared).
    bool LabelsCleared = false;
};

TrackMapLoadResult LoadTrackMapFile(const TrackMapLoadContext& context, const QString& fileName);

// The steps every window runs after a load: a track length of exactly 0 becomes the outline's
// point count in miles (one point per metre, four decimals), and a known length builds the circle
// track (and clears the section label positions when it is shown). True when the labels were
// cleared.
bool FinishTrackMapLoad(const TrackMapLoadContext& context);

// The "Circle Track" item: builds the circle lists for the track length, asking for the length
// ("Track length in miles", or in km when the viewed session is metric) when it is 0; an answer that is not a
// number, not above 0 or above 50 miles, or a cancelled one, gives 1 mile. When the circle track
// is shown the section label positions are cleared (true: the window lays out again).
bool SetCircleTrack(const TrackMapLoadContext& context);

// The circle lists for a track of `miles`: one point per metre on a circle whose circumference is
// the length, point 0 on the left, running clockwise; the pit lane at 0.8 of the radius. A length
// that is not above 0 or is above 50 miles (no circuit is that long: a wrong length from a feed or a
// file) builds empty lists rather than millions of points.
void BuildCircleTrack(TrackMapState& state, double miles);
