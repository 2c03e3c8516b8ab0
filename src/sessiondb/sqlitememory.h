#pragma once

// Memory for SQLite. The system library is built without its own small-block allocator
// (lookaside), so every statement step allocated and freed dozens of small blocks (cursors,
// record buffers, copies of texts) through malloc. InstallSqliteMemory() gives SQLite an
// allocator that serves small blocks and page-sized scratch buffers from per-thread free lists
// of fixed size classes, and page-cache lines (4 to 8 KiB) from one reserved region advised for
// huge pages, taken as lines are first used; other blocks go straight to malloc.
//
// It must run before SQLite starts up; afterwards SQLite refuses it and keeps malloc (returns
// false then). Safe to call more than once.

#include <cstddef>

bool InstallSqliteMemory();

// The size class a request of `bytes` is served from (what SQLite sees as the block's size);
// `bytes` rounded up to 8 for a block beyond the classes.
size_t SqliteMemoryBlockSize(size_t bytes);
