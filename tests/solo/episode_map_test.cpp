// The episode map of the main menu on the real game and word files: the groups, the open
// and locked tiles, the stars, the unlock lists, the faces and starting an episode.
#include "solo/episode_map.h"

#include <gtest/gtest.h>

#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/socket_io_component.h"
#include "core/words_system.h"
#include "engine/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "harness/game_harness.h"
#include "menu/main_menu.h"
#include "solo_test_support.h"

namespace wordsky {
namespace {

using nlohmann::json;

// Fixture for the tests below: each one gets its own game, already standing in the main menu.
// show() plays one request and reply, and the other helpers then read the resulting node tree, so
// they describe the group shown last.
struct Map : ::testing::Test {
    std::unique_ptr<harness::GameHarness> h;

    void SetUp() override {
        harness::GameOptions o;
        o.prefs = [](Prefs& p) {
            prefSet(p, pref::privacyPolicy, 1);
            prefSet(p, pref::userName, "Kestrel42");
        };
        h = std::make_unique<harness::GameHarness>(std::move(o));
        // A fatal failure in SetUp() keeps the test body from running, so the helpers can count on
        // the menu scene being there.
        ASSERT_TRUE(h->switchTo(scene::MainMenu));
    }

    // Looked up anew on each call and dereferenced unchecked, so it is usable only while the scene
    // holds an EpisodeMap, not after a test has moved on to the game scene.
    EpisodeMap& map() { return *h->world().sceneRoot().getComponentInChildren<EpisodeMap>(true); }
    const WordDatabase& words() { return h->world().services().get<WordsSystem>().database(); }

    /// Presses learn button `group` as a player does and answers with `reply`.
    void show(int group, const json& reply) {
        // A player closes the list first; the four buttons lie under it.
        if (h->anyNode("learnCategorysPopup")->activeSelf()) {
            h->press("closeLearnCategorysPopup");
            h->advance(0.4);
        }
        // The groups popup may still be open from an earlier show() in the same test, so it is
        // opened only when needed.
        if (!h->anyNode("learnGroupsPopup")->activeSelf()) {
            h->press("openLearnGroups");
            h->advance(0.4);
        }
        // Forgets the requests of earlier calls; otherwise waitEmitted() could be satisfied by an
        // old "getPlayedEpisode" and the reply would go out before the new request.
        h->server().clearEmitted();
        h->press("learnButton" + std::to_string(group));
        h->waitEmitted("getPlayedEpisode");
        EXPECT_FALSE(h->server().lastEmitted("getPlayedEpisode")->data) << "sent without data";
        h->push("PlayedEpisode", reply);
        h->advance(0.1);
    }
    // Builds a complete reply: all three fields are present even when empty. The ids in the two
    // unlock lists count from one, so a test sends the in-memory id plus 1, while "episodeID" in
    // `played` is the in-memory id itself.
    static json reply(json played = json::array(), json categories = json::array(),
                      json episodes = json::array()) {
        return {{"episodePlayed", played},
                {"unlockedCategorys", categories},
                {"unlockedEpisodes", episodes}};
    }

    // The category's episodes in load order, the order in which "first" and "next" episode are
    // meant below. The pointers refer to the database's own entries and must not outlive the game.
    std::vector<const Episode*> episodesOf(int category) {
        std::vector<const Episode*> out;
        for (const auto& e : words().episodes()) {
            if (e.category_id == category) out.push_back(&e);
        }
        return out;
    }
    Node* list() { return h->anyNode("categoryScrollView")->child("Content"); }
    std::vector<std::string> rowNames() {
        std::vector<std::string> out;
        for (const auto& row : list()->children()) {
            // A destroyed row can still be among the children after the list was replaced;
            // counting it would mix the previous group into the current one.
            if (!row->isDestroyed()) out.push_back(row->name());
        }
        return out;
    }
    // Finds a tile in the rows now shown, or nullptr when the episode belongs to another group.
    // open() and stars() use the result unchecked, so call them only for episodes of the group
    // last shown.
    Node* tile(int episode) {
        for (const auto& row : list()->children()) {
            if (row->isDestroyed()) continue;
            if (Node* t = row->find("Viewport/Content/Episode" + std::to_string(episode))) return t;
        }
        return nullptr;
    }
    // Judges by what the button would do: it is open when it is bound to PlayEpisode with this
    // very id. The lock overlay "Filtre" is checked against that on every call, so a tile that
    // looks open but does nothing fails the test that asked.
    bool open(int episode) {
        Node* t = tile(episode);
        const auto& op = t->getComponent<Button>()->operation();
        const bool bound = op.name == "PlayEpisode" && op.argument == std::to_string(episode);
        EXPECT_EQ(bound, !t->child("Filtre")->activeSelf()) << "the lock shows exactly when locked";
        return bound;
    }
    // Counts the stars that are completely filled; a partly filled one adds nothing.
    int stars(int episode) {
        int n = 0;
        for (const char* star : {"Stars/Star1", "Stars/Star2", "Stars/Star3"})
            n += tile(episode)->find(star)->getComponent<Image>()->fillAmount() == 1.0f;
        return n;
    }
    // Entry i tells whether the category's i-th episode in load order is open.
    std::vector<bool> openIn(int category) {
        std::vector<bool> out;
        for (const Episode* e : episodesOf(category)) out.push_back(open(e->id));
        return out;
    }
};

TEST_F(Map, ANewPlayerSeesTheFirstEpisodeOfEveryFreeCategoryOpenAndNoLevelEpisode) {
    show(1, reply());
    ASSERT_TRUE(h->anyNode("learnCategorysPopup")->activeSelf());
    std::vector<std::string> expected;
    for (const auto& c : words().categorys()) {
        if (EpisodeMap::groupOf(c.id) == 1) expected.push_back("Category" + std::to_string(c.id));
    }
    EXPECT_EQ(rowNames(), expected) << "the group's categories in load order";
    for (const auto& c : words().categorys()) {
        if (EpisodeMap::groupOf(c.id) != 1) continue;
        const auto opened = openIn(c.id);
        const bool level = EpisodeMap::isLevelCategory(c);
        // With nothing played, a free category gives true, false, false and so on, and a level
        // category gives false throughout.
        for (std::size_t i = 0; i < opened.size(); ++i)
            EXPECT_EQ(opened[i], !level && i == 0) << c.english << " episode " << i;
        EXPECT_EQ(h->anyNode("Category" + std::to_string(c.id))
                      ->find("Viewport/CategoryName")
                      ->getComponent<Text>()
                      ->text(),
                  c.english)
            << "named in the native language (English here)";
    }
    show(2, reply());
    for (int level = 17; level <= 22; ++level) {
        for (bool o : openIn(level)) EXPECT_FALSE(o) << "level category " << level;
    }
}

// The reply unlocks category 3 and episode 10, which must be stored as 2 and 9, while the played
// episode 9 must stay 9. Shifting that one too would put its two stars on episode 8.
TEST_F(Map, IdsOfTheReplyAreNumbersFromOneAndPlayedEpisodesAreNot) {
    show(1, reply(json::array({{{"episodeID", 9}, {"time", "2026-01-01"}, {"star", 2}}}),
                  json::array({{{"id", 3}}}), json::array({{{"id", 10}}})));
    const EpisodeMap& m = map();
    EXPECT_EQ(m.unlockedCategorysID, std::vector<std::int32_t>{2});
    EXPECT_EQ(m.unlockedEpisodesID, std::vector<std::int32_t>{9});
    ASSERT_EQ(m.playedEpisode.size(), 1u);
    EXPECT_EQ(m.playedEpisode[0].episodeID, 9);
    // Stops here if the tile is absent, since open() and stars() would dereference a null pointer.
    ASSERT_TRUE(tile(9));
    EXPECT_TRUE(open(9));
    EXPECT_EQ(stars(9), 2) << "in-memory episode 9 is the played one";
}

TEST_F(Map, InALockedLevelCategoryOnlyTheFirstUnlockedUnplayedEpisodeOpens) {
    const auto a1 = episodesOf(17);
    // Guards the indexes 4 and 5 used next.
    ASSERT_GE(a1.size(), 6u);
    const int fifth = a1[4]->id, sixth = a1[5]->id;
    // Both episodes are unlocked by the reply, each sent as its id plus 1, yet only the earlier
    // may open.
    show(2, reply(json::array(), json::array(),
                  json::array({{{"id", fifth + 1}}, {{"id", sixth + 1}}})));
    EXPECT_TRUE(open(fifth));
    EXPECT_FALSE(open(sixth)) << "the earlier in load order is the next to learn";
    for (std::size_t i = 0; i < a1.size(); ++i) {
        if (i != 4) {
            EXPECT_FALSE(open(a1[i]->id)) << i;
        }
    }
    // An unlocked level category opens its first unplayed episode like a free one.
    show(2, reply(json::array(), json::array({{{"id", 19}}})));
    // Id 19 in the reply is category 18 in memory. The episodes unlocked by the first reply are
    // still held, but they belong to category 17 and do not affect this one.
    EXPECT_TRUE(open(episodesOf(18)[0]->id));
    EXPECT_FALSE(open(episodesOf(18)[1]->id));
}

TEST_F(Map, PlayedEpisodesShowTheirStarsAndTheNextOneIsOpen) {
    const auto food = episodesOf(7);
    ASSERT_GE(food.size(), 5u);
    json played = json::array();
    // Gives the first three episodes 3, 2 and 1 stars, so a star count read from the wrong episode
    // shows up.
    for (int i = 0; i < 3; ++i)
        played.push_back({{"episodeID", food[i]->id}, {"time", ""}, {"star", 3 - i}});
    show(1, reply(played));
    // Three played episodes and the next one are open, the fifth is not. The vectors are compared
    // with their lengths, so category 7 must have exactly five episodes.
    EXPECT_EQ(openIn(7), (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(stars(food[0]->id), 3);
    EXPECT_EQ(stars(food[1]->id), 2);
    EXPECT_EQ(stars(food[2]->id), 1);
    EXPECT_EQ(stars(food[3]->id), 0);
}

// A star value of 7 is neither clamped to three nor does it reject the reply: the episode is open
// with no star filled. Episode 9999 is accepted in the same reply without disturbing the others.
TEST_F(Map, StarsOutsideOneToThreeFillNoneAndTheUnknownEpisodeOfAReplyMatchesNothing) {
    const auto birds = episodesOf(2);
    show(1, reply(json::array({{{"episodeID", birds[0]->id}, {"time", ""}, {"star", 7}},
                               {{"episodeID", 9999}, {"time", ""}, {"star", 3}}})));
    EXPECT_TRUE(open(birds[0]->id));
    EXPECT_EQ(stars(birds[0]->id), 0);
}

TEST_F(Map, CategoryZeroNeverAppearsAndAnotherButtonReplacesTheList) {
    for (int group = 1; group <= EpisodeMap::kGroupCount; ++group) {
        show(group, reply());
        const auto rows = rowNames();
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "Category0"), 0) << group;
        for (const auto& row : rows) {
            // Skips the eight letters of "Category", so "Category12" gives 12.
            const int id = std::stoi(row.substr(8));
            EXPECT_EQ(EpisodeMap::groupOf(id), group) << row;
        }
        EXPECT_EQ(map().playMenuType, group);
        EXPECT_FLOAT_EQ(list()->rect.anchoredPosition.y, 0.0f) << "the list starts at the top";
    }
}

// Compares each tile's colour with that of the menu's node for that face, so a recoloured face
// does not break the test. Tiles are read before the next show(), which replaces the rows they
// belong to.
TEST_F(Map, FacesFollowTheGroupAndTheBonusCategory) {
    auto colourOf = [&](Node* n) { return n->getComponent<Image>()->color(); };
    auto face = [&](const char* name) { return colourOf(h->anyNode(name)); };
    show(1, reply());
    EXPECT_EQ(colourOf(tile(episodesOf(16)[0]->id)), face("bonusEpisodeSprite"));
    EXPECT_EQ(tile(episodesOf(1)[0]->id)->find("AnaResim/Image")->getComponent<Image>()->sprite(),
              "Images/Learn/2");
    show(2, reply());
    Node* level = tile(episodesOf(17)[0]->id);
    EXPECT_EQ(colourOf(level), face("euPortfolioSprite"));
    EXPECT_EQ(level->find("AnaResim/Image")->getComponent<Image>()->sprite(), "Images/Learn/eu");
    EXPECT_FLOAT_EQ(level->child("EpisodeName")->rect.anchoredPosition.y, -22.0f)
        << "below the band of the levels' face";
    show(3, reply());
    Node* kids = tile(episodesOf(25)[0]->id);
    EXPECT_EQ(colourOf(kids), face("kidsPortfolioSprite"));
    EXPECT_FLOAT_EQ(kids->child("EpisodeName")->rect.anchoredPosition.y, 0.0f);
    show(4, reply());
    EXPECT_EQ(colourOf(tile(episodesOf(31)[0]->id)), face("teenPortfolioSprite"));
}

// The second reply has empty lists, yet 17 and 79 (sent as 18 and 80) must remain: a reply adds to
// the unlock lists and does not replace them.
TEST_F(Map, TheUnlockListsOnlyGrowWhileTheMenuLives) {
    show(2, reply(json::array(), json::array({{{"id", 18}}}), json::array({{{"id", 80}}})));
    show(2, reply());
    EXPECT_EQ(map().unlockedCategorysID, std::vector<std::int32_t>{17});
    EXPECT_EQ(map().unlockedEpisodesID, std::vector<std::int32_t>{79});
    EXPECT_TRUE(open(episodesOf(17)[0]->id)) << "still unlocked by the earlier reply";
}

TEST_F(Map, AReplyWithMissingFieldsOpensNothingAndTheMapStaysUsable) {
    // In order: no "episodePlayed" field, a played episode without "episodeID", a category id that
    // is a string, and an unlocked episode without an id.
    const json bad[] = {
        json{{"unlockedCategorys", json::array()}, {"unlockedEpisodes", json::array()}},
        reply(json::array({{{"time", ""}, {"star", 2}}})),
        reply(json::array(), json::array({{{"id", "3"}}})),
        reply(json::array(), json::array(), json::array({json::object()})),
    };
    for (const auto& data : bad) {
        // A new capture for each reply, so the expected single line is that of this reply alone.
        solo_test::LogLines log;
        show(1, data);
        EXPECT_FALSE(h->anyNode("learnCategorysPopup")->activeSelf()) << data.dump();
        // As the lists only grow, anything taken over from one bad reply would also still be there
        // in the later rounds.
        EXPECT_TRUE(map().unlockedCategorysID.empty()) << data.dump();
        EXPECT_EQ(log.with("\"PlayedEpisode\" ignored").size(), 1u) << data.dump();
    }
    show(1, reply());
    EXPECT_TRUE(h->anyNode("learnCategorysPopup")->activeSelf());
}

TEST_F(Map, AnOpenTileStartsItsEpisodeAndALockedOneDoesNothing) {
    const auto animals = episodesOf(1);
    show(1, reply());
    // A locked tile has no PlayEpisode operation for its id to press, so it is tapped by its node
    // path; the open one below is pressed through its operation.
    h->tap("**/Episode" + std::to_string(animals[1]->id));
    h->advance(0.3);
    EXPECT_EQ(h->world().currentSceneName(), scene::MainMenu) << "locked";
    h->press("PlayEpisode:" + std::to_string(animals[0]->id));
    ASSERT_TRUE(h->runUntil([&] { return h->world().currentSceneName() == scene::Game; }));
    EXPECT_EQ(prefGet(h->prefs(), pref::selectedEpisodeID), animals[0]->id);
}

TEST_F(Map, AnEpisodeThatCannotBePlayedIsNotOpened) {
    // A known earlier choice: if PlayEpisode() stored the id before refusing it, the 4 would be
    // gone.
    prefSet(h->prefs(), pref::selectedEpisodeID, 4);
    for (int id : {-1, 100000}) {
        solo_test::LogLines log;
        // Called directly, since no tile offers these ids: one lies below the valid range and one
        // far beyond it.
        map().PlayEpisode(id);
        EXPECT_EQ(log.with("not opened").size(), 1u) << id;
        // Gives a scene change time to happen, so that still being in the main menu means
        // something.
        h->advance(0.2);
        EXPECT_EQ(h->world().currentSceneName(), scene::MainMenu) << id;
        EXPECT_EQ(prefGet(h->prefs(), pref::selectedEpisodeID), 4) << id;
    }
}

}  // namespace
}  // namespace wordsky
