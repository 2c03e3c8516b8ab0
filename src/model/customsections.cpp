#include "model/customsections.h"

#include "model/tracklookups.h"
#include "model/trackrebuild.h"
#include "shared/inifile.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace {

const QString kSectionKeyPrefix = QStringLiteral("section_");

// The indexes 0 to `highest` that have a "Section_<i>" key, in ascending order. Only keys that
// exist can name a section, so a huge highest index costs nothing.
std::vector<int> ListedIndexes(const IniFile& ini, int highest)
{
    std::vector<int> indexes;
    for (const QString& key : ini.ReadSection(QStringLiteral("Sections"))) {
        if (!key.startsWith(kSectionKeyPrefix, Qt::CaseInsensitive))
            continue;
        const QString digits = key.mid(kSectionKeyPrefix.size());
        bool ok = false;
        const int index = digits.toInt(&ok);
        // Only the key written for the index: decimal digits with no sign and no leading zero.
        if (!ok || index < 0 || index > highest || digits != QString::number(index))
            continue;
        indexes.push_back(index);
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

// The distance of a timing line, -1 when there is no such line.
double LineDistance(RaceModel& model, const QString& name)
{
    const int line = FindTimeLine(model, name, false);
    return line >= 0 ? model.TrackModel.TimeLines.at(line).Distance : -1.0;
}

TSectionData NewCustomSection(RaceModel& model, const IniFile& ini, const QString& name)
{
    TSectionData section;
    section.Name = name;
    section.Alias = ini.ReadString(QStringLiteral("Alias"), name, name);
    section.StartLine = ini.ReadString(name, QStringLiteral("Start"), QString());
    section.EndLine = ini.ReadString(name, QStringLiteral("End"), QString());
    section.Kind = QStringLiteral("C");
    section.StartDistance = LineDistance(model, section.StartLine);
    section.EndDistance = LineDistance(model, section.EndLine);
    const double trackLength = model.TrackModel.TrackLength;
    if (section.StartDistance >= 0 && section.EndDistance >= 0) {
        section.Length = (section.EndDistance - section.StartDistance) / MetresPerMile;
        if (!(section.EndDistance > section.StartDistance))
            section.Length += trackLength; // the section crosses the finish line
        if (section.Length < 0 || section.Length > trackLength)
            section.Length = 0;
    }
    return section;
}

void AddCustomSections(RaceModel& model, const IniFile& ini)
{
    const int highest = ini.ReadInteger(QStringLiteral("Track"), QStringLiteral("Sections"), -1);
    TTrackData& track = model.TrackModel;
    for (const int i : ListedIndexes(ini, highest)) {
        const QString name =
            ini.ReadString(QStringLiteral("Sections"), QStringLiteral("Section_") + QString::number(i), QString())
                .trimmed();
        if (name.isEmpty())
            continue;
        if (!ini.ReadString(name, QStringLiteral("Type"), QString()).contains(QLatin1Char('C')))
            continue;
        const int existing = FindSection(model, name);
        if (existing >= 0) {
            TSectionData& section = track.Sections[existing];
            if (section.Kind.contains(QLatin1Char('L')))
                section.Kind = QStringLiteral("C");
            continue;
        }
        track.Sections.append(NewCustomSection(model, ini, name));
        track.SectionCount = static_cast<int32_t>(track.Sections.size());
    }
}

// The loop index and loop name of every timing line, from the line's own section of the file; a
// missing key leaves the line's value.
void ReadLineLoops(RaceModel& model, const IniFile& ini)
{
    for (TTimeLine& line : model.TrackModel.TimeLines) {
        if (line.Name.isEmpty())
            continue;
        line.DurmoLoopIndex = ini.ReadInteger(line.Name, QStringLiteral("DurmoLoopIndex"), line.DurmoLoopIndex);
        line.DurmoLoopName = ini.ReadString(line.Name, QStringLiteral("DurmoLoopName"), line.DurmoLoopName);
    }
}

} // namespace

namespace {

// `ini`: the track definition file's contents; null when there is no such file.
void LoadCustomSectionsFrom(RaceModel& model, const IniFile* ini)
{
    if (ini)
        AddCustomSections(model, *ini);

    if (!model.TrackModel.CustomDefined || model.TrackModel.TimeLines.isEmpty()) {
        try {
            RebuildTrack(model, true);
        } catch (const std::exception&) {
            model.DebugLog.writeLine(QStringLiteral("Error sort track in LoadCustomSections"));
        }
    }
    // After the rebuild, so that the lines it made take their keys too.
    if (ini)
        ReadLineLoops(model, *ini);
}

} // namespace

void LoadCustomSections(RaceModel& model)
{
    const QString file = TrackDefinitionFileName(model);
    std::optional<IniFile> ini;
    if (!file.isEmpty() && QFileInfo(file).isFile())
        ini.emplace(file, IniFile::Mode::Buffered, TrackDefinitionFileMaxBytes);
    LoadCustomSectionsFrom(model, ini ? &*ini : nullptr);
}

void LoadCustomSections(RaceModel& model, const IniFile& definition)
{
    LoadCustomSectionsFrom(model, definition.FileName().isEmpty() ? nullptr : &definition);
}
