#include "net/beast_websocket_transport.h"

#include <spdlog/spdlog.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <thread>
#include <type_traits>

#include "net/json_limits.h"
#include "net/websocket_url.h"

namespace wordsky::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

/// Bytes asked of the socket per read; a frame is assembled from several reads.
constexpr std::size_t kReadChunk = 64 * 1024;

bool isIpAddress(const std::string& host) {
    beast::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

std::string hostHeader(const WebSocketUrl& url) {
    const bool v6 = url.host.find(':') != std::string::npos;
    return (v6 ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
}

std::unique_ptr<ssl::context> makeTlsContext(const std::string& extraPem) {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                         ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                         ssl::context::no_tlsv1_1);
    context->set_verify_mode(ssl::verify_peer);
    beast::error_code ec;
    context->set_default_verify_paths(ec);
    if (ec) spdlog::warn("net: system trust store unavailable: {}", ec.message());
    if (!extraPem.empty()) {
        context->add_certificate_authority(asio::buffer(extraPem), ec);
        if (ec) spdlog::warn("net: extra trusted certificate rejected: {}", ec.message());
    }
    return context;
}

}  // namespace

/// One connection: its io_context, stream and receive thread. Everything but open(), post(),
/// close() and join() runs on the receive thread.
class BeastWebSocketTransport::Session {
  public:
    virtual ~Session() = default;
    /// Runs the connection steps on the calling thread; on failure stores the reason.
    virtual bool open(const WebSocketUrl& url, std::string& error) = 0;
    /// Starts the receive thread: onOpen, then the read loop.
    virtual void start() = 0;
    /// Queues one text frame (any thread).
    virtual void post(std::string text) = 0;
    /// Closes after the queued frames have gone out (any thread).
    virtual void close() = 0;
    virtual void join() = 0;
};

namespace {

template <class Ws>
class StreamSession final : public BeastWebSocketTransport::Session {
  public:
    StreamSession(const BeastTransportOptions& options, TransportHandlers handlers,
                  std::atomic<bool>& openFlag)
        : options_(options), handlers_(std::move(handlers)), openFlag_(openFlag) {
        if constexpr (std::is_same_v<Ws, TlsWs>) {
            tls_ = makeTlsContext(options.extraTrustedCaPem);
            ws_ = std::make_unique<Ws>(ioc_, *tls_);
        } else {
            ws_ = std::make_unique<Ws>(ioc_);
        }
    }

    ~StreamSession() override { join(); }

    bool open(const WebSocketUrl& url, std::string& error) override {
        startResolve(url);
        ioc_.run_for(options_.connectTimeout);
        if (!step_.done) {
            resolver_.cancel();
            beast::error_code ignored;
            beast::get_lowest_layer(*ws_).socket().close(ignored);
            ioc_.run();
            step_ = {true, "connect", asio::error::timed_out};
        }
        ioc_.restart();
        if (step_.ec) {
            error = std::string(step_.name) + " failed: " + step_.ec.message();
            return false;
        }
        ws_->read_message_max(0);  // frame size is policed while reading, see readNext()
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = options_.closeTimeout;
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws_->set_option(timeouts);
        return true;
    }

    void start() override {
        thread_ = std::thread([this] {
            if (handlers_.onOpen) handlers_.onOpen();
            readNext();
            ioc_.run();
        });
    }

    void post(std::string text) override {
        asio::post(ioc_, [this, text = std::move(text)]() mutable { queueWrite(std::move(text)); });
    }

    void close() override {
        asio::post(ioc_, [this] { requestClose(); });
    }

    void join() override {
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }

  private:
    struct Step {
        bool done = false;
        const char* name = "";
        beast::error_code ec;
    };

    void finishStep(const char* name, beast::error_code ec) {
        if (step_.done) return;
        step_ = {true, name, ec};
    }

    void startResolve(const WebSocketUrl& url) {
        resolver_.async_resolve(
            url.host, std::to_string(url.port),
            [this, url](beast::error_code ec, tcp::resolver::results_type results) {
                if (ec) return finishStep("resolve", ec);
                startTcp(url, results);
            });
    }

    void startTcp(const WebSocketUrl& url, const tcp::resolver::results_type& results) {
        beast::get_lowest_layer(*ws_).async_connect(
            results, [this, url](beast::error_code ec, const tcp::endpoint&) {
                if (ec) return finishStep("connect", ec);
                // Answers are small and timed (a duel's "iClicked"); Nagle's algorithm would hold
                // each behind the previous one's acknowledgement, up to 40 ms.
                beast::error_code ignored;
                beast::get_lowest_layer(*ws_).socket().set_option(tcp::no_delay(true), ignored);
                if constexpr (std::is_same_v<Ws, TlsWs>) {
                    startTls(url);
                } else {
                    startUpgrade(url);
                }
            });
    }

    void startTls(const WebSocketUrl& url) {
        auto& stream = ws_->next_layer();
        if (!isIpAddress(url.host))
            SSL_set_tlsext_host_name(stream.native_handle(), url.host.c_str());
        stream.set_verify_callback(ssl::host_name_verification(url.host));
        stream.async_handshake(ssl::stream_base::client, [this, url](beast::error_code ec) {
            if (ec) return finishStep("TLS handshake", ec);
            startUpgrade(url);
        });
    }

    void startUpgrade(const WebSocketUrl& url) {
        ws_->set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
            request.set(beast::http::field::user_agent, "wordsky");
        }));
        ws_->async_handshake(hostHeader(url), url.target,
                             [this](beast::error_code ec) { finishStep("upgrade", ec); });
    }

    void readNext() {
        ws_->async_read_some(buffer_, kReadChunk, [this](beast::error_code ec, std::size_t) {
            if (ec) return finish(ec);
            if (discarding_ || buffer_.size() > kMaxFrameBytes) {
                if (!discarding_) spdlog::warn("net: dropping a received frame larger than 1 MiB");
                discarding_ = true;
                buffer_.clear();
            }
            if (ws_->is_message_done()) deliverMessage();
            readNext();
        });
    }

    void deliverMessage() {
        if (!discarding_ && !ws_->got_text()) spdlog::warn("net: dropping a received binary frame");
        if (!discarding_ && ws_->got_text() && handlers_.onMessage) {
            handlers_.onMessage(beast::buffers_to_string(buffer_.data()));
        }
        discarding_ = false;
        buffer_.clear();
    }

    void queueWrite(std::string text) {
        if (closeRequested_ || ended_) return;
        writes_.push_back(std::move(text));
        if (writes_.size() == 1) writeNext();
    }

    void writeNext() {
        ws_->text(true);
        ws_->async_write(asio::buffer(writes_.front()), [this](beast::error_code ec, std::size_t) {
            if (ec) {
                writes_.clear();
                return;  // the read loop reports the loss
            }
            writes_.pop_front();
            if (!writes_.empty()) return writeNext();
            if (closeRequested_) startClose();
        });
    }

    void requestClose() {
        if (closeRequested_ || ended_) return;
        closeRequested_ = true;
        if (writes_.empty()) startClose();
    }

    void startClose() {
        ws_->async_close(websocket::close_code::normal, [this](beast::error_code ec) {
            if (ec) {
                beast::error_code ignored;
                beast::get_lowest_layer(*ws_).socket().close(ignored);
            }
        });
    }

    void finish(beast::error_code ec) {
        ended_ = true;
        openFlag_ = false;
        writes_.clear();
        CloseInfo info{1006, ec.message()};
        if (ec == websocket::error::closed) {
            info = {static_cast<std::uint16_t>(ws_->reason().code),
                    std::string(ws_->reason().reason.c_str())};
        } else if (closeRequested_) {
            info = {1000, "closed by the client"};
        } else if (handlers_.onError) {
            handlers_.onError("connection lost: " + ec.message());
        }
        beast::error_code ignored;
        beast::get_lowest_layer(*ws_).socket().close(ignored);
        if (handlers_.onClose) handlers_.onClose(info);
    }

    const BeastTransportOptions& options_;
    TransportHandlers handlers_;
    std::atomic<bool>& openFlag_;
    asio::io_context ioc_;
    tcp::resolver resolver_{ioc_};
    std::unique_ptr<ssl::context> tls_;
    std::unique_ptr<Ws> ws_;
    std::thread thread_;
    Step step_;
    beast::flat_buffer buffer_;
    bool discarding_ = false;
    std::deque<std::string> writes_;
    bool closeRequested_ = false;
    bool ended_ = false;
};

}  // namespace

BeastWebSocketTransport::BeastWebSocketTransport(BeastTransportOptions options)
    : options_(std::move(options)) {}

BeastWebSocketTransport::~BeastWebSocketTransport() {
    std::unique_ptr<Session> session;
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        session = std::move(session_);
    }
    if (!session) return;
    session->close();
    session->join();
}

void BeastWebSocketTransport::setHandlers(TransportHandlers handlers) {
    std::lock_guard lock(mutex_);
    handlers_ = std::move(handlers);
}

namespace {
void raiseError(const TransportHandlers& handlers, const std::string& message) {
    spdlog::info("net: websocket {}", message);
    if (handlers.onError) handlers.onError(message);
}
}  // namespace

bool BeastWebSocketTransport::connect(const std::string& url) {
    std::unique_ptr<Session> previous;
    TransportHandlers handlers;
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        previous = std::move(session_);
        handlers = handlers_;
    }
    if (previous) {
        previous->close();
        previous->join();
        previous.reset();
    }

    const auto parsed = parseWebSocketUrl(url);
    if (!parsed) {
        raiseError(handlers, "address is not a ws:// or wss:// URL");
        return false;
    }
    std::unique_ptr<Session> session;
    if (parsed->secure) {
        session = std::make_unique<StreamSession<TlsWs>>(options_, handlers, open_);
    } else {
        session = std::make_unique<StreamSession<PlainWs>>(options_, handlers, open_);
    }
    std::string error;
    if (!session->open(*parsed, error)) {
        raiseError(handlers, error);
        return false;
    }
    std::lock_guard lock(mutex_);
    open_ = true;
    session_ = std::move(session);
    session_->start();
    return true;
}

bool BeastWebSocketTransport::send(std::string_view text) {
    if (text.size() > kMaxFrameBytes) {
        spdlog::warn("net: not sending a frame of {} bytes, larger than 1 MiB", text.size());
        return false;
    }
    std::lock_guard lock(mutex_);
    if (!session_ || !open_) return false;
    session_->post(std::string(text));
    return true;
}

void BeastWebSocketTransport::close() {
    std::lock_guard lock(mutex_);
    open_ = false;
    if (session_) session_->close();
}

}  // namespace wordsky::net
