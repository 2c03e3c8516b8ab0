#pragma once

// Stamping the session's laps, sections and crossings with the flag period that was actually in
// force, from the flag history, after a session was loaded, replayed or corrected.

#include "model/racemodel.h"

// For every lap of every competitor: the lap takes the flag of the period in force at its
// ElapsedTime (unchanged when no period had started by then), each of its crossings and sections
// that of the period in force at its own ElapsedTime (a time before the first period counts as
// the first period); then the lap's leader lap, class leader lap and difference texts are renewed
// (RenewLapLeaders). The crossings of LapDetailsList and TimeLineCrossings take their flags the
// same way, and so do the LineCrossingLog rows of the session database with an ElapsedTime above 0
// (the first letter of the flag, not for periods without a flag). With no flag history only the
// leader laps and texts are renewed. A failure of the table update is thrown (SqlError) after the
// model has been stamped.
void ApplyFlagHistoryToLaps(RaceModel& model);
