#pragma once

// The chart's own axis work: the bottom axis' bounds asked for by a click on the axis, the
// Shift+wheel zoom of the left axis, and the choice of the point labels the bottom axis can show.

#include <optional>
#include <vector>

class ChartMenu;
struct UserPrompts;

// One end of an axis: automatic, or fixed at a value.
struct AxisEnd
{
    bool Automatic = true;
    double Value = 0;
    bool operator==(const AxisEnd&) const = default;
};

// The bounds picked; an end left unset was not answered (the command ended there).
struct BottomAxisPick
{
    std::optional<AxisEnd> Min;
    std::optional<AxisEnd> Max;
    bool operator==(const BottomAxisPick&) const = default;
};

// Asks for the minimum, then the maximum, of the bottom axis whose automatic range is
// `autoMin`..`autoMax` (laps under "vs Lap", else fractions of a day asked as time texts). 0 or a
// value above the maximum makes that end automatic and unchecks "Lock Scale"; another value checks
// it. An answer that cannot be read ends the command.
BottomAxisPick AskBottomAxisRange(const UserPrompts& prompts, ChartMenu& menu, double autoMin, double autoMax);

struct AxisSpan
{
    double Min = 0;
    double Max = 0;
    bool operator==(const AxisSpan&) const = default;
};

// The left axis after one wheel step with Shift: `offset` the mouse's distance in pixels from the
// axis' start (its top), `pixels` the axis' length. Forward narrows the range around the mouse,
// backward widens it.
AxisSpan WheelZoom(AxisSpan axis, double offset, double pixels, bool forward);

// A label's place on the axis row: its centre and width in pixels.
struct LabelBox
{
    double Centre = 0;
    double Width = 0;
};

// Which point labels stay: one whose box meets the box of an axis label is dropped.
std::vector<bool> KeptPointLabels(const std::vector<LabelBox>& pointLabels, const std::vector<LabelBox>& axisLabels);
