// Figures of whole races decoded as the program decodes them (a generated race and the bundled
// sample), checked against one another: the best rolling lap against the fastest lap, and each
// lap row's place against the car's place in the lap's order at the line.

#include "model/lapchart.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "replaystat/feedreplayer.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace decoded_race_figures {

struct DecodedRace
{
    const char* name;
    std::string feed;
};

std::string GeneratedFeed()
{
    RaceFeedSettings settings;
    settings.cars = 40;
    settings.hours = 1;
    settings.seed = 3;
    return GenerateRaceFeedText(settings);
}

std::string SampleFeed()
{
    QFile file(QStringLiteral(CORVALO_TEST_DATA "/../../samples/cota-sample.log"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// A feed decoded whole into a model and a session database of its own.
struct Decoded
{
    explicit Decoded(const std::string& feed)
    {
        ReplayOptions options;
        options.databaseFile = root.filePath(QStringLiteral("race.abs")).toStdString();
        replayer = std::make_unique<FeedReplayer>(options);
        replayer->Feed(feed);
        replayer->Finish();
    }
    QTemporaryDir root;
    std::unique_ptr<FeedReplayer> replayer;
};

// The generated race (0) and the sample (1), each decoded once for the tests of this file.
Decoded& Race(int which)
{
    static std::unique_ptr<Decoded> races[2];
    if (!races[which])
        races[which] = std::make_unique<Decoded>(which == 0 ? GeneratedFeed() : SampleFeed());
    return *races[which];
}

using DecodedRaces = testing::Test;
using BothDecodedRaces = testing::TestWithParam<int>;

// A lap is one of the rolling laps (the one measured at the start/finish line), so no car's best
// rolling lap is slower than its fastest lap, where the program saw that lap from its start (not
// a lap before it joined a session, which the scoreboard alone tells: the bundled sample, which
// joins a race late, has none such).
TEST_F(DecodedRaces, TheBestRollingLapIsNoSlowerThanTheFastestLap)
{
    const RaceModel& model = Race(0).replayer->Model();
    const qsizetype startLine = model.TrackModel.SFLineIndex;
    int compared = 0;
    for (const TCompetitorInfo& car : model.CompetitorList) {
        if (car.Laps < 3 || car.FastTime <= 0 || car.BestRollingLap.LapTime <= 0 || car.FastLap < 2 ||
            car.FastLap >= car.LapTimes.size())
            continue;
        // The crossing that began the fastest lap is kept on it.
        const QList<TCrossingInfo>& crossings = car.LapTimes.at(car.FastLap).Crossings;
        if (startLine < 0 || startLine >= crossings.size() || crossings.at(startLine).ElapsedTime <= 0)
            continue;
        EXPECT_LE(car.BestRollingLap.LapTime, car.FastTime)
            << "car " << car.Number.toStdString() << ", fastest lap " << car.FastLap << ", best rolling lap ends on "
            << car.BestRollingLap.Lap;
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

// Each lap row's place (SessionLog's Rank, the position chart's line) is the car's place in the
// order in which the cars completed that lap (the lap chart grid's column of the lap), for the
// laps after the first one the leader completed while the program followed the race (the sample
// joins a race late: the orders of the laps before lack the cars that completed them earlier).
TEST_P(BothDecodedRaces, EachLapRowsPlaceIsTheCarsPlaceInTheLapsOrder)
{
    Decoded& race = Race(GetParam());
    RaceModel& model = race.replayer->Model();
    UpdateLapChartOrders(model, true);
    SqlDatabase& db = race.replayer->Database().Session;
    SqlStatement first = db.prepare("SELECT min(Laps) FROM SessionLog WHERE Rank = 1");
    ASSERT_TRUE(first.step());
    const int64_t firstLeaderLap = first.int64(0);
    SqlStatement rows = db.prepare("SELECT Number, Laps, Rank FROM SessionLog WHERE Rank > 0 AND Laps > ?1 "
                                   "ORDER BY Laps, ElapsedTime");
    rows.bindInt64(1, firstLeaderLap);
    int compared = 0;
    int wrong = 0;
    while (rows.step()) {
        const QString number = rows.text(0);
        const qsizetype lap = rows.int64(1);
        if (lap >= model.LapChartOrders.size())
            continue;
        const QList<TLapInfo>& order = model.LapChartOrders.at(lap);
        qsizetype place = -1;
        for (qsizetype i = 1; i < order.size() && place < 0; ++i)
            if (order.at(i).Number == number)
                place = i;
        if (place < 0)
            continue;
        ++compared;
        if (place != rows.int64(2) && ++wrong <= 10)
            ADD_FAILURE() << "car " << number.toStdString() << " lap " << lap << ": stored place " << rows.int64(2)
                          << ", place in the lap's order " << place;
    }
    EXPECT_EQ(wrong, 0) << "of " << compared;
    EXPECT_GT(compared, 50);
}

INSTANTIATE_TEST_SUITE_P(GeneratedRaceAndSample, BothDecodedRaces, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("GeneratedRace") : std::string("Sample");
                         });

} // namespace decoded_race_figures
