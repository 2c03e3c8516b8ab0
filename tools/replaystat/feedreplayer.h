#pragma once

// Headless replay of a raw feed log through the program's input loop: the feed text is appended to
// the loop's input buffer piece by piece and each piece is drained (InputLoop::ProcessFeedInput)
// through the decoder into a fresh race model and a session database, one transaction per drain, as
// the program's replay does at full speed with nothing to display. Every message is counted by its
// type letter: decoded, skipped (a type that has no decoder, or a tag the feed does not use) or
// failed (result -1, or a decoder failure).
//
// A new run in the feed starts a new session as in the program's replay when it is allowed to
// clear the previous session (the session reset, InputLoop::ClearData), so the final running order
// is that of the last session. Unlike the program, the tool keeps its one session database: the
// reset does not empty it and the track message does not switch files, so every session's rows
// stay in it.

#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/optionset.h"

#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct ReplayOptions
{
    // The session database file; empty: a temporary database, removed at the end.
    std::string databaseFile;
    // Rows may be added to a named database file that already holds rows; otherwise such a file
    // is refused (ReplayRefused) and left as it is.
    bool append = false;
    // The model's DatabaseLoggingEnabled: rows go to the session database only while it is set.
    bool databaseLogging = true;
    // Feed text appended before each drain; each drain is one transaction.
    size_t drainBytes = size_t(4) << 20;
};

// Messages of one type letter ('A'..'Z'; index 26 holds tags the feed does not use).
struct ReplayTypeCounts
{
    uint64_t decoded = 0;
    uint64_t skipped = 0;
    uint64_t failed = 0;
};

struct ReplayFailure
{
    uint64_t message = 0; // number of the message in the feed, from 1
    std::string text;     // the decoder's status line or the error
};

struct ReplayCounts
{
    static constexpr size_t OtherTag = 26;

    uint64_t lines = 0;                 // messages taken from the feed
    uint64_t skipped = 0;               // of them: types without a decoder
    uint64_t failed = 0;                // of them: result -1 or a decoder failure
    int newSessions = 0;                // times a new run cleared the cars of the one before
    uint64_t droppedWithoutMessage = 0; // bytes of text that held no "$" at all
    std::array<ReplayTypeCounts, 27> byType{};
    std::vector<ReplayFailure> firstFailures; // the first few, for the report
    std::vector<std::string> notes;           // database errors, a last line without its line end

    // The index into byType of a message's type letter.
    static size_t TypeIndex(char letter) { return letter >= 'A' && letter <= 'Z' ? size_t(letter - 'A') : OtherTag; }
};

// Thrown by FeedReplayer when the named database file already holds rows and the options do not
// allow appending to them.
class ReplayRefused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class FeedReplayer
{
public:
    // Opens the session database (a temporary one unless the options name a file). Throws
    // ReplayRefused when the named file already holds rows and appending is not allowed, and
    // std::runtime_error when the database cannot be made.
    explicit FeedReplayer(const ReplayOptions& options);
    FeedReplayer(const FeedReplayer&) = delete;
    FeedReplayer& operator=(const FeedReplayer&) = delete;
    ~FeedReplayer();

    // Appends feed text and drains every complete message in one transaction. Text after the
    // last line end waits for the next call.
    void Feed(std::string_view text);
    // Ends the replay: text left without a line end is noted and dropped.
    void Finish();

    const ReplayCounts& Counts() const { return counts_; }
    RaceModel& Model() { return model_; }
    SessionDatabase& Database() { return database_; }
    // The file the session rows were written to.
    QString DatabaseFileName() const { return database_.Session.fileName(); }
    // Whether the named database file could not be used (read-only, held by another program or
    // damaged), so that the rows went to another file in its folder.
    bool Diverted() const { return diverted_; }

    static constexpr size_t MaxListedFailures = 20;

private:
    void Drain();
    void CountMessage(const DrainedMessage& message);
    // Whether the input buffer holds a complete message (or a line too long to be one, which the
    // decoder drops).
    bool HasCompleteMessage();
    // Drops (and counts) the buffer's text when it holds no "$" at all.
    void DropTextWithoutMessage();

    std::unique_ptr<QTemporaryDir> folder_;
    SessionDatabase database_;
    RaceModel model_;
    TTallyrig rig_{model_};
    FeedInput input_;
    OptionSet options_;
    InputLoop loop_{input_, rig_, model_, options_};
    ReplayCounts counts_;
    int32_t previousRunId_ = 0;
    bool diverted_ = false;
};
