#include "sessiondb/stintrows.h"

#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"

#include <cstring>

namespace {

const QString kRunningText = QStringLiteral("RUNNING");
const QString kCompleted = QStringLiteral("COMPLETED");

// The Stints table when rows may be written to it.
SqlTable* OpenStintsTable(const RaceModel& model)
{
    if (!model.Database || !model.Database->StintsTable || !model.Database->StintsTable->isOpen())
        return nullptr;
    return model.Database->StintsTable.get();
}

// Runs the row work of a stint operation; a database error is logged, not passed on: the lap
// engine goes on with the stints in memory. (A template, not a std::function: the lap engine
// calls this at every start/finish crossing and should not allocate for it.)
template <class Work> void WriteRows(RaceModel& model, const char* operation, Work&& work)
{
    SqlTable* table = OpenStintsTable(model);
    if (!table)
        return;
    try {
        work(*table);
    } catch (const SqlError& e) {
        table->cancel();
        model.DebugLog.writeLine(QStringLiteral("*** Error in %1: %2").arg(QLatin1String(operation), e.text()));
    }
}

bool LocateRunning(SqlTable& t, const QString& session, const TCompetitorInfo& car, int32_t startLap)
{
    return t.locate(QStringLiteral("SessionCode;Number;StartLap;EndLap"), {session, car.Number, startLap, QVariant()});
}

bool LocateByStartLap(SqlTable& t, const QString& session, const TCompetitorInfo& car, int32_t startLap)
{
    return t.locate(QStringLiteral("SessionCode;Number;StartLap"), {session, car.Number, startLap});
}

void SetStartColumns(SqlTable& t, const TStint& stint)
{
    t.setField(u"DriverName", stint.DriverName);
    t.setField(u"StartTime", stint.StartTime);
    t.setField(u"StartLap", stint.StartLap);
    t.setField(u"StartTOD", stint.StartTOD);
    t.setField(u"StartRank", stint.StartRank);
}

void SetEndColumns(SqlTable& t, const TStint& stint)
{
    t.setField(u"EndTime", stint.EndTime);
    t.setField(u"EndLap", stint.EndLap);
    t.setField(u"EndTOD", stint.EndTOD);
    t.setField(u"EndRank", stint.EndRank);
}

void ClearEndColumns(SqlTable& t)
{
    for (const char16_t* column : {u"EndTime", u"EndLap", u"EndTOD", u"EndRank"})
        t.setField(column, QVariant());
}

// A new row of the car's stint with its start columns (the car's transponder).
void InsertStintRow(SqlTable& t, const QString& session, const TCompetitorInfo& car, const TStint& stint)
{
    t.insert();
    t.setField(u"SessionCode", session);
    t.setField(u"Number", car.Number);
    t.setField(u"Class", car.ClassName);
    t.setField(u"TransponderID", car.TransponderID);
    SetStartColumns(t, stint);
}

// Closes the current row: class, end columns and "COMPLETED".
void CompleteCurrentRow(SqlTable& t, const TCompetitorInfo& car, const TStint& stint)
{
    t.edit();
    t.setField(u"Class", car.ClassName);
    SetEndColumns(t, stint);
    t.setField(u"Status", kCompleted);
    t.post();
}

// The last refresh of a running row (WriteUpdatedStintRow) with what it wrote and the state of
// the table and its connection right after it. The lap engine refreshes a car's running stint at
// every start/finish crossing, twice per crossing. The same refresh again, while the connection has
// written nothing since in the same transaction (nor rolled anything back), would find the same row
// (the first of its key by row number: the refresh left the key as it was) already holding every
// value it would write, and so would change nothing: it is left out.
struct RunningRowRefresh
{
    const SqlTable* table = nullptr;
    uint64_t opening = 0; // the table's columnsId
    QString index;        // its current index, which orders the rows a locate picks from
    uint64_t connection = 0;
    uint64_t epoch = 0;
    uint64_t rollbacks = 0;
    uint64_t changes = 0;
    QString session;
    QString number;
    int32_t rowStartLap = 0;
    int transponder = 0;
    QString className;
    TStint written; // the start columns
};

thread_local RunningRowRefresh lastRefresh;

int RowTransponder(const TCompetitorInfo& car, const TStint& stint)
{
    return stint.TransponderID > 0 ? stint.TransponderID : car.TransponderID;
}

// Texts that go to the database alike: a null text is a null value, an empty one is not.
bool SameValue(const QString& a, const QString& b)
{
    return a.isNull() == b.isNull() && a == b;
}

bool SameStartColumns(const TStint& a, const TStint& b)
{
    return SameValue(a.DriverName, b.DriverName) && a.StartTime == b.StartTime && a.StartLap == b.StartLap &&
           std::memcmp(&a.StartTOD, &b.StartTOD, sizeof a.StartTOD) == 0 && a.StartRank == b.StartRank;
}

bool RepeatsLastRefresh(SqlTable& t, const QString& session, const TCompetitorInfo& car, const TStint& updated,
                        int32_t rowStartLap)
{
    const RunningRowRefresh& r = lastRefresh;
    const SqlDatabase& db = t.database();
    return r.table == &t && r.opening == t.columnsId() && r.index == t.currentIndex() &&
           r.connection == db.generation() && r.epoch == db.writeEpoch() && r.rollbacks == db.rollbackCount() &&
           r.changes == db.changeStamp() && db.inWriteTransaction() && r.rowStartLap == rowStartLap &&
           SameValue(r.session, session) && SameValue(r.number, car.Number) &&
           r.transponder == RowTransponder(car, updated) && SameValue(r.className, car.ClassName) &&
           SameStartColumns(r.written, updated);
}

void RememberRefresh(SqlTable& t, const QString& session, const TCompetitorInfo& car, const TStint& updated,
                     int32_t rowStartLap)
{
    RunningRowRefresh& r = lastRefresh;
    const SqlDatabase& db = t.database();
    // A refresh that moves its row to another start lap leaves the row under another key.
    if (updated.StartLap != rowStartLap || !db.inWriteTransaction()) {
        r.table = nullptr;
        return;
    }
    r.table = &t;
    r.opening = t.columnsId();
    r.index = t.currentIndex();
    r.connection = db.generation();
    r.epoch = db.writeEpoch();
    r.rollbacks = db.rollbackCount();
    r.changes = db.changeStamp();
    r.session = session;
    r.number = car.Number;
    r.rowStartLap = rowStartLap;
    r.transponder = RowTransponder(car, updated);
    r.className = car.ClassName;
    r.written = updated;
}

} // namespace

void WriteStartedStintRows(RaceModel& model, const TCompetitorInfo& car, const TStint& opened)
{
    const QString& session = model.CurrentSession.SessionCode;
    lastRefresh.table = nullptr;
    WriteRows(model, "StartStint", [&](SqlTable& t) {
        if (opened.StartLap > 0 &&
            t.locate(QStringLiteral("SessionCode;Number;EndLap"), {session, car.Number, QVariant()})) {
            t.edit();
            t.setField(u"EndLap", opened.StartLap);
            t.setField(u"EndTime", opened.StartTime);
            t.setField(u"EndTOD", opened.StartTOD);
            t.setField(u"EndRank", opened.StartRank);
            t.setField(u"Status", kCompleted);
            t.setField(u"Class", car.ClassName);
            t.post();
            t.first();
        }
        if (!LocateByStartLap(t, session, car, opened.StartLap)) {
            InsertStintRow(t, session, car, opened);
            t.setField(u"Status", kRunningText);
            t.post();
        }
    });
}

void WriteUpdatedStintRow(RaceModel& model, const TCompetitorInfo& car, const TStint& updated, int32_t rowStartLap)
{
    const QString& session = model.CurrentSession.SessionCode;
    WriteRows(model, "UpdateStint", [&](SqlTable& t) {
        if (RepeatsLastRefresh(t, session, car, updated, rowStartLap))
            return;
        lastRefresh.table = nullptr;
        auto setColumns = [&] {
            t.setField(u"TransponderID", RowTransponder(car, updated));
            t.setField(u"Class", car.ClassName);
            SetStartColumns(t, updated);
            t.setField(u"Status", kRunningText);
        };
        if (LocateRunning(t, session, car, rowStartLap)) {
            t.edit();
            setColumns();
            t.post();
            RememberRefresh(t, session, car, updated, rowStartLap);
        } else if (car.TrackStatus == QLatin1String("K")) {
            // After the chequered flag a closed stint is not reopened.
        } else if (LocateByStartLap(t, session, car, rowStartLap)) {
            t.edit();
            setColumns();
            ClearEndColumns(t);
            t.post();
        } else {
            InsertStintRow(t, session, car, updated);
            t.setField(u"Status", kRunningText);
            t.post();
        }
    });
}

void WriteEndedStintRow(RaceModel& model, const TCompetitorInfo& car, const TStint& ended)
{
    const QString& session = model.CurrentSession.SessionCode;
    lastRefresh.table = nullptr;
    WriteRows(model, "EndStint", [&](SqlTable& t) {
        if (LocateRunning(t, session, car, ended.StartLap)) {
            CompleteCurrentRow(t, car, ended);
        } else if (LocateByStartLap(t, session, car, ended.StartLap)) {
            const QVariant rowEndLap = t.field(u"EndLap");
            if (car.Status == QLatin1String("Active") || (!rowEndLap.isNull() && rowEndLap.toLongLong() < ended.EndLap))
                CompleteCurrentRow(t, car, ended);
        } else if (!t.locate(QStringLiteral("SessionCode;Number;StartTime;EndTime"),
                             {session, car.Number, ended.StartTime, ended.EndTime})) {
            InsertStintRow(t, session, car, ended);
            SetEndColumns(t, ended);
            t.setField(u"Status", kCompleted);
            t.post();
        }
    });
}

void SyncStintsTable(RaceModel& model, bool empty)
{
    if (!model.Database || !model.Database->StintsTable)
        return;
    SqlTable& t = *model.Database->StintsTable;
    lastRefresh.table = nullptr;
    if (!t.isOpen())
        t.open();
    const QString& session = model.CurrentSession.SessionCode;
    SqlTransaction transaction(t.database());
    if (empty) {
        // The current session's rows are written anew, one per stint; other sessions' rows stay.
        while (t.locate(QStringLiteral("SessionCode"), {session}))
            t.deleteRow();
        for (const TCompetitorInfo& car : model.CompetitorList) {
            for (const TStint& stint : car.Stints) {
                InsertStintRow(t, session, car, stint);
                t.setField(u"SessionCode", session);
                t.setField(u"Number", car.Number);
                if (stint.EndTime <= 0) {
                    t.setField(u"Status", kRunningText);
                } else {
                    SetEndColumns(t, stint);
                    t.setField(u"Status", kCompleted);
                }
                t.post();
            }
        }
        transaction.commit();
        return;
    }
    for (const TCompetitorInfo& car : model.CompetitorList) {
        for (const TStint& stint : car.Stints) {
            if (LocateByStartLap(t, session, car, stint.StartLap)) {
                t.edit();
                t.setField(u"Class", car.ClassName);
                t.setField(u"TransponderID", car.TransponderID);
                SetStartColumns(t, stint);
            } else {
                InsertStintRow(t, session, car, stint);
            }
            t.setField(u"SessionCode", session);
            t.setField(u"Number", car.Number);
            if (stint.EndTime <= 0) {
                t.setField(u"Status", kRunningText);
            } else {
                SetEndColumns(t, stint);
                t.setField(u"Status", kCompleted);
            }
            t.post();
        }
    }
    transaction.commit();
}

bool DeleteStintRow(RaceModel& model, const QString& number, int32_t startLap, int32_t endLap)
{
    if (!model.Database || !model.Database->StintsTable)
        return false;
    SqlTable& t = *model.Database->StintsTable;
    lastRefresh.table = nullptr;
    if (!t.isOpen())
        t.open();
    if (!t.locate(QStringLiteral("SessionCode;Number;StartLap;EndLap"),
                  {model.CurrentSession.SessionCode, number, startLap, endLap}))
        return false;
    t.deleteRow();
    return true;
}
