#pragma once

// The default lap file of a track: the time of every section and the time from the start of the
// lap to every timing line, for the whole field and for each class, kept between sessions. The
// track rebuild reads it into LeaderLastLap and each class's DefaultLap.

#include "model/racemodel.h"

// DataFolder + the track name made safe as a file name + "_DefaultLap.lap"; empty when the data
// folder is not set or the track name leaves nothing to name a file by.
QString DefaultLapFileName(const RaceModel& model);

// Writes the default lap file of the current track from the best lap of the team car (when it
// crossed every timing line), else of the leader, else from LeaderLastLap, with the class keys
// from each class leader's best lap. Keys that are not written again keep their values. False
// when there is no file to write (see DefaultLapFileName) or it cannot be written.
bool SaveDefaultLap(RaceModel& model);
