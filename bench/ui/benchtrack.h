#pragma once

// The track of the map benchmarks: a wobbly oval of `points` metres with its pit lane inside it.

#include "model/racemodel.h"

#include <cmath>

inline void FillBenchTrack(RaceModel& model, int points)
{
    for (int i = 0; i < points; ++i) {
        const double a = 6.283185307179586 * i / (points - 1);
        const double wobble = 1 + 0.15 * std::sin(5 * a);
        TTrackArray point{double(i), -875 * wobble * std::cos(a), 500 * wobble * std::sin(a), 0, false};
        model.TrackMap.TrackPoints.push_back(point);
        point.X *= 0.9;
        point.Y *= 0.9;
        model.TrackMap.PitPoints.push_back(point);
    }
}

// The track's length, 30 standard sections of 180 metres and 25 timing lines in service, each
// with a temperature.
inline void FillBenchSections(RaceModel& model, int points)
{
    TTrackData& trackData = model.TrackModel;
    trackData.TrackLength = (points - 1) / 1609.344;
    for (int s = 0; s < 30; ++s) {
        TSectionData section;
        section.Name = QStringLiteral("S%1").arg(s + 1);
        section.Kind = QStringLiteral("S");
        section.StartDistance = s * 180;
        section.EndDistance = s * 180 + 180;
        section.Length = 180 / 1609.344;
        trackData.Sections.push_back(section);
    }
    for (int l = 0; l < 25; ++l) {
        TTimeLine line;
        line.Name = QStringLiteral("L%1").arg(l + 1);
        line.TrackLine = line.Name;
        line.Distance = l * 210;
        line.AddedByRebuild = true;
        line.Temperature = 31.5;
        line.TemperatureTime = 1;
        trackData.TimeLines.push_back(line);
    }
}

// Team car #7 with best sections over the 30 sections, and the session's optimal lap it is
// compared with (Vs. Best Splits).
inline void AddBenchTeamCar(RaceModel& model)
{
    TCompetitorInfo team;
    team.Number = QStringLiteral("7");
    for (int s = 0; s < 30; ++s) {
        TSectionTimes own;
        own.SectionTime = 6000 + 37 * s;
        team.BestSections.Sections.push_back(own);
        team.BestSections.LapTime += own.SectionTime;
        TSectionTimes best;
        best.SectionTime = 6000 + (s % 3 == 0 ? 0 : 53 * s);
        model.SessionBestSections.Sections.push_back(best);
        model.SessionBestSections.LapTime += best.SectionTime;
    }
    model.CompetitorList.push_back(team);
    model.ReferenceCompetitor = team;
    model.TeamCars = team.Number;
    model.CurrentSession.TimeDivisor = 1;
    model.CurrentSession.TimeDigits = 3;
    PointViews(model);
}
