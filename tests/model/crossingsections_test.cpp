/*
 * Replays generated crossing streams through the lap engine and compares the race model with
 * results worked out separately from the stream's own plan. The fixture builds a stream from the
 * parameters of the case and runs it into an empty model before each test body. Most tests then
 * only read the model, while the rebuild test clears the section times and has them computed
 * again. Cars of the stream and competitors of the model are matched by index, and planned times
 * are multiplied by the session's time divisor before they are compared.
 */
#include "crossinggen/crossingstream.h"
#include "model/crossingprocessing.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>

namespace {

using SectionKey = std::tuple<int, int, int>; // car, lap, section

// Section times as the stream plans them: a crossing at a section's start line enters it on the
// lap the crossing is stored in; the car's next crossing at its end line completes it.
std::map<SectionKey, int64_t> PlannedSectionTimes(const CrossingStream& stream, const RaceModel& model)
{
    // Only completed sections get an entry, so a missing key means that the plan gives no time for
    // that car, lap and section.
    std::map<SectionKey, int64_t> times;
    const TTrackData& track = model.TrackModel;
    // Planned crossings name their line by its position in TimeLines, while sections name theirs
    // by text, so the names are turned into positions here; -1 stands for a name that is not
    // found.
    auto lineIndex = [&](const QString& name) {
        for (qsizetype j = 0; j < track.TimeLines.size(); ++j)
            if (track.TimeLines[j].Name == name)
                return int(j);
        return -1;
    };
    for (int car = 0; car < stream.params().cars; ++car) {
        for (int i = 0; i < track.Sections.size(); ++i) {
            const int start = lineIndex(track.Sections[i].StartLine);
            const int end = lineIndex(track.Sections[i].EndLine);
            // A value of -1 means that the car is not inside the section; entryAt has a meaning
            // only while entryLap is 0 or more.
            int entryLap = -1;
            int64_t entryAt = 0;
            for (const PlannedCrossing& c : stream.CarCrossings(car)) {
                // While an entry is open, a further crossing of the start line does not replace
                // it, so the time runs from the first one. Testing the start first also lets a
                // section that starts and ends on one line open at one crossing and close at the
                // next.
                if (c.line == start && entryLap < 0) {
                    entryLap = c.lap;
                    entryAt = c.elapsed;
                } else if (c.line == end && entryLap >= 0) {
                    // The time is filed under the lap of the entry even if the end line was
                    // crossed on a later lap. With an entry at 1000, an end at 31000 and a divisor
                    // of 10, the result is 300000.
                    times[{car, entryLap, i}] = (c.elapsed - entryAt) * stream.params().timeDivisor;
                    entryLap = -1;
                }
            }
        }
    }
    return times;
}

struct StreamCase
{
    const char* name;
    CrossingStreamParams params;
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

// The seed and the field size are fixed, so the cases differ only in the four values passed in.
CrossingStreamParams Params(int divisor, int64_t startTimeOfDay, bool lapZero, int pitStops)
{
    CrossingStreamParams p;
    p.cars = 6;
    p.laps = 12;
    p.seed = 11;
    p.timeDivisor = divisor;
    p.startTimeOfDay = startTimeOfDay;
    p.lapZero = lapZero;
    p.pitStops = pitStops;
    p.yellowPeriods = 2;
    return p;
}

class GeneratedSession : public testing::TestWithParam<StreamCase>
{
protected:
    void SetUp() override
    {
        stream = std::make_unique<CrossingStream>(GetParam().params);
        RunCrossingStream(model, *stream);
    }

    // Converts a planned time to the units the model stores: 25000 becomes 250000 with a divisor
    // of 10.
    int64_t Units(int64_t ms) const { return ms * GetParam().params.timeDivisor; }

    RaceModel model;
    std::unique_ptr<CrossingStream> stream;
};

TEST_P(GeneratedSession, SectionTimesLandOnTheLapThatHoldsTheirEntry)
{
    const std::map<SectionKey, int64_t> planned = PlannedSectionTimes(*stream, model);
    // An empty plan would leave nothing to compare but zeros.
    ASSERT_FALSE(planned.empty());

    int checked = 0;
    for (int c = 0; c < model.CompetitorList.size(); ++c) {
        const TCompetitorInfo& car = model.CompetitorList[c];
        for (int lap = 0; lap < car.LapTimes.size(); ++lap) {
            const QList<TSectionTimes>& sections = car.LapTimes[lap].Sections;
            for (int i = 0; i < sections.size(); ++i) {
                const auto it = planned.find({c, lap, i});
                // A section that the plan does not complete has to hold 0 in the model, so stray
                // times fail as well as wrong ones.
                const int64_t expected = it == planned.end() ? 0 : it->second;
                EXPECT_EQ(sections[i].SectionTime, expected)
                    << "car " << car.Number.toStdString() << " lap " << lap << " section " << i;
                if (it != planned.end()) {
                    EXPECT_EQ(sections[i].Lap, lap);
                    ++checked;
                }
            }
        }
    }
    // The loops walk over the model, so a planned section on a lap or car that the model lacks
    // would never be looked up. The count catches that.
    EXPECT_EQ(checked, int(planned.size()));
}

TEST_P(GeneratedSession, PitLaneVisitsFollowThePlan)
{
    const int pitIn = model.PitInLineIndex;
    const int pitOut = model.PitOutLineIndex;
    for (int c = 0; c < model.CompetitorList.size(); ++c) {
        const TCompetitorInfo& car = model.CompetitorList[c];
        QList<std::pair<int, int64_t>> visits; // lap, pit-lane time
        int64_t entry = 0;
        int entryLap = 0;
        for (const PlannedCrossing& p : stream->CarCrossings(c)) {
            if (p.line == pitIn) {
                entry = p.elapsed;
                // A visit belongs to the lap of the pit-in crossing, even if the pit-out crossing
                // is stored on the next lap.
                entryLap = p.lap;
            } else if (p.line == pitOut) {
                visits.append({entryLap, Units(p.elapsed - entry)});
            }
        }
        // Fatal on purpose of the indexing below: both lists are read with the same k.
        ASSERT_EQ(car.PitLaneTimes.size(), visits.size()) << c;
        EXPECT_EQ(car.PitStops, visits.size());
        for (int k = 0; k < visits.size(); ++k) {
            EXPECT_EQ(car.PitLaneTimes[k].Lap, visits[k].first);
            EXPECT_EQ(car.PitLaneTimes[k].SectionTime, visits[k].second);
        }
        if (!visits.isEmpty()) {
            EXPECT_EQ(car.LastPitLap, visits.last().first);
        }
        // One stint before each visit and one after the last.
        ASSERT_EQ(car.Stints.size(), visits.size() + 1);
        // A visit entered on lap 5 ends stint k on lap 5 and starts stint k + 1 on lap 6.
        for (int k = 0; k < visits.size(); ++k) {
            EXPECT_EQ(car.Stints[k].EndLap, visits[k].first);
            EXPECT_EQ(car.Stints[k + 1].StartLap, visits[k].first + 1);
        }
        // The last stint is still running when the stream ends, which shows as an end time that is
        // not above 0.
        EXPECT_LE(car.Stints.last().EndTime, 0);
    }
}

TEST_P(GeneratedSession, BestSectionsAreTheFastestTimedSections)
{
    const std::map<SectionKey, int64_t> planned = PlannedSectionTimes(*stream, model);
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    for (int c = 0; c < model.CompetitorList.size(); ++c) {
        const TCompetitorInfo& car = model.CompetitorList[c];
        int64_t optimal = 0;
        ASSERT_GE(car.BestSections.Sections.size(), sections.size()) << c;
        for (int i = 0; i < sections.size(); ++i) {
            // Here 0 means that no time has been found yet, and it is also what the model must
            // hold for a section the car never completed.
            int64_t best = 0;
            // Laps below 1 are left out, so a section timed on a part lap 0 cannot become the
            // best.
            for (const auto& [key, time] : planned)
                if (std::get<0>(key) == c && std::get<2>(key) == i && std::get<1>(key) >= 1 && time > 0 &&
                    (best == 0 || time < best))
                    best = time;
            EXPECT_EQ(car.BestSections.Sections[i].SectionTime, best) << c << " " << i;
            if (best > 0) {
                // In a best-sections record SectionName carries the number of the car that set the
                // time, not the name of the section.
                EXPECT_EQ(car.BestSections.Sections[i].SectionName, car.Number);
            }
            // The optimal lap adds up the sections of kind "S" alone; the pit lane and other kinds
            // have a best time but do not count towards it.
            if (sections[i].Kind == QStringLiteral("S"))
                optimal += best;
        }
        EXPECT_EQ(car.BestSections.LapTime, optimal);
    }
    EXPECT_TRUE(model.Changes.BestSectionsChanged);
}

// The rebuild finds a section's end crossing on the lap of its start, or on the next lap for a
// section that ends at the start/finish line: the pit lane here, whose end lies past that line,
// is left as it was.
TEST_P(GeneratedSession, RebuildGivesTheLiveSectionTimes)
{
    const int pitLane = model.PitSectionIndex;
    for (TCompetitorInfo& car : model.CompetitorList) {
        // Copied before the loop below sets the section times to 0, as this is what the rebuilt
        // times are compared with.
        const TLapTimesArray live = car.LapTimes;
        const int64_t optimal = car.BestSections.LapTime;
        for (TLapTimes& lap : car.LapTimes)
            for (TSectionTimes& s : lap.Sections)
                s.SectionTime = 0;
        // Cleared so that the best sections checked further down can only come from the rebuild.
        car.BestSections = TLapTimes();
        UpdateCompetitorSections(model, car, true);
        ASSERT_GE(car.LapTimes.size(), live.size()) << car.Number.toStdString();
        for (int lap = 1; lap < live.size(); ++lap) {
            ASSERT_GE(car.LapTimes[lap].Sections.size(), live[lap].Sections.size()) << lap;
            for (int i = 0; i < live[lap].Sections.size(); ++i) {
                const TSectionTimes& was = live[lap].Sections[i];
                // Only sections that were timed live are compared; a time that the rebuild adds
                // where there was none is not an error here.
                if (was.SectionTime <= 0 || i == pitLane)
                    continue;
                EXPECT_EQ(car.LapTimes[lap].Sections[i].SectionTime, was.SectionTime) << lap << " " << i;
                EXPECT_EQ(car.LapTimes[lap].Sections[i].ElapsedTime, was.ElapsedTime);
            }
        }
        // The rebuild also takes the sections of a part lap 0 as bests; the live path does not.
        if (!GetParam().params.lapZero) {
            EXPECT_EQ(car.BestSections.LapTime, optimal);
        }
        ASSERT_GT(car.LapTimes.size(), car.FastLap);
        // BestLap holds a whole lap record of its own, and it must still agree with the lap at
        // FastLap after that lap's sections were cleared and rebuilt.
        EXPECT_EQ(car.BestLap, car.LapTimes[car.FastLap]);
    }
}

// AcrossMidnight starts at 24 h less 5 min, which is 23:55, so the time of day wraps five minutes
// into the session. The case names become part of the test names, where gtest accepts only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Streams, GeneratedSession,
                         testing::Values(StreamCase{"Afternoon", Params(1, 14 * 3600000, false, 1)},
                                         StreamCase{"TenthsOfMilliseconds", Params(10, 14 * 3600000, false, 2)},
                                         StreamCase{"AcrossMidnight", Params(1, 24 * 3600000 - 5 * 60000, false, 2)},
                                         StreamCase{"PartLapZero", Params(1, 10 * 3600000, true, 1)}),
                         [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

} // namespace
