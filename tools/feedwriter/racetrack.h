#pragma once

// A track as the feed describes it: timing lines at distances from the start/finish line and
// sections between them, written as the track message ($T) and the timeline layout message ($U).
//
// Distances and lengths are whole inches, the unit of both messages, so that a lap split by the
// section-length ratios here gives exactly the ratios a reader of the messages computes.

#include "feedwriter/feedlinewriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr double MetresPerInch = 0.0254;

int64_t MetresToInches(double metres);

// The name of a numbered timing line or section: `prefix` followed by `number` ("T3", "S12").
std::string NumberedName(std::string_view prefix, size_t number);

struct TimingLine
{
    std::string name;
    int64_t inches = 0;       // distance from the start/finish line in the direction of the lap
    bool pit = false;         // the line lies in the pit lane
    bool startFinish = false; // the start/finish line, or the pit lane's start/finish line
};

struct TrackSection
{
    std::string name;
    std::string startLine;
    std::string endLine;
    int64_t inches = 0;
    bool pit = false; // a pit-lane section
};

struct RaceTrack
{
    // Units of the feed's track messages (members, so they do not meet the race model's own).
    static constexpr double MetresPerMile = 1609.344;
    static constexpr int64_t InchesPerMile = 63360;

    std::string name;
    std::string venue;
    int64_t lengthInches = 0;
    // Track lines in lap order, the start/finish line first; pit-lane lines after them.
    std::vector<TimingLine> lines;
    // Track sections in lap order from the start/finish line round to it; pit-lane sections after
    // them.
    std::vector<TrackSection> sections;

    double LengthMiles() const { return double(lengthInches) / double(InchesPerMile); }
    // Number of track (not pit-lane) sections; they come first in `sections`.
    int TrackSectionCount() const;
    // Index of the line named `name`, or -1.
    int LineIndex(std::string_view name) const;
};

// A track of `lengthMetres` with the start/finish line "SF", two further lines "T1" and "T2" and
// three sections "S1" to "S3" of 30, 45 and 25 per cent of the lap.
RaceTrack PlainTrack(std::string name, double lengthMetres);

// Splits a lap time into the times of the track sections by their lengths, rounding the running
// sum so that the section times add up exactly to the lap time.
std::vector<int64_t> SectionTimesByLength(const RaceTrack& track, int64_t lapMs);

// Time from the start of a lap of `lapMs` (split by length) to the crossing of track line `line`;
// the start/finish line is crossed at the end of the lap.
int64_t LineOffsetByLength(const RaceTrack& track, int line, int64_t lapMs);

// "$T": -, -, session, name, venue, length in miles, section count (hex), then per section its
// name, length in inches (decimal), start line and end line.
void WriteTrackMessage(FeedLineWriter& out, const RaceTrack& track, std::string_view session);

// "$U": -, -, session, -, -, length in miles, line count (hex), then per line its name ("*" in
// front of a start/finish line), "P" for a pit-lane line or "T", and its distance in inches.
void WriteTimelineLayout(FeedLineWriter& out, const RaceTrack& track, std::string_view session);
