#include "model/lapflags.h"

#include "model/flagperiodfinder.h"
#include "model/lapleaders.h"
#include "model/lapscans.h"

#include <utility>

namespace {

// Flags are only written where they differ: a list whose records are shared with other copies
// (the laps by time, a car's best lap, the replay) is copied only when one of them changes.
class FlagStamper
{
public:
    explicit FlagStamper(const ArrayOfFlagInfo& history) : history_(history), periods_(history) {}

    bool empty() const { return periods_.empty(); }

    // The flag in force; before the first period, the first period's.
    const QString& FlagAt(int64_t elapsed) const { return history_.at(periods_.PeriodOrFirstAt(elapsed)).TrackStatus; }

    // The lap's own flag, left alone before the first period.
    const QString* LapFlagAt(int64_t elapsed) const
    {
        const int period = periods_.PeriodAt(elapsed);
        return period >= 0 ? &history_.at(period).TrackStatus : nullptr;
    }

    // Stamps the records of a list that have a time; `list` gives the list for writing.
    template <typename Record, typename WritableList>
    void StampRecords(const QList<Record>& records, WritableList list) const
    {
        for (qsizetype k = 0; k < records.size(); ++k) {
            const Record& record = records.at(k);
            if (record.ElapsedTime <= 0)
                continue;
            const QString& flag = FlagAt(record.ElapsedTime);
            if (record.TrackStatus != flag)
                list()[k].TrackStatus = flag;
        }
    }

    void StampLap(RaceModel& model, qsizetype car, qsizetype l) const
    {
        const auto writable = [&]() -> TLapTimes& { return model.CompetitorList[car].LapTimes[l]; };
        // Read through the list as it was: a write copies a shared list, the one read stays valid.
        const TLapTimes& lap = std::as_const(model.CompetitorList).at(car).LapTimes.at(l);
        const QString* flag = lap.ElapsedTime > 0 ? LapFlagAt(lap.ElapsedTime) : nullptr;
        if (flag && lap.TrackStatus != *flag)
            writable().TrackStatus = *flag;
        StampRecords(lap.Crossings, [&]() -> QList<TCrossingInfo>& { return writable().Crossings; });
        StampRecords(lap.Sections, [&]() -> QList<TSectionTimes>& { return writable().Sections; });
    }

    // The crossing history the same way, its flags as text ids.
    void StampHistory(LineCrossingHistory& history) const
    {
        const LineCrossingHistory& read = history;
        for (qsizetype i = 0; i < read.Lines().size(); ++i) {
            const TCrossingEntryList& entries = read.Lines().at(i).Crossings;
            for (qsizetype k = 0; k < entries.size(); ++k) {
                const TCrossingEntry& entry = entries.at(k);
                if (entry.ElapsedTime <= 0)
                    continue;
                const uint16_t flag = history.InternShort(FlagAt(entry.ElapsedTime));
                if (entry.TrackStatus != flag)
                    history.Line(i).Crossings[k].TrackStatus = flag;
            }
        }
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
    ForgetLapScans(model);
    const FlagStamper stamper(model.FlagHistory);
    const bool stamp = !stamper.empty();
    const qsizetype carCount = model.CompetitorList.size();
    for (qsizetype c = 0; c < carCount; ++c) {
        const qsizetype lapCount = std::as_const(model.CompetitorList).at(c).LapTimes.size();
        for (qsizetype l = 0; l < lapCount; ++l) {
            if (stamp)
                stamper.StampLap(model, c, l);
            RenewLapLeaders(model, static_cast<int32_t>(c), static_cast<int32_t>(l));
        }
    }
    if (!stamp)
        return;
    for (qsizetype d = 0; d < model.LapDetailsList.size(); ++d) {
        const QList<TLineCrossings>& lines = std::as_const(model.LapDetailsList).at(d).Lines;
        for (qsizetype k = 0; k < lines.size(); ++k)
            stamper.StampRecords(lines.at(k).Crossings,
                                 [&]() -> QList<TCrossingInfo>& { return model.LapDetailsList[d].Lines[k].Crossings; });
    }
    for (qsizetype k = 0; k < model.TimeLineCrossings.size(); ++k)
        stamper.StampRecords(std::as_const(model.TimeLineCrossings).at(k).Crossings,
                             [&]() -> QList<TCrossingInfo>& { return model.TimeLineCrossings[k].Crossings; });
    stamper.StampHistory(model.CrossingHistory);
    model.Database.Rows().StampCrossingLogFlags(model.CurrentSession.SessionCode, stamper.TableRanges());
}
