// Duel invitations on the real game: the watchdog's popups for a sent and a received
// invitation, on every screen, their buttons and their removal.
#include <gtest/gtest.h>

#include "core/connection_check.h"
#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/audio_source.h"
#include "engine/node.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "harness/game_harness.h"

namespace wordsky {
namespace {

using nlohmann::json;

// Each test starts its own game through open(). Server events go in with h->push, and replies are
// read from the harness's server.
struct Invitations : ::testing::Test {
    std::unique_ptr<harness::GameHarness> h;

    // The two preferences are set through the options, before the game is built. Clearing the
    // emitted events last means that lastEmitted later sees only what the test caused. A failed
    // ASSERT leaves just this helper, not the calling test.
    void open(const std::string& screen = scene::MainMenu) {
        harness::GameOptions o;
        o.prefs = [](Prefs& p) {
            prefSet(p, pref::privacyPolicy, 1);
            prefSet(p, pref::userName, "Kestrel42");
        };
        h = std::make_unique<harness::GameHarness>(std::move(o));
        ASSERT_TRUE(h->switchTo(screen));
        h->advance(0.5);
        h->server().clearEmitted();
    }
    // Looks the component up on each call, so the result fits the current world even after open()
    // has replaced the harness.
    ConnectionCheck& watchdog() {
        return *h->world().findByName("SocketIO")->getComponent<ConnectionCheck>();
    }
    // A missing popup or path reads as an empty text, so the comparison fails with a message
    // instead of a null access. A node that is found must have a Text component.
    static std::string text(Node* popup, const char* path) {
        Node* n = popup ? popup->find(path) : nullptr;
        return n ? n->getComponent<Text>()->text() : "";
    }
    /// Taps a button of the popup on top once it has opened.
    void tapOnTop(const char* button) {
        // The popup needs time to open before it takes the tap, and the second wait lets the
        // button's event reach the server.
        h->advance(0.4);
        h->tap("FrontCanvas/SmallPopup/Popup/Buttons/" + std::string(button));
        h->advance(0.2);
    }
};

// Button1 accepts and Button2 declines, and both send back the davetID that came with the
// invitation. Neither closes the popup; that takes davetPopupTemizle from the server.
TEST_F(Invitations, AnIncomingInvitationAsksToAcceptOrDeclineAndStaysUntilTheServerClearsIt) {
    open();
    h->push("davetGeldi", json{{"davetID", "inv-1"}, {"username", "Barn\"owl"}});
    Node* popup = watchdog().currentGameInvitePopUp.get();
    ASSERT_NE(popup, nullptr);
    // The name arrives with a quotation mark inside, which must be gone from the text shown.
    const std::string expected = "Barnowl invites you to a duel!";
    EXPECT_EQ(text(popup, "Popup/Content/Text"), expected) << "the name read cleaned";
    EXPECT_FALSE(popup->find("Popup/Header/CloseButton")->activeSelf());
    EXPECT_TRUE(popup->find("Popup/Buttons/Button2")->activeSelf());
    EXPECT_EQ(h->world().findByName("SoundEffect")->getComponent<AudioSource>()->lastPlayed(),
              "SoundEffects/incomingGameInvite");
    tapOnTop("Button1");
    EXPECT_EQ((*h->server().lastEmitted("davetKabul")->data)["davetID"], "inv-1");
    tapOnTop("Button2");
    EXPECT_EQ((*h->server().lastEmitted("davetRed")->data)["davetID"], "inv-1");
    EXPECT_EQ(watchdog().currentGameInvitePopUp.get(), popup) << "the buttons do not close it";
    // The popup handle is read only after one more step of the game, when it must have turned
    // null.
    h->push("davetPopupTemizle");
    h->step();
    EXPECT_EQ(watchdog().currentGameInvitePopUp.get(), nullptr);
    EXPECT_TRUE(h->popups().empty());
}

// A sent invitation has its own handle, currentGameInviteSuccessPopUp, and shows no second button.
// Button1 sends davetIptal, yet the popup waits for the server's clear event here too.
TEST_F(Invitations, ASentInvitationCanBeCancelledAndEveryNameIsWrittenIn) {
    open();
    h->push("davetBasarili", json{{"davetID", "inv-2"}, {"username", "Owl"}});
    Node* popup = watchdog().currentGameInviteSuccessPopUp.get();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(text(popup, "Popup/Content/Text"), "Waiting for Owl to accept your invitation...");
    EXPECT_FALSE(popup->find("Popup/Buttons/Button2")->activeSelf());
    tapOnTop("Button1");
    EXPECT_EQ((*h->server().lastEmitted("davetIptal")->data)["davetID"], "inv-2");
    EXPECT_NE(watchdog().currentGameInviteSuccessPopUp.get(), nullptr);
    h->push("davetPopupTemizle");
    h->step();
    EXPECT_TRUE(h->popups().empty());
}

// The watchdog remembers one received invitation at a time. A second one takes over the handle
// without closing the first, so the clear event reaches only the newer popup.
TEST_F(Invitations, ASecondInvitationReplacesTheRememberedPopupAndTheOlderOneStays) {
    open();
    h->push("davetGeldi", json{{"davetID", "inv-1"}, {"username", "Barnowl"}});
    Node* first = watchdog().currentGameInvitePopUp.get();
    h->push("davetGeldi", json{{"davetID", "inv-3"}, {"username", "Wren"}});
    Node* second = watchdog().currentGameInvitePopUp.get();
    ASSERT_NE(first, second);
    h->push("davetPopupTemizle");
    h->step();
    ASSERT_EQ(h->popups().size(), 1u);
    // Comparing with the raw pointer works because the first popup is still alive at this point.
    EXPECT_EQ(h->popups().front(), first) << "only the newer one goes";
    EXPECT_EQ(text(first, "Popup/Content/Text"), "Barnowl invites you to a duel!");
    // The older one goes with its screen.
    h->hub().SceneLoad(scene::MainMenu);
    h->advance(0.3);
    EXPECT_TRUE(h->popups().empty());
    // With both popups gone, another clear event must simply do nothing; the test passes by
    // getting through this step.
    h->push("davetPopupTemizle");
    h->step();
}

TEST_F(Invitations, InvitationsArriveOnEveryScreen) {
    // Each round builds a new game on the given screen. The old harness is destroyed only once the
    // new one exists, because the assignment comes after the construction.
    for (const char* screen : {scene::MainMenu, scene::GameMulti, scene::Splash}) {
        open(screen);
        h->push("davetGeldi", json{{"davetID", "inv-9"}, {"username", "Wren"}});
        ASSERT_NE(watchdog().currentGameInvitePopUp.get(), nullptr) << screen;
        EXPECT_EQ(h->popups().size(), 1u) << screen;
        // A switch drops the scene's popup with its scene, and the next one still arrives.
        h->hub().SceneLoad(scene::MainMenu);
        h->advance(0.3);
        // The handle must read as null once the scene has taken the popup with it, not keep
        // pointing at a destroyed node.
        EXPECT_EQ(watchdog().currentGameInvitePopUp.get(), nullptr) << screen;
        h->push("davetBasarili", json{{"davetID", "inv-10"}, {"username", "Wren"}});
        EXPECT_NE(watchdog().currentGameInviteSuccessPopUp.get(), nullptr) << screen;
    }
}

// Covers a missing id, a missing name and an event with no data at all. Each must be ignored
// without opening a half-filled popup.
TEST_F(Invitations, AnInvitationWithoutItsIdOrNameOpensNothing) {
    open();
    h->push("davetGeldi", json{{"username", "Wren"}});
    h->push("davetBasarili", json{{"davetID", "inv-1"}});
    h->push("davetGeldi");
    EXPECT_TRUE(h->popups().empty());
    EXPECT_EQ(watchdog().currentGameInvitePopUp.get(), nullptr);
}

}  // namespace
}  // namespace wordsky
