#pragma once

// The points at which a replay pauses (Replay > "Play Until") or up to which it jumps
// (Replay > "Jump To..."): a session lap, an elapsed time, a flag and a time of day. Any of them
// may be set at once; each is cleared when it is reached.

#include <QString>
#include <QStringList>

#include <cstdint>

struct TSessionInfo;

struct ReplayStopPoints
{
    int32_t StopLap = -1;       // the leader's lap, -1 none
    int32_t StopElapsed = -1;   // elapsed seconds, -1 none
    QString StopFlag;           // track status: a flag letter or a longer status text; empty none
    int32_t StopTimeOfDay = -1; // seconds of the day, -1 none

    bool operator==(const ReplayStopPoints&) const = default;
};

// Which stop point an answer set.
enum class StopPointKind { TimeOfDay, Elapsed, Flag, Lap };

// Reads a typed stop point into its member; the other members keep their values.
//  - a text holding "TOD=": the time of day after the first "TOD=" ("TOD=13:05:00"), to whole
//    seconds;
//  - else a text holding ":": an elapsed time ("1:30:00", "45:00"), to whole seconds;
//  - else a text starting with one of the capitals C, G, K, R, Y: the whole text as the flag
//    ("G", "YELLOW");
//  - else a lap number.
// Times are rounded to whole seconds (an exact half to the even second). A text that cannot be read
// clears the member it was meant for (to -1): "y" is no flag, so it is read as a lap and clears the
// lap, and an empty text clears the lap as well.
StopPointKind SetStopPoint(ReplayStopPoints& points, const QString& answer);

// The text offered when a stop point is asked for: the flag when set, else the time of day (with
// its "TOD=", so that taking the offered text keeps it a time of day), else the elapsed time, else
// the lap; empty when none is set.
QString StopPointDefaultText(const ReplayStopPoints& points);

// Checks the stop points against the session in the order lap, elapsed time, flag, time of day.
// Each point reached is cleared and gives its message ("Replay paused on Lap 12. 0:00:01.250.");
// `took` is the time text at the end of each message. With `firstOnly` the check ends at the first
// point reached (the jump); otherwise every point reached by this state is reported.
//  - lap: the session's lap equals the stop lap;
//  - elapsed: the session's elapsed seconds are at least the stop point;
//  - flag: the track status is not empty and either the stop flag is one character equal to the
//    status's first, or the two are equal whole; both without regard to case ("YELLOW" matches
//    "yellow" but not "Y");
//  - time of day: the last heartbeat's time of day is at least the stop point.
QStringList CheckStopPoints(ReplayStopPoints& points, const TSessionInfo& session, const QString& took, bool firstOnly);

// A span of milliseconds as "h:mm:ss.zzz" (hours without a leading zero), the time shown at the
// end of a stop message.
QString StopTimeText(int64_t milliseconds);
