#pragma once

// What one session can hold, for the readers that take a whole session at once (a session file,
// a relayed session, a restore). Every car takes a slot in every lap of the lap chart, and a lap
// list grows to the highest place a car holds on that lap, so the cars, the places of their laps
// and the chart they make together are bounded; a session beyond them comes from damaged or
// hostile data, not from a race.

#include "model/competitor.h"
#include "model/competitorregistry.h"

#include <QString>

#include <cstdint>

// The highest place a car can hold on a lap: a session has no more places than the cars it holds.
inline constexpr int32_t MaxLapPosition = MaxCompetitorCount;

// The most lap chart slots a session may make: (the most laps a car holds + 1) × (the cars, or the
// highest place of a lap when that is more, + 1). A slot takes about 100 bytes, so the chart stays
// within about 100 MB. A 24-hour race of 60 cars makes some 50,000 slots, a 24-hour kart race of
// 60 karts on one-minute laps about 90,000, a 200-car endurance field of 160 laps about 32,000.
inline constexpr int64_t LapChartSlotBudget = 1000000;

// The most memory the cars of a session may take as a session file or a relayed session is read:
// every lap record with the sections and crossings it holds, the stints, drivers and longer texts,
// counted as they are read, so that a file of more is refused before it is made (the track, the
// session and the flag history of a snapshot are each bounded alike). The 24-hour race
// of 60 cars (700 laps with 6 sections and 10 timing lines) takes about 80 MB; a 24-hour kart race
// of 60 karts on one-minute laps with 3 sections and 5 timing lines about 100 MB.
inline constexpr int64_t SessionCarsBudgetBytes = int64_t(160) << 20;

// The most a session's snapshot (the four blocks, as a session file inflates) may hold. Every lap
// is written twice (the laps, and the laps ordered by time): the 24-hour race of 60 cars writes
// 178 MB. With the cars read (SessionCarsBudgetBytes) beside it, a session that passes both bounds
// takes at most about twice the memory that race takes when it loads.
inline constexpr int64_t SessionSnapshotMaxBytes = int64_t(384) << 20;

// Why `count` cars are more than a session holds; empty when they fit.
QString CarCountFault(int64_t count);

// Why the cars are more than a session holds: too many cars, a lap at a place above
// MaxLapPosition, or laps and cars that make more than LapChartSlotBudget chart slots. Empty when
// they fit.
QString SessionBoundsFault(const ArrayOfCompetitors& cars);
