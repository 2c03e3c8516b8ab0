#pragma once

// Memory pages of the growing heap.
//
// A long race grows the model's heap by hundreds of megabytes, a lap record at a time, and every
// new 4 KB page costs a page fault when it is first written; on a virtual machine those faults
// took a quarter of a day-long replay's time. Huge pages (2 MB) take one fault where 512 small
// ones were taken. The system gives them only to memory that asks for them, so the heap is asked
// as it grows.

// Lets the heap grow in steps of several megabytes and advises huge pages for what it has grown by
// since the last call. Cheap when the heap has not grown (no system call), so the decoder calls it
// for every message. Safe from any thread; a system without huge pages is left as it is.
void AdviseHugePagesForHeapGrowth();
