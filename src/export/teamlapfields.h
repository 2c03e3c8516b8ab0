#pragma once

// The values the live team-car export writes for one lap of the team car (the race model's
// ReferenceCompetitor): one cell per field, each field in a column of the user's choosing.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class RaceModel;

// In the order a lap writes them.
enum class TeamLapField {
    Lap,
    Driver,
    LapTime,
    TrackStatus,
    TimeOfDay,
    TopSpeed,
    ElapsedTime,
    Position,
    StartFinishStatus,
    PitLap,
    PitInTime,
    PitOutTime,
    LapsDown,
    DiffOnTrack,
    GapBehind,
    Diff,
    GapAhead,
};
inline constexpr int kTeamLapFields = 17;

// The order the title row is written in.
const std::array<TeamLapField, kTeamLapFields>& TeamLapTitleOrder();
// The caption of a field's check box ("Laps Down").
QString TeamLapFieldCaption(TeamLapField field);
// The title of a field ("CLS Diff" for the difference to the class leader).
QString TeamLapFieldTitle(TeamLapField field, bool byClass);

struct TeamLapOptions
{
    bool ColourCells = true;        // fill the flag, start/finish status and pit-lap cells
    bool Initials = false;          // the driver as initials
    bool ByClass = true;            // position and gaps within the team car's class
    bool LapTimeMinutes = true;     // the lap time as a clock text, else seconds
    bool ElapsedTimeMinutes = true; // the elapsed time as a clock text, else seconds
};

// One cell: what is written (nothing, a whole number, seconds, a text), the fill it gets, and
// whether the value was missing in a way the window reports in its progress caption.
struct TeamLapCell
{
    enum class Kind { Nothing, Whole, Seconds, Text };
    Kind What = Kind::Nothing;
    double Number = 0;
    QString Text;
    std::optional<uint32_t> Fill;
    bool Progress = false;
};

// The cell of `field` for lap `lap` of the team car. A lap outside the car's lap list, or lap
// orders and entries that do not exist, give nothing, an empty text or "-" (never an error).
TeamLapCell TeamLapFieldValue(RaceModel& model, TeamLapField field, int32_t lap, const TeamLapOptions& options);
