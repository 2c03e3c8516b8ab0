#pragma once

// The races of the analysis tables' core tests: a built race over an open session database, and
// the generated race of `racefeedgen --cars 20 --hours 2 --seed 1` refreshed after every lap.

#include "model/racemodel.h"
#include "support/generatedrace.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

// Opens the session database `file` in the fixture's folder and builds the race of `params` into
// the fixture's model, its views pointed at the live race (call under ASSERT_NO_FATAL_FAILURE).
inline void OpenBuiltRace(TestDatabaseModel& fixture, const QString& file, const ModelBuildParams& params)
{
    ASSERT_TRUE(fixture.dir.isValid());
    ASSERT_TRUE(fixture.OpenModelDatabase(file));
    BuildRaceModel(fixture.model, params);
    PointViews(fixture.model);
}

// Feeds the generated race line by line; after each line that completed a lap (of any car) the
// views are pointed at the live race and `refresh` runs, answering whether it refreshed anything.
// At the end the views are pointed again and `atEnd` runs. Returns the number of refreshes.
inline int RefreshAfterEveryLap(const std::function<bool(RaceModel& model)>& refresh, const AtGeneratedRaceEnd& atEnd)
{
    int64_t lapsSeen = 0;
    int refreshes = 0;
    ReplayGeneratedRace(
        {.cars = 20, .hours = 2, .seed = 1},
        [&](RaceModel& model, std::string_view) {
            int64_t laps = 0;
            for (const TCompetitorInfo& c : model.CompetitorList)
                laps += c.Laps;
            if (laps != lapsSeen) {
                lapsSeen = laps;
                PointViews(model);
                if (refresh(model))
                    ++refreshes;
            }
            return true;
        },
        [&](RaceModel& model) {
            PointViews(model);
            atEnd(model);
        });
    return refreshes;
}
