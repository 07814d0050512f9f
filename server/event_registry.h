#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace wordsky::server {

class GameServer;
class Session;

/// What a handler of one incoming event gets: the server, the connection and the payload
/// (always a JSON object; empty when the client sent none).
struct EventContext {
    GameServer& server;
    Session& session;
    const std::string& name;
    const nlohmann::json& data;
};

/// Who may send an event.
enum class Access {
    Anyone,   ///< before login too (login itself, the connection probe)
    LoggedIn  ///< only a connection with a logged-in player
};

/// The table from event name to handler. Each feature file registers its own events; a name
/// registered twice is a programming error and throws std::logic_error.
class EventRegistry {
  public:
    using Handler = std::function<void(EventContext&)>;
    struct Entry {
        Access access;
        Handler handler;
    };

    void add(const std::string& name, Access access, Handler handler);

    /// The entry for `name`, or nullptr for an event no feature handles.
    const Entry* find(const std::string& name) const;

    std::size_t size() const { return entries_.size(); }

  private:
    std::map<std::string, Entry> entries_;
};

}  // namespace wordsky::server
