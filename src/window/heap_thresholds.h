// The C library's heap as a window that lives for hours needs it.
//
// glibc raises its mmap threshold after a large block is freed (up to 32 MB)
// and its trim threshold to twice that: from then on page pictures, spools
// and export buffers of several megabytes come from the threads' arenas, and
// the free memory at the top of an arena is not given back, not even by
// malloc_trim. A window that exports a report in every format, again and
// again, grew by tens of megabytes a round that way. The thresholds are set
// once at glibc's own starting values (128 KB), which also keeps them from
// moving: a large block then has a mapping of its own that goes back to the
// system when it is freed.
#pragma once

namespace repex {

// Sets the thresholds; a second call does nothing. An environment that sets
// them itself (MALLOC_MMAP_THRESHOLD_, GLIBC_TUNABLES) is left as it is.
void FixHeapThresholds();

} // namespace repex
