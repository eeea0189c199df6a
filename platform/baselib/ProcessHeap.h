#pragma once
// Heap settings of a process that parses. A parse allocates and frees many
// large temporary buffers (source texts, token rings, growing tables); with
// the allocator's defaults they come from fresh mappings or are given back
// at the heap's top as soon as they are freed, and every page is faulted in
// again by the next one. Page faults are costly, above all on virtual
// machines, so a parsing process keeps such memory in its heap.
#include "baselib/Export.h"

// Sets the heap up for parsing: the heap grows by, and keeps at its top, at
// least 16 MiB, and blocks below 32 MiB come from the heap, not from their
// own mapping. Peak memory does not change (untouched pages cost nothing);
// what the process keeps after a parse is at most the pad. Call once, at
// the start of main.
BASELIB_API void SetUpHeapForParsing();
