#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/user_location.h"
#include "core/socket_io_component.h"
#include "engine/controller.h"
#include "engine/ui/controls.h"
#include "net/http_client.h"
#include "net/socket_io_event.h"

namespace wordsky {

class Image;
class InputField;
class Languages;
class Node;
class Text;
namespace sdk {
class PlatformServices;
}

/// The login screen ("LoginAccounts"): looks the player's country up, signs in through the
/// game services (or as a guest), sends "login" and, for a new account, asks for a nickname,
/// a gender and a target language, while a progress bar runs; it leaves for "MainMenu" once
/// the server accepted the player and the bar is full.
class LoginAccounts : public Controller {
  public:
    std::string typeName() const override { return "LoginAccounts"; }
    /// Template attributes: "progressSpeed" (fill per second), "progressNumber",
    /// "countryApiKey" (the lookup's key), "gameHost" (http(s) base address of the web
    /// endpoints; empty: the session's host).
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void registerOperations(OperationTable& table) override;
    void bindNodes(const NodeBinder& nodes) override;
    void awake() override;
    void start() override;
    void update() override;

    // Button handlers of the screen template.
    void genderMale();
    void genderFemale();
    /// Selects the target language `language_id` (0 to 10) and highlights its flag.
    void changeTargetLanguage(int language_id);
    void firstLoginPopupNextButton();
    void secondLoginPopupNextButton();
    void loginFacebookBtn();
    void updateAppBtn();

    /// Signs in through the game services, or as a guest, and sends "login".
    void loginLocalUserAuto(const UserLocation& location);
    /// Handles every "loginResponse".
    void SocketLoginResponse(const net::SocketIOEvent& e);
    void appUpdatePopup();

    /// The bar's text for a fill of `fill` (0..1): the percentage rounded to the nearest
    /// whole number, a half to the even neighbour, followed by "%".
    static std::string progressText(float fill);

    /// Fired when a nickname went to the server, and when the server refused one; the
    /// template's step widget opens and closes the new-player steps on them.
    Signal<>& onNicknameSent() { return nicknameSent_; }
    Signal<>& onNicknameRefused() { return nicknameRefused_; }

    // State, readable by tests and the step widget.
    std::string deviceID;
    std::string applicationVersion;
    int gender = 0;
    int selectedTargetLanguage = -1;
    bool newUserButtonClicked = false;
    bool readyToGoMainMenu = false;
    float progressSpeed = 0.65f;
    float progressNumber = 0.7f;
    /// True while the country lookup has not answered.
    bool lookupPending() const { return lookupRequest_.has_value(); }

  private:
    void startCountryLookup();
    void onCountryLookup(const net::HttpResponse& response);
    void sendLogin(const UserLocation& location, const std::string& id, const std::string& username,
                   const std::string& underage);
    /// Sends a login (the device's or the social one) and keeps it for a retry.
    void emitLogin(net::SocketIOEvent login);
    std::string webHost() const;
    void storeUserIdAndName(const net::SocketIOEvent& e);
    void sendPushToken();
    void colourGenderButtons();

    Languages* lang_ = nullptr;
    core::SocketIOComponent* socket_ = nullptr;
    sdk::PlatformServices* services_ = nullptr;
    net::HttpClient http_;
    std::optional<net::HttpClient::RequestId> lookupRequest_;
    std::string countryApiKey_ = "wordsky-local";
    std::string gameHost_;
    std::optional<net::SocketIOEvent> lastLogin_;

    Node* usernameInput_ = nullptr;
    Node* genderMaleButton_ = nullptr;
    Node* genderFemaleButton_ = nullptr;
    Image* progressBarFill_ = nullptr;
    Text* progressBarText_ = nullptr;
    Node* FirstLoginStep1_ = nullptr;
    Node* FirstLoginStep2_ = nullptr;
    std::vector<Node*> languageFlags_;
    bool leaving_ = false;

    Signal<> nicknameSent_;
    Signal<> nicknameRefused_;
};

}  // namespace wordsky
