#pragma once

// The main window's caption for the live session: "[Replay] " while a replay shows it, then the
// application title, " - Corvalo ", the venue, the run name and the session code in brackets.

#include <QString>

struct TSessionInfo;
struct TTrackData;

QString SessionWindowCaption(const TTrackData& track, const TSessionInfo& session, bool replaying);

// The caption after a session was restored from a database: the same without the replay mark,
// `separator` between " - Corvalo" and the venue (" [HiRes] " for a session timed in 0.1 ms).
QString RestoredSessionCaption(const TTrackData& track, const TSessionInfo& session, const QString& separator);
