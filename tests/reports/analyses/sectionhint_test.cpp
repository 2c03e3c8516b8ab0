/*
 * Checks the text SectionHint gives for one car's best record in one track section, and when it
 * gives none. Each test builds its own four-car race with a planted record; the replay test then
 * switches the view to a reordered copy of the cars.
 */
#include <gtest/gtest.h>

#include "model/racemodel.h"
#include "reports/analyses/core/sectionhint.h"
#include "support/modelbuilder.h"

#include <algorithm>

namespace {

// A built race whose car of index 1 has a known best record of the first section.
struct HintRace
{
    RaceModel model;
    QString number;
    QString section;

    HintRace()
    {
        ModelBuildParams params;
        params.cars = 4;
        params.laps = 3;
        BuildRaceModel(model, params);
        model.CurrentSession.TimeDigits = 3;
        TCompetitorInfo& car = model.CompetitorList[1];
        number = car.Number;
        section = model.TrackModel.Sections.at(0).Name;
        // Grows the list to at least one record so that index 0 is valid, and keeps any already
        // there.
        car.BestSections.Sections.resize(std::max<qsizetype>(car.BestSections.Sections.size(), 1));
        TSectionTimes& best = car.BestSections.Sections[0];
        best.Lap = 2;
        // Times are stored as milliseconds times TimeDivisor: 125250 ms is 125.25 s, shown as
        // 2:05.250.
        best.ElapsedTime = 125250 * model.CurrentSession.TimeDivisor;
        best.TimeOfDay = int64_t(14 * 3600 + 5 * 60 + 7) * 1000 * model.CurrentSession.TimeDivisor;
        PointViews(model);
    }
};

} // namespace

TEST(SectionHint, NamesTheLapAndTimesOfTheCarsBestRecordOfTheSection)
{
    HintRace race;
    // The blanks around the number must neither prevent the match nor appear in the hint.
    const std::optional<QString> hint = SectionHint(race.model, " " + race.number + " ", race.section, "31.2", 4);
    ASSERT_TRUE(hint);
    EXPECT_EQ(*hint, "Car #" + race.number + "\r\n" + race.section + " - 31.2\r\nLap 2\r\nElapsed Time: 2:05.250\r\n" +
                         "TOD: 14:05:07.000");
}

TEST(SectionHint, AnUnknownCarOrSectionGivesNoneAndAddsNoCar)
{
    HintRace race;
    // Counted first, because a lookup that appends unknown numbers could still give no hint.
    const qsizetype cars = race.model.CompetitorList.size();
    EXPECT_FALSE(SectionHint(race.model, "999", race.section, "1", 3));
    EXPECT_FALSE(SectionHint(race.model, race.number, "NoSuchSection", "1", 3));
    EXPECT_FALSE(SectionHint(race.model, "", race.section, "1", 3));
    EXPECT_EQ(race.model.CompetitorList.size(), cars);
}

// While a replay shows, the viewed list need not keep the live list's order: the car is found by
// its number in the viewed list.
TEST(SectionHint, AReplayedListInAnotherOrderIsSearchedByNumber)
{
    HintRace race;
    TReplayState& replay = race.model.ReplayState;
    replay.Competitors = race.model.CompetitorList;
    std::reverse(replay.Competitors.begin(), replay.Competitors.end());
    // Only the replay's copy gets lap 1; the live car keeps lap 2, so the hint's lap tells which
    // list was read.
    for (TCompetitorInfo& car : replay.Competitors)
        if (car.Number == race.number)
            car.BestSections.Sections[0].Lap = 1;
    replay.Active = true;
    race.model.setViewSource(ViewSource::Replay);
    PointViews(race.model);
    // Reversing four cars moves index 1 to index 2, so reusing the live index would pick another
    // car.
    ASSERT_NE(race.model.ViewCompetitors().at(1).Number, race.number);
    const std::optional<QString> hint = SectionHint(race.model, race.number, race.section, "31.2", 3);
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->contains("\r\nLap 1\r\n")) << hint->toStdString();
}
