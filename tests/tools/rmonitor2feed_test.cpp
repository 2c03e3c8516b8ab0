/*
 * Checks the conversion of RMonitor recordings into the timing feed, stage by stage: raw bytes
 * into stamped records, texts into fields and times, a map into track sections, and all of it into
 * feed lines. The converter tests mostly go through Convert, which reads the feed back into
 * messages so that they can check fields instead of text. Expected laps and places are written out
 * for the small fixtures or come from LastPositionRecords, which takes them from the recording
 * itself. The tests keep no state in common but rely on the contents of the test data and samples
 * folders.
 */
#include "rmonitor2feed/rmonitorconverter.h"
#include "rmonitor2feed/rmonitorfiles.h"
#include "rmonitor2feed/rmonitorreader.h"
#include "rmonitor2feed/trackmapfile.h"

#include "feed/feedfields.h"
#include "support/feedlog.h"
#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Gives the contents as bytes, since the reader tests depend on the exact line ends and the byte
// order mark in them.
std::string Fixture(const std::string& name)
{
    return ReadFileBytes(TestDataDir() + "/rmonitor/" + name);
}

// Converts a recording and reads the resulting feed back, so each test that uses it also checks
// that the feed parses without a problem and that the report counts every message. `report` is
// filled for the caller. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value.
std::vector<FeedLogMessage> Convert(const std::string& bytes, RMonitorConversionReport& report,
                                    const RMonitorConversionOptions& options = {})
{
    const std::string feed = ConvertRMonitorRecording(ReadRMonitorRecording(bytes), options, report);
    std::string problem;
    std::vector<FeedLogMessage> messages = ReadFeedLog(feed, problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(messages.size(), report.lines);
    return messages;
}

// Lap numbers of the completed-lap messages that are not car updates, per car.
std::map<std::string, std::vector<int>> CompletedLaps(const std::vector<FeedLogMessage>& messages)
{
    std::map<std::string, std::vector<int>> laps;
    // Field 1 is empty for a completed lap, field 5 is the car and field 7 the lap in hexadecimal,
    // so "38" is lap 56. The order of the feed is kept and nothing is merged: a lap sent twice
    // would appear twice and fail the comparison.
    for (const FeedLogMessage& m : messages)
        if (m.type == "C" && m.Field(1).empty())
            laps[m.Field(5)].push_back(int(HexValue(m.Field(7))));
    return laps;
}

// Options with a track of 10 sections made from the sample map, for tests that need section times.
// A map that cannot be read is recorded as a failure here, but the calling test still goes on.
RMonitorConversionOptions AustinTrack()
{
    std::vector<MapPoint> points;
    std::string error;
    EXPECT_TRUE(ReadTrackMapPoints(ReadFileBytes(SamplesDir() + "/Austin_map.csv"), points, error)) << error;
    RMonitorConversionOptions options;
    options.hasTrack = true;
    options.track = TrackFromMap(points, 10, "Austin_map");
    return options;
}

} // namespace

TEST(RMonitorReader, ByteOrderMarkIsSkippedAndTheFirstLineRead)
{
    const std::string bytes = Fixture("quirks/byte-order-mark.txt");
    // Makes sure that the fixture still has its mark, which an editor may drop on saving. Without
    // it the test would have nothing to skip.
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    const RMonitorRecording recording = ReadRMonitorRecording(bytes);
    // The first line is a stamp, so this holds only if the line was recognised behind the mark.
    EXPECT_EQ(recording.firstStampMs, ParseRMonitorStamp("2025-10-26 13:35:50.323"));
    ASSERT_FALSE(recording.records.empty());
    EXPECT_EQ(recording.records.front().type, "H");
    EXPECT_EQ(recording.records.front().stampMs, recording.firstStampMs);
    EXPECT_TRUE(recording.notes.empty());
}

TEST(RMonitorReader, MixedLineEndsGiveOneRecordPerLineAndNoneEmpty)
{
    // CR LF, LF, a lone CR and CR CR LF in turn.
    const RMonitorRecording recording = ReadRMonitorRecording(Fixture("quirks/mixed-line-ends.txt"));
    ASSERT_EQ(recording.records.size(), 12u);
    const std::vector<std::string> types = {"I", "A", "A", "A", "COMP", "COMP", "COMP", "B", "C", "C", "C", "C"};
    for (size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(recording.records[i].type, types[i]) << i;
        EXPECT_FALSE(recording.records[i].fields.empty());
        // Lines are numbered from 1. If CR LF or CR CR LF were counted as more than one line end,
        // the numbers would run ahead of the records from that point on.
        EXPECT_EQ(recording.records[i].line, int(i) + 1);
    }
    EXPECT_EQ(recording.records[2].Field(1), "908");
    EXPECT_EQ(recording.records[11].Field(1), "GP2");
    EXPECT_TRUE(recording.skipped.empty());
}

TEST(RMonitorReader, TruncatedLastLineIsDroppedWithANoteAndEarlierLinesKept)
{
    const std::string bytes = Fixture("quirks/truncated-last-line.txt");
    // The fixture has to end in the middle of a stamp, with no line end after it, for the test to
    // mean anything.
    ASSERT_EQ(bytes.substr(bytes.size() - 8), "##2025-1");
    const RMonitorRecording recording = ReadRMonitorRecording(bytes);
    ASSERT_EQ(recording.notes.size(), 1u);
    EXPECT_NE(recording.notes[0].find("##2025-1"), std::string::npos);
    ASSERT_FALSE(recording.records.empty());
    // The line before the cut must have come through with its fields; field 4 is the text of the
    // flag.
    const RMonitorRecord& last = recording.records.back();
    EXPECT_EQ(last.type, "F");
    EXPECT_EQ(last.Field(4), "Yellow");
}

TEST(RMonitorReader, UnknownRecordsAndStrayLinesAreSkippedAndCounted)
{
    // The second stamp has month 13, so it is refused with a note and the first stamp stays in
    // force: the $B record after it carries the time of the first. The two $RMS lines are counted
    // under one key, and "noise", which does not start like a record, under a key of its own.
    const std::string bytes = "##2025-12-07 16:27:25.194\r\n$RMS,\"x\"\r\n$RMS,\"y\"\r\nnoise\r\n$DPD,1\r\n"
                              "##2025-13-07 16:27:25.194\r\n$B,7,\"Race\"\r\n";
    const RMonitorRecording recording = ReadRMonitorRecording(bytes);
    ASSERT_EQ(recording.records.size(), 1u);
    EXPECT_EQ(recording.records[0].type, "B");
    EXPECT_EQ(recording.records[0].stampMs, ParseRMonitorStamp("2025-12-07 16:27:25.194"));
    EXPECT_EQ(recording.skipped.at("$RMS"), 2);
    EXPECT_EQ(recording.skipped.at("$DPD"), 1);
    EXPECT_EQ(recording.skipped.at("(not a record)"), 1);
    EXPECT_EQ(recording.notes.size(), 1u) << "the stamp with month 13";
}

TEST(RMonitorReader, FieldsAndTimesAreRead)
{
    // Spaces before a quoted field are dropped, and two commas in a row give an empty field.
    // Within quotes a comma does not separate and a doubled quote stands for one, so the third
    // text gives two fields and not three.
    EXPECT_EQ(SplitRMonitorFields(R"( "00:00:00", "0/0/0000")"), (std::vector<std::string>{"00:00:00", "0/0/0000"}));
    EXPECT_EQ(SplitRMonitorFields(R"(67,"417",,"00:00:00.000")"),
              (std::vector<std::string>{"67", "417", "", "00:00:00.000"}));
    EXPECT_EQ(SplitRMonitorFields(R"("a ""b"", c",x)"), (std::vector<std::string>{"a \"b\", c", "x"}));
    // Parts are read from the right as seconds, minutes and hours: 02:27:26.477 is 7200000 +
    // 1620000 + 26477 = 8846477 ms, and a lone 59 is seconds. The limit of 596:31:23.647 is
    // 2147483647 ms, the largest signed 32-bit number, and one millisecond more gives -1. So do a
    // fourth part, text that is no number, and digits too many for 64 bits, which must not wrap
    // round to a plausible time.
    const std::vector<std::pair<std::string, int64_t>> durations = {
        {"02:27:26.477", 8846477},
        {"00:02:24.865", 144865},
        {"1:02.5", 62500},
        {"59", 59000},
        {"04:32:35", 16355000},
        {"", -1},
        {"ab", -1},
        {"1:2:3:4", -1},
        {"596:31:23.647", MaxRMonitorDurationMs},
        {"596:31:23.648", -1},
        {"00:03:01111111111111111160", -1},
        {"99999999999999999999", -1},
        {"9223372036854775807:00", -1},
    };
    for (const auto& [text, ms] : durations)
        EXPECT_EQ(ParseRMonitorDuration(text), ms) << text;
    // Stamps count milliseconds from the start of 1970 with no shift for the local time zone: one
    // day is 86400000, and 1.5 seconds add 1500. The fraction .5 means 500 ms, not 5.
    EXPECT_EQ(ParseRMonitorStamp("1970-01-02 00:00:01.5"), 86401500);
    EXPECT_EQ(ParseRMonitorStamp("2025-1"), -1);
}

TEST(RMonitorConverter, FlagTextsAndRunNamesMapToLetters)
{
    // The texts are padded with blanks, which must not matter. A text of blanks alone and an empty
    // one both give U.
    const std::vector<std::pair<std::string, char>> flags = {
        {"Green ", 'G'}, {"Yellow", 'Y'}, {"Red   ", 'R'}, {"White ", 'W'}, {"Finish", 'K'}, {"      ", 'U'}, {"", 'U'},
    };
    for (const auto& [text, letter] : flags)
        EXPECT_EQ(FlagLetterFromText(text), letter) << text;
    // "Race Practice 1" contains both words and counts as practice, so the word "Race" alone does
    // not decide.
    EXPECT_EQ(RunTypeFromName("Sunday 7 hour"), 'R');
    EXPECT_EQ(RunTypeFromName("Race Practice 1"), 'P');
    EXPECT_EQ(RunTypeFromName("HPDE S1"), 'P');
    EXPECT_EQ(RunTypeFromName("Qualifying"), 'Q');
}

TEST(RMonitorConverter, SnapshotRepeatedAfterAReconnectCountsNoLapTwice)
{
    RMonitorConversionReport report;
    const auto messages = Convert(Fixture("quirks/reconnect-and-reset.txt"), report);
    const auto laps = CompletedLaps(messages);
    // Each car: the lap of the snapshot, then one message per fresh passing; the repeated
    // snapshots, a corrected passing and an old passing sent again add nothing.
    EXPECT_EQ(laps.at("60"), (std::vector<int>{56, 57, 58}));
    EXPECT_EQ(laps.at("908"), (std::vector<int>{55, 56, 57}));
    EXPECT_EQ(laps.at("92"), (std::vector<int>{53, 54, 55}));
    // Each list above has three entries but the report counts 6 laps, not 9: the lap taken from
    // the snapshot is a starting point, and two fresh laps for each of three cars remain.
    EXPECT_EQ(report.laps, 6);
    EXPECT_GE(report.stale, 2);
    EXPECT_EQ(report.cars, 3);
}

TEST(RMonitorConverter, LapsContinueAfterAResetMidSession)
{
    RMonitorConversionReport report;
    const auto messages = Convert(Fixture("quirks/reconnect-and-reset.txt"), report);
    EXPECT_EQ(report.resets, 2);
    EXPECT_EQ(report.runs, 1) << "a reset keeps the run";
    // Car 92 passes the line only after the reset: its laps go on from the snapshot's 53.
    int resetLine = 0;
    // The message in which car 908 completes lap 56 marks the place of the reset in the feed. The
    // loop keeps the last match, and 0 means that there was none.
    for (const FeedLogMessage& m : messages)
        if (m.type == "C" && m.Field(5) == "908" && HexValue(m.Field(7)) == 56)
            resetLine = m.line;
    ASSERT_GT(resetLine, 0);
    std::vector<int> after;
    // Only completed laps behind the marker are collected. Counting that began anew at the reset
    // would give 1 and 2 here in place of 54 and 55.
    for (const FeedLogMessage& m : messages)
        if (m.line > resetLine && m.type == "C" && m.Field(5) == "92" && m.Field(1).empty())
            after.push_back(int(HexValue(m.Field(7))));
    EXPECT_EQ(after, (std::vector<int>{54, 55}));
    // One entry per car: the snapshot repeated after the reset sends the same entries again.
    int entries = 0;
    for (const FeedLogMessage& m : messages)
        entries += m.type == "E" ? 1 : 0;
    EXPECT_EQ(entries, 3);
}

TEST(RMonitorConverter, SynthesisedSectionTimesOfALapAddUpToItsLapTime)
{
    const RMonitorConversionOptions austin = AustinTrack();
    // The laps include times too short to give each of ten sections a millisecond and times that
    // do not divide evenly. Sections may then be 0 but not negative, and what rounding leaves over
    // must still be handed out, so that the sum is exact.
    for (const int64_t lapMs : {1, 7, 99999, 144865, 3600000})
        for (const RaceTrack& track : {PlainTrack("plain", 3000.0), austin.track}) {
            const std::vector<int64_t> times = SectionTimesByLength(track, lapMs);
            int64_t sum = 0;
            for (int64_t t : times) {
                EXPECT_GE(t, 0);
                sum += t;
            }
            EXPECT_EQ(sum, lapMs);
        }
    // In a converted recording, each lap whose sections were all written.
    RMonitorConversionReport report;
    const auto messages = Convert(Fixture("TestGap.txt"), report, austin);
    std::map<std::pair<std::string, int64_t>, std::pair<int64_t, int>> sections;
    int checked = 0;
    // An S message gives in field 9 the laps completed before it, so a section with 4 there
    // belongs to lap 5 and is stored under 4 + 1. The C message that ends the lap has 5 in field 7
    // and finds the sum under the same key.
    for (const FeedLogMessage& m : messages) {
        if (m.type == "S") {
            auto& [sum, count] = sections[{m.Field(4), HexValue(m.Field(9)) + 1}];
            sum += HexValue(m.Field(8));
            ++count;
        } else if (m.type == "C" && m.Field(1).empty()) {
            const auto found = sections.find({m.Field(5), HexValue(m.Field(7))});
            // A lap is compared only if all its sections came before the message that ends it. A
            // lap that began before the recording, for example, has fewer and could not add up.
            if (found == sections.end() || found->second.second != austin.track.TrackSectionCount())
                continue;
            EXPECT_EQ(found->second.first, HexValue(m.Field(9)));
            ++checked;
        }
    }
    // As incomplete laps are passed over, this makes sure that enough complete ones were compared.
    EXPECT_GT(checked, 50);
}

TEST(RMonitorConverter, EachCarEndsWithTheLapsAndPositionOfItsLastPositionRecord)
{
    for (const char* name : {"TestGap.txt", "TestStart.txt", "TestMissingLaps.txt", "TestSessionChanges.txt"}) {
        const std::string bytes = Fixture(name);
        const RMonitorRecording recording = ReadRMonitorRecording(bytes);
        RMonitorConversionReport report;
        const auto messages = Convert(bytes, report);
        std::map<std::string, RMonitorStanding> lastLap;
        // Later messages overwrite earlier ones, so the map ends with each car's last standing.
        // Car updates count here too, unlike in CompletedLaps, because they may change a car's
        // place after its last lap.
        for (const FeedLogMessage& m : messages)
            if (m.type == "C")
                lastLap[m.Field(5)] = {int(HexValue(m.Field(4))), int(HexValue(m.Field(7)))};
        const auto expected = LastPositionRecords(recording);
        // The sizes are compared before the loop, because looking up a missing car with [] adds
        // it. Such a car would then show as place 0 with 0 laps.
        EXPECT_EQ(lastLap.size(), expected.size()) << name;
        for (const auto& [car, standing] : expected) {
            EXPECT_EQ(lastLap[car].position, standing.position) << name << " car " << car;
            EXPECT_EQ(lastLap[car].laps, standing.laps) << name << " car " << car;
        }
    }
}

TEST(RMonitorConverter, LiveRaceAfterTheCachedStandingsOfAnEarlierRaceEndsAsTheLiveRace)
{
    // A relay that connects gets the scoreboard's cached standings first: here those of an earlier
    // race, received a day before the live race, with more laps (the lap counts at which the cars
    // of TestGap.txt ended, given to the cars of TestMissingLaps.txt place by place) and race times
    // from early in that race. Then the live race of TestMissingLaps.txt follows, with fewer laps
    // at later race times. The live race is what the timing system's board shows at the end.
    // (A car that never completes a live lap has only records with race time 0, which cannot be
    // told from older ones: it keeps the cached standing.)
    const std::string live = Fixture("TestMissingLaps.txt");
    const RMonitorRecording liveRecording = ReadRMonitorRecording(live);
    const std::map<std::string, RMonitorStanding> liveEnd = LastPositionRecords(liveRecording);
    // The two recordings have different cars, so the earlier laps are kept by place and given to
    // whichever car holds that place in the live race.
    std::map<int, int> earlierLapsByPlace;
    for (const auto& [car, standing] : LastPositionRecords(ReadRMonitorRecording(Fixture("TestGap.txt"))))
        earlierLapsByPlace[standing.position] = standing.laps;

    std::string run; // the live recording's run record, which the cached standings carry too
    // Takes the first $B record and writes it out again as a line. In an RMonitor record field 0
    // is the first one after the type, here the number of the run, and field 1 is its name.
    for (const RMonitorRecord& r : liveRecording.records)
        if (r.type == "B" && run.empty())
            run = "$B," + std::string(r.Field(0)) + ",\"" + std::string(r.Field(1)) + "\"\r\n";
    ASSERT_FALSE(run.empty());
    std::string cached = "##2025-10-25 13:30:00.000\r\n" + run;
    int higher = 0;
    for (const auto& [car, standing] : liveEnd) {
        // A place that the earlier race did not have gives 0 laps through [], so the cached line
        // for that car is still well formed but does not count as higher.
        const int laps = earlierLapsByPlace[standing.position];
        higher += laps > standing.laps ? 1 : 0;
        cached += "$G," + std::to_string(standing.position) + ",\"" + car + "\"," + std::to_string(laps) +
                  ",\"00:00:30.000\"\r\n";
    }
    // The test is about cached laps that exceed the live ones. If few did, even a converter that
    // keeps the higher count would pass.
    ASSERT_GT(higher, 30); // most cars had more laps in the cached race

    RMonitorConversionReport report;
    // The cached lines go in front and end with CR LF, so the live recording begins on a line of
    // its own and its later stamps follow the cached one.
    const auto messages = Convert(cached + live, report);
    std::map<std::string, RMonitorStanding> lastLap;
    for (const FeedLogMessage& m : messages)
        if (m.type == "C")
            lastLap[m.Field(5)] = {int(HexValue(m.Field(4))), int(HexValue(m.Field(7)))};
    int checked = 0;
    // Cars without a live lap are left out, for the reason given at the top. The count of checked
    // cars makes sure that this does not empty the test.
    for (const auto& [car, standing] : liveEnd) {
        if (standing.laps == 0)
            continue;
        ++checked;
        EXPECT_EQ(lastLap[car].position, standing.position) << "car " << car;
        EXPECT_EQ(lastLap[car].laps, standing.laps) << "car " << car;
    }
    EXPECT_GT(checked, 30);
}

TEST(RMonitorConverter, LinesAreInTimeOrderAndEveryCarIsEnteredBeforeItsLaps)
{
    RMonitorConversionReport report;
    const auto messages = Convert(Fixture("TestSessionChanges.txt"), report, AustinTrack());
    EXPECT_EQ(report.runs, 12);
    int64_t lastHeartbeat = 0;
    std::string session;
    std::set<std::string> entered;
    for (const FeedLogMessage& m : messages) {
        // A new run starts with no cars entered, so each car has to be entered again before the
        // first message about it in that run.
        if (m.type == "R") {
            session = m.Field(3);
            entered.clear();
        } else if (m.type == "H") {
            // The last heartbeat is not cleared at a new run, so the time must not go back
            // anywhere in the feed, not even from one of the twelve runs to the next. Equal times
            // are allowed.
            const int64_t at = HexValue(m.Field(5));
            EXPECT_GE(at, lastHeartbeat) << "line " << m.line;
            lastHeartbeat = at;
            EXPECT_EQ(m.Field(3), session);
        } else if (m.type == "E") {
            entered.insert(m.Field(4));
        } else if (m.type == "C" || m.type == "L" || m.type == "S") {
            // The car number is field 5 in a C message but field 4 in L and S messages. Taking the
            // wrong one would look up another value and report a car that was never entered.
            EXPECT_EQ(entered.count(m.Field(m.type == "C" ? 5 : 4)), 1u) << "line " << m.line;
            EXPECT_EQ(m.Field(3), session);
        }
    }
}

TEST(RMonitorConverter, CompetitorNamedByOneTextIsEnteredWithThatNameAsItsTeam)
{
    // The entry's driver text is field 6, its team field 14. A recording may enter a car of an
    // earlier run without names first: the car's last entry is the named one.
    const auto entryOf = [](const std::vector<FeedLogMessage>& messages, const std::string& number) {
        // Searching from the back finds the car's last entry first, which is the one that holds
        // when a car was entered more than once.
        for (auto m = messages.rbegin(); m != messages.rend(); ++m)
            if (m->type == "E" && m->Field(4) == number)
                return *m;
        // A lambda that returns a message cannot use ASSERT, so the failure is recorded here and
        // an empty message returned; the checks of its fields then fail as well.
        ADD_FAILURE() << "no entry of car " << number;
        return FeedLogMessage{};
    };
    RMonitorConversionReport report;
    const FeedLogMessage entrant = entryOf(Convert(Fixture("TestGap.txt"), report), "60");
    EXPECT_EQ(entrant.Field(6), "Stratus 60");
    EXPECT_EQ(entrant.Field(14), "Stratus 60");
    // A first and a last name (here a car's description) name no team.
    const FeedLogMessage named = entryOf(Convert(Fixture("TestMissingLaps.txt"), report), "37");
    EXPECT_EQ(named.Field(6), "Motorcrap Racing 1988 Ford Thunderbird TC (Black)");
    EXPECT_EQ(named.Field(14), "");
}

TEST(RMonitorConverter, TrackMapGivesSectionsThatCoverTheLap)
{
    const RaceTrack track = AustinTrack().track;
    EXPECT_EQ(track.TrackSectionCount(), 10);
    // The length is kept in whole inches and turned into metres for this check, which allows 5
    // metres either way because the map is a row of points and not a smooth curve.
    EXPECT_NEAR(double(track.lengthInches) * MetresPerInch, 5508.0, 5.0);
    int64_t covered = 0;
    for (const TrackSection& section : track.sections) {
        EXPECT_GT(section.inches, 0);
        // Each section has to start at a line that the track knows; a negative index means that
        // the name was not found.
        EXPECT_EQ(track.LineIndex(section.startLine) >= 0, true);
        covered += section.inches;
    }
    // The sum must be exact to the inch. Rounding each section by itself could leave a gap or an
    // overlap of a few inches, and the lap would no longer be covered.
    EXPECT_EQ(covered, track.lengthInches);
    ASSERT_FALSE(track.sections.empty());
    EXPECT_EQ(track.sections.back().endLine, "SF");
}

TEST(RMonitorConverter, BundledSampleIsTheConvertedRecordingWithItsSeventySixCars)
{
    RMonitorArguments arguments;
    std::string error;
    // The parser needs an output path, so a placeholder is given here and replaced below by one in
    // the temporary folder. Nothing is converted before that, so no out.log is written.
    ASSERT_TRUE(ParseRMonitorArguments(
        {TestDataDir() + "/rmonitor/TestGap.txt", "out.log", "--track", SamplesDir() + "/Austin_map.csv"}, arguments,
        error));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    arguments.output = folder.filePath("cota.log").toStdString();
    RMonitorConversionReport report;
    ASSERT_TRUE(ConvertRMonitorFile(arguments, report, error)) << error;
    EXPECT_EQ(report.cars, 76);

    const std::string sample = ReadFileBytes(SamplesDir() + "/cota-sample.log");
    // The comparison is byte for byte, so any intended change to the converter's output also needs
    // the sample to be converted again with the same recording, map and default settings.
    EXPECT_EQ(sample, ReadFileBytes(arguments.output)) << "samples/cota-sample.log is the converter's output";
    std::string problem;
    std::set<std::string> cars;
    // Cars are gathered in a set because one car may be entered several times; the number of
    // different cars must agree with the report.
    for (const FeedLogMessage& m : ReadFeedLog(sample, problem))
        if (m.type == "E")
            cars.insert(m.Field(4));
    EXPECT_EQ(problem, "");
    EXPECT_EQ(cars.size(), 76u);

    // Refused are a call with one path instead of two, a number of sections below 1 and an option
    // that does not exist.
    EXPECT_FALSE(ParseRMonitorArguments({"only-one"}, arguments, error));
    EXPECT_FALSE(ParseRMonitorArguments({"a", "b", "--sections", "0"}, arguments, error));
    EXPECT_FALSE(ParseRMonitorArguments({"a", "b", "--colour"}, arguments, error));
}
