#pragma once

// Session snapshots: the image of a whole session (the track, the session information, every
// competitor with its laps, sections and crossings, and the flag history) as four serializer
// blocks. Compressed with CompressStream they are a ".bin" session file or the relay server's
// answer to a session request; DecompressStream gives the body back for ApplySessionSnapshot.
//
// Each block is written with version 1 and the option vdoAnsiStringCodePage, so each begins with
// the bytes 02 09 01 00:
//   1 TrackModel (TTrackData)   2 CurrentSession (TSessionInfo)
//   3 CompetitorList            4 FlagHistory
// Blocks 3 and 4 are lists: an 8-byte count, then the records.

#include "model/racemodel.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

inline constexpr quint16 SessionSnapshotVersion = 1;

// The reason given for a snapshot that cannot be read: "damaged or unsupported session file".
QString DamagedSessionFileReason();
// The reason given for a snapshot of more than a session can hold (sessionbounds.h: too many
// cars, a lap at a place above MaxLapPosition, more lap chart slots than LapChartSlotBudget, cars
// that take more than SessionCarsBudgetBytes, a file inflating past SessionSnapshotMaxBytes):
// "more than a session can hold: " and what is beyond the bounds.
QString SessionBeyondBoundsReason(const QString& fault);
// The question asked before the crossings of a loaded session are written to the database.
QString SaveLineCrossingsQuestion();

// Appends the four blocks at the stream's position, each grown into a memory stream at once.
// The session's ManufacturerPoints cannot be stored (their values are variants): the block holds
// an empty list, and the live session keeps its points. False, with the reason, when a block
// could not be written; a memory stream is then cut back to where the snapshot began.
bool WriteSessionSnapshot(const RaceModel& model, QIODevice& stream, QString* reason = nullptr);

// What ApplySessionSnapshot asks of the shell.
struct SnapshotLoadHooks
{
    // Asks the question (SaveLineCrossingsQuestion()) with the buttons Yes and No; true for Yes.
    // Without it the answer is No.
    std::function<bool(const QString& question)> Confirm;
    // Sets the main window's caption ("Saving Line Crossings to database.", the progress of every
    // car, "Saved Line Crossings to database.").
    std::function<void(const QString& caption)> Caption;
};

struct SessionSnapshotResult
{
    bool Ok = false;
    QString Reason;       // for the user; empty on success
    QString Detail;       // what failed: the block and the reader's error, or the step and its error
    QStringList Messages; // messages of opening the session database, for the user (also on success)
    explicit operator bool() const { return Ok; }
};

// Loads a snapshot body (the stream at its first block, read to its end) in place of the
// session of `model`, all or nothing:
//  1. the four blocks are read; a header of another version or format, a stream that ends early,
//     a damaged block or bytes after the fourth block give DamagedSessionFileReason(); a session of
//     more than a session can hold (sessionbounds.h) gives SessionBeyondBoundsReason(), its car
//     count refused before any car is read and what its cars hold as soon as it passes
//     SessionCarsBudgetBytes;
//  2. on a copy of the model the blocks replace the track, the session, the competitors and the
//     flag history, and the copy starts as a fresh session would: the orderings, the class
//     tables, the lap chart, the crossing logs, the announcements, the replayed moment, the
//     telemetry log and every competitor index held elsewhere belonged to the old session and
//     are emptied (the new cars' class indexes follow the class table of the saved session);
//     the options, the settings and the team car's record stay. Then the track is rebuilt
//     (RebuildTrack), the cars are re-sorted and classed (UpdateClassRank), the running order,
//     overall rank and class positions, the lap chart (UpdateLapChartOrders), the bests, per car
//     its LapsByTime, average lap, second fastest lap and best sections, the deltas and the
//     biggest mover are recomputed;
//  3. the session's database (SessionDatabaseFileName in DatabaseFolder) is opened, keeping its
//     rows; after a Yes to SaveLineCrossingsQuestion() every crossing is written to
//     LineCrossingLog, and the stints are mirrored into Stints, in one transaction;
//  4. only then the model takes the copy's state.
// A failure in steps 2 and 3 also leaves the model as it was: the transaction is rolled back and
// the database the model used before is opened again. A failure of the class re-sort, the three
// orderings, the bests or the deltas is written to the model's DebugLog and the load goes on.
// Runs on the thread that owns the model, with the input stopped or its lock held.
SessionSnapshotResult ApplySessionSnapshot(RaceModel& model, QIODevice& stream, const SnapshotLoadHooks& hooks = {});

// A session read from a snapshot and made ready on a copy of the model (steps 1 and 2 of
// ApplySessionSnapshot), not yet taken by the model.
struct StagedSession
{
    std::unique_ptr<RaceModel> Model; // the copy holding the session; none when the reading failed
    SessionSnapshotResult Result;     // Ok, or why the session cannot be loaded
    QStringList Notes;                // for the model's DebugLog: the failures passed over, or the one that ended it
    // The car numbers in the order the file lists the cars (the order the saving program held
    // them in), before the re-sort by number.
    QStringList CarsAsFiled;
};

// Steps 1 and 2 of ApplySessionSnapshot on `staged`, a StagingCopy() of the model: reads the four
// blocks and recomputes the copy, writing no rows and touching nothing but the copy, so it may run
// on any thread (the copy belongs to it meanwhile). `blocksRead` is called once the blocks are read,
// before the recomputation (the caller may drop the stream's bytes then).
StagedSession StageSessionSnapshot(std::unique_ptr<RaceModel> staged, QIODevice& stream,
                                   const std::function<void()>& blocksRead = {});
// Steps 3 and 4 of ApplySessionSnapshot with a staged session, on the model's thread with the
// input stopped or its lock held: opens the session's database and writes its rows, then the model
// takes the session. A staging that failed gives its result, the model as it was.
SessionSnapshotResult AdoptStagedSession(RaceModel& model, StagedSession&& staged, const SnapshotLoadHooks& hooks = {});

// The file name of a session's database: EventName + "_" + SessionCode + ".abs" made file-name
// safe, shortened when it would exceed 255 bytes; always a plain name inside DatabaseFolder. A
// session without a code (the feed never named it) and with a start (StartDateTime) takes its start,
// "yyyy-MM-dd hh-mm-ss", in place of the code: the rows of every unnamed session carry the same
// empty code, so two of them in one database would mix.
QString SessionDatabaseFileName(const TSessionInfo& session);
