#pragma once

// The race model: every list, record, option and change flag of the running session in one
// object. The program has one process-wide instance (TheRaceModel()); tests build their own.
// Operations on the model are free functions that take the model first.
//
// Each member starts at the value given here (texts and lists empty, numbers zero unless a value
// is written). Writers: the model belongs to the thread that built it (the main thread for the
// process-wide model). A decoding worker that writes it registers itself with a
// RaceModelWriterScope while it holds the input lock; code that writes calls assertWriter().

#include "model/changeset.h"
#include "model/classrecords.h"
#include "model/classtextcache.h"
#include "model/competitor.h"
#include "model/competitorindex.h"
#include "model/crossinghistory.h"
#include "model/crossinglogs.h"
#include "model/debuglog.h"
#include "model/lapenginerows.h"
#include "model/laprecords.h"
#include "model/lapresultcache.h"
#include "model/lapscans.h"
#include "model/orderings.h"
#include "model/replaystate.h"
#include "model/sessionrecords.h"
#include "model/telemetry.h"
#include "model/trackmapstate.h"
#include "model/trackrecords.h"
#include "shared/sharedflag.h"

#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QThread;

// What the view members show: nothing yet, the live data or the replayed moment.
enum class ViewSource : uint8_t { None, Live, Replay };

// The model's diagnostic output. It stays with its model: a copy of the model starts with a
// closed log of its own, and a model that takes over another's state keeps its own log.
class ModelDebugLog : public DebugLogSink
{
public:
    ModelDebugLog() = default;
    ModelDebugLog(const ModelDebugLog&) : DebugLogSink() {}
    ModelDebugLog& operator=(const ModelDebugLog&) { return *this; }
};

class RaceModel
{
public:
    RaceModel();

    // A copy of the whole model (every list, record, option and the state of the views) for work
    // that must replace the model as a whole or not at all, such as loading a session file: the
    // work runs on the copy, and AdoptState() hands the result back only when it succeeded. The
    // lists are shared with this model until one side writes them (copy-on-write), so the copy
    // costs little. It belongs to the calling thread and has a closed DebugLog of its own.
    std::unique_ptr<RaceModel> StagingCopy() const;
    // Takes over every list, record, option and the state of the views of `staged`; keeps this
    // model's owner thread, registered writer and DebugLog.
    void AdoptState(RaceModel&& staged);

    // --- The session ---------------------------------------------------------------------------
    ArrayOfCompetitors CompetitorList;   // the live competitors, in order of first appearance
    TCompetitorInfo ReferenceCompetitor; // copy of the team car's record
    int32_t TeamCarIndex = 0;            // competitor index of the team car, -1 none
    QString TeamCars;                    // comma-separated team-car numbers; the first is the team car
    TSessionInfo CurrentSession;         // the live session
    TTrackData TrackModel;
    TrackMapState TrackMap; // the map's point lists, colours and GPS reference (not in session files)

    // Car number -> indexes in CompetitorList, kept by the registry (FindCompetitor).
    CompetitorNumberIndex CompetitorNumbers;

    // Orderings: place k in entry k, entry 0 unused (see orderings.h).
    TArrayOfScoreboard MainOrder;              // running order
    TArrayOfScoreboard OverallRankOrder;       // by OverallBestTime
    TArrayOfScoreboard RollingQualifyingOrder; // rolling-qualifying order
    TArrayOfScoreboard NonTowOrder;            // by NonTowFastTime
    TArrayOfScoreboard LiveProjectedOrder;     // live projected order
    TArrayOfScoreboard LastLapOrder;           // by last lap
    TArrayOfScoreboard TrackOrder;             // order on track
    TArrayOfScoreboard PitLaneOrder;           // cars in the pit lane
    TArrayOfScoreboard LeaderTrackOrder;       // order on track from the race leader

    ArrayOfLeaders ClassTable;             // the classes by class index
    ArrayOfLeaders ProjectedClassTable;    // class leaders of the projected order
    QList<QList<TLapInfo>> LapChartOrders; // per lap number the cars in order of completion
    TLapTimesArray LapLeaderLaps;          // per lap number a copy of the leader's lap record
    QList<TAnnouncements> Announcements;   // by message number
    TLapTimes SessionBestSections;         // best time of every section; LapTime is the optimal lap
    TLapTimes LeaderLastLap;               // the reference lap: green-flag average section times
    TLapTimes SessionAverageSections;      // yellow-flag average section times
    ArrayOfFlagInfo FlagHistory;
    QList<TLapDetails> LapDetailsList;        // crossing logs per lap
    QList<TLineCrossings> TimeLineCrossings;  // crossing log per timing line
    LineCrossingHistory CrossingHistory;      // every crossing of the crossing messages, per timing line
    TReplayState ReplayState;                 // the replayed moment; Active switches the views
    TSessionInfo ViewSession;                 // a copy of the viewed session (see PointViews)
    QList<TSectionTimes> MinimumSectionTimes; // per section the time at 250 mph
    QList<int32_t> CarColourTable;            // automatic car colours of the graphs
    ArrayOfTelemLog TelemetryLog;             // telemetry read from a telemetry file
    ArrayOfHeatMap HeatMaps;                  // colour bands of the results grids
    QString StatusLine;                       // one-line status of the decoder and the model
    bool JumpInProgress = false;              // set while the replay jumps
    int32_t MostLapsLed = 0;                  // the largest LapsLed of the field
    QList<int32_t> PointsByPosition;          // championship points per finishing position
    int32_t LapLedPoints = 0;                 // bonus for leading a lap
    int32_t MostLedPoints = 0;                // bonus for leading most laps
    int32_t DefaultCarColor = 0;              // colour of cars without a colour of their own
    bool ShowMinutes = false;                 // gap texts in minutes ("m:ss.nnn")
    bool UseAlternateSectionNames = false;    // section aliases shown instead of section names
    bool DeltaPercentage = false;             // deltas shown as percentages
    int32_t LiveSectionDigits = 0;            // decimals of live section times
    int32_t ProjectionLapTime = 0;            // lap time of the leader's projection, time units
    bool UseIndividualMaxLaps = false;
    ModelDebugLog DebugLog; // diagnostic lines; closed unless opened, and then lines are dropped
    // The session database the decoders write rows to, and the lap engine through Database.Rows()
    // (lapenginerows.h); null: no rows are written. Set by CreateSessionDatabase
    // (sessiondb/sessiondatabase.h).
    SessionDatabaseLink Database;
    // What the lap engine's scans over the cars' laps remember between messages (lapscans.h); a
    // cache that any reader may fill, so it may change on a const model.
    mutable LapScanCache LapScans;
    // What the display's walks over the cars' laps remember between refreshes (lapresultcache.h);
    // forgotten with the lap scans.
    mutable LapResultCache LapResults;
    // The class difference and gap texts last written to each car (classtextcache.h).
    ClassTextCache ClassTexts;

    // Shows a message to the user (the shell installs it); see ShowUserMessage. It may be called
    // on the decoding worker (a car created by a feed message), so it hands the text to the main
    // thread rather than showing a window itself.
    std::function<void(const QString& text)> UserMessage;

    // --- Options, thresholds and names of the lap engine ----------------------------------------
    int32_t MinimumPitStopTime = 0;    // time units; a longer pit-lane time counts as refuelling
    double SpeedTrapMaxLength = 70.0;  // metres; shorter sections are speed traps
    bool HideInactive = false;         // the "Hide Inactive" option
    bool LogTelemetry = false;         // decoder setting "LogTelemetry"
    double DefaultFuelCapacity = 18.5; // US gallons; tank size of a new competitor
    int32_t MaxLapTime = 1200000;      // time units; lap times at or above it are left out of averages
    int32_t MaxTrackTime = 1800000;    // time units; program setting of the results section
    int32_t ResultsDigits = 3;         // decimals of result texts
    int32_t TowThreshold = 70000;      // a lap whose MinGapOnStraights is at or below it was towed
    bool TowFilter = false;            // towed laps and sections are left out of bests
    bool SectionRankByPercent = false; // delta sections ranked by relative loss
    bool ExcludeOtherClasses = false;  // class delta and reference car from the team car's class
    QString StraightLines = QStringLiteral(",SF,SFT,T1,T1T,BS,T3,T3T,FS,"); // lines of the tow measure
    int32_t BiggestMover = -1;       // competitor index of the largest gain in position
    int32_t CurrentQualifier = -1;   // competitor index of the car last given status "Qualifying", -1 none
    int32_t LapsToAverage = 3;       // green laps in a car's average section times
    int32_t YellowLapsToAverage = 1; // yellow laps in the session's yellow averages
    QString PitSectionName = QStringLiteral("PIT");
    QString PitInLineName;  // start line of the pit-lane section; new cars are placed there
    QString PitOutLineName; // end line of the pit-lane section
    QString PitInCommit;    // the pit-in commitment line: crossing it commits a car to the pit lane
    QString BlendLineName;  // pit blend line
    QString BlendTrack;     // the track line the blend line joins
    QString StintStart;     // timing line at which stints start
    QString StintEnd;       // timing line at which stints end
    int32_t PitInLineIndex = -1;
    int32_t PitOutLineIndex = -1;
    int32_t PitSectionIndex = -1;
    QString SessionFilter;                // session-code filter of the decoder ("*" is a wildcard)
    bool IgnoreInLapSectionTimes = false; // only laps of status "T" give best sections
    QString MapFileName;                  // the loaded track map; its definition file is this name with ".ini"
    QString CustomTrackMessage;           // when not empty, applied in place of every received track message
    bool DatabaseLoggingEnabled = true;   // rows of the log tables are written only while true
    bool AbortRestore = false;            // asks a running restore to stop at its next row
    SharedFlag
        RestoreInProgress; // a session restore is filling the model (sessionrestore.h); read by the decoding worker
    bool UseSectionTime = false; // the rolling lap adds section times

    // --- What changed since the display last looked (changeset.h) --------------------------------
    // Written with the model (under the input lock); taken by the display tick. It holds the
    // refresh flags BestSectionsChanged, LapDataChanged and BestLapChanged of the dispatchers.
    ModelChangeSet Changes;

    // --- Views ------------------------------------------------------------------------------------
    // The competitor list and running order that the orderings and windows work on: the live
    // CompetitorList and MainOrder, or those of ReplayState, as last pointed by PointViews().
    // Before the first PointViews() they are empty lists.
    ArrayOfCompetitors& ViewCompetitors();
    const ArrayOfCompetitors& ViewCompetitors() const;
    TArrayOfScoreboard& ViewOrder();
    const TArrayOfScoreboard& ViewOrder() const;
    ViewSource viewSource() const { return viewSource_; }
    // Points the views; a detached ViewOrder shares the array of its source again.
    void setViewSource(ViewSource source)
    {
        viewSource_ = source;
        viewOrderDetached_ = false;
        detachedOrder_.clear();
    }
    // Gives ViewOrder an array of its own, a copy of the one it shares, until the views are
    // pointed again or ShareViewOrderBack() runs: a change made to it then reaches neither
    // MainOrder nor the replay's main order.
    TArrayOfScoreboard& DetachViewOrder();
    // Makes the running order the view came from (MainOrder or the replay's) take a detached
    // ViewOrder's array, so both names hold the same array again. Nothing when not detached.
    void ShareViewOrderBack();

    // The nine orderings, for code that treats them alike.
    std::array<TArrayOfScoreboard*, 9> Orderings();

    // --- Writers ----------------------------------------------------------------------------------
    // True on the owning thread and on the thread registered by a live RaceModelWriterScope.
    bool isWriterThread() const;
    // Stops a debug build when the model is written from any other thread; nothing in a release build.
    void assertWriter() const;
    // Hands the model to another thread (the process-wide model belongs to the main thread).
    void setOwnerThread(QThread* thread) { owner_ = thread; }

private:
    friend class RaceModelWriterScope;

    // Copies and hand-overs go through StagingCopy() and AdoptState() only: the program keeps one
    // model, and a copy must not pass for it.
    RaceModel(const RaceModel&) = default;
    RaceModel& operator=(RaceModel&&) = default;

    // The registered writer thread; it stays with its model through copies and hand-overs.
    struct WriterSlot
    {
        std::atomic<QThread*> thread{nullptr};
        WriterSlot() = default;
        WriterSlot(const WriterSlot&) {}
        WriterSlot& operator=(const WriterSlot&) { return *this; }
    };

    ViewSource viewSource_ = ViewSource::None;
    ArrayOfCompetitors noCompetitors_;
    TArrayOfScoreboard noOrder_;
    bool viewOrderDetached_ = false;
    TArrayOfScoreboard detachedOrder_;
    QThread* owner_ = nullptr;
    WriterSlot writer_;
};

// Registers the current thread as a writer of the model for its lifetime: the decoding worker
// takes one while it holds the input lock.
class RaceModelWriterScope
{
public:
    explicit RaceModelWriterScope(RaceModel& model);
    ~RaceModelWriterScope();
    RaceModelWriterScope(const RaceModelWriterScope&) = delete;
    RaceModelWriterScope& operator=(const RaceModelWriterScope&) = delete;

private:
    RaceModel& model_;
    QThread* previous_;
};

// The process-wide race model, built on first use and owned by the application's main thread.
RaceModel& TheRaceModel();

// Points ViewCompetitors and ViewOrder at the live data, or at ReplayState while its Active is
// true, and makes ViewSession a copy of the matching session. Run by the display tick and the
// projection before they read the views.
void PointViews(RaceModel& model);
// The same without the copy: returns the session that ViewSession is to be a copy of, for a caller
// that changes it in place and then copies it into ViewSession once.
TSessionInfo& PointViewsAtSession(RaceModel& model);

// Hands a message for the user to model.UserMessage; without one it goes to the warning log.
void ShowUserMessage(RaceModel& model, const QString& text);

// Copies ViewSession back into the session it was taken from (the live or the replayed one).
// Without this a change made to ViewSession is lost at the next PointViews.
void WriteBackViewSession(RaceModel& model);
