#pragma once

// The fastest-splits grid's double-click (setMinimumSectionTime): on the optimal-lap label the
// session and class optimal laps are offered every car's best sections again; on the labels below
// every car's best sections are recalculated; on a section column the user sets the section's
// minimum time (MinimumSectionTimes, the shortest time that may count as a best), after which the
// bests are recalculated and the refresh dispatchers run.

#include <QString>

#include <functional>

class RaceModel;
struct UserPrompts;

// The cell (`column`, `row`) of the fastest-splits grid with its column title. `dispatch` runs the
// best-lap, section and lap dispatchers after a minimum time was set.
void SetMinimumSectionTime(RaceModel& model, const UserPrompts& prompts, int column, int row, const QString& title,
                           const std::function<void()>& dispatch);
