#pragma once

// Seeded race models for tests and benchmarks.
//
//     RaceModel model;
//     ModelBuildParams params;
//     params.cars = 20;
//     params.laps = 50;
//     params.seed = 7;
//     BuildRaceModel(model, params);
//
// BuildRaceModel fills a fresh RaceModel with a made-up but consistent race: every car ran every
// lap, each lap with its section times and timing-line crossings. The same parameters give the
// same model on every machine (own random generator, no standard-library distributions); another
// seed gives other lap times, pit laps and flag periods.
//
// What it fills:
// - TrackModel: timing lines "SF", "L1", "L2", ... evenly along the lap, then the pit lines "PI"
//   and "PO" (IsPitLine); sections "S1", "S2", ... (kind "S") cover the lap from "SF" round to
//   "SF"; the last section is the pit lane "PIT" (kind "P") from "PI" to "PO". The model's pit
//   names and indexes point at them. A lap is 2.5 miles.
// - CompetitorList: cars "1" .. "N", class c % classes, each with driversPerCar Drivers, LapTimes
//   (entry 0 empty, then laps 1 .. L, each with one Sections entry per section and one Crossings
//   entry per timing line, then lap L + 1 in progress, CurrentLapIndex, with only its crossings),
//   LapsByTime, BestLap, BestSections, PitLaneTimes (one per pit visit),
//   Stints (a new stint and driver after each pit visit; the last stint is still running, with
//   no end) and the running summary (Laps, ElapsedTime, LastLapTime, FastTime, Position,
//   LapsLed, Status "Active", ...).
// - Crossings are kept as the decoder keeps them: a lap holds the start/finish crossing that began
//   it (lap 1 the rolling start's, when the car crossed after elapsed 0) and its other lines; the
//   start/finish crossing that ends lap l is stored on lap l + 1, with Lap l + 1.
// - Lap times: the car's pace (baseLapTime plus up to 2 s by car and seed) plus up to 1.5 s per
//   lap; a lap that starts under yellow takes 40 % longer; a pit lap (Status "P") adds 25 to 45 s
//   of pit lane at its end (crossing "PI", then "PO" a millisecond before the lap ends at "SF"). Other laps
//   have Status "T". TrackStatus "Y" or "G" per lap, section and crossing.
// - The sectors share a lap's running time by their number of timing lines and add up to its
//   LapTime; the pit lane time of a pit lap lies inside the last sector and is also the time of
//   the "PIT" section (empty on other laps).
// - FlagHistory: green at the start, then one yellow and one green period per yellow period
//   (spread evenly, 2 to 3 laps long); CurrentSession counts them.
// - Orderings: MainOrder (laps, then elapsed time), OverallRankOrder (FastTime) and LastLapOrder
//   (LastLapTime) hold every car from entry 1; the six other orderings hold only their entry 0.
//   The entry values of MainOrder and OverallRankOrder are the cars' laps, as the running order
//   and the overall rank keep them; those of LastLapOrder the last lap times.
// - ClassTable (leader, best time, colour, class best sections), SessionBestSections,
//   LapChartOrders and LapLeaderLaps (per lap, entry 0 empty), TimeLineCrossings (every crossing
//   of every line in order of time), Announcements (one per yellow period, from index 1) and
//   CurrentSession (a race, "R", with TimeDivisor and TimeDigits).
// Left at their start values: the replay state, the views, LapDetailsList, the other orderings
// and the options.
//
// Times are stored in time units (milliseconds × timeDivisor). Parameters out of range are
// brought into it (no negative counts, at least one class and one driver, the section and line
// limits below).

#include "model/racemodel.h"

#include <cstdint>

struct ModelBuildParams
{
    int cars = 10;
    int laps = 20;
    int sections = 4; // all sections, the pit lane included: at least 2, at most lines - 1
    int lines = 6;    // all timing lines, the two pit lines included: at least 3
    uint64_t seed = 1;
    int classes = 2;         // at least 1
    int driversPerCar = 2;   // at least 1
    int pitStops = 2;        // pit visits per car (none when the race has fewer than 3 laps)
    int yellowPeriods = 2;   // fewer when the race is too short for them
    int timeDivisor = 1;     // time units per millisecond: 1, or 10
    int baseLapTime = 90000; // milliseconds: green lap of the fastest car, before the random part
};

// The shape of a 24-hour race at its end, shared by the benchmarks: 60 cars × 700 laps, 6 sections
// and 10 timing lines, three classes.
inline ModelBuildParams DayLongRaceParams(uint64_t seed)
{
    ModelBuildParams params;
    params.cars = 60;
    params.laps = 700;
    params.sections = 6;
    params.lines = 10;
    params.classes = 3;
    params.seed = seed;
    return params;
}

// Fills the model as described above. The model should be fresh (only start values).
void BuildRaceModel(RaceModel& model, const ModelBuildParams& params);

// Fills only the track of the above (TrackModel with its timing lines and sections, and the
// model's pit names and indexes) for params.sections and params.lines.
void BuildSeededTrack(RaceModel& model, const ModelBuildParams& params);

// Whether two models hold the same session data: competitors, session, track, orderings,
// classes, lap records, flags, crossing logs, announcements and replay state (the options and
// the views are not compared).
bool SameModelData(const RaceModel& a, const RaceModel& b);
