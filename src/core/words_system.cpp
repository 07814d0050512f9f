/*
 * Offers the word database as a service from awake() until onDestroy(), filling it from text
 * resources and logging what it could not read properly.
 */
#include "core/words_system.h"

#include "engine/log.h"
#include "engine/world.h"

namespace wordsky {

void WordsSystem::onDestroy() {
    world().services().withdraw(*this);
}

void WordsSystem::awake() {
    world().services().provide(*this);
    auto& resources = world().resources();
    // The database receives a reader function, so it needs no knowledge of the resources.
    database_.load([&](const std::string& path) { return resources.text(path); });
    for (const auto& issue : database_.issues()) {
        log().error("words: {}:{}: {}", issue.file, issue.line, issue.reason);
    }
    log().info("words: {} categories, {} episodes, {} words", database_.categorys().size(),
               database_.episodes().size(), database_.words().size());
}

std::vector<std::string> WordsSystem::gorselTest() {
    auto& resources = world().resources();
    return database_.gorselTest(
        [&](const std::string& path) {
            // Either extension is enough for a word to count as pictured.
            return resources.find(path, {".png", ".jpg"}).has_value();
        },
        log());
}

}  // namespace wordsky
