#pragma once

// The session tables of an imported session. A session built from imported data rather than from
// the live feed has no rows in the session database yet; SaveSessionToDatabase writes them in one
// pass so that the reports and a later restore find the session there.

class RaceModel;

// Writes the session held in the model into its session database (model.Database), keyed by the
// session's SessionCode and each car's Number; a row with the same key is overwritten, otherwise
// one is inserted:
// - Competitors: one row per car, in list order;
// - SessionInfo: the session's row (names, start, qualifying and pit laps, track); an error here
//   is ignored and leaves that row out;
// - Session: one result row per car that has a number and a Position above 0.
// Does nothing when the competitor list is empty or there is no database; a table handle that is
// missing is skipped, a closed one is opened. On the way each written car's OverallBestTime
// becomes the better of its FastTime and PracticeTime, and an empty TrackStatus takes the
// session's. A table that cannot be opened or a row that cannot be stored throws SqlError and ends
// the pass (the rows stored before it stay).
void SaveSessionToDatabase(RaceModel& model);
