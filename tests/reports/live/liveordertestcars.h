#pragma once

// Test helpers shared by the running-order and pit-lane-monitor window tests.

#include "model/racemodel.h"
#include "ui/pickdialogs.h"

#include <QColor>
#include <QString>

#include <deque>
#include <initializer_list>
#include <optional>

// Cars of these numbers, "Active", appended to the model, the views pointed at them.
inline void AppendActiveCars(RaceModel& model, std::initializer_list<const char*> numbers)
{
    for (const char* number : numbers) {
        TCompetitorInfo car;
        car.Number = QString::fromLatin1(number);
        car.Status = QStringLiteral("Active");
        model.CompetitorList.append(car);
    }
    PointViews(model);
}

// The colour dialog answered from `answers` in order (none: cancelled), while it lives.
struct ScriptedColourPicks
{
    explicit ScriptedColourPicks(std::deque<std::optional<QColor>> given) : answers(std::move(given))
    {
        PickDialogHandlers picks;
        picks.colour = [this](const QColor&) {
            const std::optional<QColor> chosen = answers.front();
            answers.pop_front();
            return chosen;
        };
        scope.emplace(std::move(picks));
    }

    std::deque<std::optional<QColor>> answers;
    std::optional<ScopedPickDialogHandlers> scope;
};
