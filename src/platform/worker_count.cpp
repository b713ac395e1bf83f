/*
 * Counts the usable cores and keeps the thread count for jobs in one atomic integer.
 */
#include "platform/worker_count.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace repex {

namespace {

std::atomic<int> g_workerCount{1};

} // namespace

int CoreCount() {
    cpu_set_t set;
    // Falls back to the online processors, then to 1, when the affinity cannot be read.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

int WorkerCount() {
    return g_workerCount.load(std::memory_order_relaxed);
}

void SetWorkerCount(int n) {
    g_workerCount.store(n == 0 ? CoreCount() : std::max(1, n), std::memory_order_relaxed);
}

} // namespace repex
