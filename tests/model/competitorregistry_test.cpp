/*
 * Checks how cars are looked up, added and cleared in a RaceModel, and how its session data is
 * reset. A car is known by its index in CompetitorList, and -1 stands for no car, so the tests
 * check both the returned index and the length of the list. Creating a car also touches settings,
 * which come from ini files; tests that need them write them through a ScopedDataFolder before the
 * call that should read them. Some tests build the list by hand with Car, others let
 * FindCompetitor append to it.
 */
#include <gtest/gtest.h>

#include "model/competitorregistry.h"
#include "model/pictureloader.h"
#include "support/scopeddatafolder.h"

#include <array>
#include <memory>

namespace {

// A track with a pit lane: pit-in line "PI" at index 2, section "PIT" at index 1.
void AddPitLane(RaceModel& model)
{
    // The order of both name lists matters: the new-car test expects 2 for the line PI and 1 for
    // the section PIT, which are their positions here.
    for (const char* name : {"SF", "L1", "PI", "PO"}) {
        TTimeLine line;
        line.Name = QString::fromLatin1(name);
        model.TrackModel.TimeLines.append(line);
    }
    for (const char* name : {"S1", "PIT"}) {
        TSectionData section;
        section.Name = QString::fromLatin1(name);
        model.TrackModel.Sections.append(section);
    }
    model.PitInLineName = QStringLiteral("PI");
}

// Builds an entry without going through FindCompetitor, so no settings are read and no start
// values are set. A class index of -1 means the car has no class.
TCompetitorInfo Car(const QString& number, int32_t classIndex = -1)
{
    TCompetitorInfo car;
    car.Number = number;
    car.ActiveNumber = number;
    car.ClassIndex = classIndex;
    return car;
}

} // namespace

// The model starts with 7, 12, 12, so index 3 is the first free place and a size of 4 proves that
// a car was appended. An empty or blank number is refused even with create set, while " 7" is kept
// with its blank as a number of its own.
TEST(CompetitorRegistry, FindsOrCreatesByExactNumber)
{
    ScopedDataFolder data;
    struct Case
    {
        const char* what;
        QString number;
        bool create;
        int expected;
        int sizeAfter;
    };
    const Case cases[] = {
        {"empty number", "", true, -1, 3},
        {"blank number", "   ", true, -1, 3},
        {"exact match", "7", false, 0, 3},
        {"leading blank is another car", " 7", false, -1, 3},
        {"leading blank created as given", " 7", true, 3, 4},
        {"last of two equal numbers wins", "12", false, 2, 3},
        {"case counts", "a5", false, -1, 3},
        {"missing without create", "99", false, -1, 3},
        {"missing with create", "99", true, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh model for each row keeps a car created by one row from being found by the next.
        RaceModel model;
        model.CompetitorList = {Car("7"), Car("12"), Car("12")};
        EXPECT_EQ(FindCompetitor(model, c.number, c.create), c.expected);
        // This has to stop the test on a wrong size, because at() below would otherwise read
        // outside the list.
        ASSERT_EQ(model.CompetitorList.size(), c.sizeAfter);
        if (c.expected >= 0) {
            EXPECT_EQ(model.CompetitorList.at(c.expected).Number, c.number);
        }
    }
}

TEST(CompetitorRegistry, CreatesNoCarBeyondTheMostASessionHolds)
{
    ScopedDataFolder data;
    RaceModel model;
    // The numbers all differ, so each call must append and return the next index until the list is
    // full.
    for (int i = 0; i < MaxCompetitorCount; ++i)
        ASSERT_EQ(FindCompetitor(model, QString::number(i + 1), true), i);
    // X1 equals none of the numeric names, so the -1 comes from the limit and not from the
    // look-up. The refusal is reported by naming the number in the status line.
    EXPECT_EQ(FindCompetitor(model, QStringLiteral("X1"), true), -1);
    EXPECT_EQ(model.CompetitorList.size(), MaxCompetitorCount);
    EXPECT_TRUE(model.StatusLine.contains(QStringLiteral("X1"))) << model.StatusLine.toStdString();
    // The cars there are still found.
    EXPECT_EQ(FindCompetitor(model, QString::number(MaxCompetitorCount), true), MaxCompetitorCount - 1);
}

TEST(CompetitorRegistry, NewCarStartsInThePitLaneWithItsDefaults)
{
    ScopedDataFolder data;
    RaceModel model;
    AddPitLane(model);
    // A colour other than 0 shows that a car without a stored colour takes the model's default;
    // PenColor, in contrast, falls back to 0.
    model.DefaultCarColor = 0x123456;
    const int i = FindCompetitor(model, "7", true, 4711);
    ASSERT_EQ(i, 0);
    ASSERT_EQ(model.CompetitorList.size(), 1);
    const TCompetitorInfo& car = model.CompetitorList.at(i);
    EXPECT_EQ(car.Number, "7");
    EXPECT_EQ(car.ActiveNumber, "7");
    EXPECT_EQ(car.TransponderID, 4711);
    EXPECT_EQ(car.ClassIndex, -1);
    // -1 marks a value that is not set yet, since 0 would be a real index or time; the lap
    // counters start at 0 instead.
    EXPECT_EQ(car.Marker, -1);
    EXPECT_EQ(car.ElapsedTime, -1);
    EXPECT_EQ(car.StintStartElapsed, -1);
    EXPECT_EQ(car.Laps, 0);
    EXPECT_EQ(car.CurrentLapIndex, 0);
    EXPECT_EQ(car.Status, "IN PIT");
    EXPECT_EQ(car.LineChartColumn, 0);
    EXPECT_EQ(car.Telemetry.CurrentTimeLine, 2);
    EXPECT_EQ(car.Telemetry.CurrentSection, 1);
    EXPECT_FALSE(car.NumberPicture);
    // Settings from missing files: every value takes its default.
    EXPECT_EQ(car.CarColor, 0x123456);
    EXPECT_EQ(car.PenColor, 0);
    EXPECT_EQ(car.GraphColor, -1);
    EXPECT_EQ(car.GraphWidth, -1);
    EXPECT_DOUBLE_EQ(car.GreenEconomy, 3.25);
    EXPECT_DOUBLE_EQ(car.YellowEconomy, 7.0);
    EXPECT_DOUBLE_EQ(car.FuelCapacity, 18.5);
    // Creating a car writes to the session as well: without a FuelEconomy.ini the pace laps become
    // 2.
    EXPECT_EQ(model.CurrentSession.PaceLaps, 2);
}

TEST(CompetitorRegistry, NewCarOnATrackWithoutPitLaneStartsAtLineZero)
{
    ScopedDataFolder data;
    RaceModel model;
    const int i = FindCompetitor(model, "7", true);
    ASSERT_EQ(i, 0);
    ASSERT_EQ(model.CompetitorList.size(), 1);
    // With no time lines the start line falls back to 0, not to -1, so this index does not prove
    // that such a line exists. The section does become -1.
    EXPECT_EQ(model.CompetitorList.at(i).Telemetry.CurrentTimeLine, 0);
    EXPECT_EQ(model.CompetitorList.at(i).Telemetry.CurrentSection, -1);
}

TEST(CompetitorRegistry, PpsIsCreatedWithoutReadingSettings)
{
    ScopedDataFolder data;
    // The files hold values under PPS itself and under the default section, so reading either one
    // would show up as a number other than 0 below.
    ASSERT_TRUE(data.Write("CarColors.ini", "[PPS]\nCarColor=255\n[default]\nPenColor=99\n"));
    ASSERT_TRUE(data.Write("FuelEconomy.ini", "[FuelEconomy]\nPaceLaps=5\nGreen=4.5\n"));
    ASSERT_TRUE(data.Write("PracticeTimes.ini", "[PPS]\nPracticeTime=90000\n"));
    ASSERT_TRUE(data.Write("CurrentPoints.Txt", "[CurrentPoints]\nPPS=40\n"));
    RaceModel model;
    model.DefaultCarColor = 0x00FF00;
    const int i = FindCompetitor(model, "PPS", true);
    ASSERT_EQ(i, 0);
    ASSERT_EQ(model.CompetitorList.size(), 1);
    const TCompetitorInfo& car = model.CompetitorList.at(i);
    EXPECT_EQ(car.Status, "IN PIT");
    // Not even the model's default colour is applied: an ordinary car would get 0x00FF00 here.
    EXPECT_EQ(car.CarColor, 0);
    EXPECT_EQ(car.PenColor, 0);
    EXPECT_EQ(car.GraphColor, 0);
    EXPECT_EQ(car.GreenEconomy, 0.0);
    EXPECT_EQ(car.PracticeTime, 0);
    EXPECT_EQ(car.Points, 0);
    // Stays 0, where an ordinary new car would have set the 5 from the file, or 2 without one.
    EXPECT_EQ(model.CurrentSession.PaceLaps, 0);
}

TEST(CompetitorRegistry, ClassTestAcceptsCarsWithoutClass)
{
    ScopedDataFolder data;
    RaceModel model;
    // Three cars share number 5 with class 0, class 1 and no class; the only 8 is in class 1 at
    // index 3.
    model.CompetitorList = {Car("5", 0), Car("5", 1), Car("5", -1), Car("8", 1)};
    EXPECT_EQ(FindCompetitor(model, "5", 0, false, -1, false), 2); // the class-less car is the last match
    // Class 0 does not match the 8 of class 1, while asking with -1 below switches the class test
    // off and finds it.
    EXPECT_EQ(FindCompetitor(model, "8", 0, false, -1, false), -1);
    EXPECT_EQ(FindCompetitor(model, "8", 1, false, -1, false), 3);
    EXPECT_EQ(FindCompetitor(model, "8", -1, false, -1, false), 3);
    // A car created for a class gets no class.
    const int created = FindCompetitor(model, "8", 0, true, -1, false);
    // The existing 8 was rejected by its class, so a second 8 is appended at index 4. Having no
    // class, it passes the test for whatever class is asked for later.
    ASSERT_EQ(created, 4);
    ASSERT_EQ(model.CompetitorList.size(), 5);
    EXPECT_EQ(model.CompetitorList.at(created).ClassIndex, -1);
}

TEST(CompetitorRegistry, ForcedSettingsAreReadAgainForAnExistingCar)
{
    ScopedDataFolder data;
    RaceModel model;
    // The car is created before the file is written, so its practice time starts at 0.
    const int i = FindCompetitor(model, "7", true);
    ASSERT_TRUE(data.Write("PracticeTimes.ini", "[7]\nPracticeTime=91234\n"));
    // Finding an existing car leaves its settings alone, even with create set. Only the last
    // argument of the long form, set to true below, makes the file count.
    EXPECT_EQ(FindCompetitor(model, "7", true), i);
    EXPECT_EQ(model.CompetitorList.at(i).PracticeTime, 0);
    EXPECT_EQ(FindCompetitor(model, "7", -1, true, -1, true), i);
    EXPECT_EQ(model.CompetitorList.at(i).PracticeTime, 91234);
}

TEST(CompetitorRegistry, NumberLookUpFollowsAListChangedBehindItsBack)
{
    ScopedDataFolder data;
    RaceModel model;
    for (const char* number : {"1", "2", "3"})
        FindCompetitor(model, number, true);
    // This look-up comes before the change on purpose: an index remembered from it would be 1,
    // which is wrong once the numbers have moved.
    ASSERT_EQ(FindCompetitor(model, "2", false), 1);

    // Refilled in place with other numbers (same storage, same length).
    model.CompetitorList[0].Number = "9";
    model.CompetitorList[1].Number = "1";
    // Only Number changes here; ActiveNumber still holds the old values. That 3 is no longer found
    // shows that the look-up goes by Number.
    model.CompetitorList[2].Number = "2";
    EXPECT_EQ(FindCompetitor(model, "2", false), 2);
    EXPECT_EQ(FindCompetitor(model, "9", false), 0);
    EXPECT_EQ(FindCompetitor(model, "3", false), -1);

    // Replaced whole, and lengthened without the registry.
    model.CompetitorList = {Car("4"), Car("5")};
    EXPECT_EQ(FindCompetitor(model, "5", false), 1);
    // The second 5 must be noticed although the first was just found at index 1, because the last
    // of equal numbers wins.
    model.CompetitorList.append(Car("5"));
    EXPECT_EQ(FindCompetitor(model, "5", false), 2);
    // Create is set, but 4 exists, so its index comes back and the length stays 3.
    EXPECT_EQ(FindCompetitor(model, "4", true), 0);
    EXPECT_EQ(model.CompetitorList.size(), 3);
}

TEST(CompetitorRegistry, EntriesCopyWhatFitsAndCountAll)
{
    ScopedDataFolder data;
    RaceModel model;
    model.CompetitorList = {Car("5", 0), Car("6"), Car("5", 1), Car("5", -1)};
    // The fill value -7 is no possible result, so it shows which places were left untouched.
    std::array<int32_t, 1> one{-7};
    // The result counts all matches, not those copied: 3 come back although one index fits. A
    // caller must limit its loop to the size of its array.
    EXPECT_EQ(FindCompetitorEntries(model, "5", one), 3);
    EXPECT_EQ(one[0], 0);
    std::array<int32_t, 4> all{-7, -7, -7, -7};
    EXPECT_EQ(FindCompetitorEntries(model, "5", all), 3);
    EXPECT_EQ(all, (std::array<int32_t, 4>{0, 2, 3, -7}));
    // For class 1 the car at index 0 drops out, while index 3 stays in because it has no class.
    EXPECT_EQ(FindCompetitorEntries(model, "5", all, 1), 2);
    EXPECT_EQ(all[0], 2);
    EXPECT_EQ(all[1], 3);
    EXPECT_EQ(FindCompetitorEntries(model, "99", all), 0);
}

TEST(CompetitorRegistry, FindsByEntryIdTheFirstMatch)
{
    RaceModel model;
    model.CompetitorList = {Car("1"), Car("2"), Car("3")};
    model.CompetitorList[1].ZorvikEntryId = 77;
    model.CompetitorList[2].ZorvikEntryId = 77;
    // With equal entry ids the first car wins, the reverse of the look-up by number.
    EXPECT_EQ(FindCompetitorByEntryId(model, 77), 1);
    EXPECT_EQ(FindCompetitorByEntryId(model, 78), -1);
}

// The index is a place in this one car's driver list. A name that differs only in case gets its
// own entry, and so does an empty name, whereas an empty car number is refused.
TEST(CompetitorRegistry, TeamDriverIsFoundOrAppendedByExactName)
{
    TCompetitorInfo car;
    EXPECT_EQ(FindTeamDriver("Ann Lee", car), 0);
    EXPECT_EQ(FindTeamDriver("Bo Chan", car), 1);
    EXPECT_EQ(FindTeamDriver("Ann Lee", car), 0);
    EXPECT_EQ(FindTeamDriver("ann lee", car), 2);
    EXPECT_EQ(FindTeamDriver("", car), 3);
    ASSERT_EQ(car.Drivers.size(), 4);
    EXPECT_EQ(car.Drivers.at(1).FullName, "Bo Chan");
    // Only the full name is filled in; it is not split into first and last name.
    EXPECT_TRUE(car.Drivers.at(1).FirstName.isEmpty());
    EXPECT_EQ(car.Drivers.at(1).DriverId, 0);
}

TEST(CompetitorRegistry, ClearingDropsCarsPicturesOrdersClassesAndHeldIndexes)
{
    ScopedDataFolder data;
    RaceModel model;
    for (const char* number : {"1", "2"})
        FindCompetitor(model, number, true);
    // The test keeps its own pointer, so the count falls to 1 only if the model really gives up
    // its share.
    auto picture = std::make_shared<PictureObject>();
    model.CompetitorList[0].NumberPicture = MakePictureHandle(picture);
    // Each order gets three entries so that the drop to one can be seen. Clearing leaves one entry
    // in an order, not none.
    model.MainOrder = {TScoreboard{}, TScoreboard{1, 0}, TScoreboard{0, 0}};
    model.OverallRankOrder = model.MainOrder;
    model.TrackOrder = model.MainOrder;
    model.ClassTable.resize(2);
    // These fields hold indexes into the car list. Once the list is empty they would point at no
    // car, or at a wrong one after new cars arrive, so they must go back to -1.
    model.TeamCarIndex = 1;
    model.BiggestMover = 0;
    model.CurrentQualifier = 1;
    model.CurrentSession.FirstCarCheckerIndex = 1;
    model.CurrentSession.SafetyCarIndex = 0;

    ClearCompetitors(model);
    EXPECT_TRUE(model.CompetitorList.isEmpty());
    EXPECT_EQ(picture.use_count(), 1); // the model let go of the picture
    for (TArrayOfScoreboard* order : model.Orderings())
        EXPECT_EQ(order->size(), 1);
    EXPECT_TRUE(model.ClassTable.isEmpty());
    EXPECT_EQ(model.TeamCarIndex, -1);
    EXPECT_EQ(model.BiggestMover, -1);
    EXPECT_EQ(model.CurrentQualifier, -1);
    EXPECT_EQ(model.CurrentSession.FirstCarCheckerIndex, -1);
    EXPECT_EQ(model.CurrentSession.SafetyCarIndex, -1);
    EXPECT_EQ(FindCompetitor(model, "1", false), -1);
    // Car 2 was at index 1 before; getting 0 shows that numbering starts again and nothing of the
    // old look-up is left.
    EXPECT_EQ(FindCompetitor(model, "2", true), 0);
}

TEST(CompetitorRegistry, ResetSessionKeepsSeriesDivisorAndNames)
{
    RaceModel model;
    // A reference to the model's own session, so s shows the values before the reset and after it.
    TSessionInfo& s = model.CurrentSession;
    s.Series = "Sports Car Cup";
    s.TimeDivisor = 10;
    s.TimeDigits = 4;
    s.EventName = "Spring Race";
    s.RunType = "R";
    s.SessionCode = "R1";
    s.CurrentLap = 40;
    s.ElapsedSeconds = 3600.5;
    s.GreenLaps = 30;
    s.YellowLaps = 9;
    s.AverageSpeed = 98.5;
    s.FirstCarCheckerIndex = 3;
    s.SafetyCarIndex = 2;
    model.MostLapsLed = 12;
    model.ClassTable.resize(3);

    ResetSessionInfo(model);
    EXPECT_EQ(s.Series, "Sports Car Cup");
    EXPECT_EQ(s.TimeDivisor, 10);
    EXPECT_EQ(s.TimeDigits, 4);
    EXPECT_EQ(s.EventName, "Spring Race");
    EXPECT_EQ(s.RunType, "R");
    // The session code is emptied although the run type and event name next to it are kept.
    EXPECT_TRUE(s.SessionCode.isEmpty());
    EXPECT_EQ(s.TimeRemainingText, "0");
    EXPECT_EQ(s.TimeOfDayText, "0:00:00");
    EXPECT_EQ(s.ElapsedText, "0:00:00");
    EXPECT_EQ(s.TrackStatus, "U");
    EXPECT_EQ(s.LastFlag, "U");
    EXPECT_EQ(s.SessionState, "Waiting to Begin");
    EXPECT_EQ(s.CurrentLap, 0);
    EXPECT_EQ(s.ElapsedSeconds, 0.0);
    EXPECT_EQ(s.GreenLaps, 0);
    EXPECT_EQ(s.YellowLaps, 0);
    EXPECT_EQ(s.AverageSpeed, 0.0);
    EXPECT_EQ(s.FirstCarCheckerIndex, -1);
    EXPECT_EQ(s.SafetyCarIndex, -1);
    EXPECT_EQ(model.MostLapsLed, 0);
    EXPECT_TRUE(model.ClassTable.isEmpty());

    // Series and divisor are kept only if they hold something: an empty series becomes "Series"
    // and a divisor of 0 becomes 1.
    s.Series.clear();
    s.TimeDivisor = 0;
    ResetSessionInfo(model);
    EXPECT_EQ(s.Series, "Series");
    EXPECT_EQ(s.TimeDivisor, 1);
}
