#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <mutex>
#include <string>
#include <thread>

namespace wordsky::sdk::test {

/// A loopback HTTP server on an OS-chosen port, one request per connection, that answers every
/// GET of "/remote-config.json" with the status and body set last, and 404 otherwise.
class RemoteConfigHttpServer {
  public:
    RemoteConfigHttpServer();
    ~RemoteConfigHttpServer();

    /// What later requests get.
    void answer(int status, std::string body);
    /// The address of the configuration document.
    std::string url() const;
    /// Requests served so far.
    int requests() const { return requests_.load(); }

  private:
    void run();
    void serve(boost::asio::ip::tcp::socket& socket);

    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_{ioc_};
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    int status_ = 200;
    std::string body_ = "{}";
};

}  // namespace wordsky::sdk::test
