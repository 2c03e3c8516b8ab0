#pragma once

// How far the drains let the session database's thread fall behind them. A drain's writes are
// queued to that thread; once the queue is full the next write waits for room, and a read waits
// until everything queued has run. While a backlog arrives the thread is the slower of the two,
// so a drain that went on decoding would spend its turn waiting for it with the window's events
// held up. Instead a drain slice ends once MostUnrunDrainWrites of its writes have not run yet,
// and the next slice starts only when the thread has brought them down to ResumeDrainWrites (the
// events run meanwhile). The thread then still has that many writes to run while the main thread
// comes back to decode: the window's events that ran in between, or a busy machine that gives the
// main thread the processor late, do not leave it idle. A slice also decodes thousands of writes
// between two waits rather than a few hundred, so a backlog takes few slices.

#include <cstdint>

class RaceModel;
class TTallyrig;

// Half the write queue (32 batches of 256 writes may wait): a table's waiting rows written early
// (1,024 at a time) and at the commit (2,048) fit beside them.
constexpr uint64_t MostUnrunDrainWrites = 4096;
// Half of that: the thread's writes still to run when the next slice may start.
constexpr uint64_t ResumeDrainWrites = 2048;

// Whether more than `most` writes of the session database in use have not run yet.
bool DrainWritesBehind(const TTallyrig& rig, const RaceModel& model, uint64_t most);
