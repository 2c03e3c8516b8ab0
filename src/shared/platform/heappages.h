#pragma once

// Memory pages of the growing heap.
//
// A long race grows the model's heap by hundreds of megabytes, a lap record at a time, and every
// new 4 KB page costs a page fault when it is first written; on a virtual machine those faults
// took a quarter of a day-long replay's time. Huge pages (2 MB) take one fault where 512 small
// ones were taken. The system gives them only to memory that asks for them, so the heap is asked
// as it grows. Even so, zeroing each new page took a tenth of the replay's time on the thread that
// grew the heap: a thread of its own makes the new pages present ahead of their first use.

// Lets the heap grow in steps of several megabytes, advises huge pages for what it has grown by
// since the last call and has a background thread make those pages present. Cheap when the heap
// has not grown (no system call), so the decoder calls it for every message. Safe from any
// thread; a system without huge pages is left as it is.
void AdviseHugePagesForHeapGrowth();
