#include "reports/live/core/runningorderboard.h"

#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

struct RunningOrderCarSetup
{
    const char* number;
    const char* status = "Active";
    const char* className = "GT";
    int32_t gapOnTrack = 1000;
};

// A race whose LeaderTrackOrder holds the cars in the given order (slots from 1), each on the
// track place of its slot; the classes GT and LMP with their first car as leader.
struct RunningOrderField
{
    RaceModel model;
    RunningOrderBoard board;
    ResultsGrid grid;
    RunningOrderFillSettings settings;

    explicit RunningOrderField(std::initializer_list<RunningOrderCarSetup> cars, const char* trackStatus = "G")
    {
        for (const char* name : {"GT", "LMP"}) {
            TClassLeader leader;
            leader.ClassName = QString::fromLatin1(name);
            leader.LeaderIndex = -1;
            model.ClassTable.append(leader);
        }
        model.LeaderTrackOrder.append(TScoreboard{});
        int slot = 1;
        for (const RunningOrderCarSetup& setup : cars) {
            TCompetitorInfo car;
            car.Number = QString::fromLatin1(setup.number);
            car.Status = QString::fromLatin1(setup.status);
            car.ClassName = QString::fromLatin1(setup.className);
            car.ClassIndex = car.ClassName == QLatin1String("LMP") ? 1 : 0;
            car.GapOnTrack = setup.gapOnTrack;
            car.Position = slot;
            car.LiveProjectedRank = 100 + slot;
            car.TrackPosition = slot;
            car.CurrentLapIndex = 10;
            car.LastLapTime = 90000;
            car.FirstName = QStringLiteral("Ann");
            car.LastName = QStringLiteral("Lee");
            car.Telemetry.LastLine = QStringLiteral("SF");
            car.Telemetry.LineElapsed = 900000;
            model.CompetitorList.append(car);
            TScoreboard entry;
            entry.CompetitorIndex = int32_t(model.CompetitorList.size() - 1);
            model.LeaderTrackOrder.append(entry);
            TClassLeader& leader = model.ClassTable[car.ClassIndex];
            if (leader.LeaderIndex < 0)
                leader.LeaderIndex = entry.CompetitorIndex;
            ++slot;
        }
        model.ProjectedClassTable = model.ClassTable;
        model.CurrentSession.RunType = QStringLiteral("R");
        model.CurrentSession.TrackStatus = QString::fromLatin1(trackStatus);
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.ElapsedSeconds = 950;
        PointViews(model);
        board.Checks.classChecked = [](const QString&) { return true; };
        grid.SetTitles(
            {QStringLiteral("#"),      QStringLiteral("P-"),      QStringLiteral("Gap-"),     QStringLiteral("Nr-"),
             QStringLiteral("Lap-"),   QStringLiteral("Line-"),   QStringLiteral("Elapsed-"), QStringLiteral("Nr"),
             QStringLiteral("±"),      QStringLiteral("Gap"),     QStringLiteral("Lap"),      QStringLiteral("P"),
             QStringLiteral("Line"),   QStringLiteral("Elapsed"), QStringLiteral("PIC"),      QStringLiteral("CLS"),
             QStringLiteral("LSP"),    QStringLiteral("LD"),      QStringLiteral("Driver"),   QStringLiteral("LastLap"),
             QStringLiteral("Gap2Us"), QStringLiteral("BehindUs")});
    }

    TCompetitorInfo& car(const char* number)
    {
        for (TCompetitorInfo& c : model.CompetitorList)
            if (c.Number == QLatin1String(number))
                return c;
        throw std::runtime_error("no such car");
    }

    QStringList Numbers()
    {
        board.BuildDisplayOrder(model);
        QStringList numbers;
        for (qsizetype i = 1; i < board.DisplayOrder.size(); ++i)
            numbers.append(board.DisplayOrder[i].Number);
        return numbers;
    }

    QString Cell(const char* title, int row) const
    {
        return grid.Cell(grid.FindExactTitle(QString::fromUtf8(title)), row);
    }

    void Refresh() { board.Refresh(model, grid, settings); }
};

TRunningOrderDetail OrderRowOf(const char* number, const char* lastLine = "SF", const char* status = "T")
{
    TRunningOrderDetail d;
    d.Number = QString::fromLatin1(number);
    d.LastLine = QString::fromLatin1(lastLine);
    d.Status = QString::fromLatin1(status);
    return d;
}

} // namespace

// Which cars the three passes list, and in what order.
TEST(RunningOrderBoard, ThePassesListTheFieldFromTheSafetyCarUnderCaution)
{
    struct RunningOrderCase
    {
        const char* behaviour;
        const char* trackStatus;
        std::function<void(RunningOrderField&)> setup;
        QStringList expected;
    };
    const auto none = [](RunningOrderField&) {};
    const RunningOrderCase cases[] = {
        {"under green the track order, without the safety and emergency cars", "G", none, {"1", "2", "3", "4"}},
        {"under yellow the last active SC car starts; the cars ahead of it follow; the pit car last",
         "Y",
         [](RunningOrderField& f) { f.car("4").Status = QStringLiteral("In Pit"); },
         {"SC", "3", "E1", "1", "2", "4"}},
        {"of two SC cars the later one in the order starts the list",
         "Y",
         [](RunningOrderField& f) { f.car("4").Number = QStringLiteral("SC2"); },
         {"SC2", "E1", "1", "2", "SC", "3"}},
        {"an SC car in the pit lane starts nothing",
         "Y",
         [](RunningOrderField& f) { f.car("SC").Status = QStringLiteral("In Pit"); },
         {"1", "2", "SC", "3", "4", "E1"}},
        {"hidden cars are left out",
         "G",
         [](RunningOrderField& f) { f.board.HiddenCars.append(QStringLiteral("2")); },
         {"1", "3", "4"}},
        {"Hide Inactive drops a car unseen for longer than its last lap",
         "G",
         [](RunningOrderField& f) {
             f.board.Checks.HideInactive = true;
             f.car("3").Telemetry.LineElapsed = 800000;
         },
         {"1", "2", "4"}},
        {"Exclude Emergency (E) Cars drops them under yellow",
         "Y",
         [](RunningOrderField& f) { f.board.Checks.ExcludeEmergencyCars = true; },
         {"SC", "3", "4", "1", "2"}},
    };
    for (const RunningOrderCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        RunningOrderField f({{"1"}, {"2"}, {"SC", "Active", "Safety"}, {"3"}, {"4"}, {"E1"}}, c.trackStatus);
        c.setup(f);
        EXPECT_EQ(f.Numbers(), c.expected);
    }
}

// The ranks: official while shown, live with "Live Rank" or while the window is hidden.
TEST(RunningOrderBoard, LiveRanksAreUsedWhenCheckedOrWhileTheWindowIsHidden)
{
    RunningOrderField f({{"1"}, {"2"}});
    f.board.BuildDisplayOrder(f.model);
    EXPECT_EQ(f.board.DisplayOrder[1].Position, 1);
    f.board.WindowVisible = false;
    f.board.BuildDisplayOrder(f.model);
    EXPECT_EQ(f.board.DisplayOrder[1].Position, 101);
    f.board.WindowVisible = true;
    f.board.Checks.LiveRank = true;
    f.board.BuildDisplayOrder(f.model);
    EXPECT_EQ(f.board.DisplayOrder[2].Position, 102);
}

// With "Exclude Other Classes" the gap of a left-out car is carried to the next shown car.
TEST(RunningOrderBoard, GapsOfLeftOutClassesAreCarriedToTheNextShownCar)
{
    RunningOrderField f({{"1", "Active", "GT", 0},
                         {"2", "Active", "LMP", 1500},
                         {"3", "Active", "LMP", 700},
                         {"4", "Active", "GT", 400}});
    f.model.ReferenceCompetitor.ClassName = QStringLiteral("GT");
    f.board.Checks.ExcludeOtherClasses = true;
    EXPECT_EQ(f.Numbers(), (QStringList{"1", "4"}));
    EXPECT_EQ(f.board.DisplayOrder[2].Gap, 2600);
    f.board.Checks.ExcludeOtherClasses = false;
    f.board.Checks.classChecked = [](const QString& name) { return name == QLatin1String("GT"); };
    EXPECT_EQ(f.Numbers(), (QStringList{"1", "4"}));
    EXPECT_EQ(f.board.DisplayOrder[2].Gap, 400);
}

// The carried gap starts again at 0 after each shown car: every shown car's gap is its own plus
// those of the cars of other classes left out since the previous shown car, two of them here
// before car 4 and one before car 6. A car taken out with "Hide Car" carries nothing.
TEST(RunningOrderBoard, TheCarriedGapStartsAgainAfterEachShownCar)
{
    RunningOrderField f({{"1", "Active", "GT", 0},
                         {"2", "Active", "LMP", 1500},
                         {"3", "Active", "LMP", 700},
                         {"4", "Active", "GT", 400},
                         {"5", "Active", "LMP", 300},
                         {"6", "Active", "GT", 200},
                         {"7", "Active", "GT", 100},
                         {"8", "Active", "GT", 50},
                         {"9", "Active", "LMP", 20}});
    f.model.ReferenceCompetitor.ClassName = QStringLiteral("GT");
    f.board.Checks.ExcludeOtherClasses = true;
    f.board.HiddenCars.append(QStringLiteral("7"));
    ASSERT_EQ(f.Numbers(), (QStringList{"1", "4", "6", "8"}));
    QList<int32_t> gaps;
    for (qsizetype i = 1; i < f.board.DisplayOrder.size(); ++i)
        gaps << f.board.DisplayOrder[i].Gap;
    EXPECT_EQ(gaps, (QList<int32_t>{0, 2600, 500, 50}));
}

// Pass-around: ahead of the class leader in the caution order, stored in the car as well.
TEST(RunningOrderBoard, CarsAheadOfTheirClassLeaderUnderCautionArePassedAround)
{
    // Track order 1(GT leader) 2 SC 3 4: the list is SC 3 4 1 2.
    RunningOrderField f({{"1"}, {"2"}, {"SC", "Active", "Safety"}, {"3"}, {"4", "In Pit"}}, "Y");
    f.model.ClassTable.append(TClassLeader{});
    f.model.ClassTable.back().ClassName = QStringLiteral("Safety");
    f.model.ClassTable.back().LeaderIndex = 2;
    f.car("SC").ClassIndex = 2;
    f.board.BuildDisplayOrder(f.model);
    ASSERT_EQ(f.board.DisplayOrder.size(), 6);
    // Pass 1 (behind the safety car): its leader (place 1) is ahead of the start: passed around.
    EXPECT_TRUE(f.board.DisplayOrder[2].PassAround); // 3
    EXPECT_TRUE(f.car("3").MapHighlight);
    // Pass 2: the leader itself is not ahead of itself; car 2 (place 2) is behind it.
    EXPECT_FALSE(f.board.DisplayOrder[3].PassAround); // 1
    EXPECT_FALSE(f.board.DisplayOrder[4].PassAround); // 2
    // Pass 3 never.
    EXPECT_EQ(f.board.DisplayOrder[5].Number, QStringLiteral("4"));
    EXPECT_FALSE(f.board.DisplayOrder[5].PassAround);
    // Under green nobody.
    f.model.CurrentSession.TrackStatus = QStringLiteral("G");
    PointViews(f.model);
    f.board.BuildDisplayOrder(f.model);
    EXPECT_FALSE(f.car("3").MapHighlight);
}

// Position changes against the frozen order, one less behind a safety car in row 1.
TEST(RunningOrderBoard, PositionChangesCountFromTheFrozenOrderAndSkipTheSafetyRow)
{
    RunningOrderField f({{"1"}, {"2"}, {"3"}});
    f.board.FrozenOrder = {TRunningOrderDetail{}, OrderRowOf("2"), OrderRowOf("3"), OrderRowOf("1")};
    f.board.BuildDisplayOrder(f.model);
    EXPECT_EQ(f.board.DisplayOrder[1].PositionChange, -2); // 1 was third
    EXPECT_EQ(f.board.DisplayOrder[2].PositionChange, 1);
    f.car("1").ClassName = QStringLiteral("Safety");
    f.board.BuildDisplayOrder(f.model);
    EXPECT_EQ(f.board.DisplayOrder[2].PositionChange, 0);
    EXPECT_EQ(f.board.DisplayOrder[3].PositionChange, 0);
    f.board.FrozenOrder.clear();
    f.board.BuildDisplayOrder(f.model);
    EXPECT_EQ(f.board.DisplayOrder[2].PositionChange, 0);
}

// Driver names: the whole text, or what follows its first blank; a one-word name stays shown.
TEST(RunningOrderBoard, LastNameOnlyShowsTheWordsAfterTheFirstAndKeepsAOneWordName)
{
    RunningOrderField f({{"1"}, {"2"}, {"3"}});
    f.car("1").DriverName = QStringLiteral("Ann Marie Lee");
    f.car("2").DriverName = QStringLiteral("Senna");
    f.board.BuildDisplayOrder(f.model);
    EXPECT_EQ(f.board.DisplayOrder[1].DriverName, QStringLiteral("Ann Marie Lee"));
    EXPECT_EQ(f.board.DisplayOrder[3].DriverName, QStringLiteral("Ann Lee"));
    f.board.Checks.ShowLastName = true;
    f.board.BuildDisplayOrder(f.model);
    EXPECT_EQ(f.board.DisplayOrder[1].DriverName, QStringLiteral("Marie Lee"));
    EXPECT_EQ(f.board.DisplayOrder[2].DriverName, QStringLiteral("Senna"));
    EXPECT_EQ(f.board.DisplayOrder[3].DriverName, QStringLiteral("Lee"));
}

// Pause: the prefix once, the order kept; an empty track order changes nothing.
TEST(RunningOrderBoard, PauseAddsItsPrefixOnceAndAnEmptyTrackOrderChangesNothing)
{
    RunningOrderField f({{"1"}, {"2"}});
    f.Refresh();
    f.board.Checks.Pause = true;
    f.car("1").Number = QStringLiteral("9");
    f.Refresh();
    f.Refresh();
    EXPECT_EQ(f.board.Caption, QStringLiteral("PAUSED - Running Order"));
    EXPECT_EQ(f.board.DisplayOrder[1].Number, QStringLiteral("1"));
    f.board.Checks.Pause = false;
    f.Refresh();
    EXPECT_EQ(f.board.Caption, QStringLiteral("Running Order"));
    EXPECT_EQ(f.board.DisplayOrder[1].Number, QStringLiteral("9"));
    f.model.LeaderTrackOrder.clear();
    f.board.Checks.Pause = true;
    f.Refresh();
    EXPECT_EQ(f.board.Caption, QStringLiteral("Running Order"));
}

// The gap marks under green and under caution.
TEST(RunningOrderBoard, GapMarksFollowTheThresholdsOfTheFlag)
{
    struct RunningOrderCase
    {
        const char* flag;
        int32_t threshold;
        int32_t caution;
        int32_t gap;
        const char* marker;
    };
    const RunningOrderCase cases[] = {
        {"G", 1000, 0, 0, ""},        {"G", 1000, 0, 999, "R"},     {"G", 1000, 0, 1000, "Y"},
        {"G", 1000, 0, 1999, "Y"},    {"G", 1000, 0, 2000, ""},     {"Y", 1000, 5000, 2500, ""},
        {"Y", 1000, 5000, 2501, "O"}, {"Y", 1000, 5000, 5000, "O"}, {"Y", 1000, 5000, 5001, "R"},
        {"Y", 1000, 0, 999, "R"},
    };
    for (const RunningOrderCase& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + " " + std::to_string(c.gap));
        EXPECT_EQ(RunningOrderGapMarker(c.gap, QString::fromLatin1(c.flag), c.threshold, c.caution),
                  QString::fromLatin1(c.marker));
    }
}

// The live group's marks: a car in the pit now that was on track at the freeze, the leader's "G".
TEST(RunningOrderBoard, TheFillMarksPitCarsOfTheFreezeAndTheLeader)
{
    RunningOrderField f({{"1"}, {"2"}, {"3"}});
    f.car("2").Status = QStringLiteral("In Pit");
    f.car("2").Telemetry.LastLine = QStringLiteral("PIT");
    f.board.FrozenOrder = {TRunningOrderDetail{}, OrderRowOf("1"), OrderRowOf("2"), OrderRowOf("3")};
    f.board.GapThreshold = 1500;
    f.Refresh();
    EXPECT_EQ(f.Cell("Nr", 2), QStringLiteral("*P2"));
    EXPECT_EQ(f.Cell("P", 1), QStringLiteral("G1"));
    EXPECT_TRUE(f.Cell("Line", 1).startsWith(QLatin1Char('G')));
    EXPECT_TRUE(f.Cell("Elapsed", 1).startsWith(QLatin1Char('G')));
    EXPECT_EQ(f.Cell("Gap", 3), QStringLiteral("R1.000"));
    EXPECT_EQ(f.Cell("Nr-", 1), QStringLiteral("1"));
    EXPECT_EQ(f.Cell("Lap-", 1), QStringLiteral("1"));
    EXPECT_EQ(f.Cell("#", 3), QStringLiteral("3"));
    // Without a freeze a pit car is "P".
    f.board.FrozenOrder.clear();
    f.Refresh();
    EXPECT_EQ(f.Cell("Nr", 2), QStringLiteral("P2"));
    EXPECT_TRUE(f.Cell("Nr-", 1).isEmpty());
}

// The team columns: cumulative gaps from the team car's row, up and down.
TEST(RunningOrderBoard, TeamColumnsAddTheGapsFromTheTeamCarsRow)
{
    RunningOrderField f({{"1", "Active", "GT", 0},
                         {"2", "Active", "GT", 1000},
                         {"3", "Active", "GT", 2000},
                         {"4", "Active", "GT", 3000},
                         {"5", "Active", "GT", 4000}});
    f.model.ReferenceCompetitor.Number = QStringLiteral("3");
    f.model.ReferenceCompetitor.LastLapTime = 90000;
    f.board.Checks.Gap2Us = true;
    f.Refresh();
    EXPECT_EQ(f.Cell("Gap2Us", 3), QStringLiteral("-.---"));
    EXPECT_EQ(f.Cell("Gap2Us", 4), QStringLiteral("3.000"));
    EXPECT_EQ(f.Cell("Gap2Us", 5), QStringLiteral("7.000"));
    EXPECT_EQ(f.Cell("Gap2Us", 2), QStringLiteral("-2.000"));
    EXPECT_EQ(f.Cell("Gap2Us", 1), QStringLiteral("-3.000"));
    EXPECT_EQ(f.Cell("BehindUs", 1), QStringLiteral("87.000"));
}

// Post-pit marks: the first car behind that a stop would drop the team car behind, and the
// fallback marks when none qualifies.
// Five cars a second apart, the third the team car with one lap, post-pit marks on.
struct PostPitField : RunningOrderField
{
    PostPitField()
        : RunningOrderField({{"1", "Active", "GT", 0},
                             {"2", "Active", "GT", 1000},
                             {"3", "Active", "GT", 2000},
                             {"4", "Active", "GT", 3000},
                             {"5", "Active", "GT", 4000}})
    {
        model.ReferenceCompetitor.Number = QStringLiteral("3");
        model.ReferenceCompetitor.LastLapTime = 90000;
        model.TeamCarIndex = 2;
        car("3").Laps = 1;
        car("3").LapTimes.resize(2);
        board.Checks.PostPitCar = true;
    }
};

TEST(RunningOrderBoard, PostPitMarksShowWhereAStopWouldRejoin)
{
    PostPitField f;
    f.board.Checks.Gap2Us = true;
    f.settings.PitStopTime = 5; // 5000: behind, row 5's sum 7000 passes it
    f.Refresh();
    // "Gap2Us" marks a car behind only at a negative sum: no row qualifies, the fallback marks.
    EXPECT_EQ(f.Cell("Gap2Us", 4), QStringLiteral("3.000"));
    EXPECT_EQ(f.Cell("Gap2Us", 5), QStringLiteral("+7.000"));
    EXPECT_EQ(f.Cell("Gap2Us", 1), QStringLiteral("---3.000"));
    EXPECT_EQ(f.Cell("BehindUs", 4), QStringLiteral("+3.000"));
    EXPECT_EQ(f.Cell("BehindUs", 5), QStringLiteral("--7.000"));
    f.settings.PitStopTime = 88; // ahead: 90000 - 3000 = 87000 is below 88000 at row 1
    f.Refresh();
    EXPECT_EQ(f.Cell("BehindUs", 1), QStringLiteral("+87.000"));
    EXPECT_EQ(f.Cell("BehindUs", 2), QStringLiteral("--88.000"));
    EXPECT_EQ(f.Cell("BehindUs", 5), QStringLiteral("7.000"));
    f.settings.PitStopTime = 1; // behind in "BehindUs": row 4's sum 3000 passes 1000
    f.Refresh();
    EXPECT_EQ(f.Cell("BehindUs", 3), QStringLiteral("-.---"));
    EXPECT_EQ(f.Cell("BehindUs", 4), QStringLiteral("--3.000"));
}

// With a fuel flow rate the stop's time needs the fuel the team car used: while its stint began
// before the first lap the program received, no post-pit marks are set.
TEST(RunningOrderBoard, NoPostPitMarksBuiltOnTheFuelOfAStintBegunBeforeTheFirstLapReceived)
{
    for (const bool received : {false, true}) {
        PostPitField f;
        TCompetitorInfo& team = f.car("3");
        team.LapTimes[1].Lap = received ? 1 : 0;
        team.LapTimes[1].FuelUsed = 0.5;
        team.FuelCapacity = 20;
        f.board.Checks.Gap2Us = true;
        f.settings.PitStopTime = 1;
        f.settings.FuelFlowRate = 1; // half a second of refuelling: 1500 in all, row 4's 3000 passes it
        f.Refresh();
        QStringList marked;
        for (int row = 1; row <= 5; ++row)
            if (f.Cell("BehindUs", row).startsWith(QLatin1String("--")))
                marked << QString::number(row);
        EXPECT_EQ(marked.isEmpty(), !received) << marked.join(',').toStdString();
    }
}

// "- Show Speed" with four result digits shows three decimals.
TEST(RunningOrderBoard, SpeedsShowAtMostThreeDecimals)
{
    RunningOrderField f({{"1"}});
    f.car("1").LastLapSpeed = 201.23456;
    f.settings.ResultsDigits = 4;
    f.board.Checks.ShowSpeed = true;
    f.Refresh();
    EXPECT_EQ(f.Cell("LastLap", 1), QStringLiteral("201.235"));
    f.board.Checks.ShowSpeed = false;
    f.Refresh();
    EXPECT_EQ(f.Cell("LastLap", 1), QStringLiteral("90.0000"));
}

// Entries naming no car are passed over.
TEST(RunningOrderBoard, OrderEntriesWithInvalidIndexesArePassedOver)
{
    RunningOrderField f({{"1"}, {"2"}});
    TScoreboard bad;
    bad.CompetitorIndex = 99;
    f.model.LeaderTrackOrder.insert(2, bad);
    bad.CompetitorIndex = -1;
    f.model.LeaderTrackOrder.append(bad);
    EXPECT_EQ(f.Numbers(), (QStringList{"1", "2"}));
}

namespace {

// A blend-line order of the given numbers (slot 0 empty).
TRunningOrderArray BlendOrder(std::initializer_list<const char*> numbers)
{
    TRunningOrderArray order{TRunningOrderDetail{}};
    for (const char* number : numbers)
        order.append(OrderRowOf(number));
    return order;
}

QStringList BlendNumbers(const RunningOrderBoard& board)
{
    QStringList numbers;
    for (qsizetype i = 1; i < board.BlendLineOrder.size(); ++i)
        numbers.append(board.BlendLineOrder[i].Number);
    return numbers;
}

} // namespace

// The pit-in hook sends a car to the back of the blend-line order; a leader that pits hands row 1
// to the car with most laps, then the one furthest round the lap, then the earlier crossing there.
TEST(RunningOrderBoard, APitInCrossingSendsTheCarToTheBackAndChoosesANewLeader)
{
    struct Case
    {
        const char* behaviour;
        bool frozen;
        const char* car;
        std::function<void(RunningOrderField&)> setup;
        QStringList expected;
    };
    const auto none = [](RunningOrderField&) {};
    const auto cLeads = [](RunningOrderField& f) { f.car("C").Laps = 11; };
    const Case cases[] = {
        {"a car not in the order is appended", true, "E", none, {"A", "B", "C", "D", "E"}},
        {"also without a frozen order", false, "E", none, {"A", "B", "C", "D", "E"}},
        {"a car in the order stays without a frozen order", false, "B", none, {"A", "B", "C", "D"}},
        {"a car in the order goes to the back", true, "B", none, {"A", "C", "D", "B"}},
        {"the leader pits and C has most laps", true, "A", cLeads, {"C", "D", "B", "A"}},
        {"on equal laps the car further round the lap leads",
         true,
         "A",
         [](RunningOrderField& f) { f.car("D").Telemetry.LineIndex = 3; },
         {"D", "B", "C", "A"}},
        {"at the same line the earlier crossing leads",
         true,
         "A",
         [](RunningOrderField& f) {
             f.car("B").Telemetry.LineElapsed = 900100;
             f.car("C").Telemetry.LineElapsed = 899000;
             f.car("D").Telemetry.LineElapsed = 900200;
         },
         {"C", "D", "B", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        RunningOrderField f({{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
        // The pitting leader itself is no candidate: it has fewest laps.
        for (const char* number : {"B", "C", "D", "E"})
            f.car(number).Laps = 10;
        f.car("A").Laps = 9;
        f.model.TrackOrder = f.model.LeaderTrackOrder;
        PointViews(f.model);
        c.setup(f);
        f.board.BlendLineOrder = BlendOrder({"A", "B", "C", "D"});
        if (c.frozen)
            f.board.FrozenOrder = BlendOrder({"A", "B", "C", "D"});
        f.board.PitInCrossing(f.model, f.car(c.car));
        EXPECT_EQ(BlendNumbers(f.board), c.expected);
    }
    // An empty blend-line order takes no rows.
    RunningOrderField f({{"A"}});
    f.board.PitInCrossing(f.model, f.car("A"));
    EXPECT_TRUE(f.board.BlendLineOrder.isEmpty());
}

// The blend-line hook slots the car in behind the car ahead of it on track.
TEST(RunningOrderBoard, ABlendLineCrossingPutsTheCarBehindTheCarAheadOnTrack)
{
    struct Case
    {
        const char* behaviour;
        QStringList order;
        const char* car;
        int trackPlace; // the car's place in LeaderTrackOrder (the car ahead is the one before)
        QStringList expected;
    };
    // LeaderTrackOrder: 1 2 3 4 5 6 7 (places 1 to 7).
    const Case cases[] = {
        {"row 5 behind row 2 goes to row 3", {"1", "2", "3", "4", "5"}, "5", 3, {"1", "2", "5", "3", "4"}},
        {"row 1 of six behind row 4 goes to row 4",
         {"6", "1", "2", "3", "4", "5"},
         "6",
         4,
         {"1", "2", "3", "6", "4", "5"}},
        {"row 1 behind the last row becomes the last row", {"6", "1", "2"}, "6", 3, {"1", "2", "6"}},
        {"the on-track leader goes to row 1", {"1", "2", "3"}, "3", 1, {"3", "1", "2"}},
        {"a car not in the order is slotted in", {"1", "2", "3"}, "7", 3, {"1", "2", "7", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        RunningOrderField f({{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}});
        f.board.BlendLineOrder = {TRunningOrderDetail{}};
        for (const QString& number : c.order)
            f.board.BlendLineOrder.append(OrderRowOf(number.toLatin1().constData()));
        TCompetitorInfo crossing = f.car(c.car);
        crossing.TrackPosition = c.trackPlace;
        f.board.BlendLineCrossing(f.model, crossing, f.grid, f.settings);
        EXPECT_EQ(BlendNumbers(f.board), c.expected);
        EXPECT_EQ(f.board.Caption, QStringLiteral("Running Order"));
    }
    // A prior car missing from the order: the caption tells, nothing changes.
    RunningOrderField f({{"1"}, {"2"}, {"3"}});
    f.board.BlendLineOrder = BlendOrder({"1", "3"});
    TCompetitorInfo crossing = f.car("3");
    crossing.TrackPosition = 3; // behind car 2
    f.board.BlendLineCrossing(f.model, crossing, f.grid, f.settings);
    EXPECT_EQ(f.board.Caption, QStringLiteral("Could not find prior Car"));
    EXPECT_EQ(BlendNumbers(f.board), (QStringList{"1", "3"}));
    // Under "BlendLine" the caption tells the time of the crossing; an empty order changes nothing.
    f.board.Checks.BlendLine = true;
    crossing.TrackPosition = 1;
    crossing.Telemetry.LineElapsed = 754321;
    f.board.BlendLineCrossing(f.model, crossing, f.grid, f.settings);
    EXPECT_EQ(f.board.Caption, QStringLiteral("BlendedFreeze at: 12:34.3210"));
    f.board.BlendLineOrder.clear();
    f.board.Caption = QStringLiteral("Running Order");
    f.board.BlendLineCrossing(f.model, crossing, f.grid, f.settings);
    EXPECT_TRUE(f.board.BlendLineOrder.isEmpty());
    EXPECT_EQ(f.board.Caption, QStringLiteral("Running Order"));
}

// Nothing gives the blend-line order its first rows: switching "BlendLine" on seeds it from the
// shown order.
TEST(RunningOrderBoard, SwitchingBlendLineOnSeedsAnEmptyBlendLineOrderFromTheShownOrder)
{
    RunningOrderField f({{"1"}, {"2"}, {"3"}});
    f.board.BuildDisplayOrder(f.model);
    f.board.SeedBlendLineOrder();
    EXPECT_TRUE(f.board.BlendLineOrder.isEmpty());
    f.board.Checks.BlendLine = true;
    f.board.SeedBlendLineOrder();
    EXPECT_EQ(BlendNumbers(f.board), (QStringList{"1", "2", "3"}));
}
