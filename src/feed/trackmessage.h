#pragma once

// The track message ("$T"): the track's names and length and its list of sections, read whole
// before the decoder replaces anything in the track model.

#include "feed/feedfields.h"

#include <QList>
#include <QString>

#include <cstdint>

class RaceModel;
struct TSectionData;

// The highest section numbers that section names carry ("L12" counts 12 for the "L" sections),
// and the number of speed traps ("SP" sections).
struct TrackSectionCounts
{
    int32_t LSections = 0;
    int32_t SSections = 0;
    int32_t SPSections = 0;

    friend bool operator==(const TrackSectionCounts&, const TrackSectionCounts&) = default;
};

// A track message as read from its fields.
struct TrackMessage
{
    QString SessionCode;
    QString TrackName;
    QString Venue;
    double TrackLength = 0; // miles
    QList<TSectionData> Sections;
    QList<TSectionData> SpeedTraps; // copies of the "SP" sections
    TrackSectionCounts Counts;
    bool PitLaneFound = false; // a section carries the pit-lane name
    QString PitInLine;         // start line of the pit-lane section
    QString PitOutLine;        // end line of the pit-lane section
    bool Placed = false;       // a section starts or ends at a start/finish line
};

// Whether two track messages lay out the same track: the same length, sections (names, lengths,
// lines, kinds and placement), speed traps and pit lane. Names of the track, the venue and the
// session code may differ.
bool SameTrackLayout(const TrackMessage& a, const TrackMessage& b);

// Reads a track message: field 3 the session code, 4 the track name, 5 the venue, 6 the length in
// miles (read with "." whatever the program's number format), 7 the section count (hexadecimal),
// then per section its name, its length in decimal inches and its start and end lines.
//
// A count of 0 gives one section "S01" of the whole lap from the start/finish line to itself.
// Each section is active and unplaced (distances -1) unless it starts at a start/finish line
// (placed from 0 to its length) or ends at one (placed from the lap length less its length to the
// lap length). The section named like the model's pit lane gets kind "P" and names the pit-in and
// pit-out lines. Texts are trimmed.
//
// Throws FeedConversionError when the length, the count or a section length cannot be read (or
// the length is not a finite number), and FeedRejected when the count breaks the feed bounds.
TrackMessage ReadTrackMessage(const FeedFields& fields, const RaceModel& model);

// What a section name counts for: "L" and two digits (not "LAP") raise the "L" count, "SP" names
// a speed trap, "S" and two digits (not "SG") raise the "S" count; a number that cannot be read
// counts for nothing.
void CountTrackSection(TrackSectionCounts& counts, const QString& name);
