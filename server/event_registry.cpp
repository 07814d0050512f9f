/*
 * Keeps one entry per event name, holding its access level, handler and optional failure answer.
 */
#include "server/event_registry.h"

#include <stdexcept>

#include "net/failure_answer.h"

namespace wordsky::server {

void EventRegistry::add(const std::string& name, Access access, Handler handler,
                        FailureAnswer failureAnswer) {
    // emplace leaves an existing entry untouched, so the first registration survives the throw.
    if (!entries_.emplace(name, Entry{access, std::move(handler), std::move(failureAnswer)})
             .second) {
        throw std::logic_error("event registered twice: " + name);
    }
}

EventRegistry::FailureAnswer EventRegistry::notSaved(std::string reply, nlohmann::json rest) {
    // Overwrites any "response" already in `rest`.
    rest["response"] = net::kNotSaved;
    return [reply = std::move(reply), data = std::move(rest)](const nlohmann::json&) {
        return std::pair{reply, data};
    };
}

const EventRegistry::Entry* EventRegistry::find(const std::string& name) const {
    auto it = entries_.find(name);
    // Later additions leave this pointer valid, since map nodes do not move.
    return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace wordsky::server
