/*
 * Builds the texts and the points total that place one car in a results row, reading the records
 * passed in and changing none of them. The position and the previous position share ChangeMarker,
 * which asks InsideChangeWindow first, so both cells gain and drop their marker together. The
 * driver text asks TeamNameAsDriver before it shortens a name. The class name and the points also
 * read the race model.
 */
#include "grids/core/identitytexts.h"

#include "model/classes.h"
#include "model/lapsled.h"

#include <algorithm>

namespace {

// The marker of a position change: "*" for places gained, "-" for places lost, inside the
// change window only.
QString ChangeMarker(const TCompetitorInfo& car, const TSessionInfo& session)
{
    // Outside the window no marker is given, however far the two positions lie apart.
    if (!InsideChangeWindow(car, session))
        return {};
    // A smaller number is the better place: 5 before and 3 now gives "*", 3 before and 5 now gives
    // "-".
    if (car.PreviousPosition > car.Position)
        return QStringLiteral("*");
    // A previous position of 0 is below any real position and would show as a loss, hence the test
    // above 0.
    if (car.PreviousPosition > 0 && car.PreviousPosition < car.Position)
        return QStringLiteral("-");
    return {};
}

bool StartsWithAnyOf(const QString& text, const char* letters)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    for (const char* letter = letters; *letter != '\0'; ++letter)
        if (first == QLatin1Char(*letter))
            return true;
    return false;
}

} // namespace

bool InsideChangeWindow(const TCompetitorInfo& car, const TSessionInfo& session)
{
    if (car.ElapsedTime < 0)
        return false;
    // ElapsedTime counts 1000 * TimeDivisor units to the second, while ElapsedSeconds is in
    // seconds: with a divisor of 10, 600000 units are 60 s. A divisor below 1 counts as 1, which
    // keeps the division defined.
    const double unitsPerSecond = 1000.0 * std::max(session.TimeDivisor, 1);
    const double crossed = static_cast<double>(car.ElapsedTime) / unitsPerSecond;
    const double windowEnd = static_cast<double>(car.ElapsedTime + car.LastLapTime) / unitsPerSecond;
    // A crossing at 60 s with a last lap of 20 s opens the window between 60 and 80 s, both ends
    // excluded. A last lap of 0 leaves no window at all.
    return session.ElapsedSeconds > crossed && session.ElapsedSeconds < windowEnd;
}

QString CheckMarkText(const TCompetitorInfo& car)
{
    return car.Selected ? QStringLiteral("X") : QString();
}

QString PositionText(const TCompetitorInfo& car, const TSessionInfo& session)
{
    return ChangeMarker(car, session) + QString::number(car.Position);
}

QString PreviousPositionText(const TCompetitorInfo& car, const TSessionInfo& session)
{
    return ChangeMarker(car, session) + QString::number(car.PreviousPosition);
}

QString BestPositionText(const TCompetitorInfo& car)
{
    const QString number = QString::number(car.BestPosition);
    return car.Position == car.BestPosition ? QLatin1Char('*') + number : number;
}

QString NumberText(const TCompetitorInfo& car, const TSessionInfo& session)
{
    // StartsWithAnyOf is false for an empty text, so front() below is reached only when the car
    // has a status letter.
    if (StartsWithAnyOf(session.TrackStatus, "CKU") && StartsWithAnyOf(car.TrackStatus, "CK"))
        return car.TrackStatus.front() + car.Number;
    return car.Number;
}

bool TeamNameAsDriver(const TCompetitorInfo& car)
{
    const QString team = car.TeamName.trimmed();
    if (team.isEmpty())
        return false;
    // When one of the two names is empty the joining space remains at an end; the trim before the
    // comparison removes it.
    const QString name =
        car.DriverName.isEmpty() ? QString(car.FirstName + QLatin1Char(' ') + car.LastName) : car.DriverName;
    return name.trimmed().compare(team, Qt::CaseInsensitive) == 0;
}

QString DriverNameText(const TCompetitorInfo& car, bool fullName)
{
    if (!car.DriverName.isEmpty() && (fullName || car.LastName.contains(QLatin1Char('/')) || TeamNameAsDriver(car)))
        return car.DriverName;
    if (car.FirstName.isEmpty())
        return car.LastName.trimmed();
    if (car.LastName.isEmpty())
        return car.FirstName.trimmed();
    // Both parts are non-empty here, which front() needs.
    return (car.FirstName.front() + QLatin1Char(' ') + car.LastName).trimmed();
}

QString ClassNameText(const RaceModel& model, const TCompetitorInfo& car)
{
    return car.ClassName.isEmpty() ? GetClassNameByIndex(model, car.ClassIndex) : car.ClassName;
}

QString OverallRankText(const TCompetitorInfo& car)
{
    return car.OverallRank > 0 && car.OverallRank < 65535 ? QString::number(car.OverallRank) : QString();
}

QString PushToPassText(const TCompetitorInfo& car)
{
    const QString count = QString::number(car.PushToPass);
    if (!car.PushToPassActive)
        return count;
    if (car.PushToPassSeconds > 0)
        return QLatin1Char('*') + QString::number(car.PushToPassSeconds) + QLatin1Char('/') + count;
    return QLatin1Char('*') + count;
}

int64_t ChampionshipPoints(const RaceModel& model, const TCompetitorInfo& car)
{
    // Position 1 reads entry 0 of the points list; a position past its end adds nothing.
    int64_t points = car.Points;
    // Points.txt lists position 1 first.
    if (car.Position >= 1 && car.Position <= model.PointsByPosition.size())
        points += model.PointsByPosition.at(car.Position - 1);
    if (car.LapsLed > 0)
        points += model.LapLedPoints;
    // While nobody has led, the most laps led would be 0 and equal to that of every car without a
    // led lap; the test above 0 withholds the bonus then.
    const int32_t mostLed = ViewedMostLapsLed(model);
    if (mostLed > 0 && car.LapsLed == mostLed)
        points += model.MostLedPoints;
    return points;
}
