// How many jobs the service runs at once and how many it keeps waiting: a
// job that finds the workers busy and the queue full is turned away at
// once (the caller answers 503 with Retry-After) instead of piling up.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

namespace repex::serve {

class JobGate {
public:
    JobGate(unsigned workers, unsigned queueLength);

    // A place among the running jobs for as long as it lives.
    class Pass {
    public:
        explicit Pass(JobGate& gate) : gate_(&gate) {}
        Pass(Pass&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        Pass& operator=(Pass&&) = delete;
        ~Pass();

    private:
        JobGate* gate_;
    };

    // Waits for a worker when one is busy and the queue has room; none
    // when the queue is full.
    std::optional<Pass> Enter();

    // Whether a job entering now would be turned away.
    bool Full() const;
    unsigned Running() const;
    unsigned Waiting() const;

private:
    void Leave();

    const unsigned workers_, queueLength_;
    mutable std::mutex mutex_;
    std::condition_variable free_;
    unsigned running_ = 0, waiting_ = 0;
};

} // namespace repex::serve
