#pragma once

// The custom window's display kinds: what one tick of the window shows for the kind checked in its
// "Type" menu. ComputeCustomClock reads the view session, the competitors, the flag history, a few
// program settings and the window's own fields, and gives the label's text and colours, the
// window caption and the values the kind writes back into the view session (laps to go,
// projected laps, current lap). The window applies them; a core test calls it without a display.

#include "grids/core/gridstylesteps.h"
#include "shared/colours.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

class RaceModel;

enum class ClockKind : uint8_t {
    TimeOfDay,
    ElapsedTime,
    SessionTime,
    TimeToGo,
    TTGatSF,
    CurrentTotalLaps,
    TeamCurrentTotalLaps,
    LapsToGo,
    TeamLapsToGo,
    GreenTime,
    YellowTime,
    RedTime,
    CountdownTo,
    CountDownFrom,
    PenaltyClock,
    GuaranteedGreenTime,
    Weather,
    BioMetric,
    CurrentFlagTime,
    PreviousFlagTime,
    LapTimer,
    LapCountDownTimer,
    BestLapCountdownTimer,
    TotalPasses,
    ManufacturerPoints,
    TrackCar,
    MostImproved,
    Fueling,
    EventName,
    TrackName,
    SessionName,
    Date,
    PitTimer,
    PitLaunchTimer,
};

// One item of the "Type" menu, in menu order.
struct ClockKindItem
{
    ClockKind Kind;
    const char* Name;    // "mnuTimeOfDay"
    const char* Caption; // "Time Of Day"
    const char* Hint;    // "" for none
    bool Hidden;         // hidden until a settings file checks it
};

inline constexpr int ClockKindCount = 34;
const std::array<ClockKindItem, ClockKindCount>& ClockKindItems();
const ClockKindItem& ClockKindItemOf(ClockKind kind);
// The item of a menu name; nullopt for a name that is no kind.
std::optional<ClockKind> ClockKindByName(QStringView name);

// Named colours of the label: those of the grids.
namespace clockcolour = gridstyle;

// One colour stage of the countdown kinds: the colour applies while fewer than Time seconds remain.
struct ClockStage
{
    double Time = 0;
    uint32_t Color = 0;
    friend bool operator==(const ClockStage&, const ClockStage&) = default;
};

// The window's own values that the kinds read; the countdown kinds update TargetTime and
// StartOffset as the session start becomes known.
struct CustomClockFields
{
    double TargetTime = 0;       // date-time; 1 or less: a time of day; 0: none
    int32_t StartOffset = 0;     // see the countdown and guaranteed green kinds
    int32_t GuaranteedGreen = 0; // time units; 0: none
    QList<ClockStage> Stages;    // kept sorted by time (SortClockStages)
    int32_t MinimumPitTime = 0;  // time units
    int32_t BoxToOutTime = 0;    // time units
    uint32_t BaseColour = RgbColour(240, 240, 240); // the label background the user chose
    uint32_t FormColour = RgbColour(240, 240, 240); // the window's own background
    bool HideBorders = false;
};

// Orders the stages by time, so that the walk of a countdown finds the first stage above the
// remaining time whatever order they were entered in.
void SortClockStages(QList<ClockStage>& stages);

// A session's time-of-day text (its "*" marks left out) as a fraction of a day; nullopt when it
// cannot be read.
std::optional<double> ClockTimeOfDay(QString timeOfDayText);

// The program settings the kinds read.
struct CustomClockSettings
{
    int32_t ResultsDigits = 3;
    int32_t PitStopTime = 15000; // time units
    double FuelFlowRate = 0;     // gallons per second
    uint32_t TeamCarColour = RgbColour(255, 165, 0);
};

// What the label shows.
struct ClockLabel
{
    QString Text = QStringLiteral("00:00:00");
    QString Caption = QStringLiteral("Clock");
    uint32_t Background = RgbColour(240, 240, 240);
    uint32_t Foreground = clockcolour::Black;
    friend bool operator==(const ClockLabel&, const ClockLabel&) = default;
};

// Values a kind writes into the view session.
struct ViewSessionWrites
{
    std::optional<int32_t> TimeDivisor;
    std::optional<int32_t> LapsToGo;
    std::optional<int32_t> ProjectedLaps;
    std::optional<int32_t> CurrentLap;
    bool Any() const { return TimeDivisor || LapsToGo || ProjectedLaps || CurrentLap; }
};

struct CustomClockResult
{
    ClockLabel Label;
    ViewSessionWrites Writes;
};

// One tick's display of `kind`, starting from the label as it is (`current`): a kind whose data
// are missing keeps it or shows "N/A".
CustomClockResult ComputeCustomClock(const RaceModel& model, ClockKind kind, const CustomClockSettings& settings,
                                     CustomClockFields& fields, const ClockLabel& current);

// Writes the values into the model's view session, the display copy that the display tick renews;
// the live or replayed session it was copied from is left as the feed made it.
void ApplyViewSessionWrites(RaceModel& model, const ViewSessionWrites& writes);

// The sample text the height fit measures for a kind (the weather its own text).
QString ClockFitSample(ClockKind kind, const QString& text);
