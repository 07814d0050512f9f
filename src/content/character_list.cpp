/*
 * Builds the character list from JSON, leaving out the entries that break a rule and keeping the
 * rest in file order. Each entry is read through a CatalogEntry, then compared with the ids and
 * names accepted so far.
 */
#include "content/character_list.h"

#include <set>

#include "content/catalog_entry.h"

namespace wordsky {

CharacterList CharacterList::parse(std::string_view json) {
    CharacterList list;
    std::string issue;
    const auto entries = catalogEntries(json, "characters", issue);
    if (!entries) {
        list.issues_.push_back(issue);
        return list;
    }
    std::set<std::int32_t> ids;
    std::set<std::string> names;
    for (std::size_t i = 0; i < entries->size(); ++i) {
        // Counts from 1 and includes entries left out, so the label matches the position in the
        // file.
        CatalogEntry entry((*entries)[i], "character " + std::to_string(i + 1),
                           {"id", "name", "tp", "ruby"});
        CharacterOffer offer;
        // The fallback values never reach the list: a failed read also makes ok() false, and the
        // entry is skipped below.
        offer.id = entry.whole("id", 0, kMaxId).value_or(0);
        offer.name = entry.plainName("name", 32).value_or("");
        offer.tp = entry.whole("tp", 0, kMaxPrice).value_or(0);
        offer.ruby = entry.whole("ruby", 0, kMaxPrice).value_or(0);
        if (entry.ok() && ids.contains(offer.id))
            entry.fail("the id " + std::to_string(offer.id) + " is given twice");
        if (entry.ok() && names.contains(offer.name))
            entry.fail("the name \"" + offer.name + "\" is given twice");
        if (!entry.ok()) {
            list.issues_.push_back(entry.problem());
            continue;
        }
        // Only accepted entries claim their id and name. If the first entry with id 5 has a bad
        // price, a later valid one with id 5 is still taken.
        ids.insert(offer.id);
        names.insert(offer.name);
        list.characters_.push_back(std::move(offer));
    }
    return list;
}

const CharacterOffer* CharacterList::find(std::string_view name) const {
    for (const CharacterOffer& offer : characters_) {
        if (offer.name == name) return &offer;
    }
    return nullptr;
}

}  // namespace wordsky
