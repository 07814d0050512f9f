#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "net/lazy_json.h"

namespace wordsky::net {

/// Engine.IO packet types, the first digit of every frame.
enum class EnginePacketType : int { Open = 0, Close = 1, Ping = 2, Pong = 3, Message = 4 };

/// Socket.IO packet types, the second digit of an Engine.IO message. Binary event and binary ack
/// (5, 6) are not supported: this game only sends text.
enum class SocketPacketType : int {
    Connect = 0,
    Disconnect = 1,
    Event = 2,
    Ack = 3,
    ConnectError = 4
};

/// One Engine.IO packet, and for messages the Socket.IO packet inside it.
///
/// Text form, which encode() writes and decode() reads:
///   engine digit
///   messages only: socket digit, then the namespace followed by "," when it is not "/",
///                  then the id when it is 0 or more
///   then the JSON payload, if any
/// So an event on the default namespace without an ack id reads `42["name",{...}]`, the same with
/// id 7 reads `427["name",{...}]`, and on namespace "/chat" `42/chat,7["name"]`.
struct Packet {
    EnginePacketType enginePacketType = EnginePacketType::Message;
    /// Meaningful only when enginePacketType is Message.
    SocketPacketType socketPacketType = SocketPacketType::Event;
    /// Namespace of a message; always begins with "/" and holds no ",".
    std::string nsp = "/";
    /// Acknowledgement id of a message, -1 when none.
    int id = -1;
    /// Payload. Messages carry an object or array (or nothing); the Open packet an object; Close,
    /// Ping and Pong nothing. A decoded payload is built into a tree when first read.
    LazyJson json;

    friend bool operator==(const Packet&, const Packet&) = default;
};

/// Thrown by encode() for a packet that has no text form (see encode()).
class CodecError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Writes the text form of `packet`. Throws CodecError when the namespace does not begin with "/"
/// or holds a ",", the id is below -1, a Close/Ping/Pong packet carries a payload, a message's
/// payload is neither an object nor an array, an Open payload is not an object, or a string in
/// the payload is not valid UTF-8.
std::string encode(const Packet& packet);

/// Reads one text frame. Returns nullopt, and writes one warning line to the log, when the frame
/// is over kMaxFrameBytes, not valid UTF-8, nested deeper than kMaxJsonDepth, or not the text form
/// described at Packet (unknown types, trailing data on Close/Ping/Pong, a message payload that is
/// not an object or array, an id that does not fit in an int, malformed JSON).
std::optional<Packet> decode(std::string_view frame);

/// Reads one text frame as decode() does but writes no log line: on failure `error` says why.
/// For a caller that keeps its own account of the frames it refuses (the server).
std::optional<Packet> decode(std::string_view frame, std::string& error);

/// Engine.IO Open packet with the handshake object (server side), e.g. {"sid": "...", ...}.
Packet makeOpenPacket(nlohmann::json handshake);
/// Engine.IO Close packet, text "1".
Packet makeClosePacket();
/// Engine.IO Ping packet, text "2".
Packet makePingPacket();
/// Engine.IO Pong packet, text "3".
Packet makePongPacket();
/// Socket.IO connect on the default namespace: "40", or "40{...}" with the server's answer object.
Packet makeConnectPacket(std::optional<nlohmann::json> answer = std::nullopt);
/// Socket.IO disconnect on the default namespace, text "41".
Packet makeDisconnectPacket();
/// Socket.IO ack on the default namespace for request `id` (>= 0) with the answer array.
Packet makeAckPacket(int id, nlohmann::json answers);

}  // namespace wordsky::net
