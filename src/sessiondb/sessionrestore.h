#pragma once

// Restoring a stored session from the session database into the race model: the session row and
// its track, every car with its entry, result and stint rows (the team car first), the lap rows,
// the section and crossing rows with pit stops and bests, and everything the model derives from
// them. The restore adds to the model it finds: cars are found by number and created when absent.
//
// Every row filter is a bound parameter; columns that later versions added to the tables are read
// only when the table has them.

#include "model/racemodel.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// Where the restore shows its progress. A label keeps the line breaks of the texts; a status-bar
// panel shows them on one line, joined with " - ". A sink lets no events run: a caller that keeps
// the windows live runs the restore in slices (SessionRestoreJob).
class RestoreProgressSink
{
public:
    enum class Form { Label, StatusBar, None };

    virtual ~RestoreProgressSink() = default;
    virtual Form form() const = 0;
    // Shows the text, already in the shape of the form.
    virtual void showText(const QString& text) = 0;
    // Hides the form that holds the label (asked once phase 2 is done when the caller wants it).
    virtual void hideForm() {}
};

// Lap numbers of stored rows above this are taken for damaged data and skipped.
constexpr int32_t kMaxRestoredLap = 65535;

struct RestoreResult
{
    bool Restored = false;      // a session row was found and read
    bool Aborted = false;       // AbortRestore cut the row loops short
    int32_t SkippedLapRows = 0; // lap, section and crossing rows with a lap number below 0 or above kMaxRestoredLap
    int32_t UntimedLapRows = 0; // lap rows with neither a time of day nor an elapsed time
    int32_t SkippedRanks = 0;   // lap rows whose Rank is above MaxLapPosition (their lap keeps no place)
    QStringList Warnings;       // what was skipped, one line each
    // The end of the feed text the latest session's last commit held (feed bytes); empty when the
    // database does not keep it or an earlier session was restored.
    std::string FeedTail;
};

// Restores the session whose StartDateTime equals `sessionStart` (0 or less, or no such session:
// the latest) from model.Database. `progress` may be null. While it runs model.RestoreInProgress is
// set; the shell holds decoding and model-changing commands meanwhile. Database failures are
// thrown (SqlError); what was restored up to then stays in the model.
RestoreResult LoadSessionFromDatabase(RaceModel& model, RestoreProgressSink* progress, bool hideProgressForm,
                                      double sessionStart);

// The same restore cut into short steps (a car's rows at most), so that the caller can run it in
// slices between turns of the event loop. The model's RestoreInProgress is set from construction
// to destruction; AbortRestore is cleared at construction and cuts the row loops short.
class SessionRestoreJob
{
public:
    SessionRestoreJob(RaceModel& model, RestoreProgressSink* progress, bool hideProgressForm, double sessionStart);
    ~SessionRestoreJob();
    SessionRestoreJob(const SessionRestoreJob&) = delete;
    SessionRestoreJob& operator=(const SessionRestoreJob&) = delete;

    // Runs steps until `budget` has passed (at least one step) or the restore is done; true when
    // done. A database failure is thrown (SqlError) and ends the job.
    bool RunFor(std::chrono::milliseconds budget);
    bool Done() const;
    const RestoreResult& Result() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Makes the indexes a restore reads each car's rows by (on the session, section and crossing
// logs) in a database file that no connection of this program has open, on a connection and a
// thread of its own: the first restore of a long session's file spends seconds on them, which the
// caller waits out without being held. Cancel() (or the end of the object) stops the work where it
// is and waits for the thread. A file that cannot take them is left as it is: the restore makes
// what is missing itself.
class RestoreIndexBuild
{
public:
    explicit RestoreIndexBuild(const QString& file);
    ~RestoreIndexBuild();
    RestoreIndexBuild(const RestoreIndexBuild&) = delete;
    RestoreIndexBuild& operator=(const RestoreIndexBuild&) = delete;

    bool Done() const;
    void Cancel();

private:
    struct Work;
    std::shared_ptr<Work> work_;
};

// Sets model.RestoreInProgress for its lifetime (and puts back the earlier value after).
class RestoreInProgressScope
{
public:
    explicit RestoreInProgressScope(RaceModel& model) : model_(model), previous_(model.RestoreInProgress)
    {
        model_.RestoreInProgress = true;
    }
    ~RestoreInProgressScope() { model_.RestoreInProgress = previous_; }
    RestoreInProgressScope(const RestoreInProgressScope&) = delete;
    RestoreInProgressScope& operator=(const RestoreInProgressScope&) = delete;

private:
    RaceModel& model_;
    bool previous_;
};
