// Distances of the timing lines and sections along the lap: the forward, backward and completing
// passes of the track rebuild.

#include "model/trackrebuildsteps.h"

#include "model/tracklookups.h"
#include "shared/rounding.h"

#include <cmath>

namespace {

// Up to this many laps are subtracted or added one at a time, as a plain loop would; beyond it
// the remainder is taken in one step.
constexpr int kStepwiseLaps = 64;

bool BeginsWith(const QString& name, char letter)
{
    return name.startsWith(QLatin1Char(letter));
}

// A timing line made by the rebuild for a name that a section uses: distance 0 until set.
int AppendRebuildLine(TTrackData& track, const QString& name)
{
    TTimeLine line;
    line.Name = name;
    line.AddedByRebuild = true;
    track.TimeLines.append(line);
    return static_cast<int>(track.TimeLines.size() - 1);
}

// The section's timing lines by name, -1 when it names none or no such line exists.
struct SectionLines
{
    int start = -1;
    int end = -1;
};

SectionLines FindSectionLines(RaceModel& model, const TSectionData& section)
{
    return {FindTimeLine(model, section.StartLine, false), FindTimeLine(model, section.EndLine, false)};
}

struct PassContext
{
    RaceModel& model;
    QList<TTimeLine>& lines;
    double lap; // metres
};

// From a known end line: the section ends there and starts its length earlier (across the
// finish line when that is negative); an unset start line takes the start when `startLineToo`.
void PlaceFromEndLine(PassContext& pass, TSectionData& section, const SectionLines& l, bool startLineToo)
{
    if (!IsUnsetDistance(section.EndDistance) || l.end < 0 || !IsKnownDistance(pass.lines[l.end].Distance))
        return;
    const double length = section.Length * MetresPerMile;
    section.EndDistance = pass.lines[l.end].Distance;
    section.StartDistance = section.EndDistance - length;
    if (section.StartDistance < 0)
        section.StartDistance += pass.lap;
    if (l.start >= 0 && IsUnsetDistance(pass.lines[l.start].Distance) && startLineToo)
        pass.lines[l.start].Distance = section.StartDistance;
}

// From a known start line on a track longer than the section: the section starts there and ends
// its length later (across the finish line when beyond the lap); an unset end line takes the end
// when `endLineToo`.
void PlaceFromStartLine(PassContext& pass, TSectionData& section, const SectionLines& l, bool endLineToo)
{
    if (l.start < 0 || !IsKnownDistance(pass.lines[l.start].Distance) || !IsUnsetDistance(section.EndDistance) ||
        !(pass.model.TrackModel.TrackLength > section.Length))
        return;
    const double start = pass.lines[l.start].Distance;
    section.EndDistance = start + section.Length * MetresPerMile;
    section.StartDistance = start;
    if (section.EndDistance > pass.lap)
        section.EndDistance -= pass.lap;
    if (l.end >= 0 && IsUnsetDistance(pass.lines[l.end].Distance) && endLineToo)
        pass.lines[l.end].Distance = section.EndDistance;
}

} // namespace

bool TakesPartInRebuild(const TSectionData& section)
{
    return !section.Name.isEmpty() && section.Name != QLatin1String("STOPTIME");
}

double ReduceWhileAbove(double x, double limit, double lap)
{
    if (!(lap > 0) || !std::isfinite(x) || !std::isfinite(limit))
        return x;
    for (int i = 0; i < kStepwiseLaps && x > limit; ++i)
        x -= lap;
    if (x > limit) {
        // The result lies in (limit - lap, limit]: the remainder above limit - lap, or limit itself
        // when the distance is a whole number of laps above it.
        const double base = limit - lap;
        const double rest = std::fmod(x - base, lap);
        x = rest > 0 ? base + rest : limit;
        if (x > limit)
            x -= lap;
    }
    return x;
}

double IncreaseWhileBelow(double x, double limit, double lap)
{
    if (!(lap > 0) || !std::isfinite(x) || !std::isfinite(limit))
        return x;
    for (int i = 0; i < kStepwiseLaps && x < limit; ++i)
        x += lap;
    if (x < limit) {
        // The result lies in [limit, limit + lap).
        const double rest = std::fmod(limit - x, lap);
        x = rest > 0 ? limit + lap - rest : limit;
        if (x < limit)
            x += lap;
    }
    return x;
}

void PlaceSectionsForward(RaceModel& model, bool full)
{
    TTrackData& track = model.TrackModel;
    PassContext pass{model, track.TimeLines, track.TrackLength * MetresPerMile};
    for (qsizetype i = 0; i < track.Sections.size(); ++i) {
        TSectionData& section = track.Sections[i];
        if (!TakesPartInRebuild(section))
            continue;
        const double length = section.Length * MetresPerMile;
        const bool lapSection = BeginsWith(section.Name, 'L');

        SectionLines l = FindSectionLines(model, section);
        if (!section.StartLine.isEmpty() && l.start < 0) {
            l.start = AppendRebuildLine(track, section.StartLine);
            if (full)
                pass.lines[l.start].Distance = lapSection ? -1.0 : section.StartDistance;
        }
        if (l.end < 0)
            l.end = FindTimeLine(model, section.EndLine, false); // the start line may be the same line
        if (!section.EndLine.isEmpty() && l.end < 0) {
            l.end = AppendRebuildLine(track, section.EndLine);
            if (full)
                pass.lines[l.end].Distance = lapSection ? -1.0 : section.EndDistance;
        }
        const auto takes = [&](int line) { return line >= 0 && (full || IsUnsetDistance(pass.lines[line].Distance)); };

        if (IsStartFinishLine(track, section.StartLine)) {
            section.StartDistance = 0;
            section.EndDistance = length;
            if (takes(l.start))
                pass.lines[l.start].Distance = section.StartDistance;
            if (takes(l.end))
                pass.lines[l.end].Distance = section.EndDistance;
        }
        if (IsStartFinishLine(track, section.EndLine)) {
            section.EndDistance = pass.lap;
            section.StartDistance = pass.lap - length;
            if (takes(l.start))
                pass.lines[l.start].Distance = section.StartDistance;
            if (takes(l.end))
                pass.lines[l.end].Distance = 0;
        }
        if (IsUnsetDistance(section.EndDistance) && l.start >= 0 && IsKnownDistance(pass.lines[l.start].Distance) &&
            !BeginsWith(section.EndLine, 'P') && !BeginsWith(section.StartLine, 'P')) {
            section.StartDistance = pass.lines[l.start].Distance;
            section.EndDistance = IsStartFinishLine(track, section.EndLine) ? pass.lap : section.StartDistance + length;
            if (section.EndDistance > pass.lap)
                section.EndDistance -= pass.lap;
            if (takes(l.end))
                pass.lines[l.end].Distance = section.EndDistance;
        }
        PlaceFromEndLine(pass, section, l, !lapSection);
    }
}

void AddBlendLines(RaceModel& model)
{
    const QString& blendLine = model.BlendLineName;
    const QString& blendTrack = model.BlendTrack;
    // Appends a line of the blend that joins BlendTrack, at the distance of its partner line (-1
    // when that line is missing). A line without a name would be found by nothing: none is added.
    const auto addMissing = [&](const QString& name, const QString& partner) {
        if (name.isEmpty() || FindTimeLine(model, name, false) >= 0)
            return;
        QList<TTimeLine>& lines = model.TrackModel.TimeLines;
        TTimeLine line;
        line.Name = name;
        line.TrackLine = blendTrack;
        const int joined = partner.isEmpty() ? -1 : FindTimeLine(model, partner, false);
        line.Distance = joined >= 0 ? lines.at(joined).Distance : -1.0;
        line.AddedByRebuild = true;
        lines.append(line);
    };
    addMissing(blendLine, blendTrack);
    addMissing(blendTrack, blendLine);
}

int PlaceSectionsBackward(RaceModel& model)
{
    TTrackData& track = model.TrackModel;
    PassContext pass{model, track.TimeLines, track.TrackLength * MetresPerMile};
    int traps = 0;
    for (qsizetype i = track.Sections.size() - 1; i >= 0; --i) {
        TSectionData& section = track.Sections[i];
        if (!TakesPartInRebuild(section))
            continue;
        const bool lapSection = BeginsWith(section.Name, 'L');
        const SectionLines l = FindSectionLines(model, section);
        PlaceFromEndLine(pass, section, l, !lapSection);
        PlaceFromStartLine(pass, section, l, !lapSection);
        traps += ClassifySection(model, section);
    }
    return traps;
}

void CompleteSectionDistances(RaceModel& model)
{
    TTrackData& track = model.TrackModel;
    PassContext pass{model, track.TimeLines, track.TrackLength * MetresPerMile};
    QList<TTimeLine>& lines = pass.lines;
    const double lap = pass.lap;
    for (qsizetype i = 0; i < track.Sections.size(); ++i) {
        TSectionData& section = track.Sections[i];
        if (!TakesPartInRebuild(section))
            continue;
        const SectionLines l = FindSectionLines(model, section);
        PlaceFromEndLine(pass, section, l, true);
        PlaceFromStartLine(pass, section, l, true);
    }

    for (qsizetype i = 0; i < track.Sections.size(); ++i) {
        TSectionData& section = track.Sections[i];
        if (!TakesPartInRebuild(section))
            continue;
        const SectionLines l = FindSectionLines(model, section);
        if (l.start < 0 || l.end < 0)
            continue;
        const double length = section.Length * MetresPerMile;
        const bool longTrack = track.TrackLength > section.Length;
        double& s = lines[l.start].Distance;
        double& e = lines[l.end].Distance;
        if (IsKnownDistance(s) && IsUnsetDistance(e) && longTrack) {
            e = s + length;
            if (e < 0)
                e += lap;
            e = ReduceWhileAbove(e, lap, lap);
            if (IsUnsetDistance(section.EndDistance))
                section.EndDistance = e;
            if (IsUnsetDistance(section.StartDistance))
                section.StartDistance = s;
        }
        if (IsUnsetDistance(s) && e > 0 && longTrack) {
            s = e - length;
            if (s < 0)
                s += lap;
            s = ReduceWhileAbove(s, lap, lap);
            if (IsUnsetDistance(section.EndDistance))
                section.EndDistance = e;
            if (IsUnsetDistance(section.StartDistance))
                section.StartDistance = s;
        }
        if (IsKnownDistance(e) && IsUnsetDistance(section.EndDistance))
            section.EndDistance = e;
        if (IsKnownDistance(s) && IsUnsetDistance(section.EndDistance) && longTrack)
            section.EndDistance = s + length;
        if (lap > 0) {
            // The end must not round above the lap: a distance above the rounded lap + 0.5 always
            // does, so those laps go in one step; what is left takes a lap or two.
            const double roundedLap = RoundHalfEven(lap);
            section.EndDistance = ReduceWhileAbove(section.EndDistance, roundedLap + 0.5, lap);
            for (int n = 0; n < kStepwiseLaps && RoundHalfEven(section.EndDistance) > roundedLap; ++n)
                section.EndDistance -= lap;
        }
        if (IsKnownDistance(s) && IsUnsetDistance(section.StartDistance))
            section.StartDistance = s;
        section.StartDistance = ReduceWhileAbove(section.StartDistance, lap, lap);
    }
}
