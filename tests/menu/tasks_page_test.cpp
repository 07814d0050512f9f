// The tasks page on the real main menu: the states of an achievement's targets along its
// ladder, the quests, the rewards, collecting with its answer and the reload, the info popup.
#include <gtest/gtest.h>

#include "menu/task_lists.h"
#include "menu_test_support.h"

namespace wordsky {
namespace {

using nlohmann::json;
using test::texts;

/// An achievement "answers" with targets 10, 50 and 100 at `now`, the ones of `collected`
/// collected.
json ladder(int now, const std::vector<std::string>& collected) {
    // Collected targets are listed by id, apart from the targets themselves, so a case can mark a
    // target as collected or not whatever `now` says.
    json done = json::array();
    for (const auto& id : collected) done.push_back({{"target_id", id}, {"date", "2025-01-01"}});
    json targets = json::array();
    int order = 0;
    for (int target : {10, 50, 100}) {
        // `order` runs 0, 1, 2, so "t50" has order 1, the number its picture paths end in. Each
        // target grants its own value in "tp" plus one ruby, which is where "rewards=2" and the
        // "50" beside the points picture come from.
        targets.push_back(
            {{"id", "t" + std::to_string(target)},
             {"order", order++},
             {"target", target},
             {"awards", {{{"type", "tp"}, {"value", target}}, {{"type", "ruby"}, {"value", 1}}}}});
    }
    return {{"id", "answers"},
            {"name", texts("Word Hunter")},
            {"target_name", texts("Answers")},
            {"description", texts("Give {value} answers")},
            {"icon", "answers"},
            {"targets", targets},
            {"now_value", now},
            {"collected_awards", done}};
}

// "completed" follows from the counts: quest(5, 5, ...) is completed and quest(3, 5, ...) is not.
// `collected` is passed through unchecked, so callers have to keep the pair sensible.
json quest(int now, int target, bool collected,
           json awards = json::parse(R"([{"type": "tp", "value": 25}])")) {
    return {{"id", "daily"},
            {"name", texts("Answer {value} words")},
            {"icon", "answers"},
            {"target_value", target},
            {"now_value", now},
            {"completed", now >= target},
            {"collected_award", collected},
            {"awards", awards}};
}

struct TasksPage : test::MenuTest {
    /// The tasks page with its achievements tab, as a player opens it.
    void openAchievementsTab() {
        // The page needs time to open before its toggle can be tapped. Emitted requests are
        // cleared last, so a later `requests()` holds just what the test itself caused.
        h->press("selectPage:1");
        h->advance(0.8);
        h->tap("**/TasksPage/Tabs/Toggle");
        h->advance(0.3);
        h->server().clearEmitted();
    }
    void showAchievements(const json& list) {
        h->push("takeAchivements", json{{"achivements", list}});
    }
    void showQuests(const json& list) { h->push("takeQuests", json{{"quests", list}}); }
    Node* target(const std::string& id) {
        // Looked up afresh on each call: a push rebuilds the rows, so a pointer kept from before
        // it may no longer belong to the list.
        return at("achivementsContainer", "Achievement_answers/Targets/Target_" + id);
    }
    Node* questItem() { return at("questsContainer", "Quest_daily"); }
    /// What a target shows: its state by the marks and values.
    std::string stateOf(Node* item) {
        // Colour tags are stripped so that cases compare plain text. Marks are appended in a fixed
        // order because the whole string is compared: a target that can be collected reads "50 /
        // 50 ready rewards=2".
        std::string s = RichText::stripTags(textAt(item->find("Values")));
        if (shown(item->find("Completed"))) s += " completed";
        if (shown(item->find("Passive"))) s += " passive";
        if (shown(item->find("Bow"))) s += " bow";
        auto* icon = item->find("Icon")->getComponent<Animator>();
        // "in-progress" and "ready" have no mark of their own. They are read from animator states,
        // the first on the icon and the second on the item itself.
        if (icon->currentState() == "Pulse") s += " in-progress";
        if (item->getComponent<Animator>()->currentState() == "Ready") s += " ready";
        // Only a target that refuses taps is noted, so a passive one without "no-taps" still
        // reacts to a tap.
        if (!takesTaps(item)) s += " no-taps";
        s += " rewards=" + std::to_string(rows(*item->find("Rewards")).size());
        return s;
    }
};

TEST_F(TasksPage, TheLadderBeforeAndAfterCollectingTheMiddleTarget) {
    open();
    // With 60 answers both 10 and 50 are reached. While 50 is uncollected it shows "50 / 50",
    // capped at its target, and 100 stays passive although 60 counts towards it. Once 50 is
    // collected, 100 becomes the one in progress and shows "60 / 100".
    struct Case {
        const char* label;
        json achievement;
        std::vector<std::string> states;  ///< targets 10, 50, 100
    } cases[] = {
        {"50 still to collect",
         ladder(60, {"t10"}),
         {"10 completed no-taps rewards=0", "50 / 50 ready rewards=2", "100 passive rewards=2"}},
        {"50 collected",
         ladder(60, {"t10", "t50"}),
         {"10 completed no-taps rewards=0", "50 completed no-taps rewards=0",
          "60 / 100 in-progress rewards=2"}},
        {"nothing reached",
         ladder(3, {}),
         {"3 / 10 in-progress rewards=2", "50 passive rewards=2", "100 passive rewards=2"}},
        {"everything collected",
         ladder(100, {"t10", "t50", "t100"}),
         {"10 completed no-taps rewards=0", "50 completed no-taps rewards=0",
          "100 completed no-taps rewards=0"}},
    };
    // The cases run one after another on the same page, so each push also has to replace the rows
    // of the case before it.
    for (const Case& c : cases) {
        showAchievements(json::array({c.achievement}));
        std::vector<std::string> states;
        for (const char* id : {"t10", "t50", "t100"}) states.push_back(stateOf(target(id)));
        EXPECT_EQ(states, c.states) << c.label;
        EXPECT_EQ(rows(node("achivementsContainer")).size(), 1u)
            << c.label << ": rebuilt, not added";
    }
    // The texts of a target in progress, as the rich text holds them.
    EXPECT_EQ(TaskLists::progressValues(60, 100), "60 / <color=#FFCE00>100</color>");
    // The formatters are called directly because `stateOf` strips the tags and would not notice a
    // wrong colour.
    EXPECT_EQ(TaskLists::readyValues(50), "<color=#FFCE00>50</color> / <color=#FFCE00>50</color>");
    EXPECT_EQ(TaskLists::targetValue(100), "<color=#FFCE00>100</color>");
}

TEST_F(TasksPage, ATargetShowsItsPictureMedalCaptionAndRewardsInTheNativeLanguage) {
    // The texts end in the language number, so the suffix 2 shows that the native language was
    // chosen; tests that leave the preference alone see 0.
    open([](Prefs& p) { prefSet(p, pref::nativeLanguage, 2); });
    showAchievements(json::array({ladder(60, {"t10"})}));
    EXPECT_EQ(textAt(at("achivementsContainer", "Achievement_answers/Name")), "Word Hunter 2");
    Node* item = target("t50");
    EXPECT_EQ(textAt(item->find("Name")), "Answers 2");
    EXPECT_EQ(spriteAt(item->find("Icon")), "Images/Icons/Achivements/answers/1");
    EXPECT_EQ(spriteAt(item->find("Icon/Mask")), "Images/Icons/AchivementMasks/1");
    // With 10 collected and 60 answers, "t50" is ready to collect, so this is the tint of a ready
    // target.
    EXPECT_EQ(item->getComponent<Image>()->color(), (Color{0.0f, 1.0f, 0.8f, 0.61f}));
    Node* tp = item->find("Rewards/Reward_tp");
    EXPECT_EQ(textAt(tp->find("Text")), "50");
    EXPECT_EQ(spriteAt(tp->find("Image")), "Images/Icons/points");
    EXPECT_EQ(spriteAt(item->find("Rewards/Reward_ruby/Image")), "Images/Icons/ruby");
}

TEST_F(TasksPage, ARewardOfAnUnknownTypeShowsItsAmountWithoutAPicture) {
    open();
    showQuests(json::array({quest(1, 5, false, json::parse(R"([{"type": "gems", "value": 7}])"))}));
    Node* reward = questItem()->find("Content/Rewards/Reward_gems");
    ASSERT_TRUE(reward);
    EXPECT_EQ(textAt(reward->find("Text")), "7");
    // The empty sprite and the hidden node are checked separately, since an image node without a
    // picture could still be drawn.
    EXPECT_EQ(spriteAt(reward->find("Image")), "");
    EXPECT_FALSE(shown(reward->find("Image")));
}

TEST_F(TasksPage, AQuestAtThreeOfFiveAtFiveOfFiveAndCollected) {
    open();
    // Taps are taken only between reaching the target and collecting. A collected quest drops the
    // progress and shows the bare target, "5" instead of "5 / 5".
    struct Case {
        json quest;
        std::string values;
        bool taps;
        bool completed;
    } cases[] = {
        {quest(3, 5, false), "3 / 5", false, false},
        {quest(5, 5, false), "5 / 5", true, false},
        {quest(5, 5, true), "5", false, true},
    };
    for (const Case& c : cases) {
        showQuests(json::array({c.quest}));
        Node* item = questItem();
        EXPECT_EQ(RichText::stripTags(textAt(item->find("Content/Values"))), c.values);
        EXPECT_EQ(takesTaps(item), c.taps) << c.values;
        EXPECT_EQ(shown(item->find("Completed")), c.completed) << c.values;
        // The placeholder takes the target and not the progress: at three of five the name still
        // says 5.
        EXPECT_EQ(textAt(item->find("Content/Name")), "Answer 5 words 0");
        EXPECT_EQ(spriteAt(item->find("Image/Image")), "Images/Icons/Tasks/answers");
        // Unlike a ladder target, which loses its reward rows once collected, a quest keeps them.
        EXPECT_EQ(rows(*item->find("Content/Rewards")).size(), 1u)
            << "rewards listed in every state";
        EXPECT_EQ(rows(node("questsContainer")).size(), 1u);
    }
}

TEST_F(TasksPage, CollectingSendsOnceAndAGrantedAnswerReloadsAfterOneAndAHalfSeconds) {
    open();
    openAchievementsTab();
    showAchievements(json::array({ladder(60, {"t10"})}));
    Node* ready = target("t50");
    h->tap("**/Achievement_answers/Targets/Target_t50");
    // The click goes straight to the kept node, without looking it up by path. The single
    // "collectAward" below therefore covers both taps.
    click(ready);  // a second tap finds the item switched off
    EXPECT_EQ(requests(), (std::vector<std::string>{"collectAward"}));
    EXPECT_EQ(lastData("collectAward"), (json{{"target_id", "t50"}}));
    EXPECT_FALSE(takesTaps(ready));
    EXPECT_EQ(lastSound(), "SoundEffects/completedAchivement");
    EXPECT_EQ(ready->find("Particle")->getComponent<Animator>()->currentState(), "Burst");

    h->server().clearEmitted();
    h->push("collectAwardResponse", json{{"status", true}});
    // The exact list matters: a reload sent together with the balances would show up here as a
    // second entry.
    EXPECT_EQ(requests(), (std::vector<std::string>{"getTPandRuby"})) << "balances at once";
    settle(1.0);
    // The two settles add up to 1.5 s, so the reload is tested on both sides of its delay.
    EXPECT_EQ(h->server().countEmitted("getAchivements"), 0) << "not before 1.5 s";
    settle(0.5);
    EXPECT_EQ(h->server().countEmitted("getAchivements"), 1);
}

TEST_F(TasksPage, AnyStatusButTheJsonTrueIsAFailureAndReloadsAtOnce) {
    open();
    // The string "true" and the number 1 would pass a loose truth test. Each must count as a
    // refusal, which reloads the quests without the delay a granted answer has.
    for (const json& status : {json("true"), json(false), json(1), json(nullptr)}) {
        h->server().clearEmitted();
        h->push("collectQuestAwardResponse", json{{"status", status}});
        EXPECT_EQ(requests(), (std::vector<std::string>{"getQuests", "getTPandRuby"})) << status;
    }
    h->server().clearEmitted();
    // A reply without the key takes the same path as a refusal, so the page does not keep waiting
    // for a status.
    h->push("collectQuestAwardResponse", json::object());
    EXPECT_EQ(requests(), (std::vector<std::string>{"getQuests", "getTPandRuby"})) << "no status";
}

TEST_F(TasksPage, AReadyQuestCollectsWithItsId) {
    open();
    h->press("selectPage:1");
    h->advance(0.8);
    showQuests(json::array({quest(5, 5, false)}));
    Node* item = questItem();
    EXPECT_EQ(item->getComponent<Image>()->color(),
              (Color{0.04705882f, 0.8431373f, 0.2117f, 0.69f}));
    h->tap("**/questsContainer/Quest_daily");
    // Nothing was cleared after opening the page, so the test looks at the data of this one event
    // and not at the full list of requests.
    EXPECT_EQ(lastData("collectQuestAward"), (json{{"quest_id", "daily"}}));
    EXPECT_FALSE(takesTaps(item));
}

TEST_F(TasksPage, AnUnreachedTargetOpensTheInfoPopup) {
    open();
    openAchievementsTab();
    // With 10 and 50 collected, "t100" is the target in progress, at 60 of 100.
    showAchievements(json::array({ladder(60, {"t10", "t50"})}));
    h->tap("**/Achievement_answers/Targets/Target_t100");
    settle();
    Node& popup = node("achivementInfoPopup");
    EXPECT_TRUE(popup.activeSelf());
    EXPECT_EQ(popup.getComponent<Animator>()->currentState(), "OpenPopup");
    EXPECT_EQ(textAt(popup.find("Container/Info/Title")), "Word Hunter 0");
    EXPECT_EQ(textAt(popup.find("Container/Info/Decription")), "Give 100 answers 0");
    // The raw rich text is compared because the popup has its own colours, grey and orange, where
    // the list uses #FFCE00.
    EXPECT_EQ(textAt(popup.find("Container/Info/Values")),
              "<color=#888>60 / </color><color=orange>100</color>");
    EXPECT_EQ(spriteAt(popup.find("Container/Info/Icon")), "Images/Icons/Achivements/answers/2");
    // `openAchievementsTab` cleared the earlier requests, so an empty list means that the tap sent
    // nothing.
    EXPECT_EQ(requests(), std::vector<std::string>{}) << "nothing is collected";
}

TEST_F(TasksPage, AnUnreadableReplyLeavesTheListAsItWas) {
    open();
    showAchievements(json::array({ladder(60, {})}));
    // The first reply has the right key but a string where a number belongs; the second lacks the
    // key altogether. If the page emptied its list before reading the reply, "t50" would be gone
    // afterwards.
    h->push("takeAchivements", json{{"achivements", json::array({{{"now_value", "sixty"}}})}});
    h->push("takeAchivements", json{{"other", 1}});
    EXPECT_TRUE(target("t50"));
}

}  // namespace
}  // namespace wordsky
