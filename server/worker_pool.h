#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wordsky::server {

/// A few threads that run slow jobs (decoding and matching photos) away from the event thread,
/// with a bounded queue: a job that finds `queueLimit` jobs already waiting is refused at once,
/// so a flood gets "busy" answers instead of memory and latency without bound. The threads run
/// at a lower scheduling priority than the event thread, which keeps answering players when the
/// machine's cores are all busy decoding.
class WorkerPool {
  public:
    /// Starts `threads` threads (at least one); at most `queueLimit` jobs wait for one.
    WorkerPool(std::size_t threads, std::size_t queueLimit);
    /// stop().
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Queues `job` to run on a worker thread. False, with `job` dropped at once on the calling
    /// thread, when the queue is full or the pool has stopped. Any thread.
    bool submit(std::function<void()> job);

    /// Refuses new jobs, drops the waiting ones (on the calling thread) and waits for the
    /// running ones to finish. Idempotent.
    void stop();

    /// Jobs waiting for a thread, and jobs running, right now.
    std::size_t waiting() const;
    std::size_t running() const;

  private:
    void work();

    const std::size_t queueLimit_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace wordsky::server
