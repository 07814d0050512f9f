// The egg store of the main menu on the real game: the egg popup of each kind, the purchase and
// its answers, the egg-opening popup's three presses, the rewards one by one and the cards in
// rows of three, 0.3 s apart on the game clock.
#include "menu/egg_store.h"

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "menu/egg_awards.h"
#include "menu/main_menu.h"
#include "store_fixture.h"

namespace wordsky {
namespace {

using nlohmann::json;
using test::LogLines;

// One reward of a purchase answer: the name picks icon and label, the amount is shown as it is.
json reward(const char* name, int amount) {
    return {{"rewardName", name}, {"amount", amount}};
}

// Builds a successful purchase answer holding one egg. The kind travels as a string, so
// bought("3", ...) opens the gold egg; a number in its place makes the answer unreadable. The
// currency goes under birim.
json bought(const char* egg, json rewards, const char* currency = "ruby") {
    return {{"response", "true"},
            {"birim", currency},
            {"kazanilanlar", json::array({{{"eggName", egg}, {"reward", rewards}}})}};
}

// Reaches the store and the egg-opening popup by node path. The popup exists only between a
// readable purchase answer and the collecting of its awards, so openingPopup() is null outside
// that time and egg() may be called only within it.
struct Eggs : test::StoreMenu {
    EggStore& store() { return *h->anyNode("StorePage")->getComponent<EggStore>(); }
    Node* openingPopup() { return h->world().findByName("FrontCanvas")->child("EggOpeningPopup"); }
    EggAwards& egg() {
        return *openingPopup()
                    ->find("Container/SafeAreaPanel/Platform_Egg/Container_Egg/Egg")
                    ->getComponent<EggAwards>();
    }
    Node& eggNode() { return egg().node(); }
    std::string eggSprite() { return eggNode().getComponent<Image>()->sprite(); }
    std::string sprite(Node& root, const char* path) {
        return root.find(path)->getComponent<Image>()->sprite();
    }
    std::string label(Node& root, const char* path) {
        return root.find(path)->getComponent<Text>()->text();
    }
    std::string lastSound() {
        return h->world().findByName("SoundEffect")->getComponent<AudioSource>()->lastPlayed();
    }
    /// Buys an egg as the server confirms it and cracks it open with three taps.
    void openEgg(const json& answer) {
        h->push("magazaSatinAlResponse", answer);
        h->advance(0.5);
        ASSERT_NE(openingPopup(), nullptr);
        // Three presses take the egg from picture 0 to picture 3. The third opens it and, if there
        // are rewards, shows the first one.
        for (int press = 0; press < 3; ++press) {
            h->tap(eggNode().path());
            h->advance(0.2);
        }
    }
    // The 0.1 s run here counts towards the card reveal when the tap is the one that ends the
    // effect.
    void tapEffect() {
        h->tap(openingPopup()->child("effectClickButton")->path());
        h->advance(0.1);
    }
    // The cards are created inactive before the reveal, so the size of awardCards says nothing
    // about what is visible; only active ones are counted.
    int cardsShown() {
        int n = 0;
        for (Node* card : egg().awardCards) n += card->activeSelf();
        return n;
    }
};

TEST_F(Eggs, EachKindShowsItsNamePicturesAndPricesAndOnlyTheBrownEggSellsForTp) {
    open();
    h->press("selectPage:0");
    h->advance(0.6);
    // What the popup must show for one kind. Only the brown egg has a TP price, and kind 7 stands
    // for any number outside 1 to 4, which looks and costs like the brown egg.
    struct Case {
        int kind;
        const char* nameKey;
        const char* picture;
        const char* tp;  // "" when its button is hidden
        const char* ruby;
    } cases[] = {
        {1, "brownEgg", "Images/Store/bronzeEgg/0", "350", "25"},
        {2, "blueEgg", "Images/Store/silverEgg/0", "", "60"},
        {3, "greenEgg", "Images/Store/goldEgg/0", "", "130"},
        {4, "purpleEgg", "Images/Store/sapphireEgg/0", "", "210"},
        {7, "brownEgg", "Images/Store/bronzeEgg/0", "350", "25"},  // any other number
    };
    Node& popup = *h->anyNode("eggPopup");
    for (const Case& c : cases) {
        const std::string what = "egg " + std::to_string(c.kind);
        // Kinds 1 to 4 are pressed as a player would; 7 is handed straight to the store to reach
        // the fallback.
        if (c.kind <= 4) {
            h->press("buyEggPopup:" + std::to_string(c.kind));
        } else {
            store().buyEggPopup(c.kind);
        }
        h->advance(0.5);
        // The chosen number is kept as given. Kind 7 looks like the brown egg but is still stored,
        // and later sent, as 7.
        EXPECT_EQ(store().storeSecilenUrun, c.kind) << what;
        EXPECT_EQ(popup.getComponent<Animator>()->currentState(), "openBuyEggPopup") << what;
        EXPECT_EQ(label(popup, "Content/EggName"), text(c.nameKey)) << what;
        EXPECT_EQ(sprite(popup, "eggImgContent/Egg"), c.picture) << what;
        EXPECT_EQ(sprite(popup, "eggImgContent/eggShadow"), "Images/Store/eggShadow") << what;
        EXPECT_EQ(label(popup, "Content/Cikabilecekler"), text("contents")) << what;
        EXPECT_EQ(label(popup, "Content/CikabileceklerAciklama"),
                  text("profile_jokers") + "\nTP\nRuby")
            << what;
        Node* tpButton = popup.find("Content/Buttons/buyWithTP");
        // The button itself is hidden, not just left without a price, which is why its label is
        // read only when there is one.
        EXPECT_EQ(tpButton->activeSelf(), *c.tp != '\0') << what;
        if (*c.tp) {
            EXPECT_EQ(label(popup, "Content/Buttons/buyWithTP/Text"), c.tp) << what;
        }
        EXPECT_TRUE(popup.find("Content/Buttons/buyWithRuby")->activeSelf()) << what;
        EXPECT_EQ(label(popup, "Content/Buttons/buyWithRuby/Text"), c.ruby) << what;

        // Without this, the wait below could be met by the purchase of the previous kind.
        h->server().clearEmitted();
        // Kinds with a TP price are bought with TP, the rest with rubies: kind 1 sends birim
        // "tevi" and urun "1", kind 2 sends "ruby" and "2".
        h->press(*c.tp ? "buyObjWithTevi" : "buyObjWithRuby");
        EXPECT_EQ(h->waitEmitted("magazaSatinAl"),
                  (json{{"birim", *c.tp ? "tevi" : "ruby"}, {"urun", std::to_string(c.kind)}}))
            << what;
        // Closed again so that the next kind has to open the popup and fill it anew.
        h->press("closeEggPopup");
        h->advance(0.5);
    }
}

TEST_F(Eggs, ARefusalShowsItsCurrencysMessageAnUnknownCurrencyNoneAndAnUnsavedOneAnError) {
    open();
    // The currency picks the message, not the wording of the refusal: "notEnough" and "false" act
    // alike. A missing or unknown currency shows nothing, and "notSaved" gives the general error
    // even when a currency is named.
    struct Case {
        json answer;
        const char* title;  // "" for none
        const char* content;
    } cases[] = {
        {{{"response", "notEnough"}, {"birim", "ruby"}, {"kazanilanlar", json::array()}},
         "yetersizRuby",
         "yetersizRubyContent"},
        {{{"response", "false"}, {"birim", "tevi"}}, "yetersizTP", "yetersizTPContent"},
        {{{"response", "notEnough"}, {"birim", "gold"}}, "", ""},
        {{{"response", "false"}}, "", ""},
        // The server could not store the purchase: not a shortage of either currency.
        {{{"response", "notSaved"}, {"birim", "ruby"}}, "error", "notSavedDesc"},
    };
    for (const auto& c : cases) {
        h->server().clearEmitted();
        h->push("magazaSatinAlResponse", c.answer);
        h->advance(0.5);
        // The balances are requested again after a refusal too, also when no message appears.
        EXPECT_EQ(h->server().countEmitted("getTPandRuby"), 1) << c.answer;
        EXPECT_EQ(openingPopup(), nullptr) << c.answer;
        if (*c.title) {
            EXPECT_EQ(popupTitle(), title(c.title)) << c.answer;
            EXPECT_TRUE(h->showsText(text(c.content))) << c.answer;
            closeMessage();
        } else {
            EXPECT_TRUE(h->popups().empty()) << c.answer;
        }
    }
}

TEST_F(Eggs, ThreePressesOpenTheEggAndPressesAfterwardsChangeNothing) {
    open();
    // Kind 3 uses the goldEgg pictures, numbered 0 to 3: whole, then one step further with each
    // press.
    h->push("magazaSatinAlResponse", bought("3", json::array({reward("tevi", 120)})));
    h->advance(0.5);
    ASSERT_NE(openingPopup(), nullptr);
    EXPECT_EQ(openingPopup()->getComponent<Animator>()->currentState(), "OpenPopup");
    EXPECT_EQ(lastSound(), "SoundEffects/buyedEggSound");
    EXPECT_EQ(eggSprite(), "Images/Store/goldEgg/0");
    EXPECT_EQ(egg().eggIMG.size(), 4u);
    Node* finger = openingPopup()->find("Container/SafeAreaPanel/Platform_Egg/Finger");
    Node* particle = eggNode().parent()->child("EggParticle");
    EXPECT_TRUE(finger->activeSelf());

    // Held down, the egg gives a little; let go, it is whole-sized again.
    egg().OnPointerDown();
    // The press takes effect on the way down: picture, sound and the hidden finger all change
    // before the release, which only restores the scale.
    EXPECT_FLOAT_EQ(eggNode().scale.x, EggAwards::kPressedScale);
    EXPECT_EQ(eggNode().getComponent<Animator>()->currentState(), "Empty");
    EXPECT_FALSE(finger->activeSelf());
    EXPECT_EQ(eggSprite(), "Images/Store/goldEgg/1");
    EXPECT_EQ(lastSound(), "SoundEffects/eggHit");
    egg().OnPointerUp();
    EXPECT_FLOAT_EQ(eggNode().scale.x, 1.0f);

    h->tap(eggNode().path());
    EXPECT_EQ(eggSprite(), "Images/Store/goldEgg/2");
    // The second press still leaves the particles off; they belong to the third, which opens the
    // egg.
    EXPECT_FALSE(particle->activeSelf());
    h->tap(eggNode().path());
    EXPECT_EQ(eggSprite(), "Images/Store/goldEgg/3");
    EXPECT_TRUE(particle->activeSelf());
    EXPECT_FALSE(egg().durum);
    // The third press ends at full scale, so the egg is not left shrunken behind the effect.
    EXPECT_FLOAT_EQ(eggNode().scale.x, 1.0f) << "the opening press let go";
    EXPECT_TRUE(openingPopup()->child("effectBG")->activeSelf());
    EXPECT_TRUE(openingPopup()->child("eggAwardEffect")->activeSelf());

    // The handlers are called directly, so the presses reach the egg whatever lies over it. An
    // opened egg ignores them: no shrinking, no fifth picture, no step to the next reward.
    for (int press = 0; press < 3; ++press) {
        egg().OnPointerDown();
        EXPECT_FLOAT_EQ(eggNode().scale.x, 1.0f);
        EXPECT_EQ(eggSprite(), "Images/Store/goldEgg/3");
        egg().OnPointerUp();
    }
    EXPECT_EQ(egg().i, 3);
    // The count is 1 because opening the egg already shows the first reward.
    EXPECT_EQ(egg().eggAwardCount, 1) << "presses on the egg show no more rewards";
}

TEST_F(Eggs, RewardsShowOneByOneThenTheirCardsInRowsOfThreeOnTheGameClock) {
    open();
    // Five rewards fill one row of three and part of a second, and the last name is one the game
    // does not know.
    const json rewards = json::array({reward("tevi", 300), reward("ruby", 12), reward("joker1", 2),
                                      reward("joker2", 1), reward("mystery", 9)});
    openEgg(bought("4", rewards));
    Node& effect = *openingPopup()->child("eggAwardEffect");
    // How each reward must look, in the order sent. The unknown one falls back to the points icon
    // and an empty name but keeps its amount, so nothing won is dropped.
    struct Shown {
        const char* icon;
        std::string name;
        const char* count;
    } shown[] = {
        {"Images/Icons/points", "TP", "300"},
        {"Images/Icons/ruby", "Ruby", "12"},
        {"Images/Icons/jokerScreenDimming", text("profile_screenBlock"), "2"},
        {"Images/Icons/jokerWordFreeze", text("profile_iceWord"), "1"},
        {"Images/Icons/points", "", "9"},  // a reward the table does not know
    };
    for (std::size_t n = 0; n < std::size(shown); ++n) {
        // The first reward came with the opening press, so five rewards need four taps here; the
        // fifth tap, further down, ends the effect.
        if (n > 0) tapEffect();
        EXPECT_EQ(egg().eggAwardCount, static_cast<int>(n + 1));
        EXPECT_EQ(effect.getComponent<Animator>()->currentState(), "EggAwardEffect");
        EXPECT_EQ(sprite(effect, "Icon"), shown[n].icon) << n;
        EXPECT_EQ(label(effect, "Texts/Name"), shown[n].name) << n;
        EXPECT_EQ(label(effect, "Texts/Count"), shown[n].count) << n;
        EXPECT_EQ(cardsShown(), 0) << "no card before the effect ends";
    }
    EXPECT_EQ(lastSound(), "SoundEffects/awardHit");

    // Five cards in two rows, three and two, each as its reward shows.
    Node& container = *openingPopup()->find("Container/SafeAreaPanel/awardContainer");
    // The rows are already laid out while the last reward is still showing, with every card
    // hidden.
    ASSERT_EQ(container.childCount(), 2u);
    EXPECT_EQ(container.childAt(0)->childCount(), 3u);
    EXPECT_EQ(container.childAt(1)->childCount(), 2u);
    // The full row's cards in the middle of its thirds, the last row's centred as a pair.
    const float expectedX[] = {1.0f / 6, 0.5f, 5.0f / 6, 1.0f / 3, 2.0f / 3};
    ASSERT_EQ(egg().awardCards.size(), 5u);
    for (std::size_t n = 0; n < 5; ++n)
        EXPECT_NEAR(egg().awardCards[n]->rect.anchorMin.x, expectedX[n], 1e-4) << "card " << n;
    EXPECT_EQ(label(*egg().awardCards[2], "Texts/Name"), text("profile_screenBlock"));
    EXPECT_EQ(label(*egg().awardCards[4], "Texts/Count"), "9");

    tapEffect();  // after the last reward: the effect goes and the cards come
    EXPECT_FALSE(effect.activeSelf());
    EXPECT_FALSE(openingPopup()->child("effectBG")->activeSelf());
    EXPECT_FALSE(openingPopup()->child("effectClickButton")->activeSelf());
    Node* collect = openingPopup()->find("Container/SafeAreaPanel/getAwardButton");
    // The first card at once (the tap took 0.1 s), one more every 0.3 s of game time.
    EXPECT_EQ(cardsShown(), 1);
    // Counted from the tap, cards are due at 0, 0.3, 0.6, 0.9 and 1.2 s and the button at 1.5 s.
    // The checks fall at 0.1, 0.4, 1.0, 1.3 and 1.6 s, so none sits on a boundary where one frame
    // would decide.
    h->advance(0.3);
    EXPECT_EQ(cardsShown(), 2);
    // Frames go on running for a second, but the game time stands still, so the reveal resumes
    // later where it stopped.
    h->world().clock().setTimeScale(0);
    h->advance(1.0);
    EXPECT_EQ(cardsShown(), 2) << "a stopped game clock holds the reveal";
    h->world().clock().setTimeScale(1);
    // Two intervals bring two cards: game time goes from 0.4 to 1.0 s, passing 0.6 and 0.9.
    h->advance(0.6);
    EXPECT_EQ(cardsShown(), 4);
    EXPECT_FALSE(collect->activeSelf());
    h->advance(0.3);
    EXPECT_EQ(cardsShown(), 5);
    EXPECT_FALSE(collect->activeSelf()) << "the last card's wait comes first";
    h->advance(0.3);
    EXPECT_TRUE(collect->activeSelf());

    h->tap(collect->path());
    h->advance(0.6);
    EXPECT_EQ(openingPopup(), nullptr) << "collected and gone";
}

TEST_F(Eggs, AnEggWithoutRewardsOffersTheAwardButtonAsSoonAsItOpens) {
    open();
    // With nothing to show, the third press skips both the effect and the card reveal: the button
    // is there without a further tap.
    openEgg(bought("2", json::array(), "ruby"));
    EXPECT_TRUE(egg().awardCards.empty());
    EXPECT_TRUE(openingPopup()->find("Container/SafeAreaPanel/getAwardButton")->activeSelf());
    EXPECT_FALSE(openingPopup()->child("effectBG")->activeSelf());
    EXPECT_FALSE(openingPopup()->child("eggAwardEffect")->activeSelf());
}

TEST_F(Eggs, AnEggOfAnotherKindOpensAsTheBrownOneAndUnreadableContentsOpenNothing) {
    open();
    // An unknown kind in the answer opens with the brown egg's pictures, so the reward can still
    // be collected.
    openEgg(bought("9", json::array({reward("ruby", 5)})));
    EXPECT_EQ(eggSprite(), "Images/Store/bronzeEgg/3");
    // One reward needs a single tap to end the effect. The second that follows covers its card and
    // the 0.3 s wait before the button.
    h->tap(openingPopup()->child("effectClickButton")->path());
    h->advance(1.0);
    h->tap(openingPopup()->find("Container/SafeAreaPanel/getAwardButton")->path());
    h->advance(0.6);
    // The loop below takes a null popup as proof that nothing opened, so this one has to be gone
    // first.
    ASSERT_EQ(openingPopup(), nullptr);

    // Successful answers whose contents cannot be used: no list, an empty list, a kind given as a
    // number, and a list sent as a string of JSON.
    const json unreadable[] = {
        {{"response", "true"}, {"birim", "ruby"}},
        {{"response", "true"}, {"birim", "ruby"}, {"kazanilanlar", json::array()}},
        {{"response", "true"}, {"kazanilanlar", json::array({{{"eggName", 1}}})}},
        {{"response", "true"}, {"kazanilanlar", "[{\"eggName\":\"1\"}]"}},
    };
    for (const json& answer : unreadable) {
        LogLines log;
        h->server().clearEmitted();
        h->push("magazaSatinAlResponse", answer);
        h->advance(0.3);
        EXPECT_EQ(openingPopup(), nullptr) << answer;
        // The answer is logged once and dropped, but the balances are still requested, since the
        // server has reported a purchase.
        EXPECT_EQ(log.count("MainMenu"), 1u) << answer;
        EXPECT_EQ(h->server().countEmitted("getTPandRuby"), 1) << answer;
    }
}

TEST_F(Eggs, TheBalancesLeadToTheStoreAndASectionScrollsIntoView) {
    open();
    MainMenu& menu = *dynamic_cast<MainMenu*>(h->world().sceneController());
    Node& container = *h->anyNode("storeContainer");
    // Starting on another page makes the move to the store by the balance tap visible.
    h->press("selectPage:2");
    h->advance(0.5);
    h->tap("Canvas/TopBar/TPBalance");
    h->advance(0.6);
    EXPECT_EQ(h->anyNode("PageSwipeContainer")->getComponent<Pager>()->currentPage(),
              MainMenu::Store);
    EXPECT_FLOAT_EQ(container.rect.anchoredPosition.y, 0.0f) << "the eggs are at the top";

    // The position is read straight after the call with no frame in between, so the scroll has to
    // be set at once.
    menu.goToStore("Characters");
    const float scrolled = container.rect.anchoredPosition.y;
    EXPECT_GT(scrolled, 0.0f);
    // The upper limit is 995: a section near the end stops there instead of scrolling past the
    // contents.
    EXPECT_LE(scrolled, 1220.0f - 225.0f) << "no higher than the store's end allows";
    EXPECT_TRUE(shown("chooseCharacterButton"));
    // An unknown name keeps the position reached before; it does not jump back to the top.
    menu.goToStore("Nowhere");
    EXPECT_FLOAT_EQ(container.rect.anchoredPosition.y, scrolled) << "an unknown section";
}

}  // namespace
}  // namespace wordsky
