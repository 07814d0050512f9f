#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace wordsky::test {

/// A loopback HTTP server on an OS-chosen port standing in for the game host's country
/// lookup: it records each request and answers with the status and body set by answer(),
/// or holds every request until answer() is called.
class CountryServer {
  public:
    CountryServer();
    ~CountryServer();

    /// Later (and held) requests get `status` and `body`.
    void answer(int status, std::string body);
    /// "http://127.0.0.1:PORT".
    std::string base() const;
    int port() const { return port_; }
    /// The request line and headers of the last request, and its body.
    std::string lastRequest() const;
    int requests() const { return requests_.load(); }

  private:
    void run();
    void serve(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    bool hasAnswer_ = false;
    int status_ = 200;
    std::string body_;
    std::string lastRequest_;
};

}  // namespace wordsky::test
