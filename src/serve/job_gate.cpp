#include "job_gate.h"

namespace repex::serve {

JobGate::JobGate(unsigned workers, unsigned queueLength)
    : workers_(workers == 0 ? 1 : workers), queueLength_(queueLength) {}

JobGate::Pass::~Pass() {
    if (gate_) gate_->Leave();
}

std::optional<JobGate::Pass> JobGate::Enter() {
    std::unique_lock lock(mutex_);
    if (running_ >= workers_) {
        if (waiting_ >= queueLength_) return std::nullopt;
        ++waiting_;
        free_.wait(lock, [this] { return running_ < workers_; });
        --waiting_;
    }
    ++running_;
    return std::optional<Pass>(std::in_place, *this);
}

void JobGate::Leave() {
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    free_.notify_one();
}

bool JobGate::Full() const {
    std::lock_guard lock(mutex_);
    return running_ >= workers_ && waiting_ >= queueLength_;
}

unsigned JobGate::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

unsigned JobGate::Waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

} // namespace repex::serve
