#pragma once

#include <functional>

#include "net/socket_io_event.h"

namespace wordsky::core {

/// A server event handler. Runs on the main thread; an exception it throws is logged and
/// swallowed, and the other handlers of the event still run.
using SocketIOHandler = std::function<void(const net::SocketIOEvent& e)>;

/// The handlers that the connection watchdog contributes to the session-wide set which every
/// scene switch restores. The session client registers them, with its own balance handler
/// between the invitation handlers and the connection check, in this order: "davetGeldi",
/// "davetBasarili", "davetPopupTemizle", "myTPandRuby", "checkConnectionResponse",
/// "showRatePopup", "completedAchivement", "completedQuest".
struct SessionWideHandlers {
    SocketIOHandler SocketDavetGeldi;
    SocketIOHandler SocketDavetBasarili;
    SocketIOHandler SocketDavetPopupTemizle;
    SocketIOHandler SocketCheckConnectionResponse;
    SocketIOHandler showRatePopup;
    SocketIOHandler completedAchivement;
    SocketIOHandler completedQuest;
};

}  // namespace wordsky::core
