/*
 * Stores timing line crossings in the LineCrossingLog table, ranks cars from them and corrects
 * their flags. The live path runs from InsertLineCrossingRow to WriteLineCrossingRow, which
 * appends one row by column number and reports failure as false. SaveLineCrossings walks the laps
 * held in the model and edits or inserts by key, using column names; both paths share
 * SetCrossingColumns. FindLinePlace and StampCrossingLogFlags bypass the table handle's edit state
 * and run cached SQL on the connection, and FindLinePlace ranks by the QTimeToLine that the live
 * path writes.
 */
#include "sessiondb/linecrossinglog.h"

#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/progresscaption.h"

#include <array>

namespace {

// The handle may be closed: the callers differ in whether they skip, open or ignore a closed
// table.
SqlTable* LineCrossingLog(const SessionDatabase* db)
{
    return db ? db->LineCrossingLogTable.get() : nullptr;
}

// The columns the rows set, by number (looked up once per opening of the table).
enum CrossingColumn {
    SessionCodeColumn,
    NumberColumn,
    TransponderColumn,
    TimeLineColumn,
    ElapsedTimeColumn,
    TodColumn,
    TrackStatusColumn,
    CrossingStatusColumn,
    DriverColumn,
    LapColumn,
    LeaderLapColumn,
    SourceColumn,
    OvertakeEventColumn,
    GapOnTrackColumn,
    PriorCarColumn,
    OvertakeRemainColumn,
    TimeToLineColumn,
    QTimeToLineColumn,
    TimeStampColumn,
    CrossingColumnCount
};
using CrossingColumns = std::array<int, CrossingColumnCount>;
// Position ties each name to its CrossingColumn value. A new column must be added at the same
// place in both lists; a shift would write values into the wrong columns.
const std::array<QStringView, CrossingColumnCount> CrossingColumnNames = {
    u"SessionCode",    u"Number",    u"TransponderID", u"TimeLine",    u"ElapsedTime", u"TOD",      u"TrackStatus",
    u"CrossingStatus", u"Driver",    u"Lap",           u"LeaderLap",   u"Source",      u"OT_Event", u"GapOnTrack",
    u"PriorCar",       u"OT_Remain", u"TimeToLine",    u"QTimeToLine", u"TimeStamp"};

const CrossingColumns& ColumnsOf(const SqlTable& t)
{
    // One cache per thread, so threads do not share the looked-up numbers.
    thread_local SqlColumnNumbers<CrossingColumnCount> numbers(CrossingColumnNames);
    return numbers.of(t);
}

// The columns the decoder's row and SaveLineCrossings have in common, by number or by name.
template <class Column>
void SetCrossingColumns(SqlTable& t, const std::array<Column, CrossingColumnCount>& c, const QString& session,
                        const TCompetitorInfo& car, const TCrossingInfo& crossing, const QString& driver, int32_t lap,
                        int32_t leaderLap, int32_t transponder)
{
    // The index type is a template parameter: column numbers for the frequent live insert, names
    // for the bulk save. Driver, lap, leader lap and transponder come as arguments because the two
    // callers take some of them from different places.
    t.setField(c[SessionCodeColumn], session);
    t.setField(c[NumberColumn], car.Number);
    t.setField(c[TransponderColumn], transponder);
    t.setField(c[TimeLineColumn], crossing.TimeLine.text());
    t.setField(c[ElapsedTimeColumn], static_cast<qlonglong>(crossing.ElapsedTime));
    t.setField(c[TodColumn], static_cast<qlonglong>(crossing.TimeOfDay));
    t.setField(c[TrackStatusColumn], crossing.TrackStatus.text());
    t.setField(c[CrossingStatusColumn], crossing.CrossingStatus.text());
    t.setField(c[DriverColumn], driver);
    t.setField(c[LapColumn], lap);
    t.setField(c[LeaderLapColumn], leaderLap);
}

QString SaveCaption(const QString& number, qsizetype done, qsizetype count)
{
    return CarProgressCaption(QStringLiteral("Saving Line Crossings"), number, done, count);
}

} // namespace

// Returns false without writing when logging is off or the table is missing or closed; unlike
// SaveLineCrossings, it does not open the table.
bool InsertLineCrossingRow(RaceModel& model, const TCompetitorInfo& car, const TCrossingInfo& crossing,
                           int32_t leaderLap, double timeStamp)
{
    SqlTable* table = LineCrossingLog(model.Database);
    if (!model.DatabaseLoggingEnabled || !table || !table->isOpen())
        return false;
    LineCrossingRowValues row;
    row.SessionCode = model.CurrentSession.SessionCode;
    row.TransponderID = car.TransponderID;
    row.LeaderLap = leaderLap;
    row.OvertakeEvent = car.PushToPassSeconds;
    return WriteLineCrossingRow(*table, car, crossing, row, timeStamp);
}

bool WriteLineCrossingRow(SqlTable& t, const TCompetitorInfo& car, const TCrossingInfo& crossing,
                          const LineCrossingRowValues& row, double timeStamp)
{
    try {
        const CrossingColumns& c = ColumnsOf(t);
        // Inserts without looking for an existing row with the same key.
        t.insert();
        SetCrossingColumns(t, c, row.SessionCode, car, crossing, car.DriverName, crossing.Lap, row.LeaderLap,
                           row.TransponderID);
        t.setField(c[SourceColumn], crossing.Source.text());
        t.setField(c[OvertakeEventColumn], row.OvertakeEvent);
        // The gap and the car ahead come from the car's current state, so this must run while that
        // state still belongs to this crossing.
        t.setField(c[GapOnTrackColumn], car.GapOnTrack);
        t.setField(c[PriorCarColumn], car.PriorCar);
        t.setField(c[OvertakeRemainColumn], crossing.PushToPass);
        t.setField(c[TimeToLineColumn], static_cast<qlonglong>(car.LapElapsed));
        // Time over the qualifying laps so far plus the running lap: a total of 65000 and 30000
        // into the lap give 95000. FindLinePlace sorts by this column.
        t.setField(c[QTimeToLineColumn], static_cast<qlonglong>(car.QualifyingTotal + car.LapElapsed));
        t.setField(c[TimeStampColumn], timeStamp);
        t.post();
        return true;
    } catch (const std::exception&) {
        // Drops the unposted row so the next crossing starts from a clean insert; a failed row
        // costs only itself.
        t.cancel();
        return false;
    }
}

// Tests the connection, not the table handle: the callers need just the table name for their own
// SQL.
const SqlTable* OpenLineCrossingLog(const SessionDatabase* db)
{
    const SqlTable* table = LineCrossingLog(db);
    return table && db->Session.isOpen() ? table : nullptr;
}

void SaveLineCrossings(RaceModel& model, const SaveProgress& progress)
{
    SqlTable* table = LineCrossingLog(model.Database);
    if (!table)
        return;
    SqlTable& t = *table;
    // Opening here can throw, and so can the writes below; unlike the live path, errors go to the
    // caller.
    if (!t.isOpen())
        t.open();
    // Keyed by the session too: the same car can cross the same line at the same elapsed time in
    // another session the database holds.
    const QString key = QStringLiteral("SessionCode;Number;TimeLine;ElapsedTime");
    const QString& session = model.CurrentSession.SessionCode;
    const ArrayOfCompetitors& cars = model.CompetitorList;
    SqlBatch batch(t.database());
    for (qsizetype i = 0; i < cars.size(); ++i) {
        const TCompetitorInfo& car = cars.at(i);
        if (progress)
            progress(SaveCaption(car.Number, i, cars.size()));
        // A car without laps gives -1, and the loop does not run.
        const qsizetype lastLap = car.LapTimes.size() - 1;
        for (qsizetype j = 0; j <= lastLap; ++j) {
            const TLapTimes& lap = car.LapTimes.at(j);
            int32_t lapNumber = lap.Lap;
            // A lap without a number takes its slot, except the last, which takes the car's
            // current lap. With five slots, an unnumbered slot 3 becomes lap 3, while slot 4
            // becomes CurrentLapIndex.
            if (lapNumber == 0)
                lapNumber = j == lastLap ? car.CurrentLapIndex : static_cast<int32_t>(j);
            for (const TCrossingInfo& crossing : lap.Crossings) {
                // The line is part of the key, so a crossing without one cannot be told apart from
                // others.
                if (crossing.TimeLine.isEmpty())
                    continue;
                // A second save edits the rows of the first instead of doubling them. Columns not
                // set below, such as Source and QTimeToLine, keep what an edited row holds.
                t.EditOrInsert(key,
                               {session, car.Number, crossing.TimeLine, static_cast<qlonglong>(crossing.ElapsedTime)});
                const auto& c = CrossingColumnNames;
                SetCrossingColumns(t, c, session, car, crossing, lap.DriverName, lapNumber, lap.LeaderLap,
                                   car.TransponderID);
                // Taken from the crossing itself, since by now the car's own fields describe a
                // later moment.
                t.setField(c[GapOnTrackColumn], static_cast<qlonglong>(crossing.GapOnTrack));
                t.setField(c[PriorCarColumn], crossing.PriorCar.text());
                t.post();
            }
        }
    }
    batch.commit();
}

// Gives the car's place among the rows of one line, lap and flag, or -1 when it has no such row or
// the query fails. An empty session ranks the rows of all sessions together.
int32_t FindLinePlace(SessionDatabase* db, const QString& session, const QString& line, int32_t lap,
                      const QString& trackStatus, const QString& number)
{
    const SqlTable* table = OpenLineCrossingLog(db);
    if (!table)
        return -1;
    // Reduced to one letter, with "G" for an empty flag: "Yellow" looks for "Y".
    const QString flag = trackStatus.isEmpty() ? QStringLiteral("G") : trackStatus.left(1);
    // The inner query numbers all cars before the outer one picks the car; filtering by Number
    // inside would always give 1. Equal times rank by rowid. With B at 94000 and A at 95000 and
    // 96000, A holds places 2 and 3, and LIMIT 1 returns 2.
    try {
        // The table name is the handle's own; every value is a bound parameter.
        const QByteArray sql =
            "SELECT place FROM (SELECT Number, row_number() OVER (ORDER BY QTimeToLine, rowid) AS place FROM " +
            QuoteSqlName(table->tableName()).toUtf8() +
            " WHERE (?5='' OR SessionCode=?5) AND TimeLine=?1 AND Lap=?2 AND TrackStatus=?3) WHERE Number=?4"
            " ORDER BY place LIMIT 1";
        SqlStatement& q = db->Session.cached(sql);
        q.bindText(1, line);
        q.bindInt64(2, lap);
        q.bindText(3, flag);
        q.bindText(4, number);
        q.bindText(5, session);
        const int32_t place = q.step() ? static_cast<int32_t>(q.int64(0)) : -1;
        // The cached statement outlives this call; without the reset it could keep a read open on
        // the database.
        q.reset();
        return place;
    } catch (const SqlError&) {
        return -1;
    }
}

// Ranges are half-open: with 0 to 60000 and 60000 to 90000, a crossing at 60000 takes the second
// flag. Where ranges overlap, the later one in the list wins. An empty session stamps the rows of
// every session.
void StampCrossingLogFlags(SessionDatabase* db, const QString& session, const std::vector<CrossingLogFlagRange>& ranges)
{
    const SqlTable* table = OpenLineCrossingLog(db);
    if (!table || ranges.empty())
        return;
    // The table name is the handle's own; the flags and times are bound parameters. The range test
    // on ElapsedTime lets each statement walk only its part of the ElapsedTime index.
    const QByteArray sql = "UPDATE " + QuoteSqlName(table->tableName()).toUtf8() +
                           " SET TrackStatus=?1 WHERE ElapsedTime>=?2 AND ElapsedTime<?3 AND ElapsedTime>0"
                           " AND TrackStatus IS NOT ?1 AND (?4='' OR SessionCode=?4)";
    // IS NOT in the statement also counts a NULL flag as different, where <> would pass over it,
    // and rows already right are not rewritten.
    SqlTransaction transaction(db->Session);
    for (const CrossingLogFlagRange& range : ranges) {
        // An empty flag would erase what the rows hold, and an empty or reversed range matches
        // nothing.
        if (range.flag.isEmpty() || range.to <= range.from)
            continue;
        SqlStatement& update = db->Session.cached(sql);
        update.bindText(1, range.flag);
        update.bindInt64(2, range.from);
        update.bindInt64(3, range.to);
        update.bindText(4, session);
        update.execute();
    }
    // Reached only when every update succeeded, so the ranges take effect together.
    transaction.commit();
}
