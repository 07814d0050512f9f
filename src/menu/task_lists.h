#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "net/json_helper.h"
#include "net/socket_io_event.h"

namespace wordsky {

class Node;
class NodeBinder;

/// The tasks page of the main menu: the achievements, each a row of its ladder of targets,
/// and the day's quests, both drawn afresh from every server reply. A target shows in
/// progress (the first one not reached), passive (a later one, or any unreached one while
/// an earlier target still waits to be collected), ready to collect, or collected; a quest in
/// progress, ready or collected. A tap on a ready item collects it: the item stops taking
/// taps at once, and the list is asked for again 1.5 s after a granted collect, at once after
/// a refused one. A tap on any other unreached target opens the info popup.
///
/// It sits on the page's element and finds, by name: `achivementsContainer` and
/// `questsContainer` (the lists) and `achivementInfoPopup` (with "Container/Info/Title",
/// "Decription", "Values" and "Icon"). Template attributes: the prefabs "achievementRow",
/// "targetItem", "questItem", "rewardItem"; the pictures "rubySprite", "tpSprite",
/// "readyCollectSprite" and "targetMaskSprites" (separated by "|", by a target's `order`); the
/// sound "completedSound". The main menu routes the replies to it.
class TaskLists : public Component {
  public:
    struct AchivementTargetAwards {
        std::string type;
        std::int32_t value = 0;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(AchivementTargetAwards, type, value)
    };
    using QuestAwards = AchivementTargetAwards;
    struct AchivementTargets {
        std::string id;
        std::int32_t order = 0;
        std::int32_t target = 0;
        std::vector<AchivementTargetAwards> awards;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(AchivementTargets, id, order, target, awards)
    };
    struct AchivementTargetCollectedAwards {
        std::string target_id;
        std::string date;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(AchivementTargetCollectedAwards, target_id,
                                                    date)
    };
    struct Achivements {
        std::string id;
        std::vector<std::string> name;
        std::vector<std::string> target_name;
        std::vector<std::string> description;
        std::string icon;
        std::vector<AchivementTargets> targets;
        std::int32_t now_value = 0;
        std::vector<AchivementTargetCollectedAwards> collected_awards;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Achivements, id, name, target_name, description,
                                                    icon, targets, now_value, collected_awards)
    };
    struct Quests {
        std::string id;
        std::vector<std::string> name;
        std::string icon;
        std::int32_t target_value = 0;
        std::int32_t now_value = 0;
        bool completed = false;
        bool collected_award = false;
        std::vector<QuestAwards> awards;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Quests, id, name, icon, target_value, now_value,
                                                    completed, collected_award, awards)
    };

    /// How a target or quest shows.
    enum class State { InProgress, Passive, Ready, Collected };

    /// Seconds from a granted collect to the new list.
    static constexpr double kReloadDelay = 1.5;

    std::string typeName() const override { return "TaskLists"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    /// Finds the page's elements in the main menu's template just built.
    void bindNodes(const NodeBinder& nodes);

    /// "takeAchivements": rebuilds the achievements list.
    void takeAchivements(const net::SocketIOEvent& e);
    /// "takeQuests": rebuilds the quests list.
    void takeQuests(const net::SocketIOEvent& e);
    /// Sends the collect request of a ready target and plays its feedback.
    void collectAward(const std::string& targetId, Node& item);
    void collectQuestAward(const std::string& questId, Node& item);
    /// "collectAwardResponse" and "collectQuestAwardResponse": only the JSON boolean true is a
    /// granted collect.
    void collectAwardResponse(const net::SocketIOEvent& e);
    void collectQuestAwardResponse(const net::SocketIOEvent& e);
    void reloadAchivements();
    void reloadQuests();
    /// Fills and opens the info popup; `targetId` is not shown.
    void achivementInfo(const std::string& targetId, const std::string& picture,
                        const std::string& title, const std::string& description,
                        const std::string& values);

    // The texts of the lists' values, as the items show them.
    static std::string progressValues(std::int64_t now, std::int64_t target);
    static std::string targetValue(std::int64_t target);
    static std::string readyValues(std::int64_t target);
    static std::string infoValues(std::int64_t now, std::int64_t target);
    static std::string questProgressValues(std::int64_t now, std::int64_t target);

  private:
    /// The language of the lists: the native language, read once per reply.
    int language() const;
    /// The entry of `texts` for the language, "" (and a line) when the list is shorter.
    static std::string localized(const std::vector<std::string>& texts, int language);
    Node* addTarget(Node& targets, const Achivements& a, const AchivementTargets& t,
                    bool& inProgressShown, bool& readyShown, int language);
    void addRewards(Node& container, const std::vector<AchivementTargetAwards>& awards);
    void playCollectFeedback(Node& item);

    std::string achievementRow_ = "Menu/AchievementRow";
    std::string targetItem_ = "Menu/AchievementTarget";
    std::string questItem_ = "Menu/QuestItem";
    std::string rewardItem_ = "Menu/TaskReward";
    std::string rubySprite_ = "Images/Icons/ruby";
    std::string tpSprite_ = "Images/Icons/points";
    std::string readyCollectSprite_;
    std::vector<std::string> targetMaskSprites_;
    std::string completedSound_ = "SoundEffects/completedAchivement";

    Node* achivementsContainer_ = nullptr;
    Node* questsContainer_ = nullptr;
    Node* achivementInfoPopup_ = nullptr;
};

}  // namespace wordsky
