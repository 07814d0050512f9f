/*
 * Sorts a decoded frame first by engine type and then, for messages, by socket type, into what a
 * client session acts on. decode() has already checked the form, so only the meaning is judged
 * here.
 */
#include "net/server_frame.h"

namespace wordsky::net {

std::optional<ServerFrame> readServerFrame(std::string_view text) {
    auto packet = decode(text);
    if (!packet) return std::nullopt;
    ServerFrame frame;
    switch (packet->enginePacketType) {
        case EnginePacketType::Open:
            frame.kind = ServerFrame::Kind::Open;
            if (packet->json && packet->json->is_object()) {
                const auto it = packet->json->find("sid");
                // A missing sid, or one that is not a string, leaves `sid` empty; the frame still
                // counts as Open.
                if (it != packet->json->end() && it->is_string())
                    frame.sid = it->get<std::string>();
            }
            return frame;
        case EnginePacketType::Close:
            frame.kind = ServerFrame::Kind::Close;
            return frame;
        case EnginePacketType::Ping:
            frame.kind = ServerFrame::Kind::Ping;
            return frame;
        case EnginePacketType::Pong:
            frame.kind = ServerFrame::Kind::Pong;
            return frame;
        case EnginePacketType::Message:
            break;
    }
    // Tested before the socket type, so an ack without an answer array is dropped too.
    if (!packet->json) return std::nullopt;
    if (packet->socketPacketType == SocketPacketType::Ack) {
        frame.kind = ServerFrame::Kind::Ack;
        frame.packet = std::move(*packet);
        return frame;
    }
    if (packet->socketPacketType != SocketPacketType::Event) return std::nullopt;
    auto event = eventOf(*packet);
    // `kind` still has its default, which lets the caller tell a badly shaped event from a frame
    // to ignore.
    if (!event) return frame;  // Refused
    frame.kind = ServerFrame::Kind::Event;
    frame.event = std::move(*event);
    return frame;
}

}  // namespace wordsky::net
