/*
 * Runs one client WebSocket connection, plain or over TLS, as a chain of asynchronous steps on an
 * io_context. Opening goes through resolve, TCP connect, an optional TLS handshake and the
 * upgrade, and every outcome ends in finishOpen(), which calls the open callback once. After that,
 * beginReading() starts a read loop that delivers text messages and, through finish(), reports the
 * end of the connection. Writes queue beside it and go out one at a time. Each pending operation
 * holds a shared pointer to the session, which keeps it alive until the last handler has run.
 */
#include "net/beast_stream_session.h"

#include <spdlog/spdlog.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <map>
#include <mutex>
#include <type_traits>

#include "net/json_limits.h"

namespace wordsky::net::detail {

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

// The error-code overload reports a failed parse in `ec` instead of throwing, so an ordinary host
// name simply yields false.
bool isIpAddress(const std::string& host) {
    beast::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

std::string hostHeader(const WebSocketUrl& url) {
    // Only an IPv6 address has a colon in the host, and it needs brackets to keep its own colons
    // apart from the port's: "::1" with port 443 becomes "[::1]:443".
    const bool v6 = url.host.find(':') != std::string::npos;
    return (v6 ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
}

std::shared_ptr<ssl::context> makeTlsContext(const std::string& extraPem) {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                         ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                         ssl::context::no_tlsv1_1);
    // Peer verification stays on even when loading the trust store or the extra certificate below
    // fails. Such a failure is only logged, and a server whose chain cannot then be verified is
    // turned down in the handshake.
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

/// The TLS settings for `extraPem`, made once and shared by every connection open at the same
/// time: reading the system trust store costs milliseconds, which thousands of connections on one
/// loop would spend again each. Settings no connection holds any more are made afresh.
std::shared_ptr<ssl::context> tlsContextFor(const std::string& extraPem) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<ssl::context>> contexts;
    // Held while the context is being made too, so two threads asking for the same PEM at once
    // share one context instead of each building their own.
    std::lock_guard lock(mutex);
    std::weak_ptr<ssl::context>& slot = contexts[extraPem];
    std::shared_ptr<ssl::context> context = slot.lock();
    if (!context) {
        context = makeTlsContext(extraPem);
        slot = context;
    }
    return context;
}

// post() and close() hand their work to the io_context, so the write queue and close flags change
// only in its handlers. beginReading() and detach() touch members directly and must not run at the
// same time as one of those handlers.
template <class Ws>
class StreamSession final : public StreamSessionBase {
  public:
    StreamSession(asio::io_context& ioc, const BeastTransportOptions& options,
                  TransportHandlers handlers, std::shared_ptr<StreamState> state)
        : ioc_(ioc),
          closeTimeout_(options.closeTimeout),
          handlers_(std::move(handlers)),
          state_(std::move(state)),
          resolver_(ioc),
          deadline_(ioc) {
        if constexpr (std::is_same_v<Ws, TlsWs>) {
            // The session owns its share of the context, because the map in tlsContextFor() holds
            // only a weak reference.
            tls_ = tlsContextFor(options.extraTrustedCaPem);
            ws_ = std::make_unique<Ws>(ioc_, *tls_);
        } else {
            ws_ = std::make_unique<Ws>(ioc_);
        }
    }

    void startOpen(const WebSocketUrl& url, std::chrono::milliseconds timeout,
                   OpenDone done) override {
        done_ = std::move(done);
        deadline_.expires_after(timeout);
        deadline_.async_wait([self = self()](beast::error_code ec) {
            // Cancelling the timer arrives here as an error. The opened_ test covers an expiry
            // that was already queued when finishOpen() cancelled the timer.
            if (ec || self->opened_) return;
            self->timedOut_ = true;
            // Nothing is reported from here: cancelling the lookup and closing the socket make the
            // pending step complete, and finishOpen() then turns its result into a timeout.
            self->resolver_.cancel();
            beast::error_code ignored;
            beast::get_lowest_layer(*self->ws_).socket().close(ignored);
        });
        startResolve(url);
    }

    void beginReading() override {
        // Called before the first read is started, so no message can be delivered ahead of onOpen.
        if (handlers_.onOpen) handlers_.onOpen();
        readNext();
    }

    void post(std::string text) override {
        asio::post(ioc_, [self = self(), text = std::move(text)]() mutable {
            self->queueWrite(std::move(text));
        });
    }

    void close() override {
        asio::post(ioc_, [self = self()] { self->requestClose(); });
    }

    // The read loop goes on without handlers, which is why each use of one tests it first.
    void detach() override { handlers_ = {}; }

  private:
    std::shared_ptr<StreamSession> self() {
        return std::static_pointer_cast<StreamSession>(shared_from_this());
    }

    // `step` names the stage that failed. A timeout or a close request replaces both the step and
    // the error, since the code the aborted operation gives would only say that it was cancelled,
    // or even that it succeeded.
    void finishOpen(const char* step, beast::error_code ec) {
        if (opened_) return;
        opened_ = true;
        deadline_.cancel();
        if (timedOut_) {
            ec = asio::error::timed_out;
            step = "connect";
        } else if (!ec && closeRequested_) {
            ec = asio::error::operation_aborted;
            step = "connect";
        }
        // Moved out first, so the session no longer holds the callback or what it captured once
        // the call returns.
        OpenDone done = std::move(done_);
        if (ec) {
            beast::error_code ignored;
            beast::get_lowest_layer(*ws_).socket().close(ignored);
            done(std::string(step) + " failed: " + ec.message());
            return;
        }
        ws_->read_message_max(0);  // frame size is policed while reading, see readNext()
        websocket::stream_base::timeout timeouts{};
        // Beast applies this limit to the closing handshake as well, so a peer that never answers
        // a close cannot hold the session open. With no idle timeout, a connection that is merely
        // silent stays up.
        timeouts.handshake_timeout = closeTimeout_;
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws_->set_option(timeouts);
        // An empty text means success; the session is now ready for beginReading().
        done("");
    }

    void startResolve(const WebSocketUrl& url) {
        resolver_.async_resolve(
            url.host, std::to_string(url.port),
            [self = self(), url](beast::error_code ec, tcp::resolver::results_type results) {
                // A lookup can succeed just as the deadline passes. Going on would open a new
                // socket after the timer had closed the old one, with no deadline left to stop it.
                if (ec || self->timedOut_) return self->finishOpen("resolve", ec);
                self->startTcp(url, results);
            });
    }

    void startTcp(const WebSocketUrl& url, const tcp::resolver::results_type& results) {
        beast::get_lowest_layer(*ws_).async_connect(results, [self = self(), url](
                                                                 beast::error_code ec,
                                                                 const tcp::endpoint&) {
            if (ec) return self->finishOpen("connect", ec);
            // Answers are small and timed (a duel's "iClicked"); Nagle's algorithm would hold
            // each behind the previous one's acknowledgement, up to 40 ms.
            beast::error_code ignored;
            beast::get_lowest_layer(*self->ws_).socket().set_option(tcp::no_delay(true), ignored);
            if constexpr (std::is_same_v<Ws, TlsWs>) {
                self->startTls(url);
            } else {
                self->startUpgrade(url);
            }
        });
    }

    void startTls(const WebSocketUrl& url) {
        auto& stream = ws_->next_layer();
        // Server name indication carries host names only, so a literal address is left out.
        if (!isIpAddress(url.host))
            SSL_set_tlsext_host_name(stream.native_handle(), url.host.c_str());
        // verify_peer checks the certificate's chain; this callback also requires the certificate
        // to be issued for the host being dialled.
        stream.set_verify_callback(ssl::host_name_verification(url.host));
        stream.async_handshake(ssl::stream_base::client,
                               [self = self(), url](beast::error_code ec) {
                                   if (ec) return self->finishOpen("TLS handshake", ec);
                                   self->startUpgrade(url);
                               });
    }

    void startUpgrade(const WebSocketUrl& url) {
        ws_->set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
            request.set(beast::http::field::user_agent, "wordsky");
        }));
        ws_->async_handshake(hostHeader(url), url.target, [self = self()](beast::error_code ec) {
            self->finishOpen("upgrade", ec);
        });
    }

    // Keeps one read pending at a time: its completion either ends the connection in finish() or
    // leads through onRead() to the next read. Reading in chunks lets the size be checked before a
    // whole message is in memory.
    void readNext() {
        ws_->async_read_some(buffer_, kReadChunk,
                             [self = self()](beast::error_code ec, std::size_t) {
                                 if (ec) return self->finish(ec);
                                 self->onRead();
                             });
    }

    void onRead() {
        // Once a message passes the limit, this branch runs for each further chunk, so the rest is
        // read and thrown away with a single warning. The connection survives, and a message of
        // exactly kMaxFrameBytes is still accepted.
        if (discarding_ || buffer_.size() > kMaxFrameBytes) {
            if (!discarding_) spdlog::warn("net: dropping a received frame larger than 1 MiB");
            discarding_ = true;
            buffer_.clear();
        }
        if (ws_->is_message_done()) deliverMessage();
        readNext();
    }

    void deliverMessage() {
        if (!discarding_ && !ws_->got_text()) spdlog::warn("net: dropping a received binary frame");
        if (!discarding_ && ws_->got_text() && handlers_.onMessage) {
            handlers_.onMessage(beast::buffers_to_string(buffer_.data()));
        }
        // Reset at the end of every message, delivered or dropped, so that the next one starts
        // with an empty buffer and is judged by its own size.
        discarding_ = false;
        buffer_.clear();
    }

    void queueWrite(std::string text) {
        if (closeRequested_ || ended_) return;
        writes_.push_back(std::move(text));
        // The front entry is the one being written, so a size of 1 means that nothing was in
        // progress. With more entries, the completion handler in writeNext() reaches this text in
        // its turn; Beast does not allow two overlapping writes.
        if (writes_.size() == 1) writeNext();
    }

    void writeNext() {
        ws_->text(true);
        // The buffer only points at the string, which therefore stays at the front until the write
        // completes. Appending to a deque does not move its elements, so queueWrite() may run
        // meanwhile.
        ws_->async_write(asio::buffer(writes_.front()),
                         [self = self()](beast::error_code ec, std::size_t) {
                             if (ec) {
                                 self->writes_.clear();
                                 return;  // the read loop reports the loss
                             }
                             self->writes_.pop_front();
                             if (!self->writes_.empty()) return self->writeNext();
                             // A close requested while texts were queued waits until the last of
                             // them has gone out.
                             if (self->closeRequested_) self->startClose();
                         });
    }

    // Takes effect once. Texts queued before it are still sent, while queueWrite() drops those
    // that come later.
    void requestClose() {
        if (closeRequested_ || ended_) return;
        closeRequested_ = true;
        if (!opened_) {
            // Still connecting: the open fails and no connection is left behind.
            resolver_.cancel();
            beast::error_code ignored;
            beast::get_lowest_layer(*ws_).socket().close(ignored);
            return;
        }
        // With a write in progress, its completion handler starts the close instead.
        if (writes_.empty()) startClose();
    }

    void startClose() {
        // The closing handshake finishes in the read loop, whose pending read fails with
        // error::closed and calls finish(). If the close itself fails, shutting the socket makes
        // that read fail too, so finish() runs either way.
        ws_->async_close(websocket::close_code::normal, [self = self()](beast::error_code ec) {
            if (ec) {
                beast::error_code ignored;
                beast::get_lowest_layer(*self->ws_).socket().close(ignored);
            }
        });
    }

    // Reached only from the read loop, which stops here, so onClose is called at most once.
    void finish(beast::error_code ec) {
        ended_ = true;
        // Cleared before the handlers run, so they already see the connection as closed.
        state_->open = false;
        writes_.clear();
        // 1006 is the protocol's code for a connection lost without a close frame. It stands
        // unless the peer sent a close frame, whose code and reason are used, or this side asked
        // to close, which gives 1000. Only an unexpected loss calls onError, and it does so ahead
        // of onClose.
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

    asio::io_context& ioc_;
    std::chrono::milliseconds closeTimeout_;
    TransportHandlers handlers_;
    std::shared_ptr<StreamState> state_;
    tcp::resolver resolver_;
    asio::steady_timer deadline_;
    std::shared_ptr<ssl::context> tls_;
    std::unique_ptr<Ws> ws_;
    OpenDone done_;
    bool opened_ = false;  ///< the open has finished, either way
    bool timedOut_ = false;
    beast::flat_buffer buffer_;
    bool discarding_ = false;
    std::deque<std::string> writes_;
    bool closeRequested_ = false;
    bool ended_ = false;
};

}  // namespace

void raiseError(const TransportHandlers& handlers, const std::string& message) {
    spdlog::info("net: websocket {}", message);
    if (handlers.onError) handlers.onError(message);
}

// True means the caller must not send the text. A text of exactly kMaxFrameBytes passes, the same
// limit that onRead() applies to received messages.
bool refuseOversized(std::string_view text) {
    if (text.size() <= kMaxFrameBytes) return false;
    spdlog::warn("net: not sending a frame of {} bytes, larger than 1 MiB", text.size());
    return true;
}

std::shared_ptr<StreamSessionBase> makeStreamSession(bool secure, asio::io_context& ioc,
                                                     const BeastTransportOptions& options,
                                                     TransportHandlers handlers,
                                                     std::shared_ptr<StreamState> state) {
    // The stream type is fixed here at compile time for each branch, so the TLS steps exist only
    // in the secure session.
    if (secure)
        return std::make_shared<StreamSession<TlsWs>>(ioc, options, std::move(handlers),
                                                      std::move(state));
    return std::make_shared<StreamSession<PlainWs>>(ioc, options, std::move(handlers),
                                                    std::move(state));
}

}  // namespace wordsky::net::detail
