// Duel invitations: the watchdog lives for the whole run, so an invitation reaches the player on
// whatever screen is open.
#include "content/language_choice.h"
#include "core/connection_check.h"
#include "core/languages.h"
#include "core/socket_io_component.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/ui/controls.h"
#include "net/value_text.h"

namespace wordsky {
namespace {

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// expanded again and the loop ends. `from` must not be empty, since an empty string matches at
// every position and the text would grow without end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/// Reads the invitation id and the other player's name; false (after one line) without them.
bool readInvitation(const net::SocketIOEvent& e, std::string& id, std::string& username) {
    // Both fields are read before either is judged. When both are missing the log names "davetID",
    // and the output strings are written only on success.
    auto davetID = net::fieldText(e.data, "davetID");
    auto name = net::fieldText(e.data, "username");
    if (!davetID || !name) {
        log().warn("watchdog: \"{}\" without \"{}\"; no popup", e.name,
                   davetID ? "username" : "davetID");
        return false;
    }
    id = *davetID;
    username = *name;
    return true;
}

void onClick(Node* button, std::function<void()> action) {
    // A null button, or a node without a Button component, drops the action silently.
    if (auto* b = button ? button->getComponent<Button>() : nullptr)
        b->onClick().addListener(std::move(action));
}

}  // namespace

SmallPopup ConnectionCheck::openInvitationPopup(const std::string& textKey,
                                                const std::string& username, const char* button1,
                                                const char* button2) {
    PopupContent content;
    content.title = "gameInviteHeader";
    content.button1 = button1;
    content.button2 = button2;
    content.showButton1 = true;
    // An empty string, not a null pointer, asks for a popup with a single button; the pointer is
    // dereferenced here, so it must not be null.
    content.showButton2 = *button2 != '\0';
    content.showClose = false;
    SmallPopup popup = openSmallPopup(world(), content);
    // Trimming comes before the name is inserted, so spaces that belong to the player's name are
    // kept.
    const std::string text{trimWhiteSpace(lang_->GetText(textKey))};
    setLiteralText(popup.text, replaceAll(text, "{PLAYERNAME}", username));
    return popup;
}

void ConnectionCheck::SocketDavetBasarili(const net::SocketIOEvent& e) {
    std::string id, username;
    if (!readInvitation(e, id, username)) return;
    SmallPopup popup = openInvitationPopup("invitedDesc", username, "cancel", "");
    // The id is captured by copy, because the local string is gone by the time the player presses
    // the button.
    if (!popup.root) return;
    // The buttons leave the popup up: the server's answer removes it.
    onClick(popup.button1, guarded([this, id] { DavetIptal(id); }));
    // Remembering the new popup replaces the reference to an earlier one of the same kind without
    // destroying that popup.
    currentGameInviteSuccessPopUp = PopupRef(popup.root);
}

void ConnectionCheck::SocketDavetGeldi(const net::SocketIOEvent& e) {
    std::string id, username;
    if (!readInvitation(e, id, username)) return;
    SmallPopup popup = openInvitationPopup("inviteDesc", username, "accept", "decline");
    if (!popup.root) return;
    // Accept and decline carry the same id and differ only in the event they send.
    onClick(popup.button1, guarded([this, id] { DavetKabul(id); }));
    onClick(popup.button2, guarded([this, id] { DavetRed(id); }));
    currentGameInvitePopUp = PopupRef(popup.root);
    if (audioSource_) audioSource_->playOneShot(incomingGameInviteSound);
}

void ConnectionCheck::SocketDavetPopupTemizle(const net::SocketIOEvent&) {
    // Only the last popup of each kind is remembered; an older one stays until its scene goes.
    for (PopupRef* popup : {&currentGameInviteSuccessPopUp, &currentGameInvitePopUp}) {
        // A popup that went away with its scene reads as null here and needs no destroy. The
        // reference is reset either way, so a repeated push does nothing.
        if (Node* root = popup->get()) root->destroy();
        popup->reset();
    }
}

void ConnectionCheck::DavetKabul(const std::string& davetID) {
    // The id goes back as the same text that arrived in the push. This only sends the answer and
    // leaves the popup references alone.
    socket_->Emit("davetKabul", nlohmann::json{{"davetID", davetID}});
}

void ConnectionCheck::DavetRed(const std::string& davetID) {
    socket_->Emit("davetRed", nlohmann::json{{"davetID", davetID}});
}

void ConnectionCheck::DavetIptal(const std::string& davetID) {
    socket_->Emit("davetIptal", nlohmann::json{{"davetID", davetID}});
}

}  // namespace wordsky
