#pragma once

// The table of a timing window (the "F7 - Scoreboard" window): one row per listed car with every
// value the window's columns can show, computed from the race model's view lists, and the text of
// any of its cells.
//
// The table is a report table (sessiondb/reporttable.h) named "<pid>_Scoreboard_<tag>", the tag
// being the window's number, with the fields of ScoreboardField (IDX, CK, P, Nr, ResultID, ...,
// NTFSpeed) and the indexes "P" and "FastTime". A car's row is found by its key: number, transponder
// and qualifying id when it has a qualifying id, the number alone in the sessions "IQ03" and "IQ04",
// else number and transponder. Rows are never deleted one by one: the row of a car that is no
// longer listed keeps its last values until the table is emptied, which only the rebuild entry does.
//
// Refresh() is the display tick's update: it writes the rows of the cars the change set names and
// of the cars whose values follow them (the car behind on the order or on track, every car when the
// leader, the reference lap, the team car or the session clock changed), and only the rows whose
// values differ from what is stored. The rebuild entry (Rebuild(), and Refresh() when RebuildPending
// is set, the table is new or gone, or the set holds a reset, a replaced view or a reopened
// database) empties the table and writes every listed car again. Both run on the main thread and
// read the view lists without locks. A table that cannot be made is tried once more; a second
// failure throws SqlError (the caller reports it).

#include "grids/core/resultrenderer.h"
#include "model/laprecords.h"
#include "sessiondb/reporttable.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ModelChangeSet;
class RaceModel;
class ResultRowBuilder;
class ResultsGrid;
struct SessionDatabase;
struct TCompetitorInfo;

// The fields of the table, in table order.
enum class ScoreboardField : uint8_t {
    IDX,
    CK,
    P,
    Nr,
    ResultID,
    QualID,
    Name,
    FastTime,
    Gap,
    GapSPD, // "Gap SPD"
    FL,
    ElapsedTime,
    Laps,
    LapTime,
    FastLapDiff, // "± FLT"
    PTS,
    PTime,
    PracticeDiff, // "± PT"
    Gap2Us,
    Diff,
    DiffSPD, // "Diff SPD"
    CLASS,
    Status,
    PIC,
    STINT,
    LSP,
    Pits,
    BestSpeed,
    LastSpeed,
    Pace,
    Make,
    Sponsor,
    Average,
    OR,
    LapsDown,
    BestTime,
    St,
    Led,
    LPit,
    OutingLaps,
    MSP,
    ThisPit,
    LastPit,
    MaxL,
    L2G,
    RollAvg,
    GapOnTrack,
    GapToNext,
    Optimal,
    Proj,  // "Proj."
    PPlus, // "P+"
    LLR,
    Imp,
    CLSDiff,
    CLSGap,
    Chassis,
    TireSupplier,
    Team,
    Engine,
    BP,
    WP,
    TowFL,
    TowLL,
    NTR,
    NTFLap,
    NTFTime,
    NTFSpeed,
    Count
};
inline constexpr int kScoreboardFields = int(ScoreboardField::Count);

// The field's name in the table ("IDX" ... "NTFSpeed").
QString ScoreboardFieldName(ScoreboardField field);
// The field a column code reads (letter case ignored; "LD" reads "LapsDown"); -1 when the code
// names no field.
int ScoreboardFieldOf(const QString& code);
// The codes the column chooser offers: every field name in table order, then "POS" and "LD".
QStringList ScoreboardChooserCodes();
// The lap-time sentinel of the table: a time that is not there.
inline constexpr int64_t kScoreboardNoTime = 3599999;

// The window's options the refresh reads.
struct ScoreboardOptions
{
    bool ShowAll = true;              // "Show All Cars"; an empty table with it unchecked checks it
    bool ExcludeOtherClasses = false; // "Exclude Other Classes": "P" holds the class position
    bool AutoDisplayMode = false;     // "Auto Display Mode": the table is ordered by "P"
    // Whether cars of the class are listed: false when the window's Classes sub-menu has an
    // unchecked item of that class (unset: every class). Asked only when the session has at least
    // two classes.
    std::function<bool(const QString& className)> classShown;
};

// What the cell texts read beyond the row.
struct ScoreboardTextOptions
{
    bool ShowAsSpeed = false; // the window's "ShowAsSpeed": "Proj." and "Optimal" as speeds
    // The inputs of the results grid's cells, for the codes that name no field.
    ResultRenderOptions Render;
};

class ScoreboardTable
{
public:
    // The model and the database outlive the table; `tag` is the window's number.
    ScoreboardTable(RaceModel& model, SessionDatabase& db, int tag);
    ~ScoreboardTable();
    ScoreboardTable(const ScoreboardTable&) = delete;
    ScoreboardTable& operator=(const ScoreboardTable&) = delete;

    ScoreboardOptions Options;
    // Asks the next Refresh() for the rebuild entry (a session or track change, a settings change).
    bool RebuildPending = false;
    // Told after the table was made or emptied (the window reloads its columns and shows its flag
    // picture again); unset: nothing.
    std::function<void()> tableEmptied;
    // Told when a refresh found the table empty with "Show All Cars" unchecked and checked it.
    std::function<void()> showAllChecked;

    // The display tick's update for what the drains changed (see above).
    void Refresh(const ModelChangeSet& changes);
    // The rebuild entry: the table emptied (made when missing) and every listed car written again.
    void Rebuild();
    // The session database was opened again: the table went with the old connection; the next
    // refresh makes it again and rebuilds.
    void DatabaseReopened();

    // "<pid>_Scoreboard_<tag>".
    static QString TableName(int tag);
    // The table; null before the first refresh.
    ReportTable* Table() { return table_.get(); }
    // The window's sort text: "P" under "Auto Display Mode" (the sort commands set others).
    QString SortFields;
    // Orders the rows by `fields` (a field name, optionally " DESC"), then by `previous` (the same
    // form; left out when it names no field). Only the table's own field names are taken, since
    // the titles come from editable field files. False, with the order and SortFields as they
    // were, when `fields` names no field or the index cannot be made.
    bool SortBy(const QString& fields, const QString& previous);
    // The lap that oval practice speed differences are taken against, as of the last refresh.
    const TLapTimes& ReferenceLap() const { return reference_; }
    // The number of the listed car with the greatest positive elapsed time in the last refresh.
    const QString& LongestRunningCar() const { return longestRunningCar_; }

    // The competitor of a row (index into ViewCompetitors) by its "Nr" without the blanks around
    // it; -1 when the number is empty or no viewed car has it.
    int RowCompetitor(const QVariantList& row) const;
    // The text of the cell of column code `code` for a row (its values in table order, as
    // ReportTable::readRows gives them) whose competitor is `competitor` (-1: none). A code that
    // names no field is shown as the results grid shows it for that car; empty without a car or
    // when the results grid does not know the code either.
    QString CellText(const QString& code, const QVariantList& row, int competitor,
                     const ScoreboardTextOptions& options) const;

    // The rows as texts, "|" between the values (IDX left out), ordered by key: what a test compares.
    QStringList RowTexts();

private:
    struct References;
    struct StoredRow
    {
        int64_t rowId = -1;
        QVariantList values; // every field after IDX
    };

    void makeTable();
    void run(const ModelChangeSet* changes);
    References references();
    bool listed(const TCompetitorInfo& car) const;
    std::vector<char> carsToWrite(const ModelChangeSet& changes, const References& refs) const;
    int findStored(const QString& number, int32_t transponder, int32_t qualId) const;
    void computeRow(int competitor, const References& refs, QVariantList& values) const;

    RaceModel& model_;
    SessionDatabase& db_;
    int tag_;
    std::unique_ptr<ReportTable> table_;
    std::vector<StoredRow> stored_;             // the table's rows as written, in row order
    QHash<QString, std::vector<int>> byNumber_; // padded number -> places in stored_
    TLapTimes reference_;
    QString longestRunningCar_;
    // What the rows of every car depend on, as of the last refresh: a change writes every row.
    QVariantList lastDependencies_;
    // The results grid's cells of the codes that name no field: a one-column grid and its row
    // builder per code, so the code is resolved once.
    struct ResultCellSource;
    mutable QHash<QString, std::shared_ptr<ResultCellSource>> resultCells_;
};
