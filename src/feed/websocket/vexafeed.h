#pragma once

// The web-socket JSON feed: the text received from the timing web service (or replayed from its
// log) cut into lines, each line parsed as one JSON document and applied straight to the race
// model by the handler of its message. The feed returns no result code and writes no session
// database row; what the windows must hear of at once (a race-control message, a line crossing, a
// completed lap, a new session) is kept as an event and raised by the owner once the line is
// applied (TVexaWebSocketClient raises them as its signals, outside the input lock).
//
// Framing: lines end with CR LF; the last line of a text may lack it and is applied at once. Empty
// lines are skipped. A line that is not JSON gets "ERROR ParseUtf8:" and the line in the error log;
// a document that is not an object is skipped silently. A line whose handler fails (a member of the
// wrong kind read without a kind test, a value that breaks the feed bounds of a whole message)
// keeps what was applied before the failure, gets one error-log line, and the next line is applied.
//
// Sizes: a line longer than MaxLineBytes fails to parse ("Text too large") like any non-JSON line;
// unprocessed text is bounded at MaxUnprocessedBytes, and text that would pass it is dropped with
// an error-log line.
//
// The error log is bounded, so a flood of bad lines costs little: a logged line is cut after
// MaxErrorLineBytes (its length follows), a line that repeats the one before is counted and written
// as "… repeated N times" once another line comes (or FlushErrorRepeats), and after ErrorLogCap
// bytes in one session the log says so once and writes nothing more until a new session starts.
//
// A "$R" that starts a new session (its run name differs from a title other than "" and "New")
// ends the pass before it is applied: the NewSession event is raised first, so the owner can clear
// the session, and the "$R" is then applied to the new session (it raises no second event).
//
// The caller writes the live model: it holds the input lock around ProcessNextLine/ProcessInput.

#include "model/competitor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class RaceModel;
class TJsonObject;
class TJsonParser;

// One race-control message for the announcement display (the web feed's "$A").
struct TRCMessage
{
    QString rcmessage;
    double timestamp = 0;            // date-time
    int32_t clBackground = 0xFFFFFF; // white
    int32_t clForeground = 0;        // black
    int32_t blinktime = -1;
    double showtime = 0;
    double hideTime = 0;
    QString Group;
    int32_t line = -1;
    int32_t ID = -1;

    friend bool operator==(const TRCMessage&, const TRCMessage&) = default;
};

// Something the windows must hear of, kept until the line that raised it is applied.
struct VexaEvent
{
    enum class Kind : uint8_t {
        NewSession,  // a new session starts: the owner clears the session data
        NewMessage,  // a new race-control message (Message)
        NewLap,      // a car completed a lap
        NewCrossing, // a car crossed a timing line (LineIndex, always -1 from this feed)
    };
    Kind kind = Kind::NewCrossing;
    TRCMessage Message;
    int32_t LineIndex = -1;
};

class VexaFeed
{
public:
    static constexpr qsizetype MaxLineBytes = qsizetype(1) << 20;         // 1 MiB
    static constexpr qsizetype MaxUnprocessedBytes = qsizetype(16) << 20; // 16 MiB
    static constexpr qsizetype MaxErrorLineBytes = 512;
    static constexpr qint64 MaxErrorLogBytes = qint64(16) << 20; // per session

    explicit VexaFeed(RaceModel& model);
    ~VexaFeed();
    VexaFeed(const VexaFeed&) = delete;
    VexaFeed& operator=(const VexaFeed&) = delete;

    RaceModel& Model() { return model_; }

    // Receives each line of the error log (UTF-8, without a line end). Unset: nothing is logged.
    std::function<void(QByteArrayView line)> ErrorLog;
    // The bytes of error-log lines one session may write (tests lower it).
    qint64 ErrorLogCap = MaxErrorLogBytes;
    // Writes the count of a line that repeats, when one is pending (the owner's periodic tick and
    // its end call it).
    void FlushErrorRepeats();

    // --- inputstream: text received and not yet applied ------------------------------------------
    // Appends the text as it is. Text that would take the unprocessed text past MaxUnprocessedBytes
    // is dropped whole with an error-log line; false then.
    bool AppendInput(QByteArrayView text);
    // The unprocessed text.
    QByteArrayView InputStream() const;
    bool HasInput() const { return InputStream().size() > 0; }

    // --- Applying (the caller holds the input lock) ----------------------------------------------
    enum class Step : uint8_t {
        None,       // no line was left
        Applied,    // one line was taken off the input (applied, skipped or logged)
        NewSession, // a "$R" starts a new session: nothing was applied; raise the events, then go on
    };
    // Takes the next non-empty line off the input and applies it.
    Step ProcessNextLine();
    // Applies every line of the input, up to its end or up to a "$R" that starts a new session
    // (its NewSession event is then pending and the "$R" waits at the front of the input).
    void ProcessInput();

    // The events raised since the last call, in order; the list is emptied.
    std::vector<VexaEvent> TakeEvents();
    bool HasEvents() const { return !events_.empty(); }

    // --- For the message handlers ----------------------------------------------------------------
    // Writes `prefix` directly followed by `line` as one error-log line (within the log's bounds).
    void LogError(QByteArrayView prefix, QByteArrayView line);
    void Raise(VexaEvent event) { events_.push_back(std::move(event)); }
    // Asked by the "$R" handler before it applies a run name that starts a new session: true when
    // the new session has already been raised for this line (apply it now), false when the line
    // must wait (the NewSession event is raised and the pass ends).
    bool NewSessionRaisedFor();

private:
    void ApplyLine(QByteArrayView line);
    void Dispatch(const TJsonObject& object, QByteArrayView line);
    void Compact();
    void WriteError(QByteArrayView text);
    void StartErrorSession();

    RaceModel& model_;
    QByteArray input_;
    qsizetype consumed_ = 0; // bytes at the front of input_ already taken off
    std::unique_ptr<TJsonParser> parser_;
    std::vector<VexaEvent> events_;
    bool holdLine_ = false;         // the line being applied waits for its new session
    bool newSessionRaised_ = false; // the line at the front of the input has had its new session raised
    QByteArray lastError_;          // the error-log line written last (as written)
    qint64 errorRepeats_ = 0;       // times it came again since
    qint64 errorBytes_ = 0;         // written this session
    qint64 errorsUnwritten_ = 0;    // lines past the cap this session
};
