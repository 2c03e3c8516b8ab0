// Reference times of the track rebuild: minimum section times, the 50 mph averages, section
// aliases and label positions from the track definition file, and the default laps of the field
// and of every class from the default lap file.

#include "model/trackrebuildsteps.h"

#include "model/defaultlap.h"
#include "model/trackrebuild.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/rounding.h"

namespace {

// 250 / 3600, the miles covered in one second at 250 mph, so a length in miles divided by it gives
// seconds.
constexpr double kMilesPerSecondAt250Mph = 0.06944444444444445;
constexpr double kMsPerHour = 3600000.0;

template <class T> void Resize(QList<T>& list, qsizetype count)
{
    list.resize(count);
}

// Adds a sector's time to a default lap: the lap time grows and the entry holds the running total.
void AddToLap(TLapTimes& lap, TSectionTimes& entry)
{
    lap.LapTime += entry.SectionTime;
    // The running total is limited to the 32-bit range here, while LapTime keeps the sum itself.
    entry.ElapsedTime = ClampToInt32(lap.LapTime);
}

} // namespace

// The definition file sits beside the map file and differs from it only in the extension. Without
// a map file the name is empty.
QString TrackDefinitionFileName(const RaceModel& model)
{
    if (model.MapFileName.isEmpty())
        return {};
    return ChangeFileExt(model.MapFileName, QStringLiteral(".ini"));
}

// Writes the alias of each section under the section's name, the same key LoadReferenceTimes reads
// back. A failed write is logged and the loop goes on with the next section.
void WriteSectionAliases(RaceModel& model, IniFile& definition)
{
    for (const TSectionData& section : model.TrackModel.Sections) {
        if (!definition.WriteString(QStringLiteral("Alias"), section.Name, section.Alias))
            model.DebugLog.writeLine(
                QStringLiteral("Track definition: the alias of \"%1\" is not written").arg(section.Name));
    }
}

// The time in session ticks, with timeDivisor ticks to a millisecond. Half a mile takes 7.2 s, so
// the result is 7200 with a divisor of 1 and 72000 with a divisor of 10.
int32_t SectionTimeAt250Mph(double miles, int32_t timeDivisor)
{
    return RoundToInt(miles / kMilesPerSecondAt250Mph * 1000.0 * timeDivisor);
}

// Entry i of the time lists belongs to section i, and crossing i to timing line i. The sections
// and lines must therefore be in their final order before this runs; sorting them afterwards would
// attach the times to the wrong names.
void LoadReferenceTimes(RaceModel& model)
{
    TTrackData& track = model.TrackModel;
    const int32_t divisor = model.CurrentSession.TimeDivisor;
    const qsizetype count = track.Sections.size();
    Resize(model.MinimumSectionTimes, count);
    Resize(model.SessionAverageSections.Sections, count);
    Resize(model.LeaderLastLap.Sections, count);
    for (TClassLeader& entry : model.ClassTable)
        Resize(entry.DefaultLap.Sections, count);

    // Both files are only read; a missing file gives the defaults.
    const IniFile definition(TrackDefinitionFileName(model), IniFile::Mode::Buffered, TrackDefinitionFileMaxBytes);
    const IniFile defaultLap(DefaultLapFileName(model));
    // AddToLap adds onto these totals, so they start from zero; otherwise a second load would
    // count on from the first.
    model.LeaderLastLap.LapTime = 0;
    for (TClassLeader& entry : model.ClassTable)
        entry.DefaultLap.LapTime = 0;

    for (qsizetype i = 0; i < count; ++i) {
        TSectionData& section = track.Sections[i];
        // A section outside the rebuild still gets blank entries: the positions stay aligned with
        // the section list and no time of an earlier load remains.
        if (!TakesPartInRebuild(section)) {
            model.MinimumSectionTimes[i] = {};
            model.SessionAverageSections.Sections[i] = {};
            model.LeaderLastLap.Sections[i] = {};
            for (TClassLeader& entry : model.ClassTable)
                entry.DefaultLap.Sections[i] = {};
            continue;
        }
        const QString& name = section.Name;
        // Only sections of kind "S" add up to the lap. The others get a time as well, but leave
        // the lap total and their own ElapsedTime alone.
        const bool sector = section.Kind == QLatin1String("S");

        TSectionTimes& minimum = model.MinimumSectionTimes[i];
        minimum.SectionName = name;
        minimum.SectionTime = SectionTimeAt250Mph(section.Length, divisor);

        // An alias that already differs from the name is kept. The file is asked only when there
        // is none, and the name itself is the fallback.
        if (section.Alias.isEmpty() || section.Alias == name)
            section.Alias = definition.ReadString(QStringLiteral("Alias"), name, name);
        section.X = definition.ReadInteger(name, QStringLiteral("X"), 0);
        section.Y = definition.ReadInteger(name, QStringLiteral("Y"), 0);

        // The fallback for times missing from the default lap file. Half a mile with a divisor of
        // 1 gives 0.5 * 3600000 / 50 = 36000, which is 36 s.
        const int32_t at50Mph = RoundToInt(section.Length * divisor * kMsPerHour / 50.0);
        TSectionTimes& average = model.SessionAverageSections.Sections[i];
        average.Lap = -1;
        average.SectionName = name;
        average.SectionTime = at50Mph;

        TSectionTimes& leader = model.LeaderLastLap.Sections[i];
        leader.Lap = -1;
        leader.SectionName = name;
        leader.SectionTime = defaultLap.ReadInteger(name, QStringLiteral("SectionTime"), at50Mph);
        if (sector)
            AddToLap(model.LeaderLastLap, leader);

        for (TClassLeader& entry : model.ClassTable) {
            TSectionTimes& classEntry = entry.DefaultLap.Sections[i];
            classEntry.SectionName = name;
            // The class name is the key within the section's group. A class without an entry falls
            // back to the 50 mph time, not to the SectionTime read for the leader.
            classEntry.SectionTime = defaultLap.ReadInteger(name, entry.ClassName, at50Mph);
            if (sector)
                AddToLap(entry.DefaultLap, classEntry);
        }
    }

    const qsizetype lineCount = track.TimeLines.size();
    Resize(model.LeaderLastLap.Crossings, lineCount);
    for (TClassLeader& entry : model.ClassTable)
        Resize(entry.DefaultLap.Crossings, lineCount);
    for (qsizetype i = 0; i < lineCount; ++i) {
        TTimeLine& line = track.TimeLines[i];
        // The present location is the default, so a line without an entry stays where it is,
        // unlike the sections, whose X and Y fall back to 0.
        line.TempLocationX = definition.ReadInteger(line.Name, QStringLiteral("TempLocation_X"), line.TempLocationX);
        line.TempLocationY = definition.ReadInteger(line.Name, QStringLiteral("TempLocation_Y"), line.TempLocationY);
        // Crossings have no 50 mph estimate: a time missing from the file becomes 0.
        model.LeaderLastLap.Crossings[i].ElapsedTime = defaultLap.ReadInt64(line.Name, QStringLiteral("TimeToLine"), 0);
        for (TClassLeader& entry : model.ClassTable)
            entry.DefaultLap.Crossings[i].ElapsedTime = defaultLap.ReadInt64(line.Name, entry.ClassName, 0);
    }
}
