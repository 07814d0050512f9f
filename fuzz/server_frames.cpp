// The server's handling of a session's frames: the codec's reading of each frame, the event in
// it, the dispatch to the feature that handles it and the replies that go back. An input is up
// to 16 frames, one a line, sent by a connection that logs in as a guest first.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/server_fixture.h"
#include "net/packet.h"
#include "net/socket_io_event.h"

using namespace wordsky;

namespace {

constexpr int kMaxFrames = 16;

nlohmann::json guestLogin() {
    return {{"deviceID", "fuzz-device"},
            {"applicationVersion", WORDSKY_VERSION},
            {"id", ""},
            {"google_or_apple", "GOOGLE"},
            {"username", ""},
            {"underage", ""},
            {"nativeLanguage", "0"},
            {"targetLanguage", "1"},
            {"country_code", "None"},
            {"state", "None"},
            {"ip", "None"}};
}

/// What the transport does with a reply: writes the frame (an unwritable one is logged there).
void sendReply(const std::string& name, const nlohmann::json& data) {
    try {
        (void)net::encode(net::makeEvent(name, data));
    } catch (const net::CodecError&) {
    }
}

void handleFrame(fuzz::ServerFixture& server, std::uint64_t session, std::string_view frame) {
    std::string error;
    auto packet = net::decode(frame, error);
    if (!packet || packet->enginePacketType != net::EnginePacketType::Message) return;
    if (packet->nsp != "/" || packet->socketPacketType != net::SocketPacketType::Event) return;
    if (auto event = net::eventOf(*packet)) {
        server.game->dispatch(session, event->name, event->data.value_or(nlohmann::json::object()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static fuzz::ServerFixture server;
    std::string_view rest(reinterpret_cast<const char*>(bytes), size);
    const std::uint64_t session = server.game->openSession("203.0.113.7", &sendReply).id();
    server.game->dispatch(session, "login", guestLogin());
    for (int i = 0; i < kMaxFrames && !rest.empty(); ++i) {
        const std::size_t end = rest.find('\n');
        handleFrame(server, session, rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        server.settle();
    }
    server.game->closeSession(session);
    server.settle();
    return 0;
}
