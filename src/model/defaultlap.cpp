/*
 * Writes a track's default lap file from laps held in the race model. One source lap is chosen
 * first; its section times and then its times to the timing lines go under the section and line
 * names, next to one key per class taken from that class leader's best lap. Laps, track sections
 * and timing lines are matched by index, so their lists must be in the same order.
 */
#include "model/defaultlap.h"

#include "shared/apppaths.h"
#include "shared/filenames.h"
#include "shared/inifile.h"
#include "shared/rounding.h"

namespace {

// The lap the file is written from: the team car's best lap when it crossed every timing line,
// else the best lap of the car in first place, else LeaderLastLap.
const TLapTimes& SourceLap(const RaceModel& model)
{
    const TCompetitorInfo& team = model.ReferenceCompetitor;
    if (!team.Number.isEmpty() && team.BestLap.LapTime > 0 &&
        team.BestLap.Crossings.size() == model.TrackModel.TimeLines.size())
        return team.BestLap;
    const TArrayOfScoreboard& order = model.MainOrder;
    // First place is at index 1, so a list with a single entry has no leader to offer.
    if (order.size() > 1) {
        const int32_t leader = order.at(1).CompetitorIndex;
        if (leader >= 0 && leader < model.CompetitorList.size()) {
            const TLapTimes& best = model.CompetitorList.at(leader).BestLap;
            if (best.LapTime > 0)
                return best;
        }
    }
    return model.LeaderLastLap;
}

// The best lap of the class's leader, or null when the class has no leader in the list.
const TLapTimes* ClassLeaderBestLap(const RaceModel& model, const TClassLeader& entry)
{
    if (entry.LeaderIndex < 0 || entry.LeaderIndex >= model.CompetitorList.size())
        return nullptr;
    return &model.CompetitorList.at(entry.LeaderIndex).BestLap;
}

// Time from the start of the lap to a crossing of it.
int32_t TimeToLine(const TLapTimes& lap, const TCrossingInfo& crossing)
{
    // The lap's ElapsedTime is taken at its end, so its start is ElapsedTime minus LapTime. A lap
    // of 90000 that ended at 500000 began at 410000, and a crossing at 440000 gives 30000.
    return ClampToInt32(crossing.ElapsedTime - lap.ElapsedTime + lap.LapTime);
}

} // namespace

QString DefaultLapFileName(const RaceModel& model)
{
    const QString track = SafeFileName(model.TrackModel.TrackName);
    if (DataFolder.isEmpty() || track.isEmpty())
        return {};
    // No separator is added, so DataFolder must already end with one.
    return DataFolder + track + QStringLiteral("_DefaultLap.lap");
}

bool SaveDefaultLap(RaceModel& model)
{
    const QString file = DefaultLapFileName(model);
    if (file.isEmpty())
        return false;
    IniFile ini(file);
    const TLapTimes& source = SourceLap(model);
    const QList<TSectionData>& sections = model.TrackModel.Sections;

    for (qsizetype i = 0; i < source.Sections.size(); ++i) {
        const TSectionTimes& entry = source.Sections.at(i);
        const QString& name = entry.SectionName;
        if (name.isEmpty())
            continue; // no section to write under
        // Only the source lap's own keys depend on this test; the class keys below are written
        // even when the source has no time here.
        if (entry.SectionTime > 0 && i < sections.size()) {
            ini.WriteString(name, QStringLiteral("Name"), name);
            ini.WriteFloat(name, QStringLiteral("Length"), sections.at(i).Length);
            ini.WriteInteger(name, QStringLiteral("SectionTime"), entry.SectionTime);
            ini.WriteInteger(name, QStringLiteral("Lap"), entry.Lap);
        }
        for (const TClassLeader& entryClass : model.ClassTable) {
            const TLapTimes* best = ClassLeaderBestLap(model, entryClass);
            if (best && i < best->Sections.size() && best->Sections.at(i).SectionTime > 0)
                ini.WriteInteger(name, entryClass.ClassName, best->Sections.at(i).SectionTime);
        }
    }

    const QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& name = lines.at(i).Name;
        if (name.isEmpty())
            continue;
        // A crossing without a positive elapsed time counts as not made, and its key is left out;
        // otherwise TimeToLine would work from a time that was never taken.
        if (i < source.Crossings.size() && source.Crossings.at(i).ElapsedTime > 0) {
            ini.WriteString(name, QStringLiteral("Name"), name);
            ini.WriteInteger(name, QStringLiteral("TimeToLine"), TimeToLine(source, source.Crossings.at(i)));
        }
        for (const TClassLeader& entryClass : model.ClassTable) {
            const TLapTimes* best = ClassLeaderBestLap(model, entryClass);
            if (best && i < best->Crossings.size() && best->Crossings.at(i).ElapsedTime > 0)
                ini.WriteInteger(name, entryClass.ClassName, TimeToLine(*best, best->Crossings.at(i)));
        }
    }
    return ini.UpdateFile();
}
