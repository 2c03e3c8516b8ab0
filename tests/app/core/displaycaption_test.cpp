/*
 * Compares the composed caption texts with literal strings, spaces included. The main caption is
 * tested by a table: each case changes one fresh PlainState through its function, and
 * ComposeMainCaption must turn the result into the expected text. Prefixes come before the base
 * text and additions after it, so the combined cases also fix their order. The replay and download
 * texts are built from plain numbers and fall back to a short or empty text when there is nothing
 * to divide by.
 */
#include <gtest/gtest.h>

#include "app/core/displaycaption.h"

namespace {

// A state that yields the bare base text. Input stays unset, which adds nothing about a
// connection; DefaultHost is there for the cases that compare against it.
MainCaptionState PlainState()
{
    MainCaptionState state;
    state.ApplicationTitle = QStringLiteral("Corvalo");
    state.ProgramVersion = QStringLiteral("0.1.0.0");
    state.Venue = QStringLiteral("Harbour Park");
    state.RunName = QStringLiteral("Race 1");
    state.SessionCode = QStringLiteral("R1");
    state.DefaultHost = QStringLiteral("10.0.0.5");
    return state;
}

} // namespace

TEST(DisplayCaption, ComposesTitleVersionVenueRunAndCodeWithTheirAdditions)
{
    const QString base = QStringLiteral("Corvalo (V0.1.0.0) - Harbour Park Race 1 (R1)");
    struct Case
    {
        const char* name;
        std::function<void(MainCaptionState&)> set;
        QString expected;
    };
    const QList<Case> cases = {
        {"plain", [](MainCaptionState&) {}, base},
        {"metric", [](MainCaptionState& s) { s.Metric = true; }, base + " METRIC"},
        {"fresh session: no venue, run or code",
         [](MainCaptionState& s) { s.Venue = s.RunName = s.SessionCode = QString(); }, "Corvalo (V0.1.0.0)"},
        {"fresh session not connected",
         [](MainCaptionState& s) {
             s.Venue = s.RunName = s.SessionCode = QString();
             // A lost connection is named even for the default host, and its bracket follows
             // without a space.
             s.Input = MainCaptionState::Connection{false, "10.0.0.5"};
         },
         "Corvalo (V0.1.0.0)[10.0.0.5 NOT CONNECTED]"},
        {"run and code without a venue", [](MainCaptionState& s) { s.Venue.clear(); },
         "Corvalo (V0.1.0.0) - Race 1 (R1)"},
        {"venue only",
         [](MainCaptionState& s) {
             // The dash stays as long as one of venue, run or code is left, and a missing part
             // leaves neither a gap nor empty brackets.
             s.RunName.clear();
             s.SessionCode.clear();
         },
         "Corvalo (V0.1.0.0) - Harbour Park"},
        {"connected to the default host",
         [](MainCaptionState& s) {
             s.Input = MainCaptionState::Connection{true, "10.0.0.5"};
         },
         base},
        {"connected to another host",
         [](MainCaptionState& s) {
             // Only a host other than DefaultHost is worth naming while connected.
             s.Input = MainCaptionState::Connection{true, "10.0.0.9"};
         },
         base + " * Connected to: 10.0.0.9"},
        {"not connected",
         [](MainCaptionState& s) {
             s.Input = MainCaptionState::Connection{false, "10.0.0.5"};
         },
         base + "[10.0.0.5 NOT CONNECTED]"},
        {"Zorvik and telemetry seen",
         [](MainCaptionState& s) {
             // The feeds that were seen are joined by a plus sign in a fixed order, with telemetry
             // shown as $P.
             s.ZorvikSeen = true;
             s.TelemetrySeen = true;
         },
         base + " (Zorvik+$P)"},
        {"every feed seen", [](MainCaptionState& s) { s.ZorvikSeen = s.QuentaSeen = s.TelemetrySeen = true; },
         base + " (Zorvik+Quenta+$P)"},
        {"session filter", [](MainCaptionState& s) { s.SessionFilter = "Q*"; }, "[ Q* ONLY ] " + base},
        {"replay file loaded", [](MainCaptionState& s) { s.Replaying = true; }, "[Replay] " + base},
        {"replay file loaded under a session filter",
         [](MainCaptionState& s) {
             s.Replaying = true;
             s.SessionFilter = "Q*";
         },
         "[ Q* ONLY ] [Replay] " + base},
        {"tow filter",
         [](MainCaptionState& s) {
             s.TowFilter = true;
             s.TowThreshold = 70000;
         },
         base + " Tow Filter Enabled (70.00s )"},
        {"tow filter at a tenth of a millisecond",
         [](MainCaptionState& s) {
             s.TowFilter = true;
             s.TowThreshold = 705000;
             // The divisor is the number of time units in a millisecond: 705000 / 10 = 70500 ms,
             // shown as 70.50 s.
             s.TimeDivisor = 10;
         },
         base + " Tow Filter Enabled (70.50s )"},
        {"session loading",
         [](MainCaptionState& s) {
             s.AlertExists = s.AlertVisible = true;
             s.AlertText = "Loading Session, please wait";
             s.LoadRecord = 15;
             // 15 of 60 records make the 25%. The next case sets no record numbers and gets no
             // addition at all.
             s.LoadRecordCount = 60;
         },
         base + "  Loading Session 25%"},
        {"loading text without records",
         [](MainCaptionState& s) {
             s.AlertExists = s.AlertVisible = true;
             s.AlertText = "Loading Session";
         },
         base},
        {"restore under way behind a hidden alert",
         [](MainCaptionState& s) {
             s.AlertExists = true;
             // A restore replaces the whole base text by the alert's label, although AlertVisible
             // is not set; the session filter still goes in front.
             s.AlertLabel = "Restoring Session 40 of 200";
             s.SessionFilter = "R1";
         },
         "[ R1 ONLY ] Restoring Session 40 of 200"},
    };
    for (const Case& c : cases) {
        // Every case starts from a new state, so no change leaks into the next one.
        MainCaptionState state = PlainState();
        c.set(state);
        EXPECT_EQ(ComposeMainCaption(state), c.expected) << c.name;
    }
}

TEST(DisplayCaption, ReplayMenuCountsTheFileInBlocksOf128Bytes)
{
    EXPECT_EQ(ReplayMenuCaption(true, 1280, 25600, false), "Replay [||] (10/200 - 5%)");
    // Blocks are whole: 1407 / 128 is cut to 10 and 25727 / 128 to 200. The last argument picks
    // [>] for playing or [||] for paused.
    EXPECT_EQ(ReplayMenuCaption(true, 1280 + 127, 25600 + 127, true), "Replay [>] (10/200 - 5%)");
    EXPECT_EQ(ReplayMenuCaption(true, 25600, 25600, false), "Replay [||] (200/200 - 100%)");
    // 127 bytes hold no full block, so there is no total to take a percentage of.
    EXPECT_EQ(ReplayMenuCaption(true, 0, 127, false), "Replay");
    EXPECT_EQ(ReplayMenuCaption(false, 1280, 25600, true), "Replay");
}

TEST(DisplayCaption, SessionDownloadShowsKilobytesSecondsAndPercent)
{
    // A kilobyte is 1000 bytes here, and 12.345% is cut to 12%.
    EXPECT_EQ(SessionDownloadText({12345, 100000, 1.25}), "Get Session - Receiving: 12.345/100.000 KB (1.250 s) - 12%");
    EXPECT_EQ(SessionDownloadText({100000, 100000, 3}), "Get Session - Receiving: 100.000/100.000 KB (3.000 s) - 100%");
    EXPECT_EQ(SessionDownloadText({10, 0, 1}), QString());
}
