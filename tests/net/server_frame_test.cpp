/*
 * Checks how readServerFrame sorts server text into kinds, what each kind carries, and which texts
 * give an empty result.
 */
#include "net/server_frame.h"

#include <gtest/gtest.h>

namespace wordsky::net {
namespace {

using Kind = ServerFrame::Kind;

TEST(ServerFrame, ReadsEachKindAClientActsOn) {
    struct Case {
        const char* text;
        Kind kind;
    };
    // The last text is a valid packet, but its data is a string and not an object, so it is
    // reported as Refused instead of being dropped.
    const Case cases[] = {
        {R"(0{"sid":"abc","pingInterval":25000})", Kind::Open},
        {"1", Kind::Close},
        {"2", Kind::Ping},
        {"3", Kind::Pong},
        {R"(42["gameStart",{"rakipID":"7"}])", Kind::Event},
        {R"(431[{"ok":true}])", Kind::Ack},
        {R"(42["name","text"])", Kind::Refused},
    };
    for (const auto& c : cases) {
        const auto frame = readServerFrame(c.text);
        ASSERT_TRUE(frame) << c.text;
        EXPECT_EQ(frame->kind, c.kind) << c.text;
    }
}

TEST(ServerFrame, KeepsWhatEachKindCarries) {
    EXPECT_EQ(readServerFrame(R"(0{"sid":"abc"})")->sid, "abc");
    // A sid that is not a string reads as empty; the frame itself must still be returned.
    EXPECT_EQ(readServerFrame(R"(0{"sid":5})")->sid, "");
    const auto event = readServerFrame(R"(42["gameStart",{"rakipID":"7"}])");
    EXPECT_EQ(event->event.name, "gameStart");
    EXPECT_EQ(event->event.data->at("rakipID"), "7");
    EXPECT_EQ(readServerFrame(R"(431[{"ok":true}])")->packet.id, 1);
}

TEST(ServerFrame, SaysNothingOfFramesAClientIgnoresOrCannotRead) {
    // "40" and "41" are well-formed packets that a client need not act on, while the others cannot
    // be read.
    for (const char* text : {"40", "41", "4", "9", "42[", ""}) {
        EXPECT_FALSE(readServerFrame(text)) << text;
    }
}

}  // namespace
}  // namespace wordsky::net
