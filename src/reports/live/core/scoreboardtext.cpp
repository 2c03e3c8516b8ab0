// The cell texts of a timing window: a column code and one row of its table become the text shown.

#include "grids/core/resultrowbuilder.h"
#include "grids/core/resultsgrid.h"
#include "grids/core/resultstext.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "reports/live/core/scoreboardtable.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool ScoreboardCodeIsOneOf(const QString& code, std::initializer_list<const char*> codes)
{
    return std::any_of(codes.begin(), codes.end(), [&](const char* c) { return code == QLatin1String(c); });
}

bool ScoreboardIsNoTime(int64_t value)
{
    return value == 0 || value == kScoreboardNoTime || value == -kScoreboardNoTime;
}

} // namespace

struct ScoreboardTable::ResultCellSource
{
    ResultsGrid grid;
    ResultRowBuilder builder;
};

QString ScoreboardTable::CellText(const QString& code, const QVariantList& row, int competitor,
                                  const ScoreboardTextOptions& options) const
{
    const ArrayOfCompetitors& cars = model_.ViewCompetitors();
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
        source->grid.SetCell(0, 1, QString());
        source->builder.BuildRow(source->grid, model_, competitor, 1, false, options.Render);
        return source->grid.Cell(0, 1);
    }
    if (field >= row.size() || row[field].isNull())
        return {};
    const QVariant& value = row[field];
    const TSessionInfo& session = model_.ViewSession;
    const int digits = std::max(session.TimeDigits, 0);
    const auto timeText = [&](int64_t time) {
        return model_.ShowMinutes ? ResultsClockText(model_, time, session, digits)
                                  : ResultsFixedTimeText(model_, time, session, digits);
    };

    if (code == QLatin1String("CK"))
        return value.toString();
    if (code == QLatin1String("OR"))
        return value.toLongLong() < 99999 ? QString::number(value.toLongLong()) : QString();
    if (ScoreboardCodeIsOneOf(
            code, {"PTS", "FL", "Laps", "LapsDown", "LD", "St", "Led", "Pits", "LPit", "OutingLaps", "NTR", "P+"}))
        return QString::number(value.toLongLong());
    if (code == QLatin1String("P")) {
        const QString number = QString::number(value.toLongLong());
        if (withCar) {
            const TCompetitorInfo& car = cars[competitor];
            if (car.Position < car.PreviousPosition && car.ElapsedTime >= 0)
                return QLatin1Char('*') + number;
        }
        return number;
    }
    if (ScoreboardCodeIsOneOf(code, {"Nr", "Name"}))
        return value.toString();
    if (ScoreboardCodeIsOneOf(code,
                              {"FastTime", "LapTime", "Average", "PTime", "\xC2\xB1 FLT", "\xC2\xB1 PT", "BestTime",
                               "ThisPit", "LastPit", "GapOnTrack", "GapToNext", "NTFTime", "TowFL", "TowLL"})) {
        const int64_t time = value.toLongLong();
        return ScoreboardIsNoTime(time) ? QString() : timeText(time);
    }
    if (ScoreboardCodeIsOneOf(code, {"Gap", "Gap SPD", "Diff SPD", "Diff", "GAP2US"})) {
        const QString text = value.toString();
        return text == QLatin1String("0.000") ? QString() : text;
    }
    if (code == QLatin1String("ElapsedTime")) {
        const int64_t time = value.toLongLong();
        return time > 0 ? ResultsClockText(model_, time, session, digits) : QString();
    }
    if (code == QLatin1String("STINT"))
        return FormatSeconds(double(value.toLongLong()), true, 0);
    if (ScoreboardCodeIsOneOf(code, {"Proj.", "Optimal"})) {
        const int64_t time = value.toLongLong();
        if (ScoreboardIsNoTime(time))
            return {};
        if (!options.ShowAsSpeed)
            return timeText(time);
        const double length = session.Metric ? session.TrackLength * KilometresPerMile : session.TrackLength;
        return FormatFixedPoint(length / double(time) * 3600000.0 * std::max(session.TimeDivisor, 1), 7, 3);
    }
    if (ScoreboardCodeIsOneOf(code, {"BestSpeed", "LastSpeed", "Pace", "NTFSpeed"})) {
        const double speed = value.toDouble();
        return speed > 0 ? FormatFixedPoint(speed, 7, digits) : QString();
    }
    return value.toString();
}
