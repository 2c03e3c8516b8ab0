#pragma once

// The shared state of one session restore and the row readers of its phases 2 and 3 (used by
// sessionrestore.cpp only).

#include "model/racemodel.h"
#include "sessiondb/sessionrestore.h"
#include "sessiondb/sqlite.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

struct SessionDatabase;

// The line break of the restore's progress texts.
inline const QString kRestoreLineBreak = QStringLiteral("\r\n");

// Column positions of a prepared SELECT, found by name without regard to case; -1 when absent.
class RowColumns
{
public:
    explicit RowColumns(const SqlStatement& query);
    int operator[](const char* name) const { return positions_.value(QString::fromLatin1(name).toLower(), -1); }

private:
    QHash<QString, int> positions_;
};

// Readers of one column into a field: each leaves the field as it is when the column is absent
// (-1) or null, and returns whether it wrote.
bool ReadText(const SqlStatement& q, int column, QString& field);
bool ReadText(const SqlStatement& q, int column, InternedText& field);
bool ReadInt(const SqlStatement& q, int column, int32_t& field);
bool ReadInt64(const SqlStatement& q, int column, int64_t& field);
bool ReadDouble(const SqlStatement& q, int column, double& field);
// The gap text of the laps and time columns of a row ("<laps> L" in a race when laps behind, else
// the seconds; none for a time of 0); leaves `text` as it is when the row holds neither.
void ReadGapText(const RaceModel& model, const SqlStatement& q, int lapsColumn, int timeColumn, QString& text);
// A table name for SQL text, quoted (names come from the program's table handles).
inline QByteArray TableName(const QString& name)
{
    return QuoteSqlName(name).toUtf8();
}

inline bool HasValue(const SqlStatement& q, int column)
{
    return column >= 0 && !q.isNull(column);
}

// The fast lap and its time as one lap row holds them.
struct FastLapOfRow
{
    int32_t Lap = 0;
    int64_t Time = 0;
};

// A car's pit stops as its result row holds them; a column without a value is not set.
struct StoredPitStops
{
    std::optional<int64_t> PitStops;
    std::optional<int64_t> LastPitLap;
};

struct RestoreContext
{
    using Clock = std::chrono::steady_clock;

    RestoreContext(RaceModel& m, SqlDatabase& d, RestoreProgressSink* p) : Model(m), Db(d), Progress(p) {}

    RaceModel& Model;
    SqlDatabase& Db;
    RestoreProgressSink* Progress;
    bool HideProgressForm = false;
    Clock::time_point RestoreStartedAt = Clock::now();
    Clock::time_point PhaseStartedAt = RestoreStartedAt;
    double PercentDone = 0;
    int32_t LapsDone = 0;
    int32_t LapTotal = 0;
    QString ProgressText;
    QString DisplayName; // the database's file name without folder and extension, "_" as blanks
    // Table names of the program's table handles.
    QString SessionLogName;
    QString SectionLogName;
    QString CrossingLogName;
    RestoreResult Result;
    // The stops of each car whose result row holds them (by competitor index).
    QHash<int32_t, StoredPitStops> PitStopsOfResultRows;
    // The fast lap and time that the message of the lap before each car's last completed lap named
    // (by competitor index): the car's bests when it crossed the line that ended its last lap.
    QHash<int32_t, FastLapOfRow> FastLapsBeforeLastLap;

    double SecondsSince(Clock::time_point t) const;
    QString PercentText() const;
};

// Shows ProgressText in the progress sink (a status-bar panel on one line).
void ShowRestoreProgress(RestoreContext& context);

// Phase 2 for one car: its lap rows, best and worst position, non-tow best lap and overall best.
void RestoreLapTimes(RestoreContext& context, int32_t competitor);
// Phase 3 for one car: the section and crossing rows of laps 0 to its completed Laps, with progress.
void RestoreSectionTimes(RestoreContext& context, int32_t competitor);
// The section and crossing rows of one lap, with pit stops and personal, session and class bests.
void RestoreLapSections(RestoreContext& context, int32_t competitor, int32_t lap);

// Counts a row whose lap number is outside 0 .. kMaxRestoredLap; true when `lap` is inside.
bool AcceptRestoredLap(RestoreContext& context, int64_t lap);

// Phase 1 rows of one car (restorecompetitors.cpp): the entry row `q` of Competitors, the car's
// result row of Session and its stints of this session.
void RestoreEntryRow(RestoreContext& context, int32_t competitor, const SqlStatement& q, const RowColumns& cols);
void RestoreResultRow(RestoreContext& context, int32_t competitor, const QString& sessionTable);
void RestoreStints(RestoreContext& context, int32_t competitor, const QString& stintsTable);
