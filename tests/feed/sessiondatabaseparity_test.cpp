#include <gtest/gtest.h>

#include "feed/inputloop.h"
#include "racefeedgen/racefeedgenerator.h"
#include "replaystat/feedreplayer.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/sysinfo.h"
#include "support/inputloopkit.h"
#include "support/programfolders.h"
#include "support/sessiondbsupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// Columns that hold the local time a row was written at, not anything the feed said.
const QStringList WallClockColumns{QStringLiteral("TimeStamp")};

RaceFeedSettings ShortRace()
{
    RaceFeedSettings settings;
    settings.cars = 12;
    settings.hours = 0.2;
    settings.yellowsPerHour = 5.0;
    settings.pitEveryMinutes = 5;
    return settings;
}

// Feeds the text to the loop in pieces as the input thread appends them, each piece drained as
// the input tick does (in slices, with the program's slice length).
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

// The program's side: the input loop with the program's own session-database files (the default
// file opened emptied at start-up, the switch to the session's own file at its track message).
class ProgramDecoding
{
public:
    explicit ProgramDecoding(const QString& root) : folders_(root)
    {
        kit.Loop.hooks.openSessionDatabase = nullptr;
        kit.Loop.hooks.defaultDatabaseFileName = nullptr;
        kit.Loop.hooks.openDatabaseFileName = nullptr;
        kit.Loop.SetDrainSlice(InputLoop::DefaultDrainSlice);
        kit.Model.TeamCarIndex = -1; // no team car chosen, as in the replay
        kit.Feed.Rig.LocalClock = NowDateTimeValue; // the computer's clock, as in the replay
    }

    bool Start() { return folders_.IsValid() && CreateSessionDatabase(kit.Model, DefaultFile(), true).TablesPrepared; }
    static QString DefaultFile() { return DatabaseFolder + QStringLiteral("corvalo.abs"); }
    SqlDatabase& Session()
    {
        TheSessionDatabase().Session.finishWrites();
        return TheSessionDatabase().Session;
    }

    InputLoopKit kit;

private:
    ScopedProgramFolders folders_;
};

} // namespace

TEST(SessionDatabaseParity, TheProgramWritesTheSameRowsAsReplaystatForTheSameFeed)
{
    const std::string feed = GenerateRaceFeedText(ShortRace());
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());

    ReplayOptions options;
    options.databaseFile = root.filePath(QStringLiteral("replaystat.abs")).toStdString();
    FeedReplayer replayer(options);
    replayer.Feed(feed);
    replayer.Finish();
    ASSERT_TRUE(replayer.Counts().notes.empty()) << replayer.Counts().notes.front();
    const auto expected = TableRowTexts(replayer.Database().Session, WallClockColumns);
    ASSERT_GT(expected.at(QStringLiteral("SectionLog")).size(), 100);

    ProgramDecoding program(root.path());
    ASSERT_TRUE(program.Start());
    FeedInPieces(program.kit, feed, 16 * 1024);
    const QString sessionFile = program.Session().fileName();
    EXPECT_NE(QFileInfo(sessionFile).fileName(), QStringLiteral("corvalo.abs")) << "no switch to the session's file";
    EXPECT_EQ(TableRowDifferences(expected, TableRowTexts(program.Session(), WallClockColumns), 20), QString());
}
