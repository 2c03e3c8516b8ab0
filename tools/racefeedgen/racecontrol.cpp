// Race control's side of a generator run: the opening messages, heartbeats, flags, weather and
// announcements.

#include "racefeedgen/racesimulation.h"

#include "feedwriter/feedmessages.h"
#include "feedwriter/racetrack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int64_t HeartbeatEveryMs = 1000;
constexpr int64_t WeatherEveryMs = 300000;
constexpr int64_t FlagReportEveryMs = 60000;
constexpr int64_t TemperatureEveryMs = 3600000;
// After the last car has finished, race control goes on this long.
constexpr int64_t TrailingMs = 3000;

const char* const Compass[] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                               "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};

// 0 at midnight, 1000 at noon, linear in between: the day's warming and cooling.
int64_t DayWave(int64_t timeOfDayMs)
{
    // Time of day counts on past 24 hours, so it is folded back into one day first. At 06:00 the
    // result is 1000 - 500 = 500.
    const int64_t ms = timeOfDayMs % 86400000;
    return 1000 - std::abs(ms - 43200000) * 1000 / 43200000;
}

} // namespace

void RaceSimulation::WriteOpening()
{
    WriteVersion(out_, settings_.session, "racefeedgen");
    RunInformation run;
    run.runNumber = 1;
    run.session = settings_.session;
    run.eventName = "Synthetic Endurance";
    run.eventShortName = "SYN";
    // 24.0 hours gives "24 Hour Race"; 2.5 hours gives plain "Race".
    const double wholeHours = std::floor(settings_.hours);
    run.runName = wholeHours == settings_.hours ? std::to_string(int(wholeHours)) + " Hour Race" : "Race";
    run.runType = 'R';
    run.startUnixSeconds = settings_.startUnixSeconds;
    WriteRunInformation(out_, run);
    WriteTrackMessage(out_, field_.track, settings_.session);
    WriteTimelineLayout(out_, field_.track, settings_.session);
    for (size_t i = 0; i < runs_.size(); ++i)
        WriteEntryOf(int(i));
}

// Writes whatever is due at race time `at` and returns the time of the next due item, or -1 when
// the run is over. Each timer fires at most once per call and advances from its due time, not from
// `at`: a heartbeat due at 5000 but handled at 5200 leaves the next at 6000. After a long gap the
// returned time can therefore still lie at or before `at`.
int64_t RaceSimulation::Control(int64_t at)
{
    const auto& yellows = field_.yellows;
    // Edges number the starts and ends in one sequence: 0 and 1 belong to the first yellow, 2 and
    // 3 to the second. The periods must be in time order without overlap, since the loop below
    // stops at the first edge still ahead.
    auto edgeAt = [&yellows](size_t edge) {
        return edge % 2 == 0 ? yellows[edge / 2].startMs : yellows[edge / 2].endMs;
    };
    while (nextYellowEdge_ < 2 * yellows.size() && edgeAt(nextYellowEdge_) <= at) {
        const bool starts = nextYellowEdge_ % 2 == 0;
        ++nextYellowEdge_;
        // Flag changes come before the heartbeat so that a heartbeat at the same instant already
        // carries the new flag number.
        ++flagNumber_;
        WriteFlagReport(at);
        WriteAnnouncementText(at, starts ? "FULL COURSE YELLOW - PITS ARE CLOSED" : "GREEN FLAG - PITS ARE OPEN");
    }
    if (at >= nextHeartbeat_) {
        Heartbeat beat;
        beat.flagNumber = flagNumber_;
        beat.session = settings_.session;
        beat.trackStatus = FlagAt(at);
        beat.unixSeconds = UnixSeconds(at);
        beat.elapsedMs = at;
        beat.lapsToGo = -1;
        // Clamped at zero because WriteHeartbeat drops the field for a negative value.
        beat.remainingMs = std::max<int64_t>(0, field_.raceMs - at);
        WriteHeartbeat(out_, beat);
        nextHeartbeat_ += HeartbeatEveryMs;
    }
    if (at >= nextFlagReport_) {
        WriteFlagReport(at);
        // The start is announced with the flag report at time 0, so it depends on a call with `at`
        // equal to 0.
        if (at == 0)
            WriteAnnouncementText(at, "GREEN FLAG - RACE STARTED - PITS ARE OPEN");
        nextFlagReport_ += FlagReportEveryMs;
    }
    if (at >= nextWeather_) {
        WriteWeatherReading(at);
        nextWeather_ += WeatherEveryMs;
    }
    if (at >= nextTemperature_) {
        WriteTemperatureAnnouncement(at);
        nextTemperature_ += TemperatureEveryMs;
    }
    // Tested after the timers, so messages due at this instant are still written.
    if (finished_ == int(runs_.size()) && at >= lastFinishAt_ + TrailingMs)
        return -1;
    int64_t next = std::min({nextHeartbeat_, nextFlagReport_, nextWeather_, nextTemperature_});
    if (nextYellowEdge_ < 2 * yellows.size())
        next = std::min(next, edgeAt(nextYellowEdge_));
    return next;
}

void RaceSimulation::Checkered(int64_t at)
{
    // Set before the report is written, because WriteFlagReport uses it to stop the green time at
    // the chequered flag.
    checkeredAt_ = at;
    ++flagNumber_;
    WriteFlagReport(at);
    WriteAnnouncementText(at, "CHECKERED FLAG");
}

void RaceSimulation::WriteFlagReport(int64_t at)
{
    FlagState flag;
    flag.flagNumber = flagNumber_;
    flag.session = settings_.session;
    flag.flag = FlagAt(at);
    flag.yellowMs = YellowTimeUntil(field_, at);
    // Green time is the race time left after the yellows: at 600000 ms with 120000 ms of yellow it
    // is 480000.
    flag.greenMs = (checkeredAt_ >= 0 ? std::min(at, checkeredAt_) : at) - flag.yellowMs;
    flag.greenLaps = greenLaps_;
    flag.yellowLaps = yellowLaps_;
    // A yellow counts from the moment it starts, not when it ends.
    for (const YellowPeriod& period : field_.yellows)
        flag.yellows += period.startMs <= at ? 1 : 0;
    if (leader_ >= 0) {
        flag.leader = runs_[size_t(leader_)].car->number;
        // Miles per hour from completed laps: 30 laps of 2.5 miles in 1800000 ms give 75 / 0.5 =
        // 150. The test avoids dividing by zero at the start.
        if (at > 0)
            flag.averageSpeed =
                double(runs_[size_t(leader_)].laps) * field_.track.LengthMiles() / (double(at) / 3600000.0);
    }
    flag.leadChanges = leadChanges_;
    WriteFlag(out_, flag);
}

void RaceSimulation::WriteAnnouncementText(int64_t at, const std::string& text)
{
    Announcement announcement;
    announcement.session = settings_.session;
    // All announcements share this counter, including the hourly temperatures.
    announcement.number = ++announcements_;
    announcement.unixSeconds = UnixSeconds(at);
    announcement.text = text;
    WriteAnnouncement(out_, announcement);
}

void RaceSimulation::WriteWeatherReading(int64_t at)
{
    // Readings are computed from the time alone, with no random draw. Temperature and humidity
    // follow the wave: ambient runs from 64 at midnight to 84 at noon while humidity falls from
    // 7000 to 3500.
    const int64_t wave = DayWave(TimeOfDayMs(at));
    WeatherReading weather;
    weather.timeOfDayMs = TimeOfDayMs(at);
    weather.ambient = int(64 + wave * 20 / 1000);
    weather.humidity = int(7000 - wave * 3500 / 1000);
    // Steps every ten minutes through 10127 to 10133, then starts again.
    weather.pressure = int(10130 + (at / 600000) % 7 - 3);
    weather.windSpeed = int(4 + (at / 900000) % 7);
    // Turns by 13 of 256 steps each half hour: one hour into the race it is 2 * 13 + 40 = 66.
    weather.windDirection = int((at / 1800000 * 13 + 40) % 256);
    const int trackHundredths = int(1800 + wave * 2200 / 1000);
    weather.temperatures.push_back({field_.track.lines.front().name, trackHundredths});
    // Picks a second line about halfway round: three track sections give index 1. With fewer than
    // two sections the index is 0, which would repeat the first line, so it is skipped.
    const size_t middle = size_t(field_.track.TrackSectionCount()) / 2;
    if (middle > 0 && middle < field_.track.lines.size())
        weather.temperatures.push_back({field_.track.lines[middle].name, trackHundredths + 150});
    weather.dewPoint = weather.ambient - 14;
    weather.heatIndex = weather.ambient + 2;
    WriteWeather(out_, weather);
}

void RaceSimulation::WriteTemperatureAnnouncement(int64_t at)
{
    const int64_t timeOfDay = TimeOfDayMs(at);
    // The formulas repeat those of WriteWeatherReading and must change together with them, or the
    // announcement and the weather message will disagree.
    const int64_t wave = DayWave(timeOfDay);
    const int ambient = int(64 + wave * 20 / 1000);
    // Converts hundredths of a degree Celsius to whole Fahrenheit: 1800 gives 32 + 32 = 64, and
    // 4000 gives 104.
    const int trackF = int((1800 + wave * 2200 / 1000) * 9 / 500 + 32);
    // Folded to one day so that the clock stays within 00:00:00 to 23:59:59.
    const int64_t seconds = (timeOfDay / 1000) % 86400;
    const int humidity = int(70 - wave * 35 / 1000);
    // Sixteen direction steps share one compass point, so the index stays within 0 to 15:
    // direction 66 gives 4, "E".
    const int direction = int((at / 1800000 * 13 + 40) % 256) / 16;
    char text[160];
    std::snprintf(text, sizeof text, "TEMP: %d,%d,%02d:%02d:%02d,%d,101.3,%d %s,%d,%d", ambient, trackF,
                  int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60), humidity, int(4 + (at / 900000) % 7),
                  Compass[direction], ambient + 2, ambient - 14);
    WriteAnnouncementText(at, text);
}
