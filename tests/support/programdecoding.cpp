/*
 * Decodes a feed through the input loop into a session database, and supplies a short race and the
 * rows FeedReplayer stores for comparison. A ProgramDecoding redirects the program folders when
 * constructed; Start then creates the default database there, feeding follows, and Session gives
 * access to the result.
 */
#include "support/programdecoding.h"

#include "replaystat/feedreplayer.h"
#include "support/sessiondbsupport.h"

#include "model/competitorregistry.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/sysinfo.h"

ProgramDecoding::ProgramDecoding(const QString& root) : folders_(root)
{
    // Null hooks leave the loop with the program's own session-database files.
    kit.Loop.hooks.openSessionDatabase = nullptr;
    kit.Loop.hooks.defaultDatabaseFileName = nullptr;
    kit.Loop.hooks.openDatabaseFileName = nullptr;
    kit.Loop.SetDrainSlice(InputLoop::DefaultDrainSlice);
    kit.Model.TeamCarIndex = -1;                // no team car chosen, as in the replay
    kit.Feed.Rig.LocalClock = NowDateTimeValue; // the computer's clock, as in the replay
}

bool ProgramDecoding::Start()
{
    // An empty live session, as the main window begins with one.
    ResetSessionInfo(kit.Model);
    // The folders are checked first, so no database is created when they could not be made.
    return folders_.IsValid() && CreateSessionDatabase(kit.Model, DefaultFile(), true).TablesPrepared;
}

QString ProgramDecoding::DefaultFile()
{
    return DatabaseFolder + QStringLiteral("corvalo.abs");
}

SqlDatabase& ProgramDecoding::Session()
{
    // Without this, a query could miss rows still waiting in the queue.
    TheSessionDatabase().Session.finishWrites();
    return TheSessionDatabase().Session;
}

void FeedInPieces(InputLoopKit& kit, std::string_view feed, size_t pieceBytes)
{
    for (size_t at = 0; at < feed.size(); at += pieceBytes) {
        kit.Input.Append(feed.substr(at, pieceBytes));
        size_t before = 0;
        do {
            before = kit.Input.Size();
            kit.Loop.ProcessFeedInput();
        } while (kit.Input.Size() > 4 && kit.Input.Size() < before);
    }
}

RaceFeedSettings ShortRaceWithStopsAndYellows()
{
    RaceFeedSettings settings;
    settings.cars = 12;
    settings.hours = 0.2;
    settings.yellowsPerHour = 5.0;
    settings.pitEveryMinutes = 5;
    return settings;
}

const QStringList& ColumnsNotFromTheFeed()
{
    static const QStringList columns{QStringLiteral("TimeStamp"), QStringLiteral("FeedTail")};
    return columns;
}

std::map<QString, QStringList> ReplaystatTableRows(const std::string& feed, const QString& file)
{
    ReplayOptions options;
    options.databaseFile = file.toStdString();
    FeedReplayer replayer(options);
    replayer.Feed(feed);
    // Finish comes before the rows are read, so the end of the feed is included.
    replayer.Finish();
    return TableRowTexts(replayer.Database().Session, ColumnsNotFromTheFeed());
}
