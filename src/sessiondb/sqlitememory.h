#pragma once

// Memory for SQLite. The system library is built without its own small-block allocator
// (lookaside), so every statement step allocated and freed dozens of small blocks (cursors,
// record buffers, copies of texts) through malloc. InstallSqliteMemory() gives SQLite an
// allocator that serves small blocks and page-sized scratch buffers from per-thread free lists
// of fixed size classes; larger blocks go straight to malloc. Page-cache lines come from one
// reserved region advised for huge pages.
//
// It must run before SQLite starts up; afterwards SQLite refuses it and keeps malloc (returns
// false then). Safe to call more than once.

#include <cstddef>

bool InstallSqliteMemory();

// The size class a request of `bytes` is served from (what SQLite sees as the block's size);
// `bytes` itself for a block beyond the largest class.
size_t SqliteMemoryBlockSize(size_t bytes);
