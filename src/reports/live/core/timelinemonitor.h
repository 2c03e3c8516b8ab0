#pragma once

// One monitor of the time-line audit: the crossings of one timing line by every car, in order of
// elapsed time, with the time of day, the section time of the section that ends at the line, the
// car, the lap, the line, the time since the crossing before it and the flag.
//
// The rows live in a report table of the session connection under a generated name
// ("<pid>_LineAudit_<n>"): the line's name, which comes from the feed or from a typed answer, is
// data and never part of SQL text. A refresh reads what arrived since the last look from the race
// model's crossing history (from LastIndex on; the crossing at LastIndex is visited again so the
// first new one has its delta; a late crossing filed before it makes the monitor read its line
// again) and the section times of the new crossings from SectionLog through
// one prepared statement with bound values (served by SectionLog's CarLap index). Crossings with
// the track status "U" are skipped (the next delta is still measured from them), and one car at
// one elapsed time is stored once. Main thread only.

#include "sessiondb/reporttable.h"

#include <QSet>
#include <QString>

#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class RaceModel;
class SqlDatabase;

class TimeLineMonitor
{
public:
    // The table's columns, in order.
    enum Column { TOD, ElapsedTime, SectionTime, Car, Lap, Line, Delta, Flag };
    static const QStringList& Columns();

    TimeLineMonitor(SqlDatabase& db, int tag);
    ~TimeLineMonitor();
    TimeLineMonitor(const TimeLineMonitor&) = delete;
    TimeLineMonitor& operator=(const TimeLineMonitor&) = delete;

    // "Tn" while no line is chosen.
    QString TimeLine = QStringLiteral("Tn");
    // The section whose time each row shows.
    QString Section;
    // The index, in the line's crossing list, of the last crossing visited.
    int LastIndex = 0;

    // Points the monitor at a line: the table emptied, reading from the first crossing again.
    // The section is the first of the track ending at the line whose name begins with "L"; on the
    // monitor's first line (or while no crossing is known) one beginning with "S" takes its place.
    void Choose(const RaceModel& model, const QString& line);
    // Empties the table and reads the line from its first crossing again.
    void Restart();
    // The session connection was opened again: the table's handle is let go (the next use makes the
    // table on the new connection). A Restart then reads the line into it again.
    void Release();
    // Appends the crossings of the line that arrived since the last look; the number of rows
    // added. A line the track does not know, or without a crossing list yet, adds nothing.
    // Throws SqlError when the table cannot be written; LastIndex then stays where it was.
    int Refresh(const RaceModel& model, SqlDatabase& session);

    ReportTable& Table() { return *table_; }
    // Rows shown only of this car ("Team Car Only"); empty: every row.
    void SetCarFilter(const QString& car);

private:
    std::unique_ptr<ReportTable> table_;
    bool chosenBefore_ = false;
    bool deltaKnown_ = false;
    // The crossing at LastIndex when it was visited.
    int64_t lastElapsed_ = 0;
    uint32_t lastCar_ = 0;
    QSet<std::pair<QString, qint64>> stored_;
};

// The monitor table's base name for a tag.
QString TimeLineMonitorTableName(int tag);

// A monitor cell's text: TOD, ElapsedTime, SectionTime and Delta (time units) as short clock texts
// with three decimals; the other fields as stored.
QString TimeLineAuditCellText(const QString& field, const QVariant& value, int timeDivisor);
// A monitor cell's colours (0x00BBGGRR; nullopt keeps the grid's): the rows of the selected car
// in the team-car colour; the Flag cell lime for "G…", black for "K…", red for "R…", yellow for
// "Y…"; the Line cell red for a pit line ("P…").
std::optional<uint32_t> TimeLineAuditCellColour(const QString& field, const QString& text, bool selectedCar,
                                                uint32_t teamCarColour);
// Times stand right, every other cell centred.
bool TimeLineAuditRightAligned(const QString& field);
