#pragma once

// Writers of the feed messages that the generator and the converter produce, one function per
// message type, each writing its fields in the order and number form the decoder reads them.
// Times are milliseconds (the session's time divisor is 1); times of day in the section-time and
// weather messages are milliseconds since midnight (UTC) of the day the session started, counted
// on past 24 hours rather than wrapped, so that time of day minus the session's start time of
// day is always its elapsed time. Heartbeat, run and announcement times are Unix seconds.

#include "feedwriter/feedlinewriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The feed version both tools declare: feed version 1.3 (section times may create cars) and a
// protocol version below 1.5.3, so every number the version rule governs reads as hexadecimal.
inline constexpr std::string_view FeedMajorVersion = "1";
inline constexpr std::string_view FeedMinorVersion = "3";
inline constexpr std::string_view FeedProtocolVersion = "1.5.2";

// "$V": fields N, 1, session, major, minor, text, protocol version.
void WriteVersion(FeedLineWriter& out, std::string_view session, std::string_view text);

struct RunInformation
{
    int runNumber = 1;
    std::string session;
    std::string eventName;
    std::string eventShortName;
    std::string runName;
    char runType = 'R'; // "R" race, "Q" qualifying, "P" practice
    int64_t startUnixSeconds = 0;
};
// "$R", short layout: -, run number (hex), session, event, short name, run name, run type, start.
void WriteRunInformation(FeedLineWriter& out, const RunInformation& run);

struct Heartbeat
{
    int flagNumber = 1;
    std::string_view session;
    char trackStatus = 'G';
    int64_t unixSeconds = 0;
    int64_t elapsedMs = 0;
    int lapsToGo = -1;        // -1: none ("FFFF")
    int64_t remainingMs = -1; // -1: field left out
};
// "$H": -, flag number, session, track status, time of day (Unix s), elapsed, laps to go,
// remaining.
void WriteHeartbeat(FeedLineWriter& out, const Heartbeat& beat);

struct Entry
{
    std::string_view session;
    std::string_view number;
    int64_t transponder = -1; // -1: field left empty
    std::string_view driverName;
    int startPosition = 0;
    std::string_view className;
    std::string_view sponsor;
    std::string_view group;
    std::string_view vehicle;
    std::string_view team;
    std::string_view engine;
    std::string_view nationality;
    std::string_view extra; // the last additional field, kept only among the car's entry texts
};
// "$E": -, -, session, number, transponder, driver, start position, 8, then nine additional
// fields: class, -, sponsor, group, vehicle, team, engine, nationality, extra.
void WriteEntry(FeedLineWriter& out, const Entry& entry);

struct CompletedLap
{
    bool update = false; // "U" in field 1: a car update that repeats the car's last lap
    std::string_view lapId;
    std::string_view session;
    int rank = 0;
    std::string_view number;
    int64_t transponder = -1;
    int laps = 0;
    int64_t elapsedMs = 0;
    int64_t lastLapMs = 0;
    char lapStatus = 'T';
    int64_t fastestMs = 0;
    int fastestLap = 0;
    int64_t behindLeaderMs = 0;
    int lapsBehindLeader = 0;
    int64_t behindNextMs = 0;
    int lapsBehindNext = 0;
    int overallRank = 0;
    int64_t overallBestMs = 0; // 0: field left empty
    std::string_view status = "Active";
    char trackStatus = 'G';
    int pitStops = 0;
    int lastPitLap = 0;
    int startPosition = 0; // 0: field left empty
    int lapsLed = 0;
    std::string_view driverName;
};
// "$C" with fields 1 to 25 as the completed-lap decoder reads them.
void WriteCompletedLap(FeedLineWriter& out, const CompletedLap& lap);

struct SectionTime
{
    std::string_view session;
    std::string_view number;
    int64_t transponder = -1;
    std::string_view section;
    int64_t timeOfDayMs = 0;
    int64_t sectionMs = 0;
    int lapsCompleted = 0; // laps the car had completed while it drove the section
};
// "$S": -, -, session, number, transponder, section, time of day, section time, laps completed.
void WriteSectionTime(FeedLineWriter& out, const SectionTime& section);

struct LineCrossing
{
    std::string_view session;
    std::string_view number;
    int64_t transponder = -1;
    std::string_view line;
    std::string_view source = "L";
    int64_t elapsedMs = 0;
    char trackStatus = 'G';
    char crossingStatus = 'T'; // "T" on track, "P" in the pit lane
};
// "$L": -, -, session, number, transponder, line, source, elapsed, track status, crossing status.
void WriteLineCrossing(FeedLineWriter& out, const LineCrossing& crossing);

struct FlagState
{
    int flagNumber = 1;
    std::string_view session;
    char flag = 'G';
    int64_t greenMs = 0;
    int greenLaps = 0;
    int64_t yellowMs = 0;
    int yellowLaps = 0;
    int64_t redMs = 0;
    int yellows = 0;
    std::string_view leader;
    int leadChanges = 0;
    double averageSpeed = 0.0; // miles per hour
};
// "$F": -, flag number, session, flag, -, green time, green laps, yellow time, yellow laps, red
// time, yellow periods, leader, lead changes, average speed.
void WriteFlag(FeedLineWriter& out, const FlagState& flag);

struct Announcement
{
    std::string_view session;
    int number = 1;
    std::string_view priority = "N";
    int64_t unixSeconds = 0;
    std::string_view text;
};
// "$A": N, -, session, number, -, priority, time (Unix s), text.
void WriteAnnouncement(FeedLineWriter& out, const Announcement& announcement);

struct WeatherReading
{
    int64_t timeOfDayMs = 0;
    int ambient = 0;       // whole degrees
    int humidity = 0;      // hundredths of a percent
    int pressure = 0;      // hundredths of a kilopascal
    int windSpeed = 0;     // whole units
    int windDirection = 0; // 0 to 255 for a full circle
    struct LineTemperature
    {
        std::string_view line;
        int hundredthsCelsius = 0;
    };
    std::vector<LineTemperature> temperatures;
    int dewPoint = 0;
    int heatIndex = 0;
};
// "$W": -, -, -, time of day, ambient, humidity, pressure, wind speed, wind direction, count
// (decimal), line and temperature pairs, dew point, heat index.
void WriteWeather(FeedLineWriter& out, const WeatherReading& weather);
