#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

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
    /// The reply an event gets when its work could not be stored: the event's usual reply with
    /// the answer word net::kNotSaved, built from the request (whose fields may be anything).
    using FailureAnswer =
        std::function<std::pair<std::string, nlohmann::json>(const nlohmann::json& request)>;
    /// The failure answer of most events: `reply` with "response" "notSaved" and `rest`.
    static FailureAnswer notSaved(std::string reply,
                                  nlohmann::json rest = nlohmann::json::object());
    struct Entry {
        Access access;
        Handler handler;
        FailureAnswer failureAnswer;  ///< empty: a failure is not answered
    };

    void add(const std::string& name, Access access, Handler handler,
             FailureAnswer failureAnswer = {});

    /// The entry for `name`, or nullptr for an event no feature handles.
    const Entry* find(const std::string& name) const;

    std::size_t size() const { return entries_.size(); }

  private:
    std::map<std::string, Entry> entries_;
};

}  // namespace wordsky::server
