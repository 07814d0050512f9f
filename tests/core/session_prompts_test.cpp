// What the server may push on any screen for the player's progress: the completion banners of
// an achievement target and a quest, and the rating prompt with its three ways out.
#include <gtest/gtest.h>

#include "core/completion_banner.h"
#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/rate_popup.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"
#include "harness/game_harness.h"

namespace wordsky {
namespace {

using nlohmann::json;

// Builds one text per language, 11 in all, each ending in its index, so the banner shows which
// entry was picked: index 3 of "Correct answers" reads "Correct answers 3".
json texts(const std::string& stem) {
    json list = json::array();
    for (int l = 0; l < 11; ++l) list.push_back(stem + " " + std::to_string(l));
    return list;
}

// dir is declared before h, so the game is destroyed first and the temporary folder outlives it.
struct SessionPrompts : ::testing::Test {
    harness::TempDir dir;
    std::unique_ptr<harness::GameHarness> h;

    /// The game on its login screen (reached through the scene switch, which registers the
    /// session-wide handlers), the native language `native`, with an icon sheet of three
    /// pictures.
    void boot(int native = 0) {
        // Creates pictures 0, 1 and 2 of the sheet, so an order of 7 has no file. Their content is
        // a mere "x", since the tests compare sprite paths and not pixels.
        for (int i = 0; i < 3; ++i)
            dir.write("Images/Icons/Achivements/testSheet/" + std::to_string(i) + ".png", "x");
        harness::GameOptions o;
        // The temporary folder joins the game's resource roots, which is how the test sheet is
        // found.
        o.extraRoots = {dir.path()};
        o.prefs = [native](Prefs& p) {
            prefSet(p, pref::privacyPolicy, 1);
            prefSet(p, pref::nativeLanguage, native);
        };
        h = std::make_unique<harness::GameHarness>(std::move(o));
        ASSERT_TRUE(h->bootTo(scene::LoginAccounts));
        h->server().clearEmitted();
    }
    // Searches by name on each call, so the result is null once the banner is gone and never a
    // stale pointer.
    Node* banner() { return h->anyNode("CompletionBanner"); }
    std::string bannerText() {
        Node* n = banner() ? banner()->find("Banner/Text") : nullptr;
        return n ? n->getComponent<Text>()->text() : "<no banner>";
    }
    std::string bannerIcon() {
        Node* n = banner() ? banner()->find("Banner/Icon") : nullptr;
        return n ? n->getComponent<Image>()->sprite() : "<no banner>";
    }
    std::string lastSound() {
        return h->world().findByName("SoundEffect")->getComponent<AudioSource>()->lastPlayed();
    }
    Node* ratePopup() { return h->anyNode("RatePopup"); }
    // Calls the button directly instead of going through the screen, so a test can press a button
    // even while the popup is closing. A wrong path to an existing node without a Button stops
    // only this helper.
    void tapPopup(const std::string& path) {
        auto* b = ratePopup()->find(path)->getComponent<Button>();
        ASSERT_TRUE(b) << path;
        b->click();
    }
    // Waits 0.2 s for events on their way, then lists the star values sent since the last
    // clearEmitted(), in order. Two entries would mean that one popup rated twice.
    std::vector<std::string> ratings() {
        h->settle(0.2);
        std::vector<std::string> out;
        for (const auto& e : h->server().emitted()) {
            if (e.name == "rate_app") out.push_back((*e.data)["star"].get<std::string>());
        }
        return out;
    }
};

// Language 3 picks the fourth title and order 2 the third picture of the sheet. The last line
// shows the target on both sides, 100 / 100, although now_value is 104.
TEST_F(SessionPrompts, AnAchievementBannerShowsTheTitleTheSuccessWordAndTheTargetTwice) {
    boot(3);
    h->push("completedAchivement", json{{"target_order", "2"},
                                        {"now_value", "104"},
                                        {"target_value", "100"},
                                        {"target_icon", "testSheet"},
                                        {"target_id", "answers-100"},
                                        {"target_name", texts("Correct answers")}});
    ASSERT_TRUE(banner());
    EXPECT_EQ(bannerText(), "Correct answers 3 \n<color=green>" + h->hub().GetText("success") +
                                "</color>\n<color=orange>100 / 100</color>");
    EXPECT_EQ(bannerIcon(), "Images/Icons/Achivements/testSheet/2");
    EXPECT_EQ(banner()->parent()->name(), "FrontCanvas") << "on top of the screen";
    EXPECT_EQ(lastSound(), "SoundEffects/completedAchivement");
    // The banner takes no taps: what lies under it stays usable while it shows.
    for (const char* part : {"Banner", "Banner/Icon", "Banner/Text"}) {
        // Finds what a tap at the centre of each part would hit, then walks up through the
        // parents. Meeting the banner on the way would mean that it catches the tap.
        const Vec2 at = ui::screenRect(*banner()->find(part)).center();
        for (Node* n = ui::hitTest(h->world(), at); n; n = n->parent())
            EXPECT_NE(n, banner()) << part;
    }
}

// The title for language 0 is "Learn {value} new words 0", and target_value 5 fills the
// placeholder. Quest icons are single pictures under Tasks, without an order number.
TEST_F(SessionPrompts, AQuestBannerPutsItsTargetIntoTheTitle) {
    boot();
    h->push("completedQuest", json{{"now_value", "5"},
                                   {"target_value", "5"},
                                   {"quest_icon", "words"},
                                   {"quest_id", "daily-words"},
                                   {"quest_name", texts("Learn {value} new words")}});
    EXPECT_EQ(bannerText(), "Learn 5 new words 0 \n<color=green>" + h->hub().GetText("success") +
                                "</color>\n<color=orange>5 / 5</color>");
    EXPECT_EQ(bannerIcon(), "Images/Icons/Tasks/words");
}

TEST_F(SessionPrompts, ABannerWithoutItsPictureOrTitleStillShows) {
    boot(10);
    // The cases are an order beyond the three pictures, an order that is not a number, and a name
    // list too short for language 10. None of them may keep the banner from showing.
    struct Case {
        json order;
        json names;
    } cases[] = {{"7", texts("Name")}, {"two", texts("Name")}, {"1", json::array({"only one"})}};
    for (const Case& c : cases) {
        // The banner of the previous case has to go first, with a short wait, or banner() could
        // find the old one and the check would prove nothing.
        if (banner()) banner()->destroy();
        h->advance(0.05);
        h->push("completedAchivement", json{{"target_order", c.order},
                                            {"target_value", "3"},
                                            {"target_icon", "testSheet"},
                                            {"target_name", c.names}});
        ASSERT_TRUE(banner()) << c.order;
        EXPECT_NE(bannerText().find("3 / 3"), std::string::npos) << c.order;
    }
    // The banner of the last case is still up: its order 1 is valid, so it has its picture while
    // the title is empty.
    EXPECT_EQ(bannerIcon(), "Images/Icons/Achivements/testSheet/1");
    EXPECT_EQ(bannerText().find(" \n"), 0u) << "no title for language 10 in a list of one";
}

// The first choice is final. It sends the rating at once, while the thanks popup follows about a
// second later.
TEST_F(SessionPrompts, TheThirdStarFillsThreeSendsThreeAndThanksASecondLater) {
    boot();
    h->push("showRatePopup");
    ASSERT_TRUE(ratePopup());
    EXPECT_EQ(ratePopup()->getComponent<Animator>()->currentState(), "OpenPopup");
    EXPECT_EQ(lastSound(), "SoundEffects/incomingGameInvite");
    h->advance(0.5);
    tapPopup("Popup/Stars/Star3");
    EXPECT_EQ(ratings(), (std::vector<std::string>{"3"}));
    RatePopup& popup = *ratePopup()->getComponent<RatePopup>();
    // Stars count from 0 here but from 1 in the node names, so Star3 must fill indexes 0, 1 and 2
    // and leave the others.
    for (int star = 0; star < RatePopup::kStarCount; ++star) {
        EXPECT_EQ(popup.stars[star]->sprite() == popup.starFill, star < 3) << "star " << star + 1;
    }
    tapPopup("Popup/Buttons/Never");  // a choice is made: ignored
    tapPopup("Popup/Stars/Star5");
    EXPECT_EQ(ratings(), (std::vector<std::string>{"3"})) << "one rating per popup";
    EXPECT_TRUE(h->popups().empty()) << "no thanks before the second";
    // Both ratings() calls have already waited 0.2 s each, so this brings the time since the tap
    // to about 1.1 s, just past the delay.
    h->advance(0.7);
    ASSERT_EQ(h->popups().size(), 1u);
    EXPECT_EQ(h->popups()[0]->find("Popup/Content/Text")->getComponent<Text>()->text(),
              h->hub().GetText("thanksForRate"));
    h->advance(1.0);
    EXPECT_FALSE(ratePopup()) << "the rating popup went";
}

TEST_F(SessionPrompts, LaterAndNeverSendTheirAnswerAndCloseAtOnceWithoutThanks) {
    boot();
    for (const auto& [button, star] :
         {std::pair{"Popup/Buttons/Later", "-1"}, std::pair{"Popup/Buttons/Never", "-2"}}) {
        // ratings() collects everything sent since the last clear, so without this the second
        // round would also see the answer of the first.
        h->server().clearEmitted();
        h->push("showRatePopup");
        h->advance(0.5);
        tapPopup(button);
        // A star tapped after the answer must not send a second rating, though the popup is still
        // there.
        tapPopup("Popup/Stars/Star4");
        EXPECT_EQ(ratings(), (std::vector<std::string>{star})) << button;
        EXPECT_EQ(ratePopup()->getComponent<Animator>()->currentState(), "ClosePopup");
        // 1.5 s is longer than the delay of the thanks popup, so its absence here means that it
        // was never due.
        h->advance(1.5);
        EXPECT_FALSE(ratePopup()) << button;
        EXPECT_TRUE(h->popups().empty()) << button << ": no thanks";
    }
}

// Every placeholder in the text is replaced, not just the first, a negative number keeps its sign,
// and a text without a placeholder comes back unchanged.
TEST(CompletionBanner, ValueAndTextHelpers) {
    EXPECT_EQ(replaceValue("Win {value} of {value}", 12), "Win 12 of 12");
    EXPECT_EQ(replaceValue("no placeholder", 3), "no placeholder");
    EXPECT_EQ(replaceValue("{value}", -4), "-4");
    EXPECT_EQ(completionBannerText("T", "OK", "7"),
              "T \n<color=green>OK</color>\n<color=orange>7 / 7</color>");
}

}  // namespace
}  // namespace wordsky
