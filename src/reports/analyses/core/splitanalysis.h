#pragma once

// The split analysis (F1): the field ranked section by section. For every section of the track
// each car's (or each driver's) best section time, the average of its fastest green-flag times or
// the sections of its best rolling lap, with the section's rank and the gap to a reference, and a
// theoretical lap built from the sections.
//
// The rows go into the report table "FastestSplits" (sessiondb/reporttable.h): the fixed columns
// IDX, Rank, No, Class, Rating, Driver, LapTime, FLapTime, DeltaLap, DeltaFL2OL and Engine, then
// eleven per section of the track (the section's name, Delta<n>, SR<n>, S<n>_Lap,
// S<n>_ElapsedTime, S<n>_TOD, S<n>_T10, S<n>_T05, S<n>_SD, S<n>_Median, S<n>_Mean, with n the
// section's place in the track's list), indexes "Rank", "LapTime" and one per section named like
// it. The value 999999 in a section column: the row has no time there.
//
// Row sources: the view lists (ViewCompetitors, ViewOrder) and their lap records in best-splits,
// Best Rolling Lap and Show by Drivers modes; Average Times takes each car's fastest green-flag
// times of SectionLog; "Use Database (multisession support)" takes every row from the session
// database (which may hold several sessions), and makes in the race model the cars that only the
// database knows. Then the theoretical pass (a lap of the standard sections), the rank pass and the
// section pass (each section's ranks and gaps to the reference of Vs. Optimal, Vs. P1 or Vs. Car #)
// complete the rows. The rows are computed in memory and written in one go.
//
// A refresh runs on the main thread; the one write into the race model (a car made for a number
// the database lists) holds the input lock.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class FeedInput;
class ModelChangeSet;
class RaceModel;
class ReportTable;
class SqlStatement;
struct SessionDatabase;
struct TCompetitorInfo;

// The value of a section column without a time.
constexpr int64_t kNoSplitTime = 999999;

// The options of the window's popup menu that the table reads.
struct SplitAnalysisOptions
{
    bool ShowAll = false;            // "Show All Competitors"
    bool ShowByDrivers = false;      // "Show by Drivers"
    bool ExcludeOtherClasses = true; // "Exclude Other Classes": only the team car's class
    bool VsP1 = false;               // "Vs. P1"
    bool VsCar = false;              // "Vs. Car #"
    bool AverageTimes = false;       // "Average Times"
    bool BestRollingLap = false;     // "Best Rolling Lap"
    bool UseDatabase = false;        // "Use Database (multisession support)"
    bool SortByIndividualSections = false;
    bool Docked = false;      // the window is docked: captions without session and time
    double AverageCount = 0;  // a count of times above 1, a fraction of them up to 1
    QString CompareCarNumber; // the car of "Vs. Car #"
};

// What the window answers for the table; each may be unset.
struct SplitAnalysisServices
{
    // The state of the Classes sub-menu's item of a class (found without regard to case); none:
    // the menu has no item for it.
    std::function<std::optional<bool>(const QString& className)> classItem;
    // A driver's rating ("Driver Classification" of the driver ratings file); unset: none.
    std::function<QString(const QString& driver)> rating;
    // Whether laps of a driver with this rating count: "All" or the rating's item checked (the item
    // is made when missing). Unset: every lap counts.
    std::function<bool(const QString& rating)> ratingShown;
    // The caption changed (progress texts of the database mode among them).
    std::function<void(const QString& caption)> captionChanged;
};

// What one section's times give (fastest first): the section value, the averages of the first 5
// and 10 taken, the sample standard deviation and the median of the times taken.
struct SplitSectionStatistics
{
    int taken = 0;                 // times taken
    int64_t value = kNoSplitTime;  // rounded mean (halves to even); kNoSplitTime without times
    int64_t t05 = 0;               // truncated mean of the first 5, 0 until 5 are taken
    int64_t t10 = 0;               // the same of the first 10
    std::optional<int64_t> sd;     // truncated, divisor taken - 1; with two or more times
    std::optional<int64_t> median; // truncated; the mean of the middle two for an even count
};

// Takes the times of one section, fastest first, as Average Times does: with `averageCount` up to
// 1 the rows up to the first whose 1-based number exceeds that fraction of all rows, above 1 that
// many; without `averageTimes` every time given (the callers give one).
SplitSectionStatistics TakeSplitTimes(std::span<const int64_t> fastestFirst, bool averageTimes, double averageCount);

// The whole number a count or fraction shows as: Round(count × 100) for a fraction, Round(count)
// otherwise (halves to the even number).
int64_t SplitAverageNumber(double averageCount);

// The window caption. `opening`: the caption at the start of a refresh (Average Times then shows
// "F1 - Average Best" alone when docked or before any time elapsed).
QString SplitAnalysisCaption(const SplitAnalysisOptions& options, bool opening, const QString& sessionCode,
                             double elapsedSeconds, int timeDigits = 3);

// The rank column's title of a section: "R" and the 2nd and 3rd characters of its name.
QString SplitRankTitle(const QString& sectionName);

enum class SplitRefresh {
    Rebuild, // "Refresh": the table made anew (new sections get columns, the titles are written)
    Refill,  // the table emptied and filled again
};

class SplitAnalysisTable
{
public:
    // All three outlive the table.
    SplitAnalysisTable(RaceModel& model, SessionDatabase& db, FeedInput& input);
    ~SplitAnalysisTable();
    SplitAnalysisTable(const SplitAnalysisTable&) = delete;
    SplitAnalysisTable& operator=(const SplitAnalysisTable&) = delete;

    SplitAnalysisOptions Options;
    SplitAnalysisServices Services;

    // One refresh. A table without rows while Show All Competitors is off turns it on and runs
    // once more (ShowAllTurnedOn() tells the window). Failures of the database are caught: the
    // caption tells and the rows written so far stay.
    void Refresh(SplitRefresh reason);

    // The table (null until the first refresh made it, and after a failed creation).
    ReportTable* Table() const;
    // The grid's title row as the last creation of the table wrote it (column 0 empty), with
    // "Delta %" in place of "Delta" while the model's DeltaPercentage is on.
    const QStringList& Titles() const { return titles_; }
    int FirstSectionColumn() const { return 8; }
    int SectionColumnCount() const { return sectionColumnCount_; }
    const QString& Caption() const { return caption_; }
    // The last refresh turned Show All Competitors on.
    bool ShowAllTurnedOn() const { return showAllTurnedOn_; }
    // The section columns of the table: per place in the track's list, the section's name, or
    // empty when the section has no column.
    const QStringList& SectionColumns() const { return sectionColumns_; }

    // Whether a tick's change set asks for a refill: laps or sections of a car the table lists (or
    // would list once it has laps), an entry change of any car, any session-wide kind.
    bool NeedsRefill(const ModelChangeSet& changes) const;

    // The rows of the table as texts, in the table's current order ("|" between the values, "-"
    // for an empty one): what the tests compare.
    QStringList RowTexts() const;

    struct Row;

private:
    struct Section; // a section column: its place, name and table column
    void refreshOnce(SplitRefresh reason);
    bool makeTable(bool drop);
    void writeTitles();
    void applyDeltaPercent();
    void setCaption(const QString& caption);

    // Whether a car enters (the skip rules).
    bool carEnters(const TCompetitorInfo& car, bool laps) const;
    bool classItemUnchecked(const QString& className) const;
    QString referenceClass() const;
    void memoryRows(std::vector<Row>& rows);
    void carRow(const TCompetitorInfo& car, std::vector<Row>& rows);
    void driverRows(const TCompetitorInfo& car, std::vector<Row>& rows);
    void databaseRows(std::vector<Row>& rows);
    // Fills the section's values of a row from the times of a statement (fastest first).
    void statistics(SqlStatement& query, size_t section, Row& row, bool database);
    void theoreticalPass(std::vector<Row>& rows) const;
    void rankPass(std::vector<Row>& rows) const;
    void sectionPass(std::vector<Row>& rows) const;
    void writeRows(const std::vector<Row>& rows);
    // The index in ViewCompetitors of the car with this number; -1 when none.
    int viewIndexOf(const QString& number) const;

    RaceModel& model_;
    SessionDatabase& db_;
    FeedInput& input_;
    std::unique_ptr<ReportTable> table_;
    std::vector<Section> sections_; // of the table as made
    QStringList sectionColumns_;
    QStringList titles_;
    int sectionColumnCount_ = 6;
    QString caption_;
    bool showAllTurnedOn_ = false;
    int referenceIndex_ = -1;  // ViewCompetitors index of P1 or the class leader
    int compareCarIndex_ = -1; // ViewCompetitors index of CompareCarNumber
    int64_t countedRows_ = 0;  // rows under the class scope after the last fill
};
