/*
 * Checks the file name made for a session: each case fills a fresh model's event, venue, run and
 * session code and compares the returned path with the folder of the given database plus the
 * expected name.
 */
#include <gtest/gtest.h>

#include "model/racemodel.h"
#include "sessiondb/sessionfile.h"

TEST(SessionFileName, AutomaticNameJoinsEventVenueAndRunInTheDatabaseFolder)
{
    struct Case
    {
        const char* event;
        const char* venue;
        const char* run;
        const char* code;
        const char* name;
    };
    // An empty part leaves no underscore behind. The session code stands in for an empty run name,
    // so "Race 1" wins over "R1" but "COTA" is followed by "Q2". Slash and colon each turn into an
    // underscore, as in "Round 3_4_Austin_ TX".
    const Case cases[] = {
        {"", "", "", "", ".bin"},
        {"12 Hours", "", "Race 1", "R1", "12 Hours_Race 1.bin"},
        {"", "COTA", "", "Q2", "COTA_Q2.bin"},
        {"Round 3/4", "Austin: TX", "Warm up", "", "Round 3_4_Austin_ TX_Warm up.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceModel model;
        model.CurrentSession.EventName = c.event;
        model.TrackModel.Venue = c.venue;
        model.CurrentSession.RunName = c.run;
        model.CurrentSession.SessionCode = c.code;
        EXPECT_EQ(AutomaticSessionFileName(model, "/data/db/corvalo.abs"), QString("/data/db/") + c.name);
    }
}
