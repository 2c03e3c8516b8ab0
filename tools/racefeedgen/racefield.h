#pragma once

// The race a generator run drives: the track with its pit lane, the classes and cars with their
// drivers and pace, and the full-course yellow periods, all drawn from the seed.

#include "feedwriter/racetrack.h"
#include "racefeedgen/racefeedsettings.h"

#include <cstdint>
#include <string>
#include <vector>

struct GeneratedClass
{
    std::string name;
    int paceMilli = 1000; // lap time relative to the fastest class, per mille
    std::string vehicle;
    std::string engine;
};

struct GeneratedCar
{
    std::string number;
    int64_t transponder = 0;
    int classIndex = 0;
    std::vector<std::string> drivers;
    std::string team;
    std::string sponsor;
    std::string nationality;
    int grid = 0;      // start position, from 1
    int64_t lapMs = 0; // the car's green lap time before spread
    int stintLaps = 0; // laps between pit stops; 0: no stops
};

struct YellowPeriod
{
    int64_t startMs = 0;
    int64_t endMs = 0;
};

struct RaceField
{
    RaceTrack track;
    // Pit lane: the line at its entry, its start/finish line and the line at its exit, and the
    // sections into the pit lane ("IL"), out of it ("OL") and through it ("PIT").
    int pitInLine = -1;
    int pitFinishLine = -1;
    int pitOutLine = -1;
    int inSection = -1;
    int outSection = -1;
    int pitSection = -1;
    std::vector<GeneratedClass> classes;
    std::vector<GeneratedCar> cars; // in grid order
    std::vector<YellowPeriod> yellows;
    int64_t raceMs = 0;
};

// Builds the race of the settings (which must pass CheckRaceFeedSettings).
RaceField BuildRaceField(const RaceFeedSettings& settings);

// The track of the settings: the start/finish line "SF" and lines "T1", "T2", ... round the lap,
// sections "S1" ... of the track, and the pit lane with lines "PitIn", "SFPit" and "PitOut".
RaceTrack BuildGeneratedTrack(const RaceFeedSettings& settings, uint64_t seed);

// Flag letter under the yellow schedule at `elapsedMs`: "Y" inside a yellow period, else "G".
char ScheduledFlag(const RaceField& field, int64_t elapsedMs);

// Time spent under yellow from the start up to `elapsedMs`.
int64_t YellowTimeUntil(const RaceField& field, int64_t elapsedMs);
