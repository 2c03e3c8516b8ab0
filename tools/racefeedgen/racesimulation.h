#pragma once

// Internal state of one generator run, shared by the lap builder and the message writers.

#include "feedwriter/feedlinewriter.h"
#include "racefeedgen/feedrandom.h"
#include "racefeedgen/racefeedgenerator.h"
#include "racefeedgen/racefield.h"

#include <cstdint>
#include <string>
#include <vector>

enum class CarEventKind : uint8_t {
    Crossing,       // a timing line that does not end the lap
    FinishCrossing, // the start/finish or pit start/finish line: the lap is complete
    Section,        // a section time
    LapDone,        // the completed-lap message
    DriverChange,   // a new driver after a pit stop
};

struct CarEvent
{
    int64_t at = 0;
    CarEventKind kind = CarEventKind::Crossing;
    int index = 0;     // line or section
    int64_t value = 0; // section time
    int laps = 0;      // laps the car had completed when the lap was planned
};

// What the completion of a lap found, for the completed-lap message that follows.
struct LapStanding
{
    int rank = 0;
    int64_t behindLeaderMs = 0;
    int lapsBehindLeader = 0;
    int64_t behindNextMs = 0;
    int lapsBehindNext = 0;
};

struct CarRun
{
    const GeneratedCar* car = nullptr;
    std::vector<CarEvent> events; // of the lap in progress, in time order
    size_t next = 0;
    int laps = 0;
    int64_t lapStart = 0;
    int64_t lastLapMs = 0;
    int64_t bestLapMs = 0;
    int bestLap = 0;
    int lapsLed = 0;
    int driver = 0;
    int pitStops = 0;
    int lastPitLap = 0;
    int nextPitLap = 0;
    int64_t pitInAt = 0;
    bool inLap = false;        // the lap in progress ends in the pit lane
    bool changeDriver = false; // ... with a driver change
    bool finished = false;
    int64_t finishMs = -1;
    LapStanding standing;
};

// Per lap number: how many cars completed it, when the first and the latest did, and which car
// was the latest.
struct LapMark
{
    int finishers = 0;
    int64_t first = 0;
    int64_t last = 0;
    int lastCar = -1;
};

class RaceSimulation
{
public:
    RaceSimulation(const RaceFeedSettings& settings, FeedLineWriter& out);
    RaceFeedSummary Run();

private:
    // racelaps.cpp
    void BuildLap(int carIndex);
    void EmitCarEvent(int carIndex, const CarEvent& event);
    void CompleteLap(int carIndex, int64_t at);
    void WriteLap(int carIndex, int64_t at);
    void WriteEntryOf(int carIndex);

    // racecontrol.cpp
    void WriteOpening();
    int64_t Control(int64_t at);
    void WriteFlagReport(int64_t at);
    void WriteAnnouncementText(int64_t at, const std::string& text);
    void WriteWeatherReading(int64_t at);
    void WriteTemperatureAnnouncement(int64_t at);
    void Checkered(int64_t at);

    char FlagAt(int64_t at) const;
    int64_t TimeOfDayMs(int64_t at) const { return startOfDayMs_ + at; }
    int64_t UnixSeconds(int64_t at) const { return settings_.startUnixSeconds + at / 1000; }

    const RaceFeedSettings& settings_;
    FeedLineWriter& out_;
    RaceField field_;
    FeedRandom random_;
    int64_t startOfDayMs_ = 0;
    std::vector<int64_t> sectionStart_; // per track section, inches from the line
    std::vector<int64_t> sectionEnd_;
    std::vector<int> sectionEndLine_;               // line that ends each track section
    std::vector<std::vector<int>> sectionInterior_; // track lines inside each track section
    std::vector<CarRun> runs_;
    std::vector<LapMark> marks_;
    int maxLap_ = 0;
    int leader_ = -1;
    int leadChanges_ = 0;
    int greenLaps_ = 0;
    int yellowLaps_ = 0;
    int64_t overallBestMs_ = 0;
    int64_t checkeredAt_ = -1;
    int finished_ = 0;
    int64_t lastFinishAt_ = 0;
    // Control timers.
    int flagNumber_ = 1;
    int announcements_ = 0;
    size_t nextYellowEdge_ = 0; // index into the yellow starts and ends, two per period
    int64_t nextHeartbeat_ = 0;
    int64_t nextWeather_ = 0;
    int64_t nextFlagReport_ = 0;
    int64_t nextTemperature_ = 3600000;
    int64_t lastLineAt_ = 0;
};
