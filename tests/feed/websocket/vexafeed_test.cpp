/*
 * Drives a VexaFeed with raw text through VexaFeedKit and checks three outputs: the race model,
 * the error log and the events. The tests move from splitting text into lines, through the error
 * log and the choice by command, to what single commands write to the session, announcements,
 * track and car telemetry. Text goes in through Apply or Line, which run passes until no input
 * waits, so checks see the settled result. Where the state between two passes matters, a test
 * calls AppendInput, ProcessInput and TakeEvents itself.
 */
#include <gtest/gtest.h>

#include "feed/websocket/vexafeedkit.h"
#include "model/competitorregistry.h"
#include "model/tracklookups.h"

#include <cmath>

namespace {

// The placeholder stands without quotes, so the offset reaches the feed as a JSON number: Tz(-5)
// gives "offset":-5.
constexpr const char* kTz = R"({"command":"$VEXA:TZ","offset":%1})";

QByteArray Tz(int offset)
{
    return QString::fromLatin1(kTz).arg(offset).toUtf8();
}

// The flag is pasted in without escaping, so it must hold no quote or backslash, or the line would
// no longer parse. An empty flag is fine and gives "flagStatus":"".
QByteArray Heartbeat(const char* flag)
{
    return QByteArray(R"({"command":"$H","flagStatus":")") + flag + "\"}";
}

} // namespace

// --- Framing ---------------------------------------------------------------------------------------

TEST(VexaFeedFraming, AppliesEveryLineOfOneText)
{
    VexaFeedKit kit;
    // Only the first line has a line end. The second is closed by the end of the appended text, so
    // HasInput must be false afterwards instead of waiting for more bytes.
    kit.Apply(Tz(-5) + "\r\n" + R"({"command":"$H","lapsRemaining":12})");
    EXPECT_EQ(kit.model.CurrentSession.TimeZoneOffset, -5);
    EXPECT_EQ(kit.model.CurrentSession.LapsToGo, 12); // the last line, without its line end
    EXPECT_FALSE(kit.feed.HasInput());
    EXPECT_TRUE(kit.errors.isEmpty());
}

TEST(VexaFeedFraming, EmptyLinesAreSkippedAndNothingIsJoined)
{
    VexaFeedKit kit;
    // The doubled line end makes an empty line between two commands. Both must apply and the error
    // log must stay empty, so an empty line never reaches the JSON parser, which would refuse it.
    kit.Apply(Tz(3) + "\r\n\r\n" + R"({"command":"$H","lapsRemaining":7})");
    EXPECT_EQ(kit.model.CurrentSession.TimeZoneOffset, 3);
    EXPECT_EQ(kit.model.CurrentSession.LapsToGo, 7);
    EXPECT_FALSE(kit.feed.HasInput());
    // The next text stands on its own.
    kit.Apply(Tz(4));
    EXPECT_EQ(kit.model.CurrentSession.TimeZoneOffset, 4);
    EXPECT_TRUE(kit.errors.isEmpty());
}

TEST(VexaFeedFraming, NonJsonLineIsLoggedAndTheNextLineApplied)
{
    VexaFeedKit kit;
    // The bad line comes first, so the offset of 2 can only arrive if the feed goes on after a
    // parse failure. The logged text is the prefix followed by the line without its line end.
    kit.Apply("not json\r\n" + Tz(2) + "\r\n");
    ASSERT_EQ(kit.errors.size(), 1);
    EXPECT_EQ(kit.errors[0], "ERROR ParseUtf8:not json");
    EXPECT_EQ(kit.model.CurrentSession.TimeZoneOffset, 2);
}

TEST(VexaFeedFraming, DocumentsThatAreNotObjectsAreSkippedSilently)
{
    VexaFeedKit kit;
    // An array, a string, a number and null are all valid JSON, unlike "not json" in the test
    // before, so they give no parse error. They have no members to dispatch on and are passed over
    // without a log line.
    kit.Apply("[1,2]\r\n\"text\"\r\n42\r\nnull\r\n" + Tz(1));
    EXPECT_TRUE(kit.errors.isEmpty());
    EXPECT_EQ(kit.model.CurrentSession.TimeZoneOffset, 1);
}

TEST(VexaFeedFraming, WrongKindFailsItsLineOnlyAndKeepsWhatWasApplied)
{
    VexaFeedKit kit;
    // The line parses and its command is known; it fails only when msgNumber is read as a number
    // and holds a text. The failure must stay inside this line, so the offset behind it still
    // applies.
    kit.Apply(R"({"command":"$A","msgNumber":"seven"})"
              "\r\n" +
              Tz(6));
    ASSERT_EQ(kit.errors.size(), 1);
    EXPECT_TRUE(kit.errors[0].startsWith("ERROR JSON number required: {\"command\":\"$A\""));
    EXPECT_EQ(kit.model.CurrentSession.TimeZoneOffset, 6);
}

TEST(VexaFeedFraming, LineOverOneMebibyteFailsToParse)
{
    VexaFeedKit kit;
    // Padding of MaxLineBytes plus the JSON around it puts the line over the limit whatever the
    // constant is. The JSON itself is well formed, so the ParseUtf8 error can only come from its
    // length.
    const QByteArray big =
        R"({"command":"$VEXA:TZ","offset":1,"pad":")" + QByteArray(VexaFeed::MaxLineBytes, 'x') + "\"}";
    kit.Apply(big + "\r\n" + Tz(9));
    ASSERT_EQ(kit.errors.size(), 1);
    EXPECT_TRUE(kit.errors[0].startsWith("ERROR ParseUtf8:{\"command\""));
    EXPECT_EQ(kit.model.CurrentSession.TimeZoneOffset, 9);
}

TEST(VexaFeedFraming, UnprocessedTextPastSixteenMebibytesIsDropped)
{
    VexaFeedKit kit;
    // One mebibyte more than the limit and no line end: 16 + 1 MiB is 17 * 1048576 = 17825792
    // bytes, the number expected in the log. The whole text is dropped, not just the part over the
    // limit.
    const QByteArray huge(VexaFeed::MaxUnprocessedBytes + (1 << 20), 'x');
    // AppendInput reports the drop by returning false. The feed stays usable: nothing is left
    // waiting, so the next text starts on a clean line.
    EXPECT_FALSE(kit.feed.AppendInput(huge));
    ASSERT_EQ(kit.errors.size(), 1);
    EXPECT_TRUE(kit.errors[0].startsWith("ERROR inputstream: 17825792 bytes dropped"));
    EXPECT_FALSE(kit.feed.HasInput());
    kit.Apply(Tz(8));
    EXPECT_EQ(kit.model.CurrentSession.TimeZoneOffset, 8);
}

// --- Error log -------------------------------------------------------------------------------------

TEST(VexaErrorLog, LongLinesAreCutAndRepeatsCounted)
{
    VexaFeedKit kit;
    // A flood of one bad line in one message: the line once, then its count.
    QByteArray flood;
    // Of 100000 equal lines the first is written and the other 99999 are only counted. The count
    // must come out before the next different line, or it would seem to belong to that one.
    for (int i = 0; i < 100000; ++i)
        flood += "{}\r\n";
    kit.Apply(flood);
    // A long line that is no JSON, cut short of a character that would be split ("é" at the cut).
    const QByteArray longLine =
        "{" + QByteArray(VexaFeed::MaxErrorLineBytes - 18, 'x') + "\xC3\xA9" + QByteArray(4000, 'y');
    kit.Line(longLine);
    kit.Line(longLine);
    // No other line follows the repeated one, so its count is still pending and has to be flushed
    // by hand. The second flush shows that the first one cleared the count.
    kit.feed.FlushErrorRepeats();
    kit.feed.FlushErrorRepeats(); // nothing pending: nothing written
    const QList<QByteArray> expected = {
        "Unknown Object: {}",
        "\xE2\x80\xA6 repeated 99999 times",
        "ERROR ParseUtf8:{" + QByteArray(VexaFeed::MaxErrorLineBytes - 18, 'x') + "\xE2\x80\xA6 (" +
            QByteArray::number(16 + longLine.size()) + " bytes)",
        "\xE2\x80\xA6 repeated 1 times",
    };
    EXPECT_EQ(kit.errors, expected);
}

TEST(VexaErrorLog, StopsAtItsCapUntilANewSession)
{
    VexaFeedKit kit;
    kit.feed.ErrorLogCap = 1000;
    // Each number gives a different line, so none is folded into a repeat count. With two bytes of
    // line end, $Q0 to $Q9 take 36 bytes each and $Q10 to $Q26 take 37: 360 + 629 = 989. One more
    // line would make 1026, over the cap of 1000.
    for (int i = 0; i < 200; ++i)
        kit.Line("{\"command\":\"$Q" + QByteArray::number(i) + "\"}");
    ASSERT_EQ(kit.errors.size(), 28); // 27 lines with their line ends, then the note
    EXPECT_EQ(kit.errors.last(), "*** error log full: 989 bytes this session, further lines are not written");
    // A new session writes how many lines were left out, and logs again.
    kit.Line(R"({"command":"$R","runName":"Practice 1"})");
    // Two "$R" lines are needed, since the first only replaces the empty title and starts no
    // session. The second changes a real title, which reports the 200 - 27 = 173 lines left out
    // and opens the log again.
    kit.Line(R"({"command":"$R","runName":"Practice 2"})");
    kit.Line(R"({"command":"$Q"})");
    ASSERT_EQ(kit.errors.size(), 30);
    EXPECT_EQ(kit.errors[28], "*** 173 error lines of the last session not written");
    EXPECT_EQ(kit.errors[29], "Unknown Command: {\"command\":\"$Q\"}");
}

// --- Dispatch --------------------------------------------------------------------------------------

TEST(VexaFeedDispatch, LogsOrIgnoresByTheCommandTable)
{
    struct Case
    {
        const char* line;
        const char* logged; // nullptr: nothing logged
    };
    // A command that is present but not a known text, be it a number, null or the wrong letter
    // case, logs "Unknown Command"; an object without the member logs "Unknown Object". The
    // subscriptions line is logged as it came, without a prefix. An object with "_type" is
    // accepted even if its positions are missing or not an array.
    const Case cases[] = {
        {R"({"command":"$VEXA:AVGPOS","x":1})", nullptr},
        {R"({"command":"$VEXA:POINTS"})", nullptr},
        {R"({"command":"$VEXA:GPS"})", nullptr},
        {R"({"command":"$F","a":"b"})", nullptr},
        {R"({"command":"$V"})", nullptr},
        {R"({"command":"ping"})", nullptr},
        {R"({"command":"$VEXA:SUBSCRIPTIONS","list":["a"]})", R"({"command":"$VEXA:SUBSCRIPTIONS","list":["a"]})"},
        {R"({"command":5})", R"(Unknown Command: {"command":5})"},
        {R"({"command":"$h"})", R"(Unknown Command: {"command":"$h"})"},
        {R"({"command":null})", R"(Unknown Command: {"command":null})"},
        {R"({"flag":"G"})", R"(Unknown Object: {"flag":"G"})"},
        {R"({"_type":"x"})", nullptr},
        {R"({"_type":"x","positions":{}})", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh kit for each case keeps log lines and repeat counts of one case out of the next.
        VexaFeedKit kit;
        kit.Line(c.line);
        if (c.logged) {
            ASSERT_EQ(kit.errors.size(), 1) << c.line;
            EXPECT_EQ(kit.errors[0], QByteArray(c.logged));
        } else {
            EXPECT_TRUE(kit.errors.isEmpty()) << c.line;
        }
        EXPECT_TRUE(kit.events.empty()) << c.line;
    }
}

// --- "$H" ------------------------------------------------------------------------------------------

TEST(VexaHeartbeat, SessionStateFollowsTheFlagsFirstLetter)
{
    struct Case
    {
        const char* flag;
        const char* state;
    };
    // "COLD" shows that only the first letter chooses the state, while TrackStatus takes the whole
    // text. An unknown letter and an empty flag leave the state as it was.
    const Case cases[] = {
        {"COLD", "FINISHED"},      {"K", "In Progress"}, {"G", "In Progress"}, {"Y", "In Progress"},
        {"U", "Waiting to Begin"}, {"X", "before"},      {"", "before"},
    };
    for (const Case& c : cases) {
        VexaFeedKit kit;
        // A marker that no flag produces, so an untouched state can be told from one that was
        // written.
        kit.model.CurrentSession.SessionState = QStringLiteral("before");
        kit.Line(Heartbeat(c.flag));
        EXPECT_EQ(kit.model.CurrentSession.TrackStatus, QString::fromLatin1(c.flag));
        EXPECT_EQ(kit.model.CurrentSession.SessionState, QString::fromLatin1(c.state)) << c.flag;
    }
}

TEST(VexaHeartbeat, ClocksAndLapsToGo)
{
    VexaFeedKit kit;
    // The units differ: elapsedTimeRacing and timeRemaining are milliseconds, currentTime is
    // seconds of the day. So 3723000 becomes 3723 s or 1:02:03, and 50400 / 86400 is the fraction
    // of a day for 14:00:00.
    kit.Line(R"({"command":"$H","elapsedTimeRacing":3723000,"currentTime":50400,"timeRemaining":1800500,)"
             R"("lapsRemaining":"12"})");
    const TSessionInfo& s = kit.model.CurrentSession;
    EXPECT_DOUBLE_EQ(s.ElapsedSeconds, 3723.0);
    EXPECT_EQ(s.ElapsedText, "1:02:03");
    EXPECT_DOUBLE_EQ(s.TimeOfDay, 50400.0 / 86400.0);
    EXPECT_EQ(s.TimeOfDayText, "14:00:00");
    EXPECT_DOUBLE_EQ(s.RemainingSeconds, 1800.5);
    EXPECT_EQ(s.TimeRemainingText.right(6), "00.500");
    EXPECT_EQ(s.LapsToGo, 0); // a text is no usable number
}

// --- "$R" ------------------------------------------------------------------------------------------

TEST(VexaRunInformation, OnlyAChangeFromARealTitleStartsASession)
{
    VexaFeedKit kit;
    // The startTime is in seconds and is kept as a fraction of a day: 43200 / 86400 = 0.5.
    kit.Line(R"({"command":"$R","runName":"New","eventName":"Spring","eventShortName":"SPR","runType":"P",)"
             R"("startTime":43200})");
    EXPECT_EQ(kit.model.CurrentSession.Title, "New"); // from an empty title: no new session
    EXPECT_EQ(kit.model.CurrentSession.EventName, "Spring");
    EXPECT_EQ(kit.model.CurrentSession.EventShortName, "SPR");
    EXPECT_EQ(kit.model.CurrentSession.RunType, "P");
    EXPECT_DOUBLE_EQ(kit.model.CurrentSession.StartDateTime, 0.5);
    kit.Line(R"({"command":"$R","runName":"Practice 1"})"); // from "New": none
    EXPECT_EQ(kit.Count(VexaEvent::Kind::NewSession), 0);
    kit.Line(R"({"command":"$R","runName":"Practice 1"})"); // the same title: none
    EXPECT_EQ(kit.Count(VexaEvent::Kind::NewSession), 0);

    // This is the first change between two real titles. Apply runs a second pass without clearing
    // the session, so the count of 1 also shows that the line held back by the first pass raises
    // no second event when it is taken up again.
    kit.Line(R"({"command":"$R","runName":"Qualifying"})");
    EXPECT_EQ(kit.Count(VexaEvent::Kind::NewSession), 1);
    EXPECT_EQ(kit.model.CurrentSession.Title, "Qualifying");
}

TEST(VexaRunInformation, NewSessionIsRaisedBeforeTheRunInformationIsApplied)
{
    VexaFeedKit kit;
    kit.model.CurrentSession.Title = QStringLiteral("Practice 1");
    // Apply would run on until no input is left and hide the state between the passes, so this
    // test steps the feed by hand. The offset line behind the "$R" shows where the first pass
    // stops.
    kit.feed.AppendInput(R"({"command":"$R","runName":"Race","eventName":"Final"})"
                         "\r\n" +
                         Tz(4));
    kit.feed.ProcessInput();
    // The pass ends at the "$R": nothing of it (nor of the line after it) is applied yet.
    std::vector<VexaEvent> events = kit.feed.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, VexaEvent::Kind::NewSession);
    EXPECT_EQ(kit.model.CurrentSession.Title, "Practice 1");
    EXPECT_EQ(kit.model.CurrentSession.TimeZoneOffset, 0);

    kit.model.CurrentSession = TSessionInfo(); // the owner clears the session
    // The second pass takes up the held "$R" again. The owner has to act between the passes:
    // clearing the session after this one would wipe the new title and event name.
    kit.feed.ProcessInput();
    EXPECT_TRUE(kit.feed.TakeEvents().empty());
    EXPECT_EQ(kit.model.CurrentSession.Title, "Race");
    EXPECT_EQ(kit.model.CurrentSession.EventName, "Final");
    EXPECT_EQ(kit.model.CurrentSession.TimeZoneOffset, 4);
}

// --- "$A" ------------------------------------------------------------------------------------------

TEST(VexaAnnouncement, RepeatedTextRaisesOneMessage)
{
    VexaFeedKit kit;
    const QByteArray line =
        R"({"command":"$A","msgNumber":10,"timestamp":43200,"priority":"High","text":"Car 7 drive-through"})";
    kit.Line(line);
    kit.Line(line);
    // The message number is the index in the list, so number 10 in an empty list makes 11 entries.
    ASSERT_EQ(kit.model.Announcements.size(), 11);
    EXPECT_EQ(kit.model.Announcements[10].Text, "Car 7 drive-through");
    EXPECT_EQ(kit.model.Announcements[10].Priority, "High");
    EXPECT_DOUBLE_EQ(kit.model.Announcements[10].Time, 0.5);
    // The line was sent twice, but only a changed text raises a message. That is why the new text
    // under the same number 10 further down brings the count to 2.
    ASSERT_EQ(kit.Count(VexaEvent::Kind::NewMessage), 1);
    const TRCMessage& m = kit.events[0].Message;
    EXPECT_EQ(m.rcmessage, "Car 7 drive-through");
    EXPECT_DOUBLE_EQ(m.timestamp, 0.5);
    EXPECT_EQ(m.clBackground, 0xFFFFFF);
    EXPECT_EQ(m.clForeground, 0);
    EXPECT_EQ(m.blinktime, -1);
    EXPECT_EQ(m.line, -1);
    EXPECT_EQ(m.ID, -1);

    kit.Line(R"({"command":"$A","msgNumber":10,"text":"Car 7 penalty served"})");
    EXPECT_EQ(kit.Count(VexaEvent::Kind::NewMessage), 2);
}

TEST(VexaAnnouncement, NumbersOutsideTheBoundsChangeNothing)
{
    VexaFeedKit kit;
    // Three ways to have no usable number: a negative or missing one is ignored silently, while
    // one over the upper bound is logged with the number and its line. None of them may grow the
    // list, because the number would become its size.
    kit.Line(R"({"command":"$A","msgNumber":-1,"text":"x"})");
    EXPECT_TRUE(kit.errors.isEmpty());
    kit.Line(R"({"command":"$A","msgNumber":100001,"text":"x"})");
    kit.Line(R"({"command":"$A","text":"no number"})");
    EXPECT_TRUE(kit.model.Announcements.isEmpty());
    EXPECT_TRUE(kit.events.empty());
    ASSERT_EQ(kit.errors.size(), 1);
    EXPECT_TRUE(kit.errors[0].startsWith("ERROR "));
    EXPECT_TRUE(kit.errors[0].contains("100001"));
    EXPECT_TRUE(kit.errors[0].endsWith(R"({"command":"$A","msgNumber":100001,"text":"x"})"));
}

// --- "$VEXA:WEATHER" -------------------------------------------------------------------------------

TEST(VexaWeather, ConvertsAndSkipsNullMembers)
{
    VexaFeedKit kit;
    kit.model.CurrentSession.Humidity = 55;
    // Only the temperatures are converted, to Fahrenheit: 20 * 9 / 5 + 32 = 68 and 35 gives 95.
    // Rain, wind and pressure keep their values. The null humidity must leave the 55 set above
    // instead of writing 0.
    kit.Line(R"({"command":"$VEXA:WEATHER","timestamp":1682949900000000,"airTempC":20,"trackTempC":35,)"
             R"("humidityPct":null,"rainRateMmHr":0.5,"windSpeedMeterSec":3.5,"windDirectionDeg":270,)"
             R"("airPressureBar":1.013})");
    const TSessionInfo& s = kit.model.CurrentSession;
    EXPECT_DOUBLE_EQ(s.AmbientTemp, 68.0);
    EXPECT_DOUBLE_EQ(s.TrackTemp, 95.0);
    EXPECT_DOUBLE_EQ(s.Humidity, 55.0);
    EXPECT_DOUBLE_EQ(s.RainRate, 0.5);
    EXPECT_DOUBLE_EQ(s.WindSpeed, 3.5);
    EXPECT_EQ(s.WindDirection, "270");
    EXPECT_DOUBLE_EQ(s.Pressure, 1.013);
    // 1 May 2023 14:05 UTC.
    EXPECT_NEAR(s.WeatherTime, 45047.0 + (14 * 60 + 5) / 1440.0, 1e-9);
}

// --- "$T" ------------------------------------------------------------------------------------------

TEST(VexaTrack, SectionsTakeTheirKindsAndTheTrackIsRebuilt)
{
    VexaFeedKit kit;
    // The array holds four sections but numSections says 3, so "S9" must not appear. The track
    // length is in miles, the section lengths in inches.
    kit.Line(R"({"command":"$T","trackName":"Lime Rock","venue":"Lakeville","trackLength":1.5,"numSections":3,)"
             R"("sections":[)"
             R"({"name":"S1A","startLabel":"SF","endLabel":"T1","length":20000},)"
             R"({"name":"PIT","startLabel":"PI","endLabel":"PO","length":30000},)"
             R"({"name":"SP1","startLabel":"T1","endLabel":"T1B","length":1000},)"
             R"({"name":"S9","startLabel":"X","endLabel":"Y","length":5000}]})");
    const TTrackData& track = kit.model.TrackModel;
    EXPECT_EQ(track.TrackName, "Lime Rock");
    EXPECT_EQ(track.Venue, "Lakeville");
    EXPECT_DOUBLE_EQ(track.TrackLengthMetres, 1.5 * 1609.344);
    ASSERT_EQ(track.Sections.size(), 3);
    // Sections are looked up by name because the rebuild may change their order, so fixed indexes
    // would tie the test to it.
    const int combined = FindSection(kit.model, QStringLiteral("S1A"));
    const int pit = FindSection(kit.model, QStringLiteral("PIT"));
    const int trap = FindSection(kit.model, QStringLiteral("SP1"));
    ASSERT_GE(combined, 0);
    ASSERT_GE(pit, 0);
    ASSERT_GE(trap, 0);
    EXPECT_EQ(track.Sections[combined].Kind, "C");
    EXPECT_FALSE(track.Sections[combined].Active);
    EXPECT_TRUE(track.Sections[pit].Kind.contains(QLatin1Char('P')));
    EXPECT_TRUE(track.Sections[pit].Active);
    EXPECT_EQ(kit.model.PitInLineName, "PI");
    EXPECT_EQ(kit.model.PitOutLineName, "PO");
    EXPECT_EQ(track.Sections[trap].Kind, "T"); // 25.4 m: a speed trap after the rebuild
    // 1000 inches divided by the 63360 inches of a mile; the section length is kept in miles,
    // while the track length above is in metres.
    EXPECT_DOUBLE_EQ(track.Sections[trap].Length, 1000 / 63360.0);
    // The line "T1B" is named only as an end label. The false asks for a lookup without creating,
    // so a hit proves that the "$T" line itself made the time line.
    EXPECT_GE(FindTimeLine(kit.model, QStringLiteral("T1B"), false), 0);
    EXPECT_FALSE(track.SpeedTraps.isEmpty());
    EXPECT_TRUE(kit.errors.isEmpty());
}

TEST(VexaTrack, NoSectionsStillRebuilds)
{
    VexaFeedKit kit;
    // Leftovers of an earlier track. The message has no sections array at all, so both lists can
    // only become empty if the count of 0 is acted on and the rebuild follows.
    kit.model.TrackModel.Sections.resize(2);
    kit.model.TrackModel.SpeedTraps.resize(1);
    kit.Line(R"({"command":"$T","numSections":0})");
    EXPECT_TRUE(kit.model.TrackModel.Sections.isEmpty());
    EXPECT_TRUE(kit.model.TrackModel.SpeedTraps.isEmpty()); // the rebuild ran
}

TEST(VexaTrack, SectionCountPastTheBoundIsSkippedWithALogLine)
{
    VexaFeedKit kit;
    kit.model.TrackModel.Sections.resize(2);
    // Only the section list is refused: the two old sections stay as they were, while the track
    // name of the same line is still applied.
    kit.Line(R"({"command":"$T","trackName":"Big","numSections":1001})");
    EXPECT_EQ(kit.model.TrackModel.Sections.size(), 2);
    EXPECT_EQ(kit.model.TrackModel.TrackName, "Big");
    ASSERT_EQ(kit.errors.size(), 1);
    EXPECT_TRUE(kit.errors[0].contains("1001"));
}

// --- Positions -------------------------------------------------------------------------------------

TEST(VexaPositions, WriteTheCarsMapPositionByEntryId)
{
    VexaFeedKit kit;
    const int car = FindCompetitor(kit.model, QStringLiteral("7"), true);
    ASSERT_GE(car, 0);
    // Positions find their car by this id, not by the car number, so it has to be set before the
    // line is fed.
    kit.model.CompetitorList[car].ZorvikEntryId = 4711;
    // The unknown id and the entry that is no object come first, so the good entry is reached only
    // if both are passed over. Speed turns from km/h into mph, 160.9344 / 1.609344 = 100, and time
    // from microseconds into days, 43200 s being 0.5.
    kit.Line(R"({"_type":"pos","positions":[{"id":999,"lat":1},"x",)"
             R"({"id":4711,"lat":41.93,"lon":-73.38,"kph":160.9344,"time":43200000000}]})");
    const TTelemetryData& t = kit.model.CompetitorList[car].Telemetry;
    EXPECT_DOUBLE_EQ(t.Latitude, 41.93);
    EXPECT_DOUBLE_EQ(t.Longitude, -73.38);
    EXPECT_NEAR(t.Speed, 100.0, 1e-12);
    EXPECT_DOUBLE_EQ(t.GpsTime, 0.5);
    EXPECT_EQ(kit.model.CompetitorList.size(), 1); // the unknown id created no car
    EXPECT_TRUE(kit.errors.isEmpty());
}
