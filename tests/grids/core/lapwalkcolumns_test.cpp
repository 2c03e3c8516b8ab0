/*
 * Checks that the columns which search through a car's laps give the same text whether they build
 * on remembered results or start afresh. A generated race is the source, and two models replay it
 * lap by lap with the same data. After each lap every listed column of every car is rendered from
 * both and compared. No expected times are needed, since the model without memory supplies the
 * answer.
 */
#include <gtest/gtest.h>

#include "grids/core/resultrowbuilder.h"
#include "model/lapresultcache.h"
#include "model/lapsbytime.h"
#include "model/lapscans.h"
#include "support/modelbuilder.h"

namespace {

// The columns whose text comes from a walk over the laps of a car.
const char* const LapWalkTitles[] = {"FTwoA", "FTwOT", "FTwoOT", "TOP_5", "TOP_20%", "2ndFTime", "3rdFTime", "LAP_4"};

// Two models that grow lap by lap from one generated race: `cached` keeps what its lap walks
// remember, `fresh` forgets it before every cell, so it walks every lap each time.
class LapWalkGrowthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModelBuildParams params;
        params.cars = 4;
        params.laps = 40;
        params.seed = 58;
        BuildRaceModel(full, params);
        for (TCompetitorInfo& car : full.CompetitorList) {
            // Vary the filters: alternate tyres on every third lap, overtakes on every fourth.
            for (qsizetype lap = 1; lap < car.LapTimes.size(); ++lap) {
                car.LapTimes[lap].Tire = lap % 3 == 0 ? QStringLiteral("A") : QStringLiteral("P");
                // The count varies too: lap 4 gets 4, lap 8 gets 3, and lap 20 gets 0 because 20 %
                // 5 is 0.
                car.LapTimes[lap].PassesMade = lap % 4 == 0 ? int32_t(lap % 5) : 0;
            }
        }
        for (RaceModel* model : {&cached, &fresh}) {
            model->CurrentSession = full.CurrentSession;
            model->TrackModel = full.TrackModel;
            model->ResultsDigits = 3;
            for (const TCompetitorInfo& source : full.CompetitorList) {
                TCompetitorInfo car;
                car.Number = car.ActiveNumber = source.Number;
                car.Status = QStringLiteral("Active");
                // Each car starts with record 0 and an unfinished lap 1, which the first
                // CompleteLap then overwrites.
                car.LapTimes = {source.LapTimes.at(0), InProgress(source, 1)};
                car.CurrentLapIndex = 1;
                model->CompetitorList.append(car);
            }
            PointViews(*model);
        }
    }

    // The record of a lap still being run: the data of the source lap, but without a lap time.
    // Past the last source lap, value() gives a default record instead of failing.
    static TLapTimes InProgress(const TCompetitorInfo& source, qsizetype lap)
    {
        TLapTimes record = source.LapTimes.value(lap);
        record.LapTime = 0;
        return record;
    }

    // Every car completes lap `lap` in place, as the completed-lap decoder does.
    static void CompleteLap(RaceModel& model, const RaceModel& full, int32_t lap)
    {
        for (qsizetype i = 0; i < model.CompetitorList.size(); ++i) {
            const TCompetitorInfo& source = full.CompetitorList.at(i);
            TCompetitorInfo& car = model.CompetitorList[i];
            car.LapTimes[lap] = source.LapTimes.at(lap);
            car.LapTimes.append(InProgress(source, lap + 1));
            car.Laps = lap;
            car.CurrentLapIndex = lap + 1;
            car.LastLapTime = car.LapTimes.at(lap).LapTime;
            car.ElapsedTime = car.LapTimes.at(lap).ElapsedTime;
            if (car.FastTime <= 0 || car.LastLapTime < car.FastTime)
                car.FastTime = car.LastLapTime;
            UpdateLapsByTime(car, {lap, lap + 1});
        }
    }

    void ExpectSameCells(int32_t lap)
    {
        for (qsizetype i = 0; i < cached.CompetitorList.size(); ++i) {
            for (const char* title : LapWalkTitles) {
                // Done for each cell and not once per lap, because one column could otherwise
                // leave a result that the next one picks up.
                ForgetLapScans(fresh);
                EXPECT_EQ(RenderResultCell(cached, int(i), QString::fromLatin1(title), options),
                          RenderResultCell(fresh, int(i), QString::fromLatin1(title), options))
                    << title << " car " << i << " lap " << lap;
            }
        }
    }

    RaceModel full;
    RaceModel cached;
    RaceModel fresh;
    ResultRenderOptions options;
};

} // namespace

TEST_F(LapWalkGrowthTest, RememberedLapWalksEqualAFullWalkAfterEveryLap)
{
    // Stops one short of the last record, so that the lap after the completed one is still in the
    // source.
    for (int32_t lap = 1; lap < full.CompetitorList.at(0).LapTimes.size() - 1; ++lap) {
        CompleteLap(cached, full, lap);
        CompleteLap(fresh, full, lap);
        ExpectSameCells(lap);
        if (lap == 25) {
            // An old lap rewritten at large: the lap engine forgets its scans, and so do the walks.
            for (RaceModel* model : {&cached, &fresh}) {
                TCompetitorInfo& car = model->CompetitorList[0];
                // At 1.000 s this lap beats all others, so a result remembered from before the
                // change would show up at once. The order by time is rebuilt and the scans are
                // forgotten in both models, to keep their data the same.
                car.LapTimes[5].LapTime = 1000;
                car.LapTimes[5].PassesMade = 1;
                car.LapTimes[5].Tire = QStringLiteral("P");
                RebuildLapsByTime(car);
                ForgetLapScans(*model, car);
            }
            ExpectSameCells(lap);
            EXPECT_EQ(RenderResultCell(cached, 0, QStringLiteral("FTwOT"), options), "1.000(1)");
        }
    }
    // The remembered results come from cells shown as times, and they must also serve when speeds
    // are asked for. The 0 is only a label for the failure message.
    options.ShowAsSpeed = true;
    ExpectSameCells(0);
}
