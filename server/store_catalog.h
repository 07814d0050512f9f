#pragma once

#include <filesystem>
#include <string>

#include "content/character_list.h"
#include "content/egg_offers.h"

namespace wordsky::server {

/// What the store sells and at which prices: the characters and the eggs, read from the same
/// resource files as the client's chooser and egg popup.
struct StoreCatalog {
    CharacterList characters;
    EggOffers eggs;
};

/// Reads "<resourcesDir>/Economy/characters.json" and "<resourcesDir>/Economy/eggs.json". An
/// entry left out of either is written as one `catalog_issue` line. Throws std::runtime_error
/// when a file cannot be read or offers nothing, and when `defaultCharacter` (the character
/// every player has) is not one of the characters, so that no player starts with a portrait
/// the client cannot show.
StoreCatalog loadStoreCatalog(const std::filesystem::path& resourcesDir,
                              const std::string& defaultCharacter);

}  // namespace wordsky::server
