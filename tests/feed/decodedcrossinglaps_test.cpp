#include <gtest/gtest.h>

#include "feed/combinedsections.h"
#include "feed/feedresult.h"
#include "model/crossingprocessing.h"
#include "model/tracklookups.h"
#include "support/completedlapline.h"
#include "support/feedsession.h"
#include "support/modelbuilder.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The seeded race of `params` (its crossings) and the same race decoded from "$L" lines: each car's
// crossings of the seeded model in order of time, fed to a decoder that knows the same track.
struct SeededAndDecoded
{
    RaceModel built;
    FeedSession feed{false};

    explicit SeededAndDecoded(const ModelBuildParams& params)
    {
        BuildRaceModel(built, params);
        RaceModel& model = feed.Model;
        BuildSeededTrack(model, params);
        model.DatabaseLoggingEnabled = false;
        TSessionInfo& session = model.CurrentSession;
        session.SessionCode = QStringLiteral("R24");
        session.RunType = QStringLiteral("R");
        session.TrackStatus = QStringLiteral("G");
        session.StartTimeOfDay = built.CurrentSession.StartTimeOfDay;
        session.TimeDivisor = built.CurrentSession.TimeDivisor;
        session.ElapsedSeconds = 1;
        for (const std::string& line : CrossingLines())
            EXPECT_GE(feed.Feed(line), 0) << line;
    }

    // One "$L" line per crossing of the seeded model, in order of time.
    std::vector<std::string> CrossingLines() const
    {
        std::vector<const TCrossingInfo*> crossings;
        for (const TCompetitorInfo& car : built.CompetitorList)
            for (const TLapTimes& lap : car.LapTimes)
                for (const TCrossingInfo& crossing : lap.Crossings)
                    if (crossing.ElapsedTime > 0)
                        crossings.push_back(&crossing);
        std::stable_sort(crossings.begin(), crossings.end(), [](const TCrossingInfo* a, const TCrossingInfo* b) {
            return a->ElapsedTime < b->ElapsedTime;
        });
        std::vector<std::string> lines;
        for (const TCrossingInfo* c : crossings)
            lines.push_back("$L|||R24|" + c->Number.text().toStdString() + "|100|" + c->TimeLine.text().toStdString() +
                            "|L|" + FeedHex(c->ElapsedTime) + "|" + c->TrackStatus.text().toStdString() + "|" +
                            c->CrossingStatus.text().toStdString());
        return lines;
    }
};

ModelBuildParams ThreeLapsOfTwoCars()
{
    ModelBuildParams params;
    params.cars = 2;
    params.laps = 3; // lap 2 a pit lap
    params.sections = 4;
    params.lines = 6; // SF, L1, L2, L3, PI, PO
    params.seed = 11;
    return params;
}

} // namespace

TEST(DecodedCrossingLaps, TheSeededModelKeepsEveryCrossingOnTheLapTheDecoderStoresItOn)
{
    const SeededAndDecoded race(ThreeLapsOfTwoCars());
    const ArrayOfCompetitors& built = race.built.CompetitorList;
    const ArrayOfCompetitors& decoded = race.feed.Model.CompetitorList;
    ASSERT_EQ(decoded.size(), built.size());
    for (qsizetype c = 0; c < built.size(); ++c) {
        const TCompetitorInfo& b = built.at(c);
        SCOPED_TRACE("car " + b.Number.toStdString());
        // The decoder enters the cars in the order of their first crossing.
        const auto same = std::find_if(decoded.begin(), decoded.end(),
                                       [&](const TCompetitorInfo& car) { return car.Number == b.Number; });
        ASSERT_NE(same, decoded.end());
        const TCompetitorInfo& d = *same;
        EXPECT_EQ(d.Laps, b.Laps);
        EXPECT_EQ(d.CurrentLapIndex, b.CurrentLapIndex);
        ASSERT_EQ(d.LapTimes.size(), b.LapTimes.size());
        for (qsizetype l = 0; l < b.LapTimes.size(); ++l) {
            const QList<TCrossingInfo>& bx = b.LapTimes.at(l).Crossings;
            const QList<TCrossingInfo>& dx = d.LapTimes.at(l).Crossings;
            for (qsizetype j = 0; j < std::max(bx.size(), dx.size()); ++j) {
                SCOPED_TRACE("lap " + std::to_string(l) + " slot " + std::to_string(j));
                const TCrossingInfo none;
                const TCrossingInfo& x = j < bx.size() ? bx.at(j) : none;
                const TCrossingInfo& y = j < dx.size() ? dx.at(j) : none;
                EXPECT_EQ(y.TimeLine.text(), x.TimeLine.text());
                EXPECT_EQ(y.ElapsedTime, x.ElapsedTime);
                EXPECT_EQ(y.TimeOfDay, x.TimeOfDay);
                EXPECT_EQ(y.Lap, x.Lap);
            }
        }
    }
    // The start/finish crossing that ends lap 1 opens lap 2.
    const TLapTimes& second = built.at(0).LapTimes.at(2);
    EXPECT_EQ(second.Crossings.at(0).ElapsedTime, built.at(0).LapTimes.at(1).ElapsedTime);
}

namespace {

// One car over four laps of the seeded track with a pit lane that has its own start/finish line
// ("SFP", between the pit-in and the pit-out line): laps 2 and 3 end there, in the pit lane. The
// section "PF" runs from the pit-in line to the pit start/finish line, "PIT" across it to the pit-out
// line, and "FL" from L2 across the start/finish line (or, on the pit laps, the pit lane's) to L1.
struct PitFinishLaps
{
    FeedSession feed{false};
    RaceModel& model = feed.Model;

    PitFinishLaps()
    {
        ModelBuildParams params;
        params.sections = 5; // S1 .. S4 over SF, L1, L2, L3, and PIT from PI to PO
        params.lines = 6;
        BuildSeededTrack(model, params);
        TTrackData& track = model.TrackModel;
        TTimeLine pitFinish;
        pitFinish.Name = pitFinish.TrackLine = QStringLiteral("SFP");
        pitFinish.IsPitLine = true;
        track.TimeLines.append(pitFinish);
        track.PitSFLine = QStringLiteral("SFP");
        track.PitSFLineIndex = 6;
        for (const auto& [name, from, to] : {std::tuple("PF", "PI", "SFP"), std::tuple("FL", "L2", "L1")}) {
            TSectionData section;
            section.Name = section.Alias = QString::fromLatin1(name);
            section.StartLine = QString::fromLatin1(from);
            section.EndLine = QString::fromLatin1(to);
            section.Active = true;
            track.Sections.append(section);
        }
        track.SectionCount = static_cast<int32_t>(track.Sections.size());
        model.DatabaseLoggingEnabled = false;
        TSessionInfo& session = model.CurrentSession;
        session.SessionCode = QStringLiteral("R24");
        session.RunType = QStringLiteral("R");
        session.TrackStatus = QStringLiteral("G");
        session.StartTimeOfDay = 14 * 3600000;
        session.TimeDivisor = 1;
        session.ElapsedSeconds = 1;
        const std::pair<const char*, int64_t> crossings[] = {
            {"SF", 1000},    {"L1", 23500},  {"L2", 46000},  {"L3", 68500},  {"SF", 91000},   // lap 1
            {"L1", 113500},  {"L2", 136000}, {"L3", 158500}, {"PI", 170000}, {"SFP", 185000}, // lap 2
            {"PO", 200000},  {"L1", 222000}, {"L2", 244500}, {"L3", 267000}, {"PI", 278000},  // lap 3
            {"SFP", 293000}, {"PO", 308000}, {"L1", 330000}, {"L2", 352500}, {"L3", 375000},  // lap 4
            {"SF", 397500}};
        for (const auto& [line, elapsed] : crossings)
            EXPECT_GE(feed.Feed(std::string("$L|||R24|7|100|") + line + "|L|" + FeedHex(elapsed) + "|G|"), 0)
                << line << " " << elapsed;
    }

    TCompetitorInfo& Car() { return model.CompetitorList[0]; }

    int64_t SectionTime(const char* name, int lap)
    {
        const int s = FindSection(model, QString::fromLatin1(name));
        const QList<TSectionTimes>& sections = Car().LapTimes.at(lap).Sections;
        return s >= 0 && s < sections.size() ? sections.at(s).SectionTime : -1;
    }
};

struct SectionCase
{
    const char* section;
    int lap;
    int64_t time;
};

} // namespace

TEST(DecodedCrossingLaps, SectionsEndingAtThePitStartFinishLineEndWithTheCrossingOnTheLapItOpens)
{
    PitFinishLaps race;
    TCompetitorInfo& car = race.Car();
    ASSERT_EQ(race.model.CompetitorList.size(), 1);
    EXPECT_EQ(car.Laps, 4);
    EXPECT_EQ(car.CurrentLapIndex, 5);
    // The pit start/finish crossing that ends lap 2 is stored on lap 3, as the start/finish one.
    ASSERT_GT(car.LapTimes.size(), 4);
    EXPECT_EQ(car.LapTimes.at(3).Crossings.value(6).ElapsedTime, 185000);
    EXPECT_EQ(car.LapTimes.at(3).Crossings.value(6).Lap, 3);
    EXPECT_EQ(car.LapTimes.at(2).Crossings.value(6).ElapsedTime, 0);

    // "PIT" and "FL" cross a start/finish line: each ends on the next lap, and on lap 3 that lap's own
    // pit-out crossing (of the stop on lap 2) lies before its pit-in.
    const SectionCase live[] = {{"PF", 2, 15000}, {"PF", 3, 15000},  {"S4", 1, 22500},  {"S4", 4, 22500},
                                {"PIT", 1, 0},    {"PIT", 2, 30000}, {"PIT", 3, 30000}, {"PIT", 4, 0},
                                {"FL", 1, 67500}, {"FL", 2, 86000},  {"FL", 3, 85500},  {"FL", 4, 0}};
    for (const SectionCase& c : live)
        EXPECT_EQ(race.SectionTime(c.section, c.lap), c.time) << "live " << c.section << " lap " << c.lap;

    // The sections rebuilt from the stored crossings give the same times, and the best ones.
    for (TLapTimes& lap : car.LapTimes)
        for (TSectionTimes& section : lap.Sections)
            section.SectionTime = 0;
    UpdateCompetitorSections(race.model, car, true);
    for (const SectionCase& c : live)
        EXPECT_EQ(race.SectionTime(c.section, c.lap), c.time) << "rebuilt " << c.section << " lap " << c.lap;
    const QList<TSectionTimes>& bests = car.BestSections.Sections;
    ASSERT_EQ(bests.size(), race.model.TrackModel.Sections.size());
    EXPECT_EQ(bests.at(FindSection(race.model, QStringLiteral("PIT"))).SectionTime, 30000);
    EXPECT_EQ(bests.at(FindSection(race.model, QStringLiteral("FL"))).SectionTime, 67500);

    // A combined section from L3 to the pit start/finish line (the pit-in line gone quiet).
    InsertCombinedSection(race.model, 3, 6);
    const SectionCase combined[] = {{"S4+", 1, 0}, {"S4+", 2, 185000 - 158500}, {"S4+", 3, 293000 - 267000}};
    for (const SectionCase& c : combined)
        EXPECT_EQ(race.SectionTime(c.section, c.lap), c.time) << "combined lap " << c.lap;
}
