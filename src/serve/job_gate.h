// How many jobs the service runs at once and how many it keeps waiting: a
// job that finds the workers busy and the queue full is turned away at
// once (the caller answers 429 with Retry-After) instead of piling up.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace repex::serve {

class JobGate {
public:
    JobGate(unsigned workers, unsigned queueLength);

    // A place in the queue, then among the running jobs, for as long as it
    // lives.
    class Pass {
    public:
        explicit Pass(JobGate& gate) : gate_(&gate) {}
        Pass(Pass&& other) noexcept : gate_(other.gate_), running_(other.running_) {
            other.gate_ = nullptr;
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        Pass& operator=(Pass&&) = delete;
        ~Pass();

        // Waits for a worker; false when `stop` said so first (asked every
        // 50 ms), the place in the queue given up.
        bool Start(const std::function<bool()>& stop = [] { return false; });

    private:
        JobGate* gate_;
        bool running_ = false;
    };

    // A place in the queue (the job starts at once when a worker is free);
    // none when the workers are busy and the queue is full.
    std::optional<Pass> Admit();

    // Whether a job admitted now would be turned away.
    bool Full() const;
    unsigned Workers() const { return workers_; }
    unsigned Running() const;
    unsigned Waiting() const;

private:
    void Leave(bool running);

    const unsigned workers_, queueLength_;
    mutable std::mutex mutex_;
    std::condition_variable free_;
    unsigned running_ = 0, waiting_ = 0;
};

} // namespace repex::serve
