// The rows a completed-lap message leaves in the session database: one Session row per car and
// one SessionLog row per completed lap.

#include "feed/completedlap.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"

#include <exception>

namespace {

const QString SessionRowKey = QStringLiteral("SessionCode;Number;TransponderID");

SqlTable* OpenTable(const std::unique_ptr<SqlTable>& table)
{
    return table && table->isOpen() ? table.get() : nullptr;
}

// The columns both rows share: the key, the standing and the message's differences.
void SetStandingColumns(SqlTable& table, const CompletedLap& m)
{
    const TCompetitorInfo& car = *m.Car;
    const TSessionInfo& session = m.Context.Model.CurrentSession;
    table.setField(u"Class", car.ClassName);
    table.setField(u"Rank", car.Position);
    table.setField(u"Laps", car.Laps);
    table.setField(u"ElapsedTime", qlonglong(car.ElapsedTime));
    table.setField(u"TOD", qlonglong(car.ElapsedTime + session.StartTimeOfDay + session.TimeOfDayOffset));
    table.setField(u"LapTime", qlonglong(car.LastLapTime));
    table.setField(u"LapStatus", car.LapStatus);
    table.setField(u"FastTime", qlonglong(car.FastTime));
    table.setField(u"FastLap", car.FastLap);
    table.setField(u"TimeBLeader", m.Hex(13));
    table.setField(u"LapsBLeader", m.Hex(14));
    table.setField(u"TimeBPrec", m.Hex(15));
    table.setField(u"LapsBPrec", m.Hex(16));
    table.setField(u"OverallRank", car.OverallRank);
    table.setField(u"OverallBestTime", qlonglong(car.OverallBestTime));
    table.setField(u"Status", FeedText(m.Status));
    table.setField(u"TrackStatus", car.TrackStatus);
    table.setField(u"PitStops", qlonglong(car.PitStops));
    table.setField(u"LastPitLap", qlonglong(car.LastPitLap));
    table.setField(u"StartPosition", qlonglong(car.StartPosition));
    table.setField(u"LapsLed", qlonglong(car.LapsLed));
}

void SetKeyColumns(SqlTable& table, const CompletedLap& m)
{
    table.setField(u"SessionCode", m.SessionCode);
    table.setField(u"Number", m.Number);
    table.setField(u"TransponderID", m.Transponder);
}

// The car's one row of the Session table, found by the session code it is written with.
void WriteSessionRow(SqlTable& table, const CompletedLap& m, double now)
{
    if (table.locate(SessionRowKey, {m.SessionCode, m.Number, m.Transponder}))
        table.edit();
    else
        table.insert();
    SetKeyColumns(table, m);
    SetStandingColumns(table, m);
    table.setField(u"TimeStamp", now);
    table.post();
}

void WriteSessionLogRow(SqlTable& table, const CompletedLap& m, double now)
{
    const TCompetitorInfo& car = *m.Car;
    table.insert();
    SetKeyColumns(table, m);
    table.setField(u"Driver", car.DriverName);
    SetStandingColumns(table, m);
    table.setField(u"LeaderLap", car.LapTimes.at(car.Laps).LeaderLap);
    table.setField(u"GapOnTrack", car.GapOnTrack);
    table.setField(u"PriorCar", car.PriorCar);
    table.setField(u"MinimumGap", car.MinimumGap);
    table.setField(u"MinGapOnStraights", car.MinGapOnStraights);
    table.setField(u"TimeStamp", now);
    table.post();
}

// Runs a row writer; a failure leaves the row unposted and goes on to the caller.
template <class Write> void Guarded(SqlTable& table, Write write)
{
    try {
        write();
    } catch (...) {
        table.cancel();
        throw;
    }
}

} // namespace

bool WriteCompletedLapRows(CompletedLap& m)
{
    RaceModel& model = m.Context.Model;
    if (!model.DatabaseLoggingEnabled)
        return true;
    SessionDatabase* db = m.Context.Database;
    SqlTable* session = db ? OpenTable(db->SessionTable) : nullptr;
    if (!session || m.Car->ClassName.isEmpty())
        return false;
    const double now = m.Context.Tallyrig.LocalClock();
    Guarded(*session, [&] { WriteSessionRow(*session, m, now); });
    if (!m.NewLap)
        return true;
    SqlTable* log = OpenTable(db->SessionLogTable);
    if (!log)
        return false;
    Guarded(*log, [&] { WriteSessionLogRow(*log, m, now); });
    m.Car->MinimumGap = m.Car->GapOnTrack;
    m.Car->MinGapOnStraights = m.Car->GapOnTrack;
    return true;
}
