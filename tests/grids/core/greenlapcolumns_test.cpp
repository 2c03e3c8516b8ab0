#include <gtest/gtest.h>

#include "grids/core/greenlaps.h"
#include "grids/core/resultsrefresh.h"
#include "model/lapchart.h"
#include "model/lapflags.h"
#include "model/lapscans.h"
#include "shared/optionset.h"
#include "support/generatedrace.h"

#include <string_view>

namespace {

// The gap, pit-stop and stint columns of the results grid.
const QStringList GreenLapGridTitles = {
    "Nr",        "Gap", "CLSGap", "Diff", "CLSDiff", "Pace", "Gap SPD", "Diff SPD",    "GapOnTrack",
    "GapToNext", "LD",  "LTR",    "Pits", "LPit",    "LSP",  "LSP_MAX", "LSP_MAXG",    "LSP_LAST",
    "GLSP",      "TCL", "LST",    "TSP",  "STINT",   "MSP",  "ThisPit", "Outing Laps", "LastPit"};

// The three lap-walking figures of a car, walked one way.
struct GreenLapFigures
{
    int32_t sinceStop = 0;
    int32_t onTires = 0;
    int32_t longestDoubleGreen = 0;
    friend bool operator==(const GreenLapFigures&, const GreenLapFigures&) = default;
};

GreenLapFigures WalkGreenLaps(const RaceModel& model, const TCompetitorInfo& car, GreenLapWalk walk)
{
    return {GreenLapsSinceStop(model, car, walk), GreenLapsOnTires(model, car, walk),
            LongestDoubleGreenStint(model, car, walk)};
}

// Marks a yellow period over the first quarter of the laps run so far and stamps the laps again.
void RestampWithAnEarlyYellow(RaceModel& model)
{
    int32_t elapsed = 0;
    for (const TCompetitorInfo& car : std::as_const(model.CompetitorList))
        elapsed = std::max<int32_t>(elapsed, int32_t(car.ElapsedTime));
    TFlagInfo yellow;
    yellow.TrackStatus = QStringLiteral("Y");
    yellow.Elapsed = elapsed / 8;
    TFlagInfo green;
    green.TrackStatus = QStringLiteral("G");
    green.Elapsed = elapsed / 4;
    ArrayOfFlagInfo& history = model.FlagHistory;
    qsizetype at = 0;
    while (at < history.size() && history.at(at).Elapsed < yellow.Elapsed)
        ++at;
    history.insert(at, yellow);
    history.insert(at + 1, green);
    ApplyFlagHistoryToLaps(model);
}

// What the invalidation of a lap does to the model, on a lap long settled, whose flag is also
// changed so that the counts notice it.
void InvalidateAnOldLap(RaceModel& model, int carIndex)
{
    TCompetitorInfo& car = model.CompetitorList[carIndex];
    const int32_t lap = std::max(SettledLap(car) - 3, 2);
    car.LapTimes[lap].Status = QStringLiteral("Invalidated");
    car.LapTimes[lap].TrackStatus = QStringLiteral("Y");
    ForgetLapScans(model, car);
}

} // namespace

// Along a generated race with pit stops and yellows, after every completed lap: the kept figures
// of every car equal a full rescan of its laps, also after the flags were stamped again and after
// an old lap was invalidated; the results grid shows them and its gap and pit columns raise no
// error.
TEST(GreenLapColumns, KeptCountsEqualAFullRescanAfterEveryLap)
{
    RaceFeedSettings settings;
    settings.cars = 12;
    settings.hours = 0.4;
    settings.baseLapMs = 40000;
    settings.lines = 8;
    settings.sections = 6;
    settings.seed = 9;
    settings.yellowsPerHour = 6;
    settings.pitEveryMinutes = 5;

    OptionSet options;
    ResultsGrid grid;
    grid.SetTitles(GreenLapGridTitles);
    QStringList captions;
    int laps = 0;
    int compared = 0;
    int greenSeen = 0;
    bool restamped = false;
    bool invalidated = false;
    const ReplayCounts counts = ReplayGeneratedRace(settings, [&](RaceModel& model, std::string_view line) {
        if (!line.starts_with("$C"))
            return true;
        ++laps;
        // The display's lap dispatcher brings the lap chart up to date now and then.
        if (laps % 5 == 0)
            UpdateLapChartOrders(model, false);
        if (laps == 150) {
            RestampWithAnEarlyYellow(model);
            restamped = true;
        }
        if (laps == 250) {
            InvalidateAnOldLap(model, 2);
            invalidated = true;
        }
        PointViews(model);
        for (const TCompetitorInfo& car : std::as_const(model.CompetitorList)) {
            const GreenLapFigures kept = WalkGreenLaps(model, car, GreenLapWalk::Kept);
            const GreenLapFigures full = WalkGreenLaps(model, car, GreenLapWalk::Full);
            EXPECT_TRUE(kept == full) << "lap message " << laps << " car " << car.Number.toStdString() << ": "
                                      << kept.sinceStop << "/" << full.sinceStop << " " << kept.onTires << "/"
                                      << full.onTires << " " << kept.longestDoubleGreen << "/"
                                      << full.longestDoubleGreen;
            greenSeen += full.sinceStop > 0 ? 1 : 0;
            ++compared;
        }
        if (laps % 25 == 0) {
            ResultsRefresh refresh(model, grid, options);
            refresh.hooks.setCaption = [&](const QString& text) {
                if (text.contains(QLatin1String("Error")))
                    captions.append(text);
            };
            refresh.UpdateScoreboard();
            const int glsp = grid.FindTitle(QStringLiteral("GLSP"));
            for (int row = 1; row < grid.RowCount(); ++row) {
                const int c = refresh.RowCompetitor(row);
                if (c >= 0) {
                    EXPECT_EQ(grid.Cell(glsp, row).toInt(),
                              GreenLapsSinceStop(model, model.CompetitorList.at(c), GreenLapWalk::Full));
                }
            }
        }
        return !HasFailure();
    });
    if (HasFailure())
        return;
    EXPECT_EQ(counts.failed, 0u);
    EXPECT_TRUE(restamped);
    EXPECT_TRUE(invalidated);
    EXPECT_GT(compared, 3000);
    EXPECT_GT(greenSeen, 1000);
    EXPECT_TRUE(captions.isEmpty()) << captions.join(QLatin1Char('\n')).toStdString();
}
