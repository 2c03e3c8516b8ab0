#include "model/lapflags.h"

#include "model/flagperiodfinder.h"
#include "model/lapleaders.h"
#include "sessiondb/crossinglogflags.h"

namespace {

// Texts are only written where they differ, so records that already hold the flag keep sharing it.
void TakeFlag(QString& target, const QString& flag)
{
    if (target != flag)
        target = flag;
}

class FlagStamper
{
public:
    explicit FlagStamper(const ArrayOfFlagInfo& history) : history_(history), periods_(history) {}

    bool empty() const { return periods_.empty(); }

    // The lap's own flag: left alone before the first period.
    void StampLap(TLapTimes& lap) const
    {
        const int period = periods_.PeriodAt(lap.ElapsedTime);
        if (period >= 0)
            TakeFlag(lap.TrackStatus, history_.at(period).TrackStatus);
    }

    template <typename Record> void Stamp(Record& record) const
    {
        TakeFlag(record.TrackStatus, history_.at(periods_.PeriodOrFirstAt(record.ElapsedTime)).TrackStatus);
    }

    void StampAll(QList<TCrossingInfo>& crossings) const
    {
        for (TCrossingInfo& crossing : crossings)
            Stamp(crossing);
    }

    void StampAll(QList<TLineCrossings>& lines) const
    {
        for (TLineCrossings& line : lines)
            StampAll(line.Crossings);
    }

    // The periods with a flag as ranges of elapsed time with the flag's first letter.
    std::vector<CrossingLogFlagRange> TableRanges() const
    {
        std::vector<CrossingLogFlagRange> ranges;
        for (const FlagPeriodRange& range : periods_.Ranges()) {
            const QString& flag = history_.at(range.period).TrackStatus;
            if (!flag.isEmpty())
                ranges.push_back({range.from, range.to, flag.left(1)});
        }
        return ranges;
    }

private:
    const ArrayOfFlagInfo& history_;
    FlagPeriodFinder periods_;
};

} // namespace

void ApplyFlagHistoryToLaps(RaceModel& model)
{
    const FlagStamper stamper(model.FlagHistory);
    const bool stamp = !stamper.empty();
    const qsizetype carCount = model.CompetitorList.size();
    for (qsizetype c = 0; c < carCount; ++c) {
        const qsizetype lapCount = model.CompetitorList.at(c).LapTimes.size();
        for (qsizetype l = 0; l < lapCount; ++l) {
            if (stamp) {
                TLapTimes& lap = model.CompetitorList[c].LapTimes[l];
                stamper.StampLap(lap);
                stamper.StampAll(lap.Crossings);
                for (TSectionTimes& section : lap.Sections)
                    stamper.Stamp(section);
            }
            RenewLapLeaders(model, static_cast<int32_t>(c), static_cast<int32_t>(l));
        }
    }
    if (!stamp)
        return;
    for (TLapDetails& details : model.LapDetailsList)
        stamper.StampAll(details.Lines);
    stamper.StampAll(model.TimeLineCrossings);
    StampCrossingLogFlags(model.Database, stamper.TableRanges());
}
