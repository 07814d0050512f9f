/*
 * Turns a press on a group button into a list of episode tiles, and a tile into a running game.
 * learnButton stores the group in playMenuType and asks the server; TakePlayedEpisode checks and
 * stores the reply, then builds one row for each category of the group and one tile for each
 * episode. A tile is played, open or locked according to the stored lists. An open tile leads to
 * PlayEpisode, which saves the episode id and switches the scene. bindNodes must have run before a
 * popup is opened or a reply handled.
 */
#include "solo/episode_map.h"

#include <algorithm>

#include "core/languages.h"
#include "core/pref_keys.h"
#include "core/scene_names.h"
#include "core/scene_switch.h"
#include "core/socket_io_component.h"
#include "core/words_system.h"
#include "engine/animator.h"
#include "engine/controller.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/node_binder.h"
#include "engine/operations.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "solo/solo_rules.h"

namespace wordsky {
namespace {

/// The category that takes the bonus face, whatever its group.
constexpr std::int32_t kBonusCategory = 16;
/// Row and tile sizes of the list, in canvas units.
constexpr float kRowHeight = 470.0f;
constexpr float kTileWidth = 250.0f;
constexpr float kTileGap = 26.0f;
/// In the levels group the episode name sits lower, below the face's band.
constexpr float kLevelNameDrop = 22.0f;

// Indexed by group, with the bonus face at 0. Group 1 has an empty name: bindNodes skips it, so
// faces_[1] stays null and faceOf reports no face for that group.
constexpr const char* kFaceNames[EpisodeMap::kGroupCount + 1] = {
    "bonusEpisodeSprite", "", "euPortfolioSprite", "kidsPortfolioSprite", "teenPortfolioSprite"};

// Null when either the node or its Image is missing, so a prefab without that decoration still
// yields a usable tile.
Image* imageAt(Node& node, const char* path) {
    Node* at = node.find(path);
    return at ? at->getComponent<Image>() : nullptr;
}

void openPopup(Node* popup) {
    popup->setActive(true);
    if (auto* animator = popup->getComponent<Animator>()) animator->play("OpenPopup");
}

// An active popup with an animator is not deactivated here, or its closing animation could not be
// seen. One that has no animator, or is inactive already, is simply switched off.
void closePopup(Node* popup) {
    if (auto* animator = popup->getComponent<Animator>(); animator && popup->activeSelf()) {
        animator->play("ClosePopup");
    } else {
        popup->setActive(false);
    }
}

bool contains(const std::vector<std::int32_t>& list, std::int32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

/// True when `list` is an array of objects whose `fields` are whole JSON numbers.
bool recordsWithNumbers(const nlohmann::json& list, std::initializer_list<const char*> fields) {
    if (!list.is_array()) return false;
    // An empty array passes, as for a player who has played or unlocked nothing yet.
    return std::all_of(list.begin(), list.end(), [&](const nlohmann::json& record) {
        return record.is_object() &&
               std::all_of(fields.begin(), fields.end(), [&](const char* field) {
                   // The number 3 passes; 3.0 and "3" do not.
                   auto it = record.find(field);
                   return it != record.end() && it->is_number_integer();
               });
    });
}

}  // namespace

void EpisodeMap::configure(Properties& p, const std::vector<TemplateElement>&) {
    categoryRow_ = p.string("categoryRow", categoryRow_);
    episodeTile_ = p.string("episodeTile", episodeTile_);
}

void EpisodeMap::bindNodes(const NodeBinder& nodes) {
    learnGroupsPopup_ = &nodes.require("learnGroupsPopup");
    learnCategorysPopup_ = &nodes.require("learnCategorysPopup");
    categoryScrollView_ = &nodes.require("categoryScrollView");
    for (int group = 0; group <= kGroupCount; ++group) {
        if (*kFaceNames[group]) faces_[group] = &nodes.require<Image>(kFaceNames[group]);
    }
}

// The lambdas hold a reference to the caller's pointer, not its present value, so the operations
// can be added while the pointer is still null. The pointer variable must outlive the table and be
// set before an operation runs. The loop's group is captured by value, since each button needs its
// own.
void EpisodeMap::addOperations(OperationTable& t, EpisodeMap*& map) {
    t.add("openLearnGroups", [&map] { map->openLearnGroups(); });
    t.add("closeLearnGroups", [&map] { map->closeLearnGroups(); });
    for (int group = 1; group <= kGroupCount; ++group) {
        t.add("learnButton" + std::to_string(group), [&map, group] { map->learnButton(group); });
    }
    t.add("closeLearnCategorysPopup", [&map] { map->closeLearnCategorysPopup(); });
    t.add("PlayEpisode", [&map](int episodeID) { map->PlayEpisode(episodeID); });
}

// ---- Groups ----

int EpisodeMap::groupOf(std::int32_t id) {
    // Ids 23 and 24 belong to group 1 although their neighbours do not: 22 gives 2, 24 gives 1 and
    // 25 gives 3. An id outside the ranges gives 0, which matches no learn button, so its category
    // is not listed.
    if ((id >= 1 && id <= 16) || id == 23 || id == 24) return 1;
    if (id >= 17 && id <= 22) return 2;
    if (id >= 25 && id <= 30) return 3;
    if (id >= 31 && id <= 36) return 4;
    return 0;
}

// Compares the English name exactly, case included. A category renamed in the database would no
// longer match, and its episodes would then open without an unlock.
bool EpisodeMap::isLevelCategory(const Category& category) {
    static const char* const kLevels[] = {"BONUS",    "A1 LEVEL", "A2 LEVEL", "B1 LEVEL",
                                          "B2 LEVEL", "C1 LEVEL", "C2 LEVEL"};
    return std::any_of(std::begin(kLevels), std::end(kLevels),
                       [&](const char* level) { return category.english == level; });
}

void EpisodeMap::openLearnGroups() {
    openPopup(learnGroupsPopup_);
}

void EpisodeMap::closeLearnGroups() {
    closePopup(learnGroupsPopup_);
}

// Nothing opens here; the popup waits for the reply. The group is read when the reply arrives, so
// a second press before that decides which list the first reply builds.
void EpisodeMap::learnButton(int group) {
    playMenuType = group;
    service<core::SocketIOComponent>().Emit("getPlayedEpisode");
}

void EpisodeMap::closeLearnCategorysPopup() {
    closePopup(learnCategorysPopup_);
}

// ---- The reply ----

bool EpisodeMap::readReply(const net::SocketIOEvent& e) {
    // All checks come before the first assignment. A bad reply therefore leaves the earlier lists
    // whole, and the reading below can use the fields without testing them again.
    const char* problem = nullptr;
    // value() needs an object, hence this first test. For a missing key it yields null, which is
    // no array, so an absent list is refused just like a malformed one.
    if (!e.data || !e.data->is_object()) {
        problem = "no data";
    } else if (!recordsWithNumbers(e.data->value("episodePlayed", nlohmann::json()),
                                   {"episodeID", "star"})) {
        problem = "\"episodePlayed\" is not a list of records with \"episodeID\" and \"star\"";
    } else if (!recordsWithNumbers(e.data->value("unlockedCategorys", nlohmann::json()), {"id"})) {
        problem = "\"unlockedCategorys\" is not a list of records with \"id\"";
    } else if (!recordsWithNumbers(e.data->value("unlockedEpisodes", nlohmann::json()), {"id"})) {
        problem = "\"unlockedEpisodes\" is not a list of records with \"id\"";
    }
    if (problem) {
        log().warn("EpisodeMap: \"PlayedEpisode\" ignored: {}", problem);
        return false;
    }
    std::vector<PlayedEpisode> played;
    for (const auto& record : (*e.data)["episodePlayed"]) {
        PlayedEpisode p;
        p.episodeID = record["episodeID"].get<std::int32_t>();
        p.star = record["star"].get<std::int32_t>();
        // The time is optional: when it is missing or no string, it stays empty and the record
        // still counts.
        if (auto time = record.find("time"); time != record.end() && time->is_string())
            p.time = time->get<std::string>();
        played.push_back(p);
    }
    playedEpisode = std::move(played);
    unlockedCategorys.clear();
    for (const auto& record : (*e.data)["unlockedCategorys"])
        unlockedCategorys.push_back({record["id"].get<std::int32_t>()});
    unlockedEpisodes.clear();
    for (const auto& record : (*e.data)["unlockedEpisodes"])
        unlockedEpisodes.push_back({record["id"].get<std::int32_t>()});
    // The reply's unlock ids are one higher than the ids they are compared with in addTile: 17 is
    // stored as 16. Each reply appends again, so repeated ids are normal here and harmless to
    // contains().
    for (const auto& c : unlockedCategorys) unlockedCategorysID.push_back(c.id - 1);
    for (const auto& u : unlockedEpisodes) unlockedEpisodesID.push_back(u.id - 1);
    return true;
}

void EpisodeMap::TakePlayedEpisode(const net::SocketIOEvent& e) {
    if (!readReply(e)) return;
    // Rows hang under "Content" where the scroll view has one, otherwise under the scroll view
    // itself. addRow makes the same choice; the two must agree, or old rows would survive the
    // clearing.
    Node* content = categoryScrollView_->child("Content");
    if (!content) content = categoryScrollView_;
    // 1. The list of an earlier press goes.
    for (const auto& row : content->children()) row->destroy();
    // 3. The group's categories in load order.
    const WordDatabase& words = service<WordsSystem>().database();
    int rows = 0;
    for (const Category& category : words.categorys()) {
        if (groupOf(category.id) != playMenuType) continue;
        // The index counts only the listed categories, so the rows stack without gaps. The final
        // count sets the content's height: 6 rows give 6 * 470 = 2820 units.
        addRow(category, rows++);
    }
    // 4. From the top.
    content->rect.sizeDelta.y = static_cast<float>(rows) * kRowHeight;
    content->rect.anchoredPosition = {0.0f, 0.0f};
    openPopup(learnCategorysPopup_);
}

void EpisodeMap::addRow(const Category& category, int rowIndex) {
    Node* content = categoryScrollView_->child("Content");
    if (!content) content = categoryScrollView_;
    Node* row = world().instantiate(categoryRow_, *content);
    // The row is left out, but its index stays taken, so the later rows keep their positions.
    if (!row) return;
    row->setName("Category" + std::to_string(category.id));
    // Rows go downwards from the top: row 2 sits at -940.
    row->rect.anchoredPosition.y = -static_cast<float>(rowIndex) * kRowHeight;
    if (Node* name = row->find("Viewport/CategoryName")) {
        if (auto* text = name->getComponent<Text>())
            text->setText(service<Languages>().choice().getCategoryNativeLanguage(category));
    }
    Node* tiles = row->find("Viewport/Content");
    if (!tiles) {
        log().warn("EpisodeMap: the row prefab has no Viewport/Content");
        return;
    }
    bool openFlag = false;  // set once an unplayed episode of the category is open
    int tileIndex = 0;
    // Tiles follow the database order, which also decides which unplayed episode comes first and
    // so may open.
    for (const Episode& episode : service<WordsSystem>().database().episodes()) {
        if (episode.category_id == category.id) addTile(*tiles, episode, tileIndex++, openFlag);
    }
    // One gap precedes the first tile and one follows each: 3 tiles need 3 * 276 + 26 = 854 units.
    tiles->rect.sizeDelta.x = static_cast<float>(tileIndex) * (kTileWidth + kTileGap) + kTileGap;
}

// The bonus category is tested first because groupOf puts it in group 1, which has no face of its
// own. Null means that the tile keeps the prefab's look.
const Image* EpisodeMap::faceOf(const Episode& episode) const {
    if (episode.category_id == kBonusCategory) return faces_[0];
    return playMenuType >= 2 && playMenuType <= kGroupCount ? faces_[playMenuType] : nullptr;
}

// Nothing here locks a tile: one for which open() is not called keeps its filter and button as the
// prefab made them. openFlag is shared by the tiles of one row, so the calls must come in episode
// order.
void EpisodeMap::addTile(Node& tiles, const Episode& episode, int tileIndex, bool& openFlag) {
    Node* tile = world().instantiate(episodeTile_, tiles);
    if (!tile) return;
    tile->setName("Episode" + std::to_string(episode.id));
    // Tile 2 starts at 26 + 2 * 276 = 578.
    tile->rect.anchoredPosition.x =
        kTileGap + static_cast<float>(tileIndex) * (kTileWidth + kTileGap);
    // 1. The name.
    Node* name = tile->find("EpisodeName");
    if (auto* text = name ? name->getComponent<Text>() : nullptr)
        text->setText(service<Languages>().choice().getEpisodeNativeLanguage(episode));
    // 2. The picture of the group.
    if (Image* picture = imageAt(*tile, "AnaResim/Image")) {
        // Group 1 has a picture for each category, so category 3 shows "Images/Learn/4"; the other
        // groups share one. The index stays in range because a row is built only when groupOf,
        // which gives 0 to 4, equals playMenuType.
        static const char* const kGroupPictures[] = {"", "", "eu", "kids", "teen"};
        picture->setSprite("Images/Learn/" + (playMenuType == 1
                                                  ? std::to_string(episode.category_id + 1)
                                                  : std::string(kGroupPictures[playMenuType])));
    }
    // 3. The face.
    Node* filter = tile->find("Filtre");
    if (const Image* face = faceOf(episode)) {
        if (auto* image = tile->getComponent<Image>()) {
            image->setSprite(face->sprite());
            image->setColor(face->color());
        }
        if (auto* image = filter ? filter->getComponent<Image>() : nullptr)
            image->setSprite(face->sprite());
        if (playMenuType == 2 && episode.category_id != kBonusCategory && name)
            name->rect.anchoredPosition.y -= kLevelNameDrop;
    }
    // 4 to 6. Played, open or locked.
    auto open = [&] {
        if (filter) filter->setActive(false);
        if (auto* button = tile->getComponent<Button>())
            button->bind(&world().sceneController()->operations(),
                         {"PlayEpisode", std::to_string(episode.id)});
    };
    // Played ids are compared as they come, without the shift by one that the unlock lists get.
    auto played = std::find_if(playedEpisode.begin(), playedEpisode.end(),
                               [&](const PlayedEpisode& p) { return p.episodeID == episode.id; });
    if (played != playedEpisode.end()) {
        // A played episode opens whatever the unlocks say and leaves openFlag alone, so the next
        // unplayed one can still open.
        open();
        for (int star = 1; star <= 3; ++star) {
            Image* image = imageAt(*tile, ("Stars/Star" + std::to_string(star)).c_str());
            // With 2 stars the first two are filled and the third is emptied; a count outside 1 to
            // 3 leaves the prefab's fill.
            if (image && played->star >= 1 && played->star <= 3)
                image->setFillAmount(star <= played->star ? 1.0f : 0.0f);
        }
        return;
    }
    const Category& category = service<WordsSystem>().getCategory(episode.category_id);
    bool qualifies = true;
    // In a level category an unlock of the whole category or of this single episode is enough; in
    // other categories each episode qualifies.
    if (isLevelCategory(category) && !contains(unlockedCategorysID, category.id))
        qualifies = contains(unlockedEpisodesID, episode.id);
    // Only the first qualifying unplayed episode of a row opens: with 1 and 2 played, 3 opens and
    // 4 stays locked. An episode that does not qualify leaves the flag unset, so a later unlocked
    // one can still open.
    if (qualifies && !openFlag) {
        open();
        openFlag = true;
    }
}

// ---- Playing ----

void EpisodeMap::PlayEpisode(int episodeID) {
    const WordDatabase& words = service<WordsSystem>().database();
    auto why = whyEpisodeUnplayable(words, episodeID);
    // The words are fetched only for an episode that passed the first check.
    if (!why && distractorPool(words, words.getEpisodeWords(episodeID)).empty())
        why = "the database has fewer than three words";
    if (why) {
        log().warn("EpisodeMap: episode {} not opened: {}", episodeID, *why);
        return;
    }
    // The id must be stored before the switch, because the game reads it from the preferences when
    // it starts.
    prefSet(world().prefs(), pref::selectedEpisodeID, episodeID);
    switchScene(world(), scene::Game);
}

}  // namespace wordsky
