#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace wordsky::sdk {

/// What one start of the client hands to the one already running: a link or an opened
/// notification.
struct InstanceMessage {
    enum class Kind { Link, Notification };
    Kind kind = Kind::Link;
    std::string link;                         ///< Link
    std::map<std::string, std::string> data;  ///< Notification

    friend bool operator==(const InstanceMessage&, const InstanceMessage&) = default;
};

/// The text form of a message on the channel: one JSON object.
std::string encodeInstanceMessage(const InstanceMessage& message);
/// Reads a message; nullopt for anything that is not exactly one well-formed message (link
/// up to 2048 bytes without control characters; notification data as parseNotificationData
/// accepts it).
std::optional<InstanceMessage> decodeInstanceMessage(const std::string& text);

/// The desktop's single-instance hand-over: the running client listens on a Unix domain
/// socket (in a folder of its own user, the socket readable by that user only) and a second
/// start sends it one message and ends. Connections from another user are refused, and a
/// message larger than 8 KiB or malformed is dropped with a log line.
class InstanceChannel {
  public:
    /// The socket's address for the data folder `dataFolder`: "instance.sock" inside it, or,
    /// when that path is too long for a socket address, a name derived from it in
    /// $XDG_RUNTIME_DIR (else the temporary folder).
    static std::filesystem::path socketPathFor(const std::filesystem::path& dataFolder);

    /// Becomes the running instance: listens on `socketPath`. Null when another instance
    /// already listens there (or the socket cannot be made, which is logged). A socket left
    /// behind by an ended instance is replaced.
    static std::unique_ptr<InstanceChannel> listen(const std::filesystem::path& socketPath);
    /// Sends `message` to the instance listening on `socketPath`; false when none answers.
    static bool send(const std::filesystem::path& socketPath, const InstanceMessage& message);

    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    /// Accepts waiting connections without blocking and hands every valid message to
    /// `receive`. Call once per frame on the main thread.
    void poll(const std::function<void(const InstanceMessage&)>& receive);

  private:
    InstanceChannel(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    std::optional<InstanceMessage> readOne(int connection);

    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace wordsky::sdk
