/*
 * Fills the achievement and quest lists from server replies and sends the player's collect
 * requests back. A reply is parsed in full before the old rows are cleared; then row templates are
 * instantiated, filled through element paths and laid out with stackAcross and stackDown. Tapping
 * a ready item emits a collect event and switches the item off without waiting for an answer. The
 * answer handlers ask for the list again, so the rows are rebuilt from the server's state rather
 * than patched in place. bindNodes has to supply the containers first, since the take functions do
 * nothing with a null one.
 */
#include "menu/task_lists.h"

#include <algorithm>

#include "core/completion_banner.h"
#include "core/get_language_text.h"
#include "core/pref_keys.h"
#include "core/socket_io_component.h"
#include "core/widgets/button_scale_and_sound.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/node_binder.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "menu/list_layout.h"
#include "menu/tile_grid.h"

namespace wordsky {
namespace {

constexpr Color kReadyTargetColour{0.0f, 1.0f, 0.8f, 0.61f};
constexpr Color kReadyQuestColour{0.04705882f, 0.8431373f, 0.2117f, 0.69f};
/// Room between the rows of a list and between the items of a row, in canvas units.
constexpr float kRowGap = 24.0f;
constexpr float kItemGap = 16.0f;
constexpr float kRewardGap = 8.0f;

// Opens a rich-text colour span; each use has to be closed with kEnd or the colour would run on
// into the text that follows.
constexpr const char* kYellow = "<color=#FFCE00>";
constexpr const char* kEnd = "</color>";

// Finds an element by path and returns null after a warning when it is missing, so the callers
// skip that element and still fill the rest. The warning key contains the root's name, which is
// why items are renamed right after they are instantiated: the log then tells which one was
// incomplete.
Node* part(Node& root, const char* path) {
    Node* n = root.find(path);
    if (!n) {
        warnOnce(std::string("tasks:") + root.name() + "/" + path,
                 "TaskLists: " + root.name() + " has no element \"" + path + "\"");
    }
    return n;
}

void show(Node& root, const char* path, bool visible) {
    if (Node* n = part(root, path)) n->setActive(visible);
}

// Translated texts pass the preferences so that the label gets a font for the native language;
// plain numbers pass null and keep the template's font.
void setText(Node& root, const char* path, const std::string& text, const Prefs* nativeFont) {
    Node* n = part(root, path);
    auto* label = n ? n->getComponent<Text>() : nullptr;
    if (!label) return;
    label->setText(text);
    if (nativeFont) useNativeLanguageFont(*label, *nativeFont);
}

void setPicture(Node& root, const char* path, const std::string& sprite) {
    Node* n = part(root, path);
    auto* image = n ? n->getComponent<Image>() : nullptr;
    if (image) image->setSprite(sprite);
}

// The listener is added to those already there and replaces none, so call this once per freshly
// made item, or one tap would run the action twice.
void onTap(Node& item, std::function<void()> fn) {
    if (auto* button = item.getComponent<Button>()) button->onClick().addListener(std::move(fn));
}

/// The item takes no more taps and no longer shrinks under a finger.
void switchOff(Node& item) {
    if (auto* button = item.getComponent<Button>()) button->setEnabled(false);
    if (auto* press = item.getComponent<ButtonScaleAndSound>()) press->setEnabled(false);
}

// Accepts a null element, so the result of find can be passed in unchecked.
void playState(Node* element, const char* state) {
    if (auto* animator = element ? element->getComponent<Animator>() : nullptr)
        animator->play(state);
}

/// The records of `key` in the reply; false (and a line) when they cannot be read, so that the
/// list on screen stays as it was.
template <class T>
bool readList(const net::SocketIOEvent& e, const char* key, std::vector<T>& out) {
    // The order matters: the data must exist and be an object before contains is asked for the
    // key.
    if (!e.data || !e.data->is_object() || !e.data->contains(key)) {
        log().warn("TaskLists: \"{}\" without \"{}\"; the list stays", e.name, key);
        return false;
    }
    try {
        // The assignment happens after the whole array has been mapped, so a bad record leaves the
        // output untouched instead of half filled.
        out = net::JsonHelper::mapJsonArray<T>((*e.data)[key]);
        return true;
    } catch (const net::JsonMappingError& error) {
        log().warn("TaskLists: \"{}\" is unreadable, the list stays: {}", e.name, error.what());
        return false;
    }
}

/// Only the JSON boolean true; the text "true" in quotes is not.
bool granted(const net::SocketIOEvent& e) {
    if (!e.data || !e.data->is_object()) return false;
    auto it = e.data->find("status");
    // The type is tested before get, which throws when the value is no boolean. A missing status
    // counts as not granted.
    return it != e.data->end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

void TaskLists::configure(Properties& p, const std::vector<TemplateElement>&) {
    // The current member values are passed as fallbacks, so these defaults hold when a property is
    // not given; the mask sprite list has no such fallback.
    achievementRow_ = p.string("achievementRow", achievementRow_);
    targetItem_ = p.string("targetItem", targetItem_);
    questItem_ = p.string("questItem", questItem_);
    rewardItem_ = p.string("rewardItem", rewardItem_);
    rubySprite_ = p.string("rubySprite", rubySprite_);
    tpSprite_ = p.string("tpSprite", tpSprite_);
    readyCollectSprite_ = p.string("readyCollectSprite", readyCollectSprite_);
    targetMaskSprites_ = p.list("targetMaskSprites");
    completedSound_ = p.string("completedSound", completedSound_);
}

void TaskLists::bindNodes(const NodeBinder& nodes) {
    achivementsContainer_ = &nodes.require("achivementsContainer");
    questsContainer_ = &nodes.require("questsContainer");
    achivementInfoPopup_ = &nodes.require("achivementInfoPopup");
}

// Read from the preferences on each call and not cached, so a changed language takes effect the
// next time a list is built.
int TaskLists::language() const {
    return prefGet(world().prefs(), pref::nativeLanguage);
}

// An index outside the list, negative ones included, gives an empty text and one warning per
// language number, so a missing translation does not stop the list from being built.
std::string TaskLists::localized(const std::vector<std::string>& texts, int language) {
    if (language >= 0 && static_cast<std::size_t>(language) < texts.size())
        return texts[static_cast<std::size_t>(language)];
    warnOnce("tasks:language:" + std::to_string(language),
             "TaskLists: a text list has no entry for language " + std::to_string(language));
    return "";
}

// ---- Texts ----

std::string TaskLists::progressValues(std::int64_t now, std::int64_t target) {
    // Only the target is coloured: for 3 of 10 the "3 / " keeps the label's own colour and the 10
    // is yellow.
    return std::to_string(now) + " / " + kYellow + std::to_string(target) + kEnd;
}

std::string TaskLists::targetValue(std::int64_t target) {
    return kYellow + std::to_string(target) + kEnd;
}

// Shows the target on both sides whatever the real count is: a player who stands at 57 with a
// target of 50 sees "50 / 50".
std::string TaskLists::readyValues(std::int64_t target) {
    return questProgressValues(target, target);
}

// Unlike progressValues, this colours both numbers and leaves just the slash in the label's
// colour.
std::string TaskLists::questProgressValues(std::int64_t now, std::int64_t target) {
    return kYellow + std::to_string(now) + kEnd + " / " + kYellow + std::to_string(target) + kEnd;
}

std::string TaskLists::infoValues(std::int64_t now, std::int64_t target) {
    return "<color=#888>" + std::to_string(now) + " / </color><color=orange>" +
           std::to_string(target) + kEnd;
}

// ---- Achievements ----

void TaskLists::takeAchivements(const net::SocketIOEvent& e) {
    std::vector<Achivements> list;
    // Reading comes before clearing, so an unreadable reply returns here with the old rows still
    // in place.
    if (!achivementsContainer_ || !readList(e, "achivements", list)) return;
    TileGrid::clear(*achivementsContainer_, "");
    const int L = language();
    for (const Achivements& a : list) {
        Node* row = world().instantiate(achievementRow_, *achivementsContainer_);
        // A template that cannot be instantiated ends the fill; the rows made so far stay, but the
        // final stackDown is skipped.
        if (!row) return;
        row->setName("Achievement_" + a.id);
        setText(*row, "Name", localized(a.name, L), &world().prefs());
        Node* targets = part(*row, "Targets");
        if (!targets) continue;
        // Both flags start afresh for each achievement and are passed by reference through its
        // targets, so what an earlier target became decides how the later ones look.
        bool inProgressShown = false;
        bool readyShown = false;
        for (const AchivementTargets& t : a.targets)
            addTarget(*targets, a, t, inProgressShown, readyShown, L);
        // The layout runs after the loop because it has to place all the items of the row.
        stackAcross(*targets, kItemGap);
        row->scale = {1.0f, 1.0f, 1.0f};
    }
    stackDown(*achivementsContainer_, kRowGap);
}

Node* TaskLists::addTarget(Node& targets, const Achivements& a, const AchivementTargets& t,
                           bool& inProgressShown, bool& readyShown, int L) {
    Node* item = world().instantiate(targetItem_, targets);
    if (!item) return nullptr;
    item->setName("Target_" + t.id);
    const std::string description = replaceValue(localized(a.description, L), t.target);
    // An award counts as collected when the achievement's collected list holds this target's id;
    // the list belongs to the achievement, not to the target.
    const bool collected =
        std::any_of(a.collected_awards.begin(), a.collected_awards.end(),
                    [&](const AchivementTargetCollectedAwards& c) { return c.target_id == t.id; });
    const std::string picture = achievementSheetPicture(world().resources(), a.icon, t.order);

    State state;
    // With a count of 30 and targets 10, 25, 50 and 100, of which 10 is collected, the states are
    // Collected, Ready, Passive and Passive. Once 25 is collected too, 50 becomes InProgress and
    // 100 stays Passive. This relies on the targets arriving in ascending order, since the flags
    // know only the targets already handled.
    if (a.now_value < t.target) {
        state = inProgressShown || readyShown ? State::Passive : State::InProgress;
    } else {
        state = collected ? State::Collected : State::Ready;
    }
    show(*item, "Bow", false);
    show(*item, "Completed", state == State::Collected);
    show(*item, "Passive", state == State::Passive);
    switch (state) {
        case State::InProgress:
        case State::Passive: {
            setText(*item, "Values",
                    state == State::Passive ? targetValue(t.target)
                                            : progressValues(a.now_value, t.target),
                    nullptr);
            if (state == State::InProgress) {
                playState(item->find("Icon"), "Pulse");
                inProgressShown = true;
            }
            const std::string title = localized(a.name, L);
            const std::string values = infoValues(a.now_value, t.target);
            // Everything the popup needs is captured by value, because the parsed list that a and
            // t refer to is gone by the time of a tap.
            onTap(*item, guarded([this, id = t.id, picture, title, description, values] {
                achivementInfo(id, picture, title, description, values);
            }));
            break;
        }
        case State::Collected:
            setText(*item, "Values", targetValue(t.target), nullptr);
            switchOff(*item);
            break;
        case State::Ready:
            setText(*item, "Values", readyValues(t.target), nullptr);
            if (auto* image = item->getComponent<Image>()) {
                // The ready look replaces the item's own background picture and tints it; the icon
                // inside is set further down for all states.
                image->setSprite(readyCollectSprite_);
                image->setColor(kReadyTargetColour);
            }
            playState(item, "Ready");
            // The id is copied for the same reason as above, while item is the very node whose
            // button holds this listener.
            onTap(*item, guarded([this, id = t.id, item] { collectAward(id, *item); }));
            readyShown = true;
            break;
    }
    // A collected target shows no rewards any more, and its Rewards element is not even looked up.
    if (!collected) {
        if (Node* rewards = part(*item, "Rewards")) addRewards(*rewards, t.awards);
    }
    setPicture(*item, "Icon", picture);
    // The order is used as an index into the mask list; outside its range the template's own mask
    // stays.
    if (t.order >= 0 && static_cast<std::size_t>(t.order) < targetMaskSprites_.size()) {
        setPicture(*item, "Icon/Mask", targetMaskSprites_[static_cast<std::size_t>(t.order)]);
    }
    setText(*item, "Name", localized(a.target_name, L), &world().prefs());
    item->scale = {1.0f, 1.0f, 1.0f};
    return item;
}

// Adds one node per award and spaces them at the end. The container is not emptied first, so it is
// meant for the fresh items that addTarget and takeQuests pass in.
void TaskLists::addRewards(Node& container, const std::vector<AchivementTargetAwards>& awards) {
    for (const AchivementTargetAwards& award : awards) {
        Node* reward = world().instantiate(rewardItem_, container);
        if (!reward) return;
        reward->setName("Reward_" + award.type);
        setText(*reward, "Text", std::to_string(award.value), nullptr);
        // An unknown kind shows its amount without a picture.
        const std::string sprite = award.type == "ruby" ? rubySprite_
                                   : award.type == "tp" ? tpSprite_
                                                        : "";
        setPicture(*reward, "Image", sprite);
        // With an empty sprite the picture node is hidden, so that no blank image is drawn beside
        // the amount.
        if (Node* image = reward->find("Image")) image->setActive(!sprite.empty());
        reward->scale = {1.0f, 1.0f, 1.0f};
    }
    stackAcross(container, kRewardGap);
}

// Plays the burst and the sound, then switches the item off, so a second tap cannot send the same
// request again while the answer is on its way. The particle and the sound player are optional:
// either may be missing without a warning, and the item is switched off all the same.
void TaskLists::playCollectFeedback(Node& item) {
    if (Node* particle = item.find("Particle")) {
        particle->setActive(true);
        playState(particle, "Burst");
    }
    Node* player = world().findByName("SoundEffect");
    if (auto* source = player ? player->getComponent<AudioSource>() : nullptr)
        source->playOneShot(completedSound_);
    switchOff(item);
}

// The feedback does not wait for the server. If the award is refused, the reload in
// collectAwardResponse puts the item back into its real state.
void TaskLists::collectAward(const std::string& targetId, Node& item) {
    service<core::SocketIOComponent>().Emit("collectAward",
                                            nlohmann::json{{"target_id", targetId}});
    playCollectFeedback(item);
}

void TaskLists::collectAwardResponse(const net::SocketIOEvent& e) {
    if (granted(e)) {
        // Rebuilding the list removes the tapped item, so after a success the reload is delayed to
        // leave its burst time to play. A refusal reloads at once, which makes the item usable
        // again if the server still reports it as ready.
        invoke([this] { reloadAchivements(); }, kReloadDelay);
    } else {
        reloadAchivements();
    }
    // Runs for both outcomes, so the balances on screen follow the server even after a refusal.
    service<core::SocketIOComponent>().ReloadTeviPuanAndRuby();
}

// Only sends the request; the rows on screen stay until a reply is passed to takeAchivements.
void TaskLists::reloadAchivements() {
    service<core::SocketIOComponent>().Emit("getAchivements");
}

void TaskLists::achivementInfo(const std::string& targetId, const std::string& picture,
                               const std::string& title, const std::string& description,
                               const std::string& values) {
    (void)targetId;
    // Without the Info element the popup stays closed, as there would be nothing to fill.
    Node* info = achivementInfoPopup_ ? part(*achivementInfoPopup_, "Container/Info") : nullptr;
    if (!info) return;
    setText(*info, "Title", title, &world().prefs());
    setText(*info, "Decription", description, &world().prefs());
    setText(*info, "Values", values, nullptr);
    setPicture(*info, "Icon", picture);
    // The popup is filled before it is activated, so the previous target's texts do not flash up,
    // and it is active before its opening animation is played.
    achivementInfoPopup_->setActive(true);
    playState(achivementInfoPopup_, "OpenPopup");
}

// ---- Quests ----

void TaskLists::takeQuests(const net::SocketIOEvent& e) {
    std::vector<Quests> list;
    if (!questsContainer_ || !readList(e, "quests", list)) return;
    TileGrid::clear(*questsContainer_, "");
    const int L = language();
    for (const Quests& q : list) {
        Node* item = world().instantiate(questItem_, *questsContainer_);
        if (!item) return;
        item->setName("Quest_" + q.id);
        setText(*item, "Content/Name", replaceValue(localized(q.name, L), q.target_value),
                &world().prefs());
        setPicture(*item, "Image/Image", questPicture(q.icon));
        // The collected flag is tested before the count, so a collected quest shows as completed
        // whatever its current value. For a target of 20, an uncollected quest at 5 shows "5 / 20"
        // and takes no taps, while one at 23 shows "20 / 20" and can be collected.
        if (q.collected_award) {
            show(*item, "Completed", true);
            setText(*item, "Content/Values", targetValue(q.target_value), nullptr);
            switchOff(*item);
        } else if (q.now_value < q.target_value) {
            show(*item, "Completed", false);
            setText(*item, "Content/Values", questProgressValues(q.now_value, q.target_value),
                    nullptr);
            // Quests have no info popup, so an unfinished one has nothing to do on a tap, unlike
            // an unfinished achievement target.
            switchOff(*item);
        } else {
            show(*item, "Completed", false);
            setText(*item, "Content/Values", readyValues(q.target_value), nullptr);
            if (auto* image = item->getComponent<Image>()) image->setColor(kReadyQuestColour);
            playState(item, "Ready");
            onTap(*item, guarded([this, id = q.id, item] { collectQuestAward(id, *item); }));
        }
        // Rewards are added in all three states, so a collected quest still shows what it gave.
        if (Node* rewards = part(*item, "Content/Rewards")) addRewards(*rewards, q.awards);
        item->scale = {1.0f, 1.0f, 1.0f};
    }
    stackDown(*questsContainer_, kRowGap);
}

// Works like collectAward, but with its own event and the quest's id: the request goes out first,
// then the item plays its feedback and is switched off.
void TaskLists::collectQuestAward(const std::string& questId, Node& item) {
    service<core::SocketIOComponent>().Emit("collectQuestAward",
                                            nlohmann::json{{"quest_id", questId}});
    playCollectFeedback(item);
}

// Follows the same rule as collectAwardResponse: a delayed reload after a success, an immediate
// one after a refusal, and the balances refreshed either way.
void TaskLists::collectQuestAwardResponse(const net::SocketIOEvent& e) {
    if (granted(e)) {
        invoke([this] { reloadQuests(); }, kReloadDelay);
    } else {
        reloadQuests();
    }
    service<core::SocketIOComponent>().ReloadTeviPuanAndRuby();
}

void TaskLists::reloadQuests() {
    service<core::SocketIOComponent>().Emit("getQuests");
}

}  // namespace wordsky
