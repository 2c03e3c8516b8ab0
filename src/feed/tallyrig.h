#pragma once

// The timing feed decoder: one object for the whole process (tests build their own). It cuts
// one message at a time off a feed buffer, applies the session filter, the replay-jump rule and
// the message switches, hands the message to the decoder of its type and answers with a
// FeedResult code. It also keeps the decoder's settings, counters and the versions of the feed.

#include "feed/carnumbercache.h"
#include "feed/decodersettings.h"
#include "feed/feeddispatch.h"
#include "feed/feedfields.h"
#include "feed/feedresult.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class FeedBuffer;
class RaceModel;
struct SessionDatabase;

// Whether the next message in `text` (the front of a feed buffer) is a run message ("$R") that
// begins another session than the one `model` holds: another run (StartsOtherSession, decoders.h),
// or the first run message of a recording loaded over the session (TTallyrig::RecordingBegins).
// It is decoded on its own with no row written; when it begins another session the model is left
// as the message leaves it (the caller asks the new-session question, and once the session is
// cleared the message is decoded again as the new session's first, rows and all), otherwise the
// model is put back as it was. The caller holds InputLock.
bool RunMessageBeginsSession(TTallyrig& rig, RaceModel& model, std::string_view text);

class TTallyrig
{
public:
    explicit TTallyrig(RaceModel& model, SessionDatabase* database = nullptr);
    TTallyrig(const TTallyrig&) = delete;
    TTallyrig& operator=(const TTallyrig&) = delete;

    // Takes at most one message from the front of the buffer and applies it. Runs on the caller's
    // thread and takes no lock: the caller holds the input lock around each call. Result -1 when
    // no complete message was taken or the message was refused, else the message type's result.
    // Failures of the lap-deletion, timeline-layout and driver-id decoders reach the caller.
    int32_t ProcessMessage(FeedBuffer& buffer);

    // Reads the decoder settings: from `programSettings` when that file exists, else from
    // `programNamedIni` (the ini file named after the program) when that exists, else the
    // defaults. Sets the time divisor and digits of the session from option "use 0.1ms".
    void LoadSettings(const QString& programSettings, const QString& programNamedIni = QString());
    // Writes the decoder settings to `programSettings` (never to the program-named file);
    // "useQuentaXTimes" is read but never written. False when the file cannot be written.
    bool SaveSettings(const QString& programSettings) const;
    // Clears every switch: the decoder then drops every switched message type.
    void FreeSwitches();

    // Replaces the decoder of a type letter (or of the "$VEXA:" lines) for this object only.
    void SetDecoder(char letter, FeedDecoder decoder);
    void SetDriverIdDecoder(FeedDecoder decoder) { driverIdDecoder_ = decoder; }

    // The version rule for this feed: numbers are hexadecimal while ProtocolVersion is below 1.5.3.
    bool NumbersAreHex() const
    {
        return FeedNumbersAreHex(std::string_view(ProtocolVersion.constData(), size_t(ProtocolVersion.size())));
    }

    // The session filter applied to field 3 of the message being decoded: true when the filter is
    // off or lets the session code through. The heartbeat decoder applies it itself.
    bool PassesSessionFilter();

    // Hands a notice for the user to NoticeHandler without waiting for it: with an application
    // object the handler runs later on the main thread (the decoder may run on a worker and holds
    // the input lock); without one it runs at once. Nothing happens while no handler is set.
    void PostNotice(const QString& text);

    // Watches the timing lines while option "Monitor Timelines" is set; `lapStart` is the time of
    // day (time units) at which a lap began, and nothing happens for 0 or less. Each line but the
    // last that no car crossed since then counts a miss; past the miss limit (the smaller of
    // MissCountThreshold and the greater of 20 and twice the cars less one) it stops being live
    // and the sections it bounds are disabled (kind "S" becomes "X"). A line crossed since is live
    // again with no misses, and its sections come back once both their lines are live. A line that
    // is not live is bridged once by a combined section (combinedsections.h). The line-crossing
    // decoder calls it at the first crossing of a line that is not live; the main window's
    // "Validate Timelines" command calls it too. The liveness of a line is its AddedByRebuild flag,
    // which the rebuild and every crossing set.
    void TimelineMonitor(int64_t lapStart);

    RaceModel& Model() { return model_; }
    // The session database the decoders write rows to; when null, the model's Database.
    SessionDatabase* Database = nullptr;

    // --- Decoder state, read and written by the message decoders ---------------------------
    CarNumberCache CarNumbers;  // competitors of the car numbers that the messages name
    QString CrossingStatusText; // note of the last line crossing; the status line after a $L
    TallyrigSwitches Switches = DefaultTallyrigSwitches();
    int32_t ProcessedCount = 0; // messages accepted since the counter was last zeroed
    // The message the last ProcessMessage call took off the buffer (also one it then refused, and a
    // line too long to be a message that it dropped): whether there was one, its type letter and
    // whether it was a "$VEXA:" driver-id line.
    struct TakenMessage
    {
        bool Taken = false;
        char Letter = 0;
        bool DriverId = false;
    };
    TakenMessage LastTaken;
    // A replay file was loaded over the session the model holds: the file's first run message
    // begins a session of its own (the new-session question), whatever run it names, so that a
    // recording decoded again, or another one, never adds its rows to the session shown. A jump
    // decodes that message too. Cleared with the session.
    bool RecordingBegins = false;
    // The start the last run message gave (date-time); 0 none.
    double RunStartDateTime = 0;
    double LastHeartbeatTime = 0;  // local date-time of the last $H applied
    double LastXHeartbeatTime = 0; // local date-time of the last $X applied
    bool ZorvikSeen = false;       // a $H has been applied
    bool QuentaSeen = false;       // a $X has been applied
    bool TelemetrySeen = false;    // a $P has been applied
    // The race leader at the last $H and the session it led, for counting lead changes.
    QString LastLeader;
    QString LastLeaderSession;
    int32_t MissCountThreshold = 0; // setting of the timeline monitor
    QByteArray FeedVersion;         // from the last $V: field 4 "." field 5, e.g. "1.3"
    QByteArray ProtocolVersion;     // from the last $V: field 7, e.g. "1.5.3"
    bool useQuentaXTimes = false;   // the $X times win over the $H times once a $X was seen (setting)
    int32_t MaxTelemSize = 0;       // setting kept for the settings file
    QString EncryptionKey;          // setting kept for the settings file

    // The local clock as a date-time value (days since 30 December 1899); tests set their own.
    std::function<double()> LocalClock;
    // Shows a notice to the user without blocking (a status message, a toast); set by the shell
    // and called on the main thread through PostNotice.
    std::function<void(const QString&)> NoticeHandler;
    // Set while heartbeats are refused because the feed's date lies ahead of the local clock, so
    // that one episode gives one notice.
    bool ClockMismatch = false;

private:
    int32_t Dispatch(FeedBuffer& buffer, std::string_view message);
    int32_t Decode(const FeedTypeRule& rule, FeedDecoder decoder);
    int32_t ShedTelemetry(FeedBuffer& buffer);
    void Note(const char* what, std::string_view detail);

    RaceModel& model_;
    FeedFields fields_;
    std::array<FeedDecoder, 26> decoders_{};
    FeedDecoder driverIdDecoder_ = nullptr;

    // The session filter as last seen, upper case in bytes without its "*".
    QString filterSource_;
    std::string filterBytes_;
    bool filterWildcard_ = false;
};
