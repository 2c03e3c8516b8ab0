// A session brought back each way the program offers shows what the live session showed at its
// end: the results grid with both default column sets, the live sections rows, the fastest-splits
// strip, the session status panel and the title. A generated race is played live through the
// whole program; its database and its session file are then brought back in a fresh program and
// compared cell for cell.

#include <gtest/gtest.h>

#include "app/core/statuspanelmodel.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "feed/databasecommands.h"
#include "feed/exchange/sessionfilecommands.h"
#include "grids/core/columncatalogue.h"
#include "grids/core/fastestsplits.h"
#include "grids/fastestsplitspart.h"
#include "grids/livesectionspart.h"
#include "grids/resultsgridpart.h"
#include "racefeedgen/racefeedgenerator.h"
#include "sessiondb/databasehelpers.h"
#include "sessiondb/sessiondatabase.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

struct ViewFactories
{
    ~ViewFactories() { WindowSet::ClearFactories(); }
};

// What the main window shows of a session, by part: one text per grid row ("|" between cells),
// the status panel's flag word, its clock ("title: value" of Time and Elapsed) and its totals
// (To Go, Green, Yellow, Red), the title.
using Screen = std::map<QString, QStringList>;

QStringList Rows(const ResultsGrid& grid)
{
    QStringList rows;
    for (int r = 0; r < grid.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.ColumnCount(); ++c)
            cells << grid.Cell(c, r);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// One display tick, then the results grid again with each default column set.
Screen Capture(TfrmMain& main)
{
    main.triggerUpdateDisplays();
    Screen s;
    ResultsGridPart& results = *FindResultsGrid(main);
    const QStringList titles = results.Grid().Titles();
    for (const char* kind : {"R", "Q"}) {
        results.Grid().SetTitles(ColumnCatalogue::DefaultColumns(QString::fromLatin1(kind)));
        results.UpdateScoreboard();
        s[QStringLiteral("results ") + QLatin1String(kind)] = Rows(results.Grid());
    }
    results.Grid().SetTitles(titles);
    results.UpdateScoreboard();
    s[QStringLiteral("live sections")] = Rows(FindLiveSections(main)->Cells());
    if (FastestSplitsPart* splits = FindFastestSplits(main))
        s[QStringLiteral("fastest splits")] = Rows(splits->Splits().Grid());
    StatusPanelModel& panel = main.StatusPanel();
    s[QStringLiteral("status flag")] = QStringList{panel.FlagWord()};
    for (int c = 0; c < StatusPanelModel::Columns; ++c)
        s[c < 2 ? QStringLiteral("status clock") : QStringLiteral("status totals")]
            << panel.Title(c) + QStringLiteral(": ") + panel.Value(c);
    // Each program of the test has an application title of its own, and the live one names the
    // feed families it received at the end ("(Zorvik)"): the session's part between them counts.
    QString title = main.windowTitle();
    title = title.mid(title.indexOf(QStringLiteral(" - ")));
    title.remove(QRegularExpression(QStringLiteral(" \\((Zorvik|Quenta|\\$P)(\\+(Zorvik|Quenta|\\$P))*\\)$")));
    s[QStringLiteral("title")] = QStringList{title};
    return s;
}

// Every difference in the part, as "<part> row r: want | got" lines.
QStringList Differences(const QString& part, const Screen& want, const Screen& got)
{
    const QStringList rows = want.count(part) ? want.at(part) : QStringList();
    const QStringList other = got.count(part) ? got.at(part) : QStringList();
    QStringList out;
    for (qsizetype r = 0; r < std::max(rows.size(), other.size()); ++r)
        if (rows.value(r) != other.value(r))
            out << QStringLiteral("%1 row %2:\n  want %3\n  got  %4")
                       .arg(part)
                       .arg(r)
                       .arg(rows.value(r), other.value(r));
    return out;
}

std::string Report(const QStringList& differences)
{
    return QStringLiteral("%1 differences\n").arg(differences.size()).toStdString() +
           differences.mid(0, 30).join(QLatin1Char('\n')).toStdString();
}

// A program with every part installed, on the live results tab with the live sections shown.
bool StartProgram(ProgramKit& kit)
{
    if (!kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }))
        return false;
    kit.main->resize(1400, 900);
    kit.main->pgMain->setCurrentWidget(kit.main->tabPQ);
    return true;
}

RaceFeedSettings ShortRace()
{
    RaceFeedSettings settings;
    settings.cars = 10;
    settings.hours = 0.25;
    settings.baseLapMs = 60000;
    settings.sections = 6;
    settings.lines = 9;
    settings.seed = 3;
    settings.pitEveryMinutes = 6;
    settings.yellowsPerHour = 4;
    return settings;
}

// The race played live in a program of its own: the screen at its end, the session database
// copied and the session saved as a file.
struct PlayedRace
{
    Screen End;
    QString Database;
    QString SessionFile;
};

PlayedRace PlayLive(const std::string& feed, const QString& folder)
{
    PlayedRace played;
    ProgramKit kit({QStringLiteral("-offline")});
    if (!StartProgram(kit))
        return played;
    const int lines = int(std::count(feed.begin(), feed.end(), '\n'));
    kit.FeedInChunks(feed, std::max(1, lines / 200));
    played.End = Capture(*kit.main);
    played.Database = folder + QStringLiteral("/Played_Race.abs");
    CopyDatabase(played.Database, TheSessionDatabase().Session);
    played.SessionFile = folder + QStringLiteral("/Played_Race.bin");
    if (!kit.main->SessionFiles().SaveTo(played.SessionFile))
        played.SessionFile.clear();
    return played;
}

class SessionViews : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder_ = new QTemporaryDir;
        const ViewFactories factories;
        played_ = new PlayedRace(PlayLive(GenerateRaceFeedText(ShortRace()), folder_->path()));
    }
    static void TearDownTestSuite()
    {
        delete played_;
        delete folder_;
    }

    // Brings the played race back in a fresh program and compares the parts named.
    // `columns`: columns (by their title in row 0) of every part that are left out of the comparison.
    static void ExpectSameParts(const std::function<bool(TfrmMain&)>& bringBack, const QStringList& parts,
                                const QStringList& columns = {})
    {
        const ViewFactories factories;
        ASSERT_FALSE(played_->End.empty());
        ProgramKit kit({QStringLiteral("-offline")});
        ASSERT_TRUE(StartProgram(kit));
        ASSERT_TRUE(bringBack(*kit.main));
        Screen got = Capture(*kit.main);
        Screen want = played_->End;
        for (Screen* screen : {&want, &got})
            for (auto& [part, rows] : *screen) {
                if (rows.isEmpty())
                    continue;
                const QStringList titles = rows.first().split(QLatin1Char('|'));
                for (QString& row : rows) {
                    QStringList cells = row.split(QLatin1Char('|'));
                    for (const QString& title : columns)
                        if (const qsizetype c = titles.indexOf(title); c >= 0 && c < cells.size())
                            cells[c].clear();
                    row = cells.join(QLatin1Char('|'));
                }
            }
        for (const QString& part : parts) {
            ASSERT_FALSE(played_->End.at(part).isEmpty()) << part.toStdString();
            const QStringList differences = Differences(part, want, got);
            EXPECT_TRUE(differences.isEmpty()) << Report(differences);
        }
    }

    static QTemporaryDir* folder_;
    static PlayedRace* played_;
};

QTemporaryDir* SessionViews::folder_ = nullptr;
PlayedRace* SessionViews::played_ = nullptr;

// Both ways show the results grid with both column sets, the live sections rows (a "± FLT" the
// live session measured, 0.000 at the start/finish line too, and none that it did not), the
// fastest-splits strip (its best-lap row is the best lap of the car the live overall order had
// first), the session's clock, flag word, laps to go and flag totals, and its title. Not the same
// after a restore: the projection of a lap in progress that started just after the car's fastest
// lap (see the restore's case).
TEST_F(SessionViews, RestoredFromTheDatabaseShowsTheEndOfTheLiveSession)
{
    ExpectSameParts(
        [](TfrmMain& main) {
            auto* commands = main.findChild<DatabaseCommands*>(QStringLiteral("DatabaseCommands"));
            if (!commands)
                return false;
            commands->hooks.chooseRestoreFile = [](const QString&) { return played_->Database; };
            return commands->RestoreSession();
        },
        {QStringLiteral("results R"), QStringLiteral("results Q"), QStringLiteral("live sections"),
         QStringLiteral("fastest splits"), QStringLiteral("status flag"), QStringLiteral("status clock"),
         QStringLiteral("status totals"), QStringLiteral("title")},
        // The live program projected the lap in progress at the start/finish crossing, before the
        // completed lap's message made the lap just run the car's fastest; the restore projects
        // from the fastest lap the car ended with (two cars of the race differ there).
        {QStringLiteral("Proj."), QStringLiteral("± P1")});
}

TEST_F(SessionViews, LoadedFromASessionFileShowsTheEndOfTheLiveSession)
{
    ASSERT_FALSE(played_->SessionFile.isEmpty());
    ExpectSameParts([](TfrmMain& main) { return main.SessionFiles().LoadFrom(played_->SessionFile); },
                    {QStringLiteral("results R"), QStringLiteral("results Q"), QStringLiteral("live sections"),
                     QStringLiteral("fastest splits"), QStringLiteral("status flag"), QStringLiteral("status clock"),
                     QStringLiteral("status totals"), QStringLiteral("title")});
}

} // namespace
