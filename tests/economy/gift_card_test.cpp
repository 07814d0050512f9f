/*
 * Checks how a list of gifts is read from JSON and then shown to the player as a row of cards. The
 * fixture boots the game to a bare stage, opens the cards there and reads the texts, picture and
 * colour from the popup's nodes. A tap moves to the next known gift or, after the last one,
 * removes the popup. Gifts of an unknown kind never become a card. The helpers that read or tap
 * the popup need it to be open, so the tests check that first where it may be gone.
 */
#include "economy/gift_card.h"

#include <gtest/gtest.h>

#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/words_system.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/ui/graphic.h"
#include "harness/game_harness.h"
#include "net/json_helper.h"

namespace wordsky {
namespace {

using Gift = GiftCard::Gift;
using harness::GameHarness;
using harness::GameOptions;
using harness::TempDir;
using nlohmann::json;

// Fields are matched by name: the unknown "extra" is ignored and a missing value becomes 0, as for
// "ruby". A value of the wrong type is not converted, so the text "5" throws although it looks
// like a number.
TEST(GiftList, ReadsTheGiftsOfAPromotionCodeByFieldName) {
    const json gifts = json::parse(
        R"([{"type":"tevi","value":250},{"type":"unlockCategory","value":3,"extra":1},{"type":"ruby"}])");
    EXPECT_EQ(net::JsonHelper::mapJsonArray<Gift>(gifts),
              (std::vector<Gift>{{"tevi", 250}, {"unlockCategory", 3}, {"ruby", 0}}));
    EXPECT_TRUE(net::JsonHelper::mapJsonArray<Gift>(json::array()).empty());
    EXPECT_THROW(
        net::JsonHelper::mapJsonArray<Gift>(json::parse(R"([{"type":"tevi","value":"5"}])")),
        net::JsonMappingError);
}

// The real game on the fake server, on a screen with a front layer where the gift cards go.
struct GiftCardTest : ::testing::Test {
    // Declared before the game so that it is destroyed after it, because members are destroyed in
    // reverse order. The folder thus outlives the game that uses it as a resource root.
    TempDir dir;
    std::unique_ptr<GameHarness> h;

    void SetUp() override {
        dir.write("Scenes/GiftStage.xml", R"(<scene><node name="Canvas"><Canvas/></node>
<node name="FrontCanvas"><Canvas sortOrder="10"/></node></scene>)");
        dir.write("SoundEffects/starSound.wav", harness::silentWav());
        GameOptions o;
        o.extraRoots = {dir.path()};
        o.prefs = [](Prefs& p) {
            prefSet(p, pref::privacyPolicy, 1);
            prefSet(p, pref::nativeLanguageSelected, 1);
            prefSet(p, pref::nativeLanguage, 1);  // Turkish
        };
        // Puts the bare stage in place of the first screen's template, with no controller, so that
        // no login code runs beside the cards.
        o.beforeFirstScreen = [](World& w) {
            w.scenes().replace(scene::LoginAccounts, "Scenes/GiftStage", nullptr);
        };
        h = std::make_unique<GameHarness>(std::move(o));
        ASSERT_TRUE(h->bootTo(scene::LoginAccounts));
    }

    // Waits half a second after opening, so the card's opening animation has time to run before
    // anything is read or tapped.
    void open(std::vector<Gift> gifts) {
        openGiftCards(h->world(), std::move(gifts));
        h->advance(0.5);
    }
    // Gives null when no card is open. The helpers below do not test for this.
    Node* popup() { return h->world().findByName("FrontCanvas")->child("GiftCard"); }
    std::string shown(const char* path) {
        return popup()->find(path)->getComponent<Text>()->text();
    }
    // The reference points into the open popup and must not be kept beyond the tap that closes it.
    const Image& picture() { return *popup()->find("Card/Image")->getComponent<Image>(); }
    // The wait after the tap covers both outcomes: the next card opening, or the last one leaving
    // and the popup being removed.
    void tapOn() {
        h->tap(popup()->find("TapArea")->path());
        h->advance(0.5);
    }
    std::string text(const char* key) { return h->hub().GetText(key); }
    const WordsSystem& words() { return h->world().services().get<WordsSystem>(); }
};

TEST_F(GiftCardTest, NoGiftOrOnlyUnknownOnesShowNothing) {
    open({});
    EXPECT_EQ(popup(), nullptr);
    open({{"mystery", 3}, {"", 1}});
    EXPECT_EQ(popup(), nullptr);
}

TEST_F(GiftCardTest, EachKindShowsItsNameAmountAndPicture) {
    // Gift values count from 1 and the word lists from 0. The value 1 therefore names category 0
    // and the value 3 names episode 2. The value 0 leads to index -1, for which the words system's
    // own answer is taken as the expected text.
    const std::string category1 = words().getCategory(0).turkish;
    const std::string episode3 = words().getEpisode(2).turkish;
    const std::string fallback = words().getCategory(-1).turkish;
    struct Case {
        Gift gift;
        std::string name, count, picture;
    } cases[] = {
        {{"tevi", 250}, text("teviPoint"), "x250", "Images/Icons/points"},
        {{"ruby", 5}, "Ruby", "x5", "Images/Icons/ruby"},
        {{"OzelGuc_KelimeBuz", 2}, text("iceJoker"), "x2", "Images/Icons/jokerWordFreeze"},
        {{"OzelGuc_EkranKarartma", 1},
         text("screenJoker"),
         "x1",
         "Images/Icons/jokerScreenDimming"},
        {{"OzelGuc_SureUzat", 3}, text("timeJoker"), "x3", "Images/Icons/jokerTimeExtension"},
        {{"brownEgg", 1}, text("brownEgg"), "x1", "Images/Icons/egg"},
        {{"blueEgg", 2}, text("blueEgg"), "x2", "Images/Icons/egg"},
        {{"greenEgg", 3}, text("greenEgg"), "x3", "Images/Icons/egg"},
        {{"purpleEgg", 4}, text("purpleEgg"), "x4", "Images/Icons/egg"},
        {{"unlockCategory", 1}, text("unlockCategory"), category1, "Images/Icons/Navigation/learn"},
        {{"unlockCategory", 0}, text("unlockCategory"), fallback, "Images/Icons/Navigation/learn"},
        {{"unlockEpisode", 3}, text("unlockEpisode"), episode3, "Images/Icons/starGlowing"},
    };
    std::vector<Color> eggTints;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gift.type + " " + std::to_string(c.gift.value));
        open({c.gift});
        ASSERT_NE(popup(), nullptr);
        EXPECT_EQ(shown("Card/Name_Count/Name"), c.name);
        EXPECT_EQ(shown("Card/Name_Count/Count"), c.count);
        EXPECT_EQ(picture().sprite(), c.picture);
        EXPECT_EQ(popup()->find("Card")->getComponent<Animator>()->currentState(), "OpenPopup");
        // The four eggs share one picture, so their tint is the only thing in the image that tells
        // them apart. The tints are collected here and compared pair by pair after the loop.
        if (c.gift.type.ends_with("Egg")) eggTints.push_back(picture().color());
        tapOn();
        EXPECT_EQ(popup(), nullptr) << "one gift, one card, and the next tap closes";
    }
    ASSERT_EQ(eggTints.size(), 4u);
    for (std::size_t i = 0; i < eggTints.size(); ++i)
        for (std::size_t j = i + 1; j < eggTints.size(); ++j)
            EXPECT_NE(eggTints[i], eggTints[j]) << "each egg has its own colour";
}

TEST_F(GiftCardTest, CardsFollowInOrderSkippingUnknownKindsAndTheLastTapClosesThePopup) {
    // The counts list the cards that must appear, one tap each. For x 9, ruby 1, y 9, blueEgg 2
    // they are "x1" and "x2", so both unknown kinds are passed over without a tap. With a trailing
    // unknown kind, the tap on "x100" must already close the popup.
    struct Case {
        const char* what;
        std::vector<Gift> gifts;
        std::vector<std::string> counts;
    } cases[] = {
        {"a trailing unknown kind", {{"tevi", 100}, {"mystery", 1}}, {"x100"}},
        {"unknown kinds between and first",
         {{"x", 9}, {"ruby", 1}, {"y", 9}, {"blueEgg", 2}},
         {"x1", "x2"}},
        {"three known kinds", {{"tevi", 1}, {"ruby", 2}, {"greenEgg", 3}}, {"x1", "x2", "x3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.gifts);
        auto* fx = h->world().findByName("SoundEffect")->getComponent<AudioSource>();
        for (const std::string& count : c.counts) {
            ASSERT_NE(popup(), nullptr);
            EXPECT_EQ(shown("Card/Name_Count/Count"), count);
            EXPECT_EQ(fx->lastPlayed(), "SoundEffects/starSound");
            tapOn();
        }
        EXPECT_EQ(popup(), nullptr) << "gone after the last known card";
    }
}

TEST_F(GiftCardTest, TapsWhileTheLastCardLeavesDoNotKeepThePopup) {
    open({{"ruby", 1}});
    Node* area = popup()->find("TapArea");
    h->tap(area->path());
    // One frame is too short for the closing animation, so the second tap arrives while the card
    // is still leaving. It must neither restart the closing nor keep the popup.
    h->step();
    h->tap(area->path());
    h->advance(0.5);
    EXPECT_EQ(popup(), nullptr);
}

}  // namespace
}  // namespace wordsky
