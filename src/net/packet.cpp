/*
 * Writes packets as text frames and reads them back. encode() chooses a form by engine type and
 * throws CodecError for a packet that has none, while decode() reports bad text through its return
 * value. Decoding passes one Reader through decodeFrame() and, for messages, decodeMessage(): each
 * step cuts what it has read off the front of `rest`, so the order of the steps is the order of
 * the text, and what remains at the end is the JSON payload. The make functions only fill in
 * fields and leave the checks to encode().
 */
#include "net/packet.h"

#include <spdlog/spdlog.h>

#include <charconv>

#include "net/json_limits.h"

namespace wordsky::net {

namespace {

bool isStructured(const nlohmann::json& value) {
    return value.is_object() || value.is_array();
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The strict handler makes dump() throw on invalid UTF-8 in a string; the error is rethrown as
// CodecError so that callers of encode() have one type to catch.
std::string dumpStrict(const nlohmann::json& value) {
    try {
        return value.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error& e) {
        throw CodecError(std::string("payload cannot be written: ") + e.what());
    }
}

// The comma ends the namespace in the text, so "/a,b" would be read back as namespace "/a" with
// "b" at the start of the payload.
void checkNamespace(const std::string& nsp) {
    if (nsp.empty() || nsp.front() != '/') throw CodecError("namespace must begin with /");
    if (nsp.find(',') != std::string::npos) throw CodecError("namespace must not contain ,");
}

std::string encodeMessage(const Packet& packet) {
    checkNamespace(packet.nsp);
    if (packet.id < -1) throw CodecError("ack id below -1");
    // A bare number would run into the id: payload 7 without an id would give `427`, which
    // decodeMessage() reads as id 7 and no payload.
    if (packet.json && !isStructured(*packet.json)) {
        throw CodecError("message payload must be an object or an array");
    }
    std::string out = "4";
    out += static_cast<char>('0' + static_cast<int>(packet.socketPacketType));
    if (packet.nsp != "/") out += packet.nsp + ",";
    // Id 0 is a real id and is written, as in `430[]`; only -1 leaves the digits out.
    if (packet.id >= 0) out += std::to_string(packet.id);
    if (packet.json) out += dumpStrict(*packet.json);
    return out;
}

/// Why a frame could not be read; empty while reading succeeds.
struct Reader {
    // The part not yet read. It is a view, so the frame's text must outlive the Reader.
    std::string_view rest;
    std::string error;

    // Returns an empty packet so that a caller can record the reason and leave in one statement.
    std::optional<Packet> fail(std::string reason) {
        error = std::move(reason);
        return std::nullopt;
    }
};

// Expects the engine digit to be gone already. From `2/chat,7["name"]` it takes the type 2, the
// namespace "/chat" and the id 7, which leaves `["name"]` for the parser.
std::optional<Packet> decodeMessage(Reader& in) {
    if (in.rest.empty() || in.rest.front() < '0' || in.rest.front() > '4') {
        return in.fail("unknown socket packet type");
    }
    Packet packet;
    packet.socketPacketType = static_cast<SocketPacketType>(in.rest.front() - '0');
    in.rest.remove_prefix(1);

    if (!in.rest.empty() && in.rest.front() == '/') {
        // Without a comma the whole rest is the namespace: `40/chat` connects to "/chat" with no
        // payload.
        const auto comma = in.rest.find(',');
        packet.nsp = std::string(in.rest.substr(0, comma));
        in.rest.remove_prefix(comma == std::string_view::npos ? in.rest.size() : comma + 1);
    }

    std::size_t digits = 0;
    while (digits < in.rest.size() && isDigit(in.rest[digits])) ++digits;
    if (digits > 0) {
        // from_chars reports a value that does not fit an int, such as 2147483648, instead of
        // wrapping it. With no digits this is skipped and the id keeps its default of -1.
        const auto [end, ec] = std::from_chars(in.rest.data(), in.rest.data() + digits, packet.id);
        if (ec != std::errc() || end != in.rest.data() + digits)
            return in.fail("ack id out of range");
        in.rest.remove_prefix(digits);
    }

    if (in.rest.empty()) return packet;
    std::string why;
    auto json = parseJsonBoundedLazily(in.rest, &why);
    if (!json) return in.fail(why);
    // kind() answers from the parsed text, so this check does not build the tree.
    if (json->kind() != LazyJson::Kind::Object && json->kind() != LazyJson::Kind::Array) {
        return in.fail("message payload is neither an object nor an array");
    }
    packet.json = std::move(*json);
    return packet;
}

std::optional<Packet> decodeFrame(Reader& in) {
    if (in.rest.size() > kMaxFrameBytes) return in.fail("frame larger than 1 MiB");
    // The whole frame is checked here because the namespace is copied out without passing through
    // the JSON parser.
    if (!isValidUtf8(in.rest)) return in.fail("invalid UTF-8");
    if (in.rest.empty() || in.rest.front() < '0' || in.rest.front() > '4') {
        return in.fail("unknown engine packet type");
    }
    const auto type = static_cast<EnginePacketType>(in.rest.front() - '0');
    in.rest.remove_prefix(1);

    if (type == EnginePacketType::Message) {
        auto packet = decodeMessage(in);
        if (packet) packet->enginePacketType = type;
        return packet;
    }
    Packet packet;
    packet.enginePacketType = type;
    // A bare "0" is accepted as an Open packet without a handshake; readers of the payload must
    // allow for that.
    if (in.rest.empty()) return packet;
    if (type != EnginePacketType::Open) return in.fail("unexpected data after close/ping/pong");
    std::string why;
    auto json = parseJsonBoundedLazily(in.rest, &why);
    if (!json) return in.fail(why);
    if (json->kind() != LazyJson::Kind::Object) return in.fail("open payload is not an object");
    packet.json = std::move(*json);
    return packet;
}

}  // namespace

std::string encode(const Packet& packet) {
    switch (packet.enginePacketType) {
        case EnginePacketType::Message:
            return encodeMessage(packet);
        case EnginePacketType::Open:
            if (packet.json && !packet.json->is_object()) {
                throw CodecError("open payload must be an object");
            }
            return packet.json ? "0" + dumpStrict(*packet.json) : "0";
        case EnginePacketType::Close:
        case EnginePacketType::Ping:
        case EnginePacketType::Pong:
            if (packet.json) throw CodecError("close, ping and pong packets carry no payload");
            return std::string(1,
                               static_cast<char>('0' + static_cast<int>(packet.enginePacketType)));
    }
    // Reached only when the enum holds a number outside its enumerators, for example after a cast.
    throw CodecError("unknown engine packet type");
}

std::optional<Packet> decode(std::string_view frame) {
    std::string error;
    auto packet = decode(frame, error);
    if (!packet)
        spdlog::warn("net: dropped undecodable frame of {} bytes: {}", frame.size(), error);
    return packet;
}

// `error` is written only on failure; after a success it still holds whatever the caller had in
// it.
std::optional<Packet> decode(std::string_view frame, std::string& error) {
    Reader in{frame, {}};
    auto packet = decodeFrame(in);
    if (!packet) error = std::move(in.error);
    return packet;
}

Packet makeOpenPacket(nlohmann::json handshake) {
    Packet packet;
    packet.enginePacketType = EnginePacketType::Open;
    packet.json = std::move(handshake);
    return packet;
}

namespace {
Packet enginePacket(EnginePacketType type) {
    Packet packet;
    packet.enginePacketType = type;
    return packet;
}
}  // namespace

Packet makeClosePacket() {
    return enginePacket(EnginePacketType::Close);
}
Packet makePingPacket() {
    return enginePacket(EnginePacketType::Ping);
}
Packet makePongPacket() {
    return enginePacket(EnginePacketType::Pong);
}

// An empty answer becomes a payload without a value, which encode() leaves out.
Packet makeConnectPacket(std::optional<nlohmann::json> answer) {
    Packet packet;
    packet.socketPacketType = SocketPacketType::Connect;
    packet.json = std::move(answer);
    return packet;
}

Packet makeDisconnectPacket() {
    Packet packet;
    packet.socketPacketType = SocketPacketType::Disconnect;
    return packet;
}

Packet makeAckPacket(int id, nlohmann::json answers) {
    Packet packet;
    packet.socketPacketType = SocketPacketType::Ack;
    packet.id = id;
    packet.json = std::move(answers);
    return packet;
}

}  // namespace wordsky::net
