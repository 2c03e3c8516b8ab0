/*
 * Works out from the race model which cars a map paints and in what order, along with the strip
 * text, the flag picture and the tick period. The functions keep no state between calls.
 * PaintOrder returns a list of the type PlanCarPainting takes; orders and plan alike name cars by
 * index into the view's competitor list, so a plan holds only while that list is unchanged.
 */
#include "trackmap/refreshcycle.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "shared/rounding.h"
#include "trackmap/carmarker.h"

// Speed 60.125 gives 6012.5 and so 6012 ms; at speed 49 the refresh interval is returned as it is.
int MapTickInterval(double replaySpeed, int refreshInterval)
{
    return replaySpeed >= 50 ? TruncToInt(replaySpeed * 100) : refreshInterval;
}

CarPaintPlan PlanCarPainting(RaceModel& model, const TArrayOfScoreboard& order, bool followCars)
{
    CarPaintPlan plan;
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    const QString& teamNumber = model.ReferenceCompetitor.Number;
    int teamIndex = -1;
    // Entry 0 is never read, and the signed counter lets an empty order skip the loop.
    for (qsizetype place = order.size() - 1; place >= 1; --place) {
        const int index = order[place].CompetitorIndex;
        if (!ValidIndex(index, cars.size()))
            continue;
        const TCompetitorInfo& car = cars[index];
        if (car.Status == u"IN PIT" || car.OffTrack)
            continue;
        // Tested before the follow cars, so a team car that is also listed in TeamCars is not
        // reported as a skipped one.
        if (!teamNumber.isEmpty() && car.Number == teamNumber) {
            teamIndex = index;
            continue;
        }
        if (followCars && InCarList(model.TeamCars, car.Number)) {
            plan.SkippedFollowCars << car.Number;
            continue;
        }
        plan.Cars << index;
    }
    if (followCars && !model.TeamCars.isEmpty()) {
        const QStringList numbers = model.TeamCars.split(u',');
        // For "7,12,31" this adds 31 and then 12, so 12 is painted over 31.
        for (qsizetype i = numbers.size() - 1; i >= 1; --i) {
            const int index = FindCompetitor(model, numbers[i], false);
            if (!ValidIndex(index, cars.size()) || cars[index].Number == teamNumber || cars[index].OffTrack)
                continue;
            plan.Cars << index;
        }
    }
    if (teamIndex >= 0 && !teamNumber.isEmpty() && !cars[teamIndex].OffTrack) {
        // Added last so that no other car covers it; TeamCar is set only together with this entry.
        plan.Cars << teamIndex;
        plan.TeamCar = teamIndex;
    }
    return plan;
}

const TArrayOfScoreboard& PaintOrder(const RaceModel& model)
{
    return model.ViewSession.RunType == u"R" ? model.LeaderTrackOrder : model.TrackOrder;
}

QString CarsInPitText(const RaceModel& model)
{
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    QString list;
    for (qsizetype place = 1; place < model.PitLaneOrder.size(); ++place) {
        const int index = model.PitLaneOrder[place].CompetitorIndex;
        if (!ValidIndex(index, cars.size()))
            continue;
        const QString& number = cars[index].Number;
        // The size test also guards front() against an empty number. Each number brings a leading
        // comma, and mid(1) below drops the first: ",7,12" becomes "7,12".
        if (number.size() >= 1 && number.size() <= 4 && number.front().isDigit())
            list += u',' + number;
    }
    int onTrack = 0;
    const TArrayOfScoreboard& view = model.ViewOrder();
    for (qsizetype place = 1; place < view.size(); ++place) {
        const int index = view[place].CompetitorIndex;
        if (ValidIndex(index, cars.size()) && cars[index].Status == u"Active" && cars[index].ClassName != u"Safety")
            ++onTrack;
    }
    QString text = QStringLiteral("IN PIT: ") + list.mid(1);
    if (onTrack >= 1)
        text += QStringLiteral(" [%1 cars on track]").arg(onTrack);
    return text;
}

QString FlagPictureName(const QString& trackStatus)
{
    // Only the first character counts, in upper case. The letter put in for an empty status
    // matches no branch below, so the name stays "unflagged".
    const QChar letter = trackStatus.isEmpty() ? QLatin1Char('U') : trackStatus.front();
    const char* name = "unflagged";
    if (letter == u'C' || letter == u'K')
        name = "checker";
    else if (letter == u'G')
        name = "green";
    else if (letter == u'R')
        name = "red";
    else if (letter == u'W')
        name = "white";
    else if (letter == u'Y')
        name = "yellow";
    return QStringLiteral("images/flag_") + QLatin1String(name) + QStringLiteral(".png");
}
