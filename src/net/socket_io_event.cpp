#include "net/socket_io_event.h"

namespace wordsky::net {

std::optional<SocketIOEvent> parseEvent(const nlohmann::json& payload) {
    if (!payload.is_array() || payload.empty() || payload.size() > 2) return std::nullopt;
    if (!payload[0].is_string()) return std::nullopt;
    SocketIOEvent event{payload[0].get<std::string>(), std::nullopt};
    if (payload.size() == 2) {
        if (!payload[1].is_object()) return std::nullopt;
        event.data = payload[1];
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
    if (packet.socketPacketType != SocketPacketType::Event || !packet.json) return std::nullopt;
    return parseEvent(*packet.json);
}

}  // namespace wordsky::net
