#pragma once

// A zip archive chosen as a replay file: its entries are extracted into the archive's own folder
// and the first ".log" entry (else the first ".txt" entry) becomes the file to replay.
//
// Safety: an entry whose name, once normalised, leaves the archive's folder (a ".." step beyond
// the top, an absolute name) or would be written through a link that leads out of it is not
// extracted; it is listed in `refused`, and no folder is made for it (the deepest folder of its
// path that exists is resolved before anything is created). A file of the same name that already
// exists in the folder is never overwritten: when it holds the entry's bytes already (same size and
// CRC-32) it is taken as it is, otherwise the entry is written under the next free name
// ("race (2).log"). The replay file is chosen among the files the extraction wrote or took.
//
// An archive with more entries than ReplayArchiveMaxEntries, an entry larger than
// ReplayArchiveMaxEntryBytes or more than ReplayArchiveMaxTotalBytes in all is refused: stated
// sizes are checked before anything is written, and the reading stops at the caps whatever they
// state; what was written until then is removed again.

#include <QString>
#include <QStringList>

#include <cstdint>

// The most entries a replay archive may hold.
inline constexpr uint64_t ReplayArchiveMaxEntries = 10000;
// The most bytes one extracted file may hold (a day-long recorded feed is a few hundred MB).
inline constexpr uint64_t ReplayArchiveMaxEntryBytes = uint64_t(768) << 20;
// The most bytes all extracted files may hold together.
inline constexpr uint64_t ReplayArchiveMaxTotalBytes = uint64_t(1) << 30;

struct ReplayArchiveExtraction
{
    // The file to replay: the extracted (or already present) first ".log" entry, else the first
    // ".txt" entry; empty when the archive holds neither (or its extraction failed).
    QString replayFile;
    QStringList extracted; // files written, full paths
    QStringList reused;    // files that were present already with the entry's bytes
    QStringList refused;   // entry names that would leave the archive's folder
    QStringList failures;  // "name: reason" for entries that could not be written
    QString error;         // the archive could not be opened or read at all; nothing else is set

    bool ok() const { return error.isEmpty(); }
};

// The caps an extraction keeps to.
struct ReplayArchiveLimits
{
    uint64_t MaxEntries = ReplayArchiveMaxEntries;
    uint64_t MaxEntryBytes = ReplayArchiveMaxEntryBytes;
    uint64_t MaxTotalBytes = ReplayArchiveMaxTotalBytes;
};

// Extracts every entry of the archive at `zipPath` into the archive's folder.
ReplayArchiveExtraction ExtractReplayArchive(const QString& zipPath, const ReplayArchiveLimits& limits = {});

// The entry name as a path below the archive's folder ("logs/race.log"), with "\" read as "/",
// "." steps dropped and ".." steps applied; empty when it leaves the folder or names nothing
// (absolute names, ".." beyond the top, an empty name).
QString SafeArchiveEntryPath(const QString& entryName);

// The replay entry among the names, by the rule above: the index of the first name ending in
// ".log", else of the first ending in ".txt" (without regard to case); -1 when none.
int ChooseReplayEntry(const QStringList& names);
