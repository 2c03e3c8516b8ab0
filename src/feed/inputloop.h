#pragma once

// The input processing loop: the main-thread side of the timing feed.
//
// The input thread and the replay append raw feed lines to the feed input's InputBuffer
// (feedinput.h). Every 125 ms the input tick drains that buffer through the decoder
// (TTallyrig::ProcessMessage) into the race model and the session database, one SQLite
// transaction per drain (a backlog in slices of at most DrainSlice(), one after another with the
// window's events between them), and acts on the result of every message: it notices a new session (by the
// run id) and the end of one (the track going "COLD" or "C"), picks the layout template while
// "Auto" is checked, follows track-definition changes, keeps the announcement list, notes the laps,
// crossings and car updates, and after the drain runs the per-drain steps (qualifying order, class
// menus, the biggest mover, the refresh dispatchers that the messages asked for, the team-lap
// export flag). With "Use ProcessInputThread" checked the tick starts a decoding
// worker instead, which only decodes; in "Vexa WebSocket" mode the tick decodes nothing.
//
// The loop also holds the session reset and its neighbours (sessionreset.cpp): ClearData
// (File > New > "Session"), UpdateTrackDefinition, SetSessionCode (Options > "Filter Session"),
// InjectFeedLine, and File > New > "Track" and "Weather".
//
// How the rest of the program plugs in:
// - Windows connect to the signals below; each names the window step it stands for. The loop
//   works the same with nothing connected (headless, tests, replaystat).
// - Single-owner calls that answer or act for the loop are the Hooks (raw feed log, session
//   close, replay control, spreadsheet export window, session database files); an unset hook
//   means the part that fills it does not exist (no input thread, no replay loaded, ...).
// - Options are read from the OptionSet given (optionset.h); questions go through Prompts
//   (userprompts.h; headless: default answers, logged to the model's DebugLog).
// - Every drain leaves the model's change set (model/changeset.h) marked; the display takes it
//   with TakeDisplayViews() together with copies of the views.
//
// Errors: a failing step writes "*** Error in <step>" to the model's DebugLog, asks for the caption
// "Error in <step>", and the loop goes on; the rest of the buffer waits for the next tick.
//
// Threads: everything here runs on the thread that owns the loop (the main thread), except the
// decoding worker. Writers of the live model hold InputLock and call RaceModel::assertWriter().

#include "feed/announcementlist.h"
#include "feed/feedbuffer.h"
#include "feed/feedinput.h"
#include "model/changeset.h"
#include "model/competitor.h"
#include "model/orderings.h"
#include "model/sessionrecords.h"
#include "shared/coreaction.h"
#include "shared/optionset.h"
#include "shared/userprompts.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class DrainTransaction;
class RaceModel;
struct RunNaming;
class TSVATimer;
class TTallyrig;

// One message of a drain as the optional OnMessage observer sees it.
struct DrainedMessage
{
    char Letter = 0;       // the type letter (field 0 without its "$")
    bool DriverId = false; // a "$VEXA:" driver-id line
    int32_t Result = 0;    // the decoder's result (-1 also when the decoder raised)
    QString Failure;       // the decoder's exception text; empty when it did not raise
};

// What the display takes at its tick (TakeDisplayViews): copies of the viewed lists, taken under
// InputLock, and the change set of the drains since the last take. The lists are implicitly
// shared with the model, so the copy costs little; a decoder that writes the model afterwards
// gets its own copy and leaves this one as it was.
struct DisplayViews
{
    ArrayOfCompetitors Competitors; // ViewCompetitors
    TArrayOfScoreboard Order;       // ViewOrder
    TSessionInfo Session;           // ViewSession
    ModelChangeSet Changes;
};

class InputLoop : public QObject
{
    Q_OBJECT

public:
    // Works on `input`'s buffer through `rig` into `model` (the process-wide ones in the program,
    // their own in tests) and reads `options`. All four outlive the loop. The tick is created
    // stopped with an interval of 125 ms.
    InputLoop(FeedInput& input, TTallyrig& rig, RaceModel& model, OptionSet& options, QObject* parent = nullptr);
    ~InputLoop() override;
    InputLoop(const InputLoop&) = delete;
    InputLoop& operator=(const InputLoop&) = delete;

    FeedInput& Input() { return input_; }
    TTallyrig& Tallyrig() { return rig_; }
    RaceModel& Model() { return model_; }
    OptionSet& Options() { return options_; }

    // --- Hooks: calls into parts of the program that may not exist -------------------------------
    struct Hooks
    {
        // Raw feed log of the input thread (unset while there is no input thread).
        std::function<void(const QString& line)> writeRawLogLine; // one line into the session's log; failures ignored
        std::function<void()> startNewRawLog; // the input thread's NewSession: the new session's log
        // Session close: CloseSession(false) (unset: nothing is closed).
        std::function<void(bool)> closeSession;
        // Replay (unset: no replay is loaded).
        std::function<bool()> replayLoaded;         // a replay file is loaded ("Play" enabled)
        std::function<bool()> replayWithoutDisplay; // a replay runs at speed 99: per-message refreshes are skipped
        std::function<bool()> replayRemoteVisible;  // the replay remote window shows (the caption says "[Replay]")
        std::function<void()> toggleReplayPlay;     // "Play" clicked: pauses a running replay, resumes a paused one
        // Spreadsheet export window: none while it does not exist, else its "Gap Ahead" state.
        std::function<std::optional<bool>()> teamLapExportGapAhead;
        // Whether the main track map window exists (the track-definition update checks its
        // control lines only then).
        std::function<bool()> trackMapExists;
        // Session database files. Unset: the program's own (CreateSessionDatabase on the model,
        // the default file DatabaseFolder + the program file's name with ".abs"). A tool that
        // keeps one database of its own sets all three.
        std::function<void(const QString& fileName, bool empty)> openSessionDatabase;
        std::function<QString()> defaultDatabaseFileName;
        std::function<QString()> openDatabaseFileName;
    };
    Hooks hooks;

    // Questions and messages of the loop (headless: default answers written to the DebugLog).
    UserPrompts Prompts;

    // Sees every message of a drain right after the decoder, before the loop acts on it (tools
    // that count messages; unset in the program: the drain then does not look at messages ahead).
    // It is called while the drain holds InputLock, so it must not take the lock itself.
    std::function<void(const DrainedMessage&)> OnMessage;
    // Told when the drain's transaction could not be committed (the rows stay written as far as
    // the database took them; the drain has written "*** Error in ProcessInput" to the DebugLog).
    std::function<void(const QString& error)> OnCommitFailed;

    // The local time of the debug and raw-log lines; tests set their own.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    // The clock a drain's slice is measured on; tests that are about slices set their own.
    std::function<std::chrono::steady_clock::time_point()> SliceClock = [] { return std::chrono::steady_clock::now(); };

    // --- State read by the shell and the display ------------------------------------------------
    // Set the first time the track status begins with "G" or "Y"; read when the window closes,
    // cleared when the session file is saved.
    bool GreenFlagSeen = false;
    // Set when a decoded message (drain or worker) or, in "Vexa WebSocket" mode, a web-socket line
    // (seen when the display takes the change set) changed the live model, i.e. marked its change
    // set; the shell saves the session file at shut-down only while it is set and clears it when the
    // file is written. Any thread may read it.
    std::atomic<bool> SessionChanged{false};
    // Set when the start/finish or pit lines were validated again or the track definition was
    // updated; the status tick reads and clears it.
    bool TrackLayoutChanged = false;
    // Car numbers that completed a lap since the display last refreshed the time cards (each once).
    QStringList LapCompletedCars;
    // Columns the live sections grid was last asked for (liveSectionColumnsRequested); 0 before
    // the first request. The grid sets it when it lays itself out otherwise.
    int LiveSectionColumns = 0;
    // The announcement list of the main window.
    AnnouncementList& Announcements() { return announcements_; }

    // --- The input tick -------------------------------------------------------------------------
    TSVATimer& Tick() { return *tick_; }
    void StartTick();
    // Stops the tick; the transaction the drains left open is committed.
    void StopTick();
    // The tick's work (TfrmMain.ProcessInputTimer): nothing while the buffer holds 5 bytes or
    // fewer, a decoding is busy or a session restore fills the model; starts the worker under
    // "Use ProcessInputThread"; drains unless "Vexa WebSocket" is checked.
    void ProcessInputTimer();
    // How often the tick looks again while it gives way to the database thread (TakeTurn).
    static constexpr std::chrono::milliseconds CommitPoll{2};
    // One drain (ProcessFeedInput), called by the tick and by the replay. Decodes while the buffer
    // holds more than 4 bytes, no message yields -1, the drain has not run for DrainSlice() and
    // the database thread is not too far behind its writes (drainpace.h): a backlog is taken in
    // slices, and the tick has the next slice follow as soon as the window's
    // events have had their turn (a menu opens, the display refreshes) instead of the window
    // freezing until the whole backlog is decoded. The slices of a backlog share one transaction,
    // committed when the backlog is decoded, when it has been open for CommitInterval, or when the
    // next turn of the tick finds nothing to decode (DrainTransactionOpen).
    void ProcessFeedInput();
    // The longest a drain decodes before it stops; zero: a drain decodes the whole buffer and
    // commits (the headless replay, which has no window to keep answering).
    static constexpr std::chrono::milliseconds DefaultDrainSlice{20};
    // The longest the slices of a backlog share their transaction.
    static constexpr std::chrono::milliseconds CommitInterval{1000};
    // A transaction of the drains is open: the last drain stopped at its slice and left its rows
    // to be committed with the next slices'.
    bool DrainTransactionOpen() const { return openTransaction_ != nullptr; }
    // Commits the transaction the drains left open, if any (a failure is reported as a drain's).
    void CommitDrainTransaction();
    // Whether the database thread still stores the transaction committed last: a drain started
    // now would wait for it at its commit.
    bool CommitStillQueued() const;
    std::chrono::milliseconds DrainSlice() const { return drainSlice_; }
    void SetDrainSlice(std::chrono::milliseconds slice) { drainSlice_ = slice; }
    // Whether the last drain stopped at its slice with whole messages still waiting.
    bool DrainStoppedAtSlice() const { return stoppedAtSlice_; }

    // --- Text decoded into the default database ------------------------------------------------
    // While the default ("between sessions") database is open, a drain keeps the text it decoded
    // (up to KeptTextLimit; a new session or the switch to another database drops it). A program
    // started again in the middle of a session writes what it takes up of the feed there until
    // the user restores the session's own database; the restore takes the text
    // (TakeTextDecodedIntoDefault) and has it decoded again into the restored session (FeedAgain).
    static constexpr size_t KeptTextLimit = 64u << 20;
    std::string TakeTextDecodedIntoDefault();
    // Puts `text` in front of what waits in the input buffer, for the next drain, less what the
    // restored session's database already holds: the front up to the end of its last commit's
    // text (`storedTail`, the restore's FeedTail), when it is found there (at its last place when
    // found more than once: FindStoredTextEnd). `logTail` is the raw log's feed text past that end
    // (RawLogTextPastMark): what the killed program received but never stored; it goes first, less
    // its last lines that `text` and the buffer hold again. Returns how often `storedTail` occurs in
    // the text fed again.
    size_t FeedAgain(std::string_view text, std::string_view storedTail, std::string_view logTail = {});

    // --- The decoding worker ("Use ProcessInputThread") -----------------------------------------
    // Started by the tick, it runs until StopWorker() or the loop's end: whenever nothing is busy
    // and the buffer holds text it decodes it under InputLock, registered as a writer of the model
    // (RaceModelWriterScope); otherwise it sleeps 10 ms. It acts on no result: the windows follow
    // the model through the display tick.
    bool WorkerActive() const { return worker_ != nullptr; }
    void StartWorker();
    void StopWorker();

    // --- The display's copy of the views --------------------------------------------------------
    // Points the views (PointViews), copies them and takes the change set, all under InputLock.
    DisplayViews TakeDisplayViews();

    // --- Session reset, session code and feed injection (sessionreset.cpp) --------------------
    // File > New > "Session" (fromCommand true) and the new session of the feed and of the
    // web-socket client (false: the map file is not reloaded). Empties the race model and the
    // announcement list and opens the emptied default session database; waits for a running
    // decoding or display copy first and holds InputBusy and InputLock meanwhile.
    void ClearData(bool fromCommand);
    // The model side of ClearData alone (the session database stays open): every car, ordering
    // and lap list, the session record, the flag periods and the track's sections. The caller
    // holds InputLock.
    void ClearModel();
    // The track message changed: switches the session database to the session's own file
    // (emptied when `emptyDatabase`), checks the control lines, stores the track definition.
    // Throws what it cannot do (the drain reports it).
    void UpdateTrackDefinition(bool emptyDatabase);
    // The live sections grid laid out for the track in force: its section columns and titles (the
    // part of UpdateTrackDefinition that a loaded session needs as well).
    void LayOutLiveSections();
    // A replayed "$R" began another session (StartsOtherSession, decoders.h), in a drain or in the replay jump:
    // asks "New Session" unless "Ignore New Session Prompt" is checked, and on Yes clears the data
    // (ClearData) and notes it in the announcements. While the question is open, and for good when
    // the user keeps the previous session (false), the session has the `previous` names again.
    // The replay's play state is left to the caller.
    bool StartReplayedSession(const RunNaming& previous);
    // A layout message the replay jump decoded outside a drain (the jump applies the track and
    // timeline layout messages it passes): the drain's steps for a changed timeline layout
    // (`result`) and for a track message other than `previousTrackMessage` (the live sections, the
    // caption, the session's own database, emptied when the jump began a `newSession`).
    void ApplyJumpedLayout(int32_t result, const QString& previousTrackMessage, bool newSession);
    // Options > "Filter Session" (askForFilter true) and the settings dialog (false): the session
    // filter, the item's caption and [Tallyrig] SessionFilter of `settingsFile` (the program
    // settings file when empty), kept only for a filter with "*" and only when the user says so.
    void SetSessionCode(bool askForFilter, const QString& settingsFile = QString());
    // Decodes one feed line (without line end) with the track message switched on, on a buffer of
    // its own under InputLock; the switch is put back afterwards.
    void InjectFeedLine(const QString& line);
    // File > New > "Track": the next track message counts as new.
    void NewTrack();
    // File > New > "Weather": empties the weather table.
    void NewWeather();
    // The commands above as the main window shows them: File > New > "Session" (Ctrl+N), "Track"
    // and "Weather", and Options > "Filter Session" (its caption follows
    // sessionFilterCaptionChanged).
    std::vector<CoreAction> Actions();

signals:
    // The main window's caption should read `text` ("Error in ProcessInput", the session caption,
    // a control-line warning).
    void captionRequested(const QString& text);
    // An announcement for the announcement bar (and the track map's announcement text).
    void announcementShown(const QString& text);
    // The refresh dispatchers, each once at the end of a drain that asked for it: windows that
    // follow crossings and cars (competitor: the car of the drain's last crossing, -1 when its last
    // was a car update), best sections, laps, best laps. The main window runs them at its next
    // display tick.
    void liveRefreshRequested(int competitor);
    void sectionRefreshRequested();
    void lapRefreshRequested();
    void bestLapRefreshRequested();
    // The running order window: a car crossed the pit-in line or the pit blend line.
    void pitInCrossing(int competitor);
    void blendLineCrossing(int competitor);
    // A weather reading: the track map redraws.
    void weatherChanged();
    // A timing-line layout with new control lines: the track map turns to them.
    void trackMapValidationRequested(const QString& sfLine, const QString& pitSfLine);
    // The live sections grid should have this many columns.
    void liveSectionColumnsRequested(int columns);
    // The live sections grid lays out its columns again for a new track: with `standardLayout` the
    // standard titles and widths, otherwise the stored layout; then it converts the titles.
    void liveSectionLayoutRequested(bool standardLayout);
    // The track definition was updated (succeeded) or its update failed: the map redraws (on
    // success), timing windows rebuild their columns, the settings dialog's track editor refills.
    void trackDefinitionUpdated(bool succeeded);
    // The track map writes its track definition file (a control line was replaced).
    void trackDefinitionFileSaveRequested();
    // The session database's file name, for the main window's save dialog.
    void sessionDatabaseNamed(const QString& fileName);
    // "Auto": load this layout template (and check its item).
    void layoutTemplateRequested(ProgramOption templateItem);
    // The number of classes changed: the "Classes" sub-menus are built again.
    void classesChanged();
    // The team car or the car behind it completed a lap: the spreadsheet export writes new laps.
    void teamLapsPending();
    // The decoder's processed-message count, for the settings dialog.
    void processedCountChanged(int count);
    // A replayed new session is about to be asked about / has been answered: the stay-on-top
    // maps step aside and the main window comes to the front, then all is put back.
    void newSessionPromptStarting();
    void newSessionPromptEnded();
    // ClearData begins (the track map pauses and rebuilds its picture, extra graph windows clear their
    // cars) and ends (grids blanked, the live sections grid back to 5 rows, the map redraws and
    // with `fromCommand` reloads its map file, analysis tables, the timeline audit, the line chart
    // and the spreadsheet export's lap counters are reset).
    void dataClearing();
    void dataCleared(bool fromCommand);
    // The caption of Options > "Filter Session".
    void sessionFilterCaptionChanged(const QString& caption);
    // The timeline audit re-reads its monitors (after an injected line, when the track has more
    // than one section and a timing line).
    void timelineMonitorsRefreshRequested();

private:
    struct DrainState;
    class WorkerThread;
    using TransactionClock = std::chrono::steady_clock;

    // Steps of a drain (inputdrain.cpp).
    bool HandleNewSession(DrainState& state);
    void AnnounceNewSession();
    void HandleAutoTemplate();
    void HandleTrackDefinition(DrainState& state, int32_t& result);
    bool SessionEndHolds(DrainState& state) const;
    void HandleSessionEnd(DrainState& state, const QString& debugPrefix);
    void ActOnResult(DrainState& state, int32_t result);
    void HandleAnnouncement();
    void HandleSteeringNote(DrainState& state);
    void NoteBestSections(DrainState& state);
    void NoteTeamLap(DrainState& state, int32_t competitor);
    void AfterDrain(DrainState& state);
    void UpdateRollingQualifying();
    // One message through the decoder, and OnMessage told of it (the caller holds InputLock);
    // `remaining` gets the bytes left behind it. A failure that the decoder raised gives -1, sets
    // `raised` and leaves its text in `failure`, for the caller to report without the lock.
    int32_t DecodeLocked(size_t& remaining, bool& raised, QString& failure);
    // The decoder on the front of InputBuffer (the caller holds InputLock); a failure it raises
    // gives -1, `raised` and the failure's text.
    int32_t CallDecoder(bool& raised, QString& failure);
    bool ReplayingWithoutDisplay() const;
    bool ReplayLoaded() const;
    QString TimeText() const;
    QString DateTimeText() const;
    QString SessionFinishedText(const QString& status) const;
    // "*** Error in <step>" (and the detail on the next line) to the DebugLog, "Error in <step>"
    // (or <captionStep>) to the caption.
    void ReportStepError(const QString& step, const QString& detail, const QString& captionStep = QString());
    // ProcessInputTimer; with `giveWayToCommit` (the tick and the slices that follow it) no drain
    // starts while the database thread still stores the drain before (its queued COMMIT has not
    // run) or has more than ResumeDrainWrites of its writes still to run (drainpace.h): the text
    // waits in the buffer, the input thread goes on appending, and the tick looks
    // again after CommitPoll. A drain's own commit then never waits, so the window's events are
    // never held up by the database: at most one drain's rows wait to be stored while the next is
    // decoded, and a database slower than the feed holds back the decoding, not the window.
    void TakeTurn(bool giveWayToCommit);
    // One pass of the decoding worker; false when it found nothing to do.
    bool RunWorkerPass();
    void CheckControlLines();
    // The session database files, through the hooks when they are set.
    QString DefaultDatabaseFileName() const;
    QString OpenDatabaseFileName() const;
    void OpenSessionDatabase(const QString& fileName, bool empty);
    // Keeps decoded text while the default database is open, and drops what was kept otherwise.
    void FollowDefaultDatabase();
    void KeepDecodedText(std::string_view text);
    // The end of the text the drain decoded into the open session database, written with its
    // commit (WriteFeedTail) when the drain decoded any.
    void StoreDecodedTail();

    FeedInput& input_;
    TTallyrig& rig_;
    RaceModel& model_;
    OptionSet& options_;
    AnnouncementList announcements_;
    std::unique_ptr<TSVATimer> tick_;
    std::unique_ptr<WorkerThread> worker_;
    std::chrono::milliseconds drainSlice_ = DefaultDrainSlice;
    bool stoppedAtSlice_ = false;
    bool nextSliceQueued_ = false; // the tick's next slice waits in the event queue
    // The transaction the slices of a backlog share, and when its first slice began.
    std::unique_ptr<DrainTransaction> openTransaction_;
    TransactionClock::time_point transactionBegun_{};
    bool keepDecodedText_ = false;
    std::string keptText_;
    DecodedTail decodedTail_;
    bool tailToStore_ = false;
};
