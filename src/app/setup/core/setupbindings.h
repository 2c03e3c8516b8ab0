#pragma once

// The settings dialog's tables: which control mirrors which owner item, how a click writes back,
// and the hints of the controls. The dialog builds its option boxes from these rows, fills them in
// the refresh and connects their clicks, so one row says everything about a box.

#include <span>

// How a control writes a click back to its owner.
enum class MirrorKind {
    // The owner item takes the box's state (no handler runs), then the owner's apply handler runs
    // with the item.
    CopyApply,
    // The owner item is clicked: it turns over (a radio item that is on turns off) and its handler
    // runs; the refresh then sets the box from the item.
    ClickThrough,
};

// What runs after the owner item took the state, instead of the owner's apply handler with the item.
enum class MirrorApply {
    Item,         // the apply handler with the item
    ShowMinutes,  // the apply handler with "mnuShowMinutes" (its live-section re-titling rebuilds the strip)
    LayOutSplits, // the fastest-splits strip laid out again (which rows show)
};

struct OptionBinding
{
    const char* control; // object name of the check box
    const char* caption;
    const char* item; // object name of the owner item
    MirrorKind kind = MirrorKind::CopyApply;
    bool inverted = false; // the box shows the opposite of the item ("Show" over "Hide")
    MirrorApply apply = MirrorApply::Item;
};

// The tabs whose option boxes the tables fill.
enum class SetupTab { General, Results, LiveSections };

// The option boxes of a tab, in the order the tab shows them.
std::span<const OptionBinding> OptionBindings(SetupTab tab);

// A radio group over radio items: index i stands for items[i].
struct RadioBinding
{
    const char* control;
    const char* caption;
    const char* buttons[3];
    const char* items[3];
    int count;
};

inline constexpr RadioBinding RaceKindRadio{"rdoTimeDistance",
                                            "Time/Distance Race",
                                            {"Time/Distance Race", "Timed Race", "Distance Race"},
                                            {"mnuTimeDistanceRace", "mnuTimedRace", "mnuDistanceRace"},
                                            3};
inline constexpr RadioBinding DeltaCalculationRadio{
    "rdoDeltaCalculation",
    "Delta Calculation",
    {"Delta vs. Session Best Splits", "Delta vs. Personal Best Lap", "Delta vs. P1 Best Lap"},
    {"mnuVsBS", "mnuVsBL", "mnuVsP1"},
    3};
inline constexpr RadioBinding FastestSplitsRadio{"rdoFastestSplits",
                                                 "Best Splits Comparison",
                                                 {"vs Session Optimal", "vs P1 Optimal", ""},
                                                 {"mnuvsOptimal", "mnuvsP1Optimal", ""},
                                                 2};

// The index a radio group shows for the items' checked states (tested in item order, the last
// checked one winning); `current` when none is checked.
int RadioIndexFor(const RadioBinding& radio, const bool checked[3], int current);

// The hint (tool tip) of a control by its object name; null when it has none.
const char* SetupHint(const char* control);
