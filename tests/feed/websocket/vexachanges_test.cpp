/*
 * Sends JSON lines to the web-socket handlers and compares the marks they leave in the model's
 * change set. The marks are bit sets, kept for single cars, for every car and for the session, and
 * asking for one car returns its own marks together with those of every car. Marks add up until
 * they are cleared, so each line that is checked for exact marks gets a kit of its own with a
 * cleared set.
 */
#include <gtest/gtest.h>

#include "feed/websocket/vexafeedkit.h"
#include "model/competitorregistry.h"
#include "support/modelbuilder.h"

// The web-socket handlers write the live model without a drain; the display tick finds what they
// changed in the model's change set, like after a drain of the timing feed.

namespace {

// The seeded track, car "9" (entry id 70) in its third lap and car "5" beside it, the session in its
// third lap, nothing marked.
struct ChangeKit : VexaFeedKit
{
    // Positions in CompetitorList, filled by the constructor; -1 until then.
    int nine = -1;
    int five = -1;

    ChangeKit()
    {
        BuildSeededTrack(model, ModelBuildParams());
        // The last argument true adds the car if it is not there yet. Car "5" is the control: a
        // mark on it means that a message touched every car.
        nine = FindCompetitor(model, QStringLiteral("9"), true);
        five = FindCompetitor(model, QStringLiteral("5"), true);
        model.CompetitorList[nine].ZorvikEntryId = 70;
        // The lap index counts from 0, so 2 is the third lap and agrees with the session's lap 3
        // below.
        model.CompetitorList[nine].CurrentLapIndex = 2;
        model.CurrentSession.CurrentLap = 3;
        // Has to come last, since building the track and adding cars may leave marks that would be
        // blamed on the line under test.
        model.Changes.clear();
    }
};

} // namespace

TEST(VexaChangeMarks, EachMessageMarksWhatItChanged)
{
    struct Case
    {
        const char* line;
        CarChanges nine; // kinds marked for car "9" (its own and those of every car)
        CarChanges five; // kinds marked for car "5" (only the marks of every car)
        SessionChanges session;
    };
    // Marks are joined with | and compared exactly, so a surplus mark fails as well as a missing
    // one. A driver change marks laps too, because the name goes into the record of the current
    // lap. Of the two "$C" lines, the one with two completed laps concerns car "9" alone; the one
    // with three laps and a rank also marks the standing of every car and the session.
    const Case cases[] = {
        {R"({"command":"$H","flagStatus":"G","lapsRemaining":3})", 0, 0, SessionChangeInfo | SessionChangeFlags},
        {R"({"command":"$H","lapsRemaining":3})", 0, 0, SessionChangeInfo},
        {R"({"command":"$R","runName":"Race","eventName":"Spring Cup"})", 0, 0, SessionChangeInfo},
        {R"({"command":"$A","msgNumber":1,"text":"Pits are open"})", 0, 0, SessionChangeAnnouncements},
        {R"({"command":"$VEXA:TZ","offset":-5})", 0, 0, SessionChangeInfo},
        {R"({"command":"$VEXA:WEATHER","airTempC":20})", 0, 0, SessionChangeInfo},
        {R"({"command":"$T","trackName":"Lime Rock"})", 0, 0, SessionChangeTrack},
        {R"({"_type":"pos","positions":[{"id":70,"lat":41.9}]})", CarChangeCrossings, 0, 0},
        {R"({"command":"$VEXA:ENTRY","number":"9","teamName":"Blue"})", CarChangeEntry, 0, 0},
        {R"({"command":"$E","number":"9","startPosition":4})", CarChangeEntry | CarChangeStanding, 0, 0},
        {R"({"command":"$VEXA:DRIVERID","zorvikEntryId":70,"driverId":"2","driverName":"Ann Lee"})",
         CarChangeEntry | CarChangeLaps | CarChangeCrossings, 0, 0},
        {R"({"command":"$C","number":"9","completedLaps":2,"lastLaptime":90500})", CarChangeStanding | CarChangeLaps, 0,
         0},
        {R"({"command":"$C","number":"9","completedLaps":3,"rank":2})", CarChangeStanding | CarChangeLaps,
         CarChangeStanding, SessionChangeInfo},
        {R"({"command":"$S","number":"9","sectionId":"S1","lastLap":2,"lastSectionTime":30500})", CarChangeSections, 0,
         0},
        {R"({"command":"$L","number":"9","timestamp":7000,"timeline":"L1"})", CarChangeCrossings, 0, 0},
        {R"({"command":"$VEXA:L","racelinkId":"9","timestamp":7000,"loopName":"L1"})", CarChangeCrossings, 0, 0},
        {R"({"command":"$VEXA:S","zorvikEntryId":70,"name":"S1","elapsedTime":30500})", CarChangeSections, 0, 0},
        {R"({"command":"$VEXA:INTPOS","id":70,"rank":3,"gap":1500})", CarChangeStanding, 0, 0},
    };
    for (const Case& c : cases) {
        ChangeKit kit;
        kit.Line(c.line);
        const ModelChangeSet& changes = kit.model.Changes;
        // A line that was rejected with an error could still match an entry with few marks, so the
        // error list is checked as well.
        EXPECT_TRUE(kit.errors.isEmpty()) << c.line;
        EXPECT_EQ(changes.carChanges(kit.nine), c.nine) << c.line;
        EXPECT_EQ(changes.carChanges(kit.five), c.five) << c.line;
        EXPECT_EQ(changes.sessionChanges(), c.session) << c.line;
    }
}

TEST(VexaChangeMarks, BestSectionsRaiseTheSectionDispatchersFlag)
{
    ChangeKit kit;
    // An ordinary section time for S2, with no word of a best one. It leaves the flag down, so the
    // flag seen after the second line comes from that line.
    kit.Line(R"({"command":"$S","number":"9","sectionId":"S2","lastLap":2,"lastSectionTime":30500})");
    EXPECT_FALSE(kit.model.Changes.BestSectionsChanged);
    // The same section time again, now with a personal best object. That object is the one
    // difference between the two lines, and it raises the flag.
    kit.Line(R"({"command":"$S","number":"9","sectionId":"S2","lastLap":2,"lastSectionTime":30500,)"
             R"("personalBestSectionTime":{"lastSectionTime":30500}})");
    EXPECT_TRUE(kit.model.Changes.BestSectionsChanged);
}

TEST(VexaChangeMarks, LinesThatChangeNothingMarkNothing)
{
    // Each line is well formed but leads nowhere: an unknown section, an unknown time line, entry
    // id 71 where car "9" has 70, and a negative announcement number. A mark here would make the
    // display redraw for nothing.
    const char* lines[] = {
        R"({"command":"$S","number":"9","sectionId":"NOPE","lastLap":2,"lastSectionTime":1})",
        R"({"command":"$L","number":"9","timestamp":7000,"timeline":"NOPE"})",
        R"({"command":"$VEXA:INTPOS","id":71,"rank":3})",
        R"({"command":"$A","msgNumber":-1,"text":"x"})",
        R"({"_type":"pos","positions":[{"id":71,"lat":1}]})",
    };
    for (const char* line : lines) {
        ChangeKit kit;
        kit.Line(line);
        // isEmpty() looks at the whole change set, so a mark on some other car or on the session
        // would fail too.
        EXPECT_TRUE(kit.model.Changes.isEmpty()) << line;
    }
}
