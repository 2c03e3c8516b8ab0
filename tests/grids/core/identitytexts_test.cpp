/*
 * Checks the functions that turn one car's identity data into cell text: position marks, rank,
 * number, driver, class, push to pass and points. Most tests build a bare car, call the function
 * directly and compare the text, so no grid is involved. The points test goes further: it writes a
 * points file, reads it into a model with ReadPointsTable and computes the scores from that.
 */
#include <gtest/gtest.h>

#include "app/core/layouttemplates.h"
#include "grids/core/identitytexts.h"
#include "gridtimeunits.h"
#include "model/lapsled.h"
#include "shared/inifile.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// A car that crossed the line at 600 s after a 90 s lap, moving from `previous` to `position`.
TCompetitorInfo MovedCar(int32_t previous, int32_t position)
{
    TCompetitorInfo car;
    car.Number = QStringLiteral("7");
    car.ElapsedTime = 600 * S;
    car.LastLapTime = 90 * S;
    car.PreviousPosition = previous;
    car.Position = position;
    return car;
}

TSessionInfo SessionAt(double elapsedSeconds)
{
    TSessionInfo session;
    session.TimeDivisor = 1;
    session.ElapsedSeconds = elapsedSeconds;
    return session;
}

} // namespace

// The mark lasts for the length of the car's last lap, counted from its crossing: here from 600 s
// to 600 + 90 = 690 s. That puts 620 s inside and 700 s outside. Both texts use the same window
// and the same sign, "*" for places gained and "-" for places lost.
TEST(IdentityTexts, PositionChangesAreMarkedForOneLapAfterTheCrossing)
{
    struct Case
    {
        int32_t previous;
        int32_t position;
        double elapsed;
        const char* p;
        const char* pr;
    };
    const Case cases[] = {
        {5, 3, 620, "*3", "*5"}, // gained, inside the window
        {5, 3, 700, "3", "5"},   // the window has closed
        {5, 3, 600, "3", "5"},   // at the crossing itself: not strictly inside
        {3, 5, 620, "-5", "-3"}, // lost
        {0, 5, 620, "5", "0"},   // no previous position: never "-"
        {4, 4, 620, "4", "4"},
    };
    for (const Case& c : cases) {
        const TCompetitorInfo car = MovedCar(c.previous, c.position);
        const TSessionInfo session = SessionAt(c.elapsed);
        EXPECT_EQ(PositionText(car, session), c.p) << c.previous << " " << c.position << " " << c.elapsed;
        EXPECT_EQ(PreviousPositionText(car, session), c.pr) << c.previous << " " << c.position << " " << c.elapsed;
    }
    // With -1 read as a real time, the window would run to just under 90 s and the clock at 10 s
    // would fall inside it. The unmarked text shows that a negative time counts as no crossing.
    TCompetitorInfo noCrossing = MovedCar(5, 3);
    noCrossing.ElapsedTime = -1;
    EXPECT_EQ(PositionText(noCrossing, SessionAt(10)), "3");
}

TEST(IdentityTexts, BestPositionAndOverallRank)
{
    TCompetitorInfo car;
    car.BestPosition = 2;
    car.Position = 2;
    // The star means that the car now runs in its best position. It goes away at 4th, while the
    // number stays at the best, 2.
    EXPECT_EQ(BestPositionText(car), "*2");
    car.Position = 4;
    EXPECT_EQ(BestPositionText(car), "2");

    // Zero, negative numbers and values from 65535 up count as no rank and give a blank cell.
    for (const auto& [rank, text] : {std::pair{0, ""}, {65535, ""}, {70000, ""}, {-3, ""}, {12, "12"}}) {
        car.OverallRank = rank;
        EXPECT_EQ(OverallRankText(car), text) << rank;
    }
}

TEST(IdentityTexts, CarNumberCarriesTheFinishFlag)
{
    TCompetitorInfo car;
    car.Number = QStringLiteral("7");
    TSessionInfo session;
    struct Case
    {
        const char* sessionFlag;
        const char* carFlag;
        const char* expected;
    };
    // The prefix needs a finish flag on both the session and the car, and its letter is that of
    // the car: session "U" with car "C" gives "C7". A green or empty flag on either side leaves
    // the plain number.
    for (const Case& c : {Case{"C", "C", "C7"}, Case{"K", "K", "K7"}, Case{"U", "C", "C7"}, Case{"G", "C", "7"},
                          Case{"C", "G", "7"}, Case{"", "C", "7"}, Case{"C", "", "7"}}) {
        session.TrackStatus = QString::fromLatin1(c.sessionFlag);
        car.TrackStatus = QString::fromLatin1(c.carFlag);
        EXPECT_EQ(NumberText(car, session), c.expected) << c.sessionFlag << c.carFlag;
    }
}

TEST(IdentityTexts, DriverNameShortFullOrShared)
{
    struct Case
    {
        const char* first;
        const char* last;
        const char* driver;
        bool fullName;
        const char* expected;
    };
    // A slash in the last name marks a shared car, which shows DriverName even when the full name
    // is not asked for. The full name falls back to the short form if DriverName is empty, and the
    // short form copes with a missing first or last name and trims blanks.
    const Case cases[] = {
        {"John", "Smith", "John Smith (USA)", false, "J Smith"},
        {"John", "Smith", "John Smith (USA)", true, "John Smith (USA)"},
        {"John", "Smith", "", true, "J Smith"},
        {"John", "Smith/Jones", "Smith / Jones", false, "Smith / Jones"},
        {"John", "", "", false, "John"},
        {"", " Smith ", "", false, "Smith"},
        {"", "Smith/Jones", "Team Car", false, "Team Car"},
    };
    for (const Case& c : cases) {
        TCompetitorInfo car;
        car.FirstName = QString::fromLatin1(c.first);
        car.LastName = QString::fromLatin1(c.last);
        car.DriverName = QString::fromLatin1(c.driver);
        EXPECT_EQ(DriverNameText(car, c.fullName), c.expected) << c.first << "|" << c.last << "|" << c.driver;
    }
}

TEST(IdentityTexts, ClassNameFallsBackToTheClassTable)
{
    RaceModel model;
    TClassLeader gt;
    gt.ClassName = QStringLiteral("GTD");
    model.ClassTable.append(gt);
    TCompetitorInfo car;
    car.ClassIndex = 0;
    EXPECT_EQ(ClassNameText(model, car), "GTD");
    // The car's own class name wins over the table entry that its index points to.
    car.ClassName = QStringLiteral("LMP2");
    EXPECT_EQ(ClassNameText(model, car), "LMP2");
    car.ClassName.clear();
    // The table has one entry, so index 4 lies outside it and must give an empty text, not a read
    // past the end.
    car.ClassIndex = 4;
    EXPECT_EQ(ClassNameText(model, car), "");
}

TEST(IdentityTexts, PushToPassWhileInUse)
{
    TCompetitorInfo car;
    car.PushToPass = 45;
    EXPECT_EQ(PushToPassText(car), "45");
    car.PushToPassActive = true;
    EXPECT_EQ(PushToPassText(car), "*45");
    car.PushToPassSeconds = 12;
    EXPECT_EQ(PushToPassText(car), "*12/45");
    // The seconds are still 12 here, but they count only while push to pass is active.
    car.PushToPassActive = false;
    EXPECT_EQ(PushToPassText(car), "45");
    EXPECT_EQ(CheckMarkText(car), "");
    car.Selected = true;
    EXPECT_EQ(CheckMarkText(car), "X");
}

TEST(IdentityTexts, PointsFromThePointsFileWithLapLedAndMostLedBonus)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Points.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Points]\r\nP1=30\r\nP2=25\r\nP3=20\r\nLapLed=1\r\nMostLed=2\r\n");
    // Closing writes out the buffered text, so that the file is complete on disk when IniFile
    // reads it below.
    file.close();
    RaceModel model;
    ReadPointsTable(IniFile(path), model);

    // All three cars are made before any reference is taken, so the references stay valid. The car
    // in second place is put first in the list, which shows that points go by Position and not by
    // index.
    model.CompetitorList.resize(3);
    TCompetitorInfo& second = model.CompetitorList[0];
    second.Points = 10;
    second.Position = 2;
    SetLapsLed(model, second, 3);
    TCompetitorInfo& leader = model.CompetitorList[1];
    leader.Position = 1;
    SetLapsLed(model, leader, 5);
    TCompetitorInfo& never = model.CompetitorList[2];
    never.Position = 9; // beyond the points list
    never.Points = 4;
    PointViews(model);

    // 10 points of its own, 25 for second place and 1 for having led.
    EXPECT_EQ(ChampionshipPoints(model, model.CompetitorList[0]), 36);
    EXPECT_EQ(ChampionshipPoints(model, model.CompetitorList[1]), 30 + 1 + 2);
    EXPECT_EQ(ChampionshipPoints(model, model.CompetitorList[2]), 4);

    // The bonus of the most laps led goes to every car that led that many.
    SetLapsLed(model, model.CompetitorList[0], 5);
    // Both cars have now led 5 laps, and the tie is enough for the bonus of 2: the score goes from
    // 36 to 38.
    EXPECT_EQ(ChampionshipPoints(model, model.CompetitorList[0]), 10 + 25 + 1 + 2);
    // Before anyone led, no car gets it.
    RaceModel unled;
    ReadPointsTable(IniFile(path), unled);
    TCompetitorInfo car;
    car.Position = 3;
    unled.CompetitorList.append(car);
    PointViews(unled);
    // Its 0 laps led equal the highest count in this model, which is also 0, and that must not
    // count as a tie for the bonus. Only the 20 for third place remain.
    EXPECT_EQ(ChampionshipPoints(unled, unled.CompetitorList[0]), 20);
}
