#include "job_table.h"

#include <sys/random.h>

#include "platform/errors.h"

namespace repex::serve {

const char* StateName(ServeJob::State state) {
    switch (state) {
    case ServeJob::State::Queued:
        return "queued";
    case ServeJob::State::Running:
        return "running";
    case ServeJob::State::Done:
        return "done";
    case ServeJob::State::Failed:
        return "failed";
    case ServeJob::State::Cancelled:
        return "cancelled";
    }
    return "failed";
}

std::string NewJobId() {
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) throw Error("cannot draw a job id from the system's random source");
        got += static_cast<size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += hex[b >> 4];
        id += hex[b & 15];
    }
    return id;
}

JobTable::JobTable(std::chrono::seconds keep, unsigned most) : keep_(keep), most_(most) {
    sweeper_ = std::thread([this] { Sweep(); });
}

JobTable::~JobTable() {
    Close();
}

void JobTable::Close() {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = ending_ = true;
        for (auto& [id, job] : jobs_)
            job->CancelAsked = true;
    }
    wake_.notify_all();
    sweeper_.join();
    std::vector<std::shared_ptr<ServeJob>> all;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, job] : jobs_)
            all.push_back(job);
        all.insert(all.end(), gone_.begin(), gone_.end());
    }
    for (auto& job : all)
        if (job->Worker.joinable()) job->Worker.join();
    std::lock_guard lock(mutex_);
    jobs_.clear();
    gone_.clear();
}

std::shared_ptr<ServeJob> JobTable::Add() {
    auto job = std::make_shared<ServeJob>();
    job->Id = NewJobId();
    std::lock_guard lock(mutex_);
    if (closed_ || jobs_.size() >= most_) return nullptr;
    jobs_[job->Id] = job;
    return job;
}

std::shared_ptr<ServeJob> JobTable::Find(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto it = jobs_.find(id);
    return it == jobs_.end() ? nullptr : it->second;
}

void JobTable::Remove(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto it = jobs_.find(id);
    if (it == jobs_.end()) return;
    it->second->CancelAsked = true;
    gone_.push_back(it->second);
    jobs_.erase(it);
    wake_.notify_all();
}

void JobTable::Ended(ServeJob& job) {
    std::lock_guard lock(mutex_);
    job.Expires = std::chrono::steady_clock::now() + keep_;
}

unsigned JobTable::Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<unsigned>(jobs_.size());
}

void JobTable::CancelAll() {
    std::lock_guard lock(mutex_);
    for (auto& [id, job] : jobs_)
        job->CancelAsked = true;
}

void JobTable::Sweep() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        wake_.wait_for(lock, std::chrono::milliseconds(250));
        const auto now = std::chrono::steady_clock::now();
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            if (it->second->Expires <= now) {
                gone_.push_back(it->second);
                it = jobs_.erase(it);
            } else {
                ++it;
            }
        }
        // A removed job whose thread has ended goes with its folder; the
        // join happens outside the lock.
        std::vector<std::shared_ptr<ServeJob>> done;
        for (auto it = gone_.begin(); it != gone_.end();) {
            const ServeJob::State s = (*it)->Now;
            if (s != ServeJob::State::Queued && s != ServeJob::State::Running) {
                done.push_back(*it);
                it = gone_.erase(it);
            } else {
                ++it;
            }
        }
        lock.unlock();
        for (auto& job : done)
            if (job->Worker.joinable()) job->Worker.join();
        done.clear(); // the folders go here, unless a request still holds one
        lock.lock();
    }
}

} // namespace repex::serve
