#pragma once

// What the race-control texts of the announcement and message decoders have in common.

#include <QString>

#include <string_view>

struct TSessionInfo;

// Whether the class or kind letter of a message marks a race-control text ("N" or "U"); only
// those set the pit-lane state.
bool IsRaceControlKind(std::string_view letter);

// Sets the session's pit-lane state from a race-control text: "O" when the text holds
// "PITS ARE OPEN", otherwise "C" when it holds "PITS ARE CLOSED", in any mix of capitals and small
// letters. A text holding neither leaves the state alone.
void NotePitState(TSessionInfo& session, const QString& text);
