/*
 * Answers HTTP requests on a loopback port so that tests can play the web side. The constructor
 * opens the listener and starts an accept thread, which gives each connection a thread that reads
 * one request, logs it, picks a route and writes at most one answer before closing. Routes and the
 * request log are shared under mutex_, while the stop flag and the work counters are atomics.
 * Destruction raises the flag, wakes the held requests and joins the accept thread before the
 * connection threads, because connections_ has no lock and the accept thread is what adds to it.
 */
#include "harness/fake_web_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace wordsky::harness {
namespace {

// One write may take only part of the data, so it repeats from the first unsent byte; false means
// the connection took no more.
bool writeAll(int connection, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = write(connection, data.data() + sent, data.size() - sent);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t contentLength(const std::string& head) {
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The leading line break ties the match to the start of a header line. Lower-casing keeps the
    // length, so the position found here also holds in head.
    const auto at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    // 17 is the length of the searched text: two line-break characters, 14 for the name and the
    // colon. stoull skips the blank and stops at the line end, so "Content-Length: 12" gives 12.
    return static_cast<std::size_t>(std::stoull(head.substr(at + 17)));
}

}  // namespace

FakeWebHost::FakeWebHost() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zero-initialised, so the port is 0 and the system picks a free one; getsockname reads it
    // back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0) {
        throw std::runtime_error("fake web host: cannot listen");
    }
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { run(); });
}

FakeWebHost::~FakeWebHost() {
    {
        // Set under the mutex so that a held request cannot check the flag, miss the notification
        // and then sleep on.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    acceptor_.join();
    for (auto& t : connections_) t.join();
    close(listener_);
}

void FakeWebHost::route(std::string prefix, Route route) {
    std::lock_guard lock(mutex_);
    routes_.emplace_back(std::move(prefix), std::move(route));
}

std::string FakeWebHost::base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<FakeWebHost::Request> FakeWebHost::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeWebHost::count(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(requests_.begin(), requests_.end(), [&](const auto& r) {
        return r.path.rfind(prefix, 0) == 0;
    }));
}

void FakeWebHost::run() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // The 20 ms limit is what lets the loop notice stopping_ when no client connects.
        if (::poll(&p, 1, 20) <= 0) continue;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        connections_.emplace_back([this, connection] {
            serve(connection);
            close(connection);
        });
    }
}

void FakeWebHost::serve(int connection) {
    std::string data;
    char buffer[8192];
    std::size_t headEnd = std::string::npos;
    // The head may come in several reads, and the last one may already carry the start of the
    // body, which is kept below.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = read(connection, buffer, sizeof buffer);
        if (n <= 0) return;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string head = data.substr(0, headEnd);
    const std::size_t length = contentLength(head);
    std::string body = data.substr(headEnd + 4);
    while (body.size() < length) {
        const ssize_t n = read(connection, buffer, sizeof buffer);
        if (n <= 0) return;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    Request request;
    const auto space = head.find(' ');
    const auto space2 = head.find(' ', space + 1);
    request.method = head.substr(0, space);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4:
    // "/a".
    request.path = head.substr(space + 1, space2 - space - 1);
    request.body = std::move(body);

    const int now = ++inWork_;
    // Raises the recorded peak without a lock. A failed exchange reloads most, and the loop ends
    // once this count is stored or another thread has stored one at least as high.
    for (int most = mostAtOnce_.load();
         now > most && !mostAtOnce_.compare_exchange_weak(most, now);) {
    }
    Route route;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        for (const auto& [prefix, r] : routes_) {
            if (request.path.rfind(prefix, 0) == 0) {
                // Copied so that the route runs outside the lock: it may call requests() or
                // count(), and a slow one does not hold up other connections.
                route = r;
                break;
            }
        }
    }
    std::optional<Answer> answer = route ? route(request) : Answer{404, "no route\n", "text/plain"};
    if (!answer) {
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stopping_.load(); });
        --inWork_;
        return;
    }
    const std::string response = "HTTP/1.1 " + std::to_string(answer->status) +
                                 " X\r\nContent-Type: " + answer->contentType +
                                 "\r\nContent-Length: " + std::to_string(answer->body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + answer->body;
    // Dropped before the answer goes out, so a client that sends its next request on reading this
    // one is not counted as having two in work.
    --inWork_;
    writeAll(connection, response);
}

}  // namespace wordsky::harness
