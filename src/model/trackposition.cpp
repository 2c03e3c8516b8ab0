// Placing a car on the track model from the last timing line it crossed.

#include "model/crossingprocessing.h"
#include "model/tracklookups.h"

namespace {

// The first active section that starts at `line` and does not end at `notEndingAt`; -1 when none.
int ActiveSectionFrom(const QList<TSectionData>& sections, const QString& line, const QString& notEndingAt = {})
{
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const TSectionData& s = sections.at(i);
        if (s.Active && s.StartLine == line && (notEndingAt.isEmpty() || s.EndLine != notEndingAt))
            return static_cast<int>(i);
    }
    return -1;
}

int ActiveSectionTo(const QList<TSectionData>& sections, const QString& line)
{
    for (qsizetype i = 0; i < sections.size(); ++i)
        if (sections.at(i).Active && sections.at(i).EndLine == line)
            return static_cast<int>(i);
    return -1;
}

} // namespace

void UpdateTrackPosition(RaceModel& model, TCompetitorInfo& car)
{
    TTelemetryData& position = car.Telemetry;
    if (position.LastLine.isEmpty()) {
        position.CurrentSection = FindSection(model, model.PitSectionName);
        return;
    }
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    position.CurrentTimeLine = FindTimeLine(model, position.LastLine, false);
    int current = ActiveSectionFrom(sections, position.LastLine);
    if (current < 0) {
        // No section starts at the line: step back to the one that ends there.
        const int ending = ActiveSectionTo(sections, position.LastLine);
        if (ending < 0)
            return;
        const QString oldLine = position.LastLine;
        position.LastLine = sections.at(ending).StartLine;
        const int32_t lap = car.CurrentLapIndex;
        if (lap >= 0 && lap < car.LapTimes.size() && ending < car.LapTimes.at(lap).Sections.size()) {
            const TSectionTimes& s = car.LapTimes.at(lap).Sections.at(ending);
            car.SectionEntryElapsed = int64_t(s.ElapsedTime) - s.SectionTime;
        }
        current = ActiveSectionFrom(sections, position.LastLine, oldLine);
        if (current < 0)
            return;
    }
    position.CurrentSection = current;
}
