#pragma once

// Custom sections: stretches between two timing lines that the user defines in the track
// definition file of the loaded map.

#include "model/racemodel.h"

class IniFile;

// Adds the custom sections listed in the track definition file ("[Track] Sections" is the highest
// index of the "[Sections] Section_<i>" names; a section counts when its own "Type" holds "C"). A
// listed section that already exists only changes kind "L" into "C". A new one takes its alias,
// its start and end lines, kind "C", the distances of its lines and the length between them
// (across the finish line when the end comes first; 0 when a line or its distance is unknown, or
// the length is negative or longer than the track). Then, when the track is not custom-defined or
// has no timing lines, the track is rebuilt; a failure of the rebuild is written to DebugLog.
// The timing lines also take their "DurmoLoopIndex" and "DurmoLoopName" from the file.
void LoadCustomSections(RaceModel& model);
// The same from the track definition file as the caller has just read it (`definition` names no
// file when there is none), which is then not read again.
void LoadCustomSections(RaceModel& model, const IniFile& definition);
