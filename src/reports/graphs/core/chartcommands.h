#pragma once

// The graph window's commands that change what is drawn, as plain functions over the window's
// state and the user's answers: the custom car list, the virtual cars of the gap chart, the left
// axis' limits, the laps to extrapolate and the line width. The window runs them and refreshes
// (or restyles) its chart when they say so.

#include "reports/graphs/core/chartmenu.h"
#include "reports/graphs/core/chartplan.h"
#include "reports/graphs/core/graphstate.h"

#include <QString>
#include <QStringList>

#include <optional>

struct SessionDatabase;
struct UserPrompts;

// The car a per-car command works on: the highlighted series' title up to its first blank, and of
// that the part before its first "-". None (empty) for a laps-behind-leader line ("2-Lap").
QString CarOfSeriesTitle(const QString& title);

// "Custom Car List": the answer split at commas and blanks, empty tokens dropped, in typed order.
QStringList ParseCarList(const QString& text);

// "Custom Car List": asks for the list (the current one joined by commas) and takes the answer
// (cancelled: the list stays).
void EditCarList(const UserPrompts& prompts, GraphWindowState& state);

// "Add Virtual Car": the highlighted car (asked for when none is), then its offset: "0" or empty
// (or cancelled) clears the car's entries, "L" adds its lap-down lines, a number in the user's
// format its shifted copy; the list is kept sorted. False when nothing was asked for the offset
// (no car, or the laps-behind-leader line "n-Lap" highlighted): the chart stays as it is.
bool AddVirtualCar(const UserPrompts& prompts, GraphWindowState& state);

// "Extrapolate Laps": asks for the laps (a whole number replaces them); the item is checked when
// they are above 0.
void SetExtrapolateLaps(const UserPrompts& prompts, ChartMenu& menu, GraphWindowState& state);

// "Line Width": the width asked for (only when `ask`), read into GraphLineWidth. An answer that is
// not a whole number shows "Invalid integer:" + the answer + ". Please try again." and gives none.
std::optional<int32_t> AskLineWidth(const UserPrompts& prompts, GraphWindowState& state, bool ask);

// "Point Size": the size asked for (only when `ask`) replaces GraphPointSize when it is a whole
// number; none (silently) otherwise.
std::optional<int32_t> AskPointSize(const UserPrompts& prompts, GraphWindowState& state, bool ask);

// The per-car values of the car popup, each -1 for the window's default.
enum class CarStyleValue { LineWidth, Shape, ShapeSize };

// "Line Width", "Shape" or "Shape Size" of car `car` whose value is `value` now: the answer, when
// it is a whole number, replaces it (cancelled: the value stays). False when the answer is not a
// whole number: nothing changes.
bool AskCarStyleValue(const UserPrompts& prompts, CarStyleValue what, const QString& car, int32_t& value);

// "Set Min/Max" of the left axis, whose range is `min`..`max` now: the prompts of the chart type
// (gap, speed or lap time), 0 to make an end automatic. False when an answer cannot be read or
// the limits cross (what was applied before stays).
bool SetLeftAxisLimits(const UserPrompts& prompts, const ChartMenu& menu, GraphWindowState& state, double min,
                       double max);

// The hidden "test" command's line over an empty chart: titled "Telemetry Test", one point per row
// of the session database's "Telemetry" table in its stored order, its value the row's LapDistance
// and its label the row's TOD, drawn with the window's line width and point size. A database
// without that table (or none open) gives the line without points.
ChartSeries TelemetryTestSeries(SessionDatabase* db, int32_t lineWidth, int32_t pointSize);
