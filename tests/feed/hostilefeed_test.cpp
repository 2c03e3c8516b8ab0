// Feed lines of a valid form whose cost once grew with a number they carry (a lap, a rank, a
// count of crossings): each is decoded and the model's size is checked against what a real race of
// that moment needs.

#include <gtest/gtest.h>

#include "feed/feedfields.h"
#include "feed/feedresult.h"
#include "model/lapceiling.h"
#include "support/feedsession.h"

#include <QFile>
#include <QString>

#include <string>
#include <vector>

namespace {

std::string Hex(int64_t n)
{
    return QString::number(n, 16).toUpper().toStdString();
}

// The header of a generated race: version, run, a three-section track and its timing lines.
std::vector<std::string> Header(int lines = 3)
{
    std::vector<std::string> out = {"$V|N|1|RACE|1|3|racefeedgen|1.5.2",
                                    "$R||1|RACE|Synthetic Endurance|SYN|1 Hour Race|R|684D7250"};
    if (lines == 3) {
        out.push_back("$T|||RACE|Synthetic Raceway|Generated circuit|3.2311|3|S1|29011|SF|T1|S2|30000|T1|T2|S3|"
                      "30000|T2|SF");
        out.push_back("$U|||RACE|||3.2311|3|*SF|T|0|T1|T|29011|T2|T|59011");
    } else {
        // A long track of `lines` lines and sections of 500 inches.
        std::string t =
            "$T|||RACE|Long Raceway|Generated circuit|" + std::to_string(lines * 500 / 63360.0) + "|" + Hex(lines);
        std::string u = "$U|||RACE|||" + std::to_string(lines * 500 / 63360.0) + "|" + Hex(lines);
        for (int j = 0; j < lines; ++j) {
            const std::string from = j == 0 ? "SF" : "L" + std::to_string(j);
            const std::string to = j + 1 == lines ? "SF" : "L" + std::to_string(j + 1);
            t += "|S" + std::to_string(j) + "|500|" + from + "|" + to;
            u += "|" + std::string(j == 0 ? "*" : "") + from + "|T|" + std::to_string(j * 500);
        }
        out.push_back(t);
        out.push_back(u);
    }
    return out;
}

std::string Entry(const std::string& number, int64_t transponder)
{
    return "$E|||RACE|" + number + "|" + Hex(transponder) +
           "|Hugo Dumont|1|8|PRO||Blue Harbor|Endurance|Prototype P1|Apex Motorsport|V8 Hybrid|ITA|" + number;
}

std::string Completed(int rank, const std::string& number, int64_t transponder, int64_t lap, int64_t elapsed,
                      int64_t last)
{
    return "$C||" + Hex(lap) + "|RACE|" + Hex(rank) + "|" + number + "|" + Hex(transponder) + "|" + Hex(lap) + "|" +
           Hex(elapsed) + "|" + Hex(last) + "|T|" + Hex(last) + "|1|0|0|0|0|" + Hex(rank) + "|" + Hex(last) +
           "|Active|G|0|0|" + Hex(rank) + "|0|Hugo Dumont";
}

std::string Crossing(const std::string& number, int64_t transponder, const std::string& line, int64_t elapsed)
{
    return "$L|||RACE|" + number + "|" + Hex(transponder) + "|" + line + "|L|" + Hex(elapsed) + "|G|T";
}

// The heartbeat of a session clock at `elapsedMs`.
std::string Heartbeat(int64_t elapsedMs)
{
    return "$H||1|RACE|G|" + Hex(FeedSession::StartUnixSeconds) + "|" + Hex(elapsedMs) + "|FFFF|36EE80";
}

// The 72-byte line of the hostile inputs: lap 100000 (hex 186A0) at an elapsed time of 27.8 hours.
std::string LapBombLine(int car)
{
    return "$C||0|R1|1|" + std::to_string(1000 + car) + "|" + Hex(0x100000 + car) +
           "|186A0|5F5E100|15F90|T|0|0|0|0|0|0|1||Active||0|0||0|X";
}

void FeedAll(FeedSession& s, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        s.Feed(line);
}

qsizetype LapRecords(const RaceModel& model)
{
    qsizetype n = 0;
    for (const TCompetitorInfo& car : model.CompetitorList)
        n += car.LapTimes.size();
    return n;
}

} // namespace

TEST(HostileFeed, LineClaimingLapOneHundredThousandIsSkippedAndChangesNothing)
{
    FeedSession s(false);
    EXPECT_EQ(s.Feed(LapBombLine(0)), FeedResult::NoMessage);
    EXPECT_TRUE(s.Model.StatusLine.contains(QStringLiteral("Skipped $C: lap 100000 beyond")))
        << s.Model.StatusLine.toStdString();
    EXPECT_TRUE(s.Model.CompetitorList.isEmpty());
}

TEST(HostileFeed, TwentyCarsClaimingLapOneHundredThousandMakeNoLapRecords)
{
    FeedSession s(false);
    FeedAll(s, Header());
    for (int car = 0; car < 20; ++car)
        EXPECT_EQ(s.Feed(LapBombLine(car)), FeedResult::NoMessage) << car;
    EXPECT_EQ(LapRecords(s.Model), 0);
}

TEST(HostileFeed, LateJoinTakesACarsFirstLapAtARealCount)
{
    // Joining a race at 2.4 hours: the first message of a car at lap 56 (laps of 157 s), before
    // any heartbeat, and a car at lap 60 after the clock is known.
    FeedSession s(false);
    FeedAll(s, Header());
    EXPECT_EQ(s.Feed(Completed(1, "60", 0xBBE68E, 56, 8782116, 157000)), FeedResult::LapCompleted(0));
    EXPECT_EQ(s.Model.CompetitorList.at(0).Laps, 56);
    s.Feed(Heartbeat(8790000));
    EXPECT_EQ(s.Feed(Completed(2, "40", 0xB159CB, 60, 8790500, 140000)), FeedResult::LapCompleted(1));
    EXPECT_EQ(s.Model.CompetitorList.at(1).Laps, 60);
}

TEST(HostileFeed, LapBeyondWhatTheRaceTimeAllowsIsSkipped)
{
    struct Case
    {
        const char* name;
        int64_t clockMs; // session clock from a heartbeat; 0 for none
        int64_t elapsed; // the message's elapsed time
        int64_t lap;
        bool taken;
    };
    const Case cases[] = {
        {"no clock, lap the claimed time allows", 0, 3600000, 700, true},
        {"no clock, lap the claimed time does not allow", 0, 3600000, 800, false},
        {"no clock, claimed time beyond the longest session", 0, 0x7FFFFFFF, LongestSessionMs / 5000 + 100, false},
        {"clock of one hour, claimed time far ahead of it", 3600000, 0x7FFFFFFF, 2000, false},
        {"clock of one hour, lap within it", 3600000, 3600500, 700, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedSession s(false);
        FeedAll(s, Header());
        if (c.clockMs > 0)
            s.Feed(Heartbeat(c.clockMs));
        const int32_t result = s.Feed(Completed(1, "7", 0x123456, c.lap, c.elapsed, 90000));
        EXPECT_EQ(result == FeedResult::LapCompleted(0), c.taken);
        EXPECT_EQ(s.Model.CompetitorList.isEmpty(), !c.taken);
        EXPECT_LE(LapRecords(s.Model), c.taken ? c.lap + 1 : 0);
    }
}

TEST(HostileFeed, SectionTimeOfAnUnreachableLapIsSkipped)
{
    FeedSession s(false);
    FeedAll(s, Header());
    s.Feed(Entry("7", 0x123456));
    s.Feed(Heartbeat(60000));
    s.Feed("$S|||RACE|7|123456|S1|2CA578E|378A|186A0");
    EXPECT_TRUE(s.Model.StatusLine.contains(QStringLiteral("Skipped $S: lap 100001 beyond")))
        << s.Model.StatusLine.toStdString();
    ASSERT_EQ(s.Model.CompetitorList.size(), 1);
    EXPECT_LE(s.Model.CompetitorList.at(0).LapTimes.size(), 1);
    // The next lap of the same car is taken.
    s.Feed("$S|||RACE|7|123456|S1|2CA578E|378A|0");
    EXPECT_GE(s.Model.CompetitorList.at(0).LapTimes.size(), 1);
}

TEST(HostileFeed, RankBeyondTheFieldTakesNoPlaceInTheLapChart)
{
    // One car reporting rank 10000 (the highest the feed allows) on each of 200 laps: every lap's
    // row holds places up to the field's size only.
    FeedSession s(false);
    FeedAll(s, Header());
    s.Feed(Entry("7", 0x123456));
    for (int lap = 1; lap <= 200; ++lap)
        s.Feed(Completed(10000, "7", 0x123456, lap, int64_t(lap) * 60000, 60000));
    EXPECT_EQ(s.Model.CompetitorList.at(0).Laps, 200);
    qsizetype places = 0;
    for (const QList<TLapInfo>& row : s.Model.LapChartOrders)
        places += row.size();
    EXPECT_LE(places, 2 * s.Model.LapChartOrders.size());
}

TEST(HostileFeed, CrossingsBeforeTheFirstLapOpenOneLap)
{
    struct Case
    {
        const char* name;
        int lines;     // timing lines of the track
        int crossings; // of one car that has completed no lap
        int64_t step;  // elapsed time between crossings; 0: every crossing at elapsed 0
    };
    const Case cases[] = {
        {"elapsed 0 on the generated track", 3, 600, 0},
        {"within the minimum lap time on a long track", 100, 400, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedSession s(false);
        FeedAll(s, Header(c.lines));
        s.Feed(Entry("7", 0x123456));
        int64_t t = c.step > 0 ? 1000 : 0;
        for (int i = 0; i < c.crossings; ++i) {
            const int j = i % c.lines;
            s.Feed(Crossing("7", 0x123456,
                            j == 0         ? "SF"
                            : c.lines == 3 ? "T" + std::to_string(j)
                                           : "L" + std::to_string(j),
                            t));
            t += c.step;
        }
        const TCompetitorInfo& car = s.Model.CompetitorList.at(0);
        EXPECT_EQ(car.Laps, 0);
        EXPECT_LE(car.CurrentLapIndex, 1);
        EXPECT_LE(car.LapTimes.size(), 2);
    }
}

TEST(HostileFeed, FirstLapOfACarIsCountedAsBefore)
{
    // A car crossing the start line at the start, the other lines, then the start line a lap
    // later: one lap, and every crossing of it filed under lap 1.
    FeedSession s(false);
    FeedAll(s, Header());
    s.Feed(Entry("7", 0x123456));
    s.Feed(Heartbeat(1000));
    s.Feed(Crossing("7", 0x123456, "SF", 900));
    s.Feed(Crossing("7", 0x123456, "T1", 30000));
    s.Feed(Crossing("7", 0x123456, "T2", 60000));
    const TCompetitorInfo& car = s.Model.CompetitorList.at(0);
    EXPECT_EQ(car.CurrentLapIndex, 1);
    s.Feed(Crossing("7", 0x123456, "SF", 90900));
    EXPECT_EQ(car.Laps, 1);
    EXPECT_EQ(car.CurrentLapIndex, 2);
}

TEST(HostileFeed, WeatherNamingThousandsOfUnknownLinesAddsNoMoreThanTheLineBound)
{
    FeedSession s(false);
    s.Model.DebugLog.open(s.Folder.filePath(QStringLiteral("debug.log")));
    FeedAll(s, Header());
    s.Feed(Entry("7", 0x123456));
    const int pairs = 4000;
    std::string weather = "$W||||1A5E0|1C|1C2|2776|5|40|" + std::to_string(pairs);
    for (int i = 0; i < pairs; ++i)
        weather += "|W" + std::to_string(i) + "|BB8";
    weather += "|12|1E";
    s.Feed(weather);
    const qsizetype lines = s.Model.TrackModel.TimeLines.size();
    EXPECT_EQ(lines, FeedBoundLimit(FeedBound::TimingLine));
    // The lines the track had keep their temperatures; one debug line names what was left out.
    EXPECT_DOUBLE_EQ(s.Model.TrackModel.TimeLines.at(lines - 1).Temperature, 30.0);
    s.Model.DebugLog.close();
    QFile log(s.Folder.filePath(QStringLiteral("debug.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count(QStringLiteral("*** $W:")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::number(pairs - (lines - 3)) + QStringLiteral(" temperatures")));
    // A later lap carries no more than a slot per line of the bound.
    s.Feed(Completed(1, "7", 0x123456, 1, 90000, 90000));
    const TCompetitorInfo& car = s.Model.CompetitorList.at(0);
    for (const TLapTimes& lap : car.LapTimes)
        EXPECT_LE(lap.Crossings.size(), FeedBoundLimit(FeedBound::TimingLine) + 1);
}
