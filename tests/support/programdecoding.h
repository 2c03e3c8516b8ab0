#pragma once

// The program's side of decoding a feed: the input loop with the program's own session-database
// files (the default file "corvalo.abs" opened emptied as at start-up, the switch to the session's
// own file at its track message), the program's drain slices and the computer's clock, as the
// window runs it. The program's folders point into a root folder for the life of the object.

#include "racefeedgen/racefeedsettings.h"
#include "support/inputloopkit.h"
#include "support/programfolders.h"

#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <string_view>

class SqlDatabase;

class ProgramDecoding
{
public:
    explicit ProgramDecoding(const QString& root);

    // Opens the default database emptied, as the program does at start-up. True when it is ready.
    bool Start();
    static QString DefaultFile();
    // The open session database, with every queued write stored.
    SqlDatabase& Session();

    InputLoopKit kit;

private:
    ScopedProgramFolders folders_;
};

// Feeds the text to the loop in pieces as the input thread appends them, each piece drained as
// the input tick does (in slices, with the loop's slice length).
void FeedInPieces(InputLoopKit& kit, std::string_view feed, size_t pieceBytes);

// A generated race short enough for a test that decodes it whole more than once: 12 cars over
// 12 minutes, with pit stops and yellows.
RaceFeedSettings ShortRaceWithStopsAndYellows();

// The columns of the session database that hold what the decoding run decided, not anything the
// feed said: the local time a row was written at, and the end of the text of the run's last
// commit (where a drain ends depends on how the text arrived). Two decodings of one feed differ
// only there.
const QStringList& ColumnsNotFromTheFeed();

// The rows replaystat writes for the whole feed into a new database `file` (TableRowTexts without
// ColumnsNotFromTheFeed): what one uninterrupted run of the program must leave.
std::map<QString, QStringList> ReplaystatTableRows(const std::string& feed, const QString& file);
