/*
 * Checks the step from JSON to a named event: parseEvent judges a payload by its shape, and
 * eventOf does so for a whole packet, where the packet type counts too.
 */
#include "net/socket_io_event.h"

#include <gtest/gtest.h>

namespace wordsky::net {
namespace {

using nlohmann::json;

TEST(ParseEvent, ReadsNameAlone) {
    const auto event = parseEvent(json::array({"go3"}));
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->name, "go3");
    EXPECT_FALSE(event->data.has_value());
}

TEST(ParseEvent, ReadsNameAndObject) {
    const auto event = parseEvent(json::array({"myTPandRuby", {{"tp", 10}, {"ruby", "3"}}}));
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->name, "myTPandRuby");
    EXPECT_EQ(event->data, (json{{"tp", 10}, {"ruby", "3"}}));
}

class ParseEventRejects : public ::testing::TestWithParam<const char*> {};

TEST_P(ParseEventRejects, ThePayload) {
    EXPECT_FALSE(parseEvent(json::parse(GetParam())).has_value());
}

// An event is an array of a string name and at most one further element, which must be an object.
// Even null is refused as data: leaving it out is the way to send none.
INSTANTIATE_TEST_SUITE_P(NotAnEvent, ParseEventRejects,
                         ::testing::Values("[]", R"(["a",{},{}])", "[1]", "[null]", R"([["a"]])",
                                           R"(["a",[1,2]])", R"(["a","plain"])", R"(["a",5])",
                                           R"(["a",null])", R"({"name":"a"})", R"("a")"));

TEST(EventOf, FindsTheEventOfAnEventMessageOnly) {
    EXPECT_EQ(eventOf(makeEvent("a", json{{"k", "v"}})), (SocketIOEvent{"a", json{{"k", "v"}}}));
    // The payload of this ack has the shape of an event, so the packet type alone must rule it
    // out.
    EXPECT_FALSE(eventOf(makeAckPacket(1, json::array({"a"}))).has_value());
    EXPECT_FALSE(eventOf(makePingPacket()).has_value());
    Packet withoutPayload = makeEvent("a");
    withoutPayload.json.reset();
    EXPECT_FALSE(eventOf(withoutPayload).has_value());
}

// decode accepts any array as the payload of an event packet. The stricter rule that data must be
// an object applies first in eventOf, so a packet that decodes may still hold no event.
TEST(EventOf, RejectsADecodedEventWhoseDataIsNotAnObject) {
    const auto packet = decode(R"(42["start",[1,2,3]])");
    ASSERT_TRUE(packet.has_value());
    EXPECT_FALSE(eventOf(*packet).has_value());
}

}  // namespace
}  // namespace wordsky::net
