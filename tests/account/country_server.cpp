/*
 * Serves HTTP on the loopback from one background thread, one connection at a time. The
 * constructor listens before the thread starts, so base() can be used at once. run() accepts and
 * hands each connection to serve(), which records the request and then blocks until answer() has
 * supplied a reply or the server stops. mutex_ guards the reply and the recorded request, which
 * the test's thread and the server's thread share.
 */
#include "country_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace wordsky::test {

CountryServer::CountryServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname() below reads back which.
    address.sin_port = 0;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0) {
        throw std::runtime_error("country server: cannot listen");
    }
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

CountryServer::~CountryServer() {
    stopping_ = true;
    answered_.notify_all();
    // Joined before the listener is closed, because run() polls that descriptor until it returns.
    thread_.join();
    close(listener_);
}

void CountryServer::answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
    hasAnswer_ = true;
    answered_.notify_all();
}

std::string CountryServer::base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string CountryServer::lastRequest() const {
    std::lock_guard lock(mutex_);
    return lastRequest_;
}

void CountryServer::run() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // The 20 ms timeout makes the loop look at stopping_ again even when nobody connects.
        if (::poll(&p, 1, 20) <= 0) continue;
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) continue;
        serve(connection);
        close(connection);
    }
}

void CountryServer::serve(int connection) {
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(connection, buffer, sizeof buffer);
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // Counted before the wait, so a held request already shows in requests().
    ++requests_;
    std::unique_lock lock(mutex_);
    lastRequest_ = request;
    answered_.wait(lock, [this] { return hasAnswer_ || stopping_.load(); });
    if (stopping_) return;
    const std::string response =
        "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Type: application/json\r\n" +
        "Content-Length: " + std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
    lock.unlock();
    std::size_t sent = 0;
    // write() may take only part of the bytes, so the rest is offered again.
    while (sent < response.size()) {
        const ssize_t n = write(connection, response.data() + sent, response.size() - sent);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace wordsky::test
