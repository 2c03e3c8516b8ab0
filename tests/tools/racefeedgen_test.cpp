/*
 * Generates races from settings and reads the text back as feed messages, so the checks are made
 * on the fields a reader would get and not on the generator's inner state. Most tests go through
 * one short race and follow a single rule along its messages: field counts, lap numbers, section
 * sums, pit passages or rising times. The summary returned beside the text is compared with what
 * the messages add up to. Argument parsing and the track layout are tested on their own.
 */
#include "racefeedgen/racefeedgenerator.h"
#include "racefeedgen/racefeedsettings.h"
#include "racefeedgen/racefield.h"

#include "feed/feedfields.h"
#include "support/feedlog.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// A short race with every kind of event: pit stops, a yellow and driver changes.
RaceFeedSettings ShortRace()
{
    // Later checks lean on these numbers: half an hour is the 1800000 ms the flag may not fall
    // before, and 9 sections leave 6 on the track once the 3 others are taken off.
    RaceFeedSettings settings;
    settings.cars = 8;
    settings.hours = 0.5;
    settings.seed = 11;
    settings.classes = 3;
    settings.lines = 12;
    settings.sections = 9;
    settings.pitEveryMinutes = 10;
    settings.yellowsPerHour = 2;
    return settings;
}

// Keeps the text together with both views of it, the generator's own summary and the messages
// parsed back.
struct GeneratedRace
{
    std::string text;
    RaceFeedSummary summary;
    std::vector<FeedLogMessage> messages;
};

// A text that does not parse is recorded with EXPECT, as ASSERT cannot be used in a function that
// returns a value; the test then goes on with the messages that were read.
GeneratedRace Generate(const RaceFeedSettings& settings)
{
    GeneratedRace race;
    race.text = GenerateRaceFeedText(settings, &race.summary);
    std::string problem;
    race.messages = ReadFeedLog(race.text, problem);
    EXPECT_EQ(problem, "");
    return race;
}

} // namespace

// The second half, with only the seed changed, shows that the seed has an effect; without it a
// generator that ignored the seed would pass.
TEST(RaceFeedGenerator, OneSeedGivesTheSameBytesTwice)
{
    const RaceFeedSettings settings = ShortRace();
    const std::string first = GenerateRaceFeedText(settings);
    EXPECT_EQ(first, GenerateRaceFeedText(settings));
    RaceFeedSettings other = settings;
    other.seed = 12;
    EXPECT_NE(first, GenerateRaceFeedText(other));
}

TEST(RaceFeedGenerator, EveryLineFramesAsOneMessageWithTheFieldsItsReaderTakes)
{
    const RaceFeedSettings settings = ShortRace();
    const GeneratedRace race = Generate(settings);
    // One message for each line the summary counted, so a line that was split or lost shows up
    // before the fields are looked at.
    ASSERT_EQ(race.messages.size(), race.summary.lines);
    std::map<std::string, int> counts;
    for (const FeedLogMessage& m : race.messages) {
        ++counts[m.type];
        const size_t n = m.fields.size();
        // Types with a repeated group state its length in a field of their own. With 9 sections a
        // T message has 8 + 4 * 9 = 44 fields, and with 12 lines a U message has 8 + 3 * 12 = 44.
        // The counts are hexadecimal, except in W, where the number is decimal.
        if (m.type == "V")
            EXPECT_EQ(n, 8u);
        else if (m.type == "R")
            EXPECT_EQ(n, 9u);
        else if (m.type == "T")
            EXPECT_EQ(n, 8u + 4u * size_t(HexValue(m.Field(7))));
        else if (m.type == "U")
            EXPECT_EQ(n, 8u + 3u * size_t(HexValue(m.Field(7))));
        else if (m.type == "E")
            EXPECT_EQ(n, 10u + size_t(HexValue(m.Field(8))));
        else if (m.type == "H")
            EXPECT_EQ(n, 9u);
        else if (m.type == "C")
            EXPECT_EQ(n, 26u);
        else if (m.type == "S")
            EXPECT_EQ(n, 10u);
        else if (m.type == "L")
            EXPECT_EQ(n, 11u);
        else if (m.type == "F")
            EXPECT_EQ(n, 15u);
        else if (m.type == "A")
            EXPECT_EQ(n, 9u);
        else if (m.type == "W")
            EXPECT_EQ(n, 13u + 2u * size_t(std::stoi(m.Field(10))));
        else
            ADD_FAILURE() << "unexpected message " << m.type << " on line " << m.line;
    }
    // A type that never occurred would have passed the checks above unseen.
    for (const char* type : {"V", "R", "T", "U", "E", "H", "C", "S", "L", "F", "A", "W"})
        EXPECT_GT(counts[type], 0) << type;
    // The hexadecimal numbers the decoders read, checked on the most frequent messages.
    for (const FeedLogMessage& m : race.messages) {
        if (m.type == "L") {
            EXPECT_LE(m.Field(8).size(), 8u) << "a longer time reads as microseconds";
            EXPECT_NO_THROW(HexValue(m.Field(5)));
            EXPECT_NO_THROW(HexValue(m.Field(8)));
        } else if (m.type == "C") {
            // These are the fields of a completed lap that must parse as hexadecimal; the list has
            // to follow any change of the message layout.
            for (int f : {4, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24})
                EXPECT_NO_THROW(HexValue(m.Field(size_t(f)))) << "field " << f << " on line " << m.line;
        } else if (m.type == "S") {
            for (int f : {5, 7, 8, 9})
                EXPECT_NO_THROW(HexValue(m.Field(size_t(f))));
        }
    }
}

TEST(RaceFeedGenerator, FeedOpensWithVersionRunTrackLayoutAndEntries)
{
    const RaceFeedSettings settings = ShortRace();
    const GeneratedRace race = Generate(settings);
    // The opening is four single messages and then one entry per car, 12 for this race; the
    // indexes below rely on it.
    ASSERT_GE(race.messages.size(), 4u + size_t(settings.cars));
    const FeedLogMessage& version = race.messages[0];
    EXPECT_EQ(version.type, "V");
    EXPECT_EQ(version.Field(4) + "." + version.Field(5), "1.3");
    EXPECT_TRUE(FeedNumbersAreHex(version.Field(7)));
    EXPECT_EQ(race.messages[1].type, "R");
    const FeedLogMessage& track = race.messages[2];
    EXPECT_EQ(track.type, "T");
    EXPECT_EQ(HexValue(track.Field(7)), settings.sections);
    const FeedLogMessage& layout = race.messages[3];
    EXPECT_EQ(layout.type, "U");
    EXPECT_EQ(HexValue(layout.Field(7)), settings.lines);
    std::set<std::string> marked;
    // The lines follow from field 8 on in groups of three, with the name first and the kind
    // second. Only names with a leading asterisk are collected, which must leave start/finish on
    // the track and its counterpart in the pit lane.
    for (size_t i = 8; i + 2 < layout.fields.size(); i += 3)
        if (layout.Field(i).front() == '*')
            marked.insert(layout.Field(i) + "/" + layout.Field(i + 1));
    EXPECT_EQ(marked, (std::set<std::string>{"*SF/T", "*SFPit/P"}));
    std::set<std::string> entered;
    for (int i = 0; i < settings.cars; ++i) {
        EXPECT_EQ(race.messages[4 + size_t(i)].type, "E");
        entered.insert(race.messages[4 + size_t(i)].Field(4));
    }
    // Being a set, it comes out smaller than the field of cars if two entries share a number.
    EXPECT_EQ(entered.size(), size_t(settings.cars));
}

TEST(RaceFeedGenerator, EveryCarCompletesItsLapsOneAfterAnother)
{
    const GeneratedRace race = Generate(ShortRace());
    std::map<std::string, int> laps;
    for (const FeedLogMessage& m : race.messages) {
        if (m.type != "C")
            continue;
        const int lap = int(HexValue(m.Field(7)));
        // A car not seen before starts at 0 in the map, so its first message must be lap 1, and a
        // skipped or repeated lap fails at once.
        EXPECT_EQ(lap, laps[m.Field(5)] + 1) << "car " << m.Field(5) << " line " << m.line;
        laps[m.Field(5)] = lap;
        EXPECT_EQ(m.Field(2), m.Field(7)) << "the lap identifier is the lap number";
    }
    // The map has an entry only for cars that completed a lap, so equal sizes mean that no car is
    // classified without one.
    ASSERT_EQ(race.summary.classification.size(), laps.size());
    // Starts above any real lap count so that the first car passes; from then on the laps may only
    // stay equal or fall down the classification.
    int previousLaps = 1 << 30;
    for (const RaceFeedCarResult& car : race.summary.classification) {
        EXPECT_EQ(laps[car.number], car.laps) << car.number;
        EXPECT_GE(car.finishMs, race.summary.checkeredMs) << "every car takes the flag";
        EXPECT_LE(car.laps, previousLaps);
        previousLaps = car.laps;
    }
    EXPECT_GE(race.summary.checkeredMs, 1800000);
}

TEST(RaceFeedGenerator, SectionTimesOfEveryLapAddUpToItsLapTime)
{
    const RaceFeedSettings settings = ShortRace();
    const GeneratedRace race = Generate(settings);
    // Track sections are "S1" ... ; the pit-lane sections are timed on their own.
    std::map<std::pair<std::string, int64_t>, int64_t> sums;
    std::map<std::pair<std::string, int64_t>, int> counts;
    int laps = 0;
    for (const FeedLogMessage& m : race.messages) {
        if (m.type == "S" && m.Field(6)[0] == 'S') {
            // A section message carries the laps completed before it, one less than the number of
            // the lap it belongs to: a section with 0 counts toward lap 1. Adding 1 gives the same
            // key as the lap message below.
            const auto key = std::make_pair(m.Field(4), HexValue(m.Field(9)) + 1);
            sums[key] += HexValue(m.Field(8));
            ++counts[key];
        } else if (m.type == "C") {
            const auto key = std::make_pair(m.Field(5), HexValue(m.Field(7)));
            // Sections must be sent before the message of the lap they make up, as the sums are
            // compared the moment it arrives. Here that is 9 - 3 = 6 sections, on laps with a pit
            // stop as well.
            EXPECT_EQ(counts[key], settings.sections - 3);
            EXPECT_EQ(sums[key], HexValue(m.Field(9))) << "car " << key.first << " lap " << key.second;
            ++laps;
        }
    }
    // Guards against a feed so short that the comparisons above prove little.
    EXPECT_GT(laps, 100);
}

TEST(RaceFeedGenerator, PitStopRunsThroughThePitLaneLines)
{
    const GeneratedRace race = Generate(ShortRace());
    std::map<std::string, std::vector<std::string>> lines;
    int inLaps = 0;
    for (const FeedLogMessage& m : race.messages) {
        // Collects the crossings of each car as "name/kind", so that a lap message can be held
        // against the lines the car crossed just before it.
        if (m.type == "L")
            lines[m.Field(4)].push_back(m.Field(6) + "/" + m.Field(10));
        if (m.type == "C" && m.Field(10) == "P") {
            ++inLaps;
            EXPECT_EQ(m.Field(19), "In Pit");
            // The start/finish crossing in the lane comes ahead of the lap message it completes,
            // so it is the car's latest crossing here and the pit entry the one before.
            const auto& seen = lines[m.Field(5)];
            ASSERT_GE(seen.size(), 2u);
            EXPECT_EQ(seen[seen.size() - 2], "PitIn/P");
            EXPECT_EQ(seen.back(), "SFPit/P");
            EXPECT_GE(HexValue(m.Field(21)), 1);
            // Field 22 names the lap of the latest stop, which is the lap this message completes.
            EXPECT_EQ(HexValue(m.Field(22)), HexValue(m.Field(7)));
        }
    }
    EXPECT_GT(inLaps, 8);
}

TEST(RaceFeedGenerator, ElapsedTimesNeverGoBack)
{
    const GeneratedRace race = Generate(ShortRace());
    int64_t last = 0;
    std::map<std::string, int64_t> lastCrossing;
    for (const FeedLogMessage& m : race.messages) {
        // Stays -1 for message types whose time is not compared, and those are skipped below.
        int64_t at = -1;
        if (m.type == "H")
            at = HexValue(m.Field(6));
        else if (m.type == "L")
            at = HexValue(m.Field(8));
        else if (m.type == "C")
            at = HexValue(m.Field(8));
        if (at < 0)
            continue;
        // One running value for the whole feed, not one per car; equal times pass, as with a
        // crossing and the lap it completes.
        EXPECT_GE(at, last) << "line " << m.line;
        last = at;
    }
}

TEST(RaceFeedGenerator, ArgumentsAreReadOrRefused)
{
    RaceFeedArguments parsed;
    std::string error;
    ASSERT_TRUE(ParseRaceFeedArguments({"--cars", "12", "--hours", "2.5", "--seed", "7", "out.log"}, parsed, error))
        << error;
    EXPECT_EQ(parsed.settings.cars, 12);
    EXPECT_DOUBLE_EQ(parsed.settings.hours, 2.5);
    EXPECT_EQ(parsed.settings.seed, 7u);
    EXPECT_EQ(parsed.output, "out.log");
    // The same object is parsed into again: the 12 cars from before must give way to the default
    // of 60.
    ASSERT_TRUE(ParseRaceFeedArguments({"race.log"}, parsed, error));
    EXPECT_EQ(parsed.settings.cars, 60);
    EXPECT_EQ(parsed.settings.lines, 25);
    EXPECT_EQ(parsed.settings.sections, 20);

    // In order: no output, a count of zero, a count that is no number, negative hours, more
    // sections than lines, an unknown option, an option without its value, and two outputs.
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"--cars", "0", "out"},
        {"--cars", "x", "out"},
        {"--hours", "-1", "out"},
        {"--sections", "30", "--lines", "20", "out"},
        {"--colour", "red", "out"},
        {"--seed"},
        {"a", "b"},
    };
    for (const auto& args : refused) {
        EXPECT_FALSE(ParseRaceFeedArguments(args, parsed, error));
        EXPECT_FALSE(error.empty());
    }
}

// Uses the default settings, 25 lines and 20 sections, which gives 17 sections on the track.
TEST(RaceFeedGenerator, TrackHasTheAskedLinesAndSectionsWithTheLapSplitAtItsLines)
{
    RaceFeedSettings settings;
    const RaceTrack track = BuildGeneratedTrack(settings, 3);
    EXPECT_EQ(int(track.lines.size()), settings.lines);
    ASSERT_EQ(int(track.sections.size()), settings.sections);
    EXPECT_EQ(track.TrackSectionCount(), settings.sections - 3);
    int64_t total = 0;
    for (int k = 0; k < track.TrackSectionCount(); ++k) {
        EXPECT_GT(track.sections[size_t(k)].inches, 0);
        total += track.sections[size_t(k)].inches;
    }
    // The lengths are whole inches, so the sum has to match exactly; a rounding remainder must
    // have gone into one of the sections.
    EXPECT_EQ(total, track.lengthInches);
    // The track sections come first, so the index equal to their count, 17 here, is the first of
    // the three others; the pit lane is the last.
    EXPECT_EQ(track.sections[size_t(track.TrackSectionCount())].name, "IL");
    EXPECT_EQ(track.sections.back().name, "PIT");
}
