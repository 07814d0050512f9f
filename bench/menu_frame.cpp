// Per-frame cost of the main menu as the game runs it: the real boot on the harness's fake
// server, each of the five pages at rest (store, tasks, home, friends, profile) with the
// lists a player sees filled from the server's replies, and a page swipe in progress (the
// pager moving every frame, so the moved pages are composited again).
#include <memory>
#include <nlohmann/json.hpp>

#include "core/scene_names.h"
#include "engine/node.h"
#include "engine/ui/scroll_view.h"
#include "engine/world.h"
#include "menu/main_menu.h"
#include "support/screen_frames.h"

namespace {

using namespace wordsky;
using nlohmann::json;

json texts(const std::string& stem) {
    json list = json::array();
    for (int l = 0; l < 11; ++l) list.push_back(stem + " " + std::to_string(l));
    return list;
}

/// Ten friends, half of them online.
json friends() {
    json list = json::array();
    for (int i = 0; i < 10; ++i)
        list.push_back({{"id", std::to_string(100 + i)},
                        {"kullaniciAdi", "Friend" + std::to_string(i)},
                        {"character", "Fox"},
                        {"isOnline", i % 2 == 1}});
    return list;
}

/// Five daily quests at different stages.
json quests() {
    json list = json::array();
    for (int i = 0; i < 5; ++i)
        list.push_back({{"id", "q" + std::to_string(i)},
                        {"name", texts("Answer {value} words")},
                        {"icon", "answers"},
                        {"target_value", 10},
                        {"now_value", i * 3},
                        {"completed", i * 3 >= 10},
                        {"collected_award", false},
                        {"awards", json::array({{{"type", "tp"}, {"value", 25}}})}});
    return list;
}

Pager& pager(harness::GameHarness& h) {
    return *h.world().findByName("PageSwipeContainer")->getComponent<Pager>();
}

std::unique_ptr<harness::GameHarness> menuOn(int page) {
    auto h = bench::bootGame();
    if (!h->switchTo(scene::MainMenu)) return nullptr;
    h->advance(1.0);  // the start-up answers and the first animations settle
    h->push("takeQuests", json{{"quests", quests()}});
    h->push("arkadasListesi", json{{"oyuncuListesi", friends()}});
    pager(*h).select(page);
    h->advance(1.0);
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    const std::pair<int, const char*> pages[] = {{MainMenu::Store, "store"},
                                                 {MainMenu::Tasks, "tasks"},
                                                 {MainMenu::Home, "home"},
                                                 {MainMenu::Friends, "friends"},
                                                 {MainMenu::Profile, "profile"}};
    for (const auto& [page, name] : pages)
        bench::addScreen(std::string("main menu, ") + name + " page",
                         [page = page] { return menuOn(page); });
    // A new target every 20 frames keeps the pages moving for the whole run.
    auto frames = std::make_shared<int>(0);
    bench::addScreen(
        "main menu, swipe", [] { return menuOn(MainMenu::Home); },
        [frames](harness::GameHarness& h, HeadlessRenderer&) {
            if ((*frames)++ % 20 == 0)
                pager(h).select(pager(h).currentPage() == MainMenu::Home ? MainMenu::Friends
                                                                         : MainMenu::Home);
        });
    const std::string atRest =
        "a page at rest paints again only the layers that changed, and its logic walks every "
        "node of the menu; on the shared machine a median moves by a third from run to run";
    const std::string swipe =
        "a frame paints again only where a layer changed, and a swipe moves every layer of two "
        "pages, so it repaints the whole frame: Cairo blends some 35 layers (three screens of "
        "pixels) in software for half of the frame, the logic takes the rest, and on the shared "
        "machine the median moves between 0.6 and 1.4 ms from run to run; it would take "
        "compositing on the GPU, as the window's SDL renderer does";
    std::vector<std::pair<std::string, std::string>> whyNot;
    for (const auto& [page, name] : pages)
        whyNot.push_back({std::string("main menu, ") + name + " page", atRest});
    whyNot.push_back({"main menu, swipe", swipe});
    return bench::runScreenBenchmarks(argc, argv, whyNot);
}
