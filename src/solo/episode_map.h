#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "net/json_helper.h"
#include "net/socket_io_event.h"

namespace wordsky {

struct Category;
struct Episode;
class Image;
class Node;
class NodeBinder;
class OperationTable;

/// The episode map of the main menu: four learn buttons (a group of categories each) and
/// the popup `learnCategorysPopup` that lists the group's categories as rows of episode
/// tiles with the stars earned. A press asks the server for the played and unlocked
/// episodes ("getPlayedEpisode"); the reply ("PlayedEpisode") builds the list from scratch
/// together with the word database and opens it. An open tile starts its episode in the
/// single-player game.
///
/// It sits on the element "EpisodeMap" of the main menu's template (the prefab
/// "Solo/EpisodeMap") and finds there, by name: `learnGroupsPopup` (the four buttons),
/// `learnCategorysPopup`, `categoryScrollView` and the tile faces `bonusEpisodeSprite`,
/// `euPortfolioSprite`, `kidsPortfolioSprite`, `teenPortfolioSprite` (hidden images whose
/// colour and picture a tile takes). The main menu hosts its operations and routes the
/// reply to it.
class EpisodeMap : public Component {
  public:
    struct PlayedEpisode {
        std::int32_t episodeID = 0;
        std::string time;
        std::int32_t star = 0;
    };
    struct UnlockedCategorys {
        std::int32_t id = 0;
    };
    struct UnlockedEpisodes {
        std::int32_t id = 0;
    };

    static constexpr int kGroupCount = 4;

    std::string typeName() const override { return "EpisodeMap"; }
    /// Template attributes: "categoryRow" and "episodeTile", the prefabs of a row and a tile.
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    /// Finds the map's elements in the main menu's template just built (its `bindNodes`):
    /// a missing one fails the menu's load.
    void bindNodes(const NodeBinder& nodes);

    /// Adds the operations of the map to the main menu's table: "openLearnGroups",
    /// "closeLearnGroups", "learnButton1" to "learnButton4", "closeLearnCategorysPopup" and
    /// "PlayEpisode:<episode id>". They reach the map through `map`, which the main menu sets
    /// when its template is built.
    static void addOperations(OperationTable& table, EpisodeMap*& map);

    void openLearnGroups();
    void closeLearnGroups();
    /// Chooses the group `group` (1 to 4) and asks the server for the player's episodes.
    void learnButton(int group);
    /// The server's "PlayedEpisode": builds the list of the chosen group and opens it.
    void TakePlayedEpisode(const net::SocketIOEvent& e);
    /// Starts the single-player game on `episodeID`, unless the episode cannot be played.
    void PlayEpisode(int episodeID);
    void closeLearnCategorysPopup();

    /// The group (1 to 4) that lists the category `categoryId`; 0 for none.
    static int groupOf(std::int32_t categoryId);
    /// "BONUS" and the six language levels: their episodes open only once unlocked.
    static bool isLevelCategory(const Category& category);

    // State, readable by tests.
    int playMenuType = -1;
    std::vector<PlayedEpisode> playedEpisode;
    std::vector<UnlockedCategorys> unlockedCategorys;
    std::vector<UnlockedEpisodes> unlockedEpisodes;
    /// Every unlock received since the main menu opened (0-based ids); nothing is removed.
    std::vector<std::int32_t> unlockedCategorysID;
    std::vector<std::int32_t> unlockedEpisodesID;

  private:
    /// Reads the reply's three lists; false (one log line, nothing changed) when one is
    /// missing or holds a record without its number fields.
    bool readReply(const net::SocketIOEvent& e);
    void addRow(const Category& category, int rowIndex);
    void addTile(Node& tiles, const Episode& episode, int tileIndex, bool& openFlag);
    const Image* faceOf(const Episode& episode) const;

    std::string categoryRow_ = "Solo/CategoryRow";
    std::string episodeTile_ = "Solo/EpisodeTile";
    Node* learnGroupsPopup_ = nullptr;
    Node* learnCategorysPopup_ = nullptr;
    Node* categoryScrollView_ = nullptr;
    const Image* faces_[kGroupCount + 1] = {};  ///< by group; [0] the bonus face
};

}  // namespace wordsky
