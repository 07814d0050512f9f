/*
 * Converts between named events and the JSON array that a Socket.IO event packet carries. A
 * received packet goes through eventOf(), which checks both packet types before parseEvent()
 * checks the array's shape. An outgoing event goes through makeEvent(), which wraps the array
 * built by eventPayload().
 */
#include "net/socket_io_event.h"

namespace wordsky::net {

std::optional<SocketIOEvent> parseEvent(const LazyJson& payload) {
    const std::size_t size = payload.arraySize();
    if (size == 0 || size > 2) return std::nullopt;
    const LazyJson first = payload.arrayElement(0);
    const auto name = first.stringView();
    if (!name) return std::nullopt;
    SocketIOEvent event{std::string(*name), std::nullopt};
    if (size == 2) {
        event.data = payload.arrayElement(1);
        // A null in second place is refused too: ["name"] is an event without data, ["name", null]
        // is no event.
        if (event.data.kind() != LazyJson::Kind::Object) return std::nullopt;
    }
    return event;
}

nlohmann::json eventPayload(std::string_view name, const std::optional<nlohmann::json>& data) {
    auto payload = nlohmann::json::array({std::string(name)});
    if (data) payload.push_back(*data);
    return payload;
}

Packet makeEvent(std::string_view name, const std::optional<nlohmann::json>& data, int id) {
    Packet packet;
    packet.socketPacketType = SocketPacketType::Event;
    packet.id = id;
    packet.json = eventPayload(name, data);
    return packet;
}

std::optional<SocketIOEvent> eventOf(const Packet& packet) {
    if (packet.enginePacketType != EnginePacketType::Message) return std::nullopt;
    if (packet.socketPacketType != SocketPacketType::Event) return std::nullopt;
    return parseEvent(packet.json);
}

}  // namespace wordsky::net
