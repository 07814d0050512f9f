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
    const std::string why =
        "two thirds of the frame is Cairo blending 35 to 95 layers (three to four screens of "
        "pixels) in software, and on the shared machine a median moves by a third between "
        "runs; it would take compositing on the GPU, as the window's SDL renderer can, or "
        "caching the composited pages";
    std::vector<std::pair<std::string, std::string>> whyNot;
    for (const auto& [page, name] : pages)
        whyNot.push_back({std::string("main menu, ") + name + " page", why});
    whyNot.push_back({"main menu, swipe", why});
    return bench::runScreenBenchmarks(argc, argv, whyNot);
}
