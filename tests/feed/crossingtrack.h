#pragma once

// A small track and message builders for the line-crossing and section-time decoder tests.
//
// Lines: "SF" 0 m, "T1" 1000 m, "T2" 2500 m, "PitIn" 3800 m (pit), "SFP" 0 m (pit), "PitOut"
// 300 m (pit), "PIC" 3500 m. Sections: "S1" SF-T1, "S2" T1-T2, "S3" T2-SF, "PIT" PitIn-PitOut.
// The session is race "R24" under green with a start time of day of 10:00.

#include "model/trackindexes.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "support/completedlapline.h"

#include <string>

inline TSectionData CrossingTrackSection(const char* name, const char* start, const char* end, double miles)
{
    TSectionData s;
    s.Name = QString::fromLatin1(name);
    s.Alias = s.Name;
    s.StartLine = QString::fromLatin1(start);
    s.EndLine = QString::fromLatin1(end);
    s.Length = miles;
    s.Active = true;
    s.Kind = QStringLiteral("S");
    return s;
}

inline TTimeLine CrossingTrackLine(const char* name, double metres, bool pit = false)
{
    TTimeLine line;
    line.Name = QString::fromLatin1(name);
    line.TrackLine = line.Name;
    line.Distance = metres;
    line.IsPitLine = pit;
    line.AddedByRebuild = true;
    return line;
}

inline void SetCrossingTrack(RaceModel& model, bool sharedStartFinish = false)
{
    TTrackData& track = model.TrackModel;
    track.TrackLength = 2.5;
    track.TrackLengthMetres = 2.5 * MetresPerMile;
    track.SFLine = QStringLiteral("SF");
    track.PitSFLine = sharedStartFinish ? QStringLiteral("SF") : QStringLiteral("SFP");
    track.TimeLines = {CrossingTrackLine("SF", 0),        CrossingTrackLine("T1", 1000),
                       CrossingTrackLine("T2", 2500),     CrossingTrackLine("PitIn", 3800, true),
                       CrossingTrackLine("SFP", 0, true), CrossingTrackLine("PitOut", 300, true),
                       CrossingTrackLine("PIC", 3500)};
    track.Sections = {CrossingTrackSection("S1", "SF", "T1", 0.6), CrossingTrackSection("S2", "T1", "T2", 0.9),
                      CrossingTrackSection("S3", "T2", "SF", 1.0), CrossingTrackSection("PIT", "PitIn", "PitOut", 0.4)};
    track.SectionCount = static_cast<int32_t>(track.Sections.size());
    track.MinimumLapTime = 36000; // 250 mph
    track.LastTimelineMessage = QStringLiteral("layout");
    model.PitInLineName = QStringLiteral("PitIn");
    model.PitOutLineName = QStringLiteral("PitOut");
    RefreshTrackIndexes(model);

    TSessionInfo& session = model.CurrentSession;
    session.SessionCode = QStringLiteral("R24");
    session.RunType = QStringLiteral("R");
    session.TrackStatus = QStringLiteral("G");
    session.StartTimeOfDay = 36000000;
    session.ElapsedSeconds = 1;
    session.TimeDivisor = 1;
}

// Every car gone, as before the first message of a case.
inline void ClearCars(RaceModel& model)
{
    model.CompetitorList.clear();
    model.CompetitorNumbers.Rebuild(model.CompetitorList);
}

// A car that has completed `laps` laps by `elapsed` and is on its next lap.
inline TCompetitorInfo& RunningCar(RaceModel& model, const char* number, int laps, int64_t elapsed)
{
    const int index = FindCompetitor(model, QString::fromLatin1(number), true, 0x100);
    TCompetitorInfo& car = model.CompetitorList[index];
    car.Laps = laps;
    car.ElapsedTime = elapsed;
    car.LapStartElapsed = elapsed;
    car.CurrentLapIndex = laps + 1;
    car.Status = QStringLiteral("Active");
    car.TrackStatus = QStringLiteral("G");
    return car;
}

// "$L" of car `number` at line `line` at `elapsed` under flag `flag`, crossing status `status`.
inline std::string CrossingMessageText(const std::string& number, const std::string& line, int64_t elapsed,
                                       const std::string& flag = "G", const std::string& status = "T",
                                       const std::string& transponder = "100")
{
    return "$L|||R24|" + number + "|" + transponder + "|" + line + "|L|" + FeedHex(elapsed) + "|" + flag + "|" + status;
}

// "$S" of car `number` for section `section` ending at time of day `tod` after `time`, with
// `laps` laps completed.
inline std::string SectionMessageText(const std::string& number, const std::string& section, int64_t tod, int64_t time,
                                      int laps, const std::string& flag = "")
{
    return "$S|" + flag + "||R24|" + number + "|100|" + section + "|" + FeedHex(tod) + "|" + FeedHex(time) + "|" +
           FeedHex(laps);
}
