#pragma once

// The competitor registry: the only place where a competitor comes into being. Cars are found by
// number (exactly as given, the last of several equal numbers winning), by web-feed entry id, or
// all entries of a number; a car's team drivers are found or added by full name.
//
// Car numbers are looked up through model.CompetitorNumbers, which follows CompetitorList by
// itself (see competitorindex.h).

#include "model/racemodel.h"

#include <QString>

#include <cstdint>
#include <span>

// The most cars a session holds: the registry creates no car beyond them. The decoder reports a
// completed lap of car i as 100 + i and a line crossing as 1000 + i (feed/feedresult.h), so the
// two reports stay apart for every car index it can name.
constexpr int MaxCompetitorCount = 900;

// Whether `index` names an entry of a list of `size` entries.
inline bool ValidIndex(int index, qsizetype size)
{
    return index >= 0 && index < size;
}

// The competitor index of the car with the number, or -1. With `create` a missing car is appended
// with its start values (status "IN PIT" at the pit-lane entry, no class) and its per-car
// settings from the shared files (carsettings.h); the number "PPS" reads no settings. A blank
// number finds and creates nothing; nor does a new number while the list holds MaxCompetitorCount
// cars (the status line says so).
int FindCompetitor(RaceModel& model, const QString& number, bool create, int32_t transponderId = -1);

// The same with a class test and forced settings: an entry matches when classIndex is below 0,
// or the entry has no class (-1), or its class is classIndex (the class is not stored on a new
// car). With forceSettings the per-car settings are read again for a car that exists.
int FindCompetitor(RaceModel& model, const QString& number, int32_t classIndex, bool create, int32_t transponderId,
                   bool forceSettings);

// The first competitor whose ZorvikEntryId is the key, or -1.
int FindCompetitorByEntryId(const RaceModel& model, int32_t key);

// Every competitor index with the number that passes the class test of FindCompetitor, in list
// order: the first indexes.size() of them are copied into `indexes`; returns how many there are.
int FindCompetitorEntries(RaceModel& model, const QString& number, std::span<int32_t> indexes, int32_t classIndex = -1);

// The index in the car's Drivers of the driver with exactly this FullName; a missing driver is
// appended with only its FullName set.
int FindTeamDriver(const QString& fullName, TCompetitorInfo& competitor);

// Frees every number picture and empties the competitor list, the orderings (back to their unused
// entry 0) and the class table; the indexes that pointed at cars become -1.
void ClearCompetitors(RaceModel& model);

// Sets CurrentSession back to the empty session (a series name and a time divisor other than 0
// survive), MostLapsLed to 0 and empties the class table.
void ResetSessionInfo(RaceModel& model);

// The session state a flag letter stands for: "In Progress" under R, G, K, W and Y, "FINISHED"
// under C; other letters leave it as it is.
void SetSessionStateOfFlag(TSessionInfo& session, QChar flag);
