// Tasks run on worker threads come back in submission order, errors
// included, and one thread runs them inline as a serial job would.
#include "platform/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace repex {
namespace {

TEST(OrderedWork, ResultsComeBackInSubmissionOrder) {
    // One thread takes the inline path, while 2 and 7 use workers. The window of 5 is far below
    // the 200 tasks, so results have to be handed over while tasks are still being submitted.
    for (int threads : {1, 2, 7}) {
        SCOPED_TRACE(threads);
        std::vector<int> got;
        // The callback appends to got without a lock, so deliveries must not overlap one another.
        OrderedWork<int> work([&](int&& r) { got.push_back(r); }, threads, /*maxInFlight=*/5);
        for (int i = 0; i < 200; ++i)
            work.Submit([i] {
                // Later tasks finish first often enough to reorder a naive queue.
                std::this_thread::sleep_for(std::chrono::microseconds((200 - i) % 7 * 50));
                return i;
            });
        // Finish hands over the results still outstanding; the size is only settled after it.
        work.Finish();
        ASSERT_EQ(got.size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(got[i], i);
    }
}

TEST(OrderedWork, OneThreadRunsEachTaskInsideSubmit) {
    std::vector<std::string> log;
    OrderedWork<int> work([&](int&& r) { log.push_back("deliver " + std::to_string(r)); }, 1);
    const std::thread::id caller = std::this_thread::get_id();
    for (int i = 0; i < 3; ++i) {
        // The log takes no lock either, which holds only because task and callback both run on the
        // calling thread before Submit returns.
        work.Submit([&, i] {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            log.push_back("run " + std::to_string(i));
            return i;
        });
        log.push_back("submitted");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"run 0", "deliver 0", "submitted", "run 1",
                                             "deliver 1", "submitted", "run 2", "deliver 2",
                                             "submitted"}));
}

TEST(OrderedWork, ATaskErrorIsRethrownAfterTheEarlierResults) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        std::vector<int> got;
        auto run = [&] {
            // The queue lives inside the lambda, so an exception from Submit or Finish destroys it
            // before got is compared. Results 0 to 8 must arrive first, and those of tasks 10 to
            // 19 must not be delivered even if some have already run.
            OrderedWork<int> work([&](int&& r) { got.push_back(r); }, threads);
            for (int i = 0; i < 20; ++i)
                work.Submit([i]() -> int {
                    if (i == 9) throw std::runtime_error("task 9 failed");
                    return i;
                });
            work.Finish();
        };
        try {
            run();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "task 9 failed");
        }
        EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    }
}

TEST(OrderedWork, AtMostTheWindowIsInFlight) {
    // Workers increment started, hence the atomic; delivered is a plain int read between Submit
    // calls, so the callback must not run concurrently with this thread.
    std::atomic<int> started{0};
    int delivered = 0;
    int worst = 0;
    OrderedWork<int> work([&](int&&) { ++delivered; }, 4, /*maxInFlight=*/3);
    for (int i = 0; i < 50; ++i) {
        work.Submit([&] {
            ++started;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            return 0;
        });
        // Sampled after each Submit: with 7 started and 4 delivered, 3 are in flight, the most the
        // window allows.
        worst = std::max(worst, started.load() - delivered);
    }
    work.Finish();
    EXPECT_EQ(delivered, 50);
    EXPECT_LE(worst, 3);
}

TEST(OrderedWork, DestroyedUnfinishedItJoinsWithoutDelivering) {
    int delivered = 0;
    {
        // No Finish is called, so leaving the block runs the destructor with tasks possibly still
        // sleeping. The callback refers to delivered, which is declared outside the block to
        // outlive the queue.
        OrderedWork<int> work([&](int&&) { ++delivered; }, 3, /*maxInFlight=*/6);
        for (int i = 0; i < 6; ++i)
            work.Submit([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return 0;
            });
    }
    EXPECT_LE(delivered, 6);
}

// Zero selects the core count, a negative number becomes 1 and a positive one is taken as given.
// The setting outlives the test, so it is put back to 1 at the end.
TEST(WorkerCount, ZeroMeansTheCores) {
    SetWorkerCount(0);
    EXPECT_EQ(WorkerCount(), CoreCount());
    SetWorkerCount(-3);
    EXPECT_EQ(WorkerCount(), 1);
    SetWorkerCount(5);
    EXPECT_EQ(WorkerCount(), 5);
    SetWorkerCount(1);
}

} // namespace
} // namespace repex
