/*
 * A WebSocket server for tests that listens on a loopback port and serves one connection after
 * another on its own thread, over TLS when it is given a certificate. The thread accepts a socket,
 * does the TLS handshake if there is one, reads the upgrade request and then echoes texts, except
 * for a few words that make it close, drop the connection or send special frames. What it saw is
 * shared with the test's thread under one mutex.
 */
#include "loopback_ws_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>

namespace wordsky::net::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

struct LoopbackWsServer::Impl {
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::optional<ssl::context> tls;
    std::thread thread;
    std::atomic<bool> stopping{false};
    // Guards received, serverName and target, which the server thread writes while a test reads
    // them.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::string> received;
    std::string serverName;
    std::string target;
    std::atomic<int>* connections = nullptr;

    void record(std::string text) {
        std::lock_guard lock(mutex);
        received.push_back(std::move(text));
        changed.notify_all();
    }

    template <class Ws>
    void serve(Ws& ws) {
        http::request<http::string_body> request;
        beast::flat_buffer buffer;
        // The upgrade request is read by hand so that its target can be kept, then passed to
        // accept(). A failure here or below throws and ends up in serveConnection.
        http::read(ws.next_layer(), buffer, request);
        {
            std::lock_guard lock(mutex);
            target = std::string(request.target());
        }
        ws.accept(request);
        // Counted after the upgrade, so a client that fails the TLS handshake does not add to it.
        connections->fetch_add(1);
        // Zero lifts Beast's limit on incoming messages, so a long text from the client is
        // recorded and not refused here.
        ws.read_message_max(0);
        for (;;) {
            beast::flat_buffer frame;
            ws.read(frame);
            const auto text = beast::buffers_to_string(frame.data());
            // Recorded before any reply goes out, so a test that has seen the echo also finds its
            // message in received().
            record(text);
            if (text == "close") {
                // 4000 lies in the range WebSocket leaves to applications. Beast has no name for
                // it, hence the cast.
                ws.close(websocket::close_reason(static_cast<websocket::close_code>(4000), "bye"));
                beast::flat_buffer rest;
                beast::error_code ec;
                ws.read(rest, ec);  // the client's close answer
                return;
            }
            if (text == "drop") {
                // Ends the TCP connection below the WebSocket layer, so the client gets no close
                // frame.
                beast::get_lowest_layer(ws).shutdown(tcp::socket::shutdown_both);
                return;
            }
            if (text == "big" || text == "binary") {
                ws.text(text == "big");
                // "big" sends 1048577 bytes, one more than 1 MiB, as text; "binary" sends 16 bytes
                // in a binary message. The text that follows shows whether the client still reads
                // afterwards.
                ws.write(asio::buffer(std::string(text == "big" ? (1024 * 1024 + 1) : 16, 'b')));
                // The message type stays set on the stream, so it has to go back to text after a
                // binary message.
                ws.text(true);
                ws.write(asio::buffer("after-" + text));
                continue;
            }
            ws.text(true);
            ws.write(asio::buffer("echo:" + text));
        }
    }

    void serveConnection(tcp::socket socket) {
        beast::error_code ignored;
        try {
            if (!tls) {
                websocket::stream<tcp::socket> ws(std::move(socket));
                serve(ws);
                return;
            }
            beast::ssl_stream<tcp::socket> stream(std::move(socket), *tls);
            stream.handshake(ssl::stream_base::server);
            // Null when the client sent no server name. It has to be read now, before the stream
            // is moved into the WebSocket.
            const char* name =
                SSL_get_servername(stream.native_handle(), TLSEXT_NAMETYPE_host_name);
            {
                std::lock_guard lock(mutex);
                serverName = name != nullptr ? name : "";
            }
            websocket::stream<beast::ssl_stream<tcp::socket>> ws(std::move(stream));
            serve(ws);
        } catch (const std::exception&) {
            // The client went away or failed the handshake: serve the next one.
        }
    }

    void run() {
        while (!stopping) {
            tcp::socket socket(ioc);
            beast::error_code ec;
            acceptor.accept(socket, ec);
            // The check after accept keeps the destructor's own connection from being served as a
            // client.
            if (ec || stopping) return;
            serveConnection(std::move(socket));
        }
    }
};

LoopbackWsServer::LoopbackWsServer(std::optional<TestCertificate> tls) : impl_(new Impl) {
    // Has to be set before the thread starts, since serve() counts through this pointer.
    impl_->connections = &connections_;
    if (tls) {
        impl_->tls.emplace(ssl::context::tls_server);
        impl_->tls->use_certificate_chain(asio::buffer(tls->certificatePem));
        impl_->tls->use_private_key(asio::buffer(tls->privateKeyPem), ssl::context::pem);
    }
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    // The bind asked for port 0, so the real number is known only now.
    port_ = impl_->acceptor.local_endpoint().port();
    impl_->thread = std::thread([this] { impl_->run(); });
}

LoopbackWsServer::~LoopbackWsServer() {
    // Set before the wake-up connection, so that the accept it releases already sees the flag.
    impl_->stopping = true;
    // Wake the blocking accept with a connection of our own.
    asio::io_context ioc;
    tcp::socket waker(ioc);
    beast::error_code ec;
    waker.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
    // The thread leaves serve() only when its connection ends, so a client still connected at this
    // point keeps the join waiting.
    impl_->thread.join();
    // The thread works on impl_ until it is joined, so the delete has to come after.
    delete impl_;
}

std::vector<std::string> LoopbackWsServer::received() const {
    // Returns a copy made under the lock, as the server thread may append at any moment.
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

bool LoopbackWsServer::waitForReceived(std::size_t count) const {
    std::unique_lock lock(impl_->mutex);
    // The condition is tested before waiting, so messages that came earlier count and return at
    // once. The count is a total since the start, and after five seconds without reaching it the
    // result is false.
    return impl_->changed.wait_for(lock, std::chrono::seconds(5),
                                   [&] { return impl_->received.size() >= count; });
}

std::string LoopbackWsServer::lastServerName() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->serverName;
}

std::string LoopbackWsServer::lastTarget() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->target;
}

}  // namespace wordsky::net::test
