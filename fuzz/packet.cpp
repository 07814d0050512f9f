// The Engine.IO / Socket.IO frame decoder and the event parser, on any text a peer may send.
#include "net/packet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "net/socket_io_event.h"

using namespace wordsky::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view frame(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto packet = decode(frame, error);
    if (!packet) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    // What was read writes back, and the written text reads as the same packet.
    const std::string text = encode(*packet);
    std::string again;
    auto reread = decode(text, again);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(*reread == *packet);

    if (auto event = eventOf(*packet)) {
        FUZZ_CHECK(eventOf(makeEvent(event->name, event->data, packet->id)) == event);
    }
    return 0;
}
