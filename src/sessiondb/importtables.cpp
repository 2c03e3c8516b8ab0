#include "sessiondb/importtables.h"

#include "model/fastlapedit.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "sessiondb/competitorrows.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessioninforows.h"
#include "sessiondb/sessionrows.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"
#include "shared/sysinfo.h"
#include "shared/timetext.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace {

// The table ready for writing: null when the database has no such handle; opened when closed.
SqlTable* Writable(const std::unique_ptr<SqlTable>& handle)
{
    if (!handle)
        return nullptr;
    if (!handle->isOpen())
        handle->open();
    return handle.get();
}

// Posts the row; a failure drops the unposted edit before it goes on to the caller.
template <class Fill> void WriteRow(SqlTable& table, Fill fill)
{
    try {
        fill();
        table.post();
    } catch (...) {
        table.cancel();
        throw;
    }
}

// The class name of the car's class, or its class index as a number when the class table has no
// name for it.
QString ClassText(const RaceModel& model, const TCompetitorInfo& car)
{
    if (car.ClassIndex >= 0 && car.ClassIndex < model.ClassTable.size()) {
        const QString& name = model.ClassTable[car.ClassIndex].ClassName;
        if (!name.isEmpty())
            return name;
    }
    return QString::number(car.ClassIndex);
}

QString ShortName(const TCompetitorInfo& car)
{
    return (car.FirstName + QLatin1Char(' ') + car.LastName).trimmed();
}

// The laps completed by the car at a place of the running order; nullopt when no car holds it.
std::optional<int32_t> LapsAtPlace(const TArrayOfScoreboard& order, qsizetype place)
{
    if (place < 1 || place >= order.size() || order[place].CompetitorIndex < 0)
        return std::nullopt;
    return order[place].Value;
}

// The time and laps behind another car from a difference text: a text counting laps ("2 L")
// gives 0 and the other car's laps minus the car's own (0 when there is no such car), any other
// text its time in milliseconds and 0 laps.
std::pair<int64_t, int32_t> Behind(const QString& text, std::optional<int32_t> otherLaps, int32_t laps)
{
    if (text.contains(QLatin1Char('L')))
        return {0, otherLaps ? *otherLaps - laps : 0};
    return {TimeTextToMs(text), 0};
}

CompetitorsRow EntryRow(const RaceModel& model, const TCompetitorInfo& car)
{
    const QString name = ShortName(car);
    CompetitorsRow row;
    row.SessionCode = model.CurrentSession.SessionCode;
    row.Number = car.Number;
    row.TransponderID = car.TransponderID;
    row.ShortName = name;
    row.StartPosition = car.StartPosition;
    row.ClassNr = car.ClassIndex;
    row.Class = ClassText(model, car);
    row.HomeTown = car.HomeTown;
    row.Nation = car.Nation;
    row.Sponsor = car.Sponsor;
    row.Chassis = car.Chassis;
    row.Engine = car.Engine;
    row.Tires = car.TireSupplier;
    row.Points = car.Points;
    row.PrevBestTime = car.PracticeTime;
    row.FullName = name;
    row.TeamName = car.TeamName;
    row.AbreviatedName = QStringLiteral("");
    row.QualifyingPosition = car.QRank;
    return row;
}

// The session's row; whatever goes wrong leaves it out.
void WriteSessionInfo(SessionDatabase& db, const RaceModel& model)
{
    try {
        SqlTable* table = Writable(db.SessionInfoTable);
        if (!table)
            return;
        const TSessionInfo& session = model.CurrentSession;
        const TTrackData& track = model.TrackModel;
        SessionInfoRow row;
        row.SessionCode = session.SessionCode;
        row.EventName = session.EventName;
        row.EventShortName = session.EventShortName;
        row.RunName = session.RunName;
        row.Series = session.Series;
        row.RunType = session.RunType;
        row.StartDate = session.StartDate;
        row.StartTime = session.StartTimeOfDay;
        row.StartDateTime = session.StartDateTime;
        row.QLaps = session.QualifyingLaps;
        row.PitLaps = session.PitLaps;
        row.TrackName = track.TrackName;
        row.Venue = track.Venue;
        row.TrackLength = track.TrackLength;
        row.Sections = track.SectionCount;
        row.TimeDivisor = SessionTimeDivisor(session);
        WriteSessionInfoRow(*table, row);
    } catch (const std::exception&) {
        // the row is left out
    }
}

// The car's result: its Session row as the import leaves it.
SessionRow ResultRow(const RaceModel& model, TCompetitorInfo& car, double now)
{
    if (car.TrackStatus.isEmpty())
        car.TrackStatus = model.CurrentSession.TrackStatus;
    car.OverallBestTime = BestOfPracticeAndFast(car);
    SessionStanding s;
    s.Class = ClassText(model, car);
    s.Laps = car.Laps;
    s.Rank = car.Position;
    s.ElapsedTime = car.ElapsedTime;
    s.LapTime = car.LastLapTime;
    s.LapStatus = car.LapStatus;
    s.FastTime = car.FastTime;
    s.FastLap = car.FastLap;
    std::tie(s.TimeBLeader, s.LapsBLeader) = Behind(car.DiffText, LapsAtPlace(model.MainOrder, 1), car.Laps);
    std::tie(s.TimeBPrec, s.LapsBPrec) =
        Behind(car.GapText, LapsAtPlace(model.MainOrder, qsizetype(car.Position) - 1), car.Laps);
    if (!car.TrackStatus.isEmpty())
        s.TrackStatus = car.TrackStatus.left(1);
    s.OverallRank = car.OverallRank;
    s.OverallBestTime = car.OverallBestTime;
    s.Status = car.Status;
    s.PitStops = car.PitStops;
    s.LastPitLap = car.LastPitLap;
    s.StartPosition = car.StartPosition;
    s.LapsLed = car.LapsLed;
    s.LeaderLap = car.Laps >= 0 && car.Laps < car.LapTimes.size() ? car.LapTimes[car.Laps].LeaderLap : 0;

    SessionRow row;
    row.SessionCode = model.CurrentSession.SessionCode;
    row.Number = car.Number;
    row.TransponderID = car.TransponderID;
    row.Standing = std::move(s);
    row.TimeStamp = now;
    return row;
}

} // namespace

void SaveSessionToDatabase(RaceModel& model)
{
    SessionDatabase* db = model.Database;
    if (!db || model.CompetitorList.isEmpty())
        return;
    // One commit for the whole pass; rows stored before an error stay stored.
    SqlBatch batch(db->Session);

    if (SqlTable* table = Writable(db->CompetitorsTable))
        for (const TCompetitorInfo& car : std::as_const(model.CompetitorList))
            WriteCompetitorsRow(*table, EntryRow(model, car));

    WriteSessionInfo(*db, model);

    if (SqlTable* table = Writable(db->SessionTable)) {
        const double now = NowDateTimeValue();
        for (TCompetitorInfo& car : model.CompetitorList)
            if (!car.Number.isEmpty() && car.Position > 0)
                WriteSessionRow(*table, ResultRow(model, car, now));
    }
}
