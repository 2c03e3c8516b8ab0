#include "reports/analyses/core/laptimeanalysis.h"

#include "grids/core/resultsgrid.h"
#include "model/classpositions.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "model/trackrecords.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/gaptext.h"
#include "shared/numberformat.h"
#include "shared/timetext.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

// The time a lap without one takes (a section not crossed, a section time below 1).
constexpr int64_t kLapTimeNone = 3599999;
// The best section time of a car that counted no lap.
constexpr int64_t kLapTimeNoBest = 2147483647;
constexpr double kLapTimeKmPerMile = 1.609344;

// Rounds to the nearest integer, an exact half to the even one.
int64_t LapTimeRound(double value)
{
    return int64_t(std::nearbyint(value));
}

// The lap (or section) of a car as the computation reads it.
struct LapTimeEntry
{
    int32_t lap = 0;      // the record's own lap number
    int64_t time = 0;     // the lap's (or the section's) time
    int64_t elapsed = 0;  // the lap's elapsed time
    bool untimed = false; // no time: a placeholder that is never valid
    bool pit = false;     // Status "P"
    bool invalidated = false;
    QChar status;        // first letter of Status (null when empty)
    QChar track;         // first letter of the track status (null when empty)
    bool yellow = false; // track status "Y"
    bool red = false;    // track status "R"
    int32_t minimumGap = 0;
    int32_t minGapOnStraights = 0;
};

// Whether a lap's status marks it invalidated; a status of another length (nearly every lap's) is
// answered without the case-blind comparison.
bool LapTimeInvalidated(const QString& status)
{
    return status.size() == qsizetype(sizeof("INVALIDATED") - 1) && IsInvalidatedLapStatus(status);
}

QChar LapTimeLetter(const QString& text)
{
    return text.isEmpty() ? QChar() : text.front();
}

// The column titles of the "RANK" row: "RANK", 1, 2, ...
QStringList LapTimeRankTitles(int columns)
{
    QStringList titles{QStringLiteral("RANK")};
    for (int c = 1; c < columns; ++c)
        titles << QString::number(c);
    return titles;
}

} // namespace

struct LapTimeAnalysis::CarFigures
{
    QString number;
    QString name;
    int64_t best = 0;
    int64_t nonTow = 0;
    int64_t greenSum = 0;
    int64_t yellowSum = 0;
    int32_t greenCount = 0;
    int32_t yellowCount = 0;
    int64_t average = 0;
    std::optional<int64_t> averageTop;
};

// What every column of a computation depends on beside its car: when any of it differs from the
// last computation, every column is computed again.
struct LapTimeAnalysis::Shared
{
    LapTimeOptions options;
    ViewSource view = ViewSource::None;
    const ArrayOfCompetitors* list = nullptr;
    int carNumberRow = 0;
    int firstLapRow = 0;
    int selectedSection = -1;
    bool bySection = false;
    bool oval = false;
    double lapLength = 0;
    int64_t divisor = 1;
    int64_t validBelow = 0;
    int64_t maxLapTime = 0;
    int64_t towThreshold = 0;
    int64_t rowLength = 0; // of the time layout; 0 in the others, which it does not shape
    int digits = 0;
    bool metric = false;
    int32_t qualifyingLaps = 0;
    int32_t minimumStintLaps = 0;

    bool operator==(const Shared&) const = default;
};

// One car's column as the last computation made it, and what of the car it was made from.
struct LapTimeAnalysis::CarColumn
{
    bool valid = false;
    bool fresh = false; // made by the running computation
    // What of the car beside its laps the column shows.
    QString number, firstName, lastName;
    int32_t laps = 0;
    qsizetype lapRecords = 0;
    int64_t fastTime = 0;
    int64_t nonTowFastTime = 0;
    int32_t rollingFirstLap = 0;
    // The texts by grid row (car number, averages, laps); rows past the end are empty.
    std::vector<QString> cells;
    int highest = 0;      // the highest lap row written (0: none)
    int64_t timeRows = 0; // the time layout: the highest row a lap fell in, before the bound
    int64_t bound = 0;    // the time layout's last row when the column was made
    std::vector<LapTimeEntry> lapList;
    std::vector<int> sorted;                      // lapList's indexes by time, fastest first
    std::vector<std::array<int32_t, 2>> lapCells; // row, lap: the rank layout
    CarFigures figures;                           // without the top-N figures

    bool SameCar(const TCompetitorInfo& car) const
    {
        return laps == car.Laps && lapRecords == car.LapTimes.size() && fastTime == car.FastTime &&
               nonTowFastTime == car.NonTowFastTime && rollingFirstLap == car.RollingQualifyingFirstLap &&
               number == car.Number && firstName == car.FirstName && lastName == car.LastName;
    }
};

// Writes one computation into the grid as if its data cells had been emptied first, without
// emptying them: a cell written with its old text stays as it is (no new text, no change marked),
// and the data cells the computation did not write are emptied when it finishes.
class LapTimeAnalysis::Cells
{
public:
    explicit Cells(ResultsGrid& grid) : grid_(grid) {}

    void Set(int column, int row, const QString& text)
    {
        if (row < 1 || column < 0 || column >= grid_.ColumnCount() || row >= grid_.RowCount())
            return;
        grid_.SetCell(column, row, text);
        const size_t at = size_t(row) * size_t(grid_.ColumnCount()) + size_t(column);
        if (at >= written_.size())
            written_.resize(std::max(at + 1, written_.size() * 2), 0);
        written_[at] = 1;
    }

    // Empties the data cells of rows [first, last] that were not written.
    void Finish(int first, int last)
    {
        const int columns = grid_.ColumnCount();
        for (int row = std::max(first, 1); row <= last && row < grid_.RowCount(); ++row)
            for (int column = 0; column < columns; ++column) {
                const size_t at = size_t(row) * size_t(columns) + size_t(column);
                if ((at >= written_.size() || !written_[at]) && !grid_.Cell(column, row).isEmpty())
                    grid_.SetCell(column, row, QString());
            }
    }

private:
    ResultsGrid& grid_;
    std::vector<uint8_t> written_;
};

LapTimeAnalysis::LapTimeAnalysis(RaceModel& model, SessionDatabase& db, std::mutex* inputLock)
    : model_(model), db_(db), inputLock_(inputLock)
{
}

LapTimeAnalysis::~LapTimeAnalysis() = default;

QString LapTimeAnalysis::TableBaseName()
{
    return QString::number(QCoreApplication::applicationPid()) + QStringLiteral("AverageTimes");
}

void LapTimeAnalysis::ClearCells(ResultsGrid& grid)
{
    for (int row = 1; row < grid.RowCount(); ++row)
        for (int column = 0; column < grid.ColumnCount(); ++column)
            if (!grid.Cell(column, row).isEmpty())
                grid.SetCell(column, row, QString());
}

int LapTimeAnalysis::LapAt(int column, int row) const
{
    if (column < 0 || row < 0 || column >= lapColumns_ || row >= lapRows_)
        return -1;
    return lapAt_[size_t(row) * size_t(lapColumns_) + size_t(column)];
}

void LapTimeAnalysis::makeTable()
{
    if (table_)
        return;
    tableName_ = ReportTable::FreeName(db_.Session, TableBaseName());
    SqlTableSchema schema;
    schema.name = tableName_;
    schema.columns = {
        {QStringLiteral("IDX"), QStringLiteral("INTEGER"), true},
        {QStringLiteral("Nr"), QStringLiteral("VARCHAR(4)")},
        {QStringLiteral("Name"), QStringLiteral("VARCHAR(80)")},
        {QStringLiteral("BestTime"), QStringLiteral("INTEGER")},
        {QStringLiteral("NonTow"), QStringLiteral("INTEGER")},
        {QStringLiteral("AverageTime"), QStringLiteral("INTEGER")},
        {QStringLiteral("TotalTime"), QStringLiteral("INTEGER")},
        {QStringLiteral("YellowTime"), QStringLiteral("INTEGER")},
        {QStringLiteral("ValidLaps"), QStringLiteral("INTEGER")},
        {QStringLiteral("YellowLaps"), QStringLiteral("INTEGER")},
        {QStringLiteral("AverageTopTimes"), QStringLiteral("INTEGER")},
    };
    for (const char* index : {"AverageTime", "BestTime", "AverageTopTimes"})
        schema.indexes.append(
            {SqlIndexName(tableName_, QString::fromLatin1(index)), {{QString::fromLatin1(index)}}, false});
    table_ = std::make_unique<ReportTable>(db_.Session, schema, QStringLiteral("BestTime"));
}

void LapTimeAnalysis::writeFigures(const std::vector<CarFigures>& figures)
{
    table_->ensure();
    table_->clearFilter();
    table_->empty();
    ReportWriteBatch batch(*table_);
    ReportTable::RowWriter writer(*table_);
    for (const CarFigures& f : figures) {
        writer.start();
        writer.set(1, f.number);
        writer.set(2, f.name);
        writer.set(3, f.best);
        writer.set(4, f.nonTow);
        writer.set(5, f.average);
        writer.set(6, f.greenSum);
        writer.set(7, f.yellowSum);
        writer.set(8, int64_t(f.greenCount));
        writer.set(9, int64_t(f.yellowCount));
        if (f.averageTop)
            writer.set(10, *f.averageTop);
        writer.post();
    }
}

void LapTimeAnalysis::raiseSlowLapLimit()
{
    const int64_t optimal = model_.SessionBestSections.LapTime;
    const int64_t validBelow = int64_t(std::max(1, model_.CurrentSession.TimeDivisor)) * kLapTimeNone;
    if (optimal <= 0 || optimal >= validBelow || model_.MaxLapTime >= optimal)
        return;
    const int64_t raised = LapTimeRound(1.5 * double(optimal));
    if (raised > std::numeric_limits<int32_t>::max())
        return;
    std::unique_lock<std::mutex> lock;
    if (inputLock_)
        lock = std::unique_lock<std::mutex>(*inputLock_);
    model_.MaxLapTime = int32_t(raised);
}

void LapTimeAnalysis::updateLapsCaption(int32_t n)
{
    const QString count = QString::number(n);
    if (AverageLapFraction <= 0)
        lapsCaption_ = QStringLiteral("# Laps To Average (") + count + QStringLiteral("Laps)");
    else if (AverageLapFraction == 1.0)
        lapsCaption_ = QStringLiteral("# Laps To Average (") + count + QStringLiteral("Laps, 100%)");
    else
        lapsCaption_ = QStringLiteral("# Laps To Average (") + count + QStringLiteral("Laps, ") +
                       QString::number(LapTimeRound(AverageLapFraction * 100)) + QStringLiteral("%)");
}

void LapTimeAnalysis::Calculate(ResultsGrid& grid)
{
    // The Show All fallbacks run once.
    for (int pass = 0; pass < 2; ++pass)
        if (!run(grid, false))
            return;
}

void LapTimeAnalysis::Update(ResultsGrid& grid, const std::vector<int32_t>& changedCars)
{
    for (const int32_t car : changedCars)
        if (car >= 0 && size_t(car) < carColumns_.size())
            carColumns_[size_t(car)].valid = false;
    const bool same = shared_ && grid_ == &grid && gridRows_ == grid.RowCount() && gridColumns_ == grid.ColumnCount();
    if (!same || run(grid, true))
        Calculate(grid);
}

// One computation; true when "Show All" was turned on and the computation is to run again.
bool LapTimeAnalysis::run(ResultsGrid& grid, bool incremental)
{
    RaceModel& m = model_;
    const ArrayOfCompetitors& cars = m.ViewCompetitors();
    const TArrayOfScoreboard& order = m.ViewOrder();
    const TSessionInfo& session = m.ViewSession;
    const TTrackData& track = m.TrackModel;
    const int64_t divisor = std::max(1, session.TimeDivisor);
    const int64_t validBelow = int64_t(std::max(1, m.CurrentSession.TimeDivisor)) * kLapTimeNone;
    const auto valid = [&](int64_t t) { return t > 0 && t < validBelow; };
    const int digits = session.TimeDigits;
    const double metric = session.Metric ? kLapTimeKmPerMile : 1.0;
    const QString noText;

    // Until it ends, no update may take this computation's columns (an error leaves them half made).
    grid_ = nullptr;
    const int fastestBefore = FastestIndex;
    FastestTime = 0;
    FastestIndex = 0;
    raiseSlowLapLimit();
    const int64_t maxLapTime = m.MaxLapTime;
    const int64_t towThreshold = m.TowThreshold;

    // Layout of the fixed rows.
    const bool towRows = track.SectionCount > 5 && (track.Oval || Options.HighlightTow);
    if (Options.ShowAverages) {
        CarNumberRow = towRows ? 7 : 5;
        FirstLapRow = CarNumberRow + 3;
    } else {
        CarNumberRow = 1;
        FirstLapRow = 2;
    }
    SelectedSectionIndex = Options.SectionAnalysis ? FindSection(m, Options.SelectedSection) : -1;
    const bool bySection =
        Options.SectionAnalysis && SelectedSectionIndex >= 0 && SelectedSectionIndex < track.Sections.size();
    const double sectionLength = bySection ? track.Sections[SelectedSectionIndex].Length : 0;
    const double lapLength = bySection ? sectionLength : session.TrackLength;

    // The cars shown, in running order.
    const QString teamClass = m.ReferenceCompetitor.ClassName;
    const ArrayOfLeaders& classes = ViewClassTable(m);
    std::vector<int> shown;
    int32_t mostLaps = 0;
    for (int e = 1; e < order.size(); ++e) {
        const int i = order[e].CompetitorIndex;
        if (i < 0 || i >= cars.size())
            continue;
        const TCompetitorInfo& car = cars[i];
        if (car.Number.startsWith(QLatin1Char('P')) || car.Number.startsWith(QLatin1String("UN")) || car.Laps <= 0)
            continue;
        if (!Options.ShowAll && !car.Selected)
            continue;
        if (classes.size() >= 2 && Calls.classShown && !Calls.classShown(car.ClassName))
            continue;
        if (Options.ExcludeOtherClasses && !teamClass.isEmpty() && car.ClassName != teamClass)
            continue;
        shown.push_back(i);
        mostLaps = std::max(mostLaps, car.Laps);
    }
    if (shown.empty() && order.size() > 1 && !Options.ShowAll) {
        Options.ShowAll = true;
        return true;
    }

    // Row length of the time layout: the optimal lap, else P1's best lap, else a minute.
    int64_t h = m.SessionBestSections.LapTime;
    if (h < 1) {
        const int p1 = order.size() >= 2 ? order[1].CompetitorIndex : -1;
        h = p1 >= 0 && p1 < cars.size() && cars[p1].BestLap.LapTime >= 1 ? cars[p1].BestLap.LapTime : divisor * 60000;
    }
    // The time layout holds at most four rows per lap of the car with most laps.
    const int64_t lastTimeRow = int64_t(FirstLapRow) + 4 * int64_t(std::max(1, mostLaps));

    // What the columns share: a column of the last computation serves again only when all of it
    // is the same (and only for the live race, which the change sets name).
    Shared now{Options,
               m.viewSource(),
               &cars,
               CarNumberRow,
               FirstLapRow,
               SelectedSectionIndex,
               bySection,
               track.Oval,
               lapLength,
               divisor,
               validBelow,
               maxLapTime,
               towThreshold,
               Options.VsLaps || Options.SortByLapTimes ? 0 : h,
               digits,
               session.Metric,
               session.QualifyingLaps,
               MinimumStintLaps};
    if (!shared_ || !(*shared_ == now) || now.view != ViewSource::Live)
        incremental = false;
    if (!incremental)
        carColumns_.clear();
    shared_ = std::make_unique<Shared>(std::move(now));
    carColumns_.resize(size_t(cars.size()));

    // Every data cell is written anew; the columns grow to the cars shown (they shrink only when
    // the window sizes itself).
    const int columns = std::max(grid.ColumnCount(), int(shown.size()) + 1);
    if (columns != grid.ColumnCount() || grid.Title(0) != QLatin1String("RANK"))
        grid.SetTitles(LapTimeRankTitles(columns));
    const int rowsBefore = grid.RowCount();
    if (grid.RowCount() < FirstLapRow + 1)
        grid.SetRowCount(FirstLapRow + 1);
    Cells cells(grid);
    const auto title = [&](int row, const char* text) { cells.Set(0, row, QString::fromLatin1(text)); };
    if (Options.ShowAverages) {
        title(1, "Car #");
        title(2, "AVERAGE");
        title(3, "CAR #");
        title(4, "FASTTIME");
        if (towRows) {
            title(5, "NON-TOW");
            title(6, "TOW DELTA");
        }
        title(CarNumberRow + 1, "G Avg");
        title(CarNumberRow + 2, "Y Avg");
    }
    title(CarNumberRow, Options.VsLaps ? "Lap/Car" : "Time/Car");

    // N of the top-N average.
    int32_t n = AverageLapCount;
    if (Options.ShowAverages) {
        if (AverageLapFraction > 0) {
            const TCompetitorInfo& team = m.ReferenceCompetitor;
            const int leader = !team.Number.isEmpty() && team.ClassIndex >= 0 && team.ClassIndex < classes.size()
                                   ? classes[team.ClassIndex].LeaderIndex
                                   : -1;
            const double x = leader >= 0 && leader < cars.size() ? AverageLapFraction * cars[leader].Laps
                                                                 : AverageLapFraction * session.CurrentLap - 1.0;
            const double rounded = std::nearbyint(x);
            n = rounded < 0 || rounded > 1e9 ? 9999 : int32_t(rounded);
            AverageLapCount = n;
        }
        updateLapsCaption(n);
    }

    // Texts.
    const auto timeText = [&](double units, int precision) {
        const double seconds = units / 1000.0 / double(divisor);
        return Options.ShowMinutes ? FormatSeconds(seconds, true, digits)
                                   : FormatFixedPoint(seconds, precision, digits);
    };
    const auto speedText = [&](double units, double length) {
        return FormatFixedPoint(length / units * 3600000.0 * double(divisor) * metric, 7, 3);
    };
    // A lap's time (or speed) written into `text`, which keeps its buffer from cell to cell: a
    // cell whose text is the same as before takes no new one.
    const auto lapValueText = [&](int64_t t, QString& text) {
        text.truncate(0);
        if (Options.ShowSpeed) {
            AppendFixedPoint(text, lapLength / double(t) * 3600000.0 * double(divisor) * metric, 7, 3);
            return;
        }
        const double seconds = double(t) / 1000.0 / double(divisor);
        if (Options.ShowMinutes)
            text += FormatSeconds(seconds, true, digits);
        else
            AppendFixedPoint(text, seconds, 8, digits);
        if (Options.Hundredths && digits > 2)
            text.truncate(std::max<qsizetype>(0, text.size() - digits + 2));
    };
    // An average (green, yellow) as its cell shows it.
    const auto averageText = [&](double units, bool asSpeed) {
        if (asSpeed)
            return speedText(units, lapLength);
        QString text = timeText(units, 7);
        if (Options.Hundredths)
            text.chop(1);
        return text;
    };
    const int32_t qualifyingLaps = session.QualifyingLaps;
    const auto markers = [&](const TCompetitorInfo& car, const LapTimeEntry& lap, QString& text) {
        if (lap.pit)
            text += QLatin1Char('P');
        if (lap.red)
            text += QLatin1Char('R');
        if (lap.yellow)
            text += QLatin1Char('Y');
        const int32_t first = car.RollingQualifyingFirstLap;
        if ((track.Oval || Options.HighlightTow) && first > 0 && lap.lap >= first &&
            lap.lap <= first + qualifyingLaps - 1)
            text += QLatin1Char('A');
        if (Options.HighlightTow && lap.minimumGap > 0 &&
            ((lap.minGapOnStraights == 0 && lap.minimumGap < towThreshold) ||
             (lap.minGapOnStraights > 0 && lap.minGapOnStraights < towThreshold)))
            text += QLatin1Char('T');
    };
    const auto towed = [&](const LapTimeEntry& lap) {
        return Options.TowFilter && lap.minGapOnStraights < towThreshold;
    };

    // One car's column: its texts by row, its laps by time and its sums.
    std::vector<std::tuple<bool, int64_t, int>> byTime; // untimed, time, index: the sort keys
    QString text;                                       // the cell being written
    const auto makeColumn = [&](const TCompetitorInfo& car, CarColumn& col) {
        col = CarColumn{};
        col.valid = true;
        col.fresh = true;
        col.number = car.Number;
        col.firstName = car.FirstName;
        col.lastName = car.LastName;
        col.laps = car.Laps;
        col.lapRecords = car.LapTimes.size();
        col.fastTime = car.FastTime;
        col.nonTowFastTime = car.NonTowFastTime;
        col.rollingFirstLap = car.RollingQualifyingFirstLap;
        col.bound = lastTimeRow;
        std::vector<QString>& out = col.cells;
        out.resize(size_t(CarNumberRow) + 3);
        const auto put = [&](int row, const QString& value) {
            if (size_t(row) >= out.size())
                out.resize(size_t(row) + 1);
            out[size_t(row)] = value;
        };
        put(CarNumberRow, car.Number);

        // The lap list, entry 0 up to the laps completed.
        std::vector<LapTimeEntry>& laps = col.lapList;
        const int last = int(std::min<qsizetype>(car.Laps, car.LapTimes.size() - 1));
        laps.assign(size_t(std::max(0, last + 1)), LapTimeEntry{});
        for (int j = 0; j <= last; ++j) {
            const TLapTimes& source = car.LapTimes[j];
            LapTimeEntry& lap = laps[size_t(j)];
            lap.lap = source.Lap;
            lap.elapsed = source.ElapsedTime;
            lap.pit = source.Status == QLatin1String("P");
            lap.invalidated = LapTimeInvalidated(source.Status);
            lap.status = LapTimeLetter(source.Status);
            lap.minimumGap = source.MinimumGap;
            lap.minGapOnStraights = source.MinGapOnStraights;
            const QString* trackStatus = &source.TrackStatus;
            if (bySection) {
                if (SelectedSectionIndex >= source.Sections.size()) {
                    lap.time = kLapTimeNone;
                    lap.untimed = true;
                    static const QString unknown = QStringLiteral("U");
                    trackStatus = &unknown;
                } else {
                    const TSectionTimes& s = source.Sections[SelectedSectionIndex];
                    lap.time = s.SectionTime < 1 ? kLapTimeNone : s.SectionTime;
                    lap.untimed = s.SectionTime < 1;
                    trackStatus = &s.TrackStatus.text();
                }
            } else {
                lap.time = source.LapTime;
                lap.untimed = source.LapTime == 0;
            }
            lap.track = LapTimeLetter(*trackStatus);
            lap.yellow = *trackStatus == QLatin1String("Y");
            lap.red = *trackStatus == QLatin1String("R");
        }
        // The laps by time, fastest first; laps without a time last; equal times in lap order.
        byTime.resize(laps.size());
        for (size_t k = 0; k < laps.size(); ++k)
            byTime[k] = {laps[k].untimed, laps[k].time, int(k)};
        std::sort(byTime.begin(), byTime.end());
        std::vector<int>& sorted = col.sorted;
        sorted.resize(laps.size());
        for (size_t k = 0; k < byTime.size(); ++k)
            sorted[k] = std::get<2>(byTime[k]);

        CarFigures& f = col.figures;
        QChar previousTrack = QLatin1Char('U');
        QChar previousStatus = QLatin1Char('U');
        int stintLaps = 0;
        int64_t stintSum = 0;
        int carHighest = 0;
        for (int j = 1; j <= last; ++j) {
            const LapTimeEntry& lap = laps[size_t(j)];
            if (towed(lap))
                continue;
            const int64_t t = lap.untimed ? 0 : lap.time;
            const bool inLimit = t > 0 && t < maxLapTime;
            if (inLimit && !lap.pit && !lap.yellow && !lap.red && previousTrack == QLatin1Char('G') &&
                previousStatus == QLatin1Char('T')) {
                ++f.greenCount;
                f.greenSum += t;
            } else if (inLimit && lap.yellow && previousTrack == QLatin1Char('Y')) {
                ++f.yellowCount;
                f.yellowSum += t;
            }
            if (!lap.track.isNull())
                previousTrack = lap.track;
            if (!lap.status.isNull())
                previousStatus = lap.status;
            if (Options.SortByLapTimes)
                continue;

            // The lap's cell: by lap number, or by its slot of elapsed time.
            int64_t r = 0;
            if (Options.VsLaps) {
                r = int64_t(j) + FirstLapRow - 1;
            } else {
                if (lap.elapsed <= 0)
                    continue;
                r = lap.elapsed / h + FirstLapRow + 1;
                col.timeRows = std::max(col.timeRows, r);
                if (r > lastTimeRow)
                    continue;
            }
            const int row = int(r);
            carHighest = std::max(carHighest, row);
            if (!valid(t)) {
                put(row, noText);
                continue;
            }
            text.truncate(0);
            if (!(Options.ExcludeSlowLaps && maxLapTime > 0 && t >= maxLapTime))
                lapValueText(t, text);
            ++stintLaps;
            stintSum += t;
            if (lap.pit) {
                if (Options.ExcludeShortStint && MinimumStintLaps > 0 && stintLaps < MinimumStintLaps) {
                    text.clear();
                    for (int d = 1; d < stintLaps && d < j; ++d)
                        if (row - d >= FirstLapRow)
                            put(row - d, noText);
                }
                if (Options.StintAverages && stintLaps > 0 && stintSum > 0) {
                    const double seconds = double(stintSum) / stintLaps / 1000.0 / double(divisor);
                    text = Options.ShowMinutes ? FormatSeconds(seconds, true, digits)
                                               : FormatFixedPoint(seconds, 7, digits);
                }
                stintLaps = 0;
                stintSum = 0;
            }
            markers(car, lap, text);
            put(row, text);
        }

        if (Options.SortByLapTimes) {
            // One row per lap-time rank, the fastest lap first.
            for (size_t k = 0; k < sorted.size(); ++k) {
                const LapTimeEntry& lap = laps[size_t(sorted[k])];
                if (towed(lap))
                    continue;
                const int row = int(k) + FirstLapRow;
                carHighest = std::max(carHighest, row);
                if (lap.untimed || !valid(lap.time)) {
                    put(row, noText);
                    continue;
                }
                lapValueText(lap.time, text);
                markers(car, lap, text);
                put(row, text);
                col.lapCells.push_back({row, sorted[k]});
            }
        }
        col.highest = carHighest;

        if (Options.ShowAverages) {
            f.number = car.Number;
            f.name = (car.FirstName + QLatin1Char(' ') + car.LastName).trimmed();
            f.nonTow = car.NonTowFastTime;
            if (f.yellowCount > 0)
                put(CarNumberRow + 2,
                    averageText(double(f.yellowSum) / f.yellowCount, Options.ShowSpeed && f.yellowSum > 0));
            if (f.greenCount > 0) {
                f.average = LapTimeRound(double(f.greenSum) / f.greenCount);
                put(CarNumberRow + 1, averageText(double(f.greenSum) / f.greenCount, Options.ShowSpeed));
            }
        }
    };

    // The columns: those of the last computation serve again unless their car changed.
    int highestRow = 0;
    ColumnsMade = 0;
    for (const int i : shown) {
        const TCompetitorInfo& car = cars[i];
        CarColumn& col = carColumns_[size_t(i)];
        const bool bounded = col.timeRows <= col.bound && col.timeRows <= lastTimeRow;
        if (!col.valid || !col.SameCar(car) || !(bounded || col.bound == lastTimeRow)) {
            makeColumn(car, col);
            ++ColumnsMade;
        }
        highestRow = std::max(highestRow, col.highest);
    }
    if (highestRow >= grid.RowCount())
        grid.SetRowCount(highestRow + 1);

    // Into the grid. The whole computation writes every column; the update the grid columns whose
    // car or content changed, over the rows the column held before and holds now.
    columnCar_.resize(size_t(columns), -1);
    columnHighest_.resize(size_t(columns), 0);
    for (int c = 1; c < columns; ++c) {
        const int i = c <= int(shown.size()) ? shown[size_t(c - 1)] : -1;
        CarColumn* col = i >= 0 ? &carColumns_[size_t(i)] : nullptr;
        if (!incremental) {
            for (size_t row = size_t(CarNumberRow); col && row < col->cells.size(); ++row)
                if (!col->cells[row].isEmpty())
                    cells.Set(c, int(row), col->cells[row]);
        } else if (i != columnCar_[size_t(c)] || (col && col->fresh)) {
            const int rows = std::max(columnHighest_[size_t(c)], col ? int(col->cells.size()) - 1 : 0);
            for (int row = CarNumberRow; row <= rows; ++row)
                grid.SetCell(c, row, col && size_t(row) < col->cells.size() ? col->cells[size_t(row)] : noText);
            // Another car's column is painted in that car's colours.
            if (i != columnCar_[size_t(c)])
                grid.MarkCellsChanged(c, CarNumberRow, rows);
        }
        columnCar_[size_t(c)] = i;
        columnHighest_[size_t(c)] = col ? std::max(col->highest, int(col->cells.size()) - 1) : 0;
    }
    for (const int i : shown)
        carColumns_[size_t(i)].fresh = false;
    LastCarColumn = int(shown.size());

    // The fastest car, and the figures of the rankings with the top-N average of each car.
    std::vector<CarFigures> figures;
    figures.reserve(shown.size());
    for (const int i : shown) {
        const TCompetitorInfo& car = cars[i];
        const CarColumn& col = carColumns_[size_t(i)];
        if (Options.ShowAverages) {
            // The fastest N counted laps.
            int32_t count = 0;
            int64_t sum = 0;
            int64_t best = kLapTimeNoBest;
            for (size_t k = 0; k + 1 < col.sorted.size() && count < n; ++k) {
                const LapTimeEntry& lap = col.lapList[size_t(col.sorted[k])];
                if (lap.untimed || !valid(lap.time) || lap.lap < 1 || lap.lap >= car.LapTimes.size())
                    continue;
                if (!bySection && lap.time < car.FastTime)
                    continue;
                if (LapTimeInvalidated(car.LapTimes[lap.lap].Status))
                    continue;
                sum += lap.time;
                ++count;
                best = std::min(best, lap.time);
            }
            CarFigures f = col.figures;
            f.best = bySection ? best : car.FastTime;
            if (n > 0 && count > 0)
                f.averageTop = LapTimeRound(double(sum) / count);
            figures.push_back(std::move(f));
        }
        if (FastestTime == 0 || car.FastTime < FastestTime) {
            FastestTime = car.FastTime;
            FastestIndex = i;
        }
    }
    // The columns of the fastest car before and now are painted anew (its best laps' colour).
    if (incremental && FastestIndex != fastestBefore)
        for (int c = 1; c < columns; ++c)
            if (columnCar_[size_t(c)] >= 0 &&
                (columnCar_[size_t(c)] == FastestIndex || columnCar_[size_t(c)] == fastestBefore))
                grid.MarkCellsChanged(c, FirstLapRow, columnHighest_[size_t(c)]);

    // The rankings.
    if (Options.ShowAverages) {
        makeTable();
        writeFigures(figures);
        const int ranked = rankings(cells, towRows ? 1 : 0);
        if (ranked == 0 && !Options.ShowAll) {
            Options.ShowAll = true;
            return true;
        }
        grid.SetRowCount(std::max(highestRow + 1, FirstLapRow + 1));
    }

    // Row titles of the lap rows: the lap (or rank) number, or the end of the row's time slot. The
    // update writes those of the rows that are new.
    for (int row = incremental ? std::max(FirstLapRow, std::min(rowsBefore, grid.RowCount())) : FirstLapRow;
         row < grid.RowCount(); ++row) {
        QString rowTitle;
        if (Options.SortByLapTimes || Options.VsLaps) {
            rowTitle = QString::number(row - FirstLapRow + 1);
        } else {
            double x = double(row - FirstLapRow + 1) * double(h);
            if (Options.TimeOfDay)
                x += session.StartTimeOfDay;
            rowTitle = FormatSeconds(double(LapTimeRound(x / 1000.0 / double(divisor))), false, 3);
            const qsizetype at = rowTitle.indexOf(QLatin1String(".000"));
            if (at >= 0)
                rowTitle.remove(at, 4);
        }
        cells.Set(0, row, rowTitle);
    }
    // Whatever was not written is emptied: by the update only in the ranking rows.
    if (incremental)
        cells.Finish(1, CarNumberRow - 1);
    else
        cells.Finish(1, grid.RowCount() - 1);

    // The lap each cell of the rank layout shows.
    lapColumns_ = grid.ColumnCount();
    lapRows_ = grid.RowCount();
    lapAt_.assign(size_t(lapColumns_) * size_t(lapRows_), -1);
    for (int c = 1; c < lapColumns_ && c < int(columnCar_.size()); ++c)
        if (columnCar_[size_t(c)] >= 0)
            for (const auto& [row, lap] : carColumns_[size_t(columnCar_[size_t(c)])].lapCells)
                if (row < lapRows_)
                    lapAt_[size_t(row) * size_t(lapColumns_) + size_t(c)] = lap;
    grid_ = &grid;
    gridRows_ = grid.RowCount();
    gridColumns_ = grid.ColumnCount();
    return false;
}

// Writes the ranking rows from the table; returns the number of cars the average ranking listed.
int LapTimeAnalysis::rankings(Cells& cells, int towRows)
{
    const TSessionInfo& session = model_.ViewSession;
    const TTrackData& track = model_.TrackModel;
    const int64_t divisor = std::max(1, session.TimeDivisor);
    const int digits = session.TimeDigits;
    const double metric = session.Metric ? kLapTimeKmPerMile : 1.0;
    const bool bySection =
        SelectedSectionIndex >= 0 && Options.SectionAnalysis && SelectedSectionIndex < track.Sections.size();
    const double length = bySection && track.Sections[SelectedSectionIndex].Length > 0
                              ? track.Sections[SelectedSectionIndex].Length
                              : session.TrackLength;
    const auto speed = [&](double units) {
        return FormatFixedPoint(1.0 / units * length * 3600000.0 * double(divisor) * metric, 7, 3);
    };
    const auto time = [&](double units) {
        const double seconds = units / 1000.0 / double(divisor);
        return Options.ShowMinutes ? FormatSeconds(seconds, true, digits) : FormatFixedPoint(seconds, 7, digits);
    };
    const auto seconds = [&](double units, int decimals) {
        return FormatFixedPoint(units / 1000.0 / double(divisor), 7, decimals);
    };
    // A ranking cell beyond the last ranked car is not written, so it is emptied.

    ReportTable& table = *table_;
    const auto ranked = [&](const char* index) {
        const QString column = QString::fromLatin1(index);
        table.setCurrentIndex(column);
        table.setFilter({{column, ReportCondition::Op::Greater, QVariant(qint64(0))}});
        return table.readRows();
    };
    constexpr int kNr = 1, kBest = 3, kNonTow = 4, kAverage = 5, kAverageTop = 10;

    // Fast times.
    int k = 0;
    for (const auto& [rowId, values] : ranked("BestTime")) {
        ++k;
        const int64_t best = values[kBest].toLongLong();
        cells.Set(k, 3, values[kNr].toString());
        QString bestText = Options.ShowSpeed ? speed(double(best)) : time(double(best));
        if (!Options.ShowSpeed && Options.Hundredths)
            bestText.chop(1);
        cells.Set(k, 4, bestText);
        const int64_t nonTow = values[kNonTow].isNull() ? 0 : values[kNonTow].toLongLong();
        if (towRows && nonTow > 0 && best > 0) {
            if (Options.ShowSpeed) {
                cells.Set(k, 5, speed(double(nonTow)));
                cells.Set(k, 6,
                          FormatFixedPoint((1.0 / double(best) - 1.0 / double(nonTow)) * length * 3600000.0 *
                                               double(divisor) * metric,
                                           7, 3));
            } else if (Options.Hundredths) {
                cells.Set(k, 5, seconds(double(nonTow), Options.ReportDigits));
                cells.Set(k, 6, seconds(double(best - nonTow), Options.ReportDigits));
            } else {
                cells.Set(k, 5, time(double(nonTow)));
                cells.Set(k, 6, time(double(best - nonTow)));
            }
        }
    }

    // Averages: the green average, or the average of the fastest N laps with its gap in percent.
    const bool top = AverageLapCount >= 1;
    const int valueColumn = top ? kAverageTop : kAverage;
    k = 0;
    double bestAverage = 0;
    for (const auto& [rowId, values] : ranked(top ? "AverageTopTimes" : "AverageTime")) {
        ++k;
        const double v = double(values[valueColumn].toLongLong());
        QString number = values[kNr].toString();
        if (top && k == 1)
            bestAverage = v;
        else if (top)
            number += QStringLiteral(" (") + FormatFixedPoint((v - bestAverage) / v * 100.0, 6, 2) + QLatin1Char(')');
        cells.Set(k, 1, number);
        QString text;
        if (Options.ShowSpeed && v > 0)
            text = speed(v);
        else if (top && Options.Hundredths)
            text = seconds(v, 2);
        else {
            text = time(v);
            if (Options.Hundredths)
                text.chop(1);
        }
        cells.Set(k, 2, text);
    }
    return k;
}

QString LapTimeAnalysis::sessionStamp() const
{
    const TSessionInfo& session = model_.ViewSession;
    return QStringLiteral(" [") + session.SessionCode + QStringLiteral(" at ") +
           FormatSeconds(session.ElapsedSeconds, true, 3) + QLatin1Char(']') +
           (session.Metric ? QStringLiteral(" METRIC") : QString());
}

QString LapTimeAnalysis::Caption() const
{
    if (!Options.Floating)
        return Options.SectionAnalysis ? QStringLiteral("F3 - Section Analysis") : QStringLiteral("F3 - Lap Times");
    if (!Options.SectionAnalysis)
        return QStringLiteral("F3 - Lap Times per Driver") + sessionStamp();
    const QString section =
        Options.SelectedSection.isEmpty() ? QStringLiteral("Please Select Section") : Options.SelectedSection;
    return QStringLiteral("F3 - Section Analysis (") + section + QLatin1Char(')') + sessionStamp();
}

QString LapTimeAnalysis::CalculatingCaption() const
{
    if (!Options.Floating)
        return Caption();
    return Options.SectionAnalysis ? QStringLiteral("F3 - Section Analysis calculating...")
                                   : QStringLiteral("F3 - Lap Times per Driver calculating...");
}

QString LapTimeAnalysis::LapsToAverageText() const
{
    if (AverageLapFraction > 0)
        return QString::number(LapTimeRound(AverageLapFraction * 100)) + QLatin1Char('%');
    return QString::number(AverageLapCount);
}

QString LapTimeAnalysis::LapsToAverageFieldText() const
{
    if (AverageLapFraction > 0)
        return FormatFixedPoint(AverageLapFraction * 100, 15, 2) + QLatin1Char('%');
    return QString::number(AverageLapCount);
}

bool LapTimeAnalysis::SetLapsToAverage(const QString& answer)
{
    const qsizetype percent = answer.indexOf(QLatin1Char('%'));
    if (percent < 0) {
        const std::optional<int> count = ParseInt32Text(answer.trimmed());
        if (!count)
            return false;
        AverageLapFraction = 0;
        AverageLapCount = *count;
        return true;
    }
    QString rest = answer;
    rest.remove(percent, 1);
    const std::optional<double> value = ParseDecimalText(rest.trimmed());
    if (!value)
        return false;
    AverageLapFraction = *value / 100.0;
    return true;
}

QString LapTimeAnalysis::SlowLapLimitText() const
{
    const double divisor = std::max(1, model_.ViewSession.TimeDivisor);
    return FormatFixedPoint(double(model_.MaxLapTime) / divisor / 1000.0, 12, model_.CurrentSession.TimeDigits);
}

QString LapTimeAnalysis::ExcludeSlowLapsCaption() const
{
    return QStringLiteral("Exclude Slow Laps (>") + SlowLapLimitText() + QStringLiteral(" s)");
}

QString LapTimeAnalysis::ExcludeShortStintCaption() const
{
    return QStringLiteral("Exclude Short Stint (<") + QString::number(MinimumStintLaps) + QStringLiteral(" Laps)");
}

bool LapTimeAnalysis::SetSlowLapLimit(const QString& answer)
{
    const std::optional<double> seconds = ParseDecimalText(answer.trimmed());
    if (!seconds)
        return false;
    const double units = std::nearbyint(*seconds * 1000.0 * double(std::max(1, model_.ViewSession.TimeDivisor)));
    if (!std::isfinite(units) || units < 1 || units > double(std::numeric_limits<int32_t>::max()))
        return false;
    std::unique_lock<std::mutex> lock;
    if (inputLock_)
        lock = std::unique_lock<std::mutex>(*inputLock_);
    model_.MaxLapTime = int32_t(units);
    return true;
}

bool LapTimeAnalysis::SetMinimumStintLaps(const QString& answer)
{
    const std::optional<int> laps = ParseInt32Text(answer.trimmed());
    if (!laps)
        return false;
    MinimumStintLaps = *laps;
    return true;
}
