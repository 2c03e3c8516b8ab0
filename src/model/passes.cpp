#include "model/passes.h"

#include "model/lapscans.h"

#include "model/competitorregistry.h"
#include "model/tracklookups.h"
#include "shared/numberformat.h"

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <vector>

namespace {

constexpr double SlowCallMs = 100.0;

// A track line a stretch may start or end at: known and not in the pit lane; else -1.
int TrackLineIndex(RaceModel& model, const QString& name)
{
    const int line = FindTimeLine(model, name, false);
    return line >= 0 && !model.TrackModel.TimeLines.at(line).IsPitLine ? line : -1;
}

bool CrossedAt(const TLapTimes& lap, int line, int64_t elapsed)
{
    return line < lap.Crossings.size() && lap.Crossings.at(line).ElapsedTime == elapsed;
}

// The car's lap that holds its crossing of the line at the elapsed time (`hint` is tried first),
// else the lap it is on.
int32_t CountingLap(const TCompetitorInfo& car, int line, int64_t elapsed, int32_t hint)
{
    const TLapTimesArray& laps = car.LapTimes;
    if (hint >= 0 && hint < laps.size() && CrossedAt(laps.at(hint), line, elapsed))
        return hint;
    for (qsizetype l = laps.size() - 1; l >= 0; --l)
        if (CrossedAt(laps.at(l), line, elapsed))
            return static_cast<int32_t>(l);
    return car.CurrentLapIndex;
}

// Counts one pass made (or one time passed) on the car's lap and on its sections that end at the
// stretch's to line; a lap outside the car's list counts nothing.
void CountOnLap(TCompetitorInfo& car, int32_t lapNumber, const std::vector<int>& sections, qsizetype sectionCount,
                bool made)
{
    if (lapNumber < 0 || lapNumber >= car.LapTimes.size())
        return;
    TLapTimes& lap = car.LapTimes[lapNumber];
    ++(made ? lap.PassesMade : lap.TimesPassed);
    for (const int i : sections) {
        if (lap.Sections.size() <= i)
            lap.Sections.resize(sectionCount);
        TSectionTimes& section = lap.Sections[i];
        ++(made ? section.PassesMade : section.TimesPassed);
    }
}

// The competitor index of a car record: its place in the list when it is one of the list's
// records, else the first car with its number.
int OwnIndex(RaceModel& model, const TCompetitorInfo& car)
{
    const TCompetitorInfo* first = model.CompetitorList.constData();
    if (&car >= first && &car < first + model.CompetitorList.size())
        return static_cast<int>(&car - first);
    return FindCompetitor(model, car.Number, false);
}

QString SlowCallLine(double ms)
{
    QString text = QString::number(ms, 'g', 15);
    text.replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator);
    return QStringLiteral("*** UpdatePasses took ") + text + QStringLiteral("ms.");
}

// Visits the passers of a stretch: for every crossing of the to line inside the window by a car
// that also crossed the from line inside it, not under "Y", the car's competitor index and the
// lap of that crossing.
using PasserVisit = std::function<void(int passer, int32_t lap)>;
using PasserRows = std::function<void(int64_t from, const QString& fromLine, int64_t to, const QString& toLine,
                                      const PasserVisit& visit)>;

// The passers as the session database's crossing log gives them, one query per stretch.
void DatabasePassers(RaceModel& model, int64_t from, const QString& fromLine, int64_t to, const QString& toLine,
                     const PasserVisit& visit)
{
    model.Database.Rows().ForEachPassingRow(model.CurrentSession.SessionCode, from, fromLine, to, toLine,
                                            [&](const PassingRow& row) {
                                                if (row.TrackStatus == QLatin1String("Y"))
                                                    return;
                                                const int passer = FindCompetitor(model, row.Number, false);
                                                if (passer >= 0)
                                                    visit(passer, row.Lap);
                                            });
}

// The crossing log read once into memory for a whole recalculation: per timing line its rows in
// order of time, each with its car (by number) and track status as small keys. A stretch then
// finds its rows by two binary searches instead of a query. It gives the same rows, once each, as
// the query of ForEachPassingRow.
class CrossingLogIndex
{
public:
    explicit CrossingLogIndex(RaceModel& model)
    {
        QHash<QString, int32_t> carKeys;
        QHash<QString, int32_t> statusKeys;
        model.Database.Rows().ForEachCrossingLogRow(model.CurrentSession.SessionCode, [&](const CrossingLogRow& row) {
            auto car = carKeys.constFind(row.Number);
            if (car == carKeys.cend()) {
                car = carKeys.insert(row.Number, static_cast<int32_t>(passers_.size()));
                passers_.push_back(FindCompetitor(model, row.Number, false));
            }
            auto status = statusKeys.constFind(row.TrackStatus);
            if (status == statusKeys.cend())
                status = statusKeys.insert(row.TrackStatus, static_cast<int32_t>(statusKeys.size()));
            if (row.TrackStatus == QLatin1String("Y"))
                yellow_ = *status;
            lines_[row.TimeLine].push_back({row.ElapsedTime, *car, row.Lap, *status});
        });
        for (std::vector<Row>& rows : lines_)
            std::sort(rows.begin(), rows.end());
        seen_.assign(passers_.size(), 0);
    }

    void Visit(int64_t from, const QString& fromLine, int64_t to, const QString& toLine, const PasserVisit& visit)
    {
        const auto fromRows = lines_.constFind(fromLine);
        const auto toRows = lines_.constFind(toLine);
        if (fromRows == lines_.cend() || toRows == lines_.cend())
            return;
        // A stretch that runs backwards in time (crossings in timing-line order) has no rows.
        if (from >= to)
            return;
        // The cars that crossed the from line inside the window.
        ++stamp_;
        for (const Row *row = First(*fromRows, from), *end = Last(*fromRows, to); row < end; ++row)
            seen_[row->car] = stamp_;
        const Row* previous = nullptr;
        for (const Row *row = First(*toRows, from), *end = Last(*toRows, to); row < end; ++row) {
            if (seen_[row->car] != stamp_ || (previous && *previous == *row))
                continue;
            previous = row;
            if (row->status != yellow_ && passers_[row->car] >= 0)
                visit(passers_[row->car], row->lap);
        }
    }

private:
    struct Row
    {
        int64_t elapsed;
        int32_t car;
        int32_t lap;
        int32_t status;
        auto operator<=>(const Row&) const = default;
    };

    // The first row after `from`, and the first row at or after `to`.
    static const Row* First(const std::vector<Row>& rows, int64_t from)
    {
        return std::upper_bound(rows.data(), rows.data() + rows.size(), from,
                                [](int64_t t, const Row& row) { return t < row.elapsed; });
    }
    static const Row* Last(const std::vector<Row>& rows, int64_t to)
    {
        return std::lower_bound(rows.data(), rows.data() + rows.size(), to,
                                [](const Row& row, int64_t t) { return row.elapsed < t; });
    }

    QHash<QString, std::vector<Row>> lines_;
    std::vector<int> passers_;   // competitor index by car key, -1 for a number not in the list
    std::vector<uint32_t> seen_; // by car key: the stamp of the last window it crossed the from line in
    uint32_t stamp_ = 0;
    int32_t yellow_ = -1; // the key of "Y"
};

// UpdatePasses for competitor `carIndex` with the passers of `rows`; `lapHint` is the lap that
// probably holds its crossing of the to line (-1: none known).
void UpdatePassesOf(RaceModel& model, const PasserRows& rows, int carIndex, int32_t lapHint, int64_t fromElapsed,
                    const QString& fromLine, int64_t toElapsed, const QString& toLine)
{
    QElapsedTimer timer;
    timer.start();
    const int toIndex = TrackLineIndex(model, toLine);
    if (toIndex < 0 || fromElapsed <= 0 || fromLine.isEmpty() || TrackLineIndex(model, fromLine) < 0)
        return;

    std::vector<int> sections;
    const QList<TSectionData>& track = model.TrackModel.Sections;
    for (qsizetype i = 0; i < track.size(); ++i)
        if (track.at(i).EndLine == toLine)
            sections.push_back(static_cast<int>(i));

    const int32_t ownLap =
        carIndex >= 0 ? CountingLap(model.CompetitorList.at(carIndex), toIndex, toElapsed, lapHint) : -1;
    rows(fromElapsed, fromLine, toElapsed, toLine, [&](int passer, int32_t lap) {
        CountOnLap(model.CompetitorList[passer], lap, sections, track.size(), true);
        if (carIndex >= 0)
            CountOnLap(model.CompetitorList[carIndex], ownLap, sections, track.size(), false);
    });

    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (ms > SlowCallMs)
        model.DebugLog.writeLine(SlowCallLine(ms));
}

void ClearPassCounts(TCompetitorInfo& car)
{
    for (TLapTimes& lap : car.LapTimes) {
        lap.PassesMade = 0;
        lap.TimesPassed = 0;
        for (TSectionTimes& section : lap.Sections) {
            section.PassesMade = 0;
            section.TimesPassed = 0;
        }
    }
}

} // namespace

void UpdatePasses(RaceModel& model, const TCompetitorInfo& car, int64_t fromElapsed, const QString& fromLine,
                  int64_t toElapsed, const QString& toLine)
{
    const PasserRows rows = [&model](int64_t from, const QString& fromLine, int64_t to, const QString& toLine,
                                     const PasserVisit& visit) {
        DatabasePassers(model, from, fromLine, to, toLine, visit);
    };
    UpdatePassesOf(model, rows, OwnIndex(model, car), -1, fromElapsed, fromLine, toElapsed, toLine);
}

QString PassesProgressCaption(const PassesProgressInfo& info)
{
    return QStringLiteral("Calculating Passes: #") + info.Number + QStringLiteral(" (") +
           QString::number(info.CarIndex + 1) + QLatin1Char('/') + QString::number(info.CarCount) +
           QStringLiteral(") Lap ") + QString::number(info.Lap);
}

int64_t RecalculatePasses(RaceModel& model, const PassesProgress& progress)
{
    for (TCompetitorInfo& car : model.CompetitorList)
        ClearPassCounts(car);
    CrossingLogIndex log(model);
    const PasserRows rows = [&log](int64_t from, const QString& fromLine, int64_t to, const QString& toLine,
                                   const PasserVisit& visit) { log.Visit(from, fromLine, to, toLine, visit); };

    int64_t iterations = 0;
    const qsizetype carCount = model.CompetitorList.size();
    for (qsizetype c = 0; c < carCount; ++c) {
        int64_t lastElapsed = 0;
        QString lastLine;
        const qsizetype lapCount = model.CompetitorList.at(c).LapTimes.size();
        for (qsizetype l = 1; l < lapCount; ++l) {
            // No pass is counted on a lap that follows one under track status "K".
            const bool afterK = model.CompetitorList.at(c).LapTimes.at(l - 1).TrackStatus == QLatin1String("K");
            // The counts change the lap records while they are walked: each crossing is read afresh.
            const qsizetype crossingCount = model.CompetitorList.at(c).LapTimes.at(l).Crossings.size();
            for (qsizetype k = 0; k < crossingCount; ++k) {
                const TCrossingInfo& crossing = model.CompetitorList.at(c).LapTimes.at(l).Crossings.at(k);
                if (crossing.ElapsedTime < 1)
                    continue;
                const int64_t elapsed = crossing.ElapsedTime;
                const QString line = crossing.TimeLine;
                const bool stopped = crossing.TrackStatus == QLatin1String("U") ||
                                     crossing.TrackStatus == QLatin1String("C") ||
                                     crossing.TrackStatus == QLatin1String("R");
                if (!lastLine.isEmpty() && lastElapsed > 0 && !afterK && !stopped) {
                    ++iterations;
                    if (progress)
                        progress({model.CompetitorList.at(c).Number, c, carCount, l});
                    UpdatePassesOf(model, rows, static_cast<int>(c), static_cast<int32_t>(l), lastElapsed, lastLine,
                                   elapsed, line);
                }
                lastElapsed = elapsed;
                lastLine = line;
            }
        }
    }
    // Old laps' pass counts changed: what the scans over the laps remember no longer holds.
    ForgetLapScans(model);
    return iterations;
}
