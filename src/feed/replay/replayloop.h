#pragma once

// Replay of a recorded raw feed log: the Replay menu's commands and the replay loop.
//
// A loaded file is played line by line through the same road as the live feed: each line is
// appended to the feed input's InputBuffer under InputLock (a line holding `{"` goes to the
// web-socket client instead), handed to the relay clients, and decoded by the input loop's feed
// processing (or by its worker under "Use ProcessInputThread"). The playback speed sets the pace
// (replaypacing.h); stop points pause the replay (replaystoppoints.h). Jump To decodes ahead
// with the model's JumpInProgress set, so only the clock, flag, layout and entry messages are
// applied; a run message of another session starts a new session as in play. At the point reached
// each car's last skipped completed-lap message is decoded, so every car shows its standing there.
//
// The loop is a state machine driven by a single-shot timer on the thread that owns it (the main
// thread): each run of the timer plays a slice of lines and returns to the event loop, at once
// when the user interface must catch up, after 10 ms steps when the replay waits for its pace.
// From speed 40 on the lines go in batches, and a run decodes about one drain slice of the input
// loop before the event loop has its turn (and waits, with the events running, while the database
// thread stores the commit before), so a fast replay keeps the windows answering as a live
// backlog does.
// Menu commands that arrive meanwhile (Pause, Close File, Jump To..., Speed) only change the
// state that the next slice tests before each line.
//
// While a file is loaded the input thread stays suspended (its pause counter: once when the file
// is loaded, once more for every run of the loop, resumed at the end of each run), and loading a
// file drops the live connection.
//
// Windows follow the signals; questions and messages go through the input loop's Prompts.

#include "feed/replay/replayfilereader.h"
#include "feed/replay/replaystoppoints.h"

#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class InputLoop;
class InputThread;

class ReplayLoop : public QObject
{
    Q_OBJECT

public:
    // Replays into `loop`'s feed input, decoder and race model; reads its options and asks through
    // its Prompts. Fills the loop's replay hooks (replayLoaded, replayWithoutDisplay,
    // toggleReplayPlay). `loop` outlives this object, or at least its use: once it is destroyed the
    // replay stops and touches it no more.
    explicit ReplayLoop(InputLoop& loop, QObject* parent = nullptr);
    ~ReplayLoop() override;
    ReplayLoop(const ReplayLoop&) = delete;
    ReplayLoop& operator=(const ReplayLoop&) = delete;

    // --- Hooks: parts of the program that may not exist -----------------------------------------
    struct Hooks
    {
        // A replayed line holding `{"` (without its line end), for the web-socket client; called
        // without InputLock held. Unset: such lines are dropped (they are no timing feed).
        std::function<void(QByteArrayView line)> webSocketLine;
        // Replayed lines, each with CR LF, for the relay clients that have not asked for a session.
        std::function<void(QByteArrayView lines)> relayLines;
        // The input thread that exists now, or null.
        std::function<InputThread*()> inputThread;
        // Loading a file drops the live connection: "Connect T&&S" is switched off when it is on.
        std::function<void()> dropLiveConnection;
        // The replay ran to its end: the windows show the end state before "Replay took: " does.
        std::function<void()> showEndState;
    };
    Hooks hooks;

    // The replay folder ([Playback] Path): where the open dialog starts; a loaded file's folder.
    QString ReplayFolder;

    // --- State -----------------------------------------------------------------------------------
    // A file is loaded: Play, Close File, Play Until, Jump To... and Disable DB are enabled.
    bool IsLoaded() const { return reader_.IsOpen(); }
    // The loop runs (the Play item reads "&Pause").
    bool IsPlaying() const { return playing_; }
    QString PlayCaption() const;
    // Playing at speed 99: no window is refreshed while the loop runs.
    bool WithoutDisplay() const;
    double PlaybackSpeed() const { return speed_; }
    bool DatabaseDisabled() const { return databaseDisabled_; }
    const ReplayStopPoints& StopPoints() const { return stops_; }
    QString FileName() const { return reader_.FileName(); }
    qint64 Position() const { return reader_.Position(); }
    qint64 Size() const { return reader_.Size(); }

    // --- Commands ---------------------------------------------------------------------------------
    enum class LoadResult { Loaded, OpenFailed, NoReplayEntry, ArchiveFailed };
    // Replay > "Load File" with a chosen file: a ".log"/".txt" file is opened for replay; a ".zip"
    // archive is extracted into its folder and its first ".log" (else ".txt") entry opened
    // (NoReplayEntry: the archive holds none; the caller may let the user choose again). A file
    // already loaded is closed first. Failures are shown ("Unable to open file:" + the name).
    LoadResult LoadFile(const QString& fileName);
    // Replay > "Play": starts the loop, or pauses the running loop.
    void TogglePlay();
    // Starts the loop unless it runs already; nothing without a loaded file.
    void Play();
    // Ends the running loop after its current line; nothing when it does not run.
    void Pause();
    // Replay > "Speed": asks for the speed ("Playback Speed").
    void AskPlaybackSpeed();
    // Sets the speed; a value of 0 or less becomes 1. Takes effect at the next line.
    void SetPlaybackSpeed(double speed);
    // Replay > "Close File".
    void CloseFile();
    // Replay > "Play Until": asks for a stop point ("Set Replay Stop Point").
    void AskStopPoint();
    void SetStopPoint(const QString& answer);
    // Every stop point cleared (the main window's initialisation).
    void ClearStopPoints() { stops_ = ReplayStopPoints{}; }
    // Replay > "Jump To...": asks for the point ("Jump to Point") and jumps to it.
    void AskJumpTo();
    // Decodes ahead with JumpInProgress set until the point of `answer` (an empty answer does
    // nothing) is reached or the file ends ("Jump To Point not found. "); then decodes each car's
    // last completed-lap message of the skipped part (of the session the point lies in).
    void JumpTo(const QString& answer);
    // Replay > "Disable DB" (a check item): no session-database rows while checked and a file is
    // loaded. Closing the file (or its end) sets the rows on again; the next Play follows the item.
    void SetDatabaseDisabled(bool disabled);

    // The local clock (tests set their own).
    std::function<std::chrono::steady_clock::time_point()> Clock = [] { return std::chrono::steady_clock::now(); };

signals:
    // The play state, the loaded file or the enabled state of the five replay items changed.
    void stateChanged();
    void playbackSpeedChanged(double speed);
    void databaseDisabledChanged(bool disabled);
    // The Replay menu's caption (the progress at speed 99; "Replay" when a played file ended).
    void replayMenuCaptionChanged(const QString& caption);
    // The main window's caption ("[Replay] ..." after a load, the session caption after a close,
    // "Error in ProcessInput").
    void captionRequested(const QString& text);
    // The track map's replay speed (1 while not playing).
    void mapReplaySpeedChanged(double speed);
    // The track map's display timer stops for a run of the loop above speed 30 (true) and runs
    // again when the run ends (false).
    void mapDisplayTimerHeld(bool held);
    // A run of the loop ended (paused, stopped, at the end of the file, or after a read error).
    void runEnded();

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    void RunSlice();
    // What decoding a slice of a batch left to do: the batch is decoded; decode again in this
    // turn; let the event loop have its turn; wait for the database thread's commit.
    enum class DecodeStep { Done, Again, Yield, GiveWay };
    DecodeStep DecodeSliceOfBatch(TimePoint sliceStart);
    // The pace after the lines played: waits, progress, stop points, the event loop's turn. True
    // when the slice ended (the timer runs the next one).
    bool FollowPace(double speed, bool heartbeat, TimePoint sliceStart);
    // Plays one line (speeds below 40) or a batch of lines (40 and above); false when reading
    // failed. `heartbeat` is set when a played line holds "$H".
    bool PlayLines(bool batch, bool& heartbeat);
    // Lines (each with CR LF) into the input buffer, to the relay clients, then decoded.
    void HandOn(const std::string& lines);
    // A line holding `{"` to the web-socket client, to the relay clients, then the decoding.
    void HandOnWebSocketLine(const QByteArray& line);
    void Relay(QByteArrayView lines);
    void Decode();
    void RunStopChecks();
    void FinishRun();
    // The replay stopped playing: the pause is timed from now (once the first Play happened).
    void MarkPaused();
    void CloseReader();
    void SetDatabaseLogging(bool enabled);
    // No run message of the closed file is to begin a session any more.
    void EndRecording();
    void ReportReadError(const QString& step);
    void ShowMessage(const QString& text);
    QString SessionCaption(bool replaying) const;
    // How long a slice of a run from speed 40 on decodes before the event loop has its turn: the
    // input loop's drain slice (none while that is 0).
    double FastSliceSeconds() const;
    double SecondsSince(TimePoint then) const;
    int64_t MillisecondsSince(TimePoint then) const;
    InputThread* CurrentInputThread() const;

    InputLoop& loop_;
    ReplayFileReader reader_;
    ReplayStopPoints stops_;
    QTimer timer_;
    double speed_ = 1.0;
    bool databaseDisabled_ = false;
    bool playing_ = false;                  // the Play item reads "&Pause"
    bool running_ = false;                  // a run of the loop is under way
    bool inSlice_ = false;                  // a slice is playing lines (a nested event loop may run commands)
    bool waitPending_ = false;              // the timer runs out a pace wait
    bool mapTimerHeld_ = false;             // this run stopped the track map's display timer
    bool loopGone_ = false;                 // the input loop was destroyed before this object
    QPointer<InputThread> suspendedThread_; // the input thread this run suspended
    bool startTimeSet_ = false;
    TimePoint startTime_{}; // the first Play of the program run
    // Since when the replay stands paused (none while it plays), and how long it stood paused
    // since the first Play: "Replay took" counts the time it played.
    std::optional<TimePoint> pausedAt_;
    std::chrono::steady_clock::duration pausedFor_{};
    TimePoint lastPace_{};
    std::string batch_;           // lines of one batch, each with CR LF
    bool decodeInSlices_ = false; // the batch being handed on is decoded in drain slices afterwards
    bool batchWaiting_ = false;   // a batch handed on waits to be decoded (then its pace follows)
    double batchSpeed_ = 1.0;     // the speed the waiting batch was played at
};
