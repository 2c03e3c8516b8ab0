#pragma once

// Stamping the session's laps, sections and crossings with the flag period that was actually in
// force, from the flag history, after a session was loaded, replayed or corrected.

#include "model/racemodel.h"

// For every lap of every competitor: the lap takes the flag of the period in force at its
// ElapsedTime (unchanged when no period had started by then), each of its crossings and sections
// that of the period in force at its own ElapsedTime (a time before the first period counts as
// the first period); then the lap's leader lap, class leader lap and difference texts are renewed
// (RenewLapLeaders). The crossings of LapDetailsList, TimeLineCrossings and CrossingHistory take their flags the
// same way, and so do the LineCrossingLog rows of the session database (the first letter of the
// flag, not for periods without a flag). Records and rows without a time (ElapsedTime 0: a lap not
// completed, a timing line not crossed, a section not run) keep their flag. A flag is only written
// where it differs, so lap lists shared with copies are copied only where a flag changes. With no
// flag history only the leader laps and texts are renewed. A failure of the table update is thrown
// (SqlError) after the model has been stamped.
void ApplyFlagHistoryToLaps(RaceModel& model);
