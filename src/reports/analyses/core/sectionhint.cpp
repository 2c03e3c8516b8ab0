/*
 * Builds the five-line hint text for one section cell by resolving the section title to its index
 * and the car number to a viewed car, then formatting that car's best record at the same index.
 */
#include "reports/analyses/core/sectionhint.h"

#include "model/racemodel.h"
#include "model/timeunits.h"
#include "model/tracklookups.h"
#include "shared/timetext.h"

#include <algorithm>

std::optional<QString> SectionHint(const RaceModel& model, const QString& carNumber, const QString& sectionTitle,
                                   const QString& cellText, int reportDigits)
{
    const QString number = carNumber.trimmed();
    if (number.isEmpty())
        return std::nullopt;
    const int section = FindSection(model, sectionTitle.trimmed());
    if (section < 0)
        return std::nullopt;
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    const auto car =
        std::find_if(cars.begin(), cars.end(), [&number](const TCompetitorInfo& c) { return c.Number == number; });
    // The index comes from the track's sections, so a car with a shorter list of best records is
    // turned away here, before at() is reached.
    if (car == cars.end() || section >= car->BestSections.Sections.size())
        return std::nullopt;
    const TSectionTimes& best = car->BestSections.Sections.at(section);
    const TSessionInfo& session = model.CurrentSession;
    // Dividing a stored time by this gives seconds: with a divisor of 1, 83456 becomes 83.456.
    const double units = 1000.0 * SessionTimeDivisor(session);
    const int decimals = std::min(session.TimeDigits, reportDigits);
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Car #") + number + crlf + sectionTitle + QStringLiteral(" - ") + cellText + crlf +
           QStringLiteral("Lap ") + QString::number(best.Lap) + crlf + QStringLiteral("Elapsed Time: ") +
           FormatSeconds(best.ElapsedTime / units, true, decimals) + crlf + QStringLiteral("TOD: ") +
           FormatSeconds(static_cast<double>(best.TimeOfDay) / units, false, decimals);
}
