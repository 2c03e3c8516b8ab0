/*
 * Follows which timing lines are still being crossed and adapts the track's sections to it. One
 * pass over the lines updates each miss count and live flag and switches the sections at that
 * line; if anything changed, a second pass bridges the lines left dead. The helpers read the live
 * flags back from the model, so the bridges can only be worked out once the first pass has settled
 * every flag.
 */
#include "feed/tallyrig.h"

#include "feed/combinedsections.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"

#include <algorithm>
#include <limits>

namespace {

bool Bounds(const TSectionData& section, const QString& line)
{
    return section.StartLine == line || section.EndLine == line;
}

// A name that matches no line counts as not live, so a section with an unknown end stays off.
bool IsLive(RaceModel& model, const QString& name)
{
    const int index = FindTimeLine(model, name, false);
    return index >= 0 && model.TrackModel.TimeLines.at(index).AddedByRebuild;
}

void DisableSections(RaceModel& model, const QString& line)
{
    for (TSectionData& section : model.TrackModel.Sections) {
        if (!Bounds(section, line))
            continue;
        section.Active = false;
        // Kinds without an S keep their text and are switched off by Active alone.
        if (section.Kind.contains(QLatin1Char('S')))
            section.Kind = QStringLiteral("X");
    }
}

void EnableSections(RaceModel& model, const QString& line)
{
    // When both ends come back in one pass, the earlier call still finds the other line dead and
    // the later call enables the section.
    for (TSectionData& section : model.TrackModel.Sections) {
        if (!Bounds(section, line) || !IsLive(model, section.StartLine) || !IsLive(model, section.EndLine))
            continue;
        section.Active = true;
        if (section.Kind == QLatin1String("X"))
            section.Kind = QStringLiteral("S");
    }
}

bool CanBridge(const TTimeLine& line)
{
    return line.AddedByRebuild && !line.IsPitLine;
}

// Bridges every line that is not live (and stands for itself, not for a line it is grouped with)
// from the nearest live track line before it to the nearest after it; the first line of the list
// stands in where there is none.
void CombineAroundDeadLines(RaceModel& model)
{
    const QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    const auto count = static_cast<int>(lines.size());
    for (int j = 0; j < count; ++j) {
        const TTimeLine& line = lines.at(j);
        if (line.AddedByRebuild || line.TrackLine != line.Name)
            continue;
        int previous = j - 1;
        while (previous >= 0 && !CanBridge(lines.at(previous)))
            --previous;
        int next = j + 1;
        while (next < count && !CanBridge(lines.at(next)))
            ++next;
        const int start = std::max(previous, 0);
        const int end = next < count ? next : 0;
        if (!HasBridgingSection(model, start, end))
            InsertCombinedSection(model, start, end);
    }
    model.TrackModel.SectionCount = static_cast<int32_t>(model.TrackModel.Sections.size());
}

} // namespace

void TTallyrig::TimelineMonitor(int64_t lapStart)
{
    QList<TTimeLine>& lines = model_.TrackModel.TimeLines;
    if (!Switches[SwitchMonitorTimelines] || lines.isEmpty() || lapStart <= 0)
        return;
    const int64_t cars = model_.CompetitorList.size();
    // With 30 cars and a threshold of 50 the limit is min(50, max(20, 59)) = 50; with 5 cars it is
    // 20. A threshold of 0 lets the first miss exceed it.
    const int64_t limit = std::min<int64_t>(MissCountThreshold, std::max<int64_t>(20, 2 * cars - 1));
    bool changed = false;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        TTimeLine& line = lines[i];
        if (line.LastCrossingTimeOfDay < lapStart) {
            if (line.MissCount < std::numeric_limits<int32_t>::max())
                ++line.MissCount;
            if (line.MissCount > limit) {
                if (line.AddedByRebuild) {
                    DisableSections(model_, line.Name);
                    changed = true;
                }
                line.AddedByRebuild = false;
            }
        } else {
            line.MissCount = 0;
            // Set before EnableSections, which would otherwise still see this line as dead and
            // leave its sections off.
            line.AddedByRebuild = true;
            changed = true;
            EnableSections(model_, line.Name);
        }
    }
    if (changed)
        CombineAroundDeadLines(model_);
}
