/*
 * Moves a track's description between an ini file and the shared race model, and the scale,
 * offsets and custom labels between the same file and one map window. Load runs in three stages:
 * it reads the file under the lock, puts its message and question with the lock released, then
 * locks again to apply custom sections and standard names. In the first stage the file either
 * fills the track model or, when the model already has sections and the file does not claim the
 * track, yields a layout message to offer. Save does its work under a single lock and starts from
 * the keys already in the file.
 */
#include "trackmap/trackdefinitionfile.h"

#include "feed/feedbuffer.h"
#include "model/customsections.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "model/trackrebuild.h"
#include "shared/inifile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

// These names belong to the file itself, so a new one must also go into the reserved pattern of
// IsWritableName; otherwise a track section of the same name would write its keys into it.
const QString kTrack = QStringLiteral("Track");
const QString kSections = QStringLiteral("Sections");
const QString kCustomSections = QStringLiteral("CustomSections");
const QString kTimeLines = QStringLiteral("TimeLines");
const QString kCustomLabels = QStringLiteral("CustomLabels");

constexpr std::chrono::milliseconds kSuppliedQuestionTime{5000};

// The most of a refused line a message shows.
constexpr qsizetype kShownLineChars = 200;

// A line of 200 characters is shown whole; one of 201 becomes its first 200 and three dots.
QString ShownLine(const QString& line)
{
    return line.size() > kShownLineChars ? line.left(kShownLineChars) + QStringLiteral("...") : line;
}

// Bounds a count from the file before it sizes a list. With the limit of 1000, a count of 5000 is
// logged and read as 1000, while -1 becomes 0 without a log line.
int CappedCount(RaceModel& model, int count, const QString& what)
{
    if (count > TrackDefinitionMaxEntries) {
        model.DebugLog.writeLine(
            QStringLiteral("Track definition: %1 %2 read as %3").arg(what).arg(count).arg(TrackDefinitionMaxEntries));
        return TrackDefinitionMaxEntries;
    }
    return std::max(count, 0);
}

// Reader and writer both build the name here, so the label at index 3 is stored in and fetched
// from CustomLabel_3.
QString LabelSection(int index)
{
    return QStringLiteral("CustomLabel_") + QString::number(index);
}

// Step of the structure read: the sections with their keys, lengths and minimum times.
void ReadSections(RaceModel& model, const IniFile& ini)
{
    TTrackData& track = model.TrackModel;
    const int count = CappedCount(model, ini.ReadInteger(kTrack, QStringLiteral("Sections"), 0), kSections);
    // Resizing keeps the entries that were already there, so a key missing from the file leaves
    // the value the model held at that index, except for X and Y, which fall back to 0.
    track.Sections.resize(count);
    for (int i = 0; i < count; ++i) {
        TSectionData& section = track.Sections[i];
        section.Name = ini.ReadString(kSections, QStringLiteral("Section_") + QString::number(i), QString());
        const QString& name = section.Name;
        // An entry without a name or without its own ini section is passed over but keeps its
        // place, so the list index still equals the number in the Section_ key.
        if (name.isEmpty() || !ini.SectionExists(name))
            continue;
        section.X = ini.ReadInteger(name, QStringLiteral("X"), 0);
        section.Y = ini.ReadInteger(name, QStringLiteral("Y"), 0);
        if (ini.ValueExists(name, QStringLiteral("Start")))
            section.StartLine = ini.ReadString(name, QStringLiteral("Start"), section.StartLine);
        if (ini.ValueExists(name, QStringLiteral("End")))
            section.EndLine = ini.ReadString(name, QStringLiteral("End"), section.EndLine);
        section.Kind = ini.ReadString(name, QStringLiteral("Type"), section.Kind);
        if (ini.ValueExists(name, QStringLiteral("LapDistance")))
            section.EndDistance = ini.ReadFloat(name, QStringLiteral("LapDistance"), section.EndDistance);
        if (ini.ValueExists(name, QStringLiteral("Length")))
            section.Length = ini.ReadFloat(name, QStringLiteral("Length"), section.Length);
        if (section.Length == 0) {
            // Section 0 starts at the control line; every later one at the end of the one before.
            const double start = i == 0 ? 0.0 : track.Sections[i - 1].EndDistance;
            // Distances are in metres and lengths in miles: if the section before ends at 1000 and
            // this one at 1000 plus half of MetresPerMile, the length is 0.5.
            section.Length = (section.EndDistance - start) / MetresPerMile;
        }
        // An end that lies before the end of the previous section would give a negative length; it
        // is taken as 0, which also puts the start on the end.
        if (section.Length < 0)
            section.Length = 0;
        // The start is worked back from the end, so a Length given in the file decides it, even
        // where that leaves a gap or an overlap with the section before.
        section.StartDistance = section.EndDistance - section.Length * MetresPerMile;
        // The minimum times run parallel to the sections by index. The list is grown on demand and
        // is not shortened here.
        if (model.MinimumSectionTimes.size() <= i)
            model.MinimumSectionTimes.resize(i + 1);
        TSectionTimes& minimum = model.MinimumSectionTimes[i];
        minimum.SectionName = name;
        minimum.SectionTime = SectionTimeAt250Mph(section.Length, model.CurrentSession.TimeDivisor);
    }
    // The count is taken from the list itself, so the two agree whatever number the file gave.
    track.SectionCount = static_cast<int32_t>(track.Sections.size());
}

// Step of the structure read: the timing lines the file lists.
void ReadTimeLines(RaceModel& model, const IniFile& ini)
{
    TTrackData& track = model.TrackModel;
    const int count = CappedCount(model, ini.ReadInteger(kTimeLines, QStringLiteral("number"), 0), kTimeLines);
    // A custom-defined track takes exactly the file's set of lines, so the list is sized first; in
    // the other case the lines already in the model stay.
    if (track.CustomDefined)
        track.TimeLines.resize(count);
    for (int i = 0; i < count; ++i) {
        const QString name = ini.ReadString(kTimeLines, QStringLiteral("Line_") + QString::number(i), QString());
        if (name.isEmpty())
            continue;
        // In a custom-defined track Line_3 goes to entry 3. Otherwise the name decides, so the
        // file's values land on the model's entry for that line whatever its number in the file.
        const int index = track.CustomDefined ? i : FindTimeLine(model, name, true);
        if (index < 0 || index >= track.TimeLines.size()) {
            model.DebugLog.writeLine(QStringLiteral("It should never get here."));
            continue;
        }
        TTimeLine& line = track.TimeLines[index];
        line.Name = name;
        // Each key falls back to the value already in the entry, so a file that lists a line by
        // name alone changes nothing else in it.
        line.TrackLine = ini.ReadString(name, QStringLiteral("TrackLine"), line.TrackLine);
        line.Distance = ini.ReadFloat(name, QStringLiteral("LapDistance"), line.Distance);
        line.IsPitLine = ini.ReadBool(name, QStringLiteral("Pit"), line.IsPitLine);
        line.DurmoLoopIndex = ini.ReadInteger(name, QStringLiteral("DurmoLoopIndex"), line.DurmoLoopIndex);
        line.DurmoLoopName = ini.ReadString(name, QStringLiteral("DurmoLoopName"), line.DurmoLoopName);
    }
}

// Fills the track from the file in a fixed order: names and counts, sections, timing lines, then
// the pit index and the rebuild, which need the lists in place. Load calls it with the lock held
// and after CustomDefined has been set, because the flag steers both the timing lines and the
// rebuild.
void ReadStructure(RaceModel& model, const IniFile& ini)
{
    TTrackData& track = model.TrackModel;
    track.TrackName = ini.ReadString(kTrack, QStringLiteral("Name"), track.TrackName);
    track.Venue = ini.ReadString(kTrack, QStringLiteral("Venue"), track.Venue);
    // Unlike the two names above, these counts and the length fall back to 0, so figures of an
    // earlier track do not survive a file that lacks the keys.
    track.LapSectionCount = ini.ReadInteger(kTrack, QStringLiteral("LSections"), 0);
    track.SectorCount = ini.ReadInteger(kTrack, QStringLiteral("SSections"), 0);
    track.SpeedTrapCount = ini.ReadInteger(kTrack, QStringLiteral("SPSections"), 0);
    track.TrackLength = ini.ReadFloat(kTrack, QStringLiteral("Length"), 0);
    model.ViewSession.TrackLength = track.TrackLength;
    ReadSections(model, ini);
    ReadTimeLines(model, ini);
    // The index refers to the list just read, so it is looked up after ReadSections. For the main
    // map the name itself comes from ReadNames, which Load runs beforehand.
    model.PitSectionIndex = FindSection(model, model.PitSectionName);
    // The rebuild is left out in one case, a custom-defined track that has timing lines. A
    // custom-defined track with none is still rebuilt, and so is any track that is not
    // custom-defined.
    if (!(track.CustomDefined && !track.TimeLines.isEmpty())) {
        // An error in the rebuild ends here with a log line, so Load still goes on to the scale
        // and the offsets.
        try {
            RebuildTrack(model, true);
        } catch (const std::exception&) {
            model.DebugLog.writeLine(QStringLiteral("Error rebuilding the track of the track definition"));
        }
    }
}

// Reads the special line and section names for the main map. Most keys fall back to the model's
// present value, but StartLine, BlendLine and BlendTrack have fixed fallbacks, so a file without
// them resets those three.
void ReadNames(RaceModel& model, const IniFile& ini)
{
    TTrackData& track = model.TrackModel;
    track.SFLine = ini.ReadString(kTrack, QStringLiteral("ControlLine"), track.SFLine);
    track.PitSFLine = ini.ReadString(kTrack, QStringLiteral("PitControlLine"), track.PitSFLine);
    track.StartLine = ini.ReadString(kTrack, QStringLiteral("StartLine"), QString());
    model.PitSectionName = ini.ReadString(kTrack, QStringLiteral("PitLane"), model.PitSectionName);
    track.PitInName = ini.ReadString(kTrack, QStringLiteral("InLap"), track.PitInName);
    track.PitOutName = ini.ReadString(kTrack, QStringLiteral("OutLap"), track.PitOutName);
    model.BlendLineName = ini.ReadString(kTrack, QStringLiteral("BlendLine"), QStringLiteral("PO"));
    model.BlendTrack = ini.ReadString(kTrack, QStringLiteral("BlendTrack"), QString());
    model.StintStart = ini.ReadString(kTrack, QStringLiteral("StintStart"), model.StintStart);
    model.StintEnd = ini.ReadString(kTrack, QStringLiteral("StintEnd"), model.StintEnd);
    model.PitInCommit = ini.ReadString(kTrack, QStringLiteral("PitInCommit"), model.PitInCommit);
    // These tests also catch keys that are present but empty. The control line is settled first
    // because the start line copies it: with neither key in the file and no earlier name, both
    // become SF.
    if (track.SFLine.isEmpty())
        track.SFLine = QStringLiteral("SF");
    // For a custom-defined track P1 stays, since StandardNames then fills empty names only; for
    // another track it is replaced by SFP at the end of Load.
    if (track.PitSFLine.isEmpty())
        track.PitSFLine = QStringLiteral("P1");
    if (track.StartLine.isEmpty())
        track.StartLine = track.SFLine;
}

// The standard names replace the file's ones unless the track is custom-defined.
void StandardNames(RaceModel& model)
{
    TTrackData& track = model.TrackModel;
    const bool custom = track.CustomDefined;
    // With ControlLine=X1 in the file, a custom-defined track keeps X1 and any other track gets
    // SF.
    const auto standard = [custom](QString& name, const char* value) {
        if (!custom || name.isEmpty())
            name = QLatin1String(value);
    };
    standard(track.SFLine, "SF");
    // The index is looked up right after its name is settled; the other way round it would belong
    // to the replaced name.
    track.SFLineIndex = FindTimeLine(model, track.SFLine, false);
    standard(track.PitSFLine, "SFP");
    track.PitSFLineIndex = FindTimeLine(model, track.PitSFLine, false);
    standard(model.PitSectionName, "Pit");
    standard(track.PitInName, "IL");
    standard(track.PitOutName, "OL");
}

QList<TLabelLocations> ReadCustomLabels(RaceModel& model, const IniFile& ini, const MapLabelFont& newFont)
{
    QList<TLabelLocations> labels;
    // A file without a Count gives -1, which CappedCount turns into 0, so the window ends up with
    // no labels.
    const int count = CappedCount(model, ini.ReadInteger(kCustomLabels, QStringLiteral("Count"), -1), kCustomLabels);
    labels.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString section = LabelSection(i);
        TLabelLocations label;
        label.X = ini.ReadInteger(section, QStringLiteral("X"), 0);
        label.Y = ini.ReadInteger(section, QStringLiteral("Y"), 0);
        // A label without a Caption key shows its own index: CustomLabel_2 reads as "2".
        label.Caption = ini.ReadString(section, QStringLiteral("Caption"), QString::number(i));
        MapLabelFont font;
        font.Family = ini.ReadString(section, QStringLiteral("FontName"), newFont.Family);
        font.Points = ini.ReadInteger(section, QStringLiteral("FontSize"), newFont.Points);
        font.Color = ini.ReadInteger(section, QStringLiteral("FontColor"), newFont.Color);
        font.Style = ini.ReadInteger(section, QStringLiteral("FontStyle"), newFont.Style);
        // A label read from a file has a font in every case, made up key by key from the file and
        // newFont, so the next Save writes all four font keys for it.
        label.Font = font;
        labels.push_back(label);
    }
    return labels;
}

void WriteLabels(IniFile& ini, const QList<TLabelLocations>& labels)
{
    // Count covers the whole list, including labels with an empty caption that are skipped below,
    // because the numbers in the section names are list indexes.
    ini.WriteInteger(kCustomLabels, QStringLiteral("Count"), static_cast<int>(labels.size()));
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const TLabelLocations& label = labels[i];
        if (label.Caption.isEmpty())
            continue;
        const QString section = LabelSection(static_cast<int>(i));
        ini.WriteInteger(section, QStringLiteral("X"), label.X);
        ini.WriteInteger(section, QStringLiteral("Y"), label.Y);
        ini.WriteString(section, QStringLiteral("Caption"), label.Caption);
        if (label.Font) {
            ini.WriteString(section, QStringLiteral("FontName"), label.Font->Family);
            ini.WriteInteger(section, QStringLiteral("FontSize"), label.Font->Points);
            ini.WriteInteger(section, QStringLiteral("FontColor"), label.Font->Color);
            ini.WriteInteger(section, QStringLiteral("FontStyle"), label.Font->Style);
        }
    }
}

// Returns true when the caller must leave the name out, so callers can use it directly as their
// skip condition.
bool LogRefusedName(RaceModel& model, const QString& name)
{
    if (TrackDefinitionFile::IsWritableName(name))
        return false;
    model.DebugLog.writeLine(QStringLiteral("Track definition: the name \"%1\" is not written").arg(name));
    return true;
}

// Writes the model and the window's scale and offsets into the ini object; nothing reaches the
// disk until Save calls UpdateFile. The caller holds the lock, as the model is read throughout.
void WriteTrack(RaceModel& model, IniFile& ini, const MapWindowDefinition& window)
{
    const TTrackData& track = model.TrackModel;
    ini.WriteString(kTrack, QStringLiteral("Venue"), track.Venue);
    ini.WriteString(kTrack, QStringLiteral("Name"), track.TrackName);
    ini.WriteString(kTrack, QStringLiteral("BlendLine"), model.BlendLineName);
    ini.WriteString(kTrack, QStringLiteral("BlendTrack"), model.BlendTrack);
    ini.WriteString(kTrack, QStringLiteral("StintStart"), model.StintStart);
    ini.WriteString(kTrack, QStringLiteral("StintEnd"), model.StintEnd);
    ini.WriteString(kTrack, QStringLiteral("PitInCommit"), model.PitInCommit);
    ini.WriteString(kTrack, QStringLiteral("PitLane"), model.PitSectionName);
    ini.WriteString(kTrack, QStringLiteral("InLap"), track.PitInName);
    ini.WriteString(kTrack, QStringLiteral("OutLap"), track.PitOutName);
    ini.WriteInteger(kTrack, QStringLiteral("Sections"), track.SectionCount);
    ini.WriteInteger(kTrack, QStringLiteral("LSections"), track.LapSectionCount);
    ini.WriteInteger(kTrack, QStringLiteral("SSections"), track.SectorCount);
    ini.WriteInteger(kTrack, QStringLiteral("SPSections"), track.SpeedTrapCount);
    ini.WriteFloat(kTrack, QStringLiteral("Length"), track.TrackLength);
    ini.WriteFloat(kTrack, QStringLiteral("Scale"), window.MapScale);
    ini.WriteInteger(kTrack, QStringLiteral("X"), window.MapOffsetX);
    ini.WriteInteger(kTrack, QStringLiteral("Y"), window.MapOffsetY);

    // This section has one key per custom section, so it is emptied first; otherwise a section
    // that has lost its C kind would stay listed.
    ini.EraseSection(kCustomSections);
    int customCount = 0;
    for (qsizetype i = 0; i < track.Sections.size(); ++i) {
        const TSectionData& section = track.Sections[i];
        // The numbered entry is written even for a name that is refused below, which keeps the
        // numbers in step with the Sections count.
        ini.WriteString(kSections, QStringLiteral("Section_") + QString::number(i), section.Name);
        if (SectionKindHas(section, u'C')) {
            ++customCount;
            if (!ini.WriteString(kCustomSections, section.Name, section.Alias))
                LogRefusedName(model, section.Name);
        }
        // From here on the name serves as an ini section. A track section called "Track" would
        // otherwise overwrite the map's own X, Y and Length.
        if (LogRefusedName(model, section.Name))
            continue;
        const QString& name = section.Name;
        // A position counts as set when both coordinates are non-zero; otherwise neither is
        // written, and the file keeps the ones it has.
        if (section.X != 0 && section.Y != 0) {
            ini.WriteInteger(name, QStringLiteral("X"), section.X);
            ini.WriteInteger(name, QStringLiteral("Y"), section.Y);
        }
        if (section.EndDistance > 0)
            ini.WriteFloat(name, QStringLiteral("LapDistance"), section.EndDistance);
        if (section.Length > 0)
            ini.WriteFloat(name, QStringLiteral("Length"), section.Length);
        if (!section.StartLine.isEmpty())
            ini.WriteString(name, QStringLiteral("Start"), section.StartLine);
        if (!section.EndLine.isEmpty())
            ini.WriteString(name, QStringLiteral("End"), section.EndLine);
        ini.WriteString(name, QStringLiteral("Type"), section.Kind);
    }
    WriteSectionAliases(model, ini);
    for (const TTimeLine& line : track.TimeLines) {
        if (LogRefusedName(model, line.Name))
            continue;
        // Only the temporary location is written for a timing line. The keys ReadTimeLines takes
        // from the same section, such as TrackLine and LapDistance, stay as the file has them.
        ini.WriteInteger(line.Name, QStringLiteral("TempLocation_X"), line.TempLocationX);
        ini.WriteInteger(line.Name, QStringLiteral("TempLocation_Y"), line.TempLocationY);
    }
    ini.WriteInteger(kCustomSections, QStringLiteral("Count"), customCount);
}

} // namespace

bool TrackDefinitionFile::IsSuppliedLayoutMessage(const QString& line)
{
    // Feed text is Latin-1: a character beyond it would change on the way to the decoder.
    const QByteArray bytes = line.toLatin1();
    // The text is converted to Latin-1 and back; a character such as the euro sign does not
    // survive the trip, so the comparison fails and the line is refused.
    if (QString::fromLatin1(bytes) != line)
        return false;
    // Framed as the decoder frames a received line: the whole text must be the one message.
    FeedBuffer buffer;
    // The line end is added because the text from the file has none, while the framing works on
    // received lines.
    buffer.Append(bytes + QByteArrayLiteral("\r\n"));
    const std::string_view message = GetNextMessage(buffer);
    const QByteArray trimmed = bytes.trimmed();
    // An empty buffer shows that nothing follows the message, and equality with the trimmed text
    // shows that nothing was dropped ahead of it. The size test comes before the two index reads
    // and asks for at least eight characters.
    return buffer.IsEmpty() && message.size() > 7 && message == std::string_view(trimmed.constData(), trimmed.size()) &&
           message[0] == '$' && (message[1] == 'T' || message[1] == 'U');
}

QString TrackDefinitionFile::SetSFCaption(const TTrackData& track)
{
    return QStringLiteral("Set SF (") + track.SFLine + QLatin1Char('/') + track.PitSFLine + QLatin1Char(')');
}

bool TrackDefinitionFile::IsWritableName(const QString& name)
{
    // Case is ignored, so "track" is refused as well, and "Timelines" also covers the TimeLines
    // section used above. CustomLabel_12 matches the pattern, CustomLabel_x does not.
    static const QRegularExpression reserved(
        QStringLiteral("^(Track|Sections|Alias|CustomSections|Timelines|CustomLabels|CustomLabel_[0-9]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    return !name.isEmpty() && IniFile::IsValidSectionName(name) && !reserved.match(name).hasMatch();
}

void TrackDefinitionFile::Load(MapWindowDefinition& window, bool mainMap, const MapLabelFont& newFont) const
{
    // Model and Lock must be set, as they are used without a test. Prompts must be set whenever
    // InjectFeedLine is, because a supplied line leads to the question.
    RaceModel& model = *services_.Model;
    QString supplied;
    QString refused;          // a supplied line that is no layout message
    bool feedDefined = false; // the feed has defined the sections and the file is not custom-defined
    bool injected = false;    // the supplied definition went to the decoder
    // Declared outside the locked block because the last stage reads custom sections from this
    // same object.
    std::optional<IniFile> read;
    {
        std::lock_guard lock(*services_.Lock);
        model.assertWriter();
        const QString file = TrackDefinitionFileName(model);
        const IniFile& ini = read.emplace(file.isEmpty() || !QFileInfo(file).isFile() ? QString() : file);
        TTrackData& track = model.TrackModel;
        const QString venue = ini.ReadString(kTrack, QStringLiteral("Venue"), QString());
        const QString name = ini.ReadString(kTrack, QStringLiteral("Name"), QString());
        // Set before anything that depends on it: the choice of branch below, ReadTimeLines and
        // StandardNames all look at the flag. A file without the key clears it.
        track.CustomDefined = ini.ReadBool(kTrack, QStringLiteral("CustomDefined"), false);
        // Label positions are taken when the file describes the track now in the model. The
        // comparison has to come before ReadStructure, which overwrites both names.
        if (venue == track.Venue && name == track.TrackName) {
            for (TSectionData& section : track.Sections) {
                if (section.Name.isEmpty())
                    continue;
                section.X = ini.ReadInteger(section.Name, QStringLiteral("X"), 0);
                section.Y = ini.ReadInteger(section.Name, QStringLiteral("Y"), 0);
            }
        }
        window.CustomLabels = ReadCustomLabels(model, ini, newFont);
        // The names go first because ReadStructure looks up the pit section by the name read here.
        if (mainMap)
            ReadNames(model, ini);
        if (track.Sections.isEmpty() || track.CustomDefined) {
            ReadStructure(model, ini);
        } else {
            feedDefined = true;
            supplied = ini.ReadString(kTrack, QStringLiteral("TrackDefinition"), QString());
            // A layout that was accepted before is not offered again. After a No nothing is
            // recorded, so the next load asks again.
            if (supplied == model.TrackMap.LastSuppliedTrackDefinition || !services_.InjectFeedLine)
                supplied.clear();
            if (!supplied.isEmpty() && !IsSuppliedLayoutMessage(supplied)) {
                refused = supplied;
                supplied.clear();
            }
        }
        // With a scale of 2.5, "Auto resize" off and Scale=4 in the file, the window stays at 2.5;
        // with it on, or with no positive scale yet, it takes 4. The offsets below follow the file
        // in both cases.
        if (window.MapScale <= 0 || window.AutoResize)
            window.MapScale = ini.ReadFloat(kTrack, QStringLiteral("Scale"), window.MapScale);
        window.MapOffsetX = ini.ReadInteger(kTrack, QStringLiteral("X"), window.MapOffsetX);
        window.MapOffsetY = ini.ReadInteger(kTrack, QStringLiteral("Y"), window.MapOffsetY);
    }

    if (!refused.isEmpty() && services_.Prompts) {
        ShowPromptMessage(*services_.Prompts,
                          QStringLiteral("The track definition file's [Track] TrackDefinition is not a track ($T) or "
                                         "timeline ($U) message and is not used:\n") +
                              ShownLine(refused),
                          PromptMessageKind::Warning);
    }
    if (!supplied.isEmpty()) {
        // Asked first: only Yes gives the layout to the decoder.
        const PromptAnswer answer =
            AskTimedQuestion(*services_.Prompts, QStringLiteral("Track Definition"),
                             QStringLiteral("Track Definition found. Use supplied track definition?"),
                             kSuppliedQuestionTime, PromptAnswer::No);
        if (answer == PromptAnswer::Yes) {
            {
                // The lock covers just these two changes and is released before the line is handed
                // over, because InjectFeedLine takes the same lock and a std::mutex cannot be
                // locked twice by one thread.
                std::lock_guard lock(*services_.Lock);
                model.assertWriter();
                model.TrackMap.LastSuppliedTrackDefinition = supplied;
                model.TrackModel.Sections.clear();
            }
            injected = true;
            services_.InjectFeedLine(supplied);
        }
    }

    std::lock_guard lock(*services_.Lock);
    model.assertWriter();
    TTrackData& track = model.TrackModel;
    // The file as read above, unless the decoder has had a line since (which may save the file).
    if (feedDefined && injected)
        LoadCustomSections(model);
    else if (feedDefined)
        LoadCustomSections(model, *read);
    // Runs last among the name changes, after any injected line has been handed over, so the
    // indexes are looked up in the timing lines as they then stand.
    if (mainMap)
        StandardNames(model);
    track.LastTrackMessage.clear();
    track.LastTimelineMessage.clear();
}

bool TrackDefinitionFile::Save(const MapWindowDefinition& window) const
{
    RaceModel& model = *services_.Model;
    std::lock_guard lock(*services_.Lock);
    // The test is on the map's point file, not on the definition file, so a first Save can create
    // the definition beside an existing map.
    if (model.MapFileName.isEmpty() || !QFileInfo::exists(model.MapFileName))
        return false;
    IniFile ini(TrackDefinitionFileName(model));
    WriteTrack(model, ini, window);
    WriteLabels(ini, window.CustomLabels);
    return ini.UpdateFile();
}
