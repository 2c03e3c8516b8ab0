// The special lines and sections of the track: start/finish and pit start/finish lines, the pit
// lane's lines and section, the stint lines, the minimum lap time and whether the pit lane
// crosses the start/finish line.

#include "model/trackrebuildsteps.h"

#include "model/tracklookups.h"
#include "model/trackrebuild.h"
#include "shared/rounding.h"

namespace {

// The index of the line, or the default name's when the line is missing (unless the map is a
// "_PQ" map, whose line names are its own).
int ResolveLine(RaceModel& model, QString& name, const QString& defaultName)
{
    int index = FindTimeLine(model, name, false);
    if (index < 0 && !model.MapFileName.contains(QLatin1String("_PQ"))) {
        name = defaultName;
        index = FindTimeLine(model, name, false);
    }
    return index;
}

// The track line that faces a pit line: the first "P" of its name replaced by "T".
QString FacingTrackLine(const QString& pitLine)
{
    QString name = pitLine;
    const qsizetype p = name.indexOf(QLatin1Char('P'));
    if (p >= 0)
        name[p] = QLatin1Char('T');
    return name;
}

bool IsTimeLine(RaceModel& model, const QString& name)
{
    return FindTimeLine(model, name, false) >= 0;
}

// Sets a name; true when it changed.
bool SetName(QString& name, const QString& value)
{
    if (name == value)
        return false;
    name = value;
    return true;
}

} // namespace

void SetStartingControlNames(TTrackData& track)
{
    track.SFLine = QStringLiteral("SF");
    track.PitSFLine = QStringLiteral("SFP");
    track.PitOutName = QStringLiteral("L3");
    track.PitInName = QStringLiteral("L4");
}

bool ApplyDefaultControlNames(RaceModel& model)
{
    TTrackData& track = model.TrackModel;
    bool changed = false;
    if (!IsTimeLine(model, track.SFLine) && !model.MapFileName.contains(QLatin1String("_PQ")))
        changed |= SetName(track.SFLine, QStringLiteral("SF"));
    if (!IsTimeLine(model, track.PitSFLine))
        changed |= SetName(track.PitSFLine, QStringLiteral("SFPit"));
    if (!IsTimeLine(model, track.StartLine))
        changed |= SetName(track.StartLine, track.SFLine);
    if (FindNamedSection(model, model.PitSectionName) < 0)
        changed |= SetName(model.PitSectionName, QStringLiteral("PIT"));
    if (FindNamedSection(model, track.PitOutName) < 0)
        changed |= SetName(track.PitOutName, QStringLiteral("OL"));
    if (FindNamedSection(model, track.PitInName) < 0)
        changed |= SetName(track.PitInName, QStringLiteral("IL"));
    return changed;
}

int FindNamedSection(const RaceModel& model, const QString& name)
{
    return name.isEmpty() ? -1 : FindSection(model, name);
}

void ResolveSpecialLines(RaceModel& model)
{
    TTrackData& track = model.TrackModel;
    ResolveLine(model, track.SFLine, QStringLiteral("SF"));
    ResolveLine(model, track.PitSFLine, QStringLiteral("SFP"));
    if (FindNamedSection(model, model.PitSectionName) < 0)
        model.PitSectionName = QStringLiteral("Pit");
    const int sfLine = FindTimeLine(model, track.SFLine, false);
    const int pitSfLine = FindTimeLine(model, track.PitSFLine, false);
    track.SFLineIndex = sfLine < 0 ? 0 : sfLine;
    track.PitSFLineIndex = pitSfLine < 0 ? 0 : pitSfLine;

    model.PitInLineIndex = FindTimeLine(model, model.PitInLineName, false);
    model.PitOutLineIndex = FindTimeLine(model, model.PitOutLineName, false);
    model.PitSectionIndex = FindNamedSection(model, model.PitSectionName);
    if (!model.StintStart.isEmpty())
        FindTimeLine(model, model.StintStart, true);
    if (!model.StintEnd.isEmpty())
        FindTimeLine(model, model.StintEnd, true);

    track.PitOutSection = FindNamedSection(model, track.PitOutName);
    track.PitInSection = FindNamedSection(model, track.PitInName);

    track.MinimumLapTime =
        RoundToInt(track.TrackLength / 250.0 * 3600000.0 * static_cast<double>(model.CurrentSession.TimeDivisor));

    if (model.PitSectionIndex >= 0 && model.PitInLineIndex >= 0 && model.PitOutLineIndex >= 0) {
        const int inFacing = FindTimeLine(model, FacingTrackLine(model.PitInLineName), false);
        const int outFacing = FindTimeLine(model, FacingTrackLine(model.PitOutLineName), false);
        const double entry = inFacing >= 0 ? track.TimeLines.at(inFacing).Distance : -1.0;
        track.PitLaneCrossesSF = !(outFacing >= 0 && track.TimeLines.at(outFacing).Distance > entry);
    }

    // The pit start/finish line stands for the start/finish line. Only a line found by that name:
    // the index 0 of a missing line would move whichever line comes first.
    if (pitSfLine >= 0) {
        TTimeLine& line = track.TimeLines[pitSfLine];
        line.TrackLine = track.SFLine;
        line.Distance = 0;
    }
}
