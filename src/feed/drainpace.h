#pragma once

// How far the drains let the session database's thread fall behind them. A drain's writes are
// queued to that thread; once the queue is full the next write waits for room, and a read waits
// until everything queued has run. While a backlog arrives the thread is the slower of the two,
// so a drain that went on decoding would spend its turn waiting for it with the window's events
// held up. Instead a drain slice ends once this many of its writes have not run yet, and the
// next slice starts only when fewer wait (the events run meanwhile). The queue then still holds
// several batches, so the thread never runs dry while the drains give way.

#include <cstdint>

class RaceModel;
class TTallyrig;

// About half the write queue (its batches hold 256 writes each, eight may wait).
constexpr uint64_t MostUnrunDrainWrites = 1024;

// Whether more than MostUnrunDrainWrites writes of the session database in use have not run yet.
bool DrainWritesBehind(const TTallyrig& rig, const RaceModel& model);
