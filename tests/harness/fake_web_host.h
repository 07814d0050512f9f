#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wordsky::harness {

/// A loopback HTTP host on an OS-chosen port standing in for the game's web host: each
/// request goes to the first route whose path prefix it starts with, on a connection thread of
/// its own. A route may answer, or hold the request unanswered until the host goes away (a
/// host that never replies); a request no route takes gets 404.
class FakeWebHost {
  public:
    struct Request {
        std::string method;
        std::string path;
        std::string body;
    };
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };
    /// The answer to a request; nullopt holds it.
    using Route = std::function<std::optional<Answer>(const Request&)>;

    FakeWebHost();
    ~FakeWebHost();
    FakeWebHost(const FakeWebHost&) = delete;
    FakeWebHost& operator=(const FakeWebHost&) = delete;

    /// Requests whose path starts with `prefix` go to `route` (the first route added wins).
    void route(std::string prefix, Route route);
    /// "http://127.0.0.1:PORT".
    std::string base() const;
    /// The requests received so far, in arrival order.
    std::vector<Request> requests() const;
    /// Requests received whose path starts with `prefix`.
    int count(const std::string& prefix) const;
    /// The most requests that were in work at one time.
    int mostAtOnce() const { return mostAtOnce_.load(); }

  private:
    void run();
    void serve(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> inWork_{0};
    std::atomic<int> mostAtOnce_{0};
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<std::pair<std::string, Route>> routes_;
    std::vector<Request> requests_;
};

}  // namespace wordsky::harness
