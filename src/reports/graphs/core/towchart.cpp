#include "reports/graphs/core/towchart.h"

#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "reports/graphs/core/chartexport.h"
#include "reports/graphs/core/lappoints.h"
#include "reports/graphs/core/seriesstyle.h"
#include "shared/numberformat.h"

// Named, so that its helpers meet no other builder's in a unity batch.
namespace tow_chart {

// The chosen section: the checked "Select Section" caption and its section index, -1 for the whole
// lap (none checked, or a caption that names no section).
struct TowSection
{
    QString Text;
    int Index = -1;

    explicit TowSection(const ChartBuildInput& input) : Text(input.Menu.CheckedSection())
    {
        if (!Text.isEmpty())
            Index = FindSectionByAlias(input.Model, Text);
    }
};

void TowFrame(const ChartBuildInput& input, ChartPlan& plan)
{
    const TowSection section(input);
    const bool speed = input.Menu.On(QStringLiteral("mnuGraphAsSpeed"));
    // The sub-title is the section's, or stays as it was.
    const QString subTitle = plan.SubTitle;
    plan = ChartPlan{};
    plan.SubTitle = subTitle;
    plan.Left = LeftAxisOf(input.State);
    if (section.Index < 0) {
        plan.Title = speed ? QStringLiteral("Tow Analysis -  Lap Speed vs. Minimum Gap")
                           : QStringLiteral("Tow Analysis -  Lap Time vs. Minimum Gap");
        plan.Bottom.Title = QStringLiteral("Tow (minimum Gap during lap)");
    } else {
        plan.Title = speed ? QStringLiteral("Tow Analysis -  Section Speed vs. Gap")
                           : QStringLiteral("Tow Analysis -  Section Time vs. Gap");
        plan.SubTitle = QLatin1Char('(') + section.Text + QLatin1Char(')');
        plan.Bottom.Title = QStringLiteral("Tow (Gap at section entry)");
    }
    plan.Left.Title = speed ? QStringLiteral("Speed") : QStringLiteral("Time");
    plan.Bottom.LabelAngle = 0;
    plan.Bottom.PointLabels = true;
}

void TowCarSeries(const ChartBuildInput& input, const TCompetitorInfo& car, int, std::vector<ChartSeries>& out)
{
    const RaceModel& model = input.Model;
    const LapPointRules rules(input);
    const TowSection section(input);
    // Its line hidden: only the points show.
    ChartSeries& series = AddCarLineSeries(input, car, out);
    series.Kind = SeriesKind::Points;
    series.Title = CarSeriesTitle(input, car);
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    const double length = section.Index >= 0 ? sections.at(section.Index).Length : 0;
    // The section's entry gap is that of the lap's crossing of its start line. A section that
    // starts at the start/finish line takes the crossing that began the lap, which the lap holds
    // in its own start/finish slot.
    const int startLine = section.Index >= 0
                              ? FindTimeLine(const_cast<RaceModel&>(model), sections.at(section.Index).StartLine, false)
                              : -1;
    const qsizetype last = LastChartLap(car);
    for (qsizetype l = 1; l <= last; ++l) {
        const TLapTimes& lap = car.LapTimes.at(l);
        if (lap.LapTime <= 0 || lap.TrackStatus != QLatin1String("G") || lap.Status != QLatin1String("T"))
            continue;
        ChartPoint point;
        if (section.Index < 0) {
            point.X = rules.Seconds(lap.MinimumGap);
            point.Y = rules.Value(lap.LapTime, rules.TrackLength);
        } else {
            if (lap.Sections.size() <= section.Index || length <= 0)
                continue;
            const int32_t time = lap.Sections.at(section.Index).SectionTime;
            if (time <= 0)
                continue;
            const int64_t entryGap =
                startLine >= 0 && startLine < lap.Crossings.size() ? lap.Crossings.at(startLine).GapOnTrack : 0;
            point.X = rules.Seconds(entryGap);
            point.Y = rules.Value(time, length);
        }
        point.Label = FixedSignificant(point.X, 3, 2, ProgramNumberFormat());
        series.Points.push_back(std::move(point));
    }
    FinishLapSeries(series, false, false);
}

} // namespace tow_chart

ChartBuilder TowChartBuilder()
{
    ChartBuilder builder;
    builder.CarKinds = CarChangeLaps | CarChangeSections;
    builder.SessionKinds = ModelChartRebuildKinds;
    builder.frame = tow_chart::TowFrame;
    builder.carSeries = tow_chart::TowCarSeries;
    return builder;
}
