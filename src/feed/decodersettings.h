#pragma once

// The decoder's 26 message switches: one enable switch per message type and five options. Each
// has a caption, which is also its key in the "Tallyrig" section of the program settings, and a
// default for a missing key. The settings dialog shows the captions; the About text lists the
// states.

#include <QString>

#include <array>

inline constexpr int TallyrigSwitchCount = 26;

using TallyrigSwitches = std::array<bool, TallyrigSwitchCount>;

// Switch indexes, in the order of the settings file and the About text.
enum TallyrigSwitch : int {
    SwitchAnnouncement = 0,      // $A
    SwitchBiometric = 1,         // $B
    SwitchCompletedLap = 2,      // $C
    SwitchEntry = 3,             // $E
    SwitchFlag = 4,              // $F
    SwitchHeartbeat = 5,         // $H
    SwitchInvalidLap = 6,        // $I
    SwitchLineCrossing = 7,      // $L
    SwitchNewLeader = 8,         // $N
    SwitchOverall = 9,           // $O
    SwitchTelemetry = 10,        // $P
    SwitchQualifying = 11,       // $Q
    SwitchRunInformation = 12,   // $R
    SwitchSection = 13,          // $S
    SwitchTrack = 14,            // $T
    SwitchVersion = 15,          // $V
    SwitchSecondHeartbeat = 16,  // $X
    SwitchTenthMs = 17,          // option "use 0.1ms": times in tenths of milliseconds
    SwitchUseAltName = 18,       // option
    SwitchOverrideSession = 19,  // option of the run-information decoder
    SwitchMonitorTimelines = 20, // option of the timeline monitor
    SwitchGroupLines = 21,       // option
    SwitchDeleteLap = 22,        // $D
    SwitchMessage = 23,          // $M
    SwitchTimeline = 24,         // $U
    SwitchPitStopTime = 25,      // $G
};

// The caption (and ini key) of a switch, e.g. "$C - Completed Lap".
QString TallyrigSwitchCaption(int index);

// The state of a switch when the settings hold no key for it: true except for options 18 to 21.
bool TallyrigSwitchDefault(int index);

// Every switch at its default.
TallyrigSwitches DefaultTallyrigSwitches();

// The states in order, "01" for a set switch and "00" for a clear one (the About text).
QString TallyrigSwitchStates(const TallyrigSwitches& switches);

// A new value for the unused encryption key: 51 distinct printable characters (letters, digits
// and punctuation) in random order, drawn from the system's random source.
QString NewEncryptionKey();
