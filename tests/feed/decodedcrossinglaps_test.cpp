#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "support/completedlapline.h"
#include "support/feedsession.h"
#include "support/modelbuilder.h"

#include <algorithm>
#include <string>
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
