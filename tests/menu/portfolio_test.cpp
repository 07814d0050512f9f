/*
 * Runs the portfolio screen inside the real game, from the server's reply to the tiles, popup and
 * card a player taps. `SetUp` writes a made-up word database and a small stage scene to a
 * temporary folder and boots the game into that stage. A test then calls `reply`, which pushes a
 * "Portfolyo" event; the handler registered in `SetUp` passes it to the `Portfolio` component,
 * which rebuilds its grid. The checks read the resulting nodes by name and path, so renaming a
 * node in the prefabs breaks them.
 */
#include "menu/portfolio.h"

#include <gtest/gtest.h>

#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "harness/game_harness.h"
#include "portfolio_fixture.h"

namespace wordsky {
namespace {

using harness::GameHarness;
using harness::GameOptions;
using harness::TempDir;
using nlohmann::json;
using test::CategoryPlan;
using test::EpisodePlan;

// Language ids are also the column suffixes of the made-up words: German texts end in `_2`, and
// those of native language 0 are the plain English words.
constexpr int kGerman = 2;
constexpr int kFrench = 7;

/// 40 listed words in two episodes of 20 (words 0-39).
std::vector<CategoryPlan> fortyWordCategory() {
    // Each list names exactly the words at home in its episode, so the home count and the listed
    // count are both 40.
    std::vector<int> first(20), second(20);
    for (int i = 0; i < 20; ++i) {
        first[i] = i;
        second[i] = 20 + i;
    }
    return {{"HOME", {{20, first}, {20, second}}}};
}

/// Eight small categories after the forty-word one: category c (1-8) holds word 39 + c alone.
std::vector<CategoryPlan> plan() {
    // Words are numbered in file order, so the 40 words of HOME take ids 0 to 39 and category c
    // begins at 39 + c. CAT1 holds word 40 and CAT8 word 47. Changing the size of HOME would shift
    // all of these ids.
    auto out = fortyWordCategory();
    for (int c = 1; c <= 8; ++c) out.push_back({"CAT" + std::to_string(c), {{1, {39 + c}}}});
    return out;
}

// One answer record as the server sends it. Both lists of a reply use this form, with `dogru` the
// right answers and `yanlis` the wrong ones.
json entry(int word, int dogru, int yanlis, int language = kGerman) {
    return {{"kelime_id", word}, {"language_id", language}, {"dogru", dogru}, {"yanlis", yanlis}};
}

// The real game on the fake server, with a made-up word database and a screen that holds
// the portfolio where the profile page holds it. The test forwards "Portfolyo" to it as the
// main menu does.
struct PortfolioTest : ::testing::Test {
    // Declared before `h`, so it is destroyed after it and the folder outlives the game that reads
    // from it.
    TempDir dir;
    std::unique_ptr<GameHarness> h;

    // The order matters: the files must exist before the game starts, and the scene must be
    // replaced before the first screen loads. The target language is set only after the boot, but
    // before any reply, because the portfolio filters by it.
    void SetUp() override {
        const test::WordFiles files = test::wordFiles(plan());
        dir.write("Words/words.xml", files.words);
        dir.write("Words/words2.xml", files.lists);
        // Only word 0 in German gets a recording, so the sound checks have to use that word.
        dir.write("Words/Sounds/word0/word0_German.wav", harness::silentWav());
        // `FrontCanvas` is needed as well as the container: the word popup and the large card are
        // looked for under it.
        dir.write("Scenes/ProfileStage.xml", R"(<scene><node name="Canvas"><Canvas/>
  <node name="PortfolioContainer" anchorMin="0,0" anchorMax="1,1" pos="0,-70" size="-60,-160">
    <instance prefab="Menu/Portfolio"/>
  </node>
</node><node name="FrontCanvas"><Canvas sortOrder="10"/></node></scene>)");
        GameOptions o;
        o.extraRoots = {dir.path()};
        o.prefs = [](Prefs& p) {
            prefSet(p, pref::privacyPolicy, 1);
            prefSet(p, pref::nativeLanguageSelected, 1);
            prefSet(p, pref::nativeLanguage, 0);
        };
        // Puts the stage in place of the login screen, so that booting to `LoginAccounts` ends
        // with the portfolio open.
        o.beforeFirstScreen = [](World& w) {
            w.scenes().replace(scene::LoginAccounts, "Scenes/ProfileStage", nullptr);
        };
        h = std::make_unique<GameHarness>(std::move(o));
        ASSERT_TRUE(h->bootTo(scene::LoginAccounts));
        // A German learner, as the new-player step stores it.
        prefSet(h->prefs(), pref::targetLanguage, kGerman);
        // The component is looked up when an event arrives rather than captured here, so the
        // handler holds no pointer to a node.
        h->session().On("Portfolyo",
                        [this](const net::SocketIOEvent& e) { portfolio().SocketPortfolyo(e); });
    }

    Portfolio& portfolio() {
        return *h->world().findByName("Portfolio")->getComponent<Portfolio>();
    }
    Node& grid() { return *h->world().findByName("PortfolyoCategoryContainer"); }
    /// The rows of the grid, top to bottom.
    std::vector<Node*> rows() {
        // The heading is a child of the same container as the rows and has to be skipped, or
        // `tile` would be off by one row.
        std::vector<Node*> out;
        for (const auto& child : grid().children())
            if (child->name() != "HeadTitle") out.push_back(child.get());
        return out;
    }
    Node& tile(int index) {
        // Tiles are numbered along the rows, three to a row: tile 4 is row 1, column 1, and tile 6
        // is row 2, column 0. A row that does not exist makes `at` throw.
        return *rows()
                    .at(static_cast<std::size_t>(index / 3))
                    ->childAt(static_cast<std::size_t>(index % 3));
    }
    // Sends both lists and then runs one more frame, so that the grid is read after the old rows
    // have gone; `rows` does not filter out destroyed nodes.
    void reply(const std::vector<json>& single, const std::vector<json>& multi) {
        h->push("Portfolyo",
                json{{"singlePortfolyo", json(single)}, {"multiPortfolyo", json(multi)}});
        h->step();
    }
    // A missing node or text gives back its path in place of a value, so a failed comparison names
    // what was not found.
    static std::string text(Node& root, const std::string& path) {
        Node* n = root.find(path);
        auto* t = n ? n->getComponent<Text>() : nullptr;
        return t ? t->text() : "<no " + path + ">";
    }
    static float bar(Node& root) {
        return root.find("ProgPercent")->getComponent<Slider>()->value();
    }
    // Null when the popup or card does not exist, which the tests use to tell a removed node from
    // a hidden one.
    Node* onTop(const std::string& name) {
        Node* front = h->world().findByName("FrontCanvas");
        return front ? front->child(name) : nullptr;
    }
    std::string lastSound() {
        return h->world().findByName("SoundEffect")->getComponent<AudioSource>()->lastPlayed();
    }
};

// Word 46 comes first as a French single-player entry, which is skipped, and then as a German duel
// entry, which makes CAT7 the last tile. Word 40 in the duels adds to CAT1 and opens no second
// tile.
TEST_F(PortfolioTest, CategoriesFillRowsOfThreeInTheOrderTheyWereFirstMet) {
    // Categories 1-5 from the single-player list, 6 and 7 only from duels; French entries and
    // a word the database lacks are left out.
    reply({entry(40, 1, 0), entry(41, 1, 0), entry(42, 1, 0), entry(43, 1, 0), entry(44, 1, 0),
           entry(46, 9, 9, kFrench), entry(999, 1, 0)},
          {entry(45, 0, 1), entry(40, 1, 1), entry(46, 2, 0)});
    const std::vector<Node*> r = rows();
    ASSERT_EQ(r.size(), 3u) << "seven categories take three rows";
    EXPECT_EQ(r[0]->childCount(), 3u);
    EXPECT_EQ(r[1]->childCount(), 3u);
    ASSERT_EQ(r[2]->childCount(), 1u) << "the seventh category starts the third row";
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(text(tile(i), "Title"), "CAT" + std::to_string(i + 1) + "_0") << i;
    // Rows stack downwards below the heading, tiles sit in the middle of their thirds.
    const float step = r[0]->rect.anchoredPosition.y - r[1]->rect.anchoredPosition.y;
    EXPECT_GT(step, 0.0f);
    EXPECT_FLOAT_EQ(r[1]->rect.anchoredPosition.y - r[2]->rect.anchoredPosition.y, step);
    EXPECT_LT(r[0]->rect.anchoredPosition.y, -100.0f) << "below HeadTitle";
    // A tile is anchored at the middle of its column, (column + 0.5) / 3: tile 4 in column 1 gives
    // 0.5 and tile 6 in column 0 gives 1/6.
    EXPECT_FLOAT_EQ(tile(4).rect.anchorMin.x, 0.5f);
    EXPECT_FLOAT_EQ(tile(6).rect.anchorMin.x, 1.0f / 6.0f);
    // The height is the depth of the last row plus one more step, so that the row itself fits
    // inside the scrolled area.
    EXPECT_FLOAT_EQ(grid().rect.sizeDelta.y, -r[2]->rect.anchoredPosition.y + step)
        << "the list reaches the last row";
    EXPECT_NE(grid().child("HeadTitle"), nullptr);
    // Word 40 has two right answers and one wrong, yet the category is complete: progress counts
    // words met, not answers that were right.
    EXPECT_EQ(text(tile(0), "ProgText"), "1/1");
    EXPECT_EQ(text(tile(0), "ProgPercent/Handle Slide Area/Handle/Text"), "%100");
    EXPECT_EQ(tile(0).find("Frame/Picture")->getComponent<Image>()->sprite(),
              "Words/Images/word40");
}

TEST_F(PortfolioTest, APlayerWithNoWordYetIsToldHowToCollectThem) {
    // False both when the hint is missing and when it or a parent is inactive.
    const auto hintShown = [&] {
        Node* hint = h->anyNode("EmptyHint");
        return hint && hint->activeInHierarchy();
    };
    reply({}, {});
    EXPECT_TRUE(hintShown());
    EXPECT_TRUE(rows().empty());
    // A second reply on the same screen, so the hint has to be hidden again and not merely left
    // out at the start.
    reply({entry(40, 1, 0)}, {});
    EXPECT_FALSE(hintShown());
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(PortfolioTest, ACategoryOfFortyListedWordsWithTwelveMetShowsTwelveOfFortyAndThirtyPercent) {
    std::vector<json> single;
    for (int id : {0, 1, 2, 3, 4, 5, 20, 21, 22}) single.push_back(entry(id, 1, 0));
    // Two met only in duels and one in both lists, which counts once.
    reply(single, {entry(30, 0, 2), entry(39, 1, 0), entry(0, 2, 2)});
    ASSERT_EQ(rows().size(), 1u);
    Node& home = tile(0);
    EXPECT_EQ(text(home, "Title"), "HOME_0");
    // Nine single-player words and three from duels, but word 0 is in both lists: 9 + 3 - 1 = 11.
    EXPECT_EQ(text(home, "ProgText"), "11/40");
    reply({entry(0, 1, 0), entry(1, 1, 0), entry(2, 1, 0), entry(3, 1, 0), entry(4, 1, 0),
           entry(5, 1, 0), entry(20, 1, 0), entry(21, 1, 0), entry(22, 1, 0), entry(23, 1, 0),
           entry(24, 1, 0), entry(39, 1, 0)},
          {});
    ASSERT_EQ(rows().size(), 1u) << "a reply replaces the grid";
    // Fetched again because the reply rebuilt the grid; `home` refers to a tile of the old one and
    // must not be used any more.
    Node& again = tile(0);
    EXPECT_EQ(text(again, "ProgText"), "12/40");
    EXPECT_EQ(text(again, "ProgPercent/Handle Slide Area/Handle/Text"), "%30");
    // The slider runs from 0 to 1 while the text shows 0 to 100, so 12/40 is 0.3 here and "%30"
    // there.
    EXPECT_FLOAT_EQ(bar(again), 0.3f);
    EXPECT_FLOAT_EQ(again.find("ProgPercent/Handle Slide Area/Handle")->rect.anchorMin.x, 0.3f)
        << "the percentage rides on the bar";
}

// The rate of a word is right / (right + wrong) after merging. Word 0 has 3 + 2 right and 1 + 2
// wrong, so 5/8 gives 62.5. Word 2 has no answers at all in single-player and gets its three wrong
// ones from duels, and its rate is a plain 0.
TEST_F(PortfolioTest, ATappedCategoryListsItsWordsWithMergedCountsAndRates) {
    reply({entry(0, 3, 1), entry(1, 4, 0), entry(2, 0, 0), entry(3, 0, 5)},
          {entry(0, 2, 2), entry(2, 0, 3)});
    h->tap(tile(0).path());
    h->advance(0.5);
    Node* popup = onTop("porfolioCatWordsPopupObject");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->activeInHierarchy());
    Node& list = *popup->find("Panel/WordsScroll/PortfolyoKelimeContainer");
    EXPECT_EQ(text(list, "Title/Text"), "HOME_0");
    struct Case {
        int word;
        const char* right;
        const char* wrong;
        const char* rate;
        float bar;
    } cases[] = {
        {0, "5", "3", "%62.5", 0.625f},  // 3 and 1 alone, 2 and 2 in duels
        {1, "4", "0", "%100", 1.0f},     // only right
        {2, "0", "3", "%0", 0.0f},       // only wrong, all in duels
        {3, "0", "5", "%0", 0.0f},
    };
    ASSERT_EQ(list.childCount(), 3u) << "the title and two rows";
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.word);
        // Child 0 of the list is the title, so rows start at 1. Word 3 is the first tile of the
        // second row, at child 2, column 0.
        Node& tile = *list.childAt(1 + i / 3)->childAt(static_cast<std::size_t>(i % 3));
        const std::string n = std::to_string(c.word);
        EXPECT_EQ(text(tile, "TargetLanguageText"), "word" + n + "_2");
        EXPECT_EQ(text(tile, "NativeLanguageText"), "word" + n);
        EXPECT_EQ(tile.find("WordIMG/Image/Image")->getComponent<Image>()->sprite(),
                  "Words/Images/word" + n);
        EXPECT_EQ(text(tile, "True_False/True/Text"), c.right);
        EXPECT_EQ(text(tile, "True_False/False/Text"), c.wrong);
        EXPECT_EQ(text(tile, "ProgPercent/Handle Slide Area/Handle/Text"), c.rate);
        EXPECT_FLOAT_EQ(bar(tile), c.bar);
    }

    h->tap(popup->find("Panel/CloseButton")->path());
    h->advance(0.5);
    EXPECT_FALSE(popup->activeInHierarchy());
    h->tap(tile(0).path());
    h->advance(0.5);
    // Closing only hides this popup, so the same node comes back. Its old rows must be cleared on
    // opening, or the child count would grow.
    EXPECT_EQ(onTop("porfolioCatWordsPopupObject"), popup) << "the popup is reused";
    EXPECT_TRUE(popup->activeInHierarchy());
    EXPECT_EQ(popup->find("Panel/WordsScroll/PortfolyoKelimeContainer")->childCount(), 3u)
        << "and refilled, not added to";
}

// The speaker sits inside the word's tile, so a tap on it must play the sound without also
// counting as a tap on the tile, which would open the card.
TEST_F(PortfolioTest, AWordOpensItsLargeCardWhichSaysItAndClosesOnItsButton) {
    reply({entry(0, 3, 1)}, {entry(0, 2, 2)});
    h->tap(tile(0).path());
    h->advance(0.5);
    Node& list =
        *onTop("porfolioCatWordsPopupObject")->find("Panel/WordsScroll/PortfolyoKelimeContainer");
    Node& word = *list.childAt(1)->childAt(0);
    h->tap(word.find("Sound")->path());
    EXPECT_EQ(lastSound(), "Words/Sounds/word0/word0_German");
    EXPECT_EQ(onTop("PortfolioBigWord"), nullptr) << "the speaker only speaks";

    h->tap(word.path());
    h->advance(0.5);
    Node* card = onTop("PortfolioBigWord");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(lastSound(), "Words/Sounds/word0/word0_German") << "the card says the word";
    Node& c = *card->find("Container");
    EXPECT_EQ(text(c, "TargetLanguageText"), "word0_2");
    EXPECT_EQ(text(c, "NativeLanguageText"), "word0");
    EXPECT_EQ(c.find("WordIMG/Image/Image")->getComponent<Image>()->sprite(), "Words/Images/word0");
    EXPECT_EQ(text(c, "True_False/True/Text"), "5");
    EXPECT_EQ(text(c, "True_False/False/Text"), "3");
    EXPECT_EQ(text(c, "ProgPercent/Handle Slide Area/Handle/Text"), "%62.5");

    h->tap(c.find("CloseButton")->path());
    h->advance(0.5);
    // Unlike the word popup, which stays hidden for reuse, the card is removed when it closes. The
    // popup beneath it stays open.
    EXPECT_EQ(onTop("PortfolioBigWord"), nullptr);
    EXPECT_TRUE(onTop("porfolioCatWordsPopupObject")->activeInHierarchy())
        << "back to the category's words";
}

// The same lists are sent twice and only the preference changes between them, so the filter has to
// read the target language anew for each reply. In French, word 41 comes from single-player and
// word 42 from duels, which gives CAT2 and CAT3.
TEST_F(PortfolioTest, OnlyTheTargetLanguageShowsAndAnUnreadableReplyKeepsTheGrid) {
    reply({entry(40, 1, 0), entry(41, 1, 0, kFrench)}, {entry(42, 1, 0, kFrench)});
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0]->childCount(), 1u);
    EXPECT_EQ(text(tile(0), "Title"), "CAT1_0");

    prefSet(h->prefs(), pref::targetLanguage, kFrench);
    reply({entry(40, 1, 0), entry(41, 1, 0, kFrench)}, {entry(42, 1, 0, kFrench)});
    ASSERT_EQ(rows().size(), 1u);
    ASSERT_EQ(rows()[0]->childCount(), 2u);
    EXPECT_EQ(text(tile(0), "Title"), "CAT2_0");
    EXPECT_EQ(text(tile(1), "Title"), "CAT3_0");

    // Only one of the two lists is malformed, and the other is a valid empty one. The reply is
    // dropped whole: had it been read as "no words", the grid would now be empty.
    h->push("Portfolyo",
            json{{"singlePortfolyo", "not a list"}, {"multiPortfolyo", json::array()}});
    h->step();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0]->childCount(), 2u);
    // The stored categories survive along with the tiles, so the data and the screen still agree.
    EXPECT_EQ(portfolio().categories().size(), 2u);
}

}  // namespace
}  // namespace wordsky
