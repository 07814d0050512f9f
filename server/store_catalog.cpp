/*
 * Loads the character and egg lists from JSON and refuses a store that could not work. Both lists
 * take the same path: read the whole file, parse it, log what the parser left out, then check the
 * result. Single bad entries are tolerated, but an empty list or an unlisted default character
 * throws.
 */
#include "server/store_catalog.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "server/log.h"

namespace wordsky::server {

namespace {

// Binary mode passes the bytes to the parser unchanged, with no newline translation.
std::string readCatalogFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("store catalog: cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `Catalog` needs a static parse() taking the text and an issues() list of strings.
template <typename Catalog>
Catalog readCatalog(const std::filesystem::path& resourcesDir, const char* resourcePath) {
    const std::filesystem::path file = resourcesDir / (std::string(resourcePath) + ".json");
    Catalog catalog = Catalog::parse(readCatalogFile(file));
    for (const std::string& issue : catalog.issues()) {
        logLine(spdlog::level::warn, "catalog_issue", {{"file", file.string()}, {"reason", issue}});
    }
    return catalog;
}

}  // namespace

StoreCatalog loadStoreCatalog(const std::filesystem::path& resourcesDir,
                              const std::string& defaultCharacter) {
    StoreCatalog catalog{readCatalog<CharacterList>(resourcesDir, CharacterList::kResourcePath),
                         readCatalog<EggOffers>(resourcesDir, EggOffers::kResourcePath)};
    // Checked after parsing, since a readable file may have had its entries left out.
    if (catalog.characters.empty())
        throw std::runtime_error("store catalog: the character list offers no character");
    if (catalog.eggs.offers().empty())
        throw std::runtime_error("store catalog: the egg list offers no egg");
    if (!catalog.characters.find(defaultCharacter)) {
        throw std::runtime_error("settings: \"default_character\" is \"" + defaultCharacter +
                                 "\", which is not in the character list");
    }
    return catalog;
}

}  // namespace wordsky::server
