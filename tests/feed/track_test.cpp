/*
 * Feeds "$T" track messages to a feed session and compares the model with the sections, lines,
 * names and counts they describe. Fixture tests send lines through feed.Feed() and read the result
 * through track(); the two tables call the section counter and the message reader directly. A
 * message that changes the layout rebuilds the track and drops the lines that a "$U" layout
 * placed, so finding or missing the line X9 shows whether a rebuild took place. Section lengths in
 * the messages are inches, 63360 to the mile, while line distances in the model are metres. The
 * locale test needs a child process, because a locale belongs to a whole process.
 */
#include <gtest/gtest.h>

#include "feed/decodersettings.h"
#include "feed/feedresult.h"
#include "feed/trackmessage.h"
#include "model/tracklookups.h"
#include "model/tracktestmodel.h"
#include "shared/numberformat.h"
#include "support/childprocess.h"
#include "support/feedsession.h"
#include "support/feedtext.h"
#include "support/testsupport.h"

#include <QProcess>

#include <string>
#include <utility>
#include <vector>

namespace {

// A 2.5-mile track: S1 from SF to A (1 mile), S2 from A to SF (1.5 miles), the pit lane from PI
// to PO (0.25 miles).

class TrackMessageTest : public ::testing::Test
{
protected:
    // Returns the live track of the model, not a copy: what a test writes here is what the next
    // message finds, and a read after Feed() sees the new state.
    TTrackData& track() { return feed.Model.TrackModel; }

    // The argument false gives a session without a database. GoogleTest builds a new fixture for
    // each test, so no track or remembered message carries over.
    FeedSession feed{false};
};

TEST_F(TrackMessageTest, BuildsTheSectionsAndTheirLinesFromTheMessage)
{
    // FeedResult::None is also what a skipped or ignored message returns, so the result alone does
    // not prove that the track was applied; the checks below do.
    EXPECT_EQ(feed.Feed(SpeedwayTrack), FeedResult::None);

    EXPECT_EQ(feed.Model.CurrentSession.SessionCode, "R24");
    EXPECT_EQ(feed.Model.CurrentSession.TrackName, "Speedway");
    EXPECT_DOUBLE_EQ(feed.Model.CurrentSession.TrackLength, 2.5);
    EXPECT_EQ(track().TrackName, "Speedway");
    EXPECT_EQ(track().Venue, "Grand Venue");
    EXPECT_DOUBLE_EQ(track().TrackLength, 2.5);
    // The stored text is the framed message that FeedMessage() builds, not the bare line, so the
    // expectation frames the line in the same way.
    EXPECT_EQ(track().LastTrackMessage, FeedText(FeedMessage(SpeedwayTrack)));

    EXPECT_EQ(track().SectionCount, 3);
    const TSectionData& s2 = SectionNamed(feed.Model, "S2");
    EXPECT_DOUBLE_EQ(s2.Length, 1.5);
    EXPECT_EQ(s2.StartLine, "A");
    EXPECT_EQ(s2.EndLine, "SF");
    EXPECT_TRUE(s2.Active);
    // The message gives lengths, not positions. A lies at one mile because S1 starts at SF,
    // distance 0, and is 63360 inches long.
    EXPECT_NEAR(LineNamed(feed.Model, "A").Distance, kMile, kNear);

    // The pit-lane section names the pit-in and pit-out lines.
    EXPECT_TRUE(SectionNamed(feed.Model, "PIT").Kind.contains(QLatin1Char('P')));
    EXPECT_EQ(feed.Model.PitInLineName, "PI");
    EXPECT_EQ(feed.Model.PitOutLineName, "PO");
    // A negative index means a line that was not found, so this proves that PI was looked up among
    // the time lines and not just named.
    EXPECT_GE(feed.Model.PitInLineIndex, 0);
}

TEST_F(TrackMessageTest, RepeatedMessageOnlyRefreshesTheIndexes)
{
    feed.Feed(SpeedwayTrack);
    ASSERT_FALSE(track().Sections.isEmpty());
    // The alias does not come from the message, so a rebuild of the sections would lose it. It
    // survives only if the repeated message leaves them alone.
    track().Sections[0].Alias = QStringLiteral("kept");
    // SF stands first, so the move takes it from index 0 to index 2. Together with the wrong index
    // 7 below, this shows that the repeat searches for the line by name: the expected 2 is neither
    // the old position nor the value set here.
    track().TimeLines.move(0, 2);
    track().SFLineIndex = 7;

    EXPECT_EQ(feed.Feed(SpeedwayTrack), FeedResult::None);
    ASSERT_FALSE(track().Sections.isEmpty());
    EXPECT_EQ(track().Sections[0].Alias, "kept");
    EXPECT_EQ(track().SFLineIndex, 2);
    EXPECT_EQ(track().StartLine, track().SFLine);
}

TEST_F(TrackMessageTest, NewTrackLetsTheSameLayoutPlaceItsLinesAgain)
{
    // A "$U" layout that places SF at 0 and X9 at 1000. X9 is in no "$T" section, so the track
    // message cannot bring it back by itself.
    const std::string layout = "$U|0|0|R24|0|0|2.5|2|SF*|T|0|X9|T|1000";
    feed.Feed(SpeedwayTrack);
    feed.Feed(layout);
    ASSERT_GE(FindTimeLine(feed.Model, QStringLiteral("X9"), false), 0);

    // Leaving out the pit lane changes the layout, which rebuilds the track and drops X9. The
    // identical "$U" text must then work again: if the layout were still remembered as already
    // applied after the rebuild, X9 would stay missing.
    feed.Feed("$T|0|0|R24|Speedway|Grand Venue|2.5|2|S1|63360|SF|A|S2|95040|A|SF");
    // With false as the last argument the lookup does not create the line; a negative result means
    // that it is absent.
    EXPECT_LT(FindTimeLine(feed.Model, QStringLiteral("X9"), false), 0);
    feed.Feed(layout);
    EXPECT_GE(FindTimeLine(feed.Model, QStringLiteral("X9"), false), 0);
}

TEST_F(TrackMessageTest, MessageChangingOnlyNamesKeepsTheTrackAndANewLayoutRebuildsIt)
{
    const std::string layout = "$U|0|0|R24|0|0|2.5|2|SF*|T|0|X9|T|1000";
    feed.Feed(SpeedwayTrack);
    feed.Feed(layout);
    ASSERT_GE(FindTimeLine(feed.Model, QStringLiteral("X9"), false), 0);

    // New names of the track, the venue and the session: taken, and the lines that the layout
    // placed stay where they are (a rebuild would drop them until the layout is sent again).
    const std::string renamed =
        "$T|0|0|R25|Speedway East|Other Venue|2.5|3|S1|63360|SF|A|S2|95040|A|SF|PIT|15840|PI|PO";
    feed.Feed(renamed);
    EXPECT_EQ(track().TrackName, "Speedway East");
    EXPECT_EQ(track().Venue, "Other Venue");
    EXPECT_EQ(feed.Model.CurrentSession.TrackName, "Speedway East");
    EXPECT_EQ(feed.Model.CurrentSession.SessionCode, "R25");
    EXPECT_EQ(track().LastTrackMessage, FeedText(FeedMessage(renamed)));
    EXPECT_GE(FindTimeLine(feed.Model, QStringLiteral("X9"), false), 0);

    // Table of layout changes: each rebuilds the track.
    for (const std::string& changed : {
             // The entries build on one another, so their order matters. Each differs from the
             // message before it in one respect: first the track length (2.5 to 2.6), then the
             // length of S1, then the name of line A, then the dropped pit lane. Changing one
             // entry means carrying the change through those that follow.
             std::string("$T|0|0|R25|Speedway East|Other Venue|2.6|3|S1|63360|SF|A|S2|95040|A|SF|PIT|15840|PI|PO"),
             std::string("$T|0|0|R25|Speedway East|Other Venue|2.6|3|S1|60000|SF|A|S2|95040|A|SF|PIT|15840|PI|PO"),
             std::string("$T|0|0|R25|Speedway East|Other Venue|2.6|3|S1|60000|SF|B|S2|95040|B|SF|PIT|15840|PI|PO"),
             std::string("$T|0|0|R25|Speedway East|Other Venue|2.6|2|S1|60000|SF|B|S2|95040|B|SF"),
         }) {
        // The rebuild of the previous round dropped X9. It is placed again first, so that its
        // absence after the changed message can be put down to that message.
        feed.Feed(layout);
        ASSERT_GE(FindTimeLine(feed.Model, QStringLiteral("X9"), false), 0);
        feed.Feed(changed);
        EXPECT_LT(FindTimeLine(feed.Model, QStringLiteral("X9"), false), 0) << changed;
        EXPECT_EQ(track().LastTrackMessage, FeedText(FeedMessage(changed)));
    }
    // The state after the last entry: two sections, and B in place of A. The old line A must not
    // linger after its sections were renamed.
    EXPECT_DOUBLE_EQ(track().TrackLength, 2.6);
    EXPECT_EQ(track().SectionCount, 2);
    EXPECT_GE(FindTimeLine(feed.Model, QStringLiteral("B"), false), 0);
    EXPECT_LT(FindTimeLine(feed.Model, QStringLiteral("A"), false), 0);
}

struct CountCase
{
    // Section names, counted one after the other into the same counts.
    std::vector<const char*> Names;
    // Expected highest numbers in the order of the prefixes L, S and SP.
    TrackSectionCounts Counts;
};

class SectionCountTable : public ::testing::TestWithParam<CountCase>
{
};

TEST_P(SectionCountTable, CountsByTheNumbersInTheNames)
{
    // Starts at zero and is carried through the names, so a later, lower number must not replace a
    // higher one: "L12" followed by "L1" stays 12.
    TrackSectionCounts counts;
    for (const char* name : GetParam().Names)
        CountTrackSection(counts, QString::fromLatin1(name));
    EXPECT_EQ(counts, GetParam().Counts);
}

// The result is the highest number in the names, not how many there are. At most two digits count,
// so "L123" gives 12, and text after the digits is ignored, so "S07x" gives 7. A prefix needs its
// digit right behind it: "LX", "S" and "Sx1" count for nothing, nor do "SG1" and "LAP" although
// they begin with S and L.
INSTANTIATE_TEST_SUITE_P(Names, SectionCountTable,
                         ::testing::Values(CountCase{{"L1"}, {1, 0, 0}}, CountCase{{"L12", "L1"}, {12, 0, 0}},
                                           CountCase{{"S3"}, {0, 3, 0}}, CountCase{{"SP1", "SP2"}, {0, 0, 2}},
                                           CountCase{{"SG1", "LAP"}, {0, 0, 0}},
                                           CountCase{{"L123", "S07x"}, {12, 7, 0}},
                                           CountCase{{"LX", "S", "Sx1", "P1"}, {0, 0, 0}},
                                           CountCase{{"L1", "L12", "S3", "SP1", "SP2", "SG1", "LAP"}, {12, 3, 2}}));

TEST_F(TrackMessageTest, MessageStoresTheSectionCounts)
{
    // The speed traps are 20 metres long; every other section is long.
    feed.Feed("$T|0|0|R24|Ring|V|3|7|L1|190080|SF|SF|L12|190080|SF|SF|S3|63360|SF|A|SP1|800|A|A1|SP2|800|A1|A2|"
              "SG1|63360|A|B|LAP|190080|SF|SF");
    // Seven sections give 12, 3 and 2, because the numbers come from the names: L12 alone makes
    // the lap section count 12.
    EXPECT_EQ(track().LapSectionCount, 12);
    EXPECT_EQ(track().SectorCount, 3);
    EXPECT_EQ(track().SpeedTrapCount, 2);
}

TEST_F(TrackMessageTest, CountZeroGivesOneSectionOfTheWholeLap)
{
    // With a count of 0 no section fields follow. The reader makes up one section, S01, that runs
    // from SF round to SF with the track length of 1.5 miles, so the track still has a section and
    // a start/finish line.
    feed.Feed("$T|0|0|R24|Oval|V|1.5|0");
    ASSERT_EQ(track().Sections.size(), 1);
    const TSectionData& lap = track().Sections[0];
    EXPECT_EQ(lap.Name, "S01");
    EXPECT_DOUBLE_EQ(lap.Length, 1.5);
    EXPECT_EQ(lap.StartLine, "SF");
    EXPECT_EQ(lap.EndLine, "SF");
    // Start and end are the same line, but the distances must differ: 0 at the start and the full
    // lap at the end, otherwise the section would have no extent.
    EXPECT_NEAR(lap.StartDistance, 0.0, kNear);
    EXPECT_NEAR(lap.EndDistance, 1.5 * kMile, kNear);
    EXPECT_EQ(track().SFLine, "SF");
}

struct PlacementCase
{
    // Names of the section's first and last line, put into the message as they stand.
    const char* Start;
    const char* End;
    // Expected distances from start/finish; -1 in both fields marks a section that cannot be
    // placed.
    double StartMetres;
    double EndMetres;
};

class SectionPlacementTable : public ::testing::TestWithParam<PlacementCase>
{
};

// A quarter-mile section on a 2-mile track whose start/finish lines are SF and SFP.
TEST_P(SectionPlacementTable, PlacesSectionsThatStartOrEndAtAStartFinishLine)
{
    const PlacementCase& c = GetParam();
    // A bare model with the two start/finish names is enough, since ReadTrackMessage returns what
    // it read and nothing here applies it to the model.
    RaceModel model;
    model.TrackModel.SFLine = QStringLiteral("SF");
    model.TrackModel.PitSFLine = QStringLiteral("SFP");
    FeedFields fields;
    const std::string text = FeedMessage(std::string("$T|0|0|R24|T|V|2|1|X1|15840|") + c.Start + "|" + c.End);
    fields.Split(text);

    const TrackMessage message = ReadTrackMessage(fields, model);
    ASSERT_EQ(message.Sections.size(), 1);
    EXPECT_NEAR(message.Sections[0].StartDistance, c.StartMetres, kNear);
    EXPECT_NEAR(message.Sections[0].EndDistance, c.EndMetres, kNear);
    // A distance of 0 is a valid place, so the test for a placed section is >= 0 and not > 0.
    EXPECT_EQ(message.Placed, c.StartMetres >= 0);
}

// A section that starts at a start/finish line begins at 0 and ends at its length, 0.25 miles. One
// that ends there is placed backwards from the full lap: 2 - 0.25 = 1.75 miles to 2 miles. Between
// A and B there is nothing to measure from, so both distances are -1 and the message counts as not
// placed.
INSTANTIATE_TEST_SUITE_P(Lines, SectionPlacementTable,
                         ::testing::Values(PlacementCase{"SF", "A", 0, 0.25 * kMile},
                                           PlacementCase{"SFP", "A", 0, 0.25 * kMile},
                                           PlacementCase{"A", "SF", 1.75 * kMile, 2 * kMile},
                                           PlacementCase{"A", "SFP", 1.75 * kMile, 2 * kMile},
                                           PlacementCase{"A", "B", -1, -1}));

TEST_F(TrackMessageTest, FailedMessageLeavesThePreviousTrack)
{
    feed.Feed(SpeedwayTrack);
    // Copies, not references, so they keep the state from before the damaged lines for the
    // comparisons in the loop.
    const QList<TSectionData> sections = track().Sections;
    const QString last = track().LastTrackMessage;
    // Unreadable numbers fail the message (-1); counts outside the bounds skip it (0).
    const std::pair<const char*, int32_t> damaged[] = {
        {"$T|0|0|R24|New|V|abc|1|S1|63360|SF|SF", FeedResult::NoMessage},
        {"$T|0|0|R24|New|V|2|zz|S1|63360|SF|SF", FeedResult::NoMessage},
        {"$T|0|0|R24|New|V|2|FFFFFFFF|S1|63360|SF|SF", FeedResult::None},
        {"$T|0|0|R24|New|V|2|3E9|S1|63360|SF|SF", FeedResult::None},
        {"$T|0|0|R24|New|V|2|2|S1|63360|SF|A|S2|1.5|A|SF", FeedResult::NoMessage},
        {"$T|0|0|R24|New|V|inf|1|S1|9|SF|SF", FeedResult::NoMessage}};
    // A message must be read completely before any of it is applied. The fifth line shows why: S1
    // is sound and the fault, a length of 1.5 where a whole number is needed, comes in S2. The
    // count is hexadecimal, so 3E9 is readable as 1001 and is skipped as too large, while zz fails
    // the message.
    for (const auto& [line, result] : damaged) {
        EXPECT_EQ(feed.Feed(line), result) << line;
        EXPECT_EQ(track().Sections, sections) << line;
        EXPECT_EQ(track().LastTrackMessage, last) << line;
        EXPECT_EQ(feed.Model.CurrentSession.TrackName, "Speedway") << line;
        // Skipped and failed messages both leave a note in the status line, even though their
        // results differ.
        EXPECT_TRUE(feed.Model.StatusLine.contains(QLatin1String(" $T: "))) << feed.Model.StatusLine.toStdString();
    }

    // A repaired message is applied.
    feed.Feed("$T|0|0|R24|New|V|2|1|S1|126720|SF|SF");
    EXPECT_EQ(SectionNames(feed.Model), QStringList{"S1"});
}

TEST_F(TrackMessageTest, CustomMessageStandsForEveryReceivedOne)
{
    // The custom text is set in the framed form, the same form in which LastTrackMessage is kept,
    // so the two can be compared directly below.
    feed.Model.CustomTrackMessage = FeedText(FeedMessage("$T|0|0|R24|Custom|V|1|1|C1|63360|SF|SF"));
    feed.Feed(SpeedwayTrack);
    EXPECT_EQ(track().TrackName, "Custom");
    EXPECT_EQ(SectionNames(feed.Model), QStringList{"C1"});
    EXPECT_EQ(track().LastTrackMessage, feed.Model.CustomTrackMessage);
}

TEST_F(TrackMessageTest, IgnoredTrackMessagesChangeNothing)
{
    feed.Rig.Switches[SwitchTrack] = false; // "Ignore $T" checked
    EXPECT_EQ(feed.Feed(SpeedwayTrack), FeedResult::None);
    EXPECT_TRUE(track().Sections.isEmpty());
    // An ignored message is not remembered either. If it were, the same message could pass for a
    // repeat once the switch is on again.
    EXPECT_TRUE(track().LastTrackMessage.isEmpty());
}

TEST_F(TrackMessageTest, MissingControlNamesTakeTheirDefaults)
{
    // None of these names occurs in the message that follows, so each falls back to its default:
    // SF for both line names, OL and IL for the pit names.
    track().SFLine = QStringLiteral("Gone");
    track().StartLine = QStringLiteral("Gone");
    track().PitOutName = QStringLiteral("Out");
    track().PitInName = QStringLiteral("In");
    feed.Model.PitSectionName = QStringLiteral("Lane");
    feed.Feed("$T|0|0|R24|T|V|2|2|S1|63360|SF|A|S2|63360|A|SF");

    EXPECT_EQ(track().SFLine, "SF");
    EXPECT_EQ(track().StartLine, "SF");
    EXPECT_EQ(track().PitOutName, "OL");
    EXPECT_EQ(track().PitInName, "IL");
    // The rebuild has the last word on the pit-lane name and gives the same name in its spelling.
    EXPECT_EQ(feed.Model.PitSectionName.toUpper(), "PIT");
    // The index must follow the replaced name; one looked up for "Gone" would not match SF.
    EXPECT_EQ(track().SFLineIndex, FindTimeLine(feed.Model, QStringLiteral("SF"), false));
}

TEST_F(TrackMessageTest, PitMapKeepsItsOwnStartFinishName)
{
    // With this map file the unknown start/finish name "Gone" is kept instead of becoming SF, and
    // the pit start/finish line is named SFPit.
    feed.Model.MapFileName = QStringLiteral("/maps/Ring_PQ.csv");
    track().SFLine = QStringLiteral("Gone");
    feed.Feed("$T|0|0|R24|T|V|2|1|S1|126720|A|A");
    EXPECT_EQ(track().SFLine, "Gone");
    EXPECT_EQ(track().PitSFLine, "SFPit");
}

// Run in a process of its own whose locale writes decimals with a comma.
TEST_CHILD_ROUTINE(TrackLengthUnderCommaLocale)
{
    // Exit code 2 tells a process that did not get a comma locale apart from a wrong length (1).
    // Without this check the routine could pass under a point locale and prove nothing.
    if (ProgramNumberFormat().decimalSeparator != QLatin1Char(','))
        return 2;
    FeedSession feed(false);
    feed.Feed("$T|0|0|R24|Ring|V|2.5|1|S1|158400|SF|SF");
    // An exact comparison is fine here, because 2.5 has an exact binary form. A comma-bound reader
    // would stop at the point or fail, and give another value.
    return feed.Model.TrackModel.TrackLength == 2.5 && feed.Model.CurrentSession.TrackLength == 2.5 ? 0 : 1;
}

TEST(TrackMessageLocale, LengthIsReadWithAPointWhateverTheLocale)
{
    QProcess process;
    QProcessEnvironment environment;
    // LC_ALL takes precedence over LANG and the single LC_ variables, so it decides the number
    // format of the child.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    StartChildRoutine(process, QStringLiteral("TrackLengthUnderCommaLocale"), environment);
    // Waits up to a minute. The exit code below has a meaning only once the process has finished,
    // hence the assertion that ends the test on a timeout.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace
