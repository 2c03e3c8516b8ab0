#include "feed/feedinput.h"
#include "model/changeset.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/core/splitanalysis.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"
#include "support/feedtext.h"
#include "support/inputloopkit.h"
#include "support/sessiondbsupport.h"

#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A small race written by hand: sections, classes, cars with their laps (section times per lap,
// 0 for none) and best sections, the running order, and a split analysis over it.
class SplitRace
{
public:
    SplitRace()
    {
        opened = base.OpenModelDatabase(QStringLiteral("splits.abs"));
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.SessionCode = QStringLiteral("R1");
    }

    void AddSection(const QString& name, const QString& kind)
    {
        TSectionData section;
        section.Name = name;
        section.Kind = kind;
        model.TrackModel.Sections.append(section);
    }

    int ClassIndex(const QString& name)
    {
        for (qsizetype n = 0; n < model.ClassTable.size(); ++n)
            if (model.ClassTable.at(n).ClassName == name)
                return int(n);
        TClassLeader leader;
        leader.ClassName = name;
        leader.LeaderIndex = -1;
        model.ClassTable.append(leader);
        return int(model.ClassTable.size() - 1);
    }

    // A car in running position `position` (0: none); each lap its section times and driver.
    TCompetitorInfo& AddCar(const QString& number, const QString& cls, int position, const QList<QList<int>>& laps,
                            const QStringList& drivers = {})
    {
        const int index = FindCompetitor(model, number, true);
        TCompetitorInfo& car = model.CompetitorList[index];
        car.ClassName = cls;
        car.ClassIndex = ClassIndex(cls);
        car.Position = position;
        car.ClassPosition = position;
        car.Selected = true;
        car.FirstName = QStringLiteral("Pat");
        car.LastName = QStringLiteral("Car") + number;
        car.Engine = QStringLiteral("V8");
        car.Laps = int(laps.size());
        car.LapTimes = {TLapTimes()};
        car.BestSections = TLapTimes();
        car.BestLap = TLapTimes();
        for (qsizetype k = 0; k < laps.size(); ++k) {
            TLapTimes lap;
            lap.Lap = int(k + 1);
            lap.DriverName = drivers.isEmpty() ? QStringLiteral("Pat Car") + number : drivers.at(k % drivers.size());
            for (qsizetype n = 0; n < laps.at(k).size(); ++n) {
                TSectionTimes section;
                section.SectionTime = laps.at(k).at(n);
                section.Lap = lap.Lap;
                section.ElapsedTime = int(1000 * (k + 1) + n);
                section.TimeOfDay = 5000000 + section.ElapsedTime;
                lap.Sections.append(section);
                lap.LapTime += section.SectionTime;
                if (car.BestSections.Sections.size() <= n)
                    car.BestSections.Sections.resize(n + 1);
                TSectionTimes& best = car.BestSections.Sections[n];
                if (section.SectionTime > 0 && (best.SectionTime <= 0 || section.SectionTime < best.SectionTime))
                    best = section;
            }
            if (car.BestLap.LapTime <= 0 || lap.LapTime < car.BestLap.LapTime)
                car.BestLap = lap;
            car.LapTimes.append(lap);
        }
        for (const TSectionTimes& best : car.BestSections.Sections)
            car.BestSections.LapTime += best.SectionTime;
        if (position > 0) {
            model.MainOrder.resize(std::max<qsizetype>(model.MainOrder.size(), position + 1));
            model.MainOrder[position].CompetitorIndex = index;
        }
        return car;
    }

    SplitAnalysisTable& Split()
    {
        if (!split) {
            PointViews(model);
            split = std::make_unique<SplitAnalysisTable>(model, base.db, input);
            split->Options.ExcludeOtherClasses = false;
            split->Options.ShowAll = true;
            split->Services.captionChanged = [this](const QString& caption) { captions << caption; };
        }
        return *split;
    }

    // The value of a column in the row of car `no` (and driver), as text ("-" for empty).
    QString Cell(const QString& no, const QString& column, const QString& driver = {})
    {
        QByteArray sql =
            "SELECT " + QuoteSqlName(column).toUtf8() + " FROM temp.\"FastestSplits\" WHERE No = " + QuoteSqlText(no);
        if (!driver.isNull())
            sql += " AND Driver = " + QuoteSqlText(driver);
        const QStringList rows = QueryRowTexts(base.db.Session, sql);
        return rows.size() == 1 ? rows.first() : QStringLiteral("rows: ") + QString::number(rows.size());
    }
    QStringList Numbers()
    {
        return QueryRowTexts(base.db.Session, "SELECT No FROM temp.\"FastestSplits\" ORDER BY No, Driver");
    }
    static QByteArray QuoteSqlText(const QString& text)
    {
        return "'" + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")).toUtf8() + "'";
    }

    TestDatabaseModel base;
    RaceModel& model = base.model;
    FeedInput input;
    bool opened = false;
    QStringList captions;
    std::unique_ptr<SplitAnalysisTable> split;
};

// Three cars of class "GT" and one of "LM", two standard sections.
void SplitFillThreeCars(SplitRace& race)
{
    race.AddSection(QStringLiteral("S1"), QStringLiteral("S"));
    race.AddSection(QStringLiteral("S2"), QStringLiteral("S"));
    race.AddCar(QStringLiteral("1"), QStringLiteral("GT"), 1, {{30000, 31000}});
    race.AddCar(QStringLiteral("2"), QStringLiteral("GT"), 2, {{30500, 31500}});
    race.AddCar(QStringLiteral("3"), QStringLiteral("GT"), 3, {{31000, 32000}});
    race.ClassIndex(QStringLiteral("LM"));
}

} // namespace

TEST(SplitAnalysis, SkipsPitAndUnknownNumbersCarsWithoutLapsUnselectedUncheckedClassesAndOtherClasses)
{
    struct Case
    {
        const char* name;
        std::function<void(SplitRace&, TCompetitorInfo&)> change;
    };
    const Case cases[] = {
        {"P12", [](SplitRace&, TCompetitorInfo& car) { car.Number = QStringLiteral("P12"); }},
        {"UNK", [](SplitRace&, TCompetitorInfo& car) { car.Number = QStringLiteral("UNK"); }},
        {"no laps", [](SplitRace&, TCompetitorInfo& car) { car.Laps = 0; }},
        {"not selected",
         [](SplitRace& race, TCompetitorInfo& car) {
             car.Selected = false;
             race.Split().Options.ShowAll = false;
         }},
        {"class item unchecked",
         [](SplitRace& race, TCompetitorInfo& car) {
             car.ClassName = QStringLiteral("LM");
             race.Split().Services.classItem = [](const QString& cls) -> std::optional<bool> {
                 return cls.compare(QLatin1String("lm"), Qt::CaseInsensitive) == 0 ? std::optional<bool>(false)
                                                                                   : std::nullopt;
             };
         }},
        {"other class",
         [](SplitRace& race, TCompetitorInfo& car) {
             car.ClassName = QStringLiteral("LM");
             race.model.ReferenceCompetitor = race.model.CompetitorList.at(0);
             race.Split().Options.ExcludeOtherClasses = true;
         }},
    };
    for (const Case& c : cases) {
        SplitRace race;
        ASSERT_TRUE(race.opened);
        SplitFillThreeCars(race);
        race.Split();
        c.change(race, race.model.CompetitorList[2]);
        race.Split().Refresh(SplitRefresh::Rebuild);
        EXPECT_EQ(race.Numbers(), (QStringList{"1", "2"})) << c.name;
        EXPECT_FALSE(race.Split().ShowAllTurnedOn()) << c.name;
    }

    // With one class the class items are not asked; with nobody selected every car is listed.
    SplitRace race;
    SplitFillThreeCars(race);
    race.model.ClassTable.removeLast();
    race.Split().Services.classItem = [](const QString&) { return std::optional<bool>(false); };
    race.Split().Options.ShowAll = false;
    for (TCompetitorInfo& car : race.model.CompetitorList)
        car.Selected = false;
    race.Split().Refresh(SplitRefresh::Rebuild);
    EXPECT_EQ(race.Numbers(), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(race.Split().ShowAllTurnedOn());
    EXPECT_TRUE(race.Split().Options.ShowAll);
}

TEST(SplitAnalysis, SectionStatisticsTakeTheFastestTimesByCountOrFraction)
{
    const auto times = [](int count, int from = 60000) {
        std::vector<int64_t> list;
        for (int n = 0; n < count; ++n)
            list.push_back(from + 100 * n);
        return list;
    };
    struct Case
    {
        const char* name;
        std::vector<int64_t> times;
        double count;
        SplitSectionStatistics expected;
    };
    const Case cases[] = {
        {"fraction 0.2 of 10", times(10), 0.2, {3, 60100, 0, 0, 100, 60100}},
        {"fraction 0.2 of 7", times(7), 0.2, {2, 60050, 0, 0, 70, 60050}},
        {"fraction 0.2 of 1", times(1), 0.2, {1, 60000, 0, 0, std::nullopt, std::nullopt}},
        {"count 3", times(3), 3, {3, 60100, 0, 0, 100, 60100}},
        // The five and ten fastest truncated, the value rounded.
        {"count 10 of 12",
         {60000, 60001, 60001, 60001, 60001, 60002, 60002, 60002, 60002, 60003, 60100, 60200},
         10,
         {10, 60002, 60000, 60001, 0, 60001}},
        {"two times", {60000, 61000}, 3, {2, 60500, 0, 0, 707, 60500}},
        {"three times", {60000, 61000, 65000}, 3, {3, 62000, 0, 0, 2645, 61000}},
        {"no green time", {}, 3, {0, kNoSplitTime, 0, 0, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        const SplitSectionStatistics got = TakeSplitTimes(c.times, true, c.count);
        EXPECT_EQ(got.taken, c.expected.taken) << c.name;
        EXPECT_EQ(got.value, c.expected.value) << c.name;
        EXPECT_EQ(got.t05, c.expected.t05) << c.name;
        EXPECT_EQ(got.t10, c.expected.t10) << c.name;
        EXPECT_EQ(got.sd, c.expected.sd) << c.name;
        EXPECT_EQ(got.median, c.expected.median) << c.name;
    }
    // Ten taken of twelve: the fives and tens as the Part's loop writes them.
    const SplitSectionStatistics ten = TakeSplitTimes(times(12), true, 10);
    EXPECT_EQ(ten.taken, 10);
    EXPECT_EQ(ten.t05, 60200);
    EXPECT_EQ(ten.t10, 60450);
    EXPECT_EQ(ten.value, 60450);
    // A half rounds to the even number.
    EXPECT_EQ(TakeSplitTimes(std::vector<int64_t>{60001, 60002}, true, 3).value, 60002);
    EXPECT_EQ(TakeSplitTimes(std::vector<int64_t>{60000, 60001}, true, 3).value, 60000);
}

TEST(SplitAnalysis, CaptionsShowTheModeTheAverageCountAndTheSessionTime)
{
    SplitAnalysisOptions options;
    options.AverageTimes = true;
    const std::pair<double, const char*> averages[] = {
        {0.2, "F1 - Average Best 20% Splits Analysis [R1 at 1:00.000]"},
        {0.5, "F1 - Average Best 50% Splits Analysis [R1 at 1:00.000]"},
        {1, "F1 - Average Best 100% Splits Analysis [R1 at 1:00.000]"},
        {2.5, "F1 - Average Best 2 Splits Analysis [R1 at 1:00.000]"},
        {5, "F1 - Average Best 5 Splits Analysis [R1 at 1:00.000]"},
    };
    for (const auto& [count, caption] : averages) {
        options.AverageCount = count;
        EXPECT_EQ(SplitAnalysisCaption(options, false, QStringLiteral("R1"), 60), QString::fromLatin1(caption));
    }
    // Docked or before any time: the titles alone, Average Times opening without its count.
    options.Docked = true;
    EXPECT_EQ(SplitAnalysisCaption(options, true, QStringLiteral("R1"), 60), "F1 - Average Best");
    options = {};
    EXPECT_EQ(SplitAnalysisCaption(options, true, QStringLiteral("R1"), 0), "F1 - Best Splits Analysis");
    EXPECT_EQ(SplitAnalysisCaption(options, false, QStringLiteral("Q2"), 75.5),
              "F1 - Best Splits Analysis [Q2 at 1:15.500]");
    options.BestRollingLap = true;
    EXPECT_EQ(SplitAnalysisCaption(options, false, QStringLiteral("Q2"), 0), "F1 - Best Rolling Lap Analysis");
    options.ShowByDrivers = true;
    EXPECT_EQ(SplitAnalysisCaption(options, false, QStringLiteral("Q2"), 0), "F1 - Driver Best Splits Lap Analysis");

    EXPECT_EQ(SplitRankTitle(QStringLiteral("S12")), "R12");
    EXPECT_EQ(SplitRankTitle(QStringLiteral("I3")), "R3");
    EXPECT_EQ(SplitRankTitle(QStringLiteral("S")), "R");
}

// Best splits: the car's best sections, its optimal lap against the session's, the section ranks
// against the fastest; the title row.
TEST(SplitAnalysis, BestSplitsRowsTakeEachCarsBestSectionsAndRankThem)
{
    SplitRace race;
    ASSERT_TRUE(race.opened);
    race.AddSection(QStringLiteral("S1"), QStringLiteral("S"));
    race.AddSection(QStringLiteral("S2"), QStringLiteral("S"));
    race.AddSection(QStringLiteral("PIT"), QStringLiteral("P"));
    race.AddCar(QStringLiteral("1"), QStringLiteral("GT"), 1, {{30000, 32000, 0}, {30400, 31000, 0}});
    race.AddCar(QStringLiteral("2"), QStringLiteral("GT"), 2, {{29500, 31800, 0}});
    race.model.SessionBestSections.LapTime = 29500 + 31000;
    // The lap engine's "no time yet" of a best section: an hour.
    race.AddCar(QStringLiteral("3"), QStringLiteral("GT"), 3, {{29900, 32500, 0}})
        .BestSections.Sections[1]
        .SectionTime = 3600000;
    SplitAnalysisTable& split = race.Split();
    split.Refresh(SplitRefresh::Rebuild);
    EXPECT_EQ(split.Titles(), (QStringList{"",      "Pos",   "Nr",    "Class",   "Driver",  "Theoretical", "Delta",
                                           "FL-OL", "S1",    "Delta", "R1",      "Lap",     "Elapsed",     "TOD",
                                           "S2",    "Delta", "R2",    "Lap",     "Elapsed", "TOD",         "PIT",
                                           "Delta", "RIT",   "Lap",   "Elapsed", "TOD",     "Rating",      "Engine"}));
    EXPECT_EQ(race.Cell("1", "LapTime"), "61000");
    EXPECT_EQ(race.Cell("1", "DeltaLap"), "500");
    EXPECT_EQ(race.Cell("1", "DeltaFL2OL"), "400");
    EXPECT_EQ(race.Cell("1", "Driver"), "Car1");
    EXPECT_EQ(race.Cell("1", "S1"), "30000");
    EXPECT_EQ(race.Cell("1", "SR0"), "3");
    EXPECT_EQ(race.Cell("1", "Delta0"), "500");
    EXPECT_EQ(race.Cell("1", "S0_Lap"), "1");
    EXPECT_EQ(race.Cell("1", "S2"), "31000");
    EXPECT_EQ(race.Cell("1", "S1_Lap"), "2");
    EXPECT_EQ(race.Cell("1", "SR1"), "1");
    EXPECT_EQ(race.Cell("2", "SR0"), "1");
    EXPECT_EQ(race.Cell("2", "Delta0"), "0");
    // No pit time: 999999 with lap, elapsed time and time of day at 0.
    EXPECT_EQ(race.Cell("2", "PIT"), "999999");
    EXPECT_EQ(race.Cell("2", "S2_Lap"), "0");
    EXPECT_EQ(race.Cell("2", "S2_TOD"), "0");
    EXPECT_EQ(race.Cell("3", "S2"), "999999");
    EXPECT_EQ(race.Cell("3", "S1_Lap"), "0");
    EXPECT_EQ(split.Caption(), "F1 - Best Splits Analysis");
    EXPECT_EQ(race.captions.first(), "F1 - Best Splits Analysis");

    // Best Rolling Lap: the rolling lap's record, a section without time left without lap.
    TLapTimes& rolling = race.model.CompetitorList[0].BestRollingLap;
    rolling.LapTime = 60900;
    rolling.Sections.resize(2);
    rolling.Sections[0].SectionTime = 30100;
    rolling.Sections[0].Lap = 2;
    race.model.CompetitorList[1].BestRollingLap.LapTime = 61500;
    split.Options.BestRollingLap = true;
    split.Refresh(SplitRefresh::Refill);
    EXPECT_EQ(race.Cell("1", "LapTime"), "60900");
    EXPECT_EQ(race.Cell("1", "DeltaFL2OL"), "500");
    EXPECT_EQ(race.Cell("1", "S1"), "30100");
    EXPECT_EQ(race.Cell("1", "S0_Lap"), "2");
    EXPECT_EQ(race.Cell("1", "S2"), "999999");
    EXPECT_EQ(race.Cell("1", "S1_Lap"), "-");
    EXPECT_EQ(race.Cell("1", "PIT"), "-");
    EXPECT_EQ(split.Caption(), "F1 - Best Rolling Lap Analysis");
    split.Options.BestRollingLap = false;

    // An optimal lap of an hour or more holds a section's "no time": no theoretical lap and no
    // deltas; a session optimal of that kind is no reference.
    race.model.CompetitorList[2].BestSections.LapTime = 29900 + 3600000;
    race.model.SessionBestSections.LapTime = 29500 + 3600000;
    split.Refresh(SplitRefresh::Refill);
    EXPECT_EQ(race.Cell("3", "LapTime"), "-");
    EXPECT_EQ(race.Cell("3", "DeltaLap"), "-");
    EXPECT_EQ(race.Cell("3", "DeltaFL2OL"), "-");
    EXPECT_EQ(race.Cell("1", "DeltaLap"), "61000");
    race.model.SessionBestSections.LapTime = 29500 + 31000;

    // Delta percentages rename the titles in place.
    race.model.DeltaPercentage = true;
    split.Refresh(SplitRefresh::Refill);
    EXPECT_EQ(split.Titles().at(6), "Delta %");
    EXPECT_EQ(split.Titles().at(7), "FL-OL %");
    EXPECT_EQ(split.Titles().at(9), "Delta %");
}

// Theoretical laps from the standard sections only: a row missing one has none and ranks after the
// rows with one; Vs. P1 without a rank-1 time in a section, Vs. Car # naming no car.
TEST(SplitAnalysis, TheoreticalAndRankPassesWithAMissingSectionAndTheReferences)
{
    SplitRace race;
    ASSERT_TRUE(race.opened);
    race.AddSection(QStringLiteral("S1"), QStringLiteral("S"));
    race.AddSection(QStringLiteral("S2"), QStringLiteral("S"));
    race.AddSection(QStringLiteral("I3"), QStringLiteral("I"));
    race.AddSection(QStringLiteral("PIT"), QStringLiteral("P"));
    race.AddCar(QStringLiteral("1"), QStringLiteral("GT"), 1, {{30000, 31000, 0, 0}}, {QStringLiteral("Ann")});
    race.AddCar(QStringLiteral("2"), QStringLiteral("GT"), 2, {{29000, 0, 5100, 0}}, {QStringLiteral("Bob")});
    race.AddCar(QStringLiteral("3"), QStringLiteral("GT"), 3, {{30600, 30500, 5000, 0}}, {QStringLiteral("Cy")});
    SplitAnalysisTable& split = race.Split();
    split.Options.ShowByDrivers = true;
    split.Options.VsP1 = true;
    split.Refresh(SplitRefresh::Rebuild);
    EXPECT_EQ(race.Cell("1", "LapTime"), "61000");
    EXPECT_EQ(race.Cell("3", "LapTime"), "61100");
    EXPECT_EQ(race.Cell("2", "LapTime"), "0");
    EXPECT_EQ(race.Cell("1", "Rank"), "1");
    EXPECT_EQ(race.Cell("3", "Rank"), "2");
    EXPECT_EQ(race.Cell("2", "Rank"), "3");
    EXPECT_EQ(race.Cell("1", "DeltaLap"), "0");
    EXPECT_EQ(race.Cell("3", "DeltaLap"), "100");
    EXPECT_EQ(race.Cell("2", "DeltaLap"), "-");
    EXPECT_EQ(race.Cell("2", "DeltaFL2OL"), "0");
    EXPECT_EQ(race.Cell("3", "DeltaFL2OL"), "5000");
    // A driver row without a section time holds 0 there, outside the ranks.
    EXPECT_EQ(race.Cell("2", "S2"), "0");
    EXPECT_EQ(race.Cell("2", "SR1"), "0");
    // Vs. P1: car 1 ranks first; in I3 it has no time, so the gaps are the times themselves.
    EXPECT_EQ(race.Cell("1", "Delta0"), "0");
    EXPECT_EQ(race.Cell("2", "Delta0"), "-1000");
    EXPECT_EQ(race.Cell("3", "Delta2"), "5000");
    EXPECT_EQ(race.Cell("2", "Delta2"), "5100");
    EXPECT_EQ(race.Cell("3", "SR2"), "1");

    // Vs. Car # with a number that names no car: against the fastest.
    split.Options.VsP1 = false;
    split.Options.VsCar = true;
    split.Options.CompareCarNumber = QStringLiteral("77");
    split.Refresh(SplitRefresh::Refill);
    EXPECT_EQ(race.Cell("2", "Delta0"), "0");
    EXPECT_EQ(race.Cell("1", "Delta0"), "1000");
    // A car that exists is the reference.
    split.Options.CompareCarNumber = QStringLiteral("3");
    split.Refresh(SplitRefresh::Refill);
    EXPECT_EQ(race.Cell("3", "Delta0"), "0");
    EXPECT_EQ(race.Cell("2", "Delta0"), "-1600");
}

// Best Rolling Lap with Vs. P1: the laps and sections are measured against P1's best rolling lap,
// not against P1's best sections (60.8 s here), the session's optimal lap or the fastest rolling lap
// of the field (car 3, third on the road).
TEST(SplitAnalysis, BestRollingLapVsP1MeasuresAgainstTheRollingLapOfP1)
{
    SplitRace race;
    ASSERT_TRUE(race.opened);
    race.AddSection(QStringLiteral("S1"), QStringLiteral("S"));
    race.AddSection(QStringLiteral("S2"), QStringLiteral("S"));
    const auto rolling = [&](const char* number, int position, int s1, int s2, const QList<QList<int>>& laps) {
        TCompetitorInfo& car = race.AddCar(QString::fromLatin1(number), QStringLiteral("GT"), position, laps);
        car.BestRollingLap = TLapTimes();
        car.BestRollingLap.LapTime = s1 + s2;
        car.BestRollingLap.Sections.resize(2);
        car.BestRollingLap.Sections[0].SectionTime = s1;
        car.BestRollingLap.Sections[1].SectionTime = s2;
    };
    // Car 1 leads; its best sections (30.0 + 30.8) make 60.8 s, its best rolling lap is 61.2 s.
    rolling("1", 1, 30400, 30800, {{30000, 31000}, {30500, 30800}});
    rolling("2", 2, 30600, 30900, {{30600, 30900}});
    rolling("3", 3, 30200, 30800, {{30200, 30800}});
    ASSERT_EQ(race.model.CompetitorList[0].BestSections.LapTime, 60800);
    race.model.SessionBestSections.LapTime = 60000;
    SplitAnalysisTable& split = race.Split();
    split.Options.BestRollingLap = true;
    split.Options.VsP1 = true;
    split.Refresh(SplitRefresh::Rebuild);
    EXPECT_EQ(race.Cell("1", "LapTime"), "61200");
    EXPECT_EQ(race.Cell("1", "DeltaLap"), "0");
    EXPECT_EQ(race.Cell("2", "DeltaLap"), "300");
    EXPECT_EQ(race.Cell("3", "DeltaLap"), "-200");
    // The sections against P1's rolling-lap sections (30.4 s and 30.8 s).
    EXPECT_EQ(race.Cell("2", "Delta0"), "200");
    EXPECT_EQ(race.Cell("3", "Delta0"), "-200");
    EXPECT_EQ(race.Cell("2", "Delta1"), "100");
    EXPECT_EQ(race.Cell("1", "Delta1"), "0");
}

// The tick's update refills for laps or sections of a car the table lists (or will list once it
// has laps), an entry change of any car, or any session-wide change; not for other cars' laps.
TEST(SplitAnalysis, RefillsForListedCarsEntriesAndSessionChangesOnly)
{
    SplitRace race;
    ASSERT_TRUE(race.opened);
    SplitFillThreeCars(race);
    race.model.CompetitorList[1].Number = QStringLiteral("P2");
    race.model.CompetitorList[2].Laps = 0;
    SplitAnalysisTable& split = race.Split();
    split.Refresh(SplitRefresh::Rebuild);
    struct Case
    {
        const char* name;
        std::function<void(ModelChangeSet&)> mark;
        bool refill;
    };
    const Case cases[] = {
        {"nothing", [](ModelChangeSet&) {}, false},
        {"laps of a listed car", [](ModelChangeSet& c) { c.markCar(0, CarChangeLaps); }, true},
        {"sections of a car without laps yet", [](ModelChangeSet& c) { c.markCar(2, CarChangeSections); }, true},
        {"laps of a pit car", [](ModelChangeSet& c) { c.markCar(1, CarChangeLaps | CarChangeSections); }, false},
        {"standing of a listed car", [](ModelChangeSet& c) { c.markCar(0, CarChangeStanding); }, false},
        {"entry of a pit car", [](ModelChangeSet& c) { c.markCar(1, CarChangeEntry); }, true},
        {"sections of every car", [](ModelChangeSet& c) { c.markAllCars(CarChangeSections); }, true},
        {"session clock", [](ModelChangeSet& c) { c.markSession(SessionChangeInfo); }, true},
    };
    for (const Case& c : cases) {
        ModelChangeSet changes;
        c.mark(changes);
        EXPECT_EQ(split.NeedsRefill(changes), c.refill) << c.name;
    }
}

// Names with quotes and brackets are values like any other; a section whose name is a column of the
// table gets no column and is skipped; a database that cannot make the table ends the refresh with
// the caption and nothing else.
TEST(SplitAnalysis, QuotedNamesAreValuesClashingSectionsAreSkippedAndAFailedTableEndsQuietly)
{
    SplitRace race;
    ASSERT_TRUE(race.opened);
    race.AddSection(QStringLiteral("S\"1]"), QStringLiteral("S"));
    race.AddSection(QStringLiteral("Rank"), QStringLiteral("S"));
    race.AddSection(QStringLiteral("S2"), QStringLiteral("S"));
    race.AddCar(QStringLiteral("4"), QStringLiteral("G'T [x]"), 1, {{30000, 100, 31000}},
                {QStringLiteral("O'Neil \"Ace\"")});
    SplitAnalysisTable& split = race.Split();
    split.Options.ShowByDrivers = true;
    split.Refresh(SplitRefresh::Rebuild);
    EXPECT_EQ(split.SectionColumns(), (QStringList{"S\"1]", "", "S2"}));
    EXPECT_EQ(race.Cell("4", "Class"), "G'T [x]");
    EXPECT_EQ(race.Cell("4", "Driver"), "O'Neil \"Ace\"");
    EXPECT_EQ(race.Cell("4", "S\"1]"), "30000");
    EXPECT_EQ(race.Cell("4", "S2"), "31000");
    // The theoretical lap misses the section without a column.
    EXPECT_EQ(race.Cell("4", "LapTime"), "0");

    TestDatabaseModel closed;
    FeedInput input;
    SplitAnalysisTable failing(closed.model, closed.db, input);
    failing.Options.ShowAll = true;
    EXPECT_NO_THROW(failing.Refresh(SplitRefresh::Rebuild));
    EXPECT_EQ(failing.Caption(), "Error creating results table");
    EXPECT_EQ(failing.Table(), nullptr);
    EXPECT_NO_THROW(failing.Refresh(SplitRefresh::Refill));
}

namespace {

void SplitAddRow(SessionDatabase& db, const SqlTable& table, const QStringList& columns, const QVariantList& values)
{
    QStringList marks;
    QStringList quoted;
    for (const QString& column : columns) {
        quoted << QuoteSqlName(column);
        marks << QStringLiteral("?");
    }
    SqlStatement insert =
        db.Session.prepare(("INSERT INTO " + QuoteSqlName(table.tableName()) + " (" + quoted.join(QLatin1Char(',')) +
                            ") VALUES (" + marks.join(QLatin1Char(',')) + ")")
                               .toUtf8());
    for (qsizetype n = 0; n < values.size(); ++n)
        insert.bind(int(n + 1), values.at(n));
    insert.execute();
}

// Two sessions in one database: cars 7 (GT, two drivers, one with an apostrophe, one with double
// quotes) and 8 (LM), car 9 known only to the database, rows without a number, a pit car.
void SplitFillTwoSessions(SplitRace& race)
{
    SessionDatabase& db = race.base.db;
    const QStringList competitor{"SessionCode", "Number", "Class", "Engine"};
    for (const QVariantList& row : QList<QVariantList>{{"R1", "7", "GT", "V8"},
                                                       {"R2", "7", "GT", "V8"},
                                                       {"R1", "8", "LM", "Flat6"},
                                                       {"R2", "9", "GT", "V10"},
                                                       {"R2", "P1", "GT", "V6"},
                                                       {"R2", "", "GT", "V6"}})
        SplitAddRow(db, *db.CompetitorsTable, competitor, row);
    const QString obrien = QStringLiteral("O'Brien");
    const QString ace = QStringLiteral("Ann \"Ace\" Lee");
    const QStringList log{"SessionCode", "Number", "Driver", "Class", "Laps"};
    for (const QVariantList& row :
         QList<QVariantList>{{"R1", "7", obrien, "GT", 1}, {"R2", "7", ace, "GT", 1}, {"R1", "8", "Bo", "LM", 1}})
        SplitAddRow(db, *db.SessionLogTable, log, row);
    const QStringList section{"SessionCode", "Number",      "Driver", "Section",    "SectionTime",
                              "Lap",         "ElapsedTime", "TOD",    "TrackStatus"};
    for (const QVariantList& row : QList<QVariantList>{
             // Car 7, S1: the fastest green time of each driver, a faster yellow and a faster
             // one without a lap, over both sessions.
             {"R1", "7", obrien, "S1", 30000, 3, 100000, 7000000, "G"},
             {"R1", "7", obrien, "S1", 30500, 4, 130000, 7030000, "G"},
             {"R2", "7", ace, "S1", 29800, 2, 90000, 8000000, "G"},
             {"R2", "7", ace, "S1", 29000, 5, 190000, 8100000, "Y"},
             {"R2", "7", ace, "S1", 28000, QVariant(), 200000, 8200000, "G"},
             {"R1", "7", obrien, "S2", 60000, 3, 160000, 7060000, "G"},
             {"R2", "7", ace, "S2", 61000, 2, 151000, 8061000, "G"},
             {"R1", "8", "Bo", "S1", 35000, 1, 35000, 6035000, "G"},
             {"R1", "8", "Bo", "S2", 66000, 1, 101000, 6101000, "G"},
             {"R2", "9", "Di", "S1", 33000, 1, 33000, 6033000, "G"},
         })
        SplitAddRow(db, *db.SectionLogTable, section, row);
}

} // namespace

TEST(SplitAnalysis, DatabaseModeListsTheCarsOfEverySessionAndMakesTheUnknownOnes)
{
    SplitRace race;
    ASSERT_TRUE(race.opened);
    race.AddSection(QStringLiteral("S1"), QStringLiteral("S"));
    race.AddSection(QStringLiteral("S2"), QStringLiteral("S"));
    race.AddCar(QStringLiteral("7"), QStringLiteral("GT"), 1, {{30000, 60000}});
    race.AddCar(QStringLiteral("8"), QStringLiteral("LM"), 2, {{35000, 66000}});
    race.model.CompetitorList[0].Drivers = {TTeamDriver(), TTeamDriver()};
    race.model.CompetitorList[0].Drivers[0].FullName = QStringLiteral("O'Brien");
    race.model.CompetitorList[0].Drivers[1].FullName = QStringLiteral("Ann \"Ace\" Lee");
    race.model.CompetitorList[1].DriverName = QStringLiteral("Bo");
    SplitFillTwoSessions(race);
    ASSERT_LT(FindCompetitor(race.model, QStringLiteral("9"), false), 0);

    SplitAnalysisTable& split = race.Split();
    split.Options.UseDatabase = true;
    split.Refresh(SplitRefresh::Rebuild);
    EXPECT_EQ(race.Numbers(), (QStringList{"7", "8", "9"}));
    // Cars only the database knows join the race model; a pit car too, without a row.
    EXPECT_GE(FindCompetitor(race.model, QStringLiteral("9"), false), 0);
    EXPECT_GE(FindCompetitor(race.model, QStringLiteral("P1"), false), 0);
    // The fastest green time with a lap, over both sessions, with its lap, elapsed time and time of
    // day; the engine of the car's class and number; the car's drivers joined.
    EXPECT_EQ(race.Cell("7", "S1"), "29800");
    EXPECT_EQ(race.Cell("7", "S0_Lap"), "2");
    EXPECT_EQ(race.Cell("7", "S0_ElapsedTime"), "90000");
    EXPECT_EQ(race.Cell("7", "S0_TOD"), "8000000");
    EXPECT_EQ(race.Cell("7", "S2"), "60000");
    EXPECT_EQ(race.Cell("7", "Engine"), "V8");
    EXPECT_EQ(race.Cell("7", "Driver"), "O'Brien/Ann \"Ace\" Lee");
    EXPECT_EQ(race.Cell("8", "Driver"), "Bo");
    EXPECT_EQ(race.Cell("9", "S2"), "999999");
    EXPECT_EQ(race.Cell("9", "S1_Lap"), "-");
    // The theoretical lap, the rank and the section ranks as in the other modes.
    EXPECT_EQ(race.Cell("7", "LapTime"), "89800");
    EXPECT_EQ(race.Cell("7", "Rank"), "1");
    EXPECT_EQ(race.Cell("8", "Rank"), "2");
    EXPECT_EQ(race.Cell("9", "LapTime"), "0");
    EXPECT_EQ(race.Cell("9", "Rank"), "3");
    EXPECT_EQ(race.Cell("8", "SR0"), "3");
    EXPECT_EQ(race.Cell("9", "SR0"), "2");
    EXPECT_TRUE(race.captions.contains("Updating using database..."));
    EXPECT_TRUE(race.captions.contains("Updating GT Car 7 using database..."));
    EXPECT_EQ(split.Caption(), "F1 - Best Splits Analysis");

    // By drivers: each driver's own times, the rating of the driver.
    race.captions.clear();
    split.Options.ShowByDrivers = true;
    split.Services.rating = [](const QString& driver) {
        return driver == QLatin1String("O'Brien") ? QStringLiteral("Gold") : QString();
    };
    split.Refresh(SplitRefresh::Refill);
    EXPECT_EQ(race.Numbers(), (QStringList{"7", "7", "8"}));
    EXPECT_EQ(race.Cell("7", "S1", "O'Brien"), "30000");
    EXPECT_EQ(race.Cell("7", "Rating", "O'Brien"), "Gold");
    EXPECT_EQ(race.Cell("7", "S1", "Ann \"Ace\" Lee"), "29800");
    EXPECT_EQ(race.Cell("7", "S2", "Ann \"Ace\" Lee"), "61000");
    EXPECT_TRUE(race.captions.contains("Updating GT Car 7 (O'Brien) using database..."));
    EXPECT_TRUE(race.captions.contains("Updating GT Car 7 (Ann \"Ace\" Lee) using database..."));

    // Average Times of two green times: their mean, median and deviation; no one lap.
    split.Options.ShowByDrivers = false;
    split.Options.AverageTimes = true;
    split.Options.AverageCount = 3;
    split.Refresh(SplitRefresh::Rebuild);
    EXPECT_EQ(race.Cell("7", "S2"), "60500");
    EXPECT_EQ(race.Cell("7", "S1_Median"), "60500");
    EXPECT_EQ(race.Cell("7", "S1_SD"), "707");
    EXPECT_EQ(race.Cell("7", "S1_Lap"), "-");
    EXPECT_EQ(race.Cell("8", "S1_SD"), "-");
    EXPECT_EQ(race.Cell("8", "S1_T05"), "0");
    // Another class unchecked leaves its cars out.
    split.Services.classItem = [](const QString& cls) -> std::optional<bool> {
        return cls == QLatin1String("LM") ? std::optional<bool>(false) : std::nullopt;
    };
    split.Refresh(SplitRefresh::Refill);
    EXPECT_EQ(race.Numbers(), (QStringList{"7", "9"}));
}

// A generated race fed drain by drain, the table refilled after every drain that asks for it, ends
// with the rows of one rebuild at the end, in best-splits mode and with Average Times; with Average
// Times the database mode then gives the same section values, ranks and theoretical laps as the
// memory rows.
TEST(SplitAnalysis, RefillsAfterEveryDrainEndWithTheRowsOfOneRebuild)
{
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 2;
    settings.seed = 1;
    const std::string feed = GenerateRaceFeedText(settings);
    const std::vector<std::string_view> lines = FeedTextLines(feed);
    InputLoopKit kit;
    SessionDatabase& db = kit.Feed.Database;
    // Best splits read no session table: that table lives on a connection of its own, so one feed
    // serves both modes.
    TestDatabaseModel elsewhere;
    ASSERT_TRUE(elsewhere.OpenModelDatabase(QStringLiteral("best.abs")));
    SplitAnalysisTable best(kit.Model, elsewhere.db, kit.Input);
    SplitAnalysisTable average(kit.Model, db, kit.Input);
    for (SplitAnalysisTable* split : {&best, &average}) {
        split->Options.ShowAll = true;
        split->Options.ExcludeOtherClasses = false;
    }
    average.Options.AverageTimes = true;
    average.Options.AverageCount = 3;
    // The generated feed's crossings carry no flag: its section rows are made green as they come,
    // so that Average Times has times to take.
    const QByteArray green = "UPDATE " + QuoteSqlName(db.SectionLogTable->tableName()).toUtf8() +
                             " SET TrackStatus = 'G' WHERE IFNULL(TrackStatus, '') = ''";
    int drains = 0;
    for (size_t at = 0; at < lines.size(); at += 1500) {
        std::string chunk;
        for (size_t n = at; n < std::min(lines.size(), at + 1500); ++n) {
            chunk += lines[n];
            chunk += "\r\n";
        }
        kit.AppendRaw(chunk);
        kit.Loop.ProcessFeedInput();
        db.Session.exec(green);
        PointViews(kit.Model);
        for (SplitAnalysisTable* split : {&best, &average})
            if (drains == 0 || split->NeedsRefill(kit.Model.Changes))
                split->Refresh(drains == 0 ? SplitRefresh::Rebuild : SplitRefresh::Refill);
        kit.Model.Changes.clear();
        ++drains;
    }
    EXPECT_GT(drains, 20);
    for (SplitAnalysisTable* split : {&best, &average}) {
        const char* mode = split == &best ? "best splits" : "average times";
        const QStringList refilled = split->RowTexts();
        split->Refresh(SplitRefresh::Rebuild);
        const QStringList rebuilt = split->RowTexts();
        EXPECT_EQ(rebuilt.size(), 20) << mode;
        EXPECT_EQ(refilled, rebuilt) << mode;
    }
    {
        SplitAnalysisTable& split = average;
        // Memory and database rows of Average Times: the columns both write.
        const auto columns = [&](const QByteArray& order) {
            QByteArray list = "No, Class, Rank, LapTime, DeltaLap";
            for (int n = 0; n < kit.Model.TrackModel.Sections.size(); ++n) {
                if (split.SectionColumns().at(n).isEmpty())
                    continue;
                const QByteArray s = QByteArray::number(n);
                list += ", " + QuoteSqlName(split.SectionColumns().at(n)).toUtf8() + ", Delta" + s + ", SR" + s +
                        ", S" + s + "_T05, S" + s + "_T10, S" + s + "_SD, S" + s + "_Median";
            }
            return QueryRowTexts(kit.Feed.Database.Session,
                                 "SELECT " + list + " FROM temp.\"FastestSplits\" ORDER BY " + order);
        };
        const QStringList memory = columns("No");
        EXPECT_FALSE(memory.first().contains(QLatin1String("999999"))) << memory.first().toStdString();
        split.Options.UseDatabase = true;
        split.Refresh(SplitRefresh::Refill);
        const QStringList database = columns("No");
        ASSERT_EQ(memory.size(), 20);
        EXPECT_EQ(database, memory);
    }
}
