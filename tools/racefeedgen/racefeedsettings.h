#pragma once

// What the race-feed generator makes: the field, the track, the race length and its events.
// Every value has a default, so `racefeedgen OUT` writes a one-hour race of 60 cars on a track
// of 25 timing lines and 20 sections.

#include <cstdint>
#include <string>
#include <vector>

struct RaceFeedSettings
{
    int cars = 60;
    double hours = 1.0;
    uint64_t seed = 1;
    int classes = 4;
    int drivers = 3;             // drivers of each car, taking turns at the pit stops
    int lines = 25;              // timing lines, three of them in the pit lane
    int sections = 20;           // sections, three of them in the pit lane ("IL", "OL" and "PIT")
    int lapSpreadPerMille = 12;  // lap-to-lap spread of a car's section times
    double yellowsPerHour = 1.0; // full-course yellow periods
    int pitEveryMinutes = 50;    // a car's stint length; 0: no pit stops
    int64_t baseLapMs = 100000;  // lap time of the fastest class under green
    double trackMetres = 5200.0;
    std::string session = "RACE";          // three to five characters
    int64_t startUnixSeconds = 1749906000; // green flag: 2025-06-14 13:00:00 UTC
};

// Checks the settings; returns an empty text when they can be generated, else what is wrong.
std::string CheckRaceFeedSettings(const RaceFeedSettings& settings);

struct RaceFeedArguments
{
    RaceFeedSettings settings;
    std::string output; // file name, "-" for standard output
};

// Reads `racefeedgen [--cars N] [--hours H] [--seed S] [--classes N] [--lines N] [--sections N]
// [--yellows-per-hour X] [--pit-minutes M] OUT` (the program name not included). Returns false
// with a message in `error` when an argument is unknown, a value unreadable or out of range.
bool ParseRaceFeedArguments(const std::vector<std::string>& args, RaceFeedArguments& parsed, std::string& error);

// The usage text of the program.
std::string RaceFeedUsage();
