/*
 * Collects the laps the summary overlay compares and turns them into section colours and table
 * rows. ChooseSummaryLaps builds the list in a fixed order: the optimal lap, the P1 car when it is
 * found, then the cars named in TeamCars. Position carries the meaning, since the delta, the
 * colours and the tables pick their reference by index 0 or 1. SummaryTable computes a fresh delta
 * for each further row and hands it to SummarySectionColour in place of the choice's Delta.
 */
#include "trackmap/summaryoverlay.h"

#include "model/bestsections.h"
#include "model/competitorregistry.h"
#include "model/deltas.h"
#include "model/racemodel.h"
#include "model/rankrules.h"
#include "shared/gaptext.h"

#include <QRegularExpression>

#include <algorithm>

SummaryChoice ChooseSummaryLaps(RaceModel& model, bool vsBestSplits)
{
    SummaryChoice choice;
    if (model.SessionBestSections.LapTime <= 0) {
        choice.DefaultMap = true;
        return choice;
    }
    choice.Laps.push_back({model.SessionBestSections, QStringLiteral("Optimal")});
    choice.Caption = QStringLiteral("Summary");
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    // An index outside the view's list adds nothing, so a car that cannot be found is skipped.
    const auto append = [&](int index) {
        if (index < 0 || index >= cars.size())
            return false;
        const TCompetitorInfo& car = cars[index];
        choice.Laps.push_back({vsBestSplits ? car.BestSections : car.BestLap, car.LastName});
        return true;
    };

    const TArrayOfScoreboard& running = model.ViewOrder();
    if (running.size() > 1) {
        // In a race session P1 comes from the overall ranking once that has an entry 1, otherwise
        // from the running order.
        const bool byRank = IsRaceRunType(model.CurrentSession) && model.OverallRankOrder.size() > 1;
        const int p1 = byRank ? model.OverallRankOrder[1].CompetitorIndex : running[1].CompetitorIndex;
        if (append(p1))
            choice.Caption = vsBestSplits ? QStringLiteral("Summary vs Best Splits") : QStringLiteral("Summary vs Best Lap");
    }
    // The team car first, then the follow cars; a team car that is P1 is listed twice.
    static const QRegularExpression separators(QStringLiteral("[, ]"));
    // In "12, 7" the comma and the space each split, and SkipEmptyParts drops the empty piece
    // between them.
    for (const QString& number : model.TeamCars.split(separators, Qt::SkipEmptyParts))
        append(FindCompetitor(model, number, false));

    QList<SummaryLap>& laps = choice.Laps;
    // Bests not yet run hold one hour: shown and compared as no time.
    const int32_t noTime = OneHourTime(model.CurrentSession);
    // This must come before the deltas below, or the one-hour placeholder would enter them as a
    // real time.
    for (SummaryLap& lap : laps)
        ClearNoTimes(lap.Lap, noTime);
    if (laps.size() >= 3) {
        ComputeLapDelta(model, choice.Delta, laps[2].Lap, vsBestSplits ? laps[0].Lap : laps[1].Lap, false);
    } else if (laps.size() == 2) {
        // With two laps the optimal lap is the only reference left, whatever vsBestSplits says,
        // and the caption is replaced to match.
        ComputeLapDelta(model, choice.Delta, laps[1].Lap, laps[0].Lap, false);
        choice.Caption = QStringLiteral("Summary vs Best Splits");
    }
    return choice;
}

uint32_t SummarySectionColour(const RaceModel& model, const QList<SummaryLap>& laps, const TLapTimes& delta,
                              qsizetype i, const SummaryTableOptions& options)
{
    static const TLapTimes noLap;
    // With fewer than two laps both sides are the empty record, so laps[1] is not read past the
    // end of the list.
    const bool pair = laps.size() >= 2;
    return CompareSectionColour(pair ? laps[0].Lap : noLap, pair ? laps[1].Lap : noLap, delta, i,
                                model.TrackModel.Sections.size(), options.Colours, options.TrackColour, true);
}

QList<SummaryRow> SummaryTable(RaceModel& model, const QList<SummaryLap>& laps, qsizetype i, bool trap,
                               const SummaryTableOptions& options)
{
    QList<SummaryRow> rows;
    if (laps.isEmpty() || i < 0 || i >= model.TrackModel.Sections.size())
        return rows;
    const TSectionData& section = model.TrackModel.Sections[i];
    const TSessionInfo& current = model.CurrentSession;
    const int divisor = std::max(current.TimeDivisor, 1);
    const auto timeText = [&](int64_t time) {
        return FormatFixedPoint(double(time) / 1000.0 / divisor, 7, current.TimeDigits);
    };
    const auto speedText = [&](double value) {
        // The digits are held between 0 and 3: the default of 4 gives 3, and -1 gives 0.
        return FormatFixedPoint(value, 6, std::max(std::min(options.ReportDigits, 3), 0));
    };
    // Stands in for a section the lap does not hold. It is a named local because sectionOf returns
    // a reference to it.
    const TSectionTimes none;
    const auto sectionOf = [&](const TLapTimes& lap) -> const TSectionTimes& {
        return i < lap.Sections.size() ? lap.Sections[i] : none;
    };
    const auto speed = [&](const TSectionTimes& times) {
        return SectionSpeed(model.ViewSession, section.Length, times.SectionTime);
    };

    const TSectionTimes& first = sectionOf(laps[0].Lap);
    SummaryRow title{laps[0].Title, QString(), QString(), options.LeaderColour};
    const bool optimal = title.Name == u"Optimal";
    if (optimal) {
        // The optimal lap holds in each section the number of the car that set it.
        const int car = FindCompetitor(model, first.SectionName, false);
        if (car >= 0 && car < model.ViewCompetitors().size())
            title.Name = model.ViewCompetitors()[car].LastName;
    } else {
        title.Rank = QString::number(first.SectionRank);
    }
    // A trap without a time in the first lap has no speed: its cell stays empty.
    title.Value = !trap ? timeText(first.SectionTime) : (first.SectionTime > 0 ? speedText(speed(first)) : QString());
    rows.push_back(title);

    for (qsizetype k = 1; k < laps.size(); ++k) {
        TLapTimes own = laps[k].Lap;
        // The trap table ignores VsBestLap and keeps lap 0 as its reference.
        TLapTimes reference = (!trap && options.VsBestLap) ? laps[1].Lap : laps[0].Lap;
        TLapTimes r;
        ComputeLapDelta(model, r, own, reference, false);
        const TSectionTimes& times = sectionOf(laps[k].Lap);
        SummaryRow row{laps[k].Title, QString::number(times.SectionRank), QString(),
                       SummarySectionColour(model, laps, r, i, options)};
        // Row 1 shows its own value unless VsBestSplits is set; later rows show a difference. For
        // speeds that is the row's speed minus lap 0's, so 180.0 against 182.5 gives -2.5, and the
        // cell stays empty when either time is missing.
        if (!trap)
            row.Value = timeText(k == 1 && !options.VsBestSplits ? times.SectionTime : sectionOf(r).SectionTime);
        else if (k == 1 && !options.VsBestSplits && times.SectionTime >= 1)
            row.Value = speedText(speed(times));
        else if (times.SectionTime >= 1 && first.SectionTime > 0)
            row.Value = speedText(speed(times) - speed(first));
        rows.push_back(row);
    }
    return rows;
}
