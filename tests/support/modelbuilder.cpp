/*
 * Turns a handful of parameters into a filled RaceModel. MakePlan first brings the parameters into
 * range and fixes the layout, and the build steps then read that Plan instead of the raw
 * parameters. In BuildRaceModel the yellow periods come before the cars, whose laps look them up,
 * and the steps after the car loop find CompetitorList complete. BuildSeededTrack stops after the
 * track, and SameModelData compares two models member by member.
 */
#include "support/modelbuilder.h"
#include "support/modelbuilder_plan.h"

#include <QDate>

#include <algorithm>

namespace modelbuilder_detail {

QString SectionName(const Plan& plan, int section)
{
    return section == plan.pitSection ? plan.pitName : QStringLiteral("S%1").arg(section + 1);
}

QString LineName(const Plan& plan, int line)
{
    if (line == plan.pitIn)
        return QStringLiteral("PI");
    if (line == plan.pitOut)
        return QStringLiteral("PO");
    return line == 0 ? QStringLiteral("SF") : QStringLiteral("L%1").arg(line);
}

void BuildTrack(RaceModel& model, const Plan& plan)
{
    TTrackData& t = model.TrackModel;
    const double lapMetres = LapMiles * MetresPerMile;
    t.TrackName = QStringLiteral("Seeded Raceway");
    t.Venue = QStringLiteral("Seeded Raceway");
    t.TrackLength = LapMiles;
    t.TrackLengthMetres = lapMetres;
    // On a fresh model the index here is the index in TimeLines, so plan.pitIn and plan.pitOut
    // find the pit lines there, although their distances lie on either side of SF.
    for (int j = 0; j < plan.trackLines + 2; ++j) {
        TTimeLine line;
        line.Name = LineName(plan, j);
        line.TrackLine = j < plan.trackLines ? line.Name : QStringLiteral("SF");
        line.IsPitLine = j >= plan.trackLines;
        line.Distance = j == plan.pitIn    ? lapMetres * 0.95
                        : j == plan.pitOut ? lapMetres * 0.05
                                           : lapMetres * j / plan.trackLines;
        t.TimeLines.append(line);
    }
    for (int k = 0; k < plan.sectors; ++k) {
        const int a = plan.sectorStart[k], b = plan.sectorStart[k + 1];
        TSectionData s;
        s.Name = s.Alias = SectionName(plan, k);
        s.Kind = QStringLiteral("S");
        s.StartLine = LineName(plan, a);
        s.EndLine = LineName(plan, b % plan.trackLines);
        s.Length = LapMiles * (b - a) / plan.trackLines;
        s.StartDistance = lapMetres * a / plan.trackLines;
        s.EndDistance = b == plan.trackLines ? lapMetres : lapMetres * b / plan.trackLines;
        s.Active = true;
        t.Sections.append(s);
    }
    TSectionData pit;
    pit.Name = pit.Alias = plan.pitName;
    pit.Kind = QStringLiteral("P");
    pit.StartLine = QStringLiteral("PI");
    pit.EndLine = QStringLiteral("PO");
    // From 95 % of the lap over SF to 5 % of the next is a tenth of a lap; StartDistance is
    // therefore greater than EndDistance.
    pit.Length = LapMiles * 0.1;
    pit.StartDistance = lapMetres * 0.95;
    pit.EndDistance = lapMetres * 0.05;
    pit.Active = true;
    t.Sections.append(pit);

    t.SectionCount = static_cast<int32_t>(t.Sections.size());
    t.SectorCount = plan.sectors;
    t.SFLine = t.StartLine = QStringLiteral("SF");
    // The time of a lap at 250 mph: 2.5 / 250 hours is 36,000 ms, then converted to time units.
    t.MinimumLapTime = static_cast<int32_t>(plan.units(int64_t(LapMiles / 250.0 * 3600000)));
    t.PitInName = t.PitOutName = pit.Name;
    t.PitInSection = t.PitOutSection = plan.pitSection;
    t.PitLaneCrossesSF = true;
    t.SectionLinesComplete = true;

    model.PitInLineName = QStringLiteral("PI");
    model.PitOutLineName = QStringLiteral("PO");
    model.PitInLineIndex = plan.pitIn;
    model.PitOutLineIndex = plan.pitOut;
    model.PitSectionIndex = plan.pitSection;
}

void PlanYellows(Plan& plan, SeededRandom& random)
{
    const int laps = plan.p.laps;
    const int periods = std::max(0, plan.p.yellowPeriods);
    // 1750 ms is the middle of the random parts RunCar adds to a green lap, 0 to 2000 for the car
    // and 0 to 1500 for the lap.
    const int64_t nominalLap = plan.p.baseLapTime + 1750;
    for (int k = 0; k < periods; ++k) {
        // For 20 laps and 2 periods the windows are laps 1 to 7 and 11 to 17. A period that starts
        // as late as the first window allows, at 8 nominal laps, and lasts 3 ends at 11, the
        // earliest start of the second, so periods do not overlap.
        const int first = laps * k / periods + 1, last = laps * (k + 1) / periods - 3;
        if (last < first)
            continue; // too few laps for this period
        const int64_t start = random.between(first, last) * nominalLap + random.between(0, nominalLap);
        plan.yellows.push_back({start, start + random.between(2, 3) * nominalLap});
    }
}

} // namespace modelbuilder_detail

using namespace modelbuilder_detail;

namespace {

// The plan of a build: the parameters brought into range and the track's layout.
Plan MakePlan(const RaceModel& model, const ModelBuildParams& params)
{
    Plan plan;
    plan.p = params;
    plan.p.cars = std::max(0, params.cars);
    plan.p.laps = std::max(0, params.laps);
    plan.p.classes = std::max(1, params.classes);
    plan.p.driversPerCar = std::max(1, params.driversPerCar);
    plan.p.timeDivisor = params.timeDivisor == 10 ? 10 : 1;
    plan.trackLines = std::max(1, params.lines - 2);
    // At most one sector per track line, so the starts below strictly increase and no sector is
    // empty. The defaults, 6 lines and 4 sections, give 4 track lines, 3 sectors and starts 0, 1,
    // 2, 4.
    plan.sectors = std::clamp(params.sections - 1, 1, plan.trackLines);
    plan.pitIn = plan.trackLines;
    plan.pitOut = plan.trackLines + 1;
    plan.pitSection = plan.sectors;
    plan.pitName = model.PitSectionName;
    for (int k = 0; k <= plan.sectors; ++k)
        plan.sectorStart.push_back(plan.trackLines * k / plan.sectors);
    // Days since 30 December 1899, with the time of day as the fraction.
    plan.startDateTime = double(QDate(1899, 12, 30).daysTo(QDate(2026, 5, 30))) + double(StartTimeOfDayMs) / MsPerDay;
    return plan;
}

} // namespace

void BuildSeededTrack(RaceModel& model, const ModelBuildParams& params)
{
    BuildTrack(model, MakePlan(model, params));
}

void BuildRaceModel(RaceModel& model, const ModelBuildParams& params)
{
    Plan plan = MakePlan(model, params);
    SeededRandom session(params.seed);
    PlanYellows(plan, session);
    BuildTrack(model, plan);
    for (int c = 0; c < plan.p.cars; ++c) {
        // Each car has its own generator, seeded from the seed and its index, so changing the
        // number of cars leaves the laps of the others unchanged.
        SeededRandom random(params.seed * 0x100000001B3ull + uint64_t(c + 1) * 0x9E3779B97F4A7C15ull);
        model.CompetitorList.append(RunCar(plan, c, random));
    }
    BuildOrderings(model);
    BuildLapChart(model, plan);
    BuildClasses(model, plan);
    BuildSession(model, plan);
    BuildFlags(model, plan);
    BuildCrossingLogs(model);
}

bool SameModelData(const RaceModel& a, const RaceModel& b)
{
    // Members are listed by hand, so a new one counts only once it is added here.
    return a.CompetitorList == b.CompetitorList && a.ReferenceCompetitor == b.ReferenceCompetitor &&
           a.TeamCarIndex == b.TeamCarIndex && a.TeamCars == b.TeamCars && a.CurrentSession == b.CurrentSession &&
           a.TrackModel == b.TrackModel && a.MainOrder == b.MainOrder && a.OverallRankOrder == b.OverallRankOrder &&
           a.RollingQualifyingOrder == b.RollingQualifyingOrder && a.NonTowOrder == b.NonTowOrder &&
           a.LiveProjectedOrder == b.LiveProjectedOrder && a.LastLapOrder == b.LastLapOrder &&
           a.TrackOrder == b.TrackOrder && a.PitLaneOrder == b.PitLaneOrder &&
           a.LeaderTrackOrder == b.LeaderTrackOrder && a.ClassTable == b.ClassTable &&
           a.ProjectedClassTable == b.ProjectedClassTable && a.LapChartOrders == b.LapChartOrders &&
           a.LapLeaderLaps == b.LapLeaderLaps && a.Announcements == b.Announcements &&
           a.SessionBestSections == b.SessionBestSections && a.LeaderLastLap == b.LeaderLastLap &&
           a.SessionAverageSections == b.SessionAverageSections && a.FlagHistory == b.FlagHistory &&
           a.LapDetailsList == b.LapDetailsList && a.TimeLineCrossings == b.TimeLineCrossings &&
           a.CrossingHistory == b.CrossingHistory &&
           a.ReplayState == b.ReplayState && a.MinimumSectionTimes == b.MinimumSectionTimes &&
           a.MostLapsLed == b.MostLapsLed && a.PitInLineIndex == b.PitInLineIndex &&
           a.PitOutLineIndex == b.PitOutLineIndex && a.PitSectionIndex == b.PitSectionIndex &&
           a.PitInLineName == b.PitInLineName && a.PitOutLineName == b.PitOutLineName;
}
