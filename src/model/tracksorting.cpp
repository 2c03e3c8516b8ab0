// Order of the sections and timing lines along the lap, the pit-line links and the lengths of
// the combined sections.

#include "model/trackrebuildsteps.h"

#include "model/tracklookups.h"

#include <utility>

namespace {

// Moves the entry at `from` back past every earlier entry that `goesAfter(earlier, moving)`.
template <class T, class GoesAfter> void InsertBack(QList<T>& list, qsizetype from, GoesAfter goesAfter)
{
    // The entries before `from` must already be in order, because the scan stops at the first one
    // that may stay in front. Nothing moves until the place is found, so list.at(from) is the
    // moving entry throughout.
    qsizetype to = from;
    while (to > 0 && goesAfter(list.at(to - 1), list.at(from)))
        --to;
    if (to != from)
        list.move(from, to);
}

// Ascending start distance, the shorter section first on equal distances.
bool SectionGoesAfter(const TSectionData& earlier, const TSectionData& moving)
{
    // Both comparisons are strict, so sections equal in start and length keep their order through
    // repeated passes.
    return earlier.StartDistance > moving.StartDistance ||
           (earlier.StartDistance == moving.StartDistance && earlier.Length > moving.Length);
}

// One pass of the section order: the start distance of each section from the second on is taken
// from its start line (brought within `limit`), then the section moves back into place.
void SortSectionsPass(RaceModel& model, double limit)
{
    TTrackData& track = model.TrackModel;
    // The track length is in miles, the distances of the timing lines in metres.
    const double lap = track.TrackLength * MetresPerMile;
    for (qsizetype i = 1; i < track.Sections.size(); ++i) {
        TSectionData& section = track.Sections[i];
        if (TakesPartInRebuild(section)) {
            const int s = FindTimeLine(model, section.StartLine, false);
            if (s >= 0) {
                // A reference into the line list: the reduced distance is stored in the timing
                // line itself, so other sections starting there and the second pass see it too.
                double& distance = track.TimeLines[s].Distance;
                distance = ReduceWhileAbove(distance, limit, lap);
                // Without a known start distance the section gets -1 and sorts ahead of those that
                // start at 0 or later.
                section.StartDistance = IsKnownDistance(distance) ? distance : -1.0;
            } else {
                section.StartDistance = -1.0;
            }
        }
        // Sections outside the rebuild are placed as well, by the distance they already hold. The
        // move can put another entry at i, so `section` must not be used after it.
        InsertBack(track.Sections, i, SectionGoesAfter);
    }
}

bool NamesPit(const QString& name)
{
    // A capital P anywhere in the name is enough; a lower-case one does not count.
    return name.contains(QLatin1Char('P'));
}

} // namespace

// The first pass tolerates a start line up to one metre past the lap length, the second does not.
// On a 4000 m lap a line at 4000.5 is left alone at first and then brought to 0.5, which moves its
// section to the front. Speed traps are only ordered, by the distances they hold.
void SortSections(RaceModel& model)
{
    const double lap = model.TrackModel.TrackLength * MetresPerMile;
    SortSectionsPass(model, lap + 1.0);
    SortSectionsPass(model, lap);
    QList<TSectionData>& traps = model.TrackModel.SpeedTraps;
    for (qsizetype i = 1; i < traps.size(); ++i)
        InsertBack(traps, i, SectionGoesAfter);
}

void SortTimeLines(RaceModel& model)
{
    TTrackData& track = model.TrackModel;
    const double lap = track.TrackLength * MetresPerMile;
    QList<TTimeLine>& lines = track.TimeLines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        double& distance = lines[i].Distance;
        // The distance is brought into the lap before the line is placed, so the comparison below
        // meets only adjusted distances in front of it.
        distance = IncreaseWhileBelow(distance, 0.0, lap);
        distance = ReduceWhileAbove(distance, lap, lap);
        InsertBack(lines, i, [](const TTimeLine& earlier, const TTimeLine& moving) {
            // At equal distances the moving line passes a pit line, so a track line ends up ahead
            // of a pit line at the same spot.
            return earlier.Distance > moving.Distance ||
                   (earlier.Distance == moving.Distance && NamesPit(earlier.Name));
        });
    }
}

// Gives a pit line the name of the nearest track line, found among its neighbours. The lines must
// already be in distance order, as SortTimeLines leaves them.
void LinkPitLines(RaceModel& model)
{
    QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    const auto isPitLine = [&](const QString& name) {
        // The configured pit-in and pit-out lines count even without a P in their name. The check
        // for an empty name keeps an unnamed line from matching a setting left blank.
        return NamesPit(name) || (!name.isEmpty() && (name == model.PitInLineName || name == model.PitOutLineName));
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        TTimeLine& line = lines[i];
        // The first line has no predecessor to measure against, so it stands for itself, like a
        // track line.
        if (i > 0 && isPitLine(line.Name)) {
            line.IsPitLine = true;
            qsizetype previous = i - 1;
            while (previous > 0 && NamesPit(lines.at(previous).Name))
                --previous;
            qsizetype next = i + 1;
            while (next < lines.size() && NamesPit(lines.at(next).Name))
                ++next;
            const double toPrevious = line.Distance - lines.at(previous).Distance;
            // On a tie the following line wins: with neighbours at 480 and 520, a pit line at 500
            // links to 520. The search does not wrap past the end of the lap, so without a
            // following track line the earlier one is taken.
            if (next < lines.size() && lines.at(next).Distance - line.Distance <= toPrevious)
                line.TrackLine = lines.at(next).Name;
            else
                line.TrackLine = lines.at(previous).Name;
        } else {
            line.TrackLine = line.Name;
        }
        // Comes last because a configured blend track replaces whichever link was chosen above.
        if (line.Name == model.BlendLineName && !model.BlendTrack.isEmpty())
            line.TrackLine = model.BlendTrack;
    }
}

void MeasureCombinedSection(RaceModel& model, TSectionData& section)
{
    TTrackData& track = model.TrackModel;
    const int s = FindTimeLine(model, section.StartLine, false);
    const int e = FindTimeLine(model, section.EndLine, false);
    // If either line is missing the section keeps the measures it had.
    if (s < 0 || e < 0)
        return;
    section.StartDistance = track.TimeLines.at(s).Distance;
    const double end = track.TimeLines.at(e).Distance;
    // An end line at 0 is the end of the lap here. On a 4000 m lap a section from 3000 to 0 thus
    // measures 1000 m instead of -3000 m.
    section.EndDistance = end == 0.0 ? track.TrackLength * MetresPerMile : end;
    section.Length = (section.EndDistance - section.StartDistance) / MetresPerMile;
    // A length that is negative or longer than the track becomes 0, while the start and end
    // distances stay as read.
    if (section.Length < 0 || section.Length > track.TrackLength)
        section.Length = 0;
}

// The distances come straight from the timing lines, so those must already lie within the lap when
// this runs.
void MeasureCombinedSections(RaceModel& model)
{
    for (TSectionData& section : model.TrackModel.Sections) {
        if (TakesPartInRebuild(section) && section.Kind.contains(QLatin1Char('C')))
            MeasureCombinedSection(model, section);
    }
}
