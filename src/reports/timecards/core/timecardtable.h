#pragma once

// The table of a time card: one row per lap of each car on the card, and for a one-car card the
// summary rows that compare the car with the session's best theoretical lap and with the leader.
//
// The table is a report table (sessiondb/reporttable.h) named "TimeCard_<pid>_<tag>" with the
// columns P, Car, Class, PIC, Driver, Lap, LapTime, Diff, Gap, Status, Speed, LSP, Team, Engine,
// Flag, one per track section with a length (not "LAP"), ElapsedTime, GapOnTrack, LeaderLap and
// TOD, shown in the order of its index "ElapsedTime". Section columns are those of the track when
// the table is made: a section added later gets a column when the table is made again (Rebuild).
//
// RefreshTimeCard is the card's incremental update: it adds the laps of the listed cars that the
// table does not hold yet (a lap row is known by its car and its elapsed time), from the live race
// model, or with "Include Invalidated Laps" from the session log (rows found again are updated).
// A lap of the model whose values changed after its row was written (a section time that came
// late, an invalidation) is written again in place, so the card holds what a rebuild would.
// Rebuild is the card's rebuild entry: the table made anew and filled from the model. Both run on
// the main thread, the thread that decodes the feed (or with the decoding worker kept out); the
// one write into the model, an elapsed time filled in from the time of day, holds InputLock.
//
// A failure on one car, one lap or one lap's sections is skipped: the rows already written stay.

#include "sessiondb/reporttable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class FeedInput;
class ModelChangeSet;
class RaceModel;
struct SessionDatabase;
struct TCompetitorInfo;
struct TLapTimes;

struct TimeCardOptions
{
    bool ShowAsSpeed = false;            // "Show as Speed": every section with a length as a speed
    bool IncludeInvalidatedLaps = false; // "Include Invalidated Laps": the laps of the session log
    bool ShowAllCars = false;            // "Show All Cars"
    bool IncludeSessionSummary = false;  // "Include Session Summary"
    bool Floating = true;                // the card is a window of its own: its caption follows the cars
};

class TimeCardTable
{
public:
    // All three outlive the card. `tag` is the card's number (negative: a card that builds nothing).
    TimeCardTable(RaceModel& model, SessionDatabase& db, FeedInput& input, int tag);
    ~TimeCardTable();
    TimeCardTable(const TimeCardTable&) = delete;
    TimeCardTable& operator=(const TimeCardTable&) = delete;

    int Tag() const { return tag_; }
    TimeCardOptions Options;
    // The car numbers on the card, each once, in order of first appearance.
    const QStringList& Cars() const { return cars_; }
    // The card's caption as the refreshes leave it.
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption) { caption_ = caption; }
    // The table, made by the first refresh; null before and after DropTable().
    ReportTable* Table() { return table_.get(); }
    // Makes the table when the card has none, without adding rows; true when it was made.
    bool OpenTable();

    // Adds the laps of the cars of the list ("12,34", "12 34"; empty: every car whose number does
    // not start with "P", and Show All Cars becomes checked).
    void RefreshTimeCard(const QString& carList);
    // The Refresh command: all cars with Show All Cars (or no car yet), else each car of the card
    // in turn, with the caption "Time Card for: ... [event-track code at time]".
    void Refresh();
    // The rebuild entry: the table made anew (with the track's sections as they are now) and
    // filled again for the card's cars.
    void Rebuild();
    // Update Car List: the table emptied and the card's cars replaced by the list's.
    void UpdateCarList(const QString& carList);
    // The card was hidden or an option changed: the table is removed.
    void DropTable();
    // The change set of a display tick: a reopened database or a new session rebuilds the card.
    // The cars it names are those whose laps the next refresh looks at again: a card handed
    // every tick's set reads, of a car named in none since it last looked, only the laps added
    // since (a refresh with no set since the last one looks at every lap of its cars).
    void TickChanges(const ModelChangeSet& changes);

    // What the card wrote into its table since the last TakeWrites: the rows written (new ones and
    // ones written again in place), or `all` when the table was made, emptied or dropped since, or
    // when too many rows were written to list (every row is to be read again).
    struct Writes
    {
        bool all = true;
        std::vector<int64_t> rows;
    };
    Writes TakeWrites();

    // The name the card's table gets: "TimeCard_<process id>_<tag>".
    static QString TableBaseName(int tag);

    // A section column of the table with what its values need (timecardtable.cpp).
    struct SectionColumn;

private:
    struct Columns;
    // A lap row on the card: its number, and a fingerprint of the values it was written with.
    struct KnownRow
    {
        int64_t row = -1;
        uint64_t print = 0; // 0: not known (the row is written again at the next refresh)
    };

    // What the card knows of one competitor entry's laps (by competitor index): how many it
    // looked at last, the last pit lap among them, and the change set it had seen by then.
    struct EntryLook
    {
        qsizetype laps = -1; // -1: never looked at
        int lastPit = 0;
        uint64_t tick = 0;
    };

    // Makes the table when the card has none, opens it; reads the lap rows it holds when it was
    // (re)opened.
    void ensureTable();
    void readRowKeys();
    void refreshAllCars();
    // Adds the laps of one car; returns the competitor index of the car's record, or -1.
    int refreshCar(const QString& number);
    int addModelLaps(const QString& number);
    int addSessionLogLaps(const QString& number);
    void fillSections(int entryIndex, const TLapTimes& lap);
    void writeSummaryRows(int car);
    std::vector<SectionColumn> sectionColumns() const;
    QString sessionSuffix() const;

    RaceModel& model_;
    SessionDatabase& db_;
    FeedInput& input_;
    int tag_;
    QStringList cars_;
    QString caption_;
    QString tableName_; // chosen when the table is first made, kept while the card lives
    std::unique_ptr<ReportTable> table_;
    std::unique_ptr<Columns> columns_;
    // The lap rows of the table: per car text, by the bits of their elapsed seconds.
    std::unordered_map<QString, std::unordered_map<uint64_t, KnownRow>> rowKeys_;
    // The change sets handed in: how many, and the entries they named since each was looked at.
    uint64_t ticks_ = 0;
    std::vector<uint8_t> changedEntries_; // by competitor index
    std::vector<EntryLook> looked_;       // by competitor index
    // Forgets what the card knows of the entries' laps: the next refresh looks at every lap.
    void forgetLooks();
    Writes writes_;
    void noteWritten(int64_t row);
    void noteAllWritten();
};

// A race time (time units) in seconds as the card's rows hold it ("ElapsedTime", "TOD").
double TimeCardSeconds(const RaceModel& model, int64_t raw);

// The car numbers of a car-list text: blanks separate like commas, empty entries are skipped.
QStringList TimeCardCarNumbers(const QString& carList);
