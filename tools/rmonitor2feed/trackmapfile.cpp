/*
 * Reads a circuit's centre line from text and divides the lap into timing sections. The points are
 * parsed first, and the layout step relies on having enough of them, in order around the lap. It
 * measures the closed length, adds up how much the line turns, and places boundaries by an equal
 * mix of both. Lines and sections are then built from one shared list of boundaries.
 */
#include "rmonitor2feed/trackmapfile.h"

#include <charconv>
#include <cmath>

namespace {

bool ReadDouble(std::string_view text, double& value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

constexpr double Pi = 3.14159265358979323846;

} // namespace

bool ReadTrackMapPoints(std::string_view text, std::vector<MapPoint>& points, std::string& error)
{
    points.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // The first number must be readable but is not kept, and columns after the fourth are
        // ignored.
        double values[4];
        int count = 0;
        bool good = true;
        while (good && count < 4) {
            const size_t comma = line.find(',');
            good = ReadDouble(line.substr(0, comma), values[count]);
            if (good)
                ++count;
            if (comma == std::string_view::npos)
                break;
            line.remove_prefix(comma + 1);
        }
        if (good && count == 4)
            points.push_back({values[1], values[2], values[3]});
    }
    if (points.size() < 10) {
        error = "the track map holds fewer than ten points";
        return false;
    }
    return true;
}

RaceTrack TrackFromMap(const std::vector<MapPoint>& points, int sections, std::string name)
{
    const size_t n = points.size();
    // The gap from the last point back to the first counts towards the lap length.
    const double closing = std::hypot(points.front().x - points.back().x, points.front().y - points.back().y);
    const double length = points.back().distance - points.front().distance + closing;

    // Heading along the line, taken over a window of points on either side, and the turning
    // accumulated up to each point.
    const size_t window = std::min<size_t>(15, n / 4);
    std::vector<double> heading(n);
    for (size_t i = 0; i < n; ++i) {
        // Indices wrap around the closed line; adding n before subtracting keeps the unsigned
        // value from going below zero.
        const MapPoint& a = points[(i + n - window) % n];
        const MapPoint& b = points[(i + window) % n];
        heading[i] = std::atan2(b.y - a.y, b.x - a.x);
    }
    std::vector<double> turning(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i) {
        double turn = heading[(i + 1) % n] - heading[i];
        // Brings the change into half a turn either way: from 3.1 to -3.1 is -6.2, which becomes
        // about 0.08.
        while (turn > Pi)
            turn -= 2 * Pi;
        while (turn < -Pi)
            turn += 2 * Pi;
        // Left and right bends both add, so the sum never falls.
        turning[i + 1] = turning[i] + std::fabs(turn);
    }
    // A line without any turning would otherwise divide by zero below.
    const double totalTurning = turning[n] > 0 ? turning[n] : 1.0;
    auto distanceAt = [&](size_t i) { return i < n ? points[i].distance - points.front().distance : length; };
    // A point at 40% of the length and 60% of the turning has share 0.2 + 0.3 = 0.5.
    auto share = [&](size_t i) { return 0.5 * distanceAt(i) / length + 0.5 * turning[i] / totalTurning; };

    RaceTrack track;
    track.name = std::move(name);
    track.venue = track.name;
    track.lengthInches = MetresToInches(length);
    track.lines.push_back({"SF", 0, false, true});
    std::vector<int64_t> boundaries;
    size_t i = 0;
    for (int k = 1; k < sections; ++k) {
        const double target = double(k) / sections;
        // The search goes on from the previous boundary because the targets rise; with four
        // sections they are 0.25, 0.5 and 0.75.
        while (i < n && share(i) < target)
            ++i;
        const int64_t inches = MetresToInches(distanceAt(i));
        // Two targets can land on the same point. Dropping the repeat avoids a section of no
        // length, so there may be fewer sections than asked for.
        if (inches <= (boundaries.empty() ? 0 : boundaries.back()) || inches >= track.lengthInches)
            continue;
        boundaries.push_back(inches);
    }
    for (size_t b = 0; b < boundaries.size(); ++b)
        track.lines.push_back({NumberedName("T", b + 1), boundaries[b], false, false});
    for (size_t s = 0; s <= boundaries.size(); ++s) {
        const int64_t start = s == 0 ? 0 : boundaries[s - 1];
        const int64_t end = s < boundaries.size() ? boundaries[s] : track.lengthInches;
        track.sections.push_back({NumberedName("S", s + 1), track.lines[s].name,
                                  s < boundaries.size() ? track.lines[s + 1].name : "SF", end - start, false});
    }
    return track;
}
