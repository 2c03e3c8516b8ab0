#pragma once

// The generated races the replay benchmarks decode, made once per length and kept.

#include "racefeedgen/racefeedgenerator.h"

#include <map>
#include <string>

// A race of the generator's default field (60 cars in four classes, 25 timing lines, 20 sections)
// lasting `hours`, as raw feed text.
inline const std::string& GeneratedRace(double hours)
{
    static std::map<double, std::string> races;
    std::string& feed = races[hours];
    if (feed.empty()) {
        RaceFeedSettings settings;
        settings.hours = hours;
        feed = GenerateRaceFeedText(settings);
    }
    return feed;
}
