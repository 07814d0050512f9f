#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "net/lazy_json.h"
#include "net/packet.h"

namespace wordsky::net {

/// A named server event: what the client emits and what handlers receive.
struct SocketIOEvent {
    std::string name;
    /// The event's JSON object; absent for events without payload. Built when first read.
    LazyJson data;

    friend bool operator==(const SocketIOEvent&, const SocketIOEvent&) = default;
};

/// Reads an event payload: a JSON array of one or two elements, the first a string (the name),
/// the second, if present, an object (the data). Anything else, an array or string as data
/// included, gives nullopt.
std::optional<SocketIOEvent> parseEvent(const LazyJson& payload);

/// The payload array of an event: ["name"] without data, ["name", data] with it.
nlohmann::json eventPayload(std::string_view name,
                            const std::optional<nlohmann::json>& data = std::nullopt);

/// The Socket.IO event packet on the default namespace for `name` and `data`, with ack id `id`
/// (-1 for none). Its text form is `42["name",{...}]`, or `42<id>[...]` with an id.
Packet makeEvent(std::string_view name, const std::optional<nlohmann::json>& data = std::nullopt,
                 int id = -1);

/// The event inside a decoded packet: nullopt unless it is an Engine.IO message holding a
/// Socket.IO event whose payload parseEvent() accepts.
std::optional<SocketIOEvent> eventOf(const Packet& packet);

}  // namespace wordsky::net
