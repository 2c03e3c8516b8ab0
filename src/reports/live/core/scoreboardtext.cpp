// The cell texts of a timing window: a column code and one row of its table become the text shown.

#include "grids/core/resultrowbuilder.h"
#include "grids/core/resultsgrid.h"
#include "grids/core/resultstext.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "reports/live/core/scoreboardtable.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <QHash>

#include <algorithm>
#include <initializer_list>

namespace {

// How a value becomes its cell's text; the rules go by the code exactly as the window names it.
enum class ScoreboardTextRule : uint8_t {
    Plain,
    Order,
    Count,
    Position,
    Time,
    Gap,
    Elapsed,
    Stint,
    TimeOrSpeed,
    Speed
};

// Matching is by exact spelling, unlike ScoreboardFieldOf, which ignores letter case. A code such
// as "laps" therefore still finds its field but gets the Plain rule.
ScoreboardTextRule ScoreboardRuleOf(const QString& code)
{
    // Built once, on the first call, and only read afterwards, so each cell costs one hash lookup.
    static const QHash<QString, ScoreboardTextRule> rules = [] {
        QHash<QString, ScoreboardTextRule> byCode;
        const auto add = [&byCode](std::initializer_list<const char*> codes, ScoreboardTextRule rule) {
            for (const char* c : codes)
                byCode.insert(QString::fromUtf8(c), rule);
        };
        using Rule = ScoreboardTextRule;
        add({"OR"}, Rule::Order);
        // "LD" needs its own entry beside "LapsDown": both read the same field, but the rule is
        // looked up by the code and not by the field.
        add({"PTS", "FL", "Laps", "LapsDown", "LD", "St", "Led", "Pits", "LPit", "OutingLaps", "NTR", "P+"},
            Rule::Count);
        add({"P"}, Rule::Position);
        add({"FastTime", "LapTime", "Average", "PTime", "\xC2\xB1 FLT", "\xC2\xB1 PT", "BestTime", "ThisPit", "LastPit",
             "GapOnTrack", "GapToNext", "NTFTime", "TowFL", "TowLL"},
            Rule::Time);
        add({"Gap", "Gap SPD", "Diff SPD", "Diff", "GAP2US"}, Rule::Gap);
        add({"ElapsedTime"}, Rule::Elapsed);
        add({"STINT"}, Rule::Stint);
        add({"Proj.", "Optimal"}, Rule::TimeOrSpeed);
        add({"BestSpeed", "LastSpeed", "Pace", "NTFSpeed"}, Rule::Speed);
        return byCode;
    }();
    return rules.value(code, ScoreboardTextRule::Plain);
}

// Zero and the sentinel of either sign count as no time; other negative values pass and are left
// to the caller.
bool ScoreboardIsNoTime(int64_t value)
{
    return value == 0 || value == kScoreboardNoTime || value == -kScoreboardNoTime;
}

} // namespace

// Kept per code in resultCells_ and reused for every car, so the grid still holds the previous
// car's text when the next one is asked for.
struct ScoreboardTable::ResultCellSource
{
    ResultsGrid grid;
    ResultRowBuilder builder;
};

// Codes that name a field are formatted from the stored row by their rule; the others are built
// from the live model through a cached one-column grid. Filling that cache is why resultCells_ is
// mutable in this const method.
QString ScoreboardTable::CellText(const QString& code, const QVariantList& row, int competitor,
                                  const ScoreboardTextOptions& options) const
{
    const ArrayOfCompetitors& cars = model_.ViewCompetitors();
    // An index of -1, or one past the end of the current view list, counts as no car.
    const bool withCar = competitor >= 0 && competitor < cars.size();
    const int field = ScoreboardFieldOf(code);
    if (field < 0) {
        // A code of the results grid's catalogue: the results grid's text for the row's car.
        if (!withCar)
            return {};
        std::shared_ptr<ResultCellSource>& source = resultCells_[code];
        if (!source) {
            source = std::make_shared<ResultCellSource>();
            source->grid.SetTitles({code});
        }
        source->grid.SetRowCount(2);
        // Clears the last car's text, which would otherwise be returned again if the builder
        // writes nothing for this code.
        source->grid.SetCell(0, 1, QString());
        source->builder.BuildRow(source->grid, model_, competitor, 1, false, options.Render);
        return source->grid.Cell(0, 1);
    }
    // A null value must stop here: the numeric rules would turn it into 0, and Count would show
    // "0".
    if (field >= row.size() || row[field].isNull())
        return {};
    const QVariant& value = row[field];
    const TSessionInfo& session = model_.ViewSession;
    const int digits = std::max(session.TimeDigits, 0);
    const auto timeText = [&](int64_t time) {
        return model_.ShowMinutes ? ResultsClockText(model_, time, session, digits)
                                  : ResultsFixedTimeText(model_, time, session, digits);
    };

    switch (ScoreboardRuleOf(code)) {
    case ScoreboardTextRule::Plain:
        break;
    case ScoreboardTextRule::Order:
        // Values from 99999 up mean no order to show and leave the cell blank.
        return value.toLongLong() < 99999 ? QString::number(value.toLongLong()) : QString();
    case ScoreboardTextRule::Count:
        return QString::number(value.toLongLong());
    case ScoreboardTextRule::Position: {
        const QString number = QString::number(value.toLongLong());
        if (withCar) {
            const TCompetitorInfo& car = cars[competitor];
            // The star marks a gained place: a car that went from 5 to 3 shows "*3". The
            // comparison uses the car's current model values, while the number comes from the
            // stored row.
            if (car.Position < car.PreviousPosition && car.ElapsedTime >= 0)
                return QLatin1Char('*') + number;
        }
        return number;
    }
    case ScoreboardTextRule::Time: {
        const int64_t time = value.toLongLong();
        return ScoreboardIsNoTime(time) ? QString() : timeText(time);
    }
    case ScoreboardTextRule::Gap: {
        // Gaps are stored as finished text, so a zero gap is recognised by its exact spelling.
        QString text = value.toString();
        return text == QLatin1String("0.000") ? QString() : text;
    }
    case ScoreboardTextRule::Elapsed: {
        const int64_t time = value.toLongLong();
        // The clock form is used here whatever ShowMinutes says.
        return time > 0 ? ResultsClockText(model_, time, session, digits) : QString();
    }
    case ScoreboardTextRule::Stint:
        return FormatSeconds(double(value.toLongLong()), true, 0);
    case ScoreboardTextRule::TimeOrSpeed: {
        const int64_t time = value.toLongLong();
        // A projection is never negative: the car's -1 means it has none.
        if (ScoreboardIsNoTime(time) || time < 0)
            return {};
        if (!options.ShowAsSpeed)
            return timeText(time);
        const double length = session.Metric ? session.TrackLength * KilometresPerMile : session.TrackLength;
        // Length per time unit scaled to an hour: 2.5 miles in 50000 with a divisor of 1 gives 2.5
        // / 50000 * 3600000 = 180.000. A zero time has already returned above, so the division is
        // defined.
        return FormatFixedPoint(length / double(time) * 3600000.0 * std::max(session.TimeDivisor, 1), 7, 3);
    }
    case ScoreboardTextRule::Speed: {
        const double speed = value.toDouble();
        return speed > 0 ? FormatFixedPoint(speed, 7, digits) : QString();
    }
    }
    return value.toString();
}
