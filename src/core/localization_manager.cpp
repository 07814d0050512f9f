/*
 * Loads the interface text files in their listed order when the service wakes and hands their
 * contents as one batch to the tables that answer lookups.
 */
#include "core/localization_manager.h"

#include "engine/log.h"
#include "engine/properties.h"
#include "engine/world.h"

namespace wordsky {

void LocalizationManager::configure(Properties& p, const std::vector<TemplateElement>&) {
    // Without the property the default list stays in place.
    if (p.has("languageFiles")) languageFiles_ = p.list("languageFiles");
}

void LocalizationManager::awake() {
    world().services().provide(*this);
    std::vector<std::string> documents;
    for (const auto& file : languageFiles_) {
        auto text = world().resources().text(file);
        if (!text) {
            // The tables load in order and stop at the first bad one, like a broken file.
            log().error("localization: {} is missing; later language files are not loaded", file);
            break;
        }
        documents.push_back(std::move(*text));
    }
    // Receives just the texts read before the first missing file: with the third of four missing,
    // that is two.
    const int loaded = tables_.loadDocuments(documents);
    log().info("localization: {} language tables loaded", loaded);
}

void LocalizationManager::onDestroy() {
    world().services().withdraw(*this);
}

}  // namespace wordsky
