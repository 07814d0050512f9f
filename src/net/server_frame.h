#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/packet.h"
#include "net/socket_io_event.h"

namespace wordsky::net {

/// What one text frame from the server means to a client session.
struct ServerFrame {
    enum class Kind {
        Open,    ///< Engine.IO open: `sid` holds the session id ("" when it carried none)
        Close,   ///< Engine.IO close
        Ping,    ///< the server's heartbeat: answer with a pong
        Pong,    ///< the answer to the client's heartbeat
        Event,   ///< a Socket.IO event: `event`
        Ack,     ///< a Socket.IO acknowledgement: `packet` (its id and answer array)
        Refused  ///< an event frame that is not [name] or [name, object]
    };
    Kind kind = Kind::Refused;
    std::string sid;
    SocketIOEvent event;
    Packet packet;
};

/// Reads one frame as the client's session does. nullopt for a frame that says nothing to a
/// client: one the codec refuses (and logs), a message without payload, or another Socket.IO
/// packet type (connect, disconnect, errors).
std::optional<ServerFrame> readServerFrame(std::string_view text);

}  // namespace wordsky::net
