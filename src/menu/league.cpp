/*
 * Switches the tabs of the league panel and fills the legends list from the server's answer. Every
 * tab change goes through show(), which puts all tabs back to unselected with clearALL() and then
 * uncovers one button and shows one content. Elements are found by path through element(), so
 * configure() must have stored the paths before the first lookup. takeLegends() reads the whole
 * answer before it touches the rows on screen.
 */
#include "menu/league.h"

#include "core/socket_io_component.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "menu/list_layout.h"
#include "menu/tile_grid.h"

namespace wordsky {
namespace {

// Indexed by Part, so the order here must match the enum in the header: the same index picks the
// attribute key, the stored path and the cached node.
constexpr const char* kKeys[] = {"myLeagueBtn",     "leaguesBtn",     "legendsBtn",
                                 "myLeagueContent", "leaguesContent", "legendsContent",
                                 "legendsContainer"};
constexpr float kRowGap = 12.0f;

// A path that leads nowhere, or to a node without a Text, is passed over, so a row template may
// leave out a field.
void setText(Node& root, const char* path, const std::string& text) {
    Node* n = root.find(path);
    if (auto* label = n ? n->getComponent<Text>() : nullptr) label->setText(text);
}

}  // namespace

void League::configure(Properties& p, const std::vector<TemplateElement>&) {
    firstOpening = p.integer("firstOpening", firstOpening);
    legendRow_ = p.string("legendRow", legendRow_);
    for (int i = 0; i < PartCount; ++i) paths_[i] = p.string(kKeys[i]);
}

// Only a successful lookup is cached. A missing element is searched for, and warned about, again
// on each use, and is picked up once it exists.
Node* League::element(Part part) {
    if (!parts_[part]) {
        parts_[part] = node().find(paths_[part]);
        if (!parts_[part])
            log().warn("League: no element \"{}\" for {}", paths_[part], kKeys[part]);
    }
    return parts_[part];
}

void League::start() {
    for (Part button : {MyLeagueBtn, LeaguesBtn, LegendsBtn}) {
        Node* n = element(button);
        if (auto* b = n ? n->getComponent<Button>() : nullptr)
            b->onClick().addListener([this, n] { switchLeagueTab(*n); });
    }
    switch (firstOpening) {
        case 1:
            openMyLeague();
            break;
        case 2:
            openLeagues();
            break;
        case 3:
            openLegends();
            break;
        default:
            break;
    }
}

void League::clearALL() {
    for (Part button : {MyLeagueBtn, LeaguesBtn, LegendsBtn}) {
        if (Node* n = element(button); n && n->child("Filtre")) n->child("Filtre")->setActive(true);
    }
    for (Part content : {MyLeagueContent, LeaguesContent, LegendsContent}) {
        if (Node* n = element(content)) n->setActive(false);
    }
}

void League::show(Part button, Part content) {
    clearALL();
    if (Node* n = element(button); n && n->child("Filtre")) n->child("Filtre")->setActive(false);
    if (Node* n = element(content)) n->setActive(true);
}

void League::openMyLeague() {
    show(MyLeagueBtn, MyLeagueContent);
}

void League::openLeagues() {
    show(LeaguesBtn, LeaguesContent);
}

void League::openLegends() {
    // The request goes out before the tab is shown. Rows from an earlier answer stay visible until
    // takeLegends() replaces them.
    service<core::SocketIOComponent>().Emit("getTop100");
    show(LegendsBtn, LegendsContent);
}

void League::switchLeagueTab(const Node& clicked) {
    if (clicked.name() == "Leagues") {
        openLeagues();
    } else if (clicked.name() == "Legends") {
        openLegends();
    } else {
        openMyLeague();
    }
}

void League::takeLegends(const net::SocketIOEvent& e) {
    Node* container = element(LegendsContainer);
    if (!container) return;
    std::vector<ScoreList> list;
    try {
        // Throwing here brings a missing list and an unreadable record to the same catch, which
        // keeps the current rows.
        if (!e.data || !e.data->is_object() || !e.data->contains("top100"))
            throw net::JsonMappingError("no \"top100\"");
        list = net::JsonHelper::mapJsonArray<ScoreList>((*e.data)["top100"]);
    } catch (const net::JsonMappingError& error) {
        log().warn("League: \"takeTop100\" is unreadable, the list stays: {}", error.what());
        return;
    }
    // Cleared only now that the new list is fully read; clearing earlier would lose the old rows
    // on a bad answer.
    TileGrid::clear(*container, "");
    int number = 0;
    for (const ScoreList& record : list) {
        Node* row = world().instantiate(legendRow_, *container);
        // All rows come from the same prefab, so one failure ends the loop; the rows made so far
        // are still laid out below.
        if (!row) break;
        ++number;
        row->setName("Legend" + std::to_string(number));
        setText(*row, "OrderNo", std::to_string(number) + ".");
        setText(*row, "Nickname", record.player);
        setText(*row, "PGMBO/Win/Count", std::to_string(record.galibiyet));
        setText(*row, "PGMBO/Lose/Count", std::to_string(record.maglubiyet));
        setText(*row, "PGMBO/Draw/Count", std::to_string(record.beraberlik));
        setText(*row, "PGMBO/Point/Count", std::to_string(record.lp));
        if (Node* n = row->find("Character/Container/Mask/Image")) {
            if (auto* image = n->getComponent<Image>())
                image->setSprite("Images/Karakterler/" + record.character);
        }
        row->scale = {1.0f, 1.0f, 1.0f};
    }
    // Runs once after the loop, because the positions and the container's height depend on all the
    // rows.
    stackDown(*container, kRowGap);
}

}  // namespace wordsky
