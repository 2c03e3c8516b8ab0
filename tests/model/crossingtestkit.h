#pragma once

// A small track and hand-made crossings for the tests of the lap engine.
//
// Track: timing lines "SF" (0), "L1" (1), "L2" (2), "PI" (3), "PO" (4); sections "S1" SF-L1,
// "S2" L1-L2, "S3" L2-SF (kind "S") and "PIT" PI-PO (kind "P"). The session is a race of code
// "KIT" that started at 10:00 on the day below, divisor 1, green, its clock at 0.

#include "model/competitorregistry.h"
#include "model/crossingprocessing.h"
#include "model/linecrossing.h"
#include "model/tracklookups.h"
#include "sessiondb/sessiondatabase.h"
#include "support/elementat.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <algorithm>
#include <cstdint>

namespace crossingkit {

constexpr qlonglong StartTimeOfDay = 10 * 3600000;
constexpr qlonglong Day = 86400000;
constexpr double SessionDay = 46172.0; // 30 May 2026

inline void BuildTrack(RaceModel& model)
{
    ModelBuildParams params;
    params.sections = 4;
    params.lines = 5;
    BuildSeededTrack(model, params);
    TSessionInfo& s = model.CurrentSession;
    s.SessionCode = QStringLiteral("KIT");
    s.RunType = QStringLiteral("R");
    s.TimeDivisor = 1;
    s.TimeDigits = 3;
    s.TrackStatus = QStringLiteral("G");
    s.StartTimeOfDay = StartTimeOfDay;
    s.StartDateTime = SessionDay + double(StartTimeOfDay) / Day;
}

// A running car on lap `lap` (CurrentLapIndex) with the laps before it completed.
inline TCompetitorInfo& AddCar(RaceModel& model, const QString& number, int32_t lap = 1)
{
    TCompetitorInfo& car = ElementAt(model.CompetitorList, FindCompetitor(model, number, true));
    car.Status = QStringLiteral("Active");
    car.DriverName = QStringLiteral("Driver ") + number;
    car.TrackStatus = QStringLiteral("G");
    car.CurrentLapIndex = lap;
    car.Laps = std::max(lap - 1, 0);
    return car;
}

struct Crossing
{
    QString line;
    int64_t elapsed = 0; // time units since the start
    QString flag = QStringLiteral("G");
    QString status = QStringLiteral("T");
    int64_t timeOfDay = -1; // -1: the session's start time of day + elapsed, wrapped at midnight
    int32_t pushToPass = 0;
};

// The crossing record the decoder would store.
inline TCrossingInfo Record(const RaceModel& model, const TCompetitorInfo& car, const Crossing& c)
{
    TCrossingInfo r;
    r.Number = car.Number;
    r.ElapsedTime = c.elapsed;
    r.TimeOfDay = c.timeOfDay >= 0 ? c.timeOfDay : (model.CurrentSession.StartTimeOfDay + c.elapsed) % Day;
    r.TrackStatus = c.flag;
    r.CrossingStatus = c.status;
    r.Lap = car.CurrentLapIndex;
    r.TimeLine = c.line;
    r.PushToPass = c.pushToPass;
    r.CrossingTime = model.CurrentSession.StartDateTime + double(c.elapsed) / Day;
    return r;
}

// Stores the crossing in the car's current lap (the session clock moves to it unless `clock` is
// false) and runs UpdateCompetitorSections.
inline void Cross(RaceModel& model, TCompetitorInfo& car, const Crossing& c, bool clock = true)
{
    if (clock)
        model.CurrentSession.ElapsedSeconds = std::max(model.CurrentSession.ElapsedSeconds, double(c.elapsed) / 1000.0);
    const int line = FindTimeLine(model, c.line, false);
    StoreLineCrossing(model, car, line, Record(model, car, c), 0.0);
    car.Telemetry.CurrentTimeLine = line;
    car.Telemetry.LastLine = c.line;
    UpdateCompetitorSections(model, car, false);
}

// Completes lap `lap` at the start/finish line crossing at `elapsed` and starts the next one.
inline void CrossFinishLine(RaceModel& model, TCompetitorInfo& car, int64_t elapsed,
                            const QString& flag = QStringLiteral("G"))
{
    const int32_t lap = car.CurrentLapIndex;
    car.Laps = lap;
    car.CurrentLapIndex = lap + 1;
    Cross(model, car, {QStringLiteral("SF"), elapsed, flag});
    TLapTimes& completed = ElementAt(car.LapTimes, lap);
    completed.Lap = lap;
    completed.Status = QStringLiteral("T");
}

inline const TSectionTimes& SectionOf(const TCompetitorInfo& car, int lap, int section)
{
    return ElementAt(ElementAt(car.LapTimes, lap).Sections, section);
}

// A session database in a temporary folder that the model writes to.
struct Database
{
    QTemporaryDir dir;
    SessionDatabase db;

    bool Open(RaceModel& model)
    {
        if (!dir.isValid() || !OpenTestSessionDatabase(db, dir.path(), QStringLiteral("Kit.abs")))
            return false;
        model.Database = &db;
        return true;
    }

    // The values of `columns` of the rows of a table (those that pass `where`), in the order they
    // were written.
    QList<QVariantList> Rows(const QString& table, const QString& columns, const QString& where = QString())
    {
        QList<QVariantList> rows;
        const QString filter = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
        SqlStatement q =
            db.Session.prepare(("SELECT " + columns + " FROM " + table + filter + " ORDER BY rowid").toUtf8());
        while (q.step()) {
            QVariantList row;
            for (int c = 0; c < q.columnCount(); ++c)
                row << q.value(c);
            rows << row;
        }
        return rows;
    }
};

} // namespace crossingkit
