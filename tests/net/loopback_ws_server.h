#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_certificate.h"

namespace wordsky::net::test {

/// A scripted WebSocket server on 127.0.0.1 with an OS-chosen port, one connection at a time,
/// served on its own thread. For each text frame it receives it records the text and reacts:
///   "close"  -> closes with code 4000, reason "bye"
///   "big"    -> sends a text frame one byte over 1 MiB, then "after-big"
///   "binary" -> sends a binary frame, then "after-binary"
///   "drop"   -> shuts the TCP connection without a close frame
///   other    -> sends back "echo:" + text
/// With a certificate it serves wss and records the SNI name each client sent.
class LoopbackWsServer {
  public:
    explicit LoopbackWsServer(std::optional<TestCertificate> tls = std::nullopt);
    ~LoopbackWsServer();

    std::uint16_t port() const { return port_; }
    /// Frames received so far, over all connections.
    std::vector<std::string> received() const;
    /// Waits up to 5 s until `count` frames were received.
    bool waitForReceived(std::size_t count) const;
    /// WebSocket connections accepted (upgrade done).
    int connections() const { return connections_.load(); }
    /// The SNI host name of the last TLS handshake, empty when none was sent.
    std::string lastServerName() const;
    /// The request target of the last upgrade.
    std::string lastTarget() const;

  private:
    struct Impl;
    Impl* impl_;
    std::uint16_t port_ = 0;
    std::atomic<int> connections_{0};
};

}  // namespace wordsky::net::test
