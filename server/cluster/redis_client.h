#pragma once

#include <hiredis/hiredis.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wordsky::server {

/// HOST and PORT of "redis://HOST:PORT" (the port defaults to 6379). Throws
/// std::invalid_argument for anything else.
struct RedisAddress {
    std::string host;
    int port = 6379;
    static RedisAddress parse(const std::string& url);
};

/// One reply of Redis, copied out of hiredis.
struct RedisReply {
    enum class Kind { Nil, Integer, Text, List, Status } kind = Kind::Nil;
    std::int64_t integer = 0;
    std::string text;
    std::vector<RedisReply> items;
    bool nil() const { return kind == Kind::Nil; }
};

/// A blocking connection for commands, used from the event thread: each command is one round
/// trip on loopback or the local network. Arguments are passed apart from the command name,
/// never spliced into a command text. Connects again once when the connection was lost.
class RedisConnection {
  public:
    /// Throws std::runtime_error when Redis cannot be reached.
    explicit RedisConnection(RedisAddress address);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    /// Runs one command. Throws std::runtime_error on an error reply or a lost connection.
    RedisReply run(const std::vector<std::string>& args);

  private:
    void connect();
    RedisAddress address_;
    redisContext* context_ = nullptr;
};

/// Listens on one channel on a thread of its own and hands every message to `onMessage` (on
/// that thread; the caller posts it where it belongs). Connects again after a lost connection.
class RedisSubscriber {
  public:
    RedisSubscriber(RedisAddress address, std::string channel,
                    std::function<void(std::string)> onMessage);
    ~RedisSubscriber();
    RedisSubscriber(const RedisSubscriber&) = delete;
    RedisSubscriber& operator=(const RedisSubscriber&) = delete;

    /// Waits (up to a few seconds) until the subscription is in place, so that nothing published
    /// after start-up is missed. Returns false when it is not.
    bool waitUntilListening();

  private:
    void run();

    RedisAddress address_;
    std::string channel_;
    std::function<void(std::string)> onMessage_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> listening_{false};
    std::atomic<redisContext*> context_{nullptr};
    std::thread thread_;
};

}  // namespace wordsky::server
