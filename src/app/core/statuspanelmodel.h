#pragma once

// The session status panel above the results grid, as core code: a two-row grid of six columns
// (time of day, session or elapsed time, to go, green, yellow, red) and the flag word beside it
// on a background in the flag's colour.
//
// Refresh() (UpdateSessionInfo, run by the display tick) works on a copy of the viewed session
// (the live one, or the replayed one while a replay state is active): it keeps the session clock,
// fills the six value cells and the flag word, projects the laps to go of a race, switches a timed
// race that ran out of time to a time/distance race, and writes the copy back through
// WriteBackViewSession. When the total laps differ from the ones seen at the previous refresh
// (LastTotalLaps) every car's pit laps are planned again.
//
// Title clicks (TitleClick) switch column 1 between session clock and elapsed time and column 2
// between laps and time to go; double-clicks (SetSessionDuration) run the correction dialogs of a
// column on the live session, through Prompts. A time that cannot be read is refused with a
// message and its field keeps its value; a lap count or offset that is not a whole number keeps
// the old value.
//
// Everything here runs on the main thread, between drains of the input.

#include "model/sessionrecords.h"
#include "shared/userprompts.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class RaceModel;

// What the panel reads of the program at each refresh besides the race model.
struct StatusPanelInputs
{
    bool SessionTime = false;      // "Session Time": column 1 shows the session clock
    bool UseSystemClock = false;   // "Use System Clock": the clock texts follow this computer's clock
    bool TimedRace = false;        // race kind "Timed Race"
    bool TimeDistanceRace = false; // race kind "Time/Distance Race"
    bool ReplayFileOpen = false;   // a replay file is open ("Close File" enabled)
    bool Receiving = false;        // the input thread exists and is connected
    QString FeedLogFailure;        // why the live feed goes unlogged (empty: it is logged)
    double Now = 0;                // the local date-time (days since 30 December 1899)
};

// Colours of the panel (0x00BBGGRR, as shared/colours.h).
namespace StatusColour {
inline constexpr uint32_t Silver = 0xC0C0C0;
inline constexpr uint32_t White = 0xFFFFFF;
inline constexpr uint32_t Black = 0x000000;
inline constexpr uint32_t Red = 0x0000FF;
inline constexpr uint32_t Blue = 0xFF0000;
inline constexpr uint32_t Lime = 0x00FF00;
inline constexpr uint32_t Yellow = 0x00FFFF;
inline constexpr uint32_t Aqua = 0xFFFF00;
} // namespace StatusColour

// The background of a status cell (title and value rows alike): column 0 silver, 1 white, 2 red
// for "N/A", blue when the text holds "*", silver otherwise, 3 lime, 4 yellow, 5 red.
uint32_t StatusCellBackground(int column, const QString& text);
// The text colour on a panel background: white on red, blue or black, black on all others.
uint32_t StatusTextColour(uint32_t background);
// Whether a "To Go" heading names the time remaining ("TimeToGo", "Time To Go") or the laps
// ("LapsToGo", "Laps To Go"); the cell under it shows what it names.
bool NamesTimeToGo(const QString& title);
bool NamesLapsToGo(const QString& title);

class StatusPanelModel
{
public:
    static constexpr int Columns = 6;

    // The model outlives the panel.
    explicit StatusPanelModel(RaceModel& model);

    struct Hooks
    {
        // The options and program state (unset: all off, Now = this computer's clock).
        std::function<StatusPanelInputs()> inputs;
        // A timed race ran out of time with laps to go: "Time/Distance Race" becomes the checked
        // race kind.
        std::function<void()> switchToTimeDistanceRace;
        // The title click of column 1 toggles "Session Time" to this state.
        std::function<void(bool checked)> setSessionTime;
    };
    Hooks hooks;

    // Questions, inputs and messages of the correction dialogs.
    UserPrompts Prompts;

    // --- The refresh (UpdateSessionInfo) -------------------------------------------------------
    // Throws what the race model's steps throw; the session is then not written back.
    void Refresh();

    const QString& Title(int column) const { return titles_.at(static_cast<size_t>(column)); }
    const QString& Value(int column) const { return values_.at(static_cast<size_t>(column)); }
    // The flag word (empty until a track status is known) and its background.
    const QString& FlagWord() const { return flagWord_; }
    uint32_t FlagBackground() const { return flagBackground_; }
    // A notice under the flag word while the live feed goes unlogged ("FEED NOT LOGGED"; empty
    // otherwise), and the reason behind it (the message of the log that could not be opened).
    const QString& Notice() const { return notice_; }
    const QString& NoticeDetail() const { return noticeDetail_; }

    // The total laps seen at the previous refresh. The race-kind options set it to 0 when the kind
    // becomes "Distance Race" or "Time/Distance Race", so the next refresh plans pit laps again.
    int32_t LastTotalLaps = 0;

    // --- Titles --------------------------------------------------------------------------------
    // Column 1's title for the "Session Time" state: "Session" when checked, else "Elapsed".
    void ShowSessionTimeTitle(bool sessionTime);
    // Sets a column's title (the default results columns name column 2 "Laps To Go" or "Time To Go").
    void SetTitle(int column, const QString& title);
    // A click on a title (sgdSessionStatusClick): column 1 toggles "Session Time"; column 2 shows
    // "TimeToGo" outside races and alternates "LapsToGo" / "TimeToGo" in a race; others nothing.
    void TitleClick(int column);

    // --- Corrections ---------------------------------------------------------------------------
    // The dialogs of a double-clicked column (SetSessionDuration), on the live session.
    void SetSessionDuration(int column);
    // "Time Of Day Offset": whole hours added to the feed's times of day (TimeOfDayOffsetHours).
    void SetTODoffset();
    // "GREEN" and "YELLOW" of "Track Status": the live session's track status.
    void SetTrackStatus(const QString& letter);

private:
    StatusPanelInputs Inputs() const;
    QString LapsToGoCell(TSessionInfo& session, const StatusPanelInputs& in);
    void FlagCells(TSessionInfo& session, const StatusPanelInputs& in);
    // Reads a time through an input box; false (after a message) when it cannot be read, and
    // false without one when cancelled.
    bool AskTime(const QString& caption, const QString& prompt, double current, int decimals, double& value);
    // Reads a whole number through an input box; false when cancelled or not a whole number.
    bool AskWhole(const QString& caption, const QString& prompt, int32_t current, int32_t& value);
    void ResetLapCounts();

    RaceModel& model_;
    std::array<QString, Columns> titles_;
    std::array<QString, Columns> values_;
    QString flagBase_; // the word of the flag table, before the pit and session states
    QString flagWord_;
    uint32_t flagBackground_ = StatusColour::White;
    QString notice_;
    QString noticeDetail_;
};
