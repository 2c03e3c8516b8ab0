#include "sessiondb/importtables.h"

#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"
#include "shared/sysinfo.h"
#include "shared/timetext.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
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

// Finds the row of the key and edits it, or starts a new one.
void EditOrInsert(SqlTable& table, const QString& columns, const QVariantList& key)
{
    if (table.locate(columns, key))
        table.edit();
    else
        table.insert();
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

int64_t BestOfPracticeAndFast(const TCompetitorInfo& car)
{
    if (car.PracticeTime < 1)
        return car.FastTime;
    if (car.FastTime < 1)
        return car.PracticeTime;
    return std::min(car.PracticeTime, car.FastTime);
}

void WriteCompetitorRow(SqlTable& table, const RaceModel& model, const TCompetitorInfo& car)
{
    const QString& code = model.CurrentSession.SessionCode;
    EditOrInsert(table, QStringLiteral("SessionCode;Number"), {code, car.Number});
    WriteRow(table, [&] {
        const QString name = ShortName(car);
        table.setField(u"SessionCode", code);
        table.setField(u"Number", car.Number);
        table.setField(u"TransponderID", car.TransponderID);
        table.setField(u"ShortName", name);
        table.setField(u"StartPosition", qlonglong(car.StartPosition));
        table.setField(u"ClassNr", car.ClassIndex);
        table.setField(u"Class", ClassText(model, car));
        table.setField(u"HomeTown", car.HomeTown);
        table.setField(u"Nation", car.Nation);
        table.setField(u"Sponsor", car.Sponsor);
        table.setField(u"Chassis", car.Chassis);
        table.setField(u"Engine", car.Engine);
        table.setField(u"Tires", car.TireSupplier);
        table.setField(u"Points", car.Points);
        table.setField(u"PrevBestTime", qlonglong(car.PracticeTime));
        table.setField(u"FullName", name);
        table.setField(u"TeamName", car.TeamName);
        table.setField(u"AbreviatedName", QStringLiteral(""));
        table.setField(u"QualifyingPosition", car.QRank);
    });
}

// The session's row; whatever goes wrong leaves it out.
void WriteSessionInfoRow(SessionDatabase& db, const RaceModel& model)
{
    SqlTable* table = nullptr;
    try {
        table = Writable(db.SessionInfoTable);
        if (!table)
            return;
        const TSessionInfo& session = model.CurrentSession;
        const TTrackData& track = model.TrackModel;
        EditOrInsert(*table, QStringLiteral("SessionCode"), {session.SessionCode});
        table->setField(u"SessionCode", session.SessionCode);
        table->setField(u"EventName", session.EventName);
        table->setField(u"EventShortName", session.EventShortName);
        table->setField(u"RunName", session.RunName);
        table->setField(u"Series", session.Series);
        table->setField(u"RunType", session.RunType);
        if (table->hasColumn(u"StartDate"))
            table->setField(u"StartDate", session.StartDate);
        table->setField(u"StartTime", session.StartTimeOfDay);
        table->setField(u"StartDateTime", session.StartDateTime);
        table->setField(u"QLaps", session.QualifyingLaps);
        table->setField(u"PitLaps", session.PitLaps);
        table->setField(u"TrackName", track.TrackName);
        table->setField(u"Venue", track.Venue);
        table->setField(u"TrackLength", track.TrackLength);
        table->setField(u"Sections", track.SectionCount);
        table->post();
    } catch (const std::exception&) {
        if (table)
            table->cancel();
    }
}

void WriteResultRow(SqlTable& table, const RaceModel& model, TCompetitorInfo& car, double now)
{
    const QString& code = model.CurrentSession.SessionCode;
    if (car.TrackStatus.isEmpty())
        car.TrackStatus = model.CurrentSession.TrackStatus;
    car.OverallBestTime = BestOfPracticeAndFast(car);
    // Plain variables rather than structured bindings: the row writer below captures them, which
    // clang accepts only from version 16.
    const std::pair<int64_t, int32_t> behindLeader = Behind(car.DiffText, LapsAtPlace(model.MainOrder, 1), car.Laps);
    const std::pair<int64_t, int32_t> behindAhead =
        Behind(car.GapText, LapsAtPlace(model.MainOrder, qsizetype(car.Position) - 1), car.Laps);
    const int64_t timeBehindLeader = behindLeader.first;
    const int32_t lapsBehindLeader = behindLeader.second;
    const int64_t timeBehindAhead = behindAhead.first;
    const int32_t lapsBehindAhead = behindAhead.second;
    const int32_t leaderLap = car.Laps >= 0 && car.Laps < car.LapTimes.size() ? car.LapTimes[car.Laps].LeaderLap : 0;

    EditOrInsert(table, QStringLiteral("SessionCode;Number"), {code, car.Number});
    WriteRow(table, [&] {
        table.setField(u"SessionCode", code);
        table.setField(u"Number", car.Number);
        table.setField(u"TransponderID", car.TransponderID);
        table.setField(u"Class", ClassText(model, car));
        table.setField(u"Laps", car.Laps);
        table.setField(u"Rank", car.Position);
        table.setField(u"ElapsedTime", qlonglong(car.ElapsedTime));
        table.setField(u"LapTime", qlonglong(car.LastLapTime));
        table.setField(u"LapStatus", car.LapStatus);
        table.setField(u"FastTime", qlonglong(car.FastTime));
        table.setField(u"FastLap", car.FastLap);
        table.setField(u"TimeBLeader", qlonglong(timeBehindLeader));
        table.setField(u"LapsBLeader", lapsBehindLeader);
        table.setField(u"TimeBPrec", qlonglong(timeBehindAhead));
        table.setField(u"LapsBPrec", lapsBehindAhead);
        if (!car.TrackStatus.isEmpty())
            table.setField(u"TrackStatus", car.TrackStatus.left(1));
        table.setField(u"TimeStamp", now);
        table.setField(u"OverallRank", car.OverallRank);
        table.setField(u"OverallBestTime", qlonglong(car.OverallBestTime));
        table.setField(u"Status", car.Status);
        table.setField(u"PitStops", qlonglong(car.PitStops));
        table.setField(u"LastPitLap", qlonglong(car.LastPitLap));
        table.setField(u"StartPosition", qlonglong(car.StartPosition));
        table.setField(u"LapsLed", qlonglong(car.LapsLed));
        table.setField(u"LeaderLap", leaderLap);
    });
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
            WriteCompetitorRow(*table, model, car);

    WriteSessionInfoRow(*db, model);

    if (SqlTable* table = Writable(db->SessionTable)) {
        const double now = NowDateTimeValue();
        for (TCompetitorInfo& car : model.CompetitorList)
            if (!car.Number.isEmpty() && car.Position > 0)
                WriteResultRow(*table, model, car, now);
    }
}
