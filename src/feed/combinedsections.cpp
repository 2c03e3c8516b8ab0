/*
 * Adds one section to the track and the matching entry to the section lists of the lap records, so
 * that one index means the same section in all of them. InsertCombinedSection chooses the place,
 * builds and measures the section, then passes the same index and final length to the helpers.
 * Laps in LapTimes get times worked out from their stored crossings; the other records get a blank
 * entry whose Lap is -1. Both line indexes must be valid in TimeLines, as they are read without a
 * check.
 */
#include "feed/combinedsections.h"

#include "feed/flagperiods.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "model/trackrebuild.h"
#include "shared/rounding.h"

namespace {

// Miles per second at 250 mph: the fastest plausible pace over a section.
constexpr double FastestMilesPerSecond = 250.0 / 3600.0;

// Puts `entry` at index `at` of a lap's section list and makes the list `count` long.
void InsertEntry(QList<TSectionTimes>& list, qsizetype at, qsizetype count, const TSectionTimes& entry)
{
    // A list too short to reach the index is padded with default entries first: with 2 entries,
    // index 4 and count 6, it grows to 4, takes the entry as the fifth and is then filled up to 6.
    if (list.size() < at)
        list.resize(at);
    list.insert(at, entry);
    list.resize(count);
}

TSectionTimes EmptyEntry(const QString& name = QString())
{
    TSectionTimes entry;
    entry.Lap = -1;
    entry.SectionName = name;
    return entry;
}

// Null when the lap or the line has no stored crossing, as for the lap after the car's last one.
const TCrossingInfo* CrossingOfLap(const TCompetitorInfo& car, qsizetype lap, int line)
{
    if (lap < 0 || lap >= car.LapTimes.size())
        return nullptr;
    const QList<TCrossingInfo>& crossings = car.LapTimes.at(lap).Crossings;
    return line < crossings.size() ? &crossings.at(line) : nullptr;
}

// Whether the end line's crossing of a combined section lies on the lap after its start line's:
// when the section runs across the start of the list, or ends at a start/finish line (the track's
// or the pit lane's), whose crossing the decoder stores on the lap it opens.
bool EndsOnNextLap(const RaceModel& model, int startLine, int endLine)
{
    return endLine <= startLine || IsStartFinishLine(model.TrackModel, model.TrackModel.TimeLines.at(endLine).Name);
}

// The combined section of lap `lap` from its crossings: the start line's crossing of the lap and
// the end line's of the lap or, with `endsOnNextLap`, of the next.
TSectionTimes LapEntry(const TCompetitorInfo& car, qsizetype lap, int startLine, int endLine, bool endsOnNextLap,
                       const QString& name)
{
    TSectionTimes entry = EmptyEntry(name);
    const QList<TCrossingInfo>& crossings = car.LapTimes.at(lap).Crossings;
    // The entry keeps Lap -1 here, unlike the return further down, where the start is already
    // filled in and just the end is missing.
    if (startLine >= crossings.size() || endLine >= crossings.size())
        return entry;
    const TCrossingInfo& start = crossings.at(startLine);
    entry.Lap = static_cast<int32_t>(lap);
    entry.EntryTime = ClampToInt32(start.ElapsedTime);
    entry.EntryDateTime = start.CrossingTime;
    const TCrossingInfo* end = CrossingOfLap(car, endsOnNextLap ? lap + 1 : lap, endLine);
    if (!end || end->ElapsedTime <= 0)
        return entry;
    entry.ExitTime = ClampToInt32(end->ElapsedTime);
    entry.ExitDateTime = end->CrossingTime;
    // This is the car's running time at the end line; the time spent in the section goes to
    // SectionTime.
    entry.ElapsedTime = entry.ExitTime;
    entry.PushToPassLeft = end->PushToPass;
    entry.PushToPassUsed = start.PushToPass - end->PushToPass;
    // A start at 61000 and an end at 84500 give 23500. Without a recorded start, or with an end
    // before it, SectionTime keeps its default.
    if (start.ElapsedTime > 0 && end->ElapsedTime >= start.ElapsedTime)
        entry.SectionTime = ClampToInt32(end->ElapsedTime - start.ElapsedTime);
    return entry;
}

void InsertIntoCars(RaceModel& model, qsizetype at, qsizetype count, int startLine, int endLine, const QString& name)
{
    const TSectionTimes empty = EmptyEntry();
    const bool endsOnNextLap = EndsOnNextLap(model, startLine, endLine);
    for (TCompetitorInfo& car : model.CompetitorList) {
        for (qsizetype lap = 0; lap < car.LapTimes.size(); ++lap) {
            // A lap without section entries stays without them, while the summary records below
            // are brought to full length even when empty.
            if (car.LapTimes.at(lap).Sections.isEmpty())
                continue;
            const TSectionTimes entry = LapEntry(car, lap, startLine, endLine, endsOnNextLap, name);
            InsertEntry(car.LapTimes[lap].Sections, at, count, entry);
        }
        for (TLapTimes* record :
             {&car.BestLap, &car.BestSections, &car.CurrentLap, &car.LastPitOutLap, &car.LastPitInLap})
            InsertEntry(record->Sections, at, count, empty);
        for (TLapTimes& lap : car.QualifyingLaps)
            InsertEntry(lap.Sections, at, count, empty);
    }
}

void InsertIntoSession(RaceModel& model, qsizetype at, qsizetype count, const QString& name)
{
    const TSectionTimes empty = EmptyEntry();
    InsertEntry(model.SessionBestSections.Sections, at, count, empty);
    for (TLapTimes& lap : model.LapLeaderLaps)
        InsertEntry(lap.Sections, at, count, empty);
    // These two records get the section's name in their new entry; those above get an unnamed one.
    InsertEntry(model.LeaderLastLap.Sections, at, count, EmptyEntry(name));
    InsertEntry(model.SessionAverageSections.Sections, at, count, EmptyEntry(name));
}

} // namespace

bool HasBridgingSection(const RaceModel& model, int startLine, int endLine)
{
    const QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    const QString& start = lines.at(startLine).Name;
    const QString& end = lines.at(endLine).Name;
    for (const TSectionData& section : model.TrackModel.Sections) {
        if (section.StartLine == start && section.EndLine == end &&
            (section.Name.startsWith(QLatin1Char('S')) || section.Kind == QLatin1String("C")))
            return true;
    }
    return false;
}

// Nothing here looks for an existing bridge, so a second call with the same lines adds a second
// section; HasBridgingSection is the test for that.
int InsertCombinedSection(RaceModel& model, int startLine, int endLine)
{
    TTrackData& track = model.TrackModel;
    QList<TSectionData>& sections = track.Sections;
    const QString& start = track.TimeLines.at(startLine).Name;

    // The search runs from the back to find the last match: with start lines A, B, B, C and start
    // B, base is 2 and the new index 3. Without a match base ends at -1 and the index is 0, and
    // the first section, if there is one, serves as the template.
    qsizetype base = sections.size() - 1;
    while (base >= 0 && sections.at(base).StartLine != start)
        --base;
    const qsizetype at = base + 1;
    TSectionData combined = sections.isEmpty() ? TSectionData() : sections.at(qMax<qsizetype>(base, 0));
    combined.Name += QLatin1Char('+');
    combined.Alias = combined.Name;
    combined.StartLine = start;
    combined.EndLine = track.TimeLines.at(endLine).Name;
    combined.Active = true;
    combined.Kind = QStringLiteral("C");
    // Needs both line names set above, and must come before Length is read for the minimum time.
    MeasureCombinedSection(model, combined);

    // Counted before the track's own list grows, hence the one added.
    const qsizetype count = sections.size() + 1;
    TSectionTimes minimum;
    minimum.SectionName = combined.Name;
    // Half a mile takes 7.2 seconds at this pace, so 7200 before the SessionTimeUnits factor.
    minimum.SectionTime =
        RoundToInt(combined.Length / FastestMilesPerSecond * 1000.0 * SessionTimeUnits(model.CurrentSession));
    InsertEntry(model.MinimumSectionTimes, at, count, minimum);
    sections.insert(at, combined);

    ++track.LapSectionCount;
    track.SectorCount = track.LapSectionCount + 1;
    InsertIntoCars(model, at, count, startLine, endLine, combined.Name);
    InsertIntoSession(model, at, count, combined.Name);
    return static_cast<int>(at);
}
