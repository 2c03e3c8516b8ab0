#pragma once

// The track rebuild: turns the track model's section list into a consistent track. It creates
// every timing line a section names, gives lines and sections their distances from the
// start/finish line (metres), classifies and orders the sections and lines along the lap, links
// the pit-lane lines to the track lines they face, loads the reference times (minimum section
// times, the default lap of the whole field and of each class), resolves the special lines and
// sections and re-files every car's lap sections under the new section order.

#include "model/racemodel.h"

// Rebuilds TrackModel from its sections. With `full` true, line distances that follow from the
// sections replace known ones; with `full` false only unknown line distances are filled (the
// crossing decoder's call). Throws std::invalid_argument, before changing anything, when the
// track length is not a finite number.
//
// Section kinds: a section that has no kind yet gets "S", or "C" when its name ends with "A"; a
// section shorter than the speed-trap length becomes "T" and a copy of it goes to SpeedTraps.
// Kinds already given ("L", "I", "P", "C", "X", ...) are kept, and "P" is added when the section
// lies in the pit lane (see SectionNamesPitLane).
void RebuildTrack(RaceModel& model, bool full);

// The track definition file: MapFileName with the extension ".ini"; empty when no map is loaded.
QString TrackDefinitionFileName(const RaceModel& model);
// The largest track definition file read (1000 sections, lines and labels take some hundred KiB);
// every reader of the file opens it with this cap.
inline constexpr qint64 TrackDefinitionFileMaxBytes = qint64(1) << 20;

class IniFile;

// Writes the [Alias] section of the track definition: every section's name = its alias. A name
// the file cannot hold as a key is left out and logged to DebugLog.
void WriteSectionAliases(RaceModel& model, IniFile& definition);

// The least time in which a section of `miles` can be driven: at 250 mph, in time units.
int32_t SectionTimeAt250Mph(double miles, int32_t timeDivisor);

// Whether a section's names put it in the pit lane: its name (without the "SP" that begins a
// speed trap's name), its start line or its end line contains the letter "P".
bool SectionNamesPitLane(const TSectionData& section);

// Places a combined section between its timing lines and measures it: it starts at its start
// line's distance and ends at its end line's (the lap length when that is the start/finish line
// at 0); a length that comes out negative or longer than the track is 0. Nothing changes when a
// line is missing.
void MeasureCombinedSection(RaceModel& model, TSectionData& section);

// The control-line and pit-section names the program starts with: the start/finish line "SF",
// the pit start/finish line "SFP", the pit-out and pit-in sections "L3" and "L4". The first track the feed sends
// replaces those it does not have (ApplyDefaultControlNames).
void SetStartingControlNames(TTrackData& track);

// Control-line and section names the track does not have are replaced by the defaults: the
// start/finish line "SF" (a "_PQ" map keeps the names of its own lines), the pit start/finish line
// "SFPit", the start line the start/finish line, the pit section "PIT", the pit-out and pit-in
// sections "OL" and "IL". True when a name changed (a missing name that already is its default
// changes nothing); the track is then to be rebuilt with the names now in force.
bool ApplyDefaultControlNames(RaceModel& model);
