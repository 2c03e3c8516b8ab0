#pragma once

// The replay remote's computing half: rebuilds the race model's replay state (ReplayState) as of
// any elapsed time of the session held in the live model, and turns the remote's controls into
// that target time.
//
// A rebuild copies the live session, the class table and every competitor, cuts each car back to
// the target (laps, fastest lap, laps led, last pit lap, previous position, the last lap's fields,
// its status and position on the lap from the crossings of its lap in progress), places it on the
// track, projects its laps to go and recomputes its best sections, and then orders the copies
// (running order, non-tow, overall, projected, last-lap and track orders) into the replay state's
// own orderings. The views are pointed at the replay state, so every window shows the replayed
// moment while the live model goes on taking the feed underneath.
//
// The competitor copies share their lap, section and crossing lists with the live records (the
// model's lists are copy-on-write) and only read them: a rebuild copies no lap.
//
// The rebuild holds the input lock for its whole run, so a decoding worker never resizes a list
// it reads. Everything here runs on the main thread.

#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <mutex>
#include <optional>

class RaceModel;

// What asks for the rebuild, which decides how the target is found.
enum class ReplaySender {
    GoTo,        // "Go To": a typed elapsed time
    PositionBar, // the position bar moved by the user: its share of the live elapsed time
    Timer,       // a tick of the replay timer: one step of interval x speed from the replayed moment
};

struct ReplayRequest
{
    ReplaySender Sender = ReplaySender::Timer;
    QString GoToText;      // GoTo: the typed time
    int Position = 0;      // PositionBar: the bar's position
    int Maximum = 0;       // the bar's maximum (also to place the bar after another sender's rebuild)
    uint32_t Interval = 0; // Timer: milliseconds per tick
    int Speed = 0;         // Timer: the speed bar's position (-50..50)
};

struct ReplayOutcome
{
    enum class Kind {
        Rebuilt,     // the replay state shows the target
        Live,        // a negative target: the live data are shown again
        InvalidTime, // a Go To text that cannot be read: the live data are shown again
    };
    Kind Result = Kind::Live;
    int64_t Target = 0;              // time units
    std::optional<int> BarPosition;  // where the position bar goes (not for its own moves)
    double Milliseconds = 0;         // what the rebuild cost
    QStringList CarsWithoutCrossing; // running cars that crossed no line on their lap before the target
};

class ReplayRebuild
{
public:
    // Both outlive the rebuild.
    ReplayRebuild(RaceModel& model, std::mutex& inputLock);

    // Finds the target of the request and rebuilds the replay state at it, or returns to the live
    // data for a negative target or an unreadable Go To text.
    ReplayOutcome SetReplayElapsedTime(const ReplayRequest& request);

    // The live data are shown again ("Live"): the replay state is switched off, the views point
    // at the live data, and the change set says the views were replaced.
    void GoLive();

    bool Active() const;

    // Where a position bar of `maximum` steps stands now: at the replayed moment, or at its end
    // while the live data are shown; none while the live session has no elapsed time.
    std::optional<int> CurrentBarPosition(int maximum) const;

    // The replayed time `target` as the remote's first status panel shows it (whole seconds).
    QString TargetText(int64_t target) const;

    // The default text of the Go To prompt: the replayed elapsed time with the live session's
    // decimals.
    QString GoToDefaultText() const;

private:
    std::optional<int64_t> Target(const ReplayRequest& request) const;
    // Points the views at the live data and marks them replaced; the caller holds the input lock.
    void ShowLive();

    RaceModel& model_;
    std::mutex& inputLock_;
};

// Rebuilds the replay state of `model` as of `target` (time units, not negative) and points the
// views at it (marking them replaced); the caller holds the input lock. The running cars that crossed no timing line
// before the target on their lap in progress (nor the line that ended the lap before) are added to
// `carsWithoutCrossing` when given; they keep their live position fields.
void RebuildReplayState(RaceModel& model, int64_t target, QStringList* carsWithoutCrossing = nullptr);

// While the replay state is shown, its copies stand in the slots of the live competitors, and the
// views, their orderings and every window's rows reach the cars through those slots. When the live
// list no longer matches them (a car first seen was added, a session load or a competitor remap
// reordered or shortened the list), rebuilds the replay state at the replayed moment; the caller
// holds the input lock. True when it rebuilt.
bool KeepReplayStateOnLiveList(RaceModel& model);

// The orderings of the viewed cars as the rebuild computes them: running order, non-tow, overall,
// live projected and last-lap ranks and the track orders; then what they wrote into ViewSession
// goes back into the viewed session.
void ComputeViewOrderings(RaceModel& model);

// Where the position bar of `maximum` steps stands for `target`, a share of the live elapsed time;
// none while the live session has no elapsed time.
std::optional<int> ReplayBarPosition(const RaceModel& model, int64_t target, int maximum);

// The texts of the remote's status panels: the replayed time (whole seconds), a rebuild's cost at
// `now` ("Took 12 ms at 14:02:03.456") and a car without a crossing before the target.
QString ReplayTargetText(const RaceModel& model, int64_t target);
QString ReplayCostText(double milliseconds, const QTime& now);
QString NoLineCrossingText(const QString& number, const QTime& now);

// A rebuild that took longer than this many milliseconds shows its cost.
inline constexpr double ReplayCostShownAbove = 10.0;
