/*
 * Pins malloc's mmap and trim thresholds once per process, unless the environment already mentions
 * either.
 */
#include "window/heap_thresholds.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace repex {

void FixHeapThresholds() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        // One setting found is enough to leave both alone, as mallopt would override what the
        // environment chose.
        if (std::getenv("MALLOC_MMAP_THRESHOLD_") || std::getenv("MALLOC_TRIM_THRESHOLD_") ||
            (tunables &&
             (std::strstr(tunables, "mmap_threshold") || std::strstr(tunables, "trim_threshold"))))
            return;
        constexpr int kThreshold = 128 * 1024;
        mallopt(M_MMAP_THRESHOLD, kThreshold);
        mallopt(M_TRIM_THRESHOLD, kThreshold);
    });
}

} // namespace repex
