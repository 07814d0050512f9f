/*
 * Checks the Socket.IO session component from connect to quit, mostly against an in-memory server.
 * A typical test registers handlers, connects with startConnected, lets the server push frames,
 * and then runs frames until the handlers have been called, since events are dispatched from the
 * frame loop. sync() runs frames until what was sent before it has been handled, which is what
 * makes checks that something did not happen meaningful; it depends on a marker handler in the
 * same registry. Tests of the registry, the template settings and the backoff need no server.
 */
#include "core/socket_io_component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/scene_names.h"
#include "core/socket_io_backoff.h"
#include "net/json_limits.h"
#include "net/value_text.h"
#include "socket_io_test_support.h"

namespace wordsky::core::test {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

/// Records the names of the events its handlers received.
struct Recorder {
    // Kept in call order, so tests can compare the order of events as well as their number.
    std::vector<std::string> seen;
    // The handler points back to this recorder, which must stay in place as long as the handler
    // can run. The label is copied, so a temporary string is fine.
    SocketIOHandler as(std::string label) {
        return [this, label](const net::SocketIOEvent&) { seen.push_back(label); };
    }
};

TEST(SocketIOSessionTest, OpenIsRaisedTwicePerConnectionAndStoresTheSessionId) {
    FakeSession s;
    s.session().loadScene("Splash");
    int opens = 0;
    s.socket().On("open", [&](const net::SocketIOEvent& e) {
        EXPECT_FALSE(e.data.has_value());
        ++opens;
    });
    ASSERT_TRUE(s.startConnected());
    // One "open" comes from the socket and one from the server's open packet, so a connection is
    // complete only at the second.
    ASSERT_TRUE(s.frameUntil([&] { return opens >= 2; }));
    EXPECT_EQ(s.socket().sid(), s.server().sid());

    s.server().closeConnection();
    ASSERT_TRUE(s.frameUntil([&] { return s.server().connectionCount() == 2 && opens >= 4; }));
    // Lets a surplus "open" arrive before the exact count is checked: two connections with two
    // each make 4.
    ASSERT_TRUE(s.sync());
    EXPECT_EQ(opens, 4);
    // The second connection has its own session id, which must have replaced the first.
    EXPECT_EQ(s.socket().sid(), s.server().sid());
}

TEST(SocketIOSessionTest, ConnectAndDisconnectFollowThePerFrameCheck) {
    FakeSession s;
    s.session().loadScene("Splash");
    Recorder r;
    for (const char* name : {"connect", "disconnect", "close", "error"})
        s.socket().On(name, r.as(name));
    ASSERT_TRUE(s.startConnected());
    EXPECT_EQ(r.seen, (std::vector<std::string>{"connect"}));
    // Gives the index of the first entry with this name, or the size of the list when it is
    // absent, so a value below the size means the event was seen.
    const auto position = [&](const std::string& name) {
        return std::find(r.seen.begin(), r.seen.end(), name) - r.seen.begin();
    };
    // Taken before the drop, to show that "connect" was the only event up to then.
    const auto size = static_cast<std::ptrdiff_t>(r.seen.size());
    s.server().dropConnection();
    ASSERT_TRUE(s.frameUntil([&] {
        return position("close") < static_cast<std::ptrdiff_t>(r.seen.size()) &&
               position("disconnect") < static_cast<std::ptrdiff_t>(r.seen.size());
    }));
    // A network loss: the WebSocket reports an error, then the close; the frame check sees the
    // socket closed on its own, in the same frame or earlier.
    EXPECT_EQ(size, 1);
    // Only error before close is fixed; "disconnect" comes from the frame check and may fall on
    // either side of them.
    EXPECT_LT(position("error"), position("close"));
    EXPECT_FALSE(s.socket().IsConnected());
    s.server().restoreConnection();
    ASSERT_TRUE(s.frameUntil([&] { return s.socket().IsConnected(); }));
    // Only the last entry is compared, because the number of entries before it depends on how the
    // reconnect went.
    EXPECT_EQ(r.seen.back(), "connect");
}

TEST(SocketIOSessionTest, AnEventWithoutHandlerIsDroppedNotKept) {
    FakeSession s;
    ASSERT_TRUE(s.startConnected());
    std::vector<std::string> seen;
    s.server().push("gameStart", json{{"rakipID", "7"}});
    // The first event must be dispatched before the handler is registered, otherwise the handler
    // would rightly receive it.
    ASSERT_TRUE(s.sync());
    s.socket().On("gameStart",
                  [&](const net::SocketIOEvent& e) { seen.push_back(e.data->dump()); });
    // A kept event would have a chance to be delivered here.
    s.frame();
    EXPECT_TRUE(seen.empty());
    s.server().push("gameStart", json{{"rakipID", "8"}});
    ASSERT_TRUE(s.sync());
    EXPECT_EQ(seen, (std::vector<std::string>{R"({"rakipID":"8"})"}));
}

TEST(SocketIOSessionTest, AHandlerRegisteredTwiceRunsTwiceAndOffRemovesOneRegistration) {
    FakeSession s;
    ASSERT_TRUE(s.startConnected());
    int calls = 0;
    const SocketIOHandler handler = [&](const net::SocketIOEvent&) { ++calls; };
    // Each registration gets its own id, even for the same function, and Off removes by that id.
    const HandlerId first = s.socket().On("newWord", handler);
    s.socket().On("newWord", handler);
    s.server().push("newWord", json{{"id", "1"}});
    ASSERT_TRUE(s.sync());
    EXPECT_EQ(calls, 2);

    EXPECT_TRUE(s.socket().Off("newWord", first));
    // The id is already gone, so this returns false and leaves the second registration alone.
    EXPECT_FALSE(s.socket().Off("newWord", first));
    s.server().push("newWord", json{{"id", "2"}});
    ASSERT_TRUE(s.sync());
    // Two calls from the first event and one from the second.
    EXPECT_EQ(calls, 3);
}

TEST(SocketIOSessionTest, AHandlerChangingTheRegistryLeavesTheRestOfThisDispatchAsItWas) {
    FakeSession s;
    ASSERT_TRUE(s.startConnected());
    std::vector<std::string> seen;
    // Captured by reference and filled in by the last On below. No event is pushed before that, so
    // the first handler sees the real id.
    HandlerId third = 0;
    s.socket().On("go", [&](const net::SocketIOEvent&) {
        seen.push_back("first");
        // Removing a later handler, adding one and clearing the registry take effect from
        // the next event on.
        s.socket().Off("go", third);
        s.socket().On("go", [&](const net::SocketIOEvent&) { seen.push_back("added"); });
    });
    // Clears the registry in the middle of a dispatch, which must not stop the third handler from
    // running for this event.
    s.socket().On("go", [&](const net::SocketIOEvent&) {
        seen.push_back("second");
        s.socket().SocketEventReset();
    });
    third = s.socket().On("go", [&](const net::SocketIOEvent&) { seen.push_back("third"); });
    s.server().push("go");
    // This event meets the cleared registry and reaches nobody, not even the handler added during
    // the first dispatch.
    s.server().push("go");
    ASSERT_TRUE(s.frameUntil([&] { return seen.size() >= 3; }));
    // The reset dropped sync()'s own marker too, so it syncs only from here on.
    ASSERT_TRUE(s.sync());
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(s.socket().handlerCount("go"), 0u);
}

TEST(SocketIOSessionTest, OffOfTheLastHandlerRemovesTheEventFromTheRegistry) {
    // The registry works without any connection, so a plain world is enough.
    SessionWorld w;
    const HandlerId id = w.socket().On("timeLeft", [](const net::SocketIOEvent&) {});
    EXPECT_EQ(w.socket().handlerCount("timeLeft"), 1u);
    EXPECT_TRUE(w.socket().Off("timeLeft", id));
    // The name goes with its last handler, so the registry keeps no names with empty handler
    // lists.
    EXPECT_TRUE(w.socket().registeredEvents().empty());
}

TEST(SocketIOSessionTest, EventsAreDispatchedInArrivalOrderAndAFailingHandlerSkipsOnlyItself) {
    FakeSession s;
    ASSERT_TRUE(s.startConnected());
    std::vector<std::string> seen;
    s.socket().On("go", [&](const net::SocketIOEvent& e) {
        seen.push_back("first:" + net::fieldText(e.data, "n").value_or("?"));
        // The exception must be caught around this one handler: the second handler still runs for
        // the same event, and this one is called again for the next.
        throw std::runtime_error("broken handler");
    });
    s.socket().On("go", [&](const net::SocketIOEvent& e) {
        seen.push_back("second:" + net::fieldText(e.data, "n").value_or("?"));
    });
    s.socket().On("start", [&](const net::SocketIOEvent&) { seen.push_back("start"); });
    s.server().push("go", json{{"n", "3"}});
    s.server().push("go", json{{"n", "2"}});
    s.server().push("start");
    ASSERT_TRUE(s.sync());
    // Each event goes through all its handlers, in registration order, before the next event
    // starts.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"first:3", "second:3", "first:2", "second:2", "start"}));
}

TEST(SocketIOSessionTest, PayloadsThatAreNotOneObjectAreDroppedAndTheSessionGoesOn) {
    FakeSession s;
    ASSERT_TRUE(s.startConnected());
    std::vector<std::string> seen;
    // A missing payload is recorded as "none", to tell it from a payload that was passed on.
    s.socket().On("ev", [&](const net::SocketIOEvent& e) {
        seen.push_back(e.data ? e.data->dump() : "none");
    });
    const std::vector<std::string> badFrames = {
        R"(42["ev",[1,2]])",        // array as data
        R"(42["ev","plain"])",      // string as data
        R"(42["ev",{"a":"1"},3])",  // three elements
        R"(42[7,{"a":"1"}])",       // name not a string
        R"(42[])",                  // no name
        R"(42{"ev":1})",            // object instead of array
        R"(42["ev",{"a":)",         // malformed JSON
        "4",                        // message without JSON
        "9",                        // unknown packet type
    };
    // The assertion only says that the server sent the frame; the client is expected to drop it.
    for (const auto& frame : badFrames) ASSERT_TRUE(s.server().sendFrame(frame)) << frame;
    // A name without payload is a valid event and reaches the handler with no data.
    s.server().sendFrame(R"(42["ev"])");
    s.server().push("ev", json{{"a", "1"}});
    ASSERT_TRUE(s.sync());
    // Two entries for eleven frames: none of the nine bad ones reached the handler, and neither
    // did they stop the good ones after them.
    EXPECT_EQ(seen, (std::vector<std::string>{"none", R"({"a":"1"})"}));
    EXPECT_TRUE(s.socket().IsConnected());
}

TEST(SocketIOSessionTest, FramesDeeperThanTheCodecLimitAreDropped) {
    FakeSession s;
    ASSERT_TRUE(s.startConnected());
    int calls = 0;
    s.socket().On("deep", [&](const net::SocketIOEvent&) { ++calls; });
    std::string nested = "1";
    // Wraps the number in eight more arrays than the limit allows, and the event array and object
    // around it add further depth.
    for (int i = 0; i < net::kMaxJsonDepth + 8; ++i) nested = "[" + nested + "]";
    s.server().sendFrame(R"(42["deep",{"x":)" + nested + "}]");
    s.server().push("deep", json::object());
    ASSERT_TRUE(s.sync());
    // The one call comes from the shallow event; the deep frame before it left no trace.
    EXPECT_EQ(calls, 1);
}

TEST(SocketIOSessionTest, EmitsTheSocketIOTextFormAndNothingBeforeTheStart) {
    FakeSession s;
    // Sent before the start, so it is dropped rather than queued for the connection.
    s.socket().Emit("early");
    ASSERT_TRUE(s.startConnected());
    s.socket().Emit("imReady3");
    s.socket().Emit("iClicked", json{{"kelime_id", "12"}});
    // A payload that is not an object drops the whole event; it is not sent without its data.
    s.socket().Emit("notAnObject", json::array({1}));
    // Serves as the end mark: frames keep their order, so once it has arrived the earlier ones
    // have too.
    s.socket().Emit("last");
    ASSERT_TRUE(s.server().waitForEmitted("last", 1, milliseconds(2000)));
    const auto frames = s.server().frames();
    std::vector<std::string> events;
    for (const auto& f : frames) {
        // Picks out the event frames and passes over others, such as the heartbeat "2".
        if (f.rfind("42", 0) == 0) events.push_back(f);
    }
    EXPECT_EQ(events,
              (std::vector<std::string>{R"(42["imReady3"])", R"(42["iClicked",{"kelime_id":"12"}])",
                                        R"(42["last"])"}));
    EXPECT_EQ(s.server().countEmitted("early"), 0);
}

TEST(SocketIOSessionTest, AcknowledgementsAreMatchedByIdAndExpire) {
    FakeSession s;
    // Set just below the 2 s that the loop further down lets pass.
    s.socket().settings().ackExpirationTime = 1.9f;
    ASSERT_TRUE(s.startConnected());
    std::vector<std::string> answers;
    s.socket().Emit("first", [&](const json& a) { answers.push_back("first:" + a.dump()); });
    s.socket().Emit("second", json{{"k", "v"}},
                    [&](const json& a) { answers.push_back("second:" + a.dump()); });
    ASSERT_TRUE(s.server().waitForEmitted("second", 1, milliseconds(2000)));
    // Ids start at 1 and rise with each request that has a callback.
    ASSERT_EQ(s.server().lastEmitted("first")->ackId, 1);
    ASSERT_EQ(s.server().lastEmitted("second")->ackId, 2);
    const auto frames = s.server().frames();
    // The id follows the event prefix directly, so "42" and id 2 give "422".
    EXPECT_NE(std::find(frames.begin(), frames.end(), R"(422["second",{"k":"v"}])"), frames.end());

    // Answered out of order on purpose: the id decides which callback runs, not the order of
    // requests. Id 9 matches no request and is ignored.
    s.server().pushAck(2, json::array({"ok"}));
    s.server().pushAck(9, json::array({"nobody asked"}));
    ASSERT_TRUE(s.sync());
    EXPECT_EQ(answers, (std::vector<std::string>{R"(second:["ok"])"}));
    EXPECT_EQ(s.socket().pendingAcks(), 1u);

    // Eight frames of 0.25 s make 2.0 s, past the limit of 1.9 s.
    for (int i = 0; i < 8; ++i) s.frame(0.25);  // the first request is now 2 s old
    EXPECT_EQ(s.socket().pendingAcks(), 0u);
    s.server().pushAck(1, json::array({"late"}));
    ASSERT_TRUE(s.sync());
    // An answer after the expiry finds no request, so its callback is never run.
    EXPECT_EQ(answers.size(), 1u);
}

TEST(SocketIOSessionTest, OnlyOneExpiredAcknowledgementIsDroppedPerFrame) {
    FakeSession s;
    s.socket().settings().ackExpirationTime = 0.9f;
    ASSERT_TRUE(s.startConnected());
    for (int i = 0; i < 3; ++i) s.socket().Emit("ask", [](const json&) {});
    // After three frames the requests are 0.75 s old and still valid. The fourth brings them to
    // 1.0 s, and that frame removes just one of the three.
    for (int i = 0; i < 4; ++i) s.frame(0.25);  // all three are now 1 s old, expired after 0.9 s
    EXPECT_EQ(s.socket().pendingAcks(), 2u);
    // The next frame takes the second, so a backlog shrinks by one per frame.
    s.frame();
    EXPECT_EQ(s.socket().pendingAcks(), 1u);
}

TEST(SocketIOSessionTest, ServerPingsAreAnsweredAndClientPingsAreSent) {
    FakeSession s;
    s.socket().settings().pingInterval = 20;  // whole milliseconds between heartbeats
    ASSERT_TRUE(s.startConnected());
    ASSERT_TRUE(s.server().sendPing());
    // Exactly one pong for the one server ping.
    ASSERT_TRUE(s.frameUntil([&] { return s.server().pongsReceived() == 1; }));
    ASSERT_TRUE(s.frameUntil([&] { return s.server().pingsReceived() >= 3; }));
    // Still the first connection, so answered heartbeats did not lead to a timeout.
    EXPECT_EQ(s.server().connectionCount(), 1);
}

TEST(SocketIOSessionTest, AMissingHeartbeatAnswerClosesAndTheSessionReconnects) {
    FakeSession s;
    s.socket().settings().pingTimeout = 1;  // whole seconds
    // Set before the start, along with the silent server, so the very first connection already
    // runs into the timeout.
    s.server().setAnswerPings(false);
    int closes = 0;
    s.socket().On("close", [&](const net::SocketIOEvent&) { ++closes; });
    ASSERT_TRUE(s.startConnected());
    // The server closes nothing here; a second connection means that the client gave up the first
    // by itself.
    ASSERT_TRUE(s.frameUntil([&] { return s.server().connectionCount() >= 2; }));
    // Lets the new connection stay up instead of timing out in turn.
    s.server().setAnswerPings(true);
    // The second connection can be made before a frame has dispatched the "close", so it gets a
    // wait of its own.
    ASSERT_TRUE(s.frameUntil([&] { return closes >= 1; }));
}

TEST(SocketIOSessionTest, SessionWideSetHoldsExactlyTheEightEventsAfterAReset) {
    FakeSession s;
    Recorder watchdog;
    SessionWideHandlers set;
    // Seven of the eight handlers are supplied here. The eighth, for myTPandRuby, is the
    // component's own balance handler.
    set.SocketDavetGeldi = watchdog.as("SocketDavetGeldi");
    set.SocketDavetBasarili = watchdog.as("SocketDavetBasarili");
    set.SocketDavetPopupTemizle = watchdog.as("SocketDavetPopupTemizle");
    set.SocketCheckConnectionResponse = watchdog.as("SocketCheckConnectionResponse");
    set.showRatePopup = watchdog.as("showRatePopup");
    set.completedAchivement = watchdog.as("completedAchivement");
    set.completedQuest = watchdog.as("completedQuest");
    s.socket().setSessionWideHandlers(set);
    s.socket().On("gameStart", watchdog.as("scene handler"));
    // Shares its name with a session-wide event, so the count of 1 below shows that the reset
    // removed this one and kept only the session-wide handler.
    s.socket().On("davetGeldi", watchdog.as("scene davetGeldi"));
    ASSERT_TRUE(s.startConnected());

    // Replaces whatever is registered with the session-wide set; the two scene handlers above must
    // be gone afterwards.
    s.socket().SocketEventReset();
    s.frame();

    std::vector<std::string> expected = {
        "davetGeldi",          "davetBasarili",           "davetPopupTemizle",
        "myTPandRuby",         "checkConnectionResponse", "showRatePopup",
        "completedAchivement", "completedQuest"};
    // registeredEvents returns names in sorted order, so a sorted copy is compared, while the
    // original list keeps the order used for the pushes.
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(s.socket().registeredEvents(), sorted);
    for (const auto& name : expected) EXPECT_EQ(s.socket().handlerCount(name), 1u) << name;

    // Has no handler after the reset, so it must not show up in the recorder.
    s.server().push("gameStart", json::object());
    for (const auto& name : expected) {
        // Left out because its handler is not one of the recorder's.
        if (name != "myTPandRuby") s.server().push(name, json{{"response", "true"}});
    }
    ASSERT_TRUE(s.sync());
    EXPECT_EQ(watchdog.seen,
              (std::vector<std::string>{"SocketDavetGeldi", "SocketDavetBasarili",
                                        "SocketDavetPopupTemizle", "SocketCheckConnectionResponse",
                                        "showRatePopup", "completedAchivement", "completedQuest"}));
}

TEST(SocketIOSessionTest, ACloseOfTheSocketFromAnotherSceneLeadsToSplash) {
    struct Case {
        std::string scene;
        bool paused;
        std::string after;
    };
    // Any scene but Splash is left on a close, with one exception: GameMulti stays while the
    // application is in the foreground and is left only when paused.
    const std::vector<Case> cases = {
        {"MainMenu", false, "Splash"},     {"Game", false, "Splash"},
        {"GameMulti", false, "GameMulti"}, {"GameMulti", true, "Splash"},
        {"Splash", false, "Splash"},       {"MainMenu", true, "Splash"},
    };
    for (const auto& c : cases) {
        // Each case needs a new session, as the close changes the scene and the handlers.
        FakeSession s;
        s.session().loadScene(c.scene);
        ASSERT_TRUE(s.startConnected());
        // Paused after the start, because the session takes no note of a pause before it.
        if (c.paused) s.world().setApplicationPaused(true);
        bool closed = false;
        s.socket().On("close", [&](const net::SocketIOEvent&) { closed = true; });
        s.server().closeConnection();
        ASSERT_TRUE(s.frameUntil([&] { return closed; }));
        // A scene switch requested by the close takes effect within this further frame; without
        // it, a wrong switch out of GameMulti could go unnoticed.
        s.frame();
        EXPECT_EQ(s.world().currentSceneName(), c.after) << c.scene << (c.paused ? " paused" : "");
    }
}

TEST(SocketIOSessionTest, ACloseFromAnotherSceneDropsTheScreensHandlers) {
    FakeSession s;
    s.session().loadScene(scene::MainMenu);
    int menuEvents = 0;
    s.socket().On("menuOnly", [&](const net::SocketIOEvent&) { ++menuEvents; });
    ASSERT_TRUE(s.startConnected());
    s.server().closeConnection();
    ASSERT_TRUE(s.frameUntil([&] { return s.world().currentSceneName() == scene::Splash; }));
    // The screen is gone, so its handler has to go with it; otherwise it would still be called on
    // the next screen.
    EXPECT_EQ(s.socket().handlerCount("menuOnly"), 0u);
    EXPECT_EQ(s.socket().handlerCount("myTPandRuby"), 1u) << "the session-wide set stays";
}

TEST(SocketIOSessionTest, AnOwnedHandlerEndsWithItsOwner) {
    // A minimal component, needed only as the owner of a handler.
    struct Screen : Component {
        std::string typeName() const override { return "Screen"; }
    };
    FakeSession s;
    s.session().loadScene(scene::MainMenu);
    ASSERT_TRUE(s.startConnected());
    Node& node = s.world().sceneRoot().addChild("Screen");
    auto& screen = node.addComponent<Screen>();
    int calls = 0;
    // Passing the component ties the registration to its lifetime, so the screen does not have to
    // call Off.
    s.socket().On("nowScore", screen, [&](const net::SocketIOEvent&) { ++calls; });
    s.server().push("nowScore");
    ASSERT_TRUE(s.sync());
    EXPECT_EQ(calls, 1);
    // The owner is removed without Off; the frame after it completes the destruction.
    node.destroy();
    s.frame();
    EXPECT_EQ(s.socket().handlerCount("nowScore"), 0u);
    s.server().push("nowScore");
    ASSERT_TRUE(s.sync());
    EXPECT_EQ(calls, 1) << "a destroyed screen hears nothing";
    // The name is looked up after another event and frame, when the dead registration has been
    // cleared out of the registry.
    s.frame();
    const auto names = s.socket().registeredEvents();
    EXPECT_EQ(std::count(names.begin(), names.end(), "nowScore"), 0)
        << "the registration went away by itself";
}

TEST(SocketIOSessionTest, ACloseResetsTheTimeScale) {
    FakeSession s;
    s.session().loadScene("Game");
    ASSERT_TRUE(s.startConnected());
    // A paused game must not block the way back: the close is handled and Splash is loaded even at
    // scale 0, and the new scene then runs at normal speed.
    s.world().clock().setTimeScale(0);
    s.server().closeConnection();
    ASSERT_TRUE(s.frameUntil([&] { return s.world().currentSceneName() == "Splash"; }));
    EXPECT_EQ(s.world().clock().timeScale(), 1.0);
}

TEST(SocketIOSessionTest, AServerClosePacketRaisesCloseWithoutTheSceneCheck) {
    FakeSession s;
    s.session().loadScene("MainMenu");
    int closes = 0;
    s.socket().On("close", [&](const net::SocketIOEvent&) { ++closes; });
    ASSERT_TRUE(s.startConnected());
    // A close packet is a message over a socket that is open, unlike closeConnection, which closes
    // the socket itself. Only the latter runs the check that leads to Splash.
    s.server().sendClosePacket();
    ASSERT_TRUE(s.sync());
    // A scene switch would show up after this frame.
    s.frame();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(s.world().currentSceneName(), "MainMenu");
}

TEST(SocketIOSessionTest, NoReconnectIsAttemptedWhileInTheBackground) {
    FakeSession s;
    // Keeps the reconnect thread's turns short, so the twenty idle turns below pass quickly.
    s.socket().settings().reconnectDelay = 1;
    ASSERT_TRUE(s.startConnected());
    s.world().setApplicationPaused(true);
    // Makes sure the pause has reached the server before the connection is cut.
    ASSERT_TRUE(s.server().waitForEmitted("iLeaveGame", 1, milliseconds(1000)));
    const int attempts = s.socket().connectAttempts();

    s.server().dropConnection();
    // The server is reachable again at once, so an attempt would succeed and be counted; that
    // neither number changes proves there was none.
    s.server().restoreConnection();
    const int idle = s.socket().reconnectIdleTurns();
    // Counts turns of the reconnect thread instead of sleeping: twenty turns in which it could
    // have connected and did not.
    ASSERT_TRUE(s.frameUntil([&] { return s.socket().reconnectIdleTurns() >= idle + 20; }));
    EXPECT_EQ(s.socket().connectAttempts(), attempts);
    EXPECT_EQ(s.server().connectionCount(), 1);

    // Coming back to the foreground is enough to let the reconnect go ahead.
    s.world().setApplicationPaused(false);
    ASSERT_TRUE(s.frameUntil([&] { return s.socket().IsConnected(); }));
    EXPECT_EQ(s.server().connectionCount(), 2);
}

TEST(SocketIOSessionTest, PauseAndResumeEmitTheirEventsOnlyAfterTheStart) {
    FakeSession s;
    // Before the start this pair is neither recorded nor kept for later.
    s.world().setApplicationPaused(true);
    s.world().setApplicationPaused(false);
    EXPECT_FALSE(s.socket().isPaused());
    ASSERT_TRUE(s.startConnected());
    s.world().setApplicationPaused(true);
    EXPECT_TRUE(s.socket().isPaused());
    s.world().setApplicationPaused(false);
    ASSERT_TRUE(s.server().waitForEmitted("iBackGame", 1, milliseconds(2000)));
    // Exactly one pair: if the changes before the start had been queued, there would be four
    // names.
    EXPECT_EQ(s.server().emittedNames(), (std::vector<std::string>{"iLeaveGame", "iBackGame"}));
    EXPECT_FALSE(s.server().lastEmitted("iLeaveGame")->data.has_value());
}

TEST(SocketIOSessionTest, QuitSendsTheDisconnectAndClosePacketsAndStopsReconnecting) {
    FakeSession s;
    ASSERT_TRUE(s.startConnected());
    s.world().quit();
    // The close packet "1" is the last thing sent, so its arrival means the disconnect has arrived
    // too.
    ASSERT_TRUE(s.frameUntil([&] {
        const auto frames = s.server().frames();
        return std::find(frames.begin(), frames.end(), "1") != frames.end();
    }));
    EXPECT_EQ(s.server().disconnectsReceived(), 1);
    // The heartbeat thread may slip a ping ("2") in between; the two quit packets keep their order.
    std::vector<std::string> frames;
    for (const auto& f : s.server().frames()) {
        if (f != "2") frames.push_back(f);
    }
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[frames.size() - 2], "41");
    EXPECT_EQ(frames.back(), "1");
    // The fake server answers the close packet by closing; the session must not come back.
    const int attempts = s.socket().connectAttempts();
    // Ends the session before the connections are counted, so no later reconnect can change the
    // number. The attempts are read beforehand, while the component still exists.
    s.session().destroy();
    EXPECT_EQ(s.server().connectionCount(), 1);
    // The single attempt is the one made by startConnected.
    EXPECT_EQ(attempts, 1);
}

TEST(SocketIOSessionTest, ABadAddressNeverStartsTheSession) {
    // Among these are a scheme other than ws, a ws address without a host, and text that is no
    // address at all.
    for (const char* url : {"", "http://127.0.0.1:4567/socket.io/", "ws://", "not a url"}) {
        FakeSession s;
        s.socket().setUrl(url);
        // Called directly instead of startConnected, as there is no connection to wait for.
        s.socket().SocketIOStart();
        s.frame();
        EXPECT_FALSE(s.socket().socketIsReady()) << url;
        EXPECT_FALSE(s.socket().IsConnected()) << url;
        EXPECT_EQ(s.server().connectionCount(), 0) << url;
    }
}

TEST(SocketIOSessionTest, TheAddressIsUsedExactlyAsGiven) {
    FakeSession s;
    s.socket().setUrl("ws://127.0.0.1:9/socket.io/?EIO=3&transport=websocket&x=1");
    ASSERT_TRUE(s.startConnected());
    // Nothing is added, reordered or replaced: EIO=3 stays although the default address has EIO=4,
    // and the extra parameter is kept.
    EXPECT_EQ(s.server().lastUrl(), "ws://127.0.0.1:9/socket.io/?EIO=3&transport=websocket&x=1");
}

TEST(SocketIOBalanceTest, BalanceReplyIsStoredAndABadValueChangesNothing) {
    struct Case {
        json payload;
        int tp;
        int ruby;
    };
    // Each value may be an integer or its decimal text, negative and zero included. The pair is
    // stored only when both are good: with "12a" and "3" the ruby value stays at 4 too. A missing
    // field, a number too large for an int and a fraction also leave 50 and 4.
    const std::vector<Case> cases = {
        {json{{"tp", "120"}, {"ruby", 7}}, 120, 7},
        {json{{"tp", -5}, {"ruby", "0"}}, -5, 0},
        {json{{"tp", "12a"}, {"ruby", "3"}}, 50, 4},
        {json{{"tp", "1"}}, 50, 4},
        {json{{"tp", "99999999999"}, {"ruby", "1"}}, 50, 4},
        {json{{"tp", 1.5}, {"ruby", "1"}}, 50, 4},
    };
    for (const auto& c : cases) {
        FakeSession s;
        // Starting values that differ from every payload, so an unchanged balance can be told from
        // a stored one.
        s.world().prefs().setInt("currentTeviPuan", 50);
        s.world().prefs().setInt("currentRuby", 4);
        // Installs the session-wide set with the balance handler. A new registry is empty, and the
        // reply would be dropped for want of a handler.
        s.socket().SocketEventReset();
        ASSERT_TRUE(s.startConnected());
        s.server().push("myTPandRuby", c.payload);
        ASSERT_TRUE(s.sync());
        EXPECT_EQ(s.world().prefs().getInt("currentTeviPuan"), c.tp) << c.payload.dump();
        EXPECT_EQ(s.world().prefs().getInt("currentRuby"), c.ruby) << c.payload.dump();
    }
}

TEST(SocketIOBalanceTest, ReloadAsksForTheBalancesWithoutPayload) {
    FakeSession s;
    // Plays the server's part: the request carries no balance, and the answer comes back as a
    // separate myTPandRuby event.
    s.server().onEvent("getTPandRuby",
                       [](harness::FakeServer& server, const harness::EmittedEvent&) {
                           server.push("myTPandRuby", json{{"tp", "300"}, {"ruby", "12"}});
                       });
    s.socket().SocketEventReset();
    ASSERT_TRUE(s.startConnected());
    s.socket().ReloadTeviPuanAndRuby();
    // Both balances are stored by the same handler call, so waiting for the first is enough to
    // check the second.
    ASSERT_TRUE(s.frameUntil([&] { return s.world().prefs().getInt("currentTeviPuan") == 300; }));
    EXPECT_FALSE(s.server().lastEmitted("getTPandRuby")->data.has_value());
    EXPECT_EQ(s.world().prefs().getInt("currentTeviPuan"), 300);
    EXPECT_EQ(s.world().prefs().getInt("currentRuby"), 12);
}

TEST(SocketIOSettingsTest, TheServiceTemplateSetsTheTimingsAndTheCodeDefaultsStay) {
    SessionWorld w;
    // The type has to be registered under this name before a template can use it as an element.
    w.world().components().add<SocketIOComponent>("SocketIOComponent");
    auto nodes = w.world().templates().buildFromText("service.xml", R"(<scene>
        <node name="SocketIO">
          <SocketIOComponent url="ws://127.0.0.1:5099/socket.io/?EIO=4&amp;transport=websocket"
                             pingInterval="5000" pingTimeout="10" getServerIPOnRemoteConfig="false"/>
        </node></scene>)",
                                                     nullptr);
    ASSERT_EQ(nodes.size(), 1u);
    const auto* socket = nodes[0]->getComponent<SocketIOComponent>();
    ASSERT_NE(socket, nullptr);
    // The attributes win over the code defaults of 25 and 60 that are checked below.
    EXPECT_EQ(socket->settings().pingInterval, 5000.0f);
    EXPECT_EQ(socket->settings().pingTimeout, 10.0f);
    // The XML parser turns the escaped ampersand into a plain one, which the query string needs.
    EXPECT_EQ(socket->url(), "ws://127.0.0.1:5099/socket.io/?EIO=4&transport=websocket");
    EXPECT_FALSE(socket->getServerIPOnRemoteConfig());

    // A separate object, which shows that loading a template does not change the defaults for
    // later components.
    const SocketIOSettings defaults;
    EXPECT_EQ(defaults.pingInterval, 25.0f);
    EXPECT_EQ(defaults.pingTimeout, 60.0f);
    EXPECT_EQ(defaults.reconnectDelay, 5);
    EXPECT_EQ(defaults.ackExpirationTime, 1800.0f);
    EXPECT_TRUE(defaults.getServerIPOnRemoteConfig);
    EXPECT_EQ(defaults.url, "ws://127.0.0.1:4567/socket.io/?EIO=4&transport=websocket");

    // A negative timeout is rejected while the template is built, so no component with such a
    // value comes into being.
    EXPECT_THROW(
        w.world().templates().buildFromText(
            "bad.xml", R"(<scene><node><SocketIOComponent pingTimeout="-1"/></node></scene>)",
            nullptr),
        TemplateError);
}

TEST(ReconnectBackoffTest, DoublesFromFiftyMillisecondsToTwoSecondsAndResets) {
    ReconnectBackoff backoff;
    // Doubling from 50 reaches 1600 at the sixth wait. The next would be 3200 and is cut to 2000,
    // where it stays until the reset.
    const std::vector<long> expected = {50, 100, 200, 400, 800, 1600, 2000, 2000};
    for (long wait : expected) EXPECT_EQ(backoff.next().count(), wait);
    backoff.reset();
    EXPECT_EQ(backoff.next().count(), 50);
}

}  // namespace
}  // namespace wordsky::core::test
