#pragma once

#include <string>

#include "core/popup.h"
#include "engine/component.h"
#include "net/socket_io_event.h"

namespace wordsky {

class Languages;
class AudioSource;
class Node;
namespace core {
class SocketIOComponent;
}

/// The connection watchdog on "SocketIO": a server-side probe every 2 s and a client-side
/// check every 0.5 s, each leading a lost player back to "Splash". It owns the session-wide
/// handlers of pushes that may arrive on any screen.
class ConnectionCheck : public Component {
  public:
    std::string typeName() const override { return "ConnectionCheck"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void start() override;

    /// The server-side probe: "checkConnection" unless the screen handles loss itself.
    void checkConnection();
    /// The client-side check: the not-connected popup, once, while the WebSocket is down.
    void checkConnection2();
    void SocketCheckConnectionResponse(const net::SocketIOEvent& e);

    // Duel invitations, on every screen (connection_check_invitations.cpp).
    /// An invitation from a friend: the popup with accept and decline.
    void SocketDavetGeldi(const net::SocketIOEvent& e);
    /// This player's invitation reached the friend: the popup that can cancel it.
    void SocketDavetBasarili(const net::SocketIOEvent& e);
    /// Removes both remembered invitation popups.
    void SocketDavetPopupTemizle(const net::SocketIOEvent& e);
    void DavetKabul(const std::string& davetID);
    void DavetRed(const std::string& davetID);
    void DavetIptal(const std::string& davetID);

    // Pushes that may arrive on any screen; their screens are built elsewhere.
    void showRatePopup(const net::SocketIOEvent& e);
    void completedAchivement(const net::SocketIOEvent& e);
    void completedQuest(const net::SocketIOEvent& e);

    bool notConnectedPopUpShowed() const { return notConnectedPopUpShowed_; }
    /// The last incoming and the last sent invitation popup (null once gone).
    PopupRef currentGameInvitePopUp;
    PopupRef currentGameInviteSuccessPopUp;
    std::string completedAchivementSound = "SoundEffects/completedAchivement";
    std::string incomingGameInviteSound = "SoundEffects/incomingGameInvite";
    int counter = 0;

  private:
    /// The invitation popup of `textKey` about `username`, its text written out.
    SmallPopup openInvitationPopup(const std::string& textKey, const std::string& username,
                                   const char* button1, const char* button2);

    core::SocketIOComponent* socket_ = nullptr;
    Languages* lang_ = nullptr;
    AudioSource* audioSource_ = nullptr;
    bool notConnectedPopUpShowed_ = false;
};

}  // namespace wordsky
