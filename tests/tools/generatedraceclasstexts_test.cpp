#include "model/classpositions.h"
#include "support/generatedrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

// The class figures and texts of two models' cars are the same.
void ExpectSameClassFigures(const RaceModel& kept, const RaceModel& fresh, int at)
{
    ASSERT_EQ(kept.CompetitorList.size(), fresh.CompetitorList.size());
    for (qsizetype i = 0; i < kept.CompetitorList.size(); ++i) {
        const TCompetitorInfo& a = kept.CompetitorList.at(i);
        const TCompetitorInfo& b = fresh.CompetitorList.at(i);
        ASSERT_EQ(a.ClassDiffText, b.ClassDiffText) << "car " << a.Number.toStdString() << " at " << at;
        ASSERT_EQ(a.ClassGapText, b.ClassGapText) << "car " << a.Number.toStdString() << " at " << at;
        ASSERT_TRUE(a == b) << "car " << a.Number.toStdString() << " at " << at;
    }
    ASSERT_TRUE(kept.ClassTable == fresh.ClassTable) << at;
}

// The texts of every car below first place in its class are those FormatClassDiff and
// FormatClassGap give, which look up the class leader and the class car ahead on their own.
void ExpectTextsOfTheLookUps(RaceModel& model, int at)
{
    for (TCompetitorInfo& car : model.CompetitorList) {
        if (car.ClassPosition <= 1)
            continue;
        const QString diff = car.ClassDiffText;
        const QString gap = car.ClassGapText;
        ASSERT_EQ(FormatClassDiff(model, car), diff) << "car " << car.Number.toStdString() << " at " << at;
        ASSERT_EQ(FormatClassGap(model, car), gap) << "car " << car.Number.toStdString() << " at " << at;
    }
}

} // namespace

// The class texts of a car are formatted again only when what they are made of changed. Along a
// generated race (pit stops, yellows, cars passing and lapping others) the class positions are
// computed after every completed lap once with the texts kept from before and once on a copy of
// the model that keeps none: the cars come out the same. On the way the gap form (ShowMinutes),
// the decimals, the session kind and the texts themselves are changed under the kept ones.
TEST(GeneratedRaceClassTexts, KeptTextsEqualTextsFormattedAfresh)
{
    RaceFeedSettings settings;
    settings.cars = 30;
    settings.hours = 0.75;
    settings.seed = 7;
    settings.classes = 3;
    settings.pitEveryMinutes = 8;
    settings.yellowsPerHour = 4;
    int checked = 0;
    int laps = 0;
    const ReplayCounts counts = ReplayGeneratedRace(settings, [&](RaceModel& model, std::string_view line) {
        if (!line.starts_with("$C"))
            return true;
        ++laps;
        // Changes under the kept texts, each for a stretch of laps.
        model.ShowMinutes = laps % 300 >= 200;
        model.ResultsDigits = laps % 500 >= 400 ? 1 : 3;
        const QString runType = model.ViewSession.RunType;
        if (laps % 250 >= 220)
            model.ViewSession.RunType = QStringLiteral("P");
        if (laps % 97 == 0 && !model.CompetitorList.isEmpty()) {
            TCompetitorInfo& car = model.CompetitorList[laps % model.CompetitorList.size()];
            car.ClassDiffText = QStringLiteral("changed");
            car.ClassGapText.clear();
        }
        // A position that is not the car's slot in the order (the class car ahead is then
        // looked up from the position).
        if (laps % 7 == 0 && model.CompetitorList.size() > 2) {
            TCompetitorInfo& car = model.CompetitorList[laps % model.CompetitorList.size()];
            car.Position = laps % 2 == 0 ? car.Position + 2 : std::max(car.Position - 3, 0);
        }

        const std::unique_ptr<RaceModel> fresh = model.StagingCopy();
        fresh->ClassTexts = ClassTextCache{};
        ComputeClassPositions(model);
        ComputeClassPositions(*fresh);
        ExpectSameClassFigures(model, *fresh, laps);
        if (HasFatalFailure())
            return false;
        ExpectTextsOfTheLookUps(*fresh, laps);
        if (HasFatalFailure())
            return false;
        model.ViewSession.RunType = runType;
        ++checked;
        return true;
    });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(counts.failed, 0u);
    EXPECT_GT(checked, 500);
}
