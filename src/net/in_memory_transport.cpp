/*
 * Joins a client end and a server end through one shared state instead of a socket. Connecting,
 * sending and ending a connection each lock the state, change it, queue the resulting
 * notifications in order and then drain the queue, unless a drain is already under way. The
 * remaining setters and getters only take the lock.
 */
#include "net/in_memory_transport.h"

#include <spdlog/spdlog.h>

#include <deque>
#include <functional>
#include <mutex>

#include "net/json_limits.h"
#include "net/websocket_url.h"

namespace wordsky::net {

namespace detail {

/// Shared by both ends. Notifications are queued under the mutex and run outside it by a single
/// delivering thread, so callbacks may call back into the link without deadlock or reordering.
struct InMemoryLinkState {
    mutable std::mutex mutex;
    TransportHandlers client;
    TransportHandlers server;
    bool accepting = true;
    bool open = false;
    int connections = 0;
    std::string lastUrl;
    std::deque<std::function<void()>> pending;
    bool delivering = false;

    /// Queues a call of `fn` (copied now) with `args`; mutex held.
    template <class Fn, class... Args>
    void queue(const Fn& fn, Args... args) {
        if (!fn) return;
        // Handler and arguments are captured by value, so a later setHandlers() does not change
        // what is already queued.
        pending.push_back([fn, args...] { fn(args...); });
    }

    /// Runs queued notifications unless another thread already does; takes the held lock.
    void deliver(std::unique_lock<std::mutex>& lock) {
        // Also the path of a callback that calls back into the link: its notification stays
        // queued, and the loop further up the stack runs it after that callback has returned.
        if (delivering) return;
        delivering = true;
        while (!pending.empty()) {
            auto next = std::move(pending.front());
            pending.pop_front();
            // Unlocked for the call, since the mutex is not recursive and the callback may lock it
            // again through send() or close().
            lock.unlock();
            next();
            lock.lock();
        }
        delivering = false;
    }

    /// Ends an open connection; mutex held. `lost` gives the client an error first.
    void end(const CloseInfo& info, bool lost) {
        // A second end, for example close() after the server's drop(), finds the link closed and
        // raises no further onClose.
        if (!open) return;
        open = false;
        if (lost) queue(client.onError, std::string("connection lost"));
        queue(client.onClose, info);
        queue(server.onClose, info);
    }

    bool fits(std::string_view text) const {
        if (text.size() <= kMaxFrameBytes) return true;
        spdlog::warn("net: not sending a frame of {} bytes, larger than 1 MiB", text.size());
        return false;
    }
};

}  // namespace detail

InMemoryClientTransport::InMemoryClientTransport(std::shared_ptr<detail::InMemoryLinkState> state)
    : state_(std::move(state)) {}

InMemoryClientTransport::~InMemoryClientTransport() {
    close();
    std::lock_guard lock(state_->mutex);
    // The server end may keep the state alive longer than this object, so the handlers are cleared
    // to let go of whatever they captured.
    state_->client = {};
}

void InMemoryClientTransport::setHandlers(TransportHandlers handlers) {
    std::lock_guard lock(state_->mutex);
    state_->client = std::move(handlers);
}

bool InMemoryClientTransport::connect(const std::string& url) {
    std::unique_lock lock(state_->mutex);
    auto& s = *state_;
    // Comes before the address check, so even a connect() that fails ends the connection that was
    // open.
    s.end({1000, "reconnecting"}, false);
    s.lastUrl = url;
    bool opened = false;
    if (!parseWebSocketUrl(url)) {
        s.queue(s.client.onError, std::string("address is not a ws:// or wss:// URL"));
    } else if (!s.accepting) {
        s.queue(s.client.onError, std::string("connect failed: connection refused"));
    } else {
        s.open = true;
        ++s.connections;
        opened = true;
        s.queue(s.client.onOpen);
        // Both onOpen calls are queued before either runs: if the client sends from its onOpen,
        // the queue holds server onOpen, then server onMessage, and the server still hears of the
        // connection first.
        s.queue(s.server.onOpen);
    }
    s.deliver(lock);
    return opened;
}

bool InMemoryClientTransport::send(std::string_view text) {
    std::unique_lock lock(state_->mutex);
    auto& s = *state_;
    if (!s.open || !s.fits(text)) return false;
    s.queue(s.server.onMessage, std::string(text));
    s.deliver(lock);
    // Means that the frame was queued; when called from inside a callback, it has not been
    // delivered yet.
    return true;
}

void InMemoryClientTransport::close() {
    std::unique_lock lock(state_->mutex);
    state_->end({1000, "closed by the client"}, false);
    state_->deliver(lock);
}

bool InMemoryClientTransport::isOpen() const {
    std::lock_guard lock(state_->mutex);
    return state_->open;
}

InMemoryServerEnd::InMemoryServerEnd(std::shared_ptr<detail::InMemoryLinkState> state)
    : state_(std::move(state)) {}

void InMemoryServerEnd::setHandlers(TransportHandlers handlers) {
    std::lock_guard lock(state_->mutex);
    state_->server = std::move(handlers);
}

bool InMemoryServerEnd::send(std::string_view text) {
    std::unique_lock lock(state_->mutex);
    auto& s = *state_;
    if (!s.open || !s.fits(text)) return false;
    s.queue(s.client.onMessage, std::string(text));
    s.deliver(lock);
    return true;
}

void InMemoryServerEnd::close(CloseInfo info) {
    std::unique_lock lock(state_->mutex);
    state_->end(info, false);
    state_->deliver(lock);
}

void InMemoryServerEnd::drop() {
    std::unique_lock lock(state_->mutex);
    // 1006 is the code WebSocket reserves for a connection that ended without a close frame; the
    // server's onClose gets it too.
    state_->end({1006, "connection lost"}, true);
    state_->deliver(lock);
}

void InMemoryServerEnd::setAccepting(bool accepting) {
    std::lock_guard lock(state_->mutex);
    // Read only by connect(), so a connection that is already open is not affected.
    state_->accepting = accepting;
}

bool InMemoryServerEnd::isOpen() const {
    std::lock_guard lock(state_->mutex);
    return state_->open;
}

int InMemoryServerEnd::connectionCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->connections;
}

std::string InMemoryServerEnd::lastUrl() const {
    std::lock_guard lock(state_->mutex);
    return state_->lastUrl;
}

InMemoryLink makeInMemoryLink() {
    auto state = std::make_shared<detail::InMemoryLinkState>();
    return {std::make_unique<InMemoryClientTransport>(state),
            std::make_shared<InMemoryServerEnd>(state)};
}

}  // namespace wordsky::net
