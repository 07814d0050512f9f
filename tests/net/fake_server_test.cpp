/*
 * Drives the fake server through the client transport it hands out and checks both ends: what the
 * client was told and what the server recorded. The fixture hooks a log to the transport before
 * anything connects, so the tests can compare one ordered list of notes with the server's own
 * records. Several tests clear the log after connecting, which keeps the open notes out of what
 * they compare. The raw frames are Engine.IO and Socket.IO texts: 42 starts an event, 2 is a ping
 * and 3 its pong.
 */
#include "harness/fake_server.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "net/json_limits.h"
#include "net/socket_io_event.h"

namespace wordsky::harness {
namespace {

using nlohmann::json;

constexpr const char* kUrl = "ws://127.0.0.1:4567/socket.io/?EIO=4&transport=websocket";

/// What a client saw on its transport, in order.
struct ClientLog {
    // A message keeps its text and a close its code, but an error loses its text, so no test
    // depends on how an error is worded.
    std::vector<std::string> notes;

    // The handlers capture this, so the log must stay at its address for as long as one of them
    // can run.
    net::TransportHandlers handlers() {
        net::TransportHandlers h;
        h.onOpen = [this] { notes.push_back("open"); };
        h.onMessage = [this](const std::string& text) { notes.push_back("message " + text); };
        h.onClose = [this](const net::CloseInfo& info) {
            notes.push_back("close " + std::to_string(info.code));
        };
        h.onError = [this](const std::string&) { notes.push_back("error"); };
        return h;
    }
};

class FakeServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        client = server.takeClientTransport();
        client->setHandlers(log.handlers());
    }

    // Members are destroyed in reverse order: the client goes first, then the server, and the log
    // the handlers write to goes last.
    ClientLog log;
    FakeServer server;
    std::unique_ptr<net::WebSocketTransport> client;
};

TEST_F(FakeServerTest, GreetsEachConnectionWithAnOpenPacketAfterTheOpenNotification) {
    ASSERT_TRUE(client->connect(kUrl));
    // Nothing waits between connect and this line, so both notes have to be there by the time
    // connect returns.
    ASSERT_EQ(log.notes.size(), 2u);
    EXPECT_EQ(log.notes[0], "open");
    const auto open = net::decode(log.notes[1].substr(std::string("message ").size()));
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->enginePacketType, net::EnginePacketType::Open);
    EXPECT_EQ((*open->json)["sid"], server.sid());
    EXPECT_EQ(server.lastUrl(), kUrl);
}

TEST_F(FakeServerTest, RecordsEmittedEventsInOrderWithDataAndAckIds) {
    ASSERT_TRUE(client->connect(kUrl));
    client->send(net::encode(net::makeEvent("login", json{{"id", "5"}})));
    client->send(net::encode(net::makeEvent("getTPandRuby")));
    // The array is never closed, so no event can be read from it. It still counts among the four
    // frames but is absent from the three names.
    client->send("42[\"broken\",");
    client->send(net::encode(net::makeEvent("withAck", json::object(), 3)));

    EXPECT_EQ(server.emittedNames(),
              (std::vector<std::string>{"login", "getTPandRuby", "withAck"}));
    EXPECT_EQ(server.lastEmitted("login")->data, (json{{"id", "5"}}));
    // An event made without data has none at all, which is not the same as an empty object.
    EXPECT_FALSE(server.lastEmitted("getTPandRuby")->data.has_value());
    EXPECT_EQ(server.lastEmitted("withAck")->ackId, 3);
    EXPECT_EQ(server.frames().size(), 4u);
    EXPECT_FALSE(server.lastEmitted("missing").has_value());
}

TEST_F(FakeServerTest, AnswersPingsUnlessToldNotTo) {
    ASSERT_TRUE(client->connect(kUrl));
    log.notes.clear();
    client->send("2");
    EXPECT_EQ(log.notes, (std::vector<std::string>{"message 3"}));
    server.setAnswerPings(false);
    // The second ping is counted but not answered: two pings received, still one note in the log.
    client->send("2");
    EXPECT_EQ(log.notes.size(), 1u);
    EXPECT_EQ(server.pingsReceived(), 2);
}

TEST_F(FakeServerTest, PushesEventsAndScriptedReplies) {
    // The reply is scripted before connecting and goes out in answer to the client's event, so it
    // lands in the log ahead of go3.
    server.onEvent("getTPandRuby", [](FakeServer& s, const EmittedEvent&) {
        s.push("myTPandRuby", json{{"tp", "120"}, {"ruby", "4"}});
    });
    ASSERT_TRUE(client->connect(kUrl));
    log.notes.clear();
    client->send(net::encode(net::makeEvent("getTPandRuby")));
    ASSERT_TRUE(server.push("go3"));
    // nlohmann::json keeps object keys sorted, so ruby comes before tp although the handler wrote
    // them the other way round.
    EXPECT_EQ(log.notes,
              (std::vector<std::string>{R"(message 42["myTPandRuby",{"ruby":"4","tp":"120"}])",
                                        R"(message 42["go3"])"}));
}

TEST_F(FakeServerTest, DropRefusesReconnectsUntilRestored) {
    ASSERT_TRUE(client->connect(kUrl));
    log.notes.clear();
    server.dropConnection();
    // 1006 is the WebSocket code for a connection that ended without a close frame.
    EXPECT_EQ(log.notes, (std::vector<std::string>{"error", "close 1006"}));
    EXPECT_FALSE(client->isOpen());
    EXPECT_FALSE(server.push("go"));

    // The refused attempt is not counted: after the restore the count is 2 and the session is
    // number 2, not 3.
    EXPECT_FALSE(client->connect(kUrl));
    server.restoreConnection();
    EXPECT_TRUE(client->connect(kUrl));
    EXPECT_EQ(server.connectionCount(), 2);
    EXPECT_EQ(server.sid(), "fake-sid-2");
}

TEST_F(FakeServerTest, ClientCloseReachesTheServerAndCloseFramesEndTheConnection) {
    ASSERT_TRUE(client->connect(kUrl));
    // 41 is a Socket.IO disconnect and 1 an Engine.IO close. After both the server has counted one
    // disconnect, and the client ends on 1000, the normal closure.
    client->send("41");
    client->send("1");
    EXPECT_EQ(server.disconnectsReceived(), 1);
    EXPECT_FALSE(server.isClientConnected());
    EXPECT_EQ(log.notes.back(), "close 1000");
}

TEST_F(FakeServerTest, AnswersANamespaceConnect) {
    ASSERT_TRUE(client->connect(kUrl));
    client->send("40");
    const auto answer = net::decode(log.notes.back().substr(std::string("message ").size()));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->socketPacketType, net::SocketPacketType::Connect);
    EXPECT_EQ((*answer->json)["sid"], server.sid());
}

TEST_F(FakeServerTest, MalformedAddressFailsLikeTheRealTransport) {
    EXPECT_FALSE(client->connect("not a url"));
    // A bad address gives an error note without a close, since no connection was ever open.
    EXPECT_EQ(log.notes, (std::vector<std::string>{"error"}));
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(FakeServerTest, OversizedFramesStayOut) {
    ASSERT_TRUE(client->connect(kUrl));
    // One byte over the limit is enough to be refused in either direction, and a refused frame is
    // not recorded.
    EXPECT_FALSE(client->send(std::string(net::kMaxFrameBytes + 1, 'x')));
    EXPECT_FALSE(server.sendFrame(std::string(net::kMaxFrameBytes + 1, 'x')));
    EXPECT_TRUE(server.frames().empty());
}

TEST_F(FakeServerTest, EventsFromManyThreadsAreAllRecorded) {
    ASSERT_TRUE(client->connect(kUrl));
    std::vector<std::thread> senders;
    // Four threads send 50 events each through the same client, hence the 200 awaited below. One
    // lost update under concurrent sends would leave the count short.
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([this] {
            for (int i = 0; i < 50; ++i) client->send(net::encode(net::makeEvent("tick")));
        });
    }
    for (auto& sender : senders) sender.join();
    EXPECT_TRUE(server.waitForEmitted("tick", 200, std::chrono::seconds(5)));
}

}  // namespace
}  // namespace wordsky::harness
