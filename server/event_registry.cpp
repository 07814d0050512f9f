#include "server/event_registry.h"

#include <stdexcept>

namespace wordsky::server {

void EventRegistry::add(const std::string& name, Access access, Handler handler) {
    if (!entries_.emplace(name, Entry{access, std::move(handler)}).second) {
        throw std::logic_error("event registered twice: " + name);
    }
}

const EventRegistry::Entry* EventRegistry::find(const std::string& name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace wordsky::server
