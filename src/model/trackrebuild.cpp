/*
 * Rebuilds the track model in place through one fixed sequence of steps that share the model.
 * Guards come first; then lines and sections get distances and kinds, both lists are sorted, and
 * finally whatever depends on the new order is derived.
 */
#include "model/trackrebuild.h"

#include "model/trackrebuildsteps.h"

#include <cmath>
#include <stdexcept>

namespace {

// Counts of the section kinds; the speed traps found by the classification when there are any.
void UpdateKindCounts(TTrackData& track, int trapsFound)
{
    const auto sections = static_cast<int32_t>(track.Sections.size());
    if (track.LapSectionCount < 1)
        track.LapSectionCount = sections;
    // With no traps found, an earlier nonzero count stays; zero falls back to the list size.
    if (trapsFound > 0)
        track.SpeedTrapCount = trapsFound;
    else if (track.SpeedTrapCount == 0)
        track.SpeedTrapCount = static_cast<int32_t>(track.SpeedTraps.size());
    if (track.SectorCount == 0)
        track.SectorCount = sections;
}

} // namespace

void RebuildTrack(RaceModel& model, bool full)
{
    TTrackData& track = model.TrackModel;
    if (!std::isfinite(track.TrackLength))
        throw std::invalid_argument("Track length is not a number");

    if (model.CurrentSession.TimeDivisor == 0)
        model.CurrentSession.TimeDivisor = 1;
    // Cleared before classification, which appends copies; otherwise each rebuild would duplicate
    // the traps. It also precedes the empty-track return, so a track without sections keeps none.
    track.SpeedTraps.clear();
    if (track.Sections.isEmpty())
        return;

    model.PitSectionIndex = FindNamedSection(model, model.PitSectionName);
    // When no section matches, the index is negative and the previous pit line names stay.
    if (model.PitSectionIndex >= 0) {
        const TSectionData& pit = track.Sections.at(model.PitSectionIndex);
        model.PitInLineName = pit.StartLine;
        model.PitOutLineName = pit.EndLine;
    }
    track.SectionCount = static_cast<int32_t>(track.Sections.size());

    PlaceSectionsForward(model, full);
    AddBlendLines(model);
    const int trapsFound = PlaceSectionsBackward(model);
    CompleteSectionDistances(model);
    SortSections(model);
    SortTimeLines(model);
    LinkPitLines(model);
    UpdateKindCounts(track, trapsFound);
    MeasureCombinedSections(model);
    LoadReferenceTimes(model);
    ResolveSpecialLines(model);
    // Emptied because the sort may have moved sections to other indexes.
    model.SessionBestSections.Sections.clear();
    RealignCompetitorSections(model);
    track.SectionLinesComplete = false;
}
