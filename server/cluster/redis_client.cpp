/*
 * Wraps blocking hiredis connections in two classes that own them: one sends commands and reads
 * their replies, the other receives published messages on its own thread. Both get their context
 * from open(), which either returns a usable connection or throws. Command replies are copied by
 * copyReply() and freed at once, so callers hold no hiredis memory. The subscriber thread owns its
 * context and frees it, while the destructor merely shuts the socket down to wake it. The two
 * threads share the atomics stopping_, listening_ and context_.
 */
#include "server/cluster/redis_client.h"

#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

namespace wordsky::server {

namespace {

// Copies recursively, so nested arrays become nested items. A null pointer, a nil reply and types
// without a case here come out as Nil. Text is taken by length, which keeps embedded zero bytes.
RedisReply copyReply(const redisReply* r) {
    RedisReply out;
    if (!r) return out;
    switch (r->type) {
        case REDIS_REPLY_INTEGER:
            out.kind = RedisReply::Kind::Integer;
            out.integer = r->integer;
            break;
        case REDIS_REPLY_STRING:
            out.kind = RedisReply::Kind::Text;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_STATUS:
            out.kind = RedisReply::Kind::Status;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ARRAY:
            out.kind = RedisReply::Kind::List;
            for (std::size_t i = 0; i < r->elements; ++i) {
                out.items.push_back(copyReply(r->element[i]));
            }
            break;
        default:
            break;
    }
    return out;
}

// The caller owns the returned context and must free it with redisFree().
redisContext* open(const RedisAddress& address) {
    timeval timeout{2, 0};
    redisContext* c = redisConnectWithTimeout(address.host.c_str(), address.port, timeout);
    if (!c || c->err) {
        // The text is copied before redisFree(), because errstr lives inside the context.
        std::string message = c ? c->errstr : "out of memory";
        if (c) redisFree(c);
        throw std::runtime_error("cannot reach redis at " + address.host + ":" +
                                 std::to_string(address.port) + ": " + message);
    }
    return c;
}

}  // namespace

RedisAddress RedisAddress::parse(const std::string& url) {
    const std::string scheme = "redis://";
    if (url.rfind(scheme, 0) != 0) throw std::invalid_argument("not a redis:// address: " + url);
    std::string rest = url.substr(scheme.size());
    if (auto slash = rest.find('/'); slash != std::string::npos) rest.resize(slash);
    RedisAddress a;
    auto colon = rest.rfind(':');
    a.host = rest.substr(0, colon);
    if (colon != std::string::npos) {
        std::size_t used = 0;
        std::string port = rest.substr(colon + 1);
        // An empty port becomes -1 so that the range check below rejects it. `used` catches
        // trailing characters: "80x" converts to 80 but uses 2 of 3 characters.
        a.port = port.empty() ? -1 : std::stoi(port, &used);
        if (used != port.size() || a.port <= 0 || a.port > 65535) {
            throw std::invalid_argument("bad port in " + url);
        }
    }
    if (a.host.empty()) throw std::invalid_argument("no host in " + url);
    return a;
}

RedisConnection::RedisConnection(RedisAddress address) : address_(std::move(address)) {
    connect();
}

RedisConnection::~RedisConnection() {
    if (context_) redisFree(context_);
}

void RedisConnection::connect() {
    if (context_) redisFree(context_);
    // Cleared before open(), which may throw; a stale pointer would be freed a second time by the
    // destructor.
    context_ = nullptr;
    context_ = open(address_);
    timeval timeout{2, 0};
    // The timeout given to open() covers connecting; this one limits the reads and writes of later
    // commands.
    redisSetTimeout(context_, timeout);
}

// `args` must hold at least the command name. The pointers in argv refer to its strings, which
// outlive the loop, and the explicit lengths let arguments contain zero bytes.
RedisReply RedisConnection::run(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    for (int attempt = 0;; ++attempt) {
        if (!context_) connect();
        auto* r = static_cast<redisReply*>(
            redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
        // A null reply means the connection failed or timed out, and hiredis cannot reuse such a
        // context. The first failure loops round to connect() and sends the command again; the
        // second throws, leaving context_ null so that the next run() connects afresh.
        if (!r) {
            std::string message = context_->errstr;
            redisFree(context_);
            context_ = nullptr;
            if (attempt == 0) continue;
            throw std::runtime_error("redis: " + message);
        }
        // An error reply came over a working connection, so it is thrown without a retry and the
        // context is kept.
        if (r->type == REDIS_REPLY_ERROR) {
            std::string message(r->str, r->len);
            freeReplyObject(r);
            throw std::runtime_error("redis " + args.front() + ": " + message);
        }
        RedisReply out = copyReply(r);
        freeReplyObject(r);
        return out;
    }
}

// The thread starts inside the initialiser list, so thread_ must stay the last member declared:
// run() uses the others immediately.
RedisSubscriber::RedisSubscriber(RedisAddress address, std::string channel,
                                 std::function<void(std::string)> onMessage)
    : address_(std::move(address)),
      channel_(std::move(channel)),
      onMessage_(std::move(onMessage)),
      thread_([this] { run(); }) {}

RedisSubscriber::~RedisSubscriber() {
    // Set before the shutdown, so that the woken loop sees it and ends instead of connecting
    // again.
    stopping_ = true;
    // Wakes the blocking read.
    if (redisContext* c = context_.load()) ::shutdown(c->fd, SHUT_RDWR);
    thread_.join();
}

bool RedisSubscriber::waitUntilListening() {
    // 300 rounds of 10 ms make a limit of about 3 seconds.
    for (int i = 0; i < 300 && !listening_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return listening_;
}

void RedisSubscriber::run() {
    while (!stopping_) {
        redisContext* c = nullptr;
        try {
            c = open(address_);
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        // Published before stopping_ is checked again. If the destructor ran before this store it
        // found no socket to shut down, and the check below ends the loop in its place.
        context_ = c;
        if (stopping_) break;
        const char* argv[] = {"SUBSCRIBE", channel_.c_str()};
        auto* r = static_cast<redisReply*>(redisCommandArgv(c, 2, argv, nullptr));
        if (r) freeReplyObject(r);
        listening_ = r != nullptr;
        // No read timeout is set on this context, so redisGetReply() can wait indefinitely for a
        // message.
        while (r && !stopping_) {
            void* reply = nullptr;
            if (redisGetReply(c, &reply) != REDIS_OK) break;
            auto* m = static_cast<redisReply*>(reply);
            // A published message arrives as three elements: the word "message", the channel and
            // the payload. Replies of another shape are dropped.
            if (m->type == REDIS_REPLY_ARRAY && m->elements == 3 &&
                std::string(m->element[0]->str, m->element[0]->len) == "message") {
                // The callback must not throw: nothing on this thread catches it, and an exception
                // leaving a thread ends the process.
                onMessage_(std::string(m->element[2]->str, m->element[2]->len));
            }
            freeReplyObject(m);
        }
        listening_ = false;
        context_ = nullptr;
        redisFree(c);
        if (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Holds a context just when the loop was left by the break after publishing it; the other
    // exits have already cleared it.
    if (redisContext* c = context_.exchange(nullptr)) redisFree(c);
}

}  // namespace wordsky::server
