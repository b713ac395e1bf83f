#include "job_gate.h"

#include <chrono>

namespace repex::serve {

JobGate::JobGate(unsigned workers, unsigned queueLength)
    : workers_(workers == 0 ? 1 : workers), queueLength_(queueLength) {}

JobGate::Pass::~Pass() {
    if (gate_) gate_->Leave(running_);
}

bool JobGate::Pass::Start(const std::function<bool()>& stop) {
    if (running_) return true;
    std::unique_lock lock(gate_->mutex_);
    while (gate_->running_ >= gate_->workers_) {
        if (stop()) return false;
        gate_->free_.wait_for(lock, std::chrono::milliseconds(50));
    }
    --gate_->waiting_;
    ++gate_->running_;
    running_ = true;
    return true;
}

std::optional<JobGate::Pass> JobGate::Admit() {
    std::lock_guard lock(mutex_);
    if (running_ + waiting_ >= workers_ + queueLength_) return std::nullopt;
    ++waiting_;
    return std::optional<Pass>(std::in_place, *this);
}

void JobGate::Leave(bool running) {
    {
        std::lock_guard lock(mutex_);
        --(running ? running_ : waiting_);
    }
    free_.notify_one();
}

bool JobGate::Full() const {
    std::lock_guard lock(mutex_);
    return running_ + waiting_ >= workers_ + queueLength_;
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
