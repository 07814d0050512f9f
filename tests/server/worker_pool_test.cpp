// The pool that runs slow jobs off the event thread: how many run and wait, what is refused,
// and what stopping does with the rest.
#include "server/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>

#include "test_support.h"

namespace wordsky::server::testing {
namespace {

/// Jobs that start, tell so, and wait until they are let go: at the latest when the gate goes,
/// so a pool made before its gate can always be stopped.
class Gate {
  public:
    ~Gate() { open(); }
    std::function<void()> job() {
        auto started = std::make_shared<std::promise<void>>();
        starts_.push_back(started->get_future());
        return [state = state_, started] {
            started->set_value();
            state->released.wait();
            ++state->finished;
        };
    }
    /// Waits until the `i`-th job made has started.
    bool started(std::size_t i) {
        return starts_.at(i).wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
    void open() {
        if (!state_->opened.exchange(true)) state_->release.set_value();
    }
    int finished() const { return state_->finished; }

  private:
    struct State {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> opened{false};
        std::atomic<int> finished{0};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::vector<std::future<void>> starts_;
};

TEST(WorkerPool, RunsAsManyJobsAsThreadsLetsTheQueueWaitAndRefusesBeyondIt) {
    WorkerPool pool(2, 1);
    Gate gate;
    ASSERT_TRUE(pool.submit(gate.job()));
    ASSERT_TRUE(pool.submit(gate.job()));
    ASSERT_TRUE(gate.started(0) && gate.started(1));  // both at once: two threads
    EXPECT_EQ(pool.running(), 2u);
    EXPECT_TRUE(pool.submit(gate.job()));  // waits
    EXPECT_EQ(pool.waiting(), 1u);
    bool refusedRan = false;
    EXPECT_FALSE(pool.submit([&] { refusedRan = true; }));  // the queue is full
    gate.open();
    EXPECT_TRUE(waitUntil([&] { return gate.finished() == 3; }));
    EXPECT_TRUE(waitUntil([&] { return pool.running() == 0; }));
    EXPECT_FALSE(refusedRan);
    // Room again once the jobs are done.
    std::promise<std::thread::id> ranOn;
    ASSERT_TRUE(pool.submit([&] { ranOn.set_value(std::this_thread::get_id()); }));
    EXPECT_NE(ranOn.get_future().get(), std::this_thread::get_id());
}

TEST(WorkerPool, WithoutAQueueOnlyIdleThreadsTakeJobs) {
    WorkerPool pool(1, 0);
    Gate gate;
    ASSERT_TRUE(pool.submit(gate.job()));
    ASSERT_TRUE(gate.started(0));
    EXPECT_FALSE(pool.submit([] {}));
}

TEST(WorkerPool, AFailingJobIsLoggedAndTheThreadGoesOn) {
    LogCapture log;
    WorkerPool pool(1, 4);
    ASSERT_TRUE(pool.submit([] { throw std::runtime_error("decoder broke"); }));
    std::promise<void> next;
    ASSERT_TRUE(pool.submit([&] { next.set_value(); }));
    EXPECT_EQ(next.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(log.linesWith("worker_failed error=\"decoder broke\"").size(), 1u);
}

TEST(WorkerPool, StopWaitsForRunningJobsDropsWaitingOnesAndRefusesNewOnes) {
    WorkerPool pool(1, 2);
    Gate gate;
    ASSERT_TRUE(pool.submit(gate.job()));
    ASSERT_TRUE(gate.started(0));
    auto held = std::make_shared<int>(0);
    bool waitingRan = false;
    ASSERT_TRUE(pool.submit([held, &waitingRan] { waitingRan = true; }));
    std::thread stopper([&] { pool.stop(); });
    // The running job is waited for; stop() cannot have returned before it ends.
    EXPECT_TRUE(waitUntil([&] { return !pool.submit([] {}); }));
    EXPECT_EQ(gate.finished(), 0);
    gate.open();
    stopper.join();
    EXPECT_EQ(gate.finished(), 1);
    EXPECT_FALSE(waitingRan);
    EXPECT_EQ(held.use_count(), 1);  // the dropped job and what it held are gone
    EXPECT_FALSE(pool.submit([] {}));
    pool.stop();  // again: nothing to do
}

}  // namespace
}  // namespace wordsky::server::testing
