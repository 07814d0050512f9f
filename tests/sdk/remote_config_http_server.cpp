/*
 * Runs a small blocking HTTP server on a thread of its own, so that a test can fetch from a real
 * socket. The constructor opens the port and starts the loop, which accepts and serves one
 * connection at a time until the destructor ends it. The test thread sets the answer while the
 * server thread reads it, so the mutex guards status and body; the stop flag and the request count
 * are atomic.
 */
#include "remote_config_http_server.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace wordsky::sdk::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

RemoteConfigHttpServer::RemoteConfigHttpServer() {
    acceptor_.open(tcp::v4());
    acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
    // Listening starts before the thread does, so a client can connect as soon as the constructor
    // returns.
    acceptor_.listen();
    thread_ = std::thread([this] { run(); });
}

RemoteConfigHttpServer::~RemoteConfigHttpServer() {
    // The flag must be set before the connection below: that connection wakes the blocked accept,
    // and the loop then sees the flag and ends. Otherwise the join could wait forever.
    stopping_ = true;
    tcp::socket waker(ioc_);
    beast::error_code ec;
    waker.connect(acceptor_.local_endpoint(), ec);
    thread_.join();
}

void RemoteConfigHttpServer::answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
}

std::string RemoteConfigHttpServer::url() const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) +
           "/remote-config.json";
}

void RemoteConfigHttpServer::run() {
    while (!stopping_) {
        tcp::socket socket(ioc_);
        beast::error_code ec;
        acceptor_.accept(socket, ec);
        if (ec || stopping_) return;
        serve(socket);
    }
}

void RemoteConfigHttpServer::serve(tcp::socket& socket) {
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    beast::error_code ec;
    http::read(socket, buffer, request, ec);
    if (ec) return;
    // Counted before the target is checked, so requests answered with 404 count too.
    ++requests_;
    http::response<http::string_body> response{http::status::not_found, request.version()};
    if (request.method() == http::verb::get && request.target() == "/remote-config.json") {
        std::lock_guard lock(mutex_);
        response.result(static_cast<unsigned>(status_));
        response.body() = body_;
        response.set(http::field::content_type, "application/json");
    }
    response.keep_alive(false);
    // Sets the content length from the body, so it has to come after the body is filled in.
    response.prepare_payload();
    http::write(socket, response, ec);
    socket.shutdown(tcp::socket::shutdown_send, ec);
}

}  // namespace wordsky::sdk::test
