#pragma once

#include "engine/controller.h"

namespace wordsky {

class AudioSource;
class Languages;
class Node;
namespace core {
class SocketIOComponent;
}

/// The splash screen: the privacy consent on the first run, the first-run defaults, and
/// the wait for the server session before "LoginAccounts".
class Splash : public Controller {
  public:
    std::string typeName() const override { return "Splash"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void start() override;
    void update() override;

    void setFirstOpenSettings();
    void privacyPolicyPopUpCreate();
    void privacyPolicyYes(Node& e);
    void privacyPolicyNo();
    void isConnectedServer();
    void notConnectedPopUpCreate();
    void tryConnectAgain(Node& e);

    int connectCounter = 0;
    int maxConnectTry = 2;
    bool goMainMenu = false;

  private:
    /// Closes the not-connected popup and starts a new round of checks.
    void retryConnection(Node* popup);

    Languages* lang_ = nullptr;
    core::SocketIOComponent* socket_ = nullptr;
    AudioSource* mainMusicSource_ = nullptr;
    AudioSource* splashSound_ = nullptr;
    /// The not-connected popup while it is open: it goes by itself once the session is back.
    Node* notConnectedPopup_ = nullptr;
};

}  // namespace wordsky
