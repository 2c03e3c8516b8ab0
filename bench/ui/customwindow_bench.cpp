#include <benchmark/benchmark.h>

#include "../decodedrace.h"
#include "app/windowset.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/live/customwindow.h"

#include <QLabel>

#include <memory>
#include <vector>

// One display tick of ten custom windows over a decoded one-hour race, each with another kind
// (clocks, laps to go, flag totals, weather, countdown), after their fonts were fitted: the
// kind computed, the label and caption set where they changed, the width checked and the window
// kept on the desktop.
static void BM_CustomWindowsTick(benchmark::State& state)
{
    static FeedReplayer* race = DecodeGeneratedRace(1, true);
    RaceModel& model = race->Model();
    const ClockKind kinds[] = {ClockKind::TimeOfDay,  ClockKind::ElapsedTime,   ClockKind::TimeToGo,
                               ClockKind::LapsToGo,   ClockKind::CurrentTotalLaps, ClockKind::GreenTime,
                               ClockKind::YellowTime, ClockKind::Weather,       ClockKind::CountDownFrom,
                               ClockKind::MostImproved};
    std::vector<std::unique_ptr<TfrmCustomWindow>> windows;
    for (int i = 0; i < 10; ++i) {
        StartupWindowEntry entry;
        entry.ClassName = QStringLiteral("TfrmCustomWindow");
        entry.ObjectName = QStringLiteral("frmCustomWindow_") + QString::number(i);
        CustomWindowServices services;
        services.Model = &model;
        auto window = std::make_unique<TfrmCustomWindow>(entry, AnalysisFrameServices(), services, nullptr);
        window->SetClockType(kinds[i]);
        window->Fields.TargetTime = 0.75;
        window->Fields.Stages = {{60, RgbColour(255, 255, 0)}, {300, RgbColour(0, 255, 0)}};
        window->resize(300, 90);
        window->show();
        window->tmrDisplayTimer();
        windows.push_back(std::move(window));
    }
    for (auto _ : state)
        for (const auto& window : windows)
            window->tmrDisplayTimer();
}
BENCHMARK(BM_CustomWindowsTick)->Unit(benchmark::kMicrosecond);
