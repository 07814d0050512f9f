#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "net/json_helper.h"
#include "net/socket_io_event.h"

namespace wordsky {

class Node;

/// The leagues panel: three tabs, "MyLeague" and "Leagues" with the template's own content and
/// "Legends", the server's hundred best duel players. Every opening of the legends asks the
/// server again ("getTop100"); each answer ("takeTop100", routed here by the main menu)
/// replaces the whole list, in the server's order.
///
/// Attributes: "firstOpening" (1 "MyLeague", 2 "Leagues", 3 "Legends", anything else none), the
/// paths from this element of the tab buttons "myLeagueBtn", "leaguesBtn", "legendsBtn" (each
/// with a cover "Filtre" shown while its tab is not selected; the buttons' own names choose the
/// tab), of the contents "myLeagueContent", "leaguesContent", "legendsContent" and of the list
/// "legendsContainer", and the prefab "legendRow". A tap on a tab button switches to its tab.
class League : public Component {
  public:
    struct ScoreList {
        std::int32_t galibiyet = 0;
        std::int32_t maglubiyet = 0;
        std::int32_t beraberlik = 0;
        std::string player;
        std::int32_t lp = 0;
        std::string character;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(ScoreList, galibiyet, maglubiyet, beraberlik,
                                                    player, lp, character)
    };

    std::string typeName() const override { return "League"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void start() override;

    void openMyLeague();
    void openLeagues();
    /// Asks for the legends, then shows their tab.
    void openLegends();
    /// By the name of `clicked`: "Leagues" and "Legends" open theirs, every other name
    /// "MyLeague".
    void switchLeagueTab(const Node& clicked);
    void clearALL();
    /// "takeTop100": the rows of the list, numbered from 1.
    void takeLegends(const net::SocketIOEvent& e);

    int firstOpening = 0;

  private:
    enum Part {
        MyLeagueBtn,
        LeaguesBtn,
        LegendsBtn,
        MyLeagueContent,
        LeaguesContent,
        LegendsContent,
        LegendsContainer,
        PartCount
    };
    void show(Part button, Part content);
    /// The element of `part`, found on first use (the panel may start hidden).
    Node* element(Part part);

    std::string paths_[PartCount];
    Node* parts_[PartCount] = {};
    std::string legendRow_ = "Menu/LegendRow";
};

}  // namespace wordsky
