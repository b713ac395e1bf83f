/*
 * A ticket lock: each thread draws the next number and sleeps until serving_ reaches it, so Yield,
 * by releasing and drawing again, puts its caller behind those already waiting.
 */
#include "viewer/engine_lock.h"

namespace repex::host {

EngineLock& EngineLock::Instance() {
    static EngineLock lock;
    return lock;
}

void EngineLock::lock() {
    std::unique_lock<std::mutex> guard(mutex_);
    const uint64_t ticket = nextTicket_++;
    turn_.wait(guard, [&] { return serving_ == ticket; });
}

void EngineLock::unlock() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++serving_;
    }
    // Wakes all, since only the thread with the matching ticket can go on and notify_one might
    // wake another.
    turn_.notify_all();
}

void EngineLock::Yield() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (nextTicket_ == serving_ + 1) return; // nobody waits
    }
    unlock();
    lock();
}

} // namespace repex::host
