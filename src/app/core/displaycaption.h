#pragma once

// The texts the display tick writes: the main window's caption (its status line), the Replay
// menu's caption and the session-download progress shown in the announcement bar. Each is
// composed anew from the state given, so repeated ticks never stack a prefix or a suffix.

#include <QString>

#include <cstdint>
#include <optional>

// What the caption is made of, read at one display tick.
struct MainCaptionState
{
    QString ApplicationTitle;
    QString ProgramVersion;
    // Of the live session and track (also during a replay).
    QString Venue;
    QString RunName;
    QString SessionCode;
    bool Metric = false;
    // A replay file is loaded: the caption begins with "[Replay] ".
    bool Replaying = false;

    // The alert window: whether it exists and shows, its text and its label's text.
    bool AlertExists = false;
    bool AlertVisible = false;
    QString AlertText;
    QString AlertLabel;
    // Progress of a session load: the competitor row being restored and the number of rows.
    int64_t LoadRecord = 0;
    int64_t LoadRecordCount = 0;

    // The input thread's connection to the timing server; no value: no input thread or socket.
    struct Connection
    {
        bool Connected = false;
        QString Address;
    };
    std::optional<Connection> Input;
    QString DefaultHost; // the default timing server host

    // Feeds the decoder has seen.
    bool ZorvikSeen = false;
    bool QuentaSeen = false;
    bool TelemetrySeen = false;

    QString SessionFilter;
    bool TowFilter = false;
    int32_t TowThreshold = 0; // time units
    int32_t TimeDivisor = 1;
};

// "<title> (V<version>) - <venue> <run> (<code>)[ METRIC]", then the loading progress or the
// restore text of the alert window, the connection state, the seen feeds " (Zorvik+Quenta+$P)",
// the session filter in front "[ <filter> ONLY ] " and the tow filter
// " Tow Filter Enabled (70.00s )".
QString ComposeMainCaption(const MainCaptionState& state);

// The Replay menu's caption. The replay file is counted in whole blocks of 128 bytes; a file of
// fewer than 128 bytes, or none open, gives "Replay". Otherwise "Replay [||] (pos/size - pct%)"
// while paused or not started, "Replay [>] (...)" while playing.
QString ReplayMenuCaption(bool fileOpen, int64_t bytesRead, int64_t fileSize, bool playing);

// A session download under way from another instance.
struct SessionDownloadProgress
{
    int64_t Received = 0; // bytes
    int64_t Expected = 0; // bytes announced by the sender
    double Seconds = 0;   // since the download started
};

// "Get Session - Receiving: 12.345/100.000 KB (1.250 s) - 12%"; empty when nothing is expected.
QString SessionDownloadText(const SessionDownloadProgress& progress);
