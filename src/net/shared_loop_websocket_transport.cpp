/*
 * Keeps one WebSocket stream at a time on an io_context it is given. open() and connect() share
 * begin(), which swaps the stream under mutex_ and posts the opening to the loop; connect() then
 * waits for the outcome. Each attempt has its own StreamState, shared with its completion, so a
 * late result can be recognised as belonging to a replaced stream.
 */
#include "net/shared_loop_websocket_transport.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <future>

#include "net/beast_stream_session.h"
#include "net/websocket_url.h"

namespace wordsky::net {

SharedLoopWebSocketTransport::SharedLoopWebSocketTransport(boost::asio::io_context& loop,
                                                           BeastTransportOptions options)
    : loop_(loop), options_(std::move(options)) {}

SharedLoopWebSocketTransport::~SharedLoopWebSocketTransport() {
    std::lock_guard lock(mutex_);
    if (!stream_) return;
    // state_ is set whenever stream_ is, because begin() assigns both together.
    state_->open = false;
    state_->detached = true;
    stream_->detach();
    // The close holds the stream until it has finished; nobody hears of it.
    stream_->close();
}

void SharedLoopWebSocketTransport::setHandlers(TransportHandlers handlers) {
    std::lock_guard lock(mutex_);
    handlers_ = std::move(handlers);
}

void SharedLoopWebSocketTransport::begin(const std::string& url, OpenDone done) {
    std::shared_ptr<detail::StreamSessionBase> previous;
    TransportHandlers handlers;
    std::shared_ptr<detail::StreamState> state = std::make_shared<detail::StreamState>();
    const auto parsed = parseWebSocketUrl(url);
    std::shared_ptr<detail::StreamSessionBase> stream;
    {
        std::lock_guard lock(mutex_);
        // The move leaves stream_ null, so after an unreadable URL there is no stream and send()
        // returns false.
        previous = std::move(stream_);
        if (state_) {
            state_->open = false;
            state_->detached = true;
        }
        // Copied for this attempt: a later setHandlers() takes effect from the next begin().
        handlers = handlers_;
        if (parsed) {
            stream = detail::makeStreamSession(parsed->secure, loop_, options_, handlers, state);
            stream_ = stream;
            state_ = state;
        }
    }
    if (previous) {
        // The lambda's copy keeps the old stream alive until the loop has closed it.
        boost::asio::post(loop_, [previous] {
            previous->detach();
            previous->close();
        });
    }
    // This failure goes through the loop as well, so `done` never runs inside begin().
    if (!parsed) {
        boost::asio::post(loop_, [done = std::move(done)] {
            done("address is not a ws:// or wss:// URL", false);
        });
        return;
    }
    boost::asio::post(loop_, [stream, state, url = *parsed, timeout = options_.connectTimeout,
                              done = std::move(done)] {
        stream->startOpen(url, timeout, [stream, state, done](const std::string& error) {
            // Comes first, so that a replaced attempt counts as replaced even if it opened without
            // an error.
            if (state->detached) return done(error, true);
            if (error.empty()) {
                // Set before reading starts, so a handler that answers the first message finds
                // send() willing.
                state->open = true;
                stream->beginReading();
            }
            done(error, false);
        });
    });
}

void SharedLoopWebSocketTransport::open(const std::string& url) {
    TransportHandlers handlers;
    {
        std::lock_guard lock(mutex_);
        handlers = handlers_;
    }
    begin(url, [handlers](const std::string& error, bool replaced) {
        if (!replaced && !error.empty()) detail::raiseError(handlers, error);
    });
}

bool SharedLoopWebSocketTransport::connect(const std::string& url) {
    TransportHandlers handlers;
    {
        std::lock_guard lock(mutex_);
        handlers = handlers_;
    }
    // Waiting here could block the very thread that has to complete the connection.
    if (loop_.get_executor().running_in_this_thread()) {
        const std::string error = "connect() would wait on its own loop; use open()";
        spdlog::warn("net: websocket {}", error);
        if (handlers.onError) handlers.onError(error);
        return false;
    }
    struct Outcome {
        std::string error;
        bool replaced = false;
    };
    // Shared because a promise can only be moved, while begin() copies `done` into its completion.
    auto outcome = std::make_shared<std::promise<Outcome>>();
    auto result = outcome->get_future();
    begin(url, [outcome](const std::string& error, bool replaced) {
        outcome->set_value({error, replaced});
    });
    // mutex_ is not held during the wait, so handlers on the loop can still call send().
    const Outcome got = result.get();
    // A connection given up for a newer one is no failure to report: the newer one reports.
    if (got.replaced) return false;
    if (got.error.empty()) return true;
    detail::raiseError(handlers, got.error);
    return false;
}

// True means the text was handed to the stream, not that it reached the server.
bool SharedLoopWebSocketTransport::send(std::string_view text) {
    if (detail::refuseOversized(text)) return false;
    std::lock_guard lock(mutex_);
    if (!stream_ || !state_->open) return false;
    stream_->post(std::string(text));
    return true;
}

void SharedLoopWebSocketTransport::close() {
    std::lock_guard lock(mutex_);
    if (!stream_) return;
    // Cleared at once, so send() refuses from here on although the close may still be under way.
    state_->open = false;
    stream_->close();
}

bool SharedLoopWebSocketTransport::isOpen() const {
    std::lock_guard lock(mutex_);
    // state_ is null until begin() has first accepted a URL.
    return state_ && state_->open.load();
}

}  // namespace wordsky::net
