// A transport that hands each frame straight to the session's message notification, on the
// caller's thread, as the Boost.Beast transport's receive thread does once it has read a frame:
// what a benchmark times is then the session's own work, not a stand-in link's.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "net/websocket_transport.h"

namespace wordsky::bench {

class DirectTransport final : public net::WebSocketTransport {
  public:
    void setHandlers(net::TransportHandlers handlers) override { handlers_ = std::move(handlers); }
    bool connect(const std::string&) override {
        open_ = true;
        if (handlers_.onOpen) handlers_.onOpen();
        return true;
    }
    /// What the session sends (its heartbeat) goes nowhere.
    bool send(std::string_view) override { return open_; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }

    /// One frame received from the server.
    void receive(const std::string& frame) { handlers_.onMessage(frame); }

  private:
    net::TransportHandlers handlers_;
    std::atomic<bool> open_{false};
};

}  // namespace wordsky::bench
