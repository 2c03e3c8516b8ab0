#include <gtest/gtest.h>

#include "feed/carnumbercache.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "support/scopeddatafolder.h"

#include <functional>
#include <string>

namespace {

TCompetitorInfo Car(const char* number)
{
    TCompetitorInfo car;
    car.Number = QString::fromLatin1(number);
    car.ActiveNumber = car.Number;
    return car;
}

} // namespace

// Every look-up, the first one of a number and the repeated one that the cache answers, gives the
// competitor and text that the registry gives, however the list changed in between.
TEST(CarNumberCache, AnswersAsTheRegistryWhileTheListChanges)
{
    ScopedDataFolder data;
    RaceModel model;
    CarNumberCache cache;
    const std::string longNumber(20, '7');
    for (const char* number : {"1", "2", "3"}) {
        QString text;
        cache.Find(model, number, text, true, -1);
    }
    struct Step
    {
        const char* what;
        std::function<void(RaceModel&)> change;
    };
    const Step steps[] = {
        {"unchanged", [](RaceModel&) {}},
        {"a number changed in place", [](RaceModel& m) { m.CompetitorList[1].Number = "9"; }},
        {"refilled in place",
         [](RaceModel& m) {
             m.CompetitorList[0].Number = "2";
             m.CompetitorList[1].Number = "3";
             m.CompetitorList[2].Number = "1";
         }},
        {"replaced whole",
         [](RaceModel& m) {
             m.CompetitorList = {Car("3"), Car("1")};
         }},
        {"lengthened without the registry", [](RaceModel& m) { m.CompetitorList.append(Car("3")); }},
        {"a long number added", [&](RaceModel& m) { m.CompetitorList.append(Car(longNumber.c_str())); }},
        {"cleared", [](RaceModel& m) { ClearCompetitors(m); }},
    };
    for (const Step& step : steps) {
        step.change(model);
        for (const std::string number : {"1", "2", "3", "9", "", longNumber.c_str()}) {
            for (int repeat = 0; repeat < 2; ++repeat) {
                QString text;
                const int32_t found = cache.Find(model, number, text, false, -1);
                EXPECT_EQ(found, FindCompetitor(model, QString::fromStdString(number), false))
                    << step.what << ", number '" << number << "', look-up " << repeat;
                EXPECT_EQ(text, QString::fromStdString(number)) << step.what;
            }
        }
    }
}

// A number the registry makes a car for is found again from the cache as that car.
TEST(CarNumberCache, RemembersTheCarItMade)
{
    ScopedDataFolder data;
    RaceModel model;
    CarNumberCache cache;
    QString text;
    EXPECT_EQ(cache.Find(model, "44", text, false, -1), -1);
    EXPECT_EQ(cache.Find(model, "44", text, true, 0x1234), 0);
    EXPECT_EQ(model.CompetitorList.at(0).TransponderID, 0x1234);
    const QString* kept = nullptr;
    EXPECT_EQ(cache.Recall(model, "44", kept), -1); // made at that look-up: kept at the next one
    EXPECT_EQ(cache.Find(model, "44", text, true, -1), 0);
    ASSERT_EQ(cache.Recall(model, "44", kept), 0);
    EXPECT_TRUE(kept->isSharedWith(model.CompetitorList.at(0).Number));
    EXPECT_EQ(model.CompetitorList.size(), 1);
}
