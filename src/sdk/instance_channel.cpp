/*
 * Passes one JSON message from a newly started process to the one already running, over a Unix
 * domain socket whose path both derive from the data folder. The running side calls listen() once
 * and then poll() every frame, which accepts, reads, decodes and delivers. The other side calls
 * send(), which connects, writes the text and closes; that close marks the end of the message, as
 * there is no length field. The InstanceChannel object owns the listening descriptor and the
 * socket file, and releases both when destroyed.
 */
#include "sdk/instance_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "sdk/push_messaging.h"

namespace wordsky::sdk {
namespace {

constexpr std::size_t kMaxMessage = 8192;
constexpr std::size_t kMaxLink = 2048;

// False when the path does not fit with its terminating zero: sun_path has 108 bytes on Linux, so
// 107 characters are the longest accepted.
bool fillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Returns a connected descriptor that the caller must close, or -1. listen() uses it as a probe
// and send() as its transport.
int connectTo(const std::filesystem::path& path) {
    sockaddr_un address{};
    if (!fillAddress(path, address)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool validLink(const std::string& link) {
    if (link.empty() || link.size() > kMaxLink) return false;
    return std::none_of(link.begin(), link.end(), [](char c) {
        // Without the cast, bytes of 0x80 and above could be negative where char is signed and
        // would be refused as control characters, breaking UTF-8 links.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// The 64-bit FNV-1a hash. Both processes must compute the same socket name from the same path, so
// the result has to stay fixed between runs and builds.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

std::string encodeInstanceMessage(const InstanceMessage& message) {
    nlohmann::json j;
    if (message.kind == InstanceMessage::Kind::Link) {
        j["link"] = message.link;
    } else {
        j["notification"] = message.data;
    }
    return j.dump();
}

std::optional<InstanceMessage> decodeInstanceMessage(const std::string& text) {
    if (text.size() > kMaxMessage) return std::nullopt;
    const auto j = nlohmann::json::parse(text, nullptr, false);
    // Parsing without exceptions yields a discarded value on bad input. Requiring exactly one
    // member also refuses an object that has both "link" and "notification".
    if (j.is_discarded() || !j.is_object() || j.size() != 1) return std::nullopt;
    InstanceMessage message;
    if (j.contains("link")) {
        if (!j["link"].is_string() || !validLink(j["link"].get<std::string>())) return std::nullopt;
        message.link = j["link"].get<std::string>();
        return message;
    }
    if (!j.contains("notification") || !j["notification"].is_object()) return std::nullopt;
    // Entries are rebuilt as "key=value" texts so that parseNotificationData applies its own rules
    // here too; one value that is not a string rejects the whole message.
    std::vector<std::string> pairs;
    for (const auto& [key, value] : j["notification"].items()) {
        if (!value.is_string()) return std::nullopt;
        pairs.push_back(key + "=" + value.get<std::string>());
    }
    auto data = parseNotificationData(pairs);
    if (!data) return std::nullopt;
    message.kind = InstanceMessage::Kind::Notification;
    message.data = std::move(*data);
    return message;
}

std::filesystem::path InstanceChannel::socketPathFor(const std::filesystem::path& dataFolder) {
    // Made absolute so that starts from different working directories agree on the socket.
    const auto inData = std::filesystem::absolute(dataFolder) / "instance.sock";
    if (inData.string().size() < sizeof(sockaddr_un::sun_path)) return inData;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::filesystem::path base =
        runtime && *runtime ? runtime : std::filesystem::temp_directory_path();
    char name[64];
    // The user id and the hash of the full path keep users and data folders apart. The longest
    // result is 8 + 10 + 1 + 16 + 5 = 40 characters, which fits the 64-byte buffer.
    std::snprintf(name, sizeof name, "wordsky-%u-%016llx.sock", static_cast<unsigned>(getuid()),
                  static_cast<unsigned long long>(fnv1a(inData.string())));
    return base / name;
}

std::unique_ptr<InstanceChannel> InstanceChannel::listen(const std::filesystem::path& socketPath) {
    sockaddr_un address{};
    if (!fillAddress(socketPath, address)) {
        log().warn("instance channel: socket path too long: {}", socketPath.string());
        return nullptr;
    }
    // The probe sends nothing; the running instance reads an empty message and drops it.
    if (const int other = connectTo(socketPath); other >= 0) {
        close(other);
        return nullptr;  // another instance is running
    }
    std::error_code ec;
    if (socketPath.has_parent_path())
        std::filesystem::create_directories(socketPath.parent_path(), ec);
    // bind() fails on a path that already exists, so the old file has to go first, and only after
    // the probe found nobody answering.
    std::filesystem::remove(socketPath, ec);  // left behind by an instance that ended
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log().warn("instance channel: socket: {}", std::strerror(errno));
        return nullptr;
    }
    // Made readable by its owner only before anyone can connect.
    const mode_t previous = umask(0177);
    // With the mask 0177 the socket file gets at most mode 0600. The mask belongs to the whole
    // process, so it is put back right after bind().
    const int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    umask(previous);
    if (bound != 0 || ::listen(fd, 8) != 0) {
        log().warn("instance channel: cannot listen on {}: {}", socketPath.string(),
                   std::strerror(errno));
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstanceChannel>(new InstanceChannel(fd, socketPath));
}

bool InstanceChannel::send(const std::filesystem::path& socketPath,
                           const InstanceMessage& message) {
    const int fd = connectTo(socketPath);
    if (fd < 0) return false;
    const std::string text = encodeInstanceMessage(message);
    std::size_t sent = 0;
    // write() may take only part of the text, so the loop goes on from where it stopped. True
    // means all bytes were handed to the socket, not that the receiver has read or accepted them.
    while (sent < text.size()) {
        const ssize_t n = write(fd, text.data() + sent, text.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    close(fd);
    return sent == text.size();
}

InstanceChannel::~InstanceChannel() {
    if (fd_ < 0) return;
    close(fd_);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

// Checks the peer's user id before reading a byte, then collects text until the sender closes. The
// caller keeps ownership of the connection.
std::optional<InstanceMessage> InstanceChannel::readOne(int connection) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        peer.uid != getuid()) {
        log().warn("instance channel: refused a connection from another user");
        return std::nullopt;
    }
    // The sender writes one short message and closes; a sender that stalls costs at most this.
    timeval timeout{0, 50000};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string text;
    char buffer[1024];
    // Stops once the text passes 8192 bytes, so at most 8192 + 1024 = 9216 are held;
    // decodeInstanceMessage then refuses the oversized text.
    while (text.size() <= kMaxMessage) {
        const ssize_t n = read(connection, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            log().warn("instance channel: a message did not arrive whole");
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    auto message = decodeInstanceMessage(text);
    if (!message) log().warn("instance channel: dropped a malformed message");
    return message;
}

void InstanceChannel::poll(const std::function<void(const InstanceMessage&)>& receive) {
    for (;;) {
        const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        // The listener is non-blocking, so an empty queue makes accept4 fail and ends the loop;
        // other accept errors also wait for the next poll().
        if (connection < 0) return;
        // Accepted sockets do not inherit the listener's non-blocking mode on Linux.
        auto message = readOne(connection);
        close(connection);
        // The connection is closed before receive runs, so a slow handler does not hold it open.
        if (message && receive) receive(*message);
    }
}

}  // namespace wordsky::sdk
