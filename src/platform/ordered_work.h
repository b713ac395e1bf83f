// Runs the independent tasks of one job (deflating a page stream, rendering
// a page picture) on worker threads while the caller goes on, and hands the
// results back on the caller's thread in the order the tasks were submitted,
// so what is written does not depend on the number of threads.
//
//   OrderedWork<std::string> work([&](std::string&& bytes) { out.Write(bytes); });
//   for (...) work.Submit([page] { return Deflate(page); });
//   work.Finish();
//
// With one thread every task runs inside Submit and its result is delivered
// before Submit returns: exactly the serial behaviour. With more, at most
// `maxInFlight` tasks are queued, running or waiting to be delivered; Submit
// blocks (delivering the oldest results) while the window is full, so memory
// stays bounded however far the caller runs ahead. An exception thrown by a
// task is rethrown on the caller's thread, from the Submit or Finish that
// would have delivered its result, after every earlier result was delivered.
// The destructor drops tasks not yet started and joins the threads; results
// not yet delivered are discarded (the job failed or was abandoned).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/worker_count.h"

namespace repex {

template <class Result>
class OrderedWork {
public:
    using Task = std::function<Result()>;
    using Deliver = std::function<void(Result&&)>;

    // `deliver` is called on the submitting thread, once per task, in order.
    // threads <= 1 runs the tasks inline; maxInFlight 0 means twice the threads.
    explicit OrderedWork(Deliver deliver, int threads = WorkerCount(), size_t maxInFlight = 0)
        : deliver_(std::move(deliver)), threads_(threads < 1 ? 1 : threads),
          maxInFlight_(maxInFlight ? maxInFlight : 2 * static_cast<size_t>(threads_)) {}

    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    ~OrderedWork() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear(); // their futures report a broken promise, never read
        }
        wake_.notify_all();
        for (std::thread& t : workers_)
            t.join();
    }

    int Threads() const { return threads_; }

    // Queues `task`; first delivers the results that are ready, and waits
    // for the oldest while the window is full.
    void Submit(Task task) {
        if (threads_ == 1) {
            deliver_(task());
            return;
        }
        while (pending_.size() >= maxInFlight_)
            DeliverOldest();
        while (!pending_.empty() && Ready(pending_.front()))
            DeliverOldest();
        std::packaged_task<Result()> job(std::move(task));
        pending_.push_back(job.get_future());
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
        }
        if (workers_.size() < static_cast<size_t>(threads_)) workers_.emplace_back([this] { Run(); });
        wake_.notify_one();
    }

    // Waits for every task and delivers the remaining results in order.
    void Finish() {
        while (!pending_.empty())
            DeliverOldest();
    }

private:
    static bool Ready(const std::future<Result>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    void DeliverOldest() {
        std::future<Result> f = std::move(pending_.front());
        pending_.pop_front();
        deliver_(f.get()); // rethrows the task's exception here, in order
    }

    void Run() {
        for (;;) {
            std::packaged_task<Result()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            job();
        }
    }

    Deliver deliver_;
    const int threads_;
    const size_t maxInFlight_;
    std::deque<std::future<Result>> pending_; // the caller's side, in submission order
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Result()>> queue_; // not yet started
    bool stopping_ = false;
    std::vector<std::thread> workers_; // started as tasks come, up to threads_
};

} // namespace repex
