/*
 * Holds the geometry of a track and the time arithmetic based on it, and writes both track
 * messages. The lap is measured as the sum of the track sections, which must come before the
 * pit-lane sections in the list. Section times and line offsets both scale a lap time by distance
 * over that sum in integer arithmetic, so they agree wherever a line's distance equals the running
 * sum of the sections before it.
 */
#include "feedwriter/racetrack.h"

#include <cmath>

int64_t MetresToInches(double metres)
{
    return std::llround(metres / MetresPerInch);
}

std::string NumberedName(std::string_view prefix, size_t number)
{
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

int RaceTrack::TrackSectionCount() const
{
    // Counting stops at the first pit section, so a track section placed after one would be missed
    // by all the length and time calculations.
    int count = 0;
    while (count < int(sections.size()) && !sections[size_t(count)].pit)
        ++count;
    return count;
}

int RaceTrack::LineIndex(std::string_view lineName) const
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].name == lineName)
            return int(i);
    return -1;
}

RaceTrack PlainTrack(std::string name, double lengthMetres)
{
    RaceTrack track;
    track.name = std::move(name);
    track.venue = track.name;
    track.lengthInches = MetresToInches(lengthMetres);
    // 1000 m is 39370 inches, which puts T1 at 11811 and T2 at 29527. The sections are differences
    // of these positions (11811, 17716 and 9843), so truncation cannot make their sum differ from
    // the lap.
    const int64_t t1 = track.lengthInches * 30 / 100;
    const int64_t t2 = track.lengthInches * 75 / 100;
    track.lines = {{"SF", 0, false, true}, {"T1", t1, false, false}, {"T2", t2, false, false}};
    track.sections = {{"S1", "SF", "T1", t1, false},
                      {"S2", "T1", "T2", t2 - t1, false},
                      {"S3", "T2", "SF", track.lengthInches - t2, false}};
    return track;
}

namespace {

int64_t TrackSectionInches(const RaceTrack& track)
{
    int64_t total = 0;
    for (int k = 0, n = track.TrackSectionCount(); k < n; ++k)
        total += track.sections[size_t(k)].inches;
    return total;
}

} // namespace

std::vector<int64_t> SectionTimesByLength(const RaceTrack& track, int64_t lapMs)
{
    const int n = track.TrackSectionCount();
    std::vector<int64_t> times(size_t(n), 0);
    const int64_t total = TrackSectionInches(track);
    // A track without section lengths gets all zero times, which also avoids dividing by zero.
    if (total <= 0)
        return times;
    int64_t covered = 0;
    int64_t before = 0;
    for (int k = 0; k < n; ++k) {
        covered += track.sections[size_t(k)].inches;
        // With lengths 30, 45 and 25 and a lap of 1001 ms, the running times are 300, 750 and
        // 1001, giving sections of 300, 450 and 251. The last one takes the lap time itself.
        const int64_t at = k + 1 == n ? lapMs : lapMs * covered / total;
        times[size_t(k)] = at - before;
        before = at;
    }
    return times;
}

int64_t LineOffsetByLength(const RaceTrack& track, int line, int64_t lapMs)
{
    // `line` must be a valid index; the -1 that LineIndex returns for an unknown name must be
    // caught by the caller.
    const TimingLine& timingLine = track.lines[size_t(line)];
    const int64_t total = TrackSectionInches(track);
    if (timingLine.startFinish || total <= 0)
        return lapMs;
    return lapMs * timingLine.inches / total;
}

void WriteTrackMessage(FeedLineWriter& out, const RaceTrack& track, std::string_view session)
{
    out.Begin("T").Empty().Empty().Text(session).Text(track.name).Text(track.venue).Fixed(track.LengthMiles(), 4);
    // The count covers pit-lane sections too, matching the loop below.
    out.Hex(int64_t(track.sections.size()));
    for (const TrackSection& section : track.sections)
        out.Text(section.name).Decimal(section.inches).Text(section.startLine).Text(section.endLine);
    out.End();
}

void WriteTimelineLayout(FeedLineWriter& out, const RaceTrack& track, std::string_view session)
{
    out.Begin("U").Empty().Empty().Text(session).Empty().Empty().Fixed(track.LengthMiles(), 4);
    out.Hex(int64_t(track.lines.size()));
    for (const TimingLine& line : track.lines) {
        out.Text(line.startFinish ? "*" + line.name : line.name);
        out.Text(line.pit ? "P" : "T").Decimal(line.inches);
    }
    out.End();
}
