/*
 * Looks the stored names up afresh and writes their current positions into the model.
 */
#include "model/trackindexes.h"

#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "model/trackrebuildsteps.h"

namespace {

int LineOrZero(RaceModel& model, const QString& name)
{
    const int index = FindTimeLine(model, name, false);
    // A 0 can also mean the real first line.
    return index < 0 ? 0 : index;
}

} // namespace

void RefreshTrackIndexes(RaceModel& model)
{
    TTrackData& track = model.TrackModel;
    track.SFLineIndex = LineOrZero(model, track.SFLine);
    track.PitSFLineIndex = LineOrZero(model, track.PitSFLine);
    // The name is kept, so later calls no longer follow a changed SFLine.
    if (track.StartLine.isEmpty())
        track.StartLine = track.SFLine;
    track.StartLineIndex = LineOrZero(model, track.StartLine);
    track.PitOutSection = FindNamedSection(model, track.PitOutName);
    track.PitInSection = FindNamedSection(model, track.PitInName);
    // With both pit lines missing the two indexes are equal, and InPitLane then returns true.
    model.PitInLineIndex = FindTimeLine(model, model.PitInLineName, false);
    model.PitOutLineIndex = FindTimeLine(model, model.PitOutLineName, false);
}
