/*
 * Pins the packet codec in both directions: encode must give the exact text for a packet, and
 * decode must give the same packet back for that text. One table of text and packet pairs drives
 * both checks, so the two functions cannot drift apart. Further tables hold frames that decode
 * must answer with an empty optional and packets for which encode must throw CodecError. The limit
 * tests probe nesting depth and frame size at the last accepted value and one past it.
 */
#include "net/packet.h"

#include <gtest/gtest.h>

#include <string>

#include "net/json_limits.h"
#include "net/socket_io_event.h"

namespace wordsky::net {
namespace {

using nlohmann::json;

struct TextForm {
    const char* text;
    Packet packet;
};

// Sets the fields directly and checks nothing, so it can also build packets that encode must
// refuse. An id of -1 means no id, while 0 is a real one and is written, as in 420["first"].
Packet message(SocketPacketType type, std::string nsp, int id, std::optional<json> payload) {
    Packet p;
    p.socketPacketType = type;
    p.nsp = std::move(nsp);
    p.id = id;
    p.json = std::move(payload);
    return p;
}

// GoogleTest finds this through argument-dependent lookup and shows the frame text in its output
// instead of the bytes of the struct.
void PrintTo(const TextForm& form, std::ostream* os) {
    *os << form.text;
}

class PacketTextForm : public ::testing::TestWithParam<TextForm> {};

TEST_P(PacketTextForm, EncodesToTheTextForm) {
    EXPECT_EQ(encode(GetParam().packet), GetParam().text);
}

TEST_P(PacketTextForm, DecodesFromTheTextForm) {
    const auto decoded = decode(GetParam().text);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, GetParam().packet);
}

// Digits read from left to right: 4312[...] is a message (4) of type ack (3) with id 12. A
// namespace other than "/" follows the type and ends with a comma, so 42/chat,5["hi"] has id 5.
// nlohmann::json sorts object keys, so the open packet is written with pingInterval first although
// sid is given first here.
INSTANTIATE_TEST_SUITE_P(
    EveryPacketType, PacketTextForm,
    ::testing::Values(
        TextForm{R"(0{"pingInterval":25000,"sid":"abc"})",
                 makeOpenPacket(json{{"sid", "abc"}, {"pingInterval", 25000}})},
        TextForm{"1", makeClosePacket()}, TextForm{"2", makePingPacket()},
        TextForm{"3", makePongPacket()}, TextForm{"40", makeConnectPacket()},
        TextForm{R"(40{"sid":"x1"})", makeConnectPacket(json{{"sid", "x1"}})},
        TextForm{"41", makeDisconnectPacket()},
        TextForm{R"(42["login",{"id":"7"}])", makeEvent("login", json{{"id", "7"}})},
        TextForm{R"(42["getTPandRuby"])", makeEvent("getTPandRuby")},
        TextForm{R"(4212["ping",{}])", makeEvent("ping", json::object(), 12)},
        TextForm{R"(420["first"])", makeEvent("first", std::nullopt, 0)},
        TextForm{R"(4312[{"ok":true}])", makeAckPacket(12, json::array({{{"ok", true}}}))},
        TextForm{R"(42/chat,["hi"])",
                 message(SocketPacketType::Event, "/chat", -1, json::array({"hi"}))},
        TextForm{R"(42/chat,5["hi"])",
                 message(SocketPacketType::Event, "/chat", 5, json::array({"hi"}))},
        TextForm{"41/chat,", message(SocketPacketType::Disconnect, "/chat", -1, std::nullopt)},
        TextForm{R"(44{"message":"no"})",
                 message(SocketPacketType::ConnectError, "/", -1, json{{"message", "no"}})},
        TextForm{R"(42["söz",{"kelime":"ağaç"}])", makeEvent("söz", json{{"kelime", "ağaç"}})}));

// The comma may be missing when nothing follows the namespace. encode writes it, as "41/chat," in
// the table shows, so this form can be tested through decode alone.
TEST(PacketDecode, ReadsANamespaceThatEndsTheFrame) {
    const auto decoded = decode("41/chat");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->nsp, "/chat");
    EXPECT_EQ(decoded->socketPacketType, SocketPacketType::Disconnect);
}

// The id starts after "43" and is the largest 32-bit int. One more, 2147483648, is among the
// rejected frames, so an overflow must be noticed and not wrap.
TEST(PacketDecode, ReadsTheLargestIntId) {
    const auto decoded = decode("432147483647[]");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->id, 2147483647);
}

class PacketDecodeRejects : public ::testing::TestWithParam<std::string> {};

TEST_P(PacketDecodeRejects, TheFrame) {
    EXPECT_FALSE(decode(GetParam()).has_value()) << GetParam();
}

// Bytes after a complete packet make the frame malformed, as in "2probe". An open payload must be
// an object, and a message payload may not be a bare string or boolean. The std::string entries
// have the shape of an event, but their bytes are not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    MalformedFrames, PacketDecodeRejects,
    ::testing::Values("", "5", "6", "x", "4", "45[]", "46[]", "4x", "2probe", "1junk", "3 ",
                      R"(0["not","object"])", "0{", R"(42["a",)", R"(42"text")", "42true",
                      "432147483648[]", "4299999999999[]", "42[\"a\"]trailing",
                      std::string("42[\"\xC3\x28\"]"), std::string("42[\"\xED\xA0\x80\"]"),
                      std::string("42[\"\xC0\xAF\"]"), std::string("42[\"\xF4\x90\x80\x80\"]"),
                      std::string("42[\"ab\xE2\x82\"]")));

// The outermost bracket counts as level one: nested(2) gives 42[[]].
std::string nested(int depth) {
    return "42" + std::string(depth, '[') + std::string(depth, ']');
}

TEST(PacketDecodeLimits, AcceptsNestingOf64AndRejects65) {
    EXPECT_TRUE(decode(nested(kMaxJsonDepth)).has_value());
    EXPECT_FALSE(decode(nested(kMaxJsonDepth + 1)).has_value());
}

// The frame has 800002 bytes, which is under 1 MiB, so it must be refused for its depth and not
// for its size.
TEST(PacketDecodeLimits, RejectsHostileDepthWithoutExhaustingTheStack) {
    EXPECT_FALSE(decode(nested(400000)).has_value());
}

// The 200 brackets exceed the depth limit but stand inside a string. The escaped quote after them
// must not end that string, or the bracket behind it would count as nesting.
TEST(PacketDecodeLimits, CountsOnlyBracketsOutsideStrings) {
    const std::string brackets(200, '[');
    const auto decoded = decode(R"(42["a",{"t":")" + brackets + R"(\"["}])");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ((*decoded->json)[1]["t"], brackets + "\"[");
}

// The head takes 15 bytes and the tail 3, so frameBytes must be at least 18; below that the
// unsigned subtraction would wrap.
std::string eventOfSize(std::size_t frameBytes) {
    const std::string head = R"(42["big",{"t":")";
    const std::string tail = R"("}])";
    return head + std::string(frameBytes - head.size() - tail.size(), 'a') + tail;
}

TEST(PacketDecodeLimits, AcceptsAFrameOfExactly1MiBAndRejectsOneByteMore) {
    EXPECT_TRUE(decode(eventOfSize(kMaxFrameBytes)).has_value());
    EXPECT_FALSE(decode(eventOfSize(kMaxFrameBytes + 1)).has_value());
}

struct BadPacket {
    const char* why;
    Packet packet;
};

void PrintTo(const BadPacket& bad, std::ostream* os) {
    *os << bad.why;
}

class PacketEncodeRejects : public ::testing::TestWithParam<BadPacket> {};

TEST_P(PacketEncodeRejects, WithACodecError) {
    EXPECT_THROW(encode(GetParam().packet), CodecError) << GetParam().why;
}

Packet withPayload(Packet p, std::optional<json> payload) {
    p.json = std::move(payload);
    return p;
}

// These packets would be unreadable or misread as text. Id 3 with the scalar payload 5 would give
// 4235, which reads as id 35, and the namespace "/a,b" would end at its comma.
INSTANTIATE_TEST_SUITE_P(
    PacketsWithoutATextForm, PacketEncodeRejects,
    ::testing::Values(
        BadPacket{"empty namespace", message(SocketPacketType::Event, "", -1, json::array({"a"}))},
        BadPacket{"namespace without slash",
                  message(SocketPacketType::Event, "chat", -1, json::array({"a"}))},
        BadPacket{"namespace with comma",
                  message(SocketPacketType::Event, "/a,b", -1, json::array({"a"}))},
        BadPacket{"id below -1", message(SocketPacketType::Event, "/", -2, json::array({"a"}))},
        BadPacket{"scalar message payload", message(SocketPacketType::Event, "/", 3, json(5))},
        BadPacket{"string message payload", message(SocketPacketType::Event, "/", -1, json("x"))},
        BadPacket{"ping with payload", withPayload(makePingPacket(), json::object())},
        BadPacket{"close with payload", withPayload(makeClosePacket(), json::array())},
        BadPacket{"open with array", withPayload(makeOpenPacket({}), json::array())},
        BadPacket{"invalid UTF-8 string", makeEvent("\xC3\x28")}));

TEST(PacketRoundTrip, EventsWithEveryJsonKindSurvive) {
    // The outer list becomes an object because each element is a pair that starts with a string;
    // the list under "a" becomes an array.
    const json data = {
        {"s", "a \"quoted\" \\ text\n"}, {"i", -42}, {"f", 1.5}, {"b", false}, {"n", nullptr},
        {"a", {1, "two", {{"x", 3}}}}};
    for (const int id : {-1, 0, 9, 123456}) {
        const auto packet = makeEvent("duel", data, id);
        const auto decoded = decode(encode(packet));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, packet);
    }
}

}  // namespace
}  // namespace wordsky::net
