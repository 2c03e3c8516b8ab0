#pragma once

// ".bin" session files: a session snapshot (sessionsnapshot.h) compressed as one zlib stream.

#include "sessiondb/sessionsnapshot.h"
#include "shared/compression.h"

#include <QString>

// The zlib level of session files. Level 9 costs about eight times as long for files about 4 %
// smaller (a 6-hour race: 9 s against 1.1 s); any level reads back the same.
inline constexpr int SessionFileCompressionLevel = 6;

// The inflated size a session file may reach: SessionFileMaxRatio times its size, at least
// SessionFileInflationFloor, at most MaxInflatedSize. Session files of real races inflate about
// 7:1 (a 24-hour race of 60 cars: 178 MB from 26 MB); short sessions, whose records are mostly
// empty, up to about 40:1 but stay far below the floor.
inline constexpr int64_t SessionFileMaxRatio = 32;
inline constexpr int64_t SessionFileInflationFloor = int64_t(64) << 20;
int64_t SessionFileInflationCap(int64_t fileSize);

// What LoadSessionFile inflates of a file of `fileSize` bytes: up to SessionFileInflationCap and no
// more than a session's snapshot holds (SessionSnapshotMaxBytes), and a stream whose first four
// bytes are not the snapshot's block header is refused at once.
InflateLimits SessionFileInflateLimits(int64_t fileSize);

// Which step of SaveSessionFile failed.
enum class SessionFileFailure {
    None,
    Snapshot, // the snapshot could not be written (nothing was created)
    File,     // the file could not be created, or compressing into it failed
};

// Writes the model's snapshot, compressed at SessionFileCompressionLevel, to `path`. The file is replaced only when the
// whole file was written; on a failure an existing file stays as it was. False with the reason and the step that
// failed.
bool SaveSessionFile(const RaceModel& model, const QString& path, QString* reason = nullptr,
                     SessionFileFailure* failure = nullptr);

// The name a session file is saved under without asking: the event name and "_", the venue of
// the track definition and "_" (each only when not empty), the run name or else the session code,
// and ".bin", made safe as a file name (SafeFileName) and placed in the folder of
// `databaseFile`, the session database's file.
QString AutomaticSessionFileName(const RaceModel& model, const QString& databaseFile);

// Reads a session file and applies it (ApplySessionSnapshot). A file whose compressed stream is
// damaged, truncated, inflates past SessionFileInflationCap or does not begin with a block header
// fails like a damaged snapshot, and a file that cannot be opened with "Could not open <path>";
// both leave the model and the database untouched.
SessionSnapshotResult LoadSessionFile(RaceModel& model, const QString& path, const SnapshotLoadHooks& hooks = {});

// The reading half of LoadSessionFile (StageSessionSnapshot on the file's inflated body, which is
// dropped as soon as the blocks are read): any thread, on `staged`, a StagingCopy() of the model.
// AdoptStagedSession completes the load.
StagedSession StageSessionFile(std::unique_ptr<RaceModel> staged, const QString& path);
