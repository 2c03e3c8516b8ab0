#include "model/deltas.h"

#include "model/orderinginsertion.h"
#include "model/rankrules.h"
#include "model/sectionranks.h"
#include "model/tracklookups.h"
#include "shared/rounding.h"

#include <QVarLengthArray>

namespace {

// What the ranking rules read of one delta section.
struct DeltaSection
{
    bool sector = false;   // kind contains "S"
    bool custom = false;   // kind contains "C"
    bool hasSplit = false; // a two-character name whose split sections ("A", "B") exist
    int32_t delta = 0;
    int32_t own = 0; // the compared lap's own time
};

// The loss relative to the own time; a section without an own time has none.
double RelativeLoss(const DeltaSection& section)
{
    return static_cast<double>(section.delta) / static_cast<double>(section.own);
}

// Whether section i ranks ahead of section k by its loss alone, as the sections of kind "C" are
// ranked among themselves. A section without an own time ranks behind one with.
bool LosesMore(const DeltaSection& i, const DeltaSection& k, bool relative)
{
    if (!relative)
        return i.delta > 0 && i.delta > k.delta;
    if (i.own <= 0)
        return false;
    return k.own == 0 || RelativeLoss(i) > RelativeLoss(k);
}

// Whether section i goes ahead of section k in the ranking of all sections.
bool RanksAhead(const DeltaSection& i, const DeltaSection& k, bool relative)
{
    if (!i.sector)
        return false;
    if (!k.sector || k.hasSplit)
        return true;
    if (!relative && i.delta > 0 && i.delta > k.delta)
        return true;
    if (k.own == 0)
        return true;
    return relative && i.own > 0 && RelativeLoss(i) > RelativeLoss(k);
}

bool HasSplitSections(const RaceModel& model, const QString& name)
{
    return name.size() == 2 &&
           (FindSection(model, name + QLatin1Char('A')) >= 0 || FindSection(model, name + QLatin1Char('B')) >= 0);
}

// One delta record against another car's record, which is read and not changed.
void DeltaAgainst(const RaceModel& model, TLapTimes& result, TLapTimes& own, const TLapTimes& other, bool relative)
{
    TLapTimes reference = other;
    ComputeLapDelta(model, result, own, reference, relative);
}

} // namespace

TLapTimes& ComputeLapDelta(const RaceModel& model, TLapTimes& result, TLapTimes& a, TLapTimes& b, bool relative)
{
    const QList<TSectionData>& track = model.TrackModel.Sections;
    const qsizetype count = track.size();
    for (TLapTimes* lap : {&result, &a, &b}) {
        if (lap->Sections.size() != count)
            lap->Sections.resize(count);
    }
    // Copies first, so that a result that is also a or b gives the same delta.
    const QList<TSectionTimes> own = a.Sections;
    const QList<TSectionTimes> other = b.Sections;
    const int64_t ownLap = a.LapTime;
    const int64_t otherLap = b.LapTime;
    for (qsizetype i = 0; i < count; ++i) {
        TSectionTimes& section = result.Sections[i];
        section.SectionName = track.at(i).Name;
        section.SectionTime = ClampToInt32(int64_t{own.at(i).SectionTime} - int64_t{other.at(i).SectionTime});
    }
    if (ownLap > 0 && otherLap > 0)
        result.LapTime = ownLap - otherLap;
    RankDeltaSections(model, result.Sections, own, relative);
    return result;
}

void RankDeltaSections(const RaceModel& model, QList<TSectionTimes>& delta, const QList<TSectionTimes>& own,
                       bool relative)
{
    const QList<TSectionData>& track = model.TrackModel.Sections;
    const qsizetype count = delta.size();
    QVarLengthArray<DeltaSection, 32> sections(count);
    for (qsizetype i = 0; i < count; ++i) {
        DeltaSection& section = sections[i];
        const QString kind = i < track.size() ? track.at(i).Kind : QString();
        section.sector = kind.contains(QLatin1Char('S'));
        section.custom = kind.contains(QLatin1Char('C'));
        section.hasSplit = HasSplitSections(model, i < track.size() ? track.at(i).Name : delta.at(i).SectionName);
        section.delta = delta.at(i).SectionTime;
        section.own = i < own.size() ? own.at(i).SectionTime : 0;
    }

    // The insertion works on entries that hold a section index.
    TArrayOfScoreboard order;
    {
        OrderingInsertion insertion(order, count);
        for (qsizetype i = 0; i < count; ++i) {
            insertion.Insert(static_cast<int32_t>(i), [&](int32_t moving, int32_t front) {
                return RanksAhead(sections[moving], sections[front], relative);
            });
        }
    }
    for (qsizetype place = 1; place < order.size(); ++place)
        delta[order.at(place).CompetitorIndex].SectionRank = static_cast<int32_t>(place);

    qsizetype customCount = 0;
    for (const DeltaSection& section : sections)
        customCount += section.custom ? 1 : 0;
    if (customCount == 0)
        return;
    OrderingInsertion insertion(order, customCount);
    for (qsizetype i = 0; i < count; ++i) {
        if (!sections[i].custom)
            continue;
        insertion.Insert(static_cast<int32_t>(i), [&](int32_t moving, int32_t front) {
            return LosesMore(sections[moving], sections[front], relative);
        });
    }
    insertion.CutToPlaced();
    for (qsizetype place = 1; place < order.size(); ++place)
        delta[order.at(place).CompetitorIndex].SectionRank = static_cast<int32_t>(place);
}

void ComputeLapDeltas(RaceModel& model, TCompetitorInfo& car)
{
    const bool relative = model.SectionRankByPercent;
    int32_t reference = -1;
    if (!model.CurrentSession.RunType.isEmpty()) {
        const TArrayOfScoreboard& order =
            IsRaceSession(model.CurrentSession) ? model.OverallRankOrder : model.MainOrder;
        if (order.size() > 1)
            reference = order.at(1).CompetitorIndex;
    }

    const int32_t teamClass = model.ReferenceCompetitor.ClassIndex;
    if (model.ExcludeOtherClasses && teamClass >= 0 && teamClass < model.ClassTable.size()) {
        TClassLeader& leader = model.ClassTable[teamClass];
        reference = leader.LeaderIndex;
        ComputeLapDelta(model, car.BestSectionsClassDelta, car.BestSections, leader.BestSections, relative);
    } else {
        ComputeLapDelta(model, car.BestSectionsClassDelta, car.BestSections, model.SessionBestSections, relative);
    }

    if (!IsCompetitorIndex(model.CompetitorList, reference))
        return;
    const TCompetitorInfo& referenceCar = std::as_const(model.CompetitorList).at(reference);
    DeltaAgainst(model, car.BestLapDelta, car.BestLap, referenceCar.BestLap, relative);
    DeltaAgainst(model, car.BestSectionsDelta, car.BestSections, referenceCar.BestSections, relative);
    DeltaAgainst(model, car.BestRollingLapDelta, car.BestRollingLap, referenceCar.BestRollingLap, relative);
}

void RecalculateDeltas(RaceModel& model)
{
    RankBestSections(model);
    for (qsizetype i = 0; i < model.CompetitorList.size(); ++i)
        ComputeLapDeltas(model, model.CompetitorList[i]);
}
