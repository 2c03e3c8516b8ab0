/*
 * Handles a double-click on a grid cell by bringing best section times in the race model up to
 * date. Column 2 works on times already held: it either offers every car's bests for comparison
 * again or recalculates them, shows a message and ends. Columns from 4 on ask for a section's
 * minimum time, store it in race-time units, recalculate the bests and then run the callback, so
 * the callback sees the new bests.
 */
#include "grids/core/sectionminimumtime.h"

#include "model/bests.h"
#include "model/bestsections.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "model/tracklookups.h"
#include "shared/gaptext.h"
#include "shared/numberformat.h"
#include "shared/userprompts.h"

#include <cmath>
#include <limits>

void SetMinimumSectionTime(RaceModel& model, const UserPrompts& prompts, int column, int row, const QString& title,
                           const std::function<void()>& dispatch)
{
    if (column == 2 && row == 1) {
        const int sections = static_cast<int>(model.TrackModel.Sections.size());
        for (const TCompetitorInfo& car : model.CompetitorList)
            for (int i = 0; i < sections; ++i)
                UpdateSessionBestSection(model, car, i);
        ShowPromptMessage(prompts, QStringLiteral("Session and Class Optimal Lap updated."));
        return;
    }
    if (column == 2 && row >= 2) {
        for (TCompetitorInfo& car : model.CompetitorList)
            RecalculateBestSections(model, car, -1);
        ShowPromptMessage(prompts, QStringLiteral("All Competitor, Session and Class Optimal Laps updated."));
        return;
    }
    if (column < 4 || row < 1)
        return;
    QString name = title;
    name.remove(QLatin1Char('*'));
    // The title must match a section name once its asterisks are gone. The index found is also
    // checked against MinimumSectionTimes, because that list is the one written to.
    const int section = FindSection(model, name);
    if (section < 0 || section >= model.MinimumSectionTimes.size())
        return;

    TSectionTimes& entry = model.MinimumSectionTimes[section];
    const TSessionInfo& session = model.CurrentSession;
    const int32_t divisor = SessionTimeDivisor(session);
    const QString preset = FormatFixedPoint(entry.SectionTime / 1000.0 / divisor, 15, std::max(0, session.TimeDigits));
    // Cancel stores the preset again; a text that is no number leaves the minimum as it is.
    const QString answer = AskInput(prompts, QStringLiteral("Set Section Minimum Time for:") + entry.SectionName.text(),
                                    QStringLiteral("Minimum Section Time for ") + title, preset)
                               .value_or(preset);
    const std::optional<double> seconds = ParseDecimalText(answer);
    if (seconds) {
        // Typed seconds become race-time units: 25.5 with a divisor of 10 gives 255000. The range
        // is tested on the double, since converting a value outside int32_t is undefined.
        const double units = std::round(*seconds * 1000.0 * divisor);
        if (std::isfinite(units) && units >= std::numeric_limits<int32_t>::min() &&
            units <= std::numeric_limits<int32_t>::max())
            entry.SectionTime = static_cast<int32_t>(units);
    }
    RecalculateBests(model);
    if (dispatch)
        dispatch();
}
