/*
 * Worker threads take jobs from one queue in the order they were submitted. A single mutex guards
 * the queue, the running count and the stop flag, and it is released while a job runs. Stopping
 * clears the queue and joins the threads, so a job must not call stop() itself: it would wait for
 * its own thread.
 */
#include "server/worker_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include "server/log.h"

namespace wordsky::server {

namespace {

/// Niceness of the workers: the event thread wins whenever both want a core.
constexpr int kWorkerNiceness = 10;

}  // namespace

WorkerPool::WorkerPool(std::size_t threads, std::size_t queueLimit) : queueLimit_(queueLimit) {
    if (threads == 0) threads = 1;
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    stop();
}

bool WorkerPool::submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Idle threads add to the limit, since a job queued for one hardly waits. With 2 threads
        // and a limit of 3, up to 5 jobs may be queued while both are idle, but 3 while both run.
        if (!stopping_ && jobs_.size() < queueLimit_ + (threads_.size() - running_)) {
            jobs_.push_back(std::move(job));
            changed_.notify_one();
            return true;
        }
    }
    return false;  // `job` goes here, outside the lock
}

void WorkerPool::stop() {
    // Declared outside the locked block, so the dropped jobs and what they captured are destroyed
    // after the mutex is released.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
        dropped.swap(jobs_);
        changed_.notify_all();
    }
    for (auto& thread : threads_) thread.join();
    threads_.clear();
}

std::size_t WorkerPool::waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
}

std::size_t WorkerPool::running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

void WorkerPool::work() {
    // On Linux the niceness belongs to the thread; failing to lower it only costs latency.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNiceness);
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_;
        lock.unlock();
        // An exception leaving a thread's function would end the whole program, so it is logged
        // here and the worker goes on.
        try {
            job();
        } catch (const std::exception& e) {
            logLine(spdlog::level::err, "worker_failed", {{"error", e.what()}});
        } catch (...) {
            logLine(spdlog::level::err, "worker_failed", {{"error", "unknown error"}});
        }
        // Frees the job's captures before the lock is taken again and while the job still counts
        // as running.
        job = nullptr;
        lock.lock();
        --running_;
    }
}

}  // namespace wordsky::server
