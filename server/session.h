#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace wordsky::server {

/// The server's view of one Socket.IO connection: who is logged in on it and the little live
/// state the features keep per connection. Lives on the server's event thread only.
class Session {
  public:
    /// Sends one event (name and payload object) to the client; the transport frames it.
    using EventSink = std::function<void(const std::string& name, const nlohmann::json& data)>;

    Session(std::uint64_t id, std::string remoteAddress, EventSink sink)
        : id_(id), remoteAddress_(std::move(remoteAddress)), sink_(std::move(sink)) {}

    std::uint64_t id() const { return id_; }
    const std::string& remoteAddress() const { return remoteAddress_; }

    /// The player logged in on this connection, if any.
    std::optional<std::int64_t> playerId() const { return playerId_; }
    void setPlayer(std::int64_t playerId) { playerId_ = playerId; }
    void clearPlayer() { playerId_.reset(); }

    /// Sends `name` with `data` (an object; values the client reads as text are strings).
    void emit(const std::string& name, const nlohmann::json& data = nlohmann::json::object()) {
        if (sink_) sink_(name, data);
    }

    /// The application is in the background ("iLeaveGame" until "iBackGame").
    bool inBackground() const { return inBackground_; }
    void setInBackground(bool value) { inBackground_ = value; }

    /// A photo was paid for since the last share reward on this connection.
    bool photoAwaitingShare() const { return photoAwaitingShare_; }
    void setPhotoAwaitingShare(bool value) { photoAwaitingShare_ = value; }

  private:
    std::uint64_t id_;
    std::string remoteAddress_;
    EventSink sink_;
    std::optional<std::int64_t> playerId_;
    bool inBackground_ = false;
    bool photoAwaitingShare_ = false;
};

}  // namespace wordsky::server
