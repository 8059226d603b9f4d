#pragma once

namespace mirvak {

// Hands the pages of freed heap memory back to the system (glibc's
// malloc_trim). After a large working set is let go (reading a big library
// and its catalog at start, say), the allocator keeps its pages for reuse,
// and they count as the process's resident memory until then. Takes each of
// the allocator's arenas' locks in turn, so other threads' allocations may
// wait for a few milliseconds: call it off the GUI thread, once such work
// is done, never on a hot path. Answers whether any memory was returned.
bool releaseFreedMemory();

} // namespace mirvak
