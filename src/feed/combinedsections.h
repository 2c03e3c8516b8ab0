#pragma once

// Combined sections: when a timing line stops reporting, one section bridges it from the live
// line before it to the live line after it, in the track and in every lap record.

class RaceModel;

// Whether the track already has a section from line `startLine` to line `endLine` (indexes into
// TimeLines) that bridges them: a section whose name begins with "S" or a combined one (kind "C").
bool HasBridgingSection(const RaceModel& model, int startLine, int endLine);

// Inserts a combined section from line `startLine` to line `endLine` right after the last section
// that starts at `startLine` (at the front when none does), as a copy of that section named with
// "+" appended, kind "C", active, measured between its lines. Its minimum time is that of 250 mph.
// Every lap of every car gets the section's time from the lap's crossings (an end at the first
// line of the list, at any line not after the start, or at a start/finish line, the track's or the
// pit lane's, is the next lap's crossing; 0 until that is known); the other lap records of the cars and of the session
// get an empty entry. The "L" count grows by one and the "S" count ends one above it. Returns the index of the new
// section.
int InsertCombinedSection(RaceModel& model, int startLine, int endLine);
