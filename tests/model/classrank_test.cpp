/*
 * Checks how UpdateClassRank tidies the car list and what that does to data that refers to cars by
 * index. It drops cars with incomplete entries and no lap data, sorts the rest by a
 * three-character number key, and moves the indexes held in orderings, session and class tables to
 * the new places. Classes are then named from their cars and class places worked out again.
 * RemapCompetitorIndexes is also tested alone, with a map from old to new indexes.
 */
#include <gtest/gtest.h>

#include "model/classrank.h"
#include "model/competitorregistry.h"
#include "model/competitorremap.h"
#include "support/scopeddatafolder.h"

#include <QStringList>

TEST(ClassRank, SortKeyDropsXAndTAndPadsToThree)
{
    struct Case
    {
        QString number;
        QString key;
    };
    // X and T are removed in either case, other letters stay. The rest is padded on the left with
    // blanks so that numbers compare by value as text, "  7" before " 12", and a longer number is
    // cut to its first three characters.
    for (const Case& c : {Case{"7", "  7"}, Case{"7T", "  7"}, Case{"X7", "  7"}, Case{"x7t", "  7"}, Case{"12", " 12"},
                          Case{"A12", "A12"}, Case{"1234", "123"}, Case{"", "   "}}) {
        EXPECT_EQ(CarNumberSortKey(c.number), c.key) << qPrintable(c.number);
    }
}

namespace {

// A car complete enough to be kept even without laps, so a test can remove one detail at a time.
// ClassIndex -1 leaves it out of the class ranking.
TCompetitorInfo NamedCar(const QString& number, int32_t laps = 0)
{
    TCompetitorInfo car;
    car.Number = number;
    car.ActiveNumber = number;
    car.FirstName = "Ann";
    car.ClassIndex = -1;
    car.ClassName = "GT";
    car.Status = "Active";
    car.Laps = laps;
    return car;
}

QStringList Numbers(const RaceModel& model)
{
    QStringList numbers;
    for (const TCompetitorInfo& car : model.CompetitorList)
        numbers.append(car.Number);
    return numbers;
}

} // namespace

TEST(ClassRank, SortsByNumberKeepingEqualKeysInOrder)
{
    ScopedDataFolder data;
    RaceModel model;
    model.CompetitorList = {NamedCar("12"), NamedCar("X7"), NamedCar("3"),
                            NamedCar("7"),  NamedCar("7T"), NamedCar("100")};
    UpdateClassRank(model);
    // "X7", "7" and "7T" share the key "  7" and must stay in the order they had before, so the
    // sort has to be stable.
    EXPECT_EQ(Numbers(model), QStringList({"3", "X7", "7", "7T", "12", "100"}));
    // Lookup goes by the full number, not by the sort key: "7" finds index 2 and not "X7" at index
    // 1.
    EXPECT_EQ(FindCompetitor(model, "7", false), 2);
    EXPECT_EQ(FindCompetitor(model, "12", false), 4);
}

TEST(ClassRank, DropsOnlyCarsWithoutLapData)
{
    ScopedDataFolder data;
    RaceModel model;
    TCompetitorInfo noActive = NamedCar("1");
    noActive.ActiveNumber.clear();
    TCompetitorInfo noName = NamedCar("2");
    noName.FirstName = "  ";
    TCompetitorInfo noNameWithLaps = NamedCar("3", 4);
    noNameWithLaps.FirstName.clear();
    TCompetitorInfo idle = NamedCar("4");
    idle.ClassName.clear();
    idle.Status = "IN PIT";
    TCompetitorInfo idleWithLapRecords = idle;
    idleWithLapRecords.Number = idleWithLapRecords.ActiveNumber = "5";
    idleWithLapRecords.LapTimes.resize(2);
    TCompetitorInfo lastNameOnly = NamedCar("6");
    lastNameOnly.FirstName.clear();
    lastNameOnly.LastName = "Lee";
    // "1" lacks an active number, "2" has only blanks for a name, and "4" has neither a class name
    // nor an active status: all three go. Laps save "3", lap records alone save "5", and a last
    // name is enough for "6".
    model.CompetitorList = {noActive, noName, noNameWithLaps, idle, idleWithLapRecords, lastNameOnly, NamedCar("7")};
    UpdateClassRank(model);
    EXPECT_EQ(Numbers(model), QStringList({"3", "5", "6", "7"}));
}

TEST(ClassRank, HeldIndexesFollowTheirCarsThroughTheSort)
{
    ScopedDataFolder data;
    RaceModel model;
    // Old indexes: 0 "9", 1 "2" (dropped: no driver), 2 "5", 3 "1".
    TCompetitorInfo dropped = NamedCar("2");
    dropped.FirstName.clear();
    model.CompetitorList = {NamedCar("9"), dropped, NamedCar("5"), NamedCar("1")};
    model.CompetitorList[0].Position = 1;
    model.CompetitorList[2].Position = 3;
    model.CompetitorList[3].Position = 2;
    model.CompetitorList[0].OverallRank = 2;
    model.CompetitorList[3].OverallRank = 1;
    const TArrayOfScoreboard before = {TScoreboard{}, TScoreboard{0, 11}, TScoreboard{3, 12}, TScoreboard{1, 13},
                                       TScoreboard{2, 14}};
    // The same start for all orderings makes the two kinds of update tell apart: those that only
    // translate indexes and those laid out anew. The second values, 11 to 14, show that the rest
    // of a slot stays where it is.
    for (TArrayOfScoreboard* order : model.Orderings())
        *order = before;
    model.TeamCarIndex = 2;
    model.BiggestMover = 1;
    model.CurrentQualifier = 3;
    model.ClassTable.resize(1);
    model.ClassTable[0].LeaderIndex = 0;
    model.ProjectedClassTable = model.ClassTable;
    model.CurrentSession.NonTowFastestIndex = 3;
    model.CurrentSession.FirstCarCheckerIndex = -1;
    PointViews(model);

    UpdateClassRank(model);
    ASSERT_EQ(Numbers(model), QStringList({"1", "5", "9"}));
    // New indexes: "9" 2, "2" gone, "5" 1, "1" 0.
    const TArrayOfScoreboard after = {TScoreboard{}, TScoreboard{2, 11}, TScoreboard{0, 12}, TScoreboard{-1, 13},
                                      TScoreboard{1, 14}};
    EXPECT_EQ(model.TrackOrder, after);
    EXPECT_EQ(model.LastLapOrder, after);
    EXPECT_EQ(model.LeaderTrackOrder, after);
    // The running order and rank order are laid out from the cars' places; slots no car claims are cleared.
    EXPECT_EQ(model.MainOrder, (TArrayOfScoreboard{TScoreboard{}, TScoreboard{2, 11}, TScoreboard{0, 12},
                                                   TScoreboard{1, 13}, TScoreboard{-1, 14}}));
    EXPECT_EQ(model.OverallRankOrder, (TArrayOfScoreboard{TScoreboard{}, TScoreboard{0, 11}, TScoreboard{2, 12},
                                                          TScoreboard{-1, 13}, TScoreboard{-1, 14}}));
    // Old 2 was car "5", now 1. Old 1 was the dropped car, so nothing is left to point at and the
    // index becomes -1. Old 3 was car "1", now 0.
    EXPECT_EQ(model.TeamCarIndex, 1);
    EXPECT_EQ(model.BiggestMover, -1);
    EXPECT_EQ(model.CurrentQualifier, 0);
    ASSERT_FALSE(model.ClassTable.isEmpty());
    ASSERT_FALSE(model.ProjectedClassTable.isEmpty());
    EXPECT_EQ(model.ClassTable.at(0).LeaderIndex, 2);
    EXPECT_EQ(model.ProjectedClassTable.at(0).LeaderIndex, 2);
    EXPECT_EQ(model.CurrentSession.NonTowFastestIndex, 0);
    // An index that was already -1 is not translated.
    EXPECT_EQ(model.CurrentSession.FirstCarCheckerIndex, -1);
    // The view of the session must show the moved index as well.
    EXPECT_EQ(model.ViewSession.NonTowFastestIndex, 0);
}

TEST(ClassRank, ClassesAreNamedFromTheirCarsAndPositionsRecomputed)
{
    ScopedDataFolder data;
    RaceModel model;
    model.CompetitorList = {NamedCar("8"), NamedCar("4")};
    model.CompetitorList[0].ClassIndex = 2;
    model.CompetitorList[0].ClassName = "LMP";
    model.CompetitorList[0].Position = 1;
    model.CompetitorList[1].ClassIndex = 0;
    model.CompetitorList[1].ClassName = "GT";
    model.CompetitorList[1].Position = 2;
    // One entry for class indexes up to 2: the table has to grow to three, and class 1, which has
    // no car, keeps an empty name.
    model.ClassTable.resize(1);
    PointViews(model);
    UpdateClassRank(model);
    ASSERT_EQ(model.ClassTable.size(), 3);
    EXPECT_EQ(model.ClassTable.at(0).ClassName, "GT");
    EXPECT_EQ(model.ClassTable.at(1).ClassName, "");
    EXPECT_EQ(model.ClassTable.at(2).ClassName, "LMP");
    // Car "8" was at index 0 and sorts behind "4", so the leader is given by its new index.
    EXPECT_EQ(model.ClassTable.at(2).LeaderIndex, 1);
    ASSERT_EQ(model.CompetitorList.size(), 2);
    EXPECT_EQ(model.CompetitorList.at(0).ClassPosition, 1);
    EXPECT_EQ(model.CompetitorList.at(1).ClassPosition, 1);
    EXPECT_TRUE(model.StatusLine.isEmpty());
}

TEST(ClassRank, DamagedPlacesMakeNoHugeTables)
{
    ScopedDataFolder data;
    RaceModel model;
    model.CompetitorList = {NamedCar("8")};
    // Places and class indexes decide how long the tables get. Values this far beyond a field of
    // one car must be ignored and not used as sizes.
    model.CompetitorList[0].Position = 2000000000;
    model.CompetitorList[0].OverallRank = 2000000000;
    model.CompetitorList[0].ClassIndex = 2000000000;
    PointViews(model);
    UpdateClassRank(model);
    EXPECT_LE(model.MainOrder.size(), 1);
    EXPECT_LE(model.OverallRankOrder.size(), 1);
    EXPECT_TRUE(model.ClassTable.isEmpty());
}

TEST(ClassRank, RemapClearsIndexesOutsideTheOldList)
{
    RaceModel model;
    model.TrackOrder = {TScoreboard{}, TScoreboard{5, 0}, TScoreboard{-1, 0}, TScoreboard{0, 0}};
    model.TeamCarIndex = 9;
    model.BiggestMover = -1;
    // The map has one entry per old car: 0 becomes 1 and 1 becomes 0. Indexes 5 and 9 lie outside
    // it and are cleared to -1, while -1 stays as it is.
    RemapCompetitorIndexes(model, {1, 0});
    EXPECT_EQ(model.TrackOrder,
              (TArrayOfScoreboard{TScoreboard{}, TScoreboard{-1, 0}, TScoreboard{-1, 0}, TScoreboard{1, 0}}));
    EXPECT_EQ(model.TeamCarIndex, -1);
    EXPECT_EQ(model.BiggestMover, -1);
}
