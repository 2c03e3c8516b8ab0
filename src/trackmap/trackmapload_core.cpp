#include "trackmap/trackmapload.h"

#include "feed/replay/replayarchive.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "shared/zipreader.h"
#include "trackmap/trackpointfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString kLoadError = QStringLiteral("Error loading track map!");

void ShowError(const TrackMapLoadContext& context, const QString& text)
{
    ShowPromptMessage(*context.Prompts, text, PromptMessageKind::Error);
}

// Reads a point file whole; none (with its message shown) when it is too large or unreadable.
std::optional<QByteArray> ReadPointFile(const TrackMapLoadContext& context, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(context, kLoadError);
        return std::nullopt;
    }
    if (file.size() > MapPointFileMaxBytes) {
        ShowError(context, QStringLiteral("The map file %1 is larger than %2 MiB and is not read.")
                               .arg(QDir::toNativeSeparators(path))
                               .arg(MapPointFileMaxBytes >> 20));
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ShowError(context, kLoadError);
        return std::nullopt;
    }
    return bytes;
}

std::string_view View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The name a map archive entry is extracted under: its file name without the folders it stands
// in (an archive made by zipping a folder holds "Track/Track.csv"); empty for a name that leaves
// the archive (absolute, or ".." above its top).
QString PlainEntryName(const QString& entryName)
{
    const QString safe = SafeArchiveEntryPath(entryName);
    return safe.isEmpty() ? QString() : safe.section(QLatin1Char('/'), -1);
}

// Why a map archive entry cannot be extracted into the maps folder; empty when it can.
QString EntryRefusal(const ZipReader::Entry& entry, const QString& target)
{
    if (entry.Directory)
        return QStringLiteral("it is a folder");
    if (PlainEntryName(entry.Name).isEmpty())
        return QStringLiteral("its name is not a plain file name");
    if (!entry.Size || *entry.Size > uint64_t(MapPointFileMaxBytes))
        return QStringLiteral("it is larger than %1 MiB").arg(MapPointFileMaxBytes >> 20);
    if (QFileInfo(target).isSymLink())
        return QStringLiteral("its target in the maps folder is a link");
    return {};
}

// Extracts the archive's first ".csv" entry, with the pit-lane file and the track definition of
// the same base name, into the maps folder; the outline file's path, or empty after a message.
// Every entry is checked before the first is written: a refused one writes nothing.
QString ExtractMapArchive(const TrackMapLoadContext& context, const QString& zipPath)
{
    ZipReader zip;
    if (!zip.Open(zipPath, 10000)) {
        ShowError(context, kLoadError + QLatin1Char('\n') + zip.Error());
        return {};
    }
    const ZipReader::Entry* first = nullptr;
    for (const ZipReader::Entry& entry : zip.Entries()) {
        if (!entry.Directory && entry.Name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
            first = &entry;
            break;
        }
    }
    if (!first) {
        ShowError(context, QStringLiteral("No mapfile in archive. Please select another file."));
        return {};
    }
    // The names go by the base name of the outline (an archive may offer the pit-lane file first),
    // in the folder of the archive the outline stands in.
    const QString outlineName = OutlineFileName(first->Name);
    const QString stem = outlineName.left(outlineName.size() - 4);
    std::vector<const ZipReader::Entry*> wanted{first};
    for (const QString& name : {outlineName, stem + QStringLiteral("_Pit.csv"), stem + QStringLiteral(".ini")}) {
        const ZipReader::Entry* entry = zip.Find(name);
        if (entry && std::find(wanted.begin(), wanted.end(), entry) == wanted.end())
            wanted.push_back(entry);
    }
    const QDir folder(context.MapsFolder);
    const auto target = [&folder](const ZipReader::Entry& entry) {
        return folder.filePath(PlainEntryName(entry.Name));
    };
    for (const ZipReader::Entry* entry : wanted) {
        const QString refusal = EntryRefusal(*entry, target(*entry));
        if (!refusal.isEmpty()) {
            ShowError(context, QStringLiteral("The map archive %1 holds the entry \"%2\", which is not extracted: %3.")
                                   .arg(QDir::toNativeSeparators(zipPath), entry->Name, refusal));
            return {};
        }
    }
    for (const ZipReader::Entry* entry : wanted) {
        const QString failure = zip.ExtractTo(*entry, target(*entry), uint64_t(MapPointFileMaxBytes));
        if (!failure.isEmpty()) {
            ShowError(context, kLoadError + QLatin1Char('\n') + entry->Name + QStringLiteral(": ") + failure);
            return {};
        }
    }
    return target(*first);
}

// The track's section distances after a new map: the lines' distances when the sections are the
// definition's own, and the track emptied for a rebuild when the control lines changed.
void SetUpSections(RaceModel& model, const QString& previousSF, const QString& previousPitSF)
{
    TTrackData& track = model.TrackModel;
    for (TSectionData& section : track.Sections) {
        section.StartDistance = -1.0;
        section.EndDistance = -1.0;
    }
    if (!previousSF.isEmpty() && (previousSF != track.SFLine || previousPitSF != track.PitSFLine)) {
        track.TimeLines.clear();
        track.Sections.clear();
        track.SectionCount = 0;
        track.LapSectionCount = 0;
        track.SectorCount = 0;
        track.SpeedTrapCount = 0;
        track.LastTrackMessage = QStringLiteral("X");
        track.LastTimelineMessage.clear();
    }
    if (!track.CustomDefined)
        return;
    for (TSectionData& section : track.Sections) {
        const int start = FindTimeLine(model, section.StartLine, false);
        if (start >= 0)
            section.StartDistance = track.TimeLines[start].Distance;
        const int end = FindTimeLine(model, section.EndLine, false);
        if (end >= 0)
            section.EndDistance = track.TimeLines[end].Distance;
        section.Length = (section.EndDistance - section.StartDistance) / MetresPerMile;
        if (section.Length < 0)
            section.Length += track.TrackLength;
    }
    track.SFLineIndex = FindTimeLine(model, track.SFLine, false);
    track.PitSFLineIndex = FindTimeLine(model, track.PitSFLine, false);
    model.PitSectionIndex = FindSection(model, model.PitSectionName);
}

// Steps of the main map: the files into the shared lists, the definition, the sections.
TrackMapLoadResult LoadMainMap(const TrackMapLoadContext& context, const QString& requested)
{
    RaceModel& model = *context.Model;
    TrackMapLoadResult result;
    QString fileName = requested;
    if (!context.MapsFolder.isEmpty() && QDir::cleanPath(fileName) == QDir::cleanPath(context.MapsFolder))
        fileName = QDir(context.MapsFolder).filePath(QStringLiteral("map.csv"));
    fileName = OutlineFileName(fileName);
    if (!QFileInfo::exists(fileName)) {
        result.Status = TrackMapLoadStatus::AskForFile;
        return result;
    }
    if (fileName.endsWith(QStringLiteral(".zip"))) {
        fileName = ExtractMapArchive(context, fileName);
        if (fileName.isEmpty())
            return result;
    }
    if (fileName.endsWith(QStringLiteral(".ini"))) {
        const QString csv = fileName.left(fileName.size() - 4) + QStringLiteral(".csv");
        if (QFileInfo::exists(csv))
            fileName = csv;
    }
    result.FileName = fileName;
    fileName = OutlineFileName(fileName);

    const std::optional<QByteArray> outlineBytes = ReadPointFile(context, fileName);
    if (!outlineBytes)
        return result;
    int badLine = 0;
    TrackPointList outline = ParsePointFile(View(*outlineBytes), PointFileKind::Outline, &badLine);
    if (badLine > 0 || outline.isEmpty()) {
        ShowError(context, QStringLiteral("error in trackmap:") + fileName + QStringLiteral(" on line ") +
                               QString::number(badLine > 0 ? badLine : 1));
        return result;
    }
    CompleteTrackPoints(outline);

    const QString pitFile = PitLaneFileName(fileName);
    const bool ownPitFile = QFileInfo::exists(pitFile);
    std::optional<QByteArray> pitBytes = ownPitFile ? ReadPointFile(context, pitFile) : outlineBytes;
    TrackPointList pitLane;
    QString pitError;
    if (pitBytes) {
        pitLane = ParsePointFile(View(*pitBytes), PointFileKind::PitLane, &badLine);
        if (badLine > 0 || pitLane.isEmpty())
            pitError = QStringLiteral("error in Pitmap:") + (ownPitFile ? pitFile : fileName) +
                       QStringLiteral(" on line ") + QString::number(badLine > 0 ? badLine : 1);
        CompleteTrackPoints(pitLane);
    }
    const bool pitRead = pitBytes && pitError.isEmpty();
    if (!pitRead)
        pitLane.clear();

    QString previousSF;
    QString previousPitSF;
    {
        std::lock_guard lock(*context.Lock);
        model.assertWriter();
        model.TrackMap.TrackPoints = std::move(outline);
        model.TrackMap.PitPoints = std::move(pitLane);
        model.MapFileName = fileName;
        previousSF = model.TrackModel.SFLine;
        previousPitSF = model.TrackModel.PitSFLine;
    }
    if (!pitRead) {
        if (!pitError.isEmpty())
            ShowError(context, pitError);
        result.Status = TrackMapLoadStatus::OutlineLoaded;
        return result;
    }
    if (context.LoadTrackDefinition)
        context.LoadTrackDefinition();
    {
        std::lock_guard lock(*context.Lock);
        model.assertWriter();
        SetUpSections(model, previousSF, previousPitSF);
    }
    result.Status = TrackMapLoadStatus::Loaded;
    return result;
}

} // namespace

TrackMapLoadResult LoadTrackMapFile(const TrackMapLoadContext& context, const QString& fileName)
{
    TrackMapLoadResult result;
    if (context.MainMap) {
        result = LoadMainMap(context, fileName);
        if (result.Status != TrackMapLoadStatus::Loaded)
            return result;
    } else {
        result.Status = TrackMapLoadStatus::Loaded;
    }
    result.LabelsCleared = FinishTrackMapLoad(context);
    return result;
}
