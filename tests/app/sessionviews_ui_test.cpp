// A session brought back each way the program offers shows what the live session showed: the
// results grid with both default column sets, the live sections rows, the fastest-splits strip,
// the session status panel and the title. A generated race is played live through the whole
// program, with the screen captured at moments along the way and at its end; its database and its
// session file are then brought back in a fresh program and compared with the end, and the replay
// remote's Go To in the live program is compared with each moment.

#include <gtest/gtest.h>

#include "app/core/replayrebuild.h"
#include "app/core/statuspanelmodel.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/replaymenu.h"
#include "feed/databasecommands.h"
#include "feed/exchange/getsessionclient.h"
#include "feed/exchange/sessionfilecommands.h"
#include "feed/feedinput.h"
#include "feed/replay/replayloop.h"
#include "grids/core/columncatalogue.h"
#include "grids/core/fastestsplits.h"
#include "grids/fastestsplitspart.h"
#include "grids/livesectionspart.h"
#include "grids/resultsgridpart.h"
#include "racefeedgen/racefeedgenerator.h"
#include "rmonitor2feed/rmonitorconverter.h"
#include "sessiondb/databasehelpers.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/timetext.h"
#include "support/feedlog.h"
#include "support/restorewait.h"
#include "support/sessionloadwait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

struct ViewFactories
{
    ~ViewFactories() { WindowSet::ClearFactories(); }
};

// What the main window shows of a session, by part: one text per grid row ("|" between cells),
// the status panel's flag word, its clock ("title: value" of Time and Elapsed) and its totals
// (To Go, Green, Yellow, Red), the title, and the IN PIT bar's list.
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

// The session's part of the main window's title: each program of the test has an application
// title of its own, and the live one names the feed families it received at the end ("(Zorvik)"):
// the part between them counts.
QString SessionTitle(const TfrmMain& main)
{
    QString title = main.windowTitle();
    title = title.mid(title.indexOf(QStringLiteral(" - ")));
    title.remove(QRegularExpression(QStringLiteral(" \\((Zorvik|Quenta|\\$P)(\\+(Zorvik|Quenta|\\$P))*\\)$")));
    return title;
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
    s[QStringLiteral("title")] = QStringList{SessionTitle(main)};
    s[QStringLiteral("in pit")] = QStringList{results.CarsInPitLabel().Line()};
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

// Every difference between the two screens in the parts named, leaving out `columns` (by their
// title in row 0) of every part.
QStringList Compare(Screen want, Screen got, const QStringList& parts, const QStringList& columns)
{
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
    QStringList out;
    for (const QString& part : parts)
        out << Differences(part, want, got);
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

// A moment of the live session: its elapsed time as the user types it into Go To, what the window
// showed then, and what it showed after Go To of the replay remote at the end of the session.
struct Moment
{
    QString Elapsed;
    Screen Live;
    Screen Replayed;
    // The cars the live program had on no lap of its own count then: a recording that begins in
    // mid-session gives each car its laps run before, and the program counts the lap a car is on
    // from the car's first lap message since (until then its crossings go on the first laps of its
    // list, which no rebuild reads back).
    QStringList OnNoLapOfItsCount;
    // The cars whose lap in progress the live program held no record of then (right after a lap
    // message, before the car's next crossing): their live sections keep, in the cells of that
    // lap, what an earlier refresh wrote there, which no rebuild of the moment knows.
    QStringList LapInProgressWithoutRecord;
    // Some car was on its first lap since the program first held it, or had completed only that
    // one: the live program files the sections of that lap under another lap of the car (lap 0 on
    // the first lap of a session, an early lap of its list on the lap a recording began in) and
    // moves them with the lap message, so the bests it offers leave them out until the car runs
    // the sections again, where the rebuilt moment counts them: the strip's optimal lap differs.
    bool OnFirstLapsSinceSeen = false;
};

// The race played live in a program of its own: the screen at moments and at its end, the session
// database copied, the session saved as a file and the feed written as a replay log.
struct PlayedRace
{
    std::vector<Moment> Moments;
    Screen End;
    QString Database;
    QString SessionFile;
    QString Log;
    // The cars whose best lap at the end was not their lap FastLap: the feed named another lap
    // its fast lap after the completed-lap message (an update without a new lap), while the best
    // lap stays the copy made at the lap.
    QStringList BestLapNotFastLap;
    // The car with the fastest lap of the session at its end.
    QString Fastest;
};

// The rows of `part` whose "Nr" cell is one of `numbers`, without their markers ("*").
void WithoutMarks(Screen& screen, const QString& part, const QStringList& numbers)
{
    QStringList& rows = screen[part];
    if (rows.isEmpty())
        return;
    const qsizetype nr = rows.first().split(QLatin1Char('|')).indexOf(QStringLiteral("Nr"));
    for (qsizetype r = 1; r < rows.size(); ++r)
        if (numbers.contains(rows.at(r).split(QLatin1Char('|')).value(nr)))
            rows[r].remove(QLatin1Char('*'));
}

// The rows of `part` whose "Nr" cell (without the flag letter) is one of `numbers`, left out.
void WithoutCars(Screen& screen, const QString& part, const QStringList& numbers)
{
    QStringList& rows = screen[part];
    if (rows.isEmpty() || numbers.isEmpty())
        return;
    const qsizetype nr = rows.first().split(QLatin1Char('|')).indexOf(QStringLiteral("Nr"));
    QStringList kept{rows.first()};
    for (const QString& row : rows.mid(1)) {
        QString number = row.split(QLatin1Char('|')).value(nr);
        if (number.endsWith(QLatin1Char('C')) || number.endsWith(QLatin1Char('K')))
            number.chop(1);
        if (!numbers.contains(number))
            kept << row;
    }
    rows = kept;
}

// The section cells (those after "Rolling") of the rows of `part` whose "Nr" cell is one of
// `numbers`, left out.
void WithoutSectionCells(Screen& screen, const QString& part, const QStringList& numbers)
{
    QStringList& rows = screen[part];
    if (rows.isEmpty() || numbers.isEmpty())
        return;
    const QStringList titles = rows.first().split(QLatin1Char('|'));
    const qsizetype nr = titles.indexOf(QStringLiteral("Nr"));
    const qsizetype rolling = titles.indexOf(QStringLiteral("Rolling"));
    for (qsizetype r = 1; r < rows.size(); ++r) {
        QString& row = rows[r];
        QStringList cells = row.split(QLatin1Char('|'));
        QString number = cells.value(nr);
        if (number.endsWith(QLatin1Char('C')) || number.endsWith(QLatin1Char('K')))
            number.chop(1);
        if (!numbers.contains(number))
            continue;
        for (qsizetype c = rolling + 1; c < cells.size(); ++c)
            cells[c].clear();
        row = cells.join(QLatin1Char('|'));
    }
}

// A feed line's fields (split at the byte 0xA6) and the elapsed time (ms) a heartbeat, a crossing
// or a completed lap carries; -1 for other lines and for a completed lap's later update.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (size_t at = 0;;) {
        const size_t end = line.find('\xA6', at);
        fields.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos)
            return fields;
        at = end + 1;
    }
}

int64_t ElapsedOfLine(std::string_view line)
{
    const std::vector<std::string_view> f = Fields(line);
    const bool beat = f[0] == "$H";
    if (!(beat || f[0] == "$L" || (f[0] == "$C" && f.size() > 1 && f[1].empty())))
        return -1;
    const std::string_view hex = f.size() > (beat ? 6u : 8u) ? f[beat ? 6 : 8] : std::string_view();
    int64_t value = 0;
    for (const char c : hex) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return hex.empty() ? -1 : value;
}

// Where the feed is cut for `count` moments, one from each of `count` equal shares of the feed
// between `from` and `to` (byte offsets) on: after a heartbeat (the session's clock then stands at
// its time T) and after the crossings and completed laps of times before T that the feed sends
// after it, up to the first of a time from T on. A heartbeat is taken only when no crossing or lap
// of a time before T follows that point before the next heartbeat, so the moment holds what
// happened before T and nothing after it.
std::vector<size_t> MomentCuts(const std::string& feed, int count, size_t from, size_t to)
{
    const auto lineEnd = [&](size_t at) {
        const size_t end = feed.find("\r\n", at);
        return end == std::string::npos ? feed.size() : end + 2;
    };
    const auto line = [&](size_t at) { return std::string_view(feed).substr(at, lineEnd(at) - at); };
    std::vector<size_t> cuts;
    for (int i = 1; i <= count; ++i) {
        size_t beat = feed.find("\r\n$H", from + (to - from) * size_t(i) / size_t(count + 1));
        size_t chosen = std::string::npos;
        for (int tries = 0; beat != std::string::npos && tries < 60 && chosen == std::string::npos; ++tries) {
            const size_t start = beat + 2;
            const int64_t t = ElapsedOfLine(line(start));
            size_t cut = lineEnd(start);
            while (cut < feed.size() && !line(cut).starts_with("$H")) {
                const int64_t elapsed = ElapsedOfLine(line(cut));
                if (elapsed >= t)
                    break;
                cut = lineEnd(cut);
            }
            bool clean = true;
            for (size_t at = cut; at < feed.size() && !line(at).starts_with("$H"); at = lineEnd(at))
                if (const int64_t elapsed = ElapsedOfLine(line(at)); elapsed >= 0 && elapsed < t)
                    clean = false;
            if (clean && cut < feed.size())
                chosen = cut;
            beat = feed.find("\r\n$H", start);
        }
        if (chosen == std::string::npos)
            break;
        if (!cuts.empty() && chosen <= cuts.back())
            continue;
        cuts.push_back(chosen);
    }
    return cuts;
}

// The moments of the played feed: two on the way to the session's first completed lap (after its
// first heartbeat, before any car completed a lap since: the cars' first laps, or the first laps
// of a recording that begins in mid-session), then ten over the whole feed.
std::vector<size_t> MomentCuts(const std::string& feed)
{
    const size_t firstBeat = feed.find("\r\n$H");
    size_t firstLap = firstBeat;
    while (firstLap != std::string::npos) {
        firstLap = feed.find("\r\n$C", firstLap + 2);
        if (firstLap == std::string::npos || Fields(std::string_view(feed).substr(firstLap + 2, 8)).at(1).empty())
            break;
    }
    std::vector<size_t> cuts;
    if (firstBeat != std::string::npos && firstLap != std::string::npos)
        cuts = MomentCuts(feed, 2, firstBeat, firstLap);
    for (const size_t cut : MomentCuts(feed, 10, 0, feed.size()))
        if (cuts.empty() || cut > cuts.back())
            cuts.push_back(cut);
    return cuts;
}

// The screen after Go To `elapsed` of the replay remote, with the flag word's mark of a replayed
// moment ("[REPLAY] ") taken off (or "(not marked as replayed)" added where it is missing); an
// empty screen where the rebuild did not show the moment.
Screen GoTo(ReplayRebuild& rebuild, TfrmMain& main, const QString& elapsed)
{
    ReplayRequest goTo;
    goTo.Sender = ReplaySender::GoTo;
    goTo.GoToText = elapsed;
    goTo.Maximum = 1000;
    if (rebuild.SetReplayElapsedTime(goTo).Result != ReplayOutcome::Kind::Rebuilt)
        return {};
    Screen replayed = Capture(main);
    QStringList& flag = replayed[QStringLiteral("status flag")];
    if (!flag.isEmpty() && flag.first().startsWith(QStringLiteral("[REPLAY] ")))
        flag.first().remove(0, 9);
    else
        flag.append(QStringLiteral("(not marked as replayed)"));
    return replayed;
}

PlayedRace PlayLive(const std::string& feed, const QString& folder)
{
    PlayedRace played;
    played.Log = folder + QStringLiteral("/Played_Race.log");
    if (QFile log(played.Log);
        !log.open(QIODevice::WriteOnly) || log.write(feed.data(), qint64(feed.size())) != qint64(feed.size()))
        played.Log.clear();
    ProgramKit kit({QStringLiteral("-offline")});
    if (!StartProgram(kit))
        return played;
    const int chunk = std::max(1, int(std::count(feed.begin(), feed.end(), '\n')) / 200);
    // The laps each car had when the program first held it.
    std::map<QString, int32_t> lapsWhenSeen;
    const auto noteCars = [&] {
        for (const TCompetitorInfo& car : kit.main->Model().CompetitorList)
            lapsWhenSeen.try_emplace(car.Number, car.Laps);
    };
    size_t at = 0;
    for (const size_t cut : MomentCuts(feed)) {
        kit.FeedInChunks(feed.substr(at, cut - at), chunk, noteCars);
        at = cut;
        Moment moment;
        moment.Elapsed = FormatSeconds(kit.main->Model().CurrentSession.ElapsedSeconds, true, 3);
        moment.Live = Capture(*kit.main);
        for (const TCompetitorInfo& car : kit.main->Model().CompetitorList)
            if (car.Laps > 0 && car.CurrentLapIndex != car.Laps + 1)
                moment.OnNoLapOfItsCount << car.Number;
            else if (car.Laps > 0 && car.Laps + 1 >= car.LapTimes.size())
                moment.LapInProgressWithoutRecord << car.Number;
        for (const TCompetitorInfo& car : kit.main->Model().CompetitorList)
            if (const auto seen = lapsWhenSeen.find(car.Number);
                seen != lapsWhenSeen.end() && car.Laps <= seen->second + 1)
                moment.OnFirstLapsSinceSeen = true;
        played.Moments.push_back(std::move(moment));
    }
    kit.FeedInChunks(feed.substr(at), chunk);
    played.End = Capture(*kit.main);
    for (const TCompetitorInfo& car : kit.main->Model().CompetitorList)
        if (const int32_t fastLap = car.FastLap > 0 && car.FastLap < car.LapTimes.size() ? car.FastLap : -1;
            car.BestLap.Lap != (fastLap < 0 ? 0 : car.LapTimes.at(fastLap).Lap))
            played.BestLapNotFastLap << car.Number;
    int64_t fastest = 0;
    for (const TCompetitorInfo& car : kit.main->Model().CompetitorList)
        if (car.FastTime > 0 && (fastest == 0 || car.FastTime < fastest)) {
            fastest = car.FastTime;
            played.Fastest = car.Number;
        }
    played.Database = folder + QStringLiteral("/Played_Race.abs");
    CopyDatabase(played.Database, TheSessionDatabase().Session);
    played.SessionFile = folder + QStringLiteral("/Played_Race.bin");
    if (!kit.main->SessionFiles().SaveTo(played.SessionFile))
        played.SessionFile.clear();
    // The replay remote looks back into the live model: Go To each moment's elapsed time.
    ReplayRebuild rebuild(kit.main->Model(), kit.main->Input().InputLock);
    for (Moment& moment : played.Moments) {
        moment.Replayed = GoTo(rebuild, *kit.main, moment.Elapsed);
    }
    rebuild.GoLive();
    return played;
}

// The feeds played: a generated race, the bundled sample and a recording of a timing system that
// speaks another protocol (converted to feed lines as the program's converter does).
enum class PlayedFeed { Generated, Sample, Recording };

std::string FeedText(PlayedFeed feed)
{
    switch (feed) {
    case PlayedFeed::Generated:
        return GenerateRaceFeedText(ShortRace());
    case PlayedFeed::Sample:
        return ReadFileBytes(CORVALO_TEST_DATA "/../../samples/cota-sample.log");
    case PlayedFeed::Recording: {
        RMonitorConversionReport report;
        return ConvertRMonitorRecording(ReadRMonitorRecording(ReadFileBytes(CORVALO_TEST_DATA "/rmonitor/TestGap.txt")),
                                        {}, report);
    }
    }
    return {};
}

// Each feed is played live once for all the tests that look at it.
PlayedRace& PlayedOnce(PlayedFeed feed)
{
    static QTemporaryDir folder;
    static std::map<PlayedFeed, std::unique_ptr<PlayedRace>> played;
    std::unique_ptr<PlayedRace>& race = played[feed];
    if (!race) {
        const ViewFactories factories;
        const QString place = folder.path() + QStringLiteral("/feed") + QString::number(int(feed));
        QDir().mkpath(place);
        race = std::make_unique<PlayedRace>(PlayLive(FeedText(feed), place));
    }
    return *race;
}

// The results grids' and the live sections' rows by car: the title row, then the rows of the cars
// `shown` gives a row (all when it is none) in the order of their numbers.
Screen ByCar(Screen screen, const Screen* shown = nullptr)
{
    for (const char* part : {"results R", "results Q", "live sections"}) {
        QStringList& rows = screen[QLatin1String(part)];
        if (rows.isEmpty())
            continue;
        const qsizetype nr = rows.first().split(QLatin1Char('|')).indexOf(QStringLiteral("Nr"));
        const auto car = [nr](const QString& row) { return row.split(QLatin1Char('|')).value(nr); };
        QStringList numbers;
        for (const QString& row : shown ? shown->at(QLatin1String(part)) : rows)
            numbers << car(row);
        QStringList cars;
        for (const QString& row : rows.mid(1))
            if (!car(row).isEmpty() && numbers.contains(car(row)))
                cars << row;
        std::sort(cars.begin(), cars.end(), [&](const QString& a, const QString& b) { return car(a) < car(b); });
        rows = QStringList{rows.first()} + cars;
    }
    return screen;
}

class SessionViewsBase : public ::testing::Test
{
protected:
    // Brings the played race back in a fresh program and compares the parts named, once in a
    // program keeping times in milliseconds and once in one set to "use 0.1ms" (which holds only
    // until the first message: the session keeps the unit it was recorded with).
    // `columns`: columns (by their title in row 0) of every part that are left out of the comparison.
    // `leaveOut`: changes both screens before they are compared (cells left out of the comparison).
    static void ExpectSameParts(const std::function<bool(TfrmMain&)>& bringBack, const QStringList& parts,
                                const QStringList& columns = {}, const std::function<void(Screen&)>& leaveOut = {})
    {
        const ViewFactories factories;
        ASSERT_FALSE(played_->End.empty());
        for (const QString& part : parts)
            ASSERT_FALSE(played_->End.at(part).isEmpty()) << part.toStdString();
        for (const bool tenthMs : {false, true}) {
            SCOPED_TRACE(tenthMs ? "use 0.1ms" : "milliseconds");
            ProgramKit kit({QStringLiteral("-offline")});
            kit.WriteSettings(QStringLiteral("Tallyrig"), QStringLiteral("use 0.1ms"),
                              tenthMs ? QStringLiteral("1") : QStringLiteral("0"));
            ASSERT_TRUE(StartProgram(kit));
            ASSERT_EQ(kit.main->Model().CurrentSession.TimeDivisor, tenthMs ? 10 : 1);
            ASSERT_TRUE(bringBack(*kit.main));
            Screen want = played_->End;
            Screen got = Capture(*kit.main);
            if (leaveOut) {
                leaveOut(want);
                leaveOut(got);
            }
            const QStringList differences = Compare(want, got, parts, columns);
            EXPECT_TRUE(differences.isEmpty()) << Report(differences);
        }
    }

    // The personal-best marks of the live sections rows of the cars whose best lap was not their
    // lap FastLap: a section's "*" compares it with the car's best lap, which the live program
    // copied when the completed-lap message named the lap its fast lap. A later update of the
    // feed named another lap (one the recording does not hold) without a new lap; the database
    // and the file hold that FastLap, and a restored or loaded car's best lap is a copy of it.
    static void LeaveOutBestLapMarks(Screen& screen)
    {
        WithoutMarks(screen, QStringLiteral("live sections"), played_->BestLapNotFastLap);
    }

    // Restore Session of the played race's database, `times` times over.
    static bool RestoreThePlayedDatabase(TfrmMain& main, int times)
    {
        auto* commands = main.findChild<DatabaseCommands*>(QStringLiteral("DatabaseCommands"));
        if (!commands)
            return false;
        commands->hooks.chooseRestoreFile = [](const QString&) { return played_->Database; };
        for (int i = 0; i < times; ++i)
            if (!WaitForRestore(*commands, commands->RestoreSession()))
                return false;
        return true;
    }

    // File > Get Session, the server's address and port typed in, from a relay server of another
    // program that answers the request with the played session's file.
    static bool GetThePlayedSession(TfrmMain& main)
    {
        QFile file(played_->SessionFile);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray session = file.readAll();
        QTcpServer relay;
        if (!relay.listen(QHostAddress(QHostAddress::LocalHost), 0))
            return false;
        QObject::connect(&relay, &QTcpServer::newConnection, &relay, [&relay, session] {
            QTcpSocket* peer = relay.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, session] {
                if (!peer->readAll().contains("$GETSESSION"))
                    return;
                peer->write("SIZE:" + QByteArray::number(session.size()) + "\r\n");
                peer->write(session);
                peer->write("\r\nTRANSFER COMPLETE.\r\n");
            });
        });
        ScriptedDialogs typed;
        typed.inputs = {QStringLiteral("127.0.0.1"), QString::number(relay.serverPort())};
        const ScopedDialogHandlers user(typed.Handlers());
        std::optional<bool> loaded;
        QObject::connect(&main.SessionClient(), &GetSessionClient::finished, &relay,
                         [&loaded](bool done) { loaded = done; });
        QAction* item = main.findChild<QAction*>(QStringLiteral("mnuGetSession"));
        if (!item)
            return false;
        item->trigger();
        QDeadlineTimer deadline(std::chrono::minutes(5));
        while (!loaded && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return loaded.value_or(false);
    }

    // The differences between a moment as the live window showed it and `replayedScreen`, the same
    // moment brought back by Go To, in every part of the main window; what a rebuild cannot know
    // is left out (see each case).
    static QStringList MomentDifferences(const Moment& moment, const Screen& replayedScreen, PlayedFeed feed)
    {
        const bool recorded = feed != PlayedFeed::Generated;
        const QStringList parts = {QStringLiteral("results R"),     QStringLiteral("results Q"),
                                   QStringLiteral("live sections"), QStringLiteral("fastest splits"),
                                   QStringLiteral("status flag"),   QStringLiteral("status clock"),
                                   QStringLiteral("status totals"), QStringLiteral("title")};
        // Not the same as live, by the rebuild's rule: the places are the running order recounted
        // over the cars cut back to the moment (by laps, then elapsed time) and the class places
        // are numbered in it, where the live window showed the place each car's last lap message
        // gave it, which can stand behind other cars' later laps (two cars on one place).
        QStringList columns = {QStringLiteral("P"), QStringLiteral("PIC")};
        // For the recorded feeds also, which begin with cars that ran laps before: a car the
        // program has not yet seen cross a line stays "IN PIT" live (the feed's "Active" does not
        // change that start status) and shows it as its gap and difference, where the rebuilt car
        // running on its laps is "Active"; and a fastest lap the feed gave before the recording
        // began, which a later lap beat, is held by no lap record for the rebuild to find. The
        // projected lap of a car on its first laps since the recording began (and the deltas made
        // of it): the live car projected from laps it had seen only in part (4:38.412 for a car of
        // 2:30 laps), the rebuilt car from the crossings and laps its records hold by then, or
        // none where they measure nothing; later on, the cars the live window kept "IN PIT".
        if (recorded)
            columns << QStringLiteral("Status") << QStringLiteral("Gap") << QStringLiteral("Diff")
                    << QStringLiteral("FastTime") << QStringLiteral("FL") << QStringLiteral("Proj.")
                    << QStringLiteral("± FLT") << QStringLiteral("± P1");
        // The live grid can leave a row empty for a moment while a car is in the pit lane (a fault
        // of the live grid, seen at some moments): the cars it shows are compared.
        Screen replayed = ByCar(replayedScreen, &moment.Live);
        Screen live = ByCar(moment.Live);
        // The recordings' first heartbeat gives a time of day two seconds on from the session's
        // start plus its elapsed time, which the later ones keep: the rebuilt moment's time of day
        // is the session's start time plus the target.
        if (recorded && &moment == &played_->Moments.front())
            for (Screen* screen : {&live, &replayed})
                (*screen)[QStringLiteral("status clock")].removeIf(
                    [](const QString& row) { return row.startsWith(QStringLiteral("Time: ")); });
        // The live sections of the cars the live program had on no lap of its own count (a
        // recording's cars before their first lap message since it began), and the projected
        // places, which count those cars too.
        if (!moment.OnNoLapOfItsCount.isEmpty()) {
            columns << QStringLiteral("P+");
            for (Screen* screen : {&live, &replayed})
                WithoutCars(*screen, QStringLiteral("live sections"), moment.OnNoLapOfItsCount);
        }
        for (Screen* screen : {&live, &replayed}) {
            WithoutSectionCells(*screen, QStringLiteral("live sections"), moment.LapInProgressWithoutRecord);
            QStringList& strip = (*screen)[QStringLiteral("fastest splits")];
            // (The best-lap row is the session's best sections as well where no car is P1.)
            if (moment.OnFirstLapsSinceSeen)
                for (int row : {1, 4, 5})
                    if (strip.size() > row)
                        strip[row].clear();
            // The recordings' lap messages name fast laps run before the recording began, which no
            // lap record holds, and a car's best lap follows what the latest message named: the
            // best-lap marks of the live sections and the strip's best-lap rows.
            if (recorded) {
                (*screen)[QStringLiteral("live sections")].replaceInStrings(QStringLiteral("*"), QString());
                for (int row : {4, 5})
                    if (strip.size() > row)
                        strip[row].clear();
            }
        }
        QStringList differences;
        for (const QString& difference : Compare(live, replayed, parts, columns))
            differences << moment.Elapsed + QStringLiteral(" ") + difference;
        return differences;
    }

    static PlayedRace* played_;
};

PlayedRace* SessionViewsBase::played_ = nullptr;

class SessionViews : public SessionViewsBase, public ::testing::WithParamInterface<PlayedFeed>
{
protected:
    void SetUp() override { played_ = &PlayedOnce(GetParam()); }

    // The session file brought back by `bringBack` (Load Session, Get Session) shows the end of the
    // live session, its IN PIT bar too: each car's status and last line travel in the file, and the
    // cars in the pit lane stand in the order the live program listed them.
    static void ExpectTheSessionFileShowsTheEnd(const std::function<bool(TfrmMain&)>& bringBack, PlayedFeed feed)
    {
        QStringList parts = {
            QStringLiteral("results R"),      QStringLiteral("results Q"),   QStringLiteral("live sections"),
            QStringLiteral("fastest splits"), QStringLiteral("status flag"), QStringLiteral("status clock"),
            QStringLiteral("status totals"),  QStringLiteral("title"),       QStringLiteral("in pit")};
        QStringList notHeld;
        if (feed != PlayedFeed::Generated) {
            // Left out of the recorded feeds' comparison, as the file holds them: the marks of
            // "Proj.". The feed took a car's fast lap back with a later message for the same lap; the
            // live class best kept the time it had (a class's best lap time only ever improves) and
            // the live car the lap it had made its best lap. The file holds no class table, and the
            // car's fast lap as the feed left it: the load makes each class's best from its cars' fast
            // times and each car's best lap from its fast lap ("**" where the live grid showed "*" or
            // no mark).
            notHeld << QStringLiteral("Proj.");
        }
        // The strip's best-lap row is the best lap of the car with the best time in both: the live
        // program's overall order of the recorded feeds stayed empty, the loaded one is counted from
        // the feed's overall best times (the session's best for every car).
        ExpectSameParts(bringBack, parts, notHeld, LeaveOutBestLapMarks);
    }
};

INSTANTIATE_TEST_SUITE_P(Feeds, SessionViews,
                         ::testing::Values(PlayedFeed::Generated, PlayedFeed::Sample, PlayedFeed::Recording),
                         [](const ::testing::TestParamInfo<PlayedFeed>& info) {
                             return std::string(info.param == PlayedFeed::Generated ? "GeneratedRace"
                                                : info.param == PlayedFeed::Sample  ? "BundledSample"
                                                                                    : "ConvertedRecording");
                         });

class SessionViewsOfTheGeneratedRace : public SessionViewsBase
{
protected:
    void SetUp() override { played_ = &PlayedOnce(PlayedFeed::Generated); }
};

// Both ways show the results grid with both column sets, the live sections rows (a "± FLT" the
// live session measured, 0.000 at the start/finish line too, and none that it did not), the
// fastest-splits strip (its best-lap row is the best lap of the car with the best time), the
// session's clock, flag word, laps
// to go and flag totals, and its title. What the database or the file does not hold as the live
// session showed it is left out (see each case).
TEST_P(SessionViews, RestoredFromTheDatabaseShowsTheEndOfTheLiveSession)
{
    // The sample's cars that never crossed a line in the recording stand "IN PIT" as the live
    // program held them (the feed calls them "Active"), and the running cars show the gap texts
    // of their last lap and the gap on track of their last measured crossing, as live.
    // Left out of the recorded feeds' comparison, as the database holds them: the "*" mark of
    // "Proj.", which compares the projection with the car's best lap, which the restore takes from
    // the fast lap that the result row names. The feed took a car's fast lap back with a later
    // message for the same lap (naming an earlier, slower lap again); the live car kept the lap it
    // had made its best lap.
    QStringList notHeld;
    QStringList parts = {
        QStringLiteral("results R"),      QStringLiteral("results Q"),   QStringLiteral("live sections"),
        QStringLiteral("fastest splits"), QStringLiteral("status flag"), QStringLiteral("status clock"),
        QStringLiteral("status totals"),  QStringLiteral("title"),       QStringLiteral("in pit")};
    if (GetParam() != PlayedFeed::Generated)
        notHeld << QStringLiteral("Proj.");
    ExpectSameParts([](TfrmMain& main) { return RestoreThePlayedDatabase(main, 1); }, parts, notHeld,
                    LeaveOutBestLapMarks);
}

// A second Restore of the same database over the first shows what the first showed: the live
// sections keep their section columns and "Rolling".
TEST_P(SessionViews, RestoredTwiceShowsTheEndOfTheLiveSessionAsOnce)
{
    QStringList notHeld;
    if (GetParam() != PlayedFeed::Generated)
        notHeld << QStringLiteral("Proj."); // as for one restore
    ExpectSameParts([](TfrmMain& main) { return RestoreThePlayedDatabase(main, 2); },
                    {QStringLiteral("results R"), QStringLiteral("live sections"), QStringLiteral("fastest splits")},
                    notHeld, LeaveOutBestLapMarks);
}

TEST_P(SessionViews, LoadedFromASessionFileShowsTheEndOfTheLiveSession)
{
    ASSERT_FALSE(played_->SessionFile.isEmpty());
    ExpectTheSessionFileShowsTheEnd(
        [](TfrmMain& main) { return LoadSessionAndWait(main.SessionFiles(), played_->SessionFile); }, GetParam());
}

// File > Get Session from the relay server of another program that serves the played session.
TEST_P(SessionViews, FetchedWithGetSessionShowsTheEndOfTheLiveSession)
{
    ASSERT_FALSE(played_->SessionFile.isEmpty());
    ExpectTheSessionFileShowsTheEnd([](TfrmMain& main) { return GetThePlayedSession(main); }, GetParam());
}

// The strip's best-lap row at the end of the live session names the car with the fastest lap of
// the session and shows its best lap, whether or not the feed's run gave the program an overall
// order.
TEST_P(SessionViews, TheStripsBestLapRowIsTheBestLapOfTheCarWithTheFastestLap)
{
    ASSERT_FALSE(played_->Fastest.isEmpty());
    const QStringList strip = played_->End.at(QStringLiteral("fastest splits"));
    ASSERT_GT(strip.size(), 4);
    const QStringList titles = strip.first().split(QLatin1Char('|'));
    const QStringList row = strip.at(4).split(QLatin1Char('|'));
    EXPECT_EQ(row.value(titles.indexOf(QStringLiteral("Nr"))), played_->Fastest) << strip.at(4).toStdString();
    EXPECT_NE(row.value(titles.indexOf(QStringLiteral("Name"))), QStringLiteral("BEST LAP"));
}

// Go To of the replay remote, at the end of the session, shows each moment as the live window
// showed it then: the session's clock, flag word, laps to go and flag totals, the title, and each
// car's laps, lap times, gaps, differences, laps since its stop, class, fast lap, driver, pit stops
// and status, the live sections rows (names, gaps, projections and the sections run by then) and
// the fastest-splits strip, from the cars' first lap on. Compared by car: what a rebuild cannot
// know is left out (see MomentDifferences).
TEST_P(SessionViews, ReplayGoToShowsWhatTheLiveSessionShowedAtThatMoment)
{
    ASSERT_GE(played_->Moments.size(), 5u);
    QStringList differences;
    for (const Moment& moment : played_->Moments) {
        ASSERT_FALSE(moment.Replayed.empty()) << moment.Elapsed.toStdString();
        differences << MomentDifferences(moment, moment.Replayed, GetParam());
    }
    EXPECT_TRUE(differences.isEmpty()) << Report(differences);
}

// Go To of the replay remote over the session loaded from the session file in a fresh program shows
// each moment as the live window showed it, as the live program's Go To does: every part of the
// main window follows the replayed moment.
TEST_P(SessionViews, ReplayGoToOverALoadedSessionShowsWhatTheLiveSessionShowedAtThatMoment)
{
    ASSERT_GE(played_->Moments.size(), 5u);
    ASSERT_FALSE(played_->SessionFile.isEmpty());
    const ViewFactories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    ASSERT_TRUE(StartProgram(kit));
    ASSERT_TRUE(LoadSessionAndWait(kit.main->SessionFiles(), played_->SessionFile));
    Capture(*kit.main);
    ReplayRebuild rebuild(kit.main->Model(), kit.main->Input().InputLock);
    QStringList differences;
    for (const Moment& moment : played_->Moments)
        differences << MomentDifferences(moment, GoTo(rebuild, *kit.main, moment.Elapsed), GetParam());
    EXPECT_TRUE(differences.isEmpty()) << Report(differences);
}
// Jump To of a log replay, in a fresh program, to each moment in turn: the jump skips what lies
// before the point but the session clock with the heartbeats' flag and laps to go, and the run's
// information, so the window shows the moment's clock, flag word and totals and the run's name and
// code in the title. Not the venue, which comes with the track message, nor the live sections: laps,
// crossings and section times of the skipped part are lost ("Jump To ignores any data skipped"),
// but for each car's last standing.
TEST_P(SessionViews, ReplayJumpToShowsTheClockFlagAndRunOfTheMoment)
{
    ASSERT_GE(played_->Moments.size(), 5u);
    ASSERT_FALSE(played_->Log.isEmpty());
    const ViewFactories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    ASSERT_TRUE(StartProgram(kit));
    auto* replay = kit.main->findChild<ReplayLoop*>();
    ASSERT_NE(replay, nullptr);
    ASSERT_EQ(replay->LoadFile(played_->Log), ReplayLoop::LoadResult::Loaded);
    QStringList parts = {QStringLiteral("status flag"), QStringLiteral("status clock"),
                         QStringLiteral("status totals")};
    QStringList differences;
    for (const Moment& moment : played_->Moments) {
        // An elapsed time is typed with a colon ("0:21.000"); a bare number is a lap.
        replay->JumpTo(moment.Elapsed.contains(QLatin1Char(':')) ? moment.Elapsed
                                                                 : QStringLiteral("0:") + moment.Elapsed);
        const Screen jumped = Capture(*kit.main);
        for (const QString& difference : Compare(moment.Live, jumped, parts, {}))
            differences << moment.Elapsed + QStringLiteral(" ") + difference;
        // Without the venue the title is " - " and the run.
        const QString shown = jumped.at(QStringLiteral("title")).value(0);
        const QString run = shown.startsWith(QLatin1String(" - ")) ? shown.mid(3).trimmed() : QString();
        const QString live = moment.Live.at(QStringLiteral("title")).value(0);
        if (run.isEmpty() || !live.endsWith(QLatin1Char(' ') + run))
            differences << moment.Elapsed + QStringLiteral(" title: want ") + live + QStringLiteral(", got ") +
                               jumped.at(QStringLiteral("title")).value(0);
    }
    EXPECT_TRUE(differences.isEmpty()) << Report(differences);
}

// What the feed says of the moment `target` (ms) of the cars' first lap: each car's last timing line
// crossed before it (its index in the timeline layout) and when, and the sections each car had run
// (crossed the start line and then the end line).
struct FirstLapCrossings
{
    std::map<QString, std::pair<int, int64_t>> LastLine; // car: line index, elapsed
    std::map<QString, QStringList> SectionsRun;          // car: section names
};

FirstLapCrossings CrossingsBefore(const std::string& feed, int64_t target)
{
    FirstLapCrossings result;
    QStringList lines;                                                    // timing lines in layout order
    std::map<QString, std::vector<std::pair<QString, QString>>> endingAt; // line: sections ending there, their start
    std::map<QString, QStringList> crossed;                               // car: the lines it crossed
    size_t at = 0;
    while (at < feed.size()) {
        const size_t end = feed.find("\r\n", at);
        const std::string_view line =
            std::string_view(feed).substr(at, (end == std::string::npos ? feed.size() : end) - at);
        at = end == std::string::npos ? feed.size() : end + 2;
        const std::vector<std::string_view> f = Fields(line);
        const auto text = [&](size_t i) { return i < f.size() ? QString::fromLatin1(f[i]) : QString(); };
        if (f[0] == "$U") {
            for (size_t i = 8; i + 2 < f.size(); i += 3)
                lines << text(i).remove(QLatin1Char('*'));
        } else if (f[0] == "$T") {
            for (size_t i = 8; i + 3 < f.size(); i += 4)
                endingAt[text(i + 3)].emplace_back(text(i), text(i + 2));
        } else if (f[0] == "$L") {
            const int64_t elapsed = ElapsedOfLine(line);
            if (elapsed < 0 || elapsed >= target)
                continue;
            const QString number = text(4);
            const int index = int(lines.indexOf(text(6)));
            result.LastLine[number] = {index, elapsed};
            for (const auto& [section, start] : endingAt[text(6)])
                if (crossed[number].contains(start))
                    result.SectionsRun[number] << section;
            crossed[number] << text(6);
        }
    }
    return result;
}

// Go To before any car completed a lap (the cars on their first lap of the generated race): the
// results grid lists the cars in the order they crossed the lines by then (the farther line ahead,
// at one line the earlier crossing ahead), with no gap, difference or lap time, and no end-of-race
// figure; the live sections show the sections each car had run and no projected lap.
TEST_F(SessionViewsOfTheGeneratedRace, GoToBeforeTheFirstLapShowsTheCrossingOrderOfTheMomentAndWhatWasRunByThen)
{
    const std::string feed = FeedText(PlayedFeed::Generated);
    int early = 0;
    for (const Moment& moment : played_->Moments) {
        const std::optional<double> seconds = ReadTimeText(moment.Elapsed);
        ASSERT_TRUE(seconds);
        const FirstLapCrossings crossings = CrossingsBefore(feed, int64_t(*seconds * 1000));
        QStringList rows = moment.Replayed.at(QStringLiteral("results R"));
        const QStringList titles = rows.takeFirst().split(QLatin1Char('|'));
        if (rows.isEmpty() || rows.first().split(QLatin1Char('|')).value(titles.indexOf(QStringLiteral("Laps"))) != "0")
            continue; // a car has completed a lap
        ++early;
        SCOPED_TRACE(moment.Elapsed.toStdString());
        std::vector<std::pair<QString, std::pair<int, int64_t>>> expected(crossings.LastLine.begin(),
                                                                          crossings.LastLine.end());
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            return a.second.first != b.second.first ? a.second.first > b.second.first
                                                    : a.second.second < b.second.second;
        });
        QStringList order, shown;
        for (const auto& [number, line] : expected)
            order << number;
        for (const QString& row : rows) {
            const QStringList cells = row.split(QLatin1Char('|'));
            if (cells.value(titles.indexOf(QStringLiteral("Nr"))).isEmpty())
                continue;
            shown << cells.value(titles.indexOf(QStringLiteral("Nr")));
            for (const char* column : {"Gap", "Diff"})
                EXPECT_EQ(cells.value(titles.indexOf(QLatin1String(column))), QString()) << row.toStdString();
        }
        EXPECT_EQ(shown, order);

        QStringList live = moment.Replayed.at(QStringLiteral("live sections"));
        const QStringList liveTitles = live.takeFirst().split(QLatin1Char('|'));
        ASSERT_EQ(live.size(), order.size());
        for (const QString& row : live) {
            const QStringList cells = row.split(QLatin1Char('|'));
            const QString number = cells.value(liveTitles.indexOf(QStringLiteral("Nr")));
            EXPECT_TRUE(QStringList({QString(), QStringLiteral("Out Lap")})
                            .contains(cells.value(liveTitles.indexOf(QStringLiteral("Proj.")))))
                << row.toStdString();
            for (const char* section : {"S1", "S2", "S3"})
                EXPECT_EQ(!cells.value(liveTitles.indexOf(QLatin1String(section))).isEmpty(),
                          crossings.SectionsRun.count(number) &&
                              crossings.SectionsRun.at(number).contains(QLatin1String(section)))
                    << section << " " << row.toStdString();
        }
    }
    EXPECT_EQ(early, 2);
}

// Replay > Load File of another recording (the bundled sample) while the played race is shown, then
// Jump To: the sample's run starts a new session (the question answered Yes), so no car of the race
// stays in the results grid, also after Close File.
TEST_F(SessionViewsOfTheGeneratedRace, AJumpIntoAnotherRecordingLeavesNoneOfTheShownSessionInTheGrids)
{
    ASSERT_FALSE(played_->Log.isEmpty());
    const ViewFactories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    ASSERT_TRUE(StartProgram(kit));
    QFile log(played_->Log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    kit.FeedInChunks(log.readAll().toStdString(), 500);
    const qsizetype raceRows = Capture(*kit.main).at(QStringLiteral("results R")).size();
    ASSERT_GT(raceRows, 5);

    auto* replay = kit.main->findChild<ReplayLoop*>();
    ASSERT_NE(replay, nullptr);
    const QString sample = QStringLiteral(CORVALO_TEST_DATA) + QStringLiteral("/../../samples/cota-sample.log");
    ASSERT_EQ(replay->LoadFile(sample), ReplayLoop::LoadResult::Loaded);
    kit.dialogs.answers = {DialogButton::Yes};
    replay->JumpTo(QStringLiteral("0:00:30"));
    EXPECT_EQ(kit.dialogs.questions,
              QStringList{QStringLiteral("New Session Starting (R72), okay to clear previous session (RACE)?")});
    QStringList sampleCars;
    for (const auto& car : kit.main->Model().CompetitorList)
        sampleCars << car.Number;
    // None of the race's cars is in the model, nor a row of them in the grid.
    QFile sampleFile(sample);
    ASSERT_TRUE(sampleFile.open(QIODevice::ReadOnly));
    const QByteArray sampleText = sampleFile.readAll();
    for (const QString& number : sampleCars)
        EXPECT_TRUE(sampleText.contains(QByteArray("\xA6") + number.toLatin1() + "\xA6")) << number.toStdString();
    const auto raceRowsShown = [&] {
        const QStringList rows = Capture(*kit.main).at(QStringLiteral("results R"));
        const qsizetype nr = rows.first().split(QLatin1Char('|')).indexOf(QStringLiteral("Nr"));
        QStringList foreign;
        for (const QString& row : rows.mid(1)) {
            const QString number = row.split(QLatin1Char('|')).value(nr);
            if (!number.isEmpty() && !sampleCars.contains(number))
                foreign << row;
        }
        return foreign;
    };
    EXPECT_EQ(raceRowsShown(), QStringList{});
    replay->CloseFile();
    EXPECT_EQ(raceRowsShown(), QStringList{});
}

// Lets the event loop run until the replay of `main` has played its file to the end and every line
// it handed on is decoded: a fast replay leaves the lines of a batch it could not decode to the
// input tick. False when that did not happen within five minutes, a bound that only keeps a
// broken replay from hanging the test run.
bool WaitForTheReplay(TfrmMain& main, const ReplayLoop& replay)
{
    const auto done = [&] { return !replay.IsLoaded() && !replay.IsPlaying() && main.Input().Size() == 0; };
    QDeadlineTimer deadline(std::chrono::minutes(5));
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The user at the program's own message boxes: every question is read (and `whileAsked` run with
// the question open) and answered Yes (No when `answerNo`), every message read and confirmed, and a
// typed answer given to the next text input.
class UserAtTheBoxes : public QObject
{
public:
    UserAtTheBoxes() : real_(DialogHandlers{})
    {
        poll_.setInterval(10);
        connect(&poll_, &QTimer::timeout, this, &UserAtTheBoxes::Look);
        poll_.start();
    }

    QStringList questions;
    QStringList messages;
    std::deque<QString> typed;
    bool answerNo = false;
    std::function<void()> whileAsked;

private:
    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* input = qobject_cast<QInputDialog*>(modal); input && input->isVisible() && !typed.empty()) {
            input->setTextValue(typed.front());
            typed.pop_front();
            input->accept();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || !box->isVisible())
            return;
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            questions << box->text();
            if (whileAsked)
                whileAsked();
            QAbstractButton* no = box->button(QMessageBox::No);
            (answerNo && no ? no : yes)->click();
        } else {
            messages << box->text();
            box->accept();
        }
    }

    ScopedDialogHandlers real_; // the real boxes, not the kit's scripted answers
    QTimer poll_;
};

// The results grid's rows of cars, the rows without a number between rows of cars, and the cars
// without a place in their class.
struct GridCars
{
    QStringList Numbers;
    QStringList BlankRows;
    QStringList WithoutClassPlace;
};

GridCars CarsOfTheGrid(TfrmMain& main)
{
    GridCars cars;
    const QStringList rows = Capture(main).at(QStringLiteral("results R"));
    const QStringList titles = rows.first().split(QLatin1Char('|'));
    const qsizetype nr = titles.indexOf(QStringLiteral("Nr"));
    const qsizetype pic = titles.indexOf(QStringLiteral("PIC"));
    qsizetype blank = -1;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList cells = rows.at(r).split(QLatin1Char('|'));
        QString number = cells.value(nr);
        if (number.isEmpty()) {
            if (blank < 0)
                blank = r;
            continue;
        }
        if (blank >= 0)
            cars.BlankRows << QStringLiteral("blank row %1 before a car").arg(blank);
        blank = -1;
        if (pic >= 0 && cells.value(pic) == QLatin1String("0"))
            cars.WithoutClassPlace << rows.at(r);
        if (number.endsWith(QLatin1Char('C')) || number.endsWith(QLatin1Char('K')))
            number.chop(1);
        cars.Numbers << number;
    }
    return cars;
}

// The bundled sample's own layout in the main window: its track in the title and its sections in
// the live sections' and the fastest-splits strip's titles.
void ExpectTheSampleLayout(TfrmMain& main)
{
    EXPECT_TRUE(main.windowTitle().contains(QStringLiteral("Circut Of The Americas")))
        << main.windowTitle().toStdString();
    const Screen screen = Capture(main);
    for (const char* part : {"live sections", "fastest splits"}) {
        const QStringList titles = screen.at(QLatin1String(part)).value(0).split(QLatin1Char('|'));
        for (const char* section : {"S1", "S5", "S10"})
            EXPECT_TRUE(titles.contains(QLatin1String(section)))
                << section << " in the " << part << ": " << titles.join(QLatin1Char('|')).toStdString();
    }
}

// What the main window shows of the bundled sample's session: only its cars in the grid, each with
// its class place, its track in the title and its sections in the live sections.
GridCars ExpectTheSampleSessionAlone(TfrmMain& main)
{
    const GridCars grid = CarsOfTheGrid(main);
    EXPECT_EQ(grid.WithoutClassPlace, QStringList{});
    QStringList sampleCars;
    for (const TCompetitorInfo& car : main.Model().CompetitorList)
        sampleCars << car.Number;
    QStringList entered;
    const QByteArray sample =
        QByteArray::fromStdString(ReadFileBytes(CORVALO_TEST_DATA "/../../samples/cota-sample.log"));
    for (const QByteArray& line : sample.split('\n'))
        if (line.startsWith("$E"))
            entered << QString::fromLatin1(line.split('\xA6').value(4));
    QStringList foreign;
    for (const QString& number : grid.Numbers)
        if (!entered.contains(number))
            foreign << number;
    EXPECT_EQ(foreign, QStringList{});
    for (const QString& number : sampleCars)
        EXPECT_TRUE(entered.contains(number)) << number.toStdString();
    ExpectTheSampleLayout(main);
    const QStringList live = Capture(main).at(QStringLiteral("live sections"));
    const QStringList titles = live.value(0).split(QLatin1Char('|'));
    const qsizetype rolling = titles.indexOf(QStringLiteral("Rolling"));
    bool filled = false;
    for (const QString& row : live.mid(1))
        for (const QString& cell : row.split(QLatin1Char('|')).mid(rolling + 1))
            filled = filled || !cell.isEmpty();
    EXPECT_TRUE(filled) << "no section time in the live sections";
    return grid;
}

// The bundled sample replayed whole in a fresh program: the main window at its end.
Screen TheSampleReplayedInAFreshProgram()
{
    ProgramKit fresh({QStringLiteral("-offline")});
    if (!StartProgram(fresh))
        return {};
    auto* replay = fresh.main->findChild<ReplayLoop*>();
    if (!replay || replay->LoadFile(QStringLiteral(CORVALO_TEST_DATA) +
                                    QStringLiteral("/../../samples/cota-sample.log")) != ReplayLoop::LoadResult::Loaded)
        return {};
    replay->SetPlaybackSpeed(99);
    replay->Play();
    if (!WaitForTheReplay(*fresh.main, *replay))
        return {};
    return Capture(*fresh.main);
}

class AnotherRecordingOverARestoredSession : public SessionViewsOfTheGeneratedRace
{
protected:
    // A program with the played race restored from its database, the sample chosen in Load File.
    void Start()
    {
        ASSERT_TRUE(StartProgram(kit_));
        // A copy of the race's database: the session that follows it may write into the file.
        const QString database = kit_.DataFolderPath() + QStringLiteral("Played_Race.abs");
        ASSERT_TRUE(QFile::copy(played_->Database, database));
        auto* commands = kit_.main->findChild<DatabaseCommands*>(QStringLiteral("DatabaseCommands"));
        ASSERT_NE(commands, nullptr);
        commands->hooks.chooseRestoreFile = [database](const QString&) { return database; };
        ASSERT_TRUE(WaitForRestore(*commands, commands->RestoreSession()));
        raceCode_ = kit_.main->Model().CurrentSession.SessionCode;
        ASSERT_FALSE(raceCode_.isEmpty());
        kit_.main->triggerUpdateDisplays(); // the restored race is shown
        replay_ = kit_.main->findChild<ReplayLoop*>();
        auto* menu = kit_.main->findChild<ReplayMenu*>();
        ASSERT_TRUE(replay_ && menu);
        menu->chooseFile = [](const QString&) {
            return QStringLiteral(CORVALO_TEST_DATA) + QStringLiteral("/../../samples/cota-sample.log");
        };
        Trigger("mnuLoadFile");
        ASSERT_TRUE(replay_->IsLoaded());
        replay_->SetPlaybackSpeed(99);
    }

    void Trigger(const char* item)
    {
        QAction* action = kit_.main->findChild<QAction*>(QLatin1String(item));
        ASSERT_TRUE(action && action->isEnabled()) << item;
        action->trigger();
    }

    // Play to the end of the file.
    void PlayToTheEnd()
    {
        Trigger("mnuPlay");
        ASSERT_TRUE(WaitForTheReplay(*kit_.main, *replay_));
        kit_.main->triggerUpdateDisplays();
    }

    QString NewSessionQuestion() const
    {
        return QStringLiteral("New Session Starting (R72), okay to clear previous session (") + raceCode_ +
               QStringLiteral(")?");
    }

    ViewFactories factories_;
    ProgramKit kit_{QStringList{QStringLiteral("-offline")}};
    UserAtTheBoxes user_;
    ReplayLoop* replay_ = nullptr;
    QString raceCode_;
};

// Load File of another recording over a session restored from its database: playing it asks the
// new-session question, and after Yes the window holds the new session alone, whole to its end.
TEST_F(AnotherRecordingOverARestoredSession, PlayingItAsksForANewSessionAndShowsItAlone)
{
    Start();
    if (HasFatalFailure())
        return;
    // The user first corrects the race's yellow laps: a double click on the status panel's Yellow
    // cell, and 3 typed into the question.
    user_.typed = {QStringLiteral("3")};
    QWidget* statusCells = kit_.main->sgdSessionStatus->viewport();
    const QPoint yellow =
        kit_.main->sgdSessionStatus->visualRect(kit_.main->sgdSessionStatus->model()->index(1, 4)).center();
    QTest::mouseClick(statusCells, Qt::LeftButton, {}, yellow);
    QTest::mouseDClick(statusCells, Qt::LeftButton, {}, yellow);
    QTest::mouseRelease(statusCells, Qt::LeftButton, {}, yellow);
    QTRY_COMPARE(kit_.main->Model().CurrentSession.YellowLaps, 3);
    PlayToTheEnd();
    EXPECT_EQ(user_.questions, QStringList{NewSessionQuestion()});
    EXPECT_EQ(ExpectTheSampleSessionAlone(*kit_.main).BlankRows, QStringList{});
    // As the same file replayed in a fresh program shows it.
    const Screen want = TheSampleReplayedInAFreshProgram();
    ASSERT_FALSE(want.empty());
    // The status panel too: none of the race's flag totals (its green and yellow laps) carries over.
    const QStringList differences =
        Compare(want, Capture(*kit_.main),
                {QStringLiteral("results R"), QStringLiteral("live sections"), QStringLiteral("fastest splits"),
                 QStringLiteral("status flag"), QStringLiteral("status clock"), QStringLiteral("status totals"),
                 QStringLiteral("title")},
                {});
    EXPECT_TRUE(differences.isEmpty()) << Report(differences);
}

// Jump To into another recording over a restored session: the same question; at the replay's full
// speed, where the display ticks leave the results grid alone, the grid shows none of the race's
// cars after Yes; and the session after Yes is whole as well: its track and sections (the layout
// messages pass the jump), its cars with their classes (the entries pass it too), every car in its
// row with its class place and the standing the recording gives it at the point (also a car whose
// only standing lies in the skipped part, as #247 parked in the garage), and Go To shows the
// moment's time of day as a replay of the whole file does.
TEST_F(AnotherRecordingOverARestoredSession, JumpingIntoItAsksForANewSessionAndShowsItWhole)
{
    Start();
    if (HasFatalFailure())
        return;
    ASSERT_GT(FindResultsGrid(*kit_.main)->Grid().RowCount(), 5); // the race's cars
    user_.typed = {QStringLiteral("2:30:00")};
    Trigger("mnuJumpTo");
    EXPECT_EQ(user_.questions, QStringList{NewSessionQuestion()});
    // At the replay's full speed the display ticks leave the results grid alone: the new session
    // emptied it, so none of the race's cars stays shown.
    kit_.main->triggerUpdateDisplays();
    const ResultsGrid& shown = FindResultsGrid(*kit_.main)->Grid();
    const qsizetype nr = shown.Titles().indexOf(QStringLiteral("Nr"));
    ASSERT_GE(nr, 0);
    for (int r = 1; r < shown.RowCount(); ++r)
        EXPECT_EQ(shown.Cell(int(nr), r), QString()) << "row " << r;
    const auto expectEveryCarInItsRow = [this](const char* when) {
        kit_.main->triggerUpdateDisplays();
        const GridCars grid = CarsOfTheGrid(*kit_.main);
        EXPECT_EQ(grid.BlankRows, QStringList{}) << when;
        EXPECT_EQ(grid.WithoutClassPlace, QStringList{}) << when;
        QStringList known;
        for (const TCompetitorInfo& car : kit_.main->Model().CompetitorList)
            known << car.Number;
        QStringList shown = grid.Numbers;
        known.sort();
        shown.sort();
        EXPECT_EQ(shown, known) << when;
    };
    expectEveryCarInItsRow("at the point reached");
    ExpectTheSampleLayout(*kit_.main);
    PlayToTheEnd();
    ExpectTheSampleSessionAlone(*kit_.main);
    expectEveryCarInItsRow("at the end");

    // The whole file replayed in a program of its own, then Go To the same moment.
    ProgramKit whole({QStringLiteral("-offline")});
    ASSERT_TRUE(StartProgram(whole));
    auto* replay = whole.main->findChild<ReplayLoop*>();
    ASSERT_EQ(replay->LoadFile(QStringLiteral(CORVALO_TEST_DATA) + QStringLiteral("/../../samples/cota-sample.log")),
              ReplayLoop::LoadResult::Loaded);
    replay->SetPlaybackSpeed(99);
    replay->Play();
    ASSERT_TRUE(WaitForTheReplay(*whole.main, *replay));
    const QString moment = QStringLiteral("2:34:00");
    ReplayRebuild wholeRebuild(whole.main->Model(), whole.main->Input().InputLock);
    const Screen want = GoTo(wholeRebuild, *whole.main, moment);
    ReplayRebuild rebuild(kit_.main->Model(), kit_.main->Input().InputLock);
    const Screen got = GoTo(rebuild, *kit_.main, moment);
    ASSERT_FALSE(want.empty());
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.at(QStringLiteral("status clock")), want.at(QStringLiteral("status clock")));
}

// Jump To into another recording (the bundled sample) while the played race is shown live, the
// new-session question answered No and, in another program, Yes. While the question is open the
// title names the race. No: the race stays, with its title and its last race-control message over
// the map. Yes: the title names the sample's session, the race's message has left the bar over the
// map, and every car of the grid stands in its row with its class place, under the sample's layout.
TEST_F(SessionViewsOfTheGeneratedRace, AJumpIntoAnotherRecordingShowsTheNewSessionOnlyOnceTheUserAgrees)
{
    ASSERT_FALSE(played_->Log.isEmpty());
    QFile log(played_->Log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const std::string race = log.readAll().toStdString();
    for (const bool agrees : {false, true}) {
        SCOPED_TRACE(agrees ? "answered Yes" : "answered No");
        const ViewFactories factories;
        ProgramKit kit({QStringLiteral("-offline")});
        ASSERT_TRUE(StartProgram(kit));
        kit.FeedInChunks(race, 500);
        const QString raceTitle = SessionTitle(*kit.main);
        const QString raceMessage = kit.main->txtAnnouncements->text();
        ASSERT_FALSE(raceMessage.isEmpty());
        ASSERT_FALSE(kit.main->txtAnnouncements->isHidden());

        auto* menu = kit.main->findChild<ReplayMenu*>();
        ASSERT_NE(menu, nullptr);
        menu->chooseFile = [](const QString&) {
            return QStringLiteral(CORVALO_TEST_DATA) + QStringLiteral("/../../samples/cota-sample.log");
        };
        UserAtTheBoxes user;
        user.answerNo = !agrees;
        user.typed = {QStringLiteral("0:30:00")};
        QStringList titlesWhileAsked;
        user.whileAsked = [&] {
            kit.main->triggerUpdateDisplays();
            titlesWhileAsked << SessionTitle(*kit.main);
        };
        for (const char* item : {"mnuLoadFile", "mnuJumpTo"}) {
            QAction* action = kit.main->findChild<QAction*>(QLatin1String(item));
            ASSERT_TRUE(action && action->isEnabled()) << item;
            action->trigger();
        }
        EXPECT_EQ(user.questions,
                  QStringList{QStringLiteral("New Session Starting (R72), okay to clear previous session (RACE)?")});
        EXPECT_EQ(titlesWhileAsked, QStringList{raceTitle});
        kit.main->triggerUpdateDisplays();
        if (!agrees) {
            EXPECT_EQ(SessionTitle(*kit.main), raceTitle);
            EXPECT_EQ(kit.main->txtAnnouncements->text(), raceMessage);
            continue;
        }
        EXPECT_TRUE(kit.main->txtAnnouncements->isHidden());
        EXPECT_EQ(kit.main->txtAnnouncements->text(), QString());
        const GridCars grid = CarsOfTheGrid(*kit.main);
        EXPECT_FALSE(grid.Numbers.isEmpty());
        EXPECT_EQ(grid.BlankRows, QStringList{});
        EXPECT_EQ(grid.WithoutClassPlace, QStringList{});
        ExpectTheSampleLayout(*kit.main);
    }
}

} // namespace

namespace {

// What was shown before the jump into the played race.
enum class ShownBefore { Nothing, TheSampleReplayed, TheSampleRestored };

// Replay > Load File of the played race and Jump To 0:08:00 (Yes to a new-session question) in a
// program that showed `before`, then Play to the end: the screens after the jump and at the end,
// and the error messages shown.
struct JumpedScreens
{
    Screen AfterTheJump;
    Screen AtTheEnd;
    QStringList Errors;
};

JumpedScreens JumpIntoThePlayedRace(ShownBefore before, const QString& raceLog, const QString& sampleDatabase)
{
    JumpedScreens jumped;
    const ViewFactories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    if (!StartProgram(kit))
        return jumped;
    auto* replay = kit.main->findChild<ReplayLoop*>();
    if (!replay)
        return jumped;
    if (before == ShownBefore::TheSampleReplayed) {
        if (replay->LoadFile(QStringLiteral(CORVALO_TEST_DATA) + QStringLiteral("/../../samples/cota-sample.log")) !=
            ReplayLoop::LoadResult::Loaded)
            return jumped;
        replay->SetPlaybackSpeed(99);
        replay->Play();
        if (!WaitForTheReplay(*kit.main, *replay))
            return jumped;
    } else if (before == ShownBefore::TheSampleRestored) {
        const QString database = kit.DataFolderPath() + QStringLiteral("Sample.abs");
        auto* commands = kit.main->findChild<DatabaseCommands*>(QStringLiteral("DatabaseCommands"));
        if (!QFile::copy(sampleDatabase, database) || !commands)
            return jumped;
        commands->hooks.chooseRestoreFile = [database](const QString&) { return database; };
        if (!WaitForRestore(*commands, commands->RestoreSession()))
            return jumped;
    }
    kit.main->triggerUpdateDisplays();
    auto* menu = kit.main->findChild<ReplayMenu*>();
    if (!menu)
        return jumped;
    menu->chooseFile = [raceLog](const QString&) { return raceLog; };
    kit.dialogs.answers = {DialogButton::Yes};
    kit.dialogs.inputs = {QStringLiteral("0:08:00")};
    for (const char* item : {"mnuLoadFile", "mnuJumpTo"}) {
        QAction* action = kit.main->findChild<QAction*>(QLatin1String(item));
        if (!action || !action->isEnabled())
            return jumped;
        action->trigger();
    }
    jumped.AfterTheJump = Capture(*kit.main);
    replay->SetPlaybackSpeed(99);
    replay->Play();
    if (WaitForTheReplay(*kit.main, *replay))
        jumped.AtTheEnd = Capture(*kit.main);
    for (const QString& message : std::as_const(kit.dialogs.messages))
        if (message.contains(QStringLiteral("Error"), Qt::CaseInsensitive))
            jumped.Errors << message;
    return jumped;
}

} // namespace

// Replay > Load File of the generated race over the bundled sample (replayed to its end, or
// restored from its database), Jump To into the race and Yes to the new-session question: no
// error (the sample's control lines are not taken for the race's), and the window shows what the
// same jump shows in a program that showed nothing before: the results grids, the fastest-splits
// strip with the race's sections, the status panel, the title and the IN PIT bar, after the jump
// and when the race is played on to its end. Not compared yet: the live sections, whose rows the
// sample's cars leave behind, right after the jump the fastest-splits strip, and at the end the
// laps since the last stop ("LSP") of the cars that stopped twice.
TEST_F(SessionViewsOfTheGeneratedRace, AJumpIntoAnotherRecordingOverAShownSessionShowsWhatItShowsInAFreshProgram)
{
    ASSERT_FALSE(played_->Log.isEmpty());
    const QString sampleDatabase = PlayedOnce(PlayedFeed::Sample).Database;
    const JumpedScreens fresh = JumpIntoThePlayedRace(ShownBefore::Nothing, played_->Log, sampleDatabase);
    ASSERT_FALSE(fresh.AfterTheJump.empty());
    ASSERT_FALSE(fresh.AtTheEnd.empty());
    EXPECT_EQ(fresh.Errors, QStringList{});
    const QStringList parts = {QStringLiteral("results R"),      QStringLiteral("results Q"),
                               QStringLiteral("fastest splits"), QStringLiteral("status flag"),
                               QStringLiteral("status clock"),   QStringLiteral("status totals"),
                               QStringLiteral("title"),          QStringLiteral("in pit")};
    for (const ShownBefore before : {ShownBefore::TheSampleReplayed, ShownBefore::TheSampleRestored}) {
        SCOPED_TRACE(before == ShownBefore::TheSampleReplayed ? "over the sample replayed"
                                                              : "over the sample restored");
        const JumpedScreens over = JumpIntoThePlayedRace(before, played_->Log, sampleDatabase);
        ASSERT_FALSE(over.AfterTheJump.empty());
        EXPECT_EQ(over.Errors, QStringList{});
        QStringList jumpParts = parts;
        jumpParts.removeAll(QStringLiteral("fastest splits"));
        const QStringList afterTheJump = Compare(fresh.AfterTheJump, over.AfterTheJump, jumpParts, {});
        EXPECT_TRUE(afterTheJump.isEmpty()) << "after the jump: " << Report(afterTheJump);
        ASSERT_FALSE(over.AtTheEnd.empty());
        const QStringList atTheEnd = Compare(fresh.AtTheEnd, over.AtTheEnd, parts, {QStringLiteral("LSP")});
        EXPECT_TRUE(atTheEnd.isEmpty()) << "at the end: " << Report(atTheEnd);
    }
}
