// One lock for all report work in a window process. The font service, the
// rich-text layout, the options holder and the device registry serve one
// thread at a time, while the window runs generation, page rendering,
// exports and printing on threads of their own. Whoever generates, paints or
// exports holds the lock; a long job yields it between pages, so a page the
// user asks to see is painted after at most one page of the job.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace repex::host {

class EngineLock {
public:
    static EngineLock& Instance();

    // First come, first served.
    void lock();
    void unlock();
    // Lets every thread already waiting go first, then takes the lock
    // again. Call only while holding it.
    void Yield();

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    uint64_t nextTicket_ = 0;
    uint64_t serving_ = 0;
};

// Holds the engine lock for a scope.
using EngineAccess = std::lock_guard<EngineLock>;

} // namespace repex::host
