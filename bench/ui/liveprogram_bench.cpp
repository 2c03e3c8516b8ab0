// The whole program as a team runs it at the track: the main window with every window part
// installed (offscreen), alone or with the team's windows open beside it (F1, F3, two time cards,
// the stint report, a graph, F7, F9, a map and the pit windows), taking in the generated 24-hour
// race (60 cars, 1.9 M lines). Beside it the probe of menuprobe.h stands for the user opening a
// menu. replaystat's speed on the same feed, in the same process, is the measure the program is
// held to.
//
// - BM_ProgramBacklog/windows/pace: the stand-in timing server sends the race at `pace` thousand
//   lines a second (0: all at once); the program's input tick drains it. Lines a second, the lag
//   behind the last line sent, and replaystat's lines a second beside it (`replaystat_lines_per_s`,
//   `vs_replaystat` the ratio).
// - BM_ProgramFastReplay/windows: the race replayed from its log file at speed 100, to the end;
//   windows 2 are the six of a fast replay that a user follows (F1, F3, F4, a graph of every car,
//   Drive Times and Driver Performance). Beside the menu waits, how far the windows' captions
//   ("... [RACE at 12:34:56.789]") fall behind the decoding (`caption_behind_max_s`: the longest
//   time a caption showed a moment that the decoder had passed that long before), and the longest
//   time any of the captions that show a moment kept one text (`caption_gap_max_s`).
// - BM_ProgramCloseAfterDayLongRace: the race decoded, then the main window closed (Alt+F4 and the
//   answers to its questions): the seconds from the close to the end, and the menu waits meanwhile
//   (`menu_max_while_saving_ms`: the longest of those posted before the session save was announced).

#include <benchmark/benchmark.h>

#include "../generatedrace.h"
#include "../menuprobe.h"
#include "app/installedprogram.h"
#include "feed/announcementlist.h"
#include "feed/inputloop.h"
#include "feed/replay/replayloop.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/graphs/graphwindow.h"
#include "reports/timecards/timecards.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <vector>

namespace {

using menuprobe::Clock;
using menuprobe::MenuProbe;
using menuprobe::RunServedFeed;
using menuprobe::Seconds;
using menuprobe::ServedInput;

const std::string& DayLongRace()
{
    return GeneratedRace(24);
}

// replaystat's lines a second on the race, measured once.
double ReplaystatLinesPerSecond()
{
    static const double rate = [] {
        const std::string& feed = DayLongRace();
        const Clock::time_point start = Clock::now();
        {
            FeedReplayer replayer{ReplayOptions()};
            replayer.Feed(feed);
            replayer.Finish();
        }
        return double(std::count(feed.begin(), feed.end(), '\n')) / Seconds(Clock::now() - start);
    }();
    return rate;
}

// The first `count` car numbers of the race's entry lines.
QStringList FirstCars(const std::string& feed, int count)
{
    QStringList numbers;
    const QRegularExpression entry(
        QStringLiteral("^\\$E\\xA6[^\\xA6]*\\xA6[^\\xA6]*\\xA6[^\\xA6]*\\xA6([^\\xA6]+)\\xA6"),
        QRegularExpression::MultilineOption);
    const QString text = QString::fromLatin1(feed.data(), qsizetype(std::min<size_t>(feed.size(), 1u << 16)));
    for (auto it = entry.globalMatch(text); it.hasNext() && numbers.size() < count;)
        numbers << it.next().captured(1);
    return numbers;
}

void Trigger(TfrmMain& main, const char* item)
{
    if (auto* action = main.findChild<QAction*>(QString::fromLatin1(item)))
        action->trigger();
}

// The team's windows: F1, F3, two time cards, the stint report, a graph, F7, F9, a map and the pit
// windows.
void OpenTeamWindows(TfrmMain& main, const std::string& feed)
{
    for (const char* item : {"mnuFastestSplits", "mnuLapTimes", "mnuStintReport", "mnuAddGraph", "mnuScoreboard",
                             "mnuRunningOrder", "mnuAddMap", "mnuPitWindows"})
        Trigger(main, item);
    for (const QString& car : FirstCars(feed, 2))
        ShowTimeCard(main, car);
    QCoreApplication::processEvents();
}

// The six windows of a fast replay that a user follows: F1, F3, F4, a graph of every car, Drive
// Times and Driver Performance.
void OpenReplayWindows(TfrmMain& main)
{
    for (const char* item : {"mnuFastestSplits", "mnuLapTimes", "mnuFastestLaps", "mnuAddGraph", "mnuDriveTimes",
                             "mnuDriverPerformanceReport"})
        Trigger(main, item);
    QCoreApplication::processEvents();
    for (auto* graph : main.findChildren<TfrmGraphAnalysis*>())
        if (graph->isVisible())
            graph->ClickItem(QStringLiteral("mnuSelectAllCars"));
    QCoreApplication::processEvents();
}

// The captions of the windows open beside the main window while a race is decoded: when each
// changed and the moment of the race it showed, beside how far the decoder had come (looked at
// every 10 ms, on the main thread between the decoder's slices).
class CaptionWatch
{
public:
    CaptionWatch(TfrmMain& main, RaceModel& model) : model_(model)
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == &main || !window->isVisible() || window->windowTitle().isEmpty())
                continue;
            const size_t index = windows_.size();
            windows_.push_back({window->objectName(), {}});
            QObject::connect(window, &QWidget::windowTitleChanged, &context_,
                             [this, index](const QString& title) { Note(index, title); });
        }
        QObject::connect(&sample_, &QTimer::timeout, &context_, [this] { Sample(); });
        sample_.start(10);
    }
    void Start()
    {
        start_ = Clock::now();
        Sample();
    }
    // The counters, up to `end` (the end of the run).
    void Report(benchmark::State& state, Clock::time_point end)
    {
        sample_.stop();
        Sample();
        double behind = 0;
        double gap = 0;
        int changes = 0;
        int timed = 0;
        for (const Window& window : windows_) {
            // A caption that shows no moment of the race (the graph's, Drive Times') is left out.
            const bool showsMoment = std::any_of(window.Changes.begin(), window.Changes.end(),
                                                 [](const Change& change) { return !std::isnan(change.Moment); });
            timed += showsMoment;
            changes += int(window.Changes.size());
            if (!showsMoment)
                continue;
            double last = 0;
            for (size_t i = 0; i <= window.Changes.size(); ++i) {
                const double at = i < window.Changes.size() ? window.Changes[i].At : Seconds(end - start_);
                gap = std::max(gap, at - last);
                last = at;
                // Until this change the caption showed the moment of the change before.
                if (i > 0 && !std::isnan(window.Changes[i - 1].Moment))
                    behind = std::max(behind, at - ReachedAt(window.Changes[i - 1].Moment));
            }
        }
        state.counters["caption_behind_max_s"] = behind;
        state.counters["caption_gap_max_s"] = gap;
        state.counters["caption_changes"] = changes;
        state.counters["captions_timed"] = timed;
        state.counters["captions_watched"] = double(windows_.size());
    }

private:
    struct Change
    {
        double At;     // seconds from the start
        double Moment; // the race's elapsed seconds the caption showed; NaN when it showed none
    };
    struct Window
    {
        QString Name;
        std::vector<Change> Changes;
    };

    void Note(size_t index, const QString& title)
    {
        if (start_ == Clock::time_point())
            return;
        static const QRegularExpression stamp(QStringLiteral(" at (\\d+):(\\d\\d):(\\d\\d(?:\\.\\d+)?)\\]"));
        const QRegularExpressionMatch match = stamp.match(title);
        const double moment = match.hasMatch() ? match.captured(1).toDouble() * 3600 +
                                                     match.captured(2).toDouble() * 60 + match.captured(3).toDouble()
                                               : std::nan("");
        windows_[index].Changes.push_back({Seconds(Clock::now() - start_), moment});
    }
    void Sample()
    {
        if (start_ == Clock::time_point())
            return;
        const double elapsed = model_.CurrentSession.ElapsedSeconds;
        if (elapsed > reachedTop_) {
            reachedTop_ = elapsed;
            reached_.emplace(elapsed, Seconds(Clock::now() - start_));
        }
    }
    // When the decoder had first come to `moment` (as the samples saw it).
    double ReachedAt(double moment) const
    {
        const auto at = reached_.lower_bound(moment - 0.0005);
        return at == reached_.end() ? 0.0 : at->second;
    }

    RaceModel& model_;
    QObject context_;
    QTimer sample_;
    Clock::time_point start_{};
    std::vector<Window> windows_;
    std::map<double, double> reached_; // the decoder's elapsed seconds: when it first got there
    double reachedTop_ = -1;
};

// The started program, its windows opened when `windows` is 1; the raw feed log and the other
// files the program writes go to a temporary folder.
struct StartedProgram
{
    QTemporaryDir root;
    QString callerFolder = QDir::currentPath();
    InstalledProgram program;

    // Windows: 0 the main window alone, 1 the team's windows, 2 the six of a fast replay.
    bool Start(int64_t windows)
    {
        QDir::setCurrent(root.path());
        if (!program.Start())
            return false;
        if (windows == 1)
            OpenTeamWindows(program.Main(), DayLongRace());
        else if (windows == 2)
            OpenReplayWindows(program.Main());
        return true;
    }
    ~StartedProgram() { QDir::setCurrent(callerFolder); }
    bool Decoded() { return program.Main().Input().Size() <= 4 && !program.Main().Input().IsBusy(); }
};

void BM_ProgramBacklog(benchmark::State& state)
{
    const std::string& feed = DayLongRace();
    const double linesPerSecond = double(state.range(1)) * 1000.0;
    const double floor = ReplaystatLinesPerSecond();
    for (auto _ : state) {
        StartedProgram started;
        if (!started.Start(state.range(0))) {
            state.SkipWithError("the program did not start");
            return;
        }
        ServedInput served(started.program.Main().Input());
        QObject mainThreadObject;
        MenuProbe probe(mainThreadObject);
        RunServedFeed(state, served, feed, linesPerSecond, [&] { return started.Decoded(); });
        probe.Report(state);
    }
    state.counters["replaystat_lines_per_s"] = floor;
    state.counters["vs_replaystat"] = state.counters["lines_per_s"] / floor;
}
// Windows (0: the main window alone, 1: the team's windows too), thousands of lines a second (0:
// the whole race at once).
BENCHMARK(BM_ProgramBacklog)
    ->Args({0, 0})
    ->Args({0, 150})
    ->Args({1, 0})
    ->Args({1, 100})
    ->Args({1, 50})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_ProgramFastReplay(benchmark::State& state)
{
    const std::string& feed = DayLongRace();
    for (auto _ : state) {
        StartedProgram started;
        const QString log = started.root.filePath(QStringLiteral("race.log"));
        QFile file(log);
        if (!file.open(QIODevice::WriteOnly) || file.write(feed.data(), qint64(feed.size())) != qint64(feed.size())) {
            state.SkipWithError("the race log could not be written");
            return;
        }
        file.close();
        if (!started.Start(state.range(0))) {
            state.SkipWithError("the program did not start");
            return;
        }
        auto* replay = started.program.Main().findChild<ReplayLoop*>();
        if (!replay || replay->LoadFile(log) != ReplayLoop::LoadResult::Loaded) {
            state.SkipWithError("the replay did not load");
            return;
        }
        replay->SetPlaybackSpeed(100);
        CaptionWatch captions(started.program.Main(), started.program.kit.model);
        QObject mainThreadObject;
        MenuProbe probe(mainThreadObject);
        QEventLoop events;
        Clock::time_point end;
        QObject::connect(replay, &ReplayLoop::runEnded, &events, [&] {
            end = Clock::now();
            events.quit();
        });
        const Clock::time_point start = Clock::now();
        captions.Start();
        replay->Play();
        events.exec();
        state.counters["seconds"] = Seconds(end - start);
        probe.Report(state);
        captions.Report(state, end);
    }
}
// Windows: 0 the main window alone, 1 the team's windows too, 2 the six windows of a fast replay.
BENCHMARK(BM_ProgramFastReplay)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ProgramCloseAfterDayLongRace(benchmark::State& state)
{
    const std::string& feed = DayLongRace();
    for (auto _ : state) {
        StartedProgram started;
        if (!started.Start(state.range(0))) {
            state.SkipWithError("the program did not start");
            return;
        }
        TfrmMain& main = started.program.Main();
        main.Input().Append(feed);
        QEventLoop events;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (started.Decoded())
                events.quit();
        });
        check.start(5);
        events.exec();

        // "Close Corvalo?" Yes, "Save Settings" No.
        started.program.kit.dialogs.answers = {DialogButton::Yes, DialogButton::No};
        QObject mainThreadObject;
        MenuProbe probe(mainThreadObject);
        // The session save ends with its announcement; the close's later steps follow.
        double saveEnded = 0;
        QObject::connect(&main.Loop().Announcements(), &AnnouncementList::added, &mainThreadObject,
                         [&](const QString& line) {
                             if (saveEnded == 0 && line.contains(QStringLiteral("Session")) &&
                                 line.contains(QStringLiteral("Saved")))
                                 saveEnded = probe.Elapsed();
                         });
        const Clock::time_point start = Clock::now();
        main.close();
        // The close may go on after the call: until the window is gone, the events have their turn.
        while (main.isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        state.counters["seconds"] = Seconds(Clock::now() - start);
        // The probes posted while the close held the main thread have their turn now: a close that
        // never let the events run counts its whole length as a wait.
        QCoreApplication::processEvents();
        state.counters["menu_max_while_saving_ms"] = probe.LongestPostedBefore(saveEnded) * 1000.0;
        state.counters["save_ended_at_s"] = saveEnded;
        probe.Report(state);
    }
}
// Windows: 0 the main window alone, 1 the team's windows too.
BENCHMARK(BM_ProgramCloseAfterDayLongRace)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
