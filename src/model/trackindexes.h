#pragma once

// The indexes that the decoders keep beside the names of the track's special lines and sections.

class RaceModel;

// Looks up again, after the timing lines or sections moved: SFLineIndex and PitSFLineIndex (0
// when the line is missing), StartLineIndex (the start line is the start/finish line when it has
// no name; 0 when missing), PitOutSection and PitInSection (-1 when missing), and the model's
// PitInLineIndex and PitOutLineIndex (-1 when missing).
void RefreshTrackIndexes(RaceModel& model);
