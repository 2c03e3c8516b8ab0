#pragma once

// The track definition of a session: stored in the session database (its SessionInfo row and its
// SectionInfo rows) and read back when a stored session is restored; the section aliases also go
// to the track definition file of the loaded map.

#include "model/racemodel.h"

class SqlTable;

// Writes the track to the session's SessionInfo row (found or added by the session code:
// TrackName, Venue when the table has it, TrackLength in miles, Sections) and replaces the
// session's SectionInfo rows (one per section: ID, Name, Length in inches, Start, End); rows of
// other sessions stay. Writes "[Alias] name=alias" for every section to the track definition file.
// SectionLinesComplete tells whether every section has both lines. Without a session database
// only the file is written. Database failures are thrown (SqlError); the SectionInfo rows are
// replaced all together or not at all.
void StoreTrackDefinition(RaceModel& model);

// Reads the track of the session on the current row of `table` (a handle of the caller's that is
// moved to the first SessionInfo row when it is closed or on another table) into CurrentSession
// and TrackModel, and then that session's SectionInfo rows into the section list, and rebuilds
// the track (a failure of the rebuild is swallowed). Without SectionInfo rows the sections stay as
// they were and the track is not rebuilt. The handle stays on its SessionInfo row. Database
// failures are thrown (SqlError).
void RestoreTrackDefinition(RaceModel& model, SqlTable& table);

// The timing lines of the feed's layout, "name=metres" joined with ";", in the track's order: the
// session's SessionInfo row keeps them in "TimeLines" (a database of an older layout without that
// column is left as it is), and a restore places them again, lines that bound no section
// included, so that their crossings are taken and written on.
QString TimeLinesText(const TTrackData& track);
void StoreTimeLines(SqlTable& sessionInfo, const QString& sessionCode, const TTrackData& track);
