/*
 * Turns the track model's timing lines and sections into grid and box text, and writes edited text
 * back into the model. TimelineRows, SectionRows and TrackEditorBoxesOf produce the text;
 * SaveTrackEdits takes the rows and boxes back through the matching inverse conversions. The state
 * they share is the RaceModel handed in by the caller. Functions that add or remove sections bring
 * SectionCount up to date and then rebuild the track. Saving, placing and removing log a failed
 * rebuild and carry on, while ApplyTimelinesToSections lets the exception out. The timing line
 * edits, DisableSection and ResetTrack run no rebuild themselves.
 */
#include "app/setup/core/trackeditor.h"

#include "model/crossingprocessing.h"
#include "model/tracklookups.h"
#include "model/trackrebuild.h"
#include "shared/gaptext.h"
#include "shared/inifile.h"
#include "shared/numberformat.h"

#include <algorithm>
#include <exception>

namespace {

constexpr int TrackEditorPrecision = 7;
const QString StopTimeSection = QStringLiteral("STOPTIME");
const QString Yes = QStringLiteral("Y");
// The pit section that Apply Timeline to Sections adds: 200 m.
constexpr double AddedPitSectionMiles = 0.1242742384474668;
// The added pit section reaches this far on each side of the finish line, so it must stay half of
// AddedPitSectionMiles.
constexpr double AddedPitSectionHalfMetres = 100.0;

int UnitDecimals(TrackUnit unit)
{
    switch (unit) {
    case TrackUnit::Metres:
        return 4;
    case TrackUnit::Inches:
        return 0;
    case TrackUnit::Miles:
        return 6;
    }
    return 4;
}

// Miles in the unit and back.
double MilesIn(double miles, TrackUnit unit)
{
    switch (unit) {
    case TrackUnit::Metres:
        return miles * MetresPerMile;
    case TrackUnit::Inches:
        return miles * InchesPerMile;
    case TrackUnit::Miles:
        return miles;
    }
    return miles;
}

std::optional<double> ReadTrackNumber(const QString& text)
{
    return ParseDecimalText(QStringView(text).trimmed());
}

// The edits made before the call stay in the model when the rebuild throws; nothing is rolled
// back. Only exceptions derived from std::exception are caught.
void RebuildIgnoringFailure(RaceModel& model)
{
    try {
        RebuildTrack(model, true);
    } catch (const std::exception& error) {
        model.DebugLog.writeLine(QStringLiteral("Track editor: the track rebuild failed: ") +
                                 QString::fromLocal8Bit(error.what()));
    }
}

// SectionCount duplicates the size of the list, so this has to follow every append or removal and
// come before the rebuild.
void CountSections(RaceModel& model)
{
    model.TrackModel.SectionCount = static_cast<int32_t>(model.TrackModel.Sections.size());
}

QString Flag(bool set, const QString& no)
{
    return set ? Yes : no;
}

// Pads to two digits with zeros: 3 gives "S03", 12 gives "S12".
QString SectorName(int n)
{
    return QStringLiteral("S%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The end distance is passed apart from the end line because the section that closes the lap ends
// at the lap length, not at the small distance stored for its end line. With the last line at 4000
// m, the first at 0 and a 5000 m lap, the length is 1000 m instead of -4000 m.
TSectionData PhysicalSection(int n, const TTimeLine& from, const TTimeLine& to, double endMetres)
{
    TSectionData section;
    section.Name = SectorName(n);
    section.StartLine = from.Name;
    section.EndLine = to.Name;
    section.StartDistance = from.Distance;
    section.EndDistance = endMetres;
    section.Length = (endMetres - from.Distance) / MetresPerMile;
    section.Kind = QStringLiteral("S");
    return section;
}

} // namespace

QString TimelineDistanceText(double metres, TrackUnit unit)
{
    return SectionLengthText(metres / MetresPerMile, unit);
}

QString SectionLengthText(double miles, TrackUnit unit)
{
    return FormatFixedPoint(MilesIn(miles, unit), TrackEditorPrecision, UnitDecimals(unit));
}

// Goes through miles so that the unit handling stays in ReadSectionLength; the result is then
// scaled to metres.
std::optional<double> ReadTimelineDistance(const QString& text, TrackUnit unit)
{
    const std::optional<double> miles = ReadSectionLength(text, unit);
    return miles ? std::optional(*miles * MetresPerMile) : std::nullopt;
}

std::optional<double> ReadSectionLength(const QString& text, TrackUnit unit)
{
    const std::optional<double> value = ReadTrackNumber(text);
    if (!value)
        return std::nullopt;
    // MilesIn(1.0, unit) is the number of units in one mile, so dividing by it undoes the
    // multiplication made for display.
    return *value / MilesIn(1.0, unit);
}

const QStringList& TimelineTitles()
{
    static const QStringList titles{QStringLiteral("TL"), QStringLiteral("Distance"), QStringLiteral("Track"),
                                    QStringLiteral("Pit"), QStringLiteral("Active")};
    return titles;
}

const QStringList& SectionTitles()
{
    static const QStringList titles{QStringLiteral("SEC"), QStringLiteral("ALIAS"),  QStringLiteral("START"),
                                    QStringLiteral("END"), QStringLiteral("Length"), QStringLiteral("MinTime"),
                                    QStringLiteral("PHY"), QStringLiteral("LOG"),    QStringLiteral("SPD"),
                                    QStringLiteral("PIT"), QStringLiteral("INT"),    QStringLiteral("CUS")};
    return titles;
}

QList<TrackGridRow> TimelineRows(const RaceModel& model, TrackUnit unit)
{
    QList<TrackGridRow> rows;
    for (const TTimeLine& line : model.TrackModel.TimeLines) {
        TrackGridRow row(TimelineColumns);
        // A line without a name is shown under its track line, so the name cell is empty only when
        // both are.
        row[TimelineName] = line.Name.isEmpty() ? line.TrackLine : line.Name;
        row[TimelineDistance] = TimelineDistanceText(line.Distance, unit);
        row[TimelineTrack] = line.TrackLine;
        row[TimelinePit] = Flag(line.IsPitLine, QStringLiteral("N"));
        row[TimelineActive] = Flag(line.AddedByRebuild, QStringLiteral("X"));
        rows.append(row);
    }
    return rows;
}

// Writes to the model while reading it, which is why the model is not const. Row numbers match
// section indexes only up to a skipped "STOPTIME": if that is section 2, section 3 appears as row
// 2. Find a section by its name, not by its row.
QList<TrackGridRow> SectionRows(RaceModel& model, TrackUnit unit)
{
    QList<TSectionData>& sections = model.TrackModel.Sections;
    // The loop below reads the times by section index, and at() must not go past the end. The list
    // is only lengthened here; surplus entries stay.
    if (model.MinimumSectionTimes.size() < sections.size())
        model.MinimumSectionTimes.resize(sections.size());
    // Keeps the division below from dividing by zero when the session has no divisor yet.
    const int32_t divisor = std::max<int32_t>(1, model.CurrentSession.TimeDivisor);
    QList<TrackGridRow> rows;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        TSectionData& section = sections[i];
        if (section.Name == StopTimeSection)
            continue;
        if (section.Alias.isEmpty())
            section.Alias = section.Name;
        TrackGridRow row(SectionColumns);
        row[SectionName] = section.Name;
        row[SectionAlias] = section.Alias;
        row[SectionStart] = section.StartLine;
        row[SectionEnd] = section.EndLine;
        row[SectionLength] = SectionLengthText(section.Length, unit);
        row[SectionMinTime] = FormatFixedPoint(model.MinimumSectionTimes.at(i).SectionTime / 1000.0 / divisor, 15, 4);
        // The letters must stand in the order of the columns from SectionPhysical to
        // SectionCustom, because k serves both as index into this array and as column offset.
        const char16_t letters[] = {u'S', u'L', u'T', u'P', u'I', u'C'};
        for (int k = 0; k < 6; ++k)
            row[SectionPhysical + k] = SectionKindHas(section, letters[k]) ? Yes : QString();
        rows.append(row);
    }
    return rows;
}

// Physical wins over logical when both are set, and the other letters are added independently: "Y"
// under PHY, LOG and PIT gives "SP". Only an exact "Y" counts, and a cell beyond the end of a
// short row counts as not set.
QString SectionKindOfRow(const TrackGridRow& row)
{
    const auto set = [&](int column) { return column < row.size() && row.at(column) == Yes; };
    QString kind;
    if (set(SectionPhysical))
        kind += QLatin1Char('S');
    else if (set(SectionLogical))
        kind += QLatin1Char('L');
    const std::pair<int, char> others[] = {
        {SectionSpeedTrap, 'T'}, {SectionPit, 'P'}, {SectionIntermediate, 'I'}, {SectionCustom, 'C'}};
    for (const auto& [column, letter] : others)
        if (set(column))
            kind += QLatin1Char(letter);
    return kind;
}

QString FramedTowLines(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString framed = text;
    if (!framed.startsWith(QLatin1Char(',')))
        framed.prepend(QLatin1Char(','));
    if (!framed.endsWith(QLatin1Char(',')))
        framed.append(QLatin1Char(','));
    return framed;
}

TrackEditorBoxes TrackEditorBoxesOf(const RaceModel& model)
{
    const TTrackData& track = model.TrackModel;
    TrackEditorBoxes boxes;
    const double length = model.CurrentSession.TrackLength;
    // Miles become kilometres in a metric session; SaveTrackEdits applies the reverse, so the two
    // formulas must change together.
    boxes.TrackLength = FormatFixedPoint(model.CurrentSession.Metric ? length * MetresPerMile / 1000.0 : length, 15, 4);
    boxes.StartLine = track.StartLine;
    boxes.SFLine = track.SFLine;
    boxes.PitSFLine = track.PitSFLine;
    boxes.BlendLine = model.BlendLineName;
    boxes.BlendTrack = model.BlendTrack;
    boxes.StintStart = model.StintStart;
    boxes.StintEnd = model.StintEnd;
    boxes.PitInCommit = model.PitInCommit;
    boxes.PitLane = model.PitSectionName;
    boxes.InLap = track.PitInName;
    boxes.OutLap = track.PitOutName;
    boxes.TowLines = model.StraightLines;
    return boxes;
}

// Works in two passes over the rows: the first only parses lengths, the second writes names,
// aliases, lines and lengths. The boxes follow, then the kinds, the alias file and finally the
// rebuild, which needs all the earlier steps done.
int SaveTrackEdits(RaceModel& model, QList<TrackGridRow>& rows, const TrackEditorBoxes& boxes, TrackUnit unit)
{
    // Every Length cell first: a cell that is no number changes nothing.
    QList<std::optional<double>> lengths;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const TrackGridRow& row = rows.at(r);
        const QString cell = row.value(SectionLength);
        if (row.value(SectionName).isEmpty() || cell.isEmpty()) {
            lengths.append(std::nullopt);
            continue;
        }
        const std::optional<double> miles = ReadSectionLength(cell, unit);
        if (!miles)
            return static_cast<int>(r);
        lengths.append(miles);
    }

    TTrackData& track = model.TrackModel;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        TrackGridRow& row = rows[r];
        // Short rows are padded because at() below, unlike value() above, requires the cell to
        // exist.
        while (row.size() < SectionColumns)
            row.append(QString());
        const QString name = row.at(SectionName);
        if (name.isEmpty())
            continue;
        int i = FindSection(model, name);
        if (i < 0) {
            track.Sections.append(TSectionData());
            i = static_cast<int>(track.Sections.size() - 1);
        }
        // The reference is taken after the append, which may move the list's storage and would
        // leave an earlier reference dangling.
        TSectionData& section = track.Sections[i];
        section.Name = name;
        if (row.at(SectionAlias).isEmpty())
            row[SectionAlias] = name;
        section.Alias = row.at(SectionAlias);
        // An empty START, END or Length cell keeps what the section already holds; it does not
        // clear it.
        if (!row.at(SectionStart).isEmpty())
            section.StartLine = row.at(SectionStart);
        if (!row.at(SectionEnd).isEmpty())
            section.EndLine = row.at(SectionEnd);
        if (lengths.at(r))
            section.Length = *lengths.at(r);
    }
    CountSections(model);

    track.PitInName = boxes.InLap;
    track.PitOutName = boxes.OutLap;
    model.PitSectionName = boxes.PitLane;
    model.BlendLineName = boxes.BlendLine;
    model.BlendTrack = boxes.BlendTrack;
    model.StintStart = boxes.StintStart;
    model.StintEnd = boxes.StintEnd;
    model.PitInCommit = boxes.PitInCommit;

    // Text that is no number keeps the track's own length, which is then copied to the session as
    // well. In a metric session "5" is 5 km, stored as about 3.107 miles.
    if (const std::optional<double> length = ReadTrackNumber(boxes.TrackLength))
        track.TrackLength = model.CurrentSession.Metric ? *length * 1000.0 / MetresPerMile : *length;
    model.CurrentSession.TrackLength = track.TrackLength;

    track.StartLine = boxes.StartLine;
    track.SFLine = boxes.SFLine;
    track.PitSFLine = boxes.PitSFLine;
    track.SFLineIndex = FindTimeLine(model, track.SFLine, false);
    track.PitSFLineIndex = FindTimeLine(model, track.PitSFLine, false);

    // Runs over the sections, not the rows, so that a section with no row is reached too and loses
    // its kind letters. Names are compared without regard to case, and the first matching row
    // decides.
    for (TSectionData& section : track.Sections) {
        const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](const TrackGridRow& candidate) {
            return candidate.value(SectionName).compare(section.Name, Qt::CaseInsensitive) == 0;
        });
        if (row == rows.cend()) {
            section.Kind.clear();
        } else {
            section.Alias = row->value(SectionAlias);
            section.Kind = SectionKindOfRow(*row);
        }
        // Old positions are dropped for every section, so none computed from the previous lines or
        // lengths reaches the rebuild.
        section.StartDistance = -1;
        section.EndDistance = -1;
    }
    if (const QString file = TrackDefinitionFileName(model); !file.isEmpty()) {
        IniFile definition(file, IniFile::Mode::Buffered, TrackDefinitionFileMaxBytes);
        WriteSectionAliases(model, definition);
        // A failed write is only logged; the edits stay in the model and the save goes on.
        if (!definition.UpdateFile())
            model.DebugLog.writeLine(QStringLiteral("Track editor: could not write ") + file);
    }

    model.StraightLines = FramedTowLines(boxes.TowLines);
    // The list is emptied first so that the rebuild does not start from the old timing lines.
    track.TimeLines.clear();
    RebuildIgnoringFailure(model);
    return -1;
}

// Only builds the section; the model's list changes when the result is passed to PlaceSection. If
// either line is missing, the distances and length are not set here, and the two flags tell the
// caller which one was not found.
CustomSection MakeCustomSection(RaceModel& model, const QString& name, const QString& startLine, const QString& endLine)
{
    CustomSection made;
    TSectionData& section = made.Section;
    section.Name = name;
    section.Alias = name;
    section.StartLine = startLine;
    section.EndLine = endLine;
    section.Kind = QStringLiteral("C");
    const int s = FindTimeLine(model, startLine, false);
    const int e = FindTimeLine(model, endLine, false);
    made.StartFound = s >= 0;
    made.EndFound = e >= 0;
    if (made.StartFound && made.EndFound) {
        const double from = model.TrackModel.TimeLines.at(s).Distance;
        const double to = model.TrackModel.TimeLines.at(e).Distance;
        section.StartDistance = from;
        section.EndDistance = to;
        section.Length = (to - from) / MetresPerMile;
        // An end at or before the start means that the section crosses the finish line, so one lap
        // is added: from 4000 m to 500 m on a 5000 m lap gives -3500 + 5000 = 1500 m. The same
        // line at both ends gives a whole lap.
        if (!(from < to))
            section.Length += model.CurrentSession.TrackLength;
    }
    return made;
}

// A replaced section keeps its position in the list, so the indexes of the others do not shift.
void PlaceSection(RaceModel& model, const TSectionData& section)
{
    const int i = FindSection(model, section.Name);
    if (i >= 0)
        model.TrackModel.Sections[i] = section;
    else
        model.TrackModel.Sections.append(section);
    CountSections(model);
    RebuildIgnoringFailure(model);
}

void RemoveSection(RaceModel& model, int index)
{
    if (index < 0 || index >= model.TrackModel.Sections.size())
        return;
    model.TrackModel.Sections.removeAt(index);
    CountSections(model);
    RebuildIgnoringFailure(model);
}

// The kind is overwritten, so any earlier letters are lost. As it is no longer "S",
// ApplyTimelinesToSections does not remove the section.
void DisableSection(RaceModel& model, int index)
{
    if (index < 0 || index >= model.TrackModel.Sections.size())
        return;
    TSectionData& section = model.TrackModel.Sections[index];
    section.Active = false;
    section.Kind = QStringLiteral("C");
}

bool ApplyTimelinesToSections(RaceModel& model)
{
    TTrackData& track = model.TrackModel;
    // Sorting is done on a copy, so the early return below leaves the model as it was. The copy
    // also outlives the loop, which keeps the iterators and the pointers "from" and "start" valid.
    QList<TTimeLine> lines = track.TimeLines;
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TTimeLine& a, const TTimeLine& b) { return a.Distance < b.Distance; });
    const auto first =
        std::find_if(lines.cbegin(), lines.cend(), [](const TTimeLine& line) { return !line.IsPitLine; });
    if (first == lines.cend())
        return false;
    track.TimeLines = lines;
    // Only a kind of exactly "S" is removed; sections with other or additional letters stay.
    track.Sections.removeIf([](const TSectionData& section) { return section.Kind == u"S"; });

    const TTimeLine& start = *first;
    const TTimeLine* from = &start;
    int n = 1;
    // Each track line ends one section and starts the next, and pit lines are passed over. Track
    // lines at 0, 1000 and 3000 m on a 5000 m lap give S01 to 1000, S02 to 3000 and, after the
    // loop, S03 to 5000.
    for (auto line = first + 1; line != lines.cend(); ++line) {
        if (line->IsPitLine)
            continue;
        track.Sections.append(PhysicalSection(n++, *from, *line, line->Distance));
        from = &*line;
    }
    // The closing section needs the lap length in metres, so it is derived from the miles when not
    // yet set.
    if (track.TrackLengthMetres <= 0)
        track.TrackLengthMetres = track.TrackLength * MetresPerMile;
    track.Sections.append(PhysicalSection(n, *from, start, track.TrackLengthMetres));
    if (FindSection(model, model.PitSectionName) < 0) {
        TSectionData pit;
        pit.Name = model.PitSectionName;
        pit.Alias = model.PitSectionName;
        pit.Length = AddedPitSectionMiles;
        // The section straddles the finish line, so its start is the larger number: on a 5000 m
        // lap it runs from 4900 m to 100 m. Its length therefore comes from the constant, not from
        // a subtraction.
        pit.StartDistance = track.TrackLength * MetresPerMile - AddedPitSectionHalfMetres;
        pit.EndDistance = AddedPitSectionHalfMetres;
        pit.StartLine = QStringLiteral("PI");
        pit.EndLine = QStringLiteral("PO");
        pit.Kind = QStringLiteral("P");
        pit.Active = true;
        track.Sections.append(pit);
    }
    CountSections(model);
    // Called directly so that a failure reaches the caller; by then the sections have already been
    // replaced.
    RebuildTrack(model, true);
    return true;
}

// The counts are zeroed along with the lists so that none refers to removed entries. The track's
// length and the names of its lines are left as they are.
void ResetTrack(RaceModel& model)
{
    TTrackData& track = model.TrackModel;
    track.Sections.clear();
    track.SpeedTraps.clear();
    track.Reserved191.clear();
    track.Reserved199.clear();
    track.Reserved207.clear();
    track.TimeLines.clear();
    track.LastTrackMessage.clear();
    track.LastTimelineMessage.clear();
    track.SectionCount = 0;
    track.LapSectionCount = 0;
    track.SpeedTrapCount = 0;
    track.SectorCount = 0;
}

void StoreTimeline(RaceModel& model, const QString& name, double metres, const QString& trackLine)
{
    // Written as a negated comparison so that NaN is refused together with negative distances.
    if (!(metres >= 0))
        return;
    const int j = FindTimeLine(model, name, true);
    if (j < 0)
        return;
    TTimeLine& line = model.TrackModel.TimeLines[j];
    line.Name = name;
    line.TrackLine = trackLine;
    line.Distance = metres;
    // A line that names itself as its track line is an ordinary one; "PI" standing for "SF" would
    // be flagged as a pit line.
    line.IsPitLine = line.Name != line.TrackLine;
}

// value() gives an empty text for a missing cell, so a short row is refused rather than read out
// of bounds. The list is not sorted again after the change.
bool StoreTimelineDistance(RaceModel& model, const TrackGridRow& row, TrackUnit unit)
{
    const int i = FindTimeLine(model, row.value(TimelineName), false);
    if (i < 0 || row.value(TimelineTrack).isEmpty())
        return false;
    const std::optional<double> metres = ReadTimelineDistance(row.value(TimelineDistance), unit);
    if (!metres)
        return false;
    model.TrackModel.TimeLines[i].Distance = *metres;
    return true;
}

bool RemoveTimeline(RaceModel& model, const QString& name)
{
    const int i = FindTimeLine(model, name, false);
    if (i < 0)
        return false;
    model.TrackModel.TimeLines.removeAt(i);
    return true;
}

void RegenerateSectionTimes(RaceModel& model)
{
    for (TCompetitorInfo& car : model.CompetitorList) {
        // The try block sits inside the loop so that one car's failure does not end the work for
        // the cars after it.
        try {
            UpdateCompetitorSections(model, car, true);
        } catch (const std::exception& error) {
            model.DebugLog.writeLine(QStringLiteral("Track editor: section times of car ") + car.Number +
                                     QStringLiteral(" not rebuilt: ") + QString::fromLocal8Bit(error.what()));
        }
    }
}
