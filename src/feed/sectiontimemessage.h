#pragma once

// The section-time message ($S): one car has driven one track section. The decoder
// (decode_sectiontime.cpp) files the time in the car's lap and learns the session clock from it;
// the steps in sectiontimesteps.cpp keep the section averages, the pit stops with their fuel and
// the SectionLog row.
//
// Fields: 1 flag ("R" ignores the message), 3 session code, 4 car number, 5 transponder, 6 section
// name, 7 time of day at the section's end, 8 section time (empty or "0" ignores the message),
// 9 laps completed when the section was driven. Numbers are hexadecimal, times time units.

#include "feed/feeddispatch.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

struct TCompetitorInfo;

struct SectionTimeMessage
{
    explicit SectionTimeMessage(FeedContext& context) : Context(context) {}

    FeedContext& Context;
    TCompetitorInfo* Car = nullptr;
    QString Number;  // field 4 without blanks
    QString Section; // field 6
    int32_t Transponder = -1;
    int32_t Index = -1; // the section's index in the track's sections; -1 when it has none
    int32_t Lap = 0;    // the lap the section belongs to
    int32_t Time = 0;   // field 8

    // Field 7, read once; an unreadable time of day ends the message (FeedConversionError).
    int64_t TimeOfDay() const;
    // Field 7, or nothing when it cannot be read.
    std::optional<int64_t> TimeOfDayIfReadable() const;

private:
    mutable std::optional<int64_t> timeOfDay_; // field 7 once read
};

// The car's green-flag average of the section (its reference lap and the session's green
// averages) or, on a caution pass, the session's caution time of the section.
void AverageSectionTimes(SectionTimeMessage& message, int32_t referenceLap);

// A pit-lane section time under a running flag: the car's pit stop of this lap (a new one or the
// last one again) and the fuel it used.
void RecordPitStop(SectionTimeMessage& message);

// The SectionLog row of the message, found by its six keys and edited, or inserted. False when
// the table does not exist (the message ends there); a failure of the row is swallowed.
bool WriteSectionTimeRow(SectionTimeMessage& message);
