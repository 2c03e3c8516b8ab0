#include <gtest/gtest.h>

#include "besttestmodel.h"
#include "model/bests.h"
#include "model/deltas.h"
#include "shared/rounding.h"

namespace {

// Section times as a lap record with the given lap time.
TLapTimes Times(std::initializer_list<int32_t> sectionTimes, int64_t lapTime)
{
    TLapTimes lap = TestLap(1, sectionTimes);
    lap.LapTime = lapTime;
    return lap;
}

// A delta record of three sections that lose 100, 300 and 200.
QList<TSectionTimes> LossesOfThreeSectors()
{
    QList<TSectionTimes> delta(3);
    const int32_t losses[] = {100, 300, 200};
    for (int i = 0; i < 3; ++i)
        delta[i].SectionTime = losses[i];
    return delta;
}

// A car whose BestLap, BestSections and BestRollingLap all hold the given times.
TCompetitorInfo BestsCar(const QString& number, std::initializer_list<int32_t> sectionTimes, int64_t lapTime)
{
    TCompetitorInfo car = TestCar(number);
    car.BestLap = car.BestSections = car.BestRollingLap = Times(sectionTimes, lapTime);
    return car;
}

} // namespace

TEST(LapDelta, SubtractsSectionBySectionWithTheTrackNames)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}, {"S3", "S"}});
    TLapTimes a = Times({41200, 41000, 31000}, 113200);
    TLapTimes b = Times({40000, 41500, 30000}, 111500);
    TLapTimes result;
    ComputeLapDelta(model, result, a, b, false);
    EXPECT_EQ(SectionTimesOf(result), (QList<int32_t>{1200, -500, 1000}));
    EXPECT_EQ(result.LapTime, 1700);
    ASSERT_EQ(result.Sections.size(), 3);
    EXPECT_EQ(result.Sections[2].SectionName, "S3");
    EXPECT_EQ(SectionRanksOf(result), (QList<int32_t>{1, 3, 2})); // the largest loss first
}

TEST(LapDelta, RelativeRankingWeighsTheLossAgainstTheOwnTime)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}, {"S3", "S"}});
    TLapTimes a = Times({41200, 41000, 31000}, 0);
    TLapTimes b = Times({40000, 41500, 30000}, 0);
    TLapTimes result;
    ComputeLapDelta(model, result, a, b, true);
    // S3 loses 1000 of 31000, S1 1200 of 41200.
    EXPECT_EQ(SectionRanksOf(result), (QList<int32_t>{2, 3, 1}));
}

TEST(LapDelta, LapTimeIsKeptWhenEitherLapHasNone)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}});
    for (const auto& [timeA, timeB] : {std::pair<int64_t, int64_t>{0, 90000}, {90000, 0}, {-5, 90000}}) {
        TLapTimes a = Times({40000}, timeA);
        TLapTimes b = Times({39000}, timeB);
        TLapTimes result;
        result.LapTime = 777;
        ComputeLapDelta(model, result, a, b, false);
        EXPECT_EQ(result.LapTime, 777) << timeA << " " << timeB;
        EXPECT_EQ(SectionTimesOf(result), QList<int32_t>{1000});
    }
}

TEST(LapDelta, ABestNotYetRunCountsAsNoTime)
{
    // A best that never received a time holds one hour: compared as a missing time (0), never as
    // a loss or gain of nearly an hour.
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}});
    for (const int divisor : {1, 10}) {
        model.CurrentSession.TimeDivisor = divisor;
        const int32_t hour = 3600000 * divisor;
        TLapTimes a = Times({40000, hour}, hour);
        TLapTimes b = Times({39000, 38000}, 77000);
        TLapTimes result;
        result.LapTime = 777;
        ComputeLapDelta(model, result, a, b, false);
        EXPECT_EQ(SectionTimesOf(result), (QList<int32_t>{1000, -38000})) << divisor;
        EXPECT_EQ(result.LapTime, 777) << divisor;
        EXPECT_EQ(SectionRanksOf(result), (QList<int32_t>{1, 2})) << divisor;

        TLapTimes c = Times({40000, 37000}, 77000);
        TLapTimes d = Times({39000, hour + 5}, 77000);
        ComputeLapDelta(model, result, c, d, false);
        EXPECT_EQ(SectionTimesOf(result), (QList<int32_t>{1000, 37000})) << divisor;
    }
}

TEST(LapDelta, AllThreeLapsGetOneSectionPerTrackSection)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}, {"PIT", "P"}});
    TLapTimes a = Times({40000}, 0);
    TLapTimes b = Times({39000, 1, 2, 3, 4}, 0);
    TLapTimes result;
    ComputeLapDelta(model, result, a, b, false);
    EXPECT_EQ(a.Sections.size(), 3);
    EXPECT_EQ(b.Sections.size(), 3);
    EXPECT_EQ(SectionTimesOf(result), (QList<int32_t>{1000, -1, -2}));
}

TEST(LapDelta, WholeSectionWithSplitSectionsRanksBehindThem)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S1A", "S"}, {"S1B", "S"}, {"S2", "S"}});
    QList<TSectionTimes> delta(4);
    const int32_t losses[] = {2000, 500, 400, 100};
    for (int i = 0; i < 4; ++i)
        delta[i].SectionTime = losses[i];
    const QList<TSectionTimes> own = Times({40000, 20000, 20000, 30000}, 0).Sections;
    RankDeltaSections(model, delta, own, false);
    EXPECT_EQ(SectionRanksOf(delta), (QList<int32_t>{4, 1, 2, 3}));
}

TEST(LapDelta, CustomSectionsAreRankedAmongThemselves)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"C1", "C"}, {"S2", "S"}, {"C2", "C"}, {"PIT", "P"}});
    QList<TSectionTimes> delta(5);
    const int32_t losses[] = {100, 900, 300, 1200, 5000};
    for (int i = 0; i < 5; ++i)
        delta[i].SectionTime = losses[i];
    const QList<TSectionTimes> own = Times({40000, 10000, 40000, 10000, 30000}, 0).Sections;
    RankDeltaSections(model, delta, own, false);
    // Sectors first by loss, the other kinds after them in list order; then C2 ahead of C1.
    EXPECT_EQ(SectionRanksOf(delta), (QList<int32_t>{2, 2, 1, 1, 5}));
    RankDeltaSections(model, delta, own, true);
    EXPECT_EQ(SectionRanksOf(delta), (QList<int32_t>{2, 2, 1, 1, 5}));
}

TEST(LapDelta, SectionWithoutOwnTimeRanksBehind)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}, {"C1", "C"}, {"C2", "C"}});
    for (const bool relative : {false, true}) {
        QList<TSectionTimes> delta(4);
        const int32_t losses[] = {900, 100, 900, 100};
        for (int i = 0; i < 4; ++i)
            delta[i].SectionTime = losses[i];
        const QList<TSectionTimes> own = Times({0, 40000, 0, 40000}, 0).Sections;
        RankDeltaSections(model, delta, own, relative);
        // The custom sections use the loss alone unless ranked relatively.
        const QList<int32_t> expected = relative ? QList<int32_t>{2, 1, 2, 1} : QList<int32_t>{2, 1, 1, 2};
        EXPECT_EQ(SectionRanksOf(delta), expected) << relative;
    }
}

namespace {

// One section as the ranking rules of deltas.h read it.
struct RankedSection
{
    bool sector;
    bool custom;
    bool hasSplit;
    int32_t delta;
    int32_t own;
};

// The ranks the rules of deltas.h give, spelled out one comparison at a time: every section is
// placed behind the ones before it and moved forward past each that it goes ahead of.
QList<int32_t> RanksByTheRules(const QList<RankedSection>& sections, bool relative)
{
    const auto loss = [](const RankedSection& s) { return double(s.delta) / double(s.own); };
    const auto losesMore = [&](const RankedSection& i, const RankedSection& k) {
        if (!relative)
            return i.delta > 0 && i.delta > k.delta;
        return i.own > 0 && (k.own == 0 || loss(i) > loss(k));
    };
    const auto ranksAhead = [&](const RankedSection& i, const RankedSection& k) {
        if (!i.sector)
            return false;
        if (!k.sector || k.hasSplit || k.own == 0)
            return true;
        return relative ? i.own > 0 && loss(i) > loss(k) : i.delta > 0 && i.delta > k.delta;
    };
    QList<int32_t> ranks(sections.size());
    const auto rank = [&](const QList<qsizetype>& members, const auto& ahead) {
        QList<qsizetype> order;
        for (const qsizetype moving : members) {
            order.append(moving);
            for (qsizetype j = order.size() - 1; j > 0 && ahead(sections[moving], sections[order[j - 1]]); --j)
                std::swap(order[j], order[j - 1]);
        }
        for (qsizetype place = 0; place < order.size(); ++place)
            ranks[order[place]] = int32_t(place + 1);
    };
    QList<qsizetype> all;
    QList<qsizetype> custom;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        all.append(i);
        if (sections[i].custom)
            custom.append(i);
    }
    rank(all, ranksAhead);
    rank(custom, losesMore);
    return ranks;
}

} // namespace

// Tracks of mixed kinds (sectors, custom sections, both, neither, wholes with split sections) and
// times with ties, losses and gains, own times missing or below 0: both rankings follow the rules.
TEST(LapDelta, RankingFollowsTheRulesOverMixedSections)
{
    const char* kinds[] = {"S", "C", "SC", "P"};
    const int32_t deltas[] = {-700, -1, 0, 1, 250, 250, 900, 4000};
    const int32_t owns[] = {0, -3000, 1000, 1000, 25000, 40000, 2147483647};
    uint32_t seed = 7;
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 400; ++round) {
        RaceModel model;
        const qsizetype count = 1 + next(9);
        QList<std::pair<QByteArray, QByteArray>> track;
        for (qsizetype i = 0; i < count; ++i) {
            // Every third section is a whole "Wn" that may have split sections "WnA" / "WnB".
            const QByteArray name = i % 3 == 0 ? "W" + QByteArray::number(i) : "N" + QByteArray::number(i);
            track.append({name, kinds[next(4)]});
            if (i % 3 == 0 && next(2) == 0 && i + 1 < count) {
                track.append({name + (next(2) == 0 ? "A" : "B"), kinds[next(4)]});
                ++i;
            }
        }
        model.TrackModel.Sections.clear();
        for (const auto& [name, kind] : track) {
            TSectionData section;
            section.Name = QString::fromLatin1(name);
            section.Kind = QString::fromLatin1(kind);
            model.TrackModel.Sections.append(section);
        }
        QList<RankedSection> read;
        TLapTimes own;
        TLapTimes other;
        for (const auto& [name, kind] : track) {
            bool hasSplit = false;
            for (const auto& [n, k] : track)
                hasSplit = hasSplit || (name.size() == 2 && (n == name + "A" || n == name + "B"));
            const int32_t ownTime = owns[next(7)];
            // The other time is kept within 32 bits, and the delta is what it then gives.
            const int32_t otherTime = ClampToInt32(int64_t(ownTime) - deltas[next(8)]);
            // A time of one hour or more is a best not yet run: compared as no time (0).
            const auto known = [](int32_t time) { return time >= 3600000 ? 0 : time; };
            const int32_t delta = ClampToInt32(int64_t(known(ownTime)) - known(otherTime));
            read.append({kind.contains('S'), kind.contains('C'), hasSplit, delta, known(ownTime)});
            own.Sections.append(TSectionTimes{});
            own.Sections.last().SectionTime = ownTime;
            other.Sections.append(TSectionTimes{});
            other.Sections.last().SectionTime = otherTime;
        }
        for (const bool relative : {false, true}) {
            const QList<int32_t> expected = RanksByTheRules(read, relative);
            QList<TSectionTimes> delta(read.size());
            QList<TSectionTimes> ownRead(read.size());
            for (qsizetype i = 0; i < read.size(); ++i) {
                delta[i].SectionTime = read[i].delta;
                ownRead[i].SectionTime = read[i].own;
            }
            RankDeltaSections(model, delta, ownRead, relative);
            EXPECT_EQ(SectionRanksOf(delta), expected) << round << relative;
            TLapTimes result;
            ComputeLapDelta(model, result, own, other, relative);
            EXPECT_EQ(SectionRanksOf(result), expected) << round << relative;
        }
    }
}

TEST(LapDeltas, ReferenceCarIsTheFastestInARaceAndTheLeaderOtherwise)
{
    struct Case
    {
        const char* runType;
        int32_t expectedReference; // -1: none
    };
    for (const Case& c : {Case{"R", 2}, Case{"Q", 1}, Case{"", -1}}) {
        RaceModel model;
        SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}});
        StartSession(model,
                     {BestsCar("a", {40000, 41000}, 81000), BestsCar("b", {39500, 41000}, 80500),
                      BestsCar("c", {39000, 41200}, 80200)},
                     c.runType);
        model.MainOrder = OrderOf({1, 0, 2});
        model.OverallRankOrder = OrderOf({2, 1, 0});
        model.SessionBestSections = Times({39000, 41000}, 80000);
        TCompetitorInfo& car = model.CompetitorList[0];
        car.BestLapDelta.LapTime = 55;
        ComputeLapDeltas(model, car);

        EXPECT_EQ(SectionTimesOf(car.BestSectionsClassDelta), (QList<int32_t>{1000, 0})) << c.runType;
        EXPECT_EQ(car.BestSectionsClassDelta.LapTime, 1000) << c.runType;
        if (c.expectedReference < 0) {
            EXPECT_EQ(car.BestLapDelta.LapTime, 55) << c.runType;
            continue;
        }
        const TCompetitorInfo& reference = model.CompetitorList[c.expectedReference];
        EXPECT_EQ(car.BestLapDelta.LapTime, 81000 - reference.BestLap.LapTime) << c.runType;
        ASSERT_FALSE(car.BestSectionsDelta.Sections.isEmpty()) << c.runType;
        EXPECT_EQ(car.BestSectionsDelta.Sections[0].SectionTime, 40000 - reference.BestSections.Sections[0].SectionTime)
            << c.runType;
        EXPECT_EQ(car.BestRollingLapDelta.LapTime, 81000 - reference.BestRollingLap.LapTime) << c.runType;
    }
}

TEST(LapDeltas, ExcludeOtherClassesComparesWithTheTeamCarsClass)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}});
    StartSession(model, {BestsCar("a", {40000, 41000}, 81000), BestsCar("b", {39500, 41000}, 80500),
                         BestsCar("c", {42000, 42000}, 84000)});
    model.MainOrder = OrderOf({1, 0, 2});
    model.ClassTable.resize(2);
    model.ClassTable[1].LeaderIndex = 2;
    model.ClassTable[1].BestSections = Times({41000, 42000}, 83000);
    model.ReferenceCompetitor.ClassIndex = 1;
    model.ExcludeOtherClasses = true;
    TCompetitorInfo& car = model.CompetitorList[0];
    ComputeLapDeltas(model, car);
    EXPECT_EQ(SectionTimesOf(car.BestSectionsClassDelta), (QList<int32_t>{-1000, -1000}));
    EXPECT_EQ(car.BestLapDelta.LapTime, 81000 - 84000); // against the class leader "c"
}

TEST(LapDeltas, SeededRaceGivesTheLeaderZeroDeltas)
{
    RaceModel model;
    BuildRaceModel(model, SeededRace(10, 20, 1));
    PointViews(model);
    RecalculateBests(model);
    RecalculateDeltas(model);

    const qsizetype sections = model.TrackModel.Sections.size();
    ASSERT_GT(model.OverallRankOrder.size(), 1);
    const TCompetitorInfo& fastest = model.CompetitorList[model.OverallRankOrder[1].CompetitorIndex];
    EXPECT_EQ(fastest.BestLapDelta.LapTime, 0);
    EXPECT_EQ(SectionTimesOf(fastest.BestLapDelta), QList<int32_t>(sections, 0));
    for (const TCompetitorInfo& car : model.CompetitorList) {
        ASSERT_EQ(car.BestSectionsClassDelta.Sections.size(), sections);
        EXPECT_GE(car.BestLapDelta.LapTime, 0) << car.Number.toStdString();
        for (qsizetype m = 0; m < sections; ++m)
            EXPECT_GE(car.BestSectionsClassDelta.Sections[m].SectionTime, 0);
    }
}

namespace {

// A seeded race whose track has a whole sector with its two split sections and custom sections
// (S1 S2 S3 S4 PIT become S1 s1a S1B C1 PIT), lap records shorter and longer than the track and a
// class leader with best sections of its own.
void BuildSplitSectionRace(RaceModel& model, bool relative, bool excludeOtherClasses)
{
    BuildRaceModel(model, SeededRace(8, 12, 5));
    PointViews(model);
    RecalculateBests(model);
    QList<TSectionData>& track = model.TrackModel.Sections;
    const char* names[] = {"S1", "s1a", "S1B", "C1", "PIT"};
    const char* kinds[] = {"S", "S", "SC", "C", "P"};
    for (qsizetype i = 0; i < track.size() && i < 5; ++i) {
        track[i].Name = QString::fromLatin1(names[i]);
        track[i].Kind = QString::fromLatin1(kinds[i]);
    }
    model.CompetitorList[1].BestLap.Sections.resize(3);
    model.CompetitorList[2].BestRollingLap.Sections.resize(7);
    model.CompetitorList[3].BestSections.Sections.clear();
    model.ClassTable.resize(2);
    model.ClassTable[1].LeaderIndex = 4;
    model.ClassTable[1].BestSections = model.CompetitorList[4].BestSections;
    model.SectionRankByPercent = relative;
    model.ExcludeOtherClasses = excludeOtherClasses;
    model.ReferenceCompetitor.ClassIndex = excludeOtherClasses ? 1 : -1;
}

} // namespace

// Every delta of ComputeLapDeltas equals ComputeLapDelta taken alone against a copy of the
// reference car's record, for every car (the reference car itself included).
TEST(LapDeltas, EqualEachDeltaComputedAlone)
{
    for (const bool relative : {false, true}) {
        for (const bool exclude : {false, true}) {
            RaceModel probe;
            BuildSplitSectionRace(probe, relative, exclude);
            ASSERT_EQ(probe.TrackModel.Sections.size(), 5);
            ASSERT_EQ(probe.CurrentSession.RunType, "R");
            ASSERT_GT(probe.OverallRankOrder.size(), 1);
            for (qsizetype c = 0; c < probe.CompetitorList.size(); ++c) {
                RaceModel viaDeltas;
                BuildSplitSectionRace(viaDeltas, relative, exclude);
                ComputeLapDeltas(viaDeltas, viaDeltas.CompetitorList[c]);

                RaceModel alone;
                BuildSplitSectionRace(alone, relative, exclude);
                TCompetitorInfo& car = alone.CompetitorList[c];
                int32_t reference = alone.OverallRankOrder.at(1).CompetitorIndex;
                if (exclude) {
                    reference = alone.ClassTable[1].LeaderIndex;
                    ComputeLapDelta(alone, car.BestSectionsClassDelta, car.BestSections,
                                    alone.ClassTable[1].BestSections, relative);
                } else {
                    ComputeLapDelta(alone, car.BestSectionsClassDelta, car.BestSections, alone.SessionBestSections,
                                    relative);
                }
                TLapTimes other = alone.CompetitorList[reference].BestLap;
                ComputeLapDelta(alone, car.BestLapDelta, car.BestLap, other, relative);
                other = alone.CompetitorList[reference].BestSections;
                ComputeLapDelta(alone, car.BestSectionsDelta, car.BestSections, other, relative);
                other = alone.CompetitorList[reference].BestRollingLap;
                ComputeLapDelta(alone, car.BestRollingLapDelta, car.BestRollingLap, other, relative);

                EXPECT_TRUE(viaDeltas.CompetitorList == alone.CompetitorList) << c << relative << exclude;
                EXPECT_TRUE(viaDeltas.SessionBestSections == alone.SessionBestSections) << c << relative << exclude;
                EXPECT_TRUE(viaDeltas.ClassTable == alone.ClassTable) << c << relative << exclude;
            }
        }
    }
}

// One delta record ranked again and again, with one thing the ranking reads changed in place each
// time (an own time, the relative choice, a section's kind, a name that gives a section split
// sections): each ranking follows the change, as the first ranking of a new record would.
TEST(LapDelta, RankingAgainFollowsEachChangeOfWhatItReads)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}, {"S3", "S"}});
    QList<TSectionTimes> delta = LossesOfThreeSectors();
    QList<TSectionTimes> own = Times({40000, 40000, 40000}, 0).Sections;
    const auto ranks = [&](bool relative) {
        RankDeltaSections(model, delta, own, relative);
        return SectionRanksOf(delta);
    };
    EXPECT_EQ(ranks(false), (QList<int32_t>{3, 1, 2})); // by loss
    EXPECT_EQ(ranks(false), (QList<int32_t>{3, 1, 2}));
    own[1].SectionTime = 0; // S2 without an own time: S3 goes ahead of it
    EXPECT_EQ(ranks(false), (QList<int32_t>{3, 2, 1}));
    own[1].SectionTime = 40000;
    own[2].SectionTime = 10000;
    EXPECT_EQ(ranks(false), (QList<int32_t>{3, 1, 2}));
    EXPECT_EQ(ranks(true), (QList<int32_t>{3, 2, 1})); // S3 loses 2 % of its time
    own[2].SectionTime = 40000;
    model.TrackModel.Sections[1].Kind[0] = u'P'; // S2 no longer a sector, edited in place
    EXPECT_EQ(ranks(false), (QList<int32_t>{2, 3, 1}));
    model.TrackModel.Sections[1].Kind = QStringLiteral("S");
    EXPECT_EQ(ranks(false), (QList<int32_t>{3, 1, 2}));
    model.TrackModel.Sections[2].Name = QStringLiteral("S2A"); // S2 has split sections now
    EXPECT_EQ(ranks(false), (QList<int32_t>{3, 2, 1}));
}

// The kinds and names of the track's sections are read once per track: after each way of changing
// the list of sections the ranking follows the change, and a change to a copy of the list leaves
// the ranking on the original alone.
TEST(LapDelta, RankingFollowsEveryChangeOfTheSectionsList)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}, {"S3", "S"}});
    QList<TSectionTimes> delta = LossesOfThreeSectors();
    const QList<TSectionTimes> own = Times({40000, 40000, 40000}, 0).Sections;
    const auto ranks = [&](const RaceModel& on) {
        RankDeltaSections(on, delta, own, false);
        return SectionRanksOf(delta);
    };
    const QList<int32_t> bySectors = {3, 1, 2};
    const QList<int32_t> withoutS2 = {2, 3, 1}; // S2 no longer a sector: behind the sectors
    EXPECT_EQ(ranks(model), bySectors);

    RaceModel copy;
    copy.TrackModel.Sections = model.TrackModel.Sections;
    copy.TrackModel.Sections[1].Kind = QStringLiteral("P");
    EXPECT_EQ(ranks(model), bySectors);
    EXPECT_EQ(ranks(copy), withoutS2);
    EXPECT_EQ(ranks(model), bySectors);

    for (TSectionData& section : model.TrackModel.Sections) {
        if (section.Name == QLatin1String("S2"))
            section.Kind = QStringLiteral("P");
    }
    EXPECT_EQ(ranks(model), withoutS2);
    model.TrackModel.Sections[1].Active = true; // a field the ranking does not read
    EXPECT_EQ(ranks(model), withoutS2);

    TSectionData custom = model.TrackModel.Sections.at(2);
    custom.Kind = QStringLiteral("C");
    model.TrackModel.Sections = {model.TrackModel.Sections.at(0), model.TrackModel.Sections.at(0), custom};
    model.TrackModel.Sections[1].Name = QStringLiteral("S2");
    EXPECT_EQ(ranks(model), (QList<int32_t>{2, 1, 1})); // S3 ranked again among the custom sections

    model.TrackModel.Sections.removeLast();
    model.TrackModel.Sections.append(model.TrackModel.Sections.at(0));
    model.TrackModel.Sections.last().Name = QStringLiteral("S3");
    EXPECT_EQ(ranks(model), bySectors);
}

// One delta record computed again and again, its own or the other lap's times changed each time
// and the record also standing for its own lap: each delta has the differences and ranks it has
// when worked out afresh.
TEST(LapDelta, ComputedAgainFollowsEachChangeOfTheTimes)
{
    RaceModel model;
    SetTestTrack(model, {{"S1", "S"}, {"S2", "S"}, {"S3", "C"}, {"S4", "S"}});
    struct Step
    {
        QList<int32_t> own;
        QList<int32_t> other;
        bool relative;
        QList<int32_t> ranks;
    };
    const Step steps[] = {
        {{41200, 41000, 31000, 20000}, {40000, 41500, 30000, 20500}, false, {1, 2, 1, 3}},
        {{41200, 41000, 31000, 20000}, {40000, 41500, 30000, 20500}, false, {1, 2, 1, 3}},
        {{41200, 43000, 31000, 20000}, {40000, 41500, 30000, 20500}, false, {2, 1, 1, 3}},
        {{41200, 43000, 31000, 20000}, {40000, 41500, 30000, 20500}, true, {2, 1, 1, 3}},
        // The same losses from other own times: S1 now loses the larger part of its time.
        {{20000, 43000, 31000, 20000}, {18800, 41500, 30000, 20500}, true, {1, 2, 1, 3}},
        {{41200, 43000, 31000, 20000}, {42000, 41500, 29000, 20500}, true, {2, 1, 1, 3}},
        {{0, 43000, 31000, 20000}, {42000, 41500, 29000, 20500}, false, {3, 1, 1, 2}},
        {{41200, 41000, 31000, 20000}, {40000, 41500, 30000, 20500}, false, {1, 2, 1, 3}},
    };
    const auto lap = [](const QList<int32_t>& times) {
        TLapTimes record;
        for (const int32_t time : times) {
            TSectionTimes section;
            section.SectionTime = time;
            record.Sections.append(section);
        }
        return record;
    };
    TLapTimes result;
    for (const bool resultIsOwn : {false, true}) {
        for (const Step& step : steps) {
            TLapTimes own = lap(step.own);
            TLapTimes other = lap(step.other);
            if (resultIsOwn) {
                result = own;
                ComputeLapDelta(model, result, result, other, step.relative);
            } else {
                ComputeLapDelta(model, result, own, other, step.relative);
            }
            QList<int32_t> losses;
            for (qsizetype i = 0; i < step.own.size(); ++i)
                losses.append(step.own.at(i) - step.other.at(i));
            EXPECT_EQ(SectionTimesOf(result), losses) << resultIsOwn;
            EXPECT_EQ(SectionRanksOf(result), step.ranks) << resultIsOwn;
        }
    }
}
