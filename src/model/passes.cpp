#include "model/passes.h"

#include "model/competitorregistry.h"
#include "model/tracklookups.h"
#include "shared/numberformat.h"
#include "shared/progresscaption.h"

#include <QElapsedTimer>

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

// UpdatePasses for competitor `carIndex`; `lapHint` is the lap that probably holds its crossing of
// the to line (-1: none known).
void UpdatePassesOf(RaceModel& model, int carIndex, int32_t lapHint, int64_t fromElapsed, const QString& fromLine,
                    int64_t toElapsed, const QString& toLine)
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
    model.Database.Rows().ForEachPassingRow(fromElapsed, fromLine, toElapsed, toLine, [&](const PassingRow& row) {
        if (row.TrackStatus == QLatin1String("Y"))
            return;
        const int passer = FindCompetitor(model, row.Number, false);
        if (passer < 0)
            return;
        CountOnLap(model.CompetitorList[passer], row.Lap, sections, track.size(), true);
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
    UpdatePassesOf(model, OwnIndex(model, car), -1, fromElapsed, fromLine, toElapsed, toLine);
}

void RecalculatePasses(RaceModel& model, const PassesProgress& progress)
{
    for (TCompetitorInfo& car : model.CompetitorList)
        ClearPassCounts(car);
    model.Database.Rows().EnsurePassingRowsIndex();

    const qsizetype carCount = model.CompetitorList.size();
    for (qsizetype c = 0; c < carCount; ++c) {
        if (progress)
            progress(CarProgressCaption(QStringLiteral("Recalculating Passes"), model.CompetitorList.at(c).Number, c,
                                        carCount));
        bool started = false;
        int64_t lastElapsed = 0;
        QString lastLine;
        const qsizetype lapCount = model.CompetitorList.at(c).LapTimes.size();
        for (qsizetype l = 1; l < lapCount; ++l) {
            // The counts change the lap records while they are walked: each crossing is read afresh.
            const qsizetype crossingCount = model.CompetitorList.at(c).LapTimes.at(l).Crossings.size();
            for (qsizetype k = 0; k < crossingCount; ++k) {
                const TCrossingInfo& crossing = model.CompetitorList.at(c).LapTimes.at(l).Crossings.at(k);
                if (crossing.ElapsedTime < 1)
                    continue;
                const int64_t elapsed = crossing.ElapsedTime;
                const QString line = crossing.TimeLine;
                if (started)
                    UpdatePassesOf(model, static_cast<int>(c), static_cast<int32_t>(l), lastElapsed, lastLine, elapsed,
                                   line);
                started = true;
                lastElapsed = elapsed;
                lastLine = line;
            }
        }
    }
}
