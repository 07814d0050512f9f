/*
 * Builds the egg price list from JSON, one offer per kind at most. Entries that fail a field
 * check, repeat an accepted kind or carry no price become issues, and the others are kept in file
 * order.
 */
#include "content/egg_offers.h"

#include <set>

#include "content/catalog_entry.h"

namespace wordsky {

EggOffers EggOffers::parse(std::string_view json) {
    EggOffers eggs;
    std::string issue;
    const auto entries = catalogEntries(json, "eggs", issue);
    if (!entries) {
        eggs.issues_.push_back(issue);
        return eggs;
    }
    std::set<std::int32_t> kinds;
    for (std::size_t i = 0; i < entries->size(); ++i) {
        CatalogEntry entry((*entries)[i], "egg " + std::to_string(i + 1), {"kind", "tp", "ruby"});
        EggOffer offer;
        // The fallback 0 lies outside the valid kinds and is dropped with the entry, because the
        // failed read has already set its problem.
        offer.kind = entry.whole("kind", kFirstKind, kLastKind).value_or(0);
        offer.tp = entry.whole("tp", 0, kMaxPrice).value_or(0);
        offer.ruby = entry.whole("ruby", 0, kMaxPrice).value_or(0);
        if (entry.ok() && kinds.contains(offer.kind))
            entry.fail("the kind " + std::to_string(offer.kind) + " is given twice");
        // A free egg in both currencies would be a fountain of rewards.
        if (entry.ok() && offer.tp == 0 && offer.ruby == 0) entry.fail("has no price");
        if (!entry.ok()) {
            eggs.issues_.push_back(entry.problem());
            continue;
        }
        kinds.insert(offer.kind);
        eggs.offers_.push_back(offer);
    }
    return eggs;
}

// Takes a 64-bit kind so that a caller's number is compared unnarrowed: 4294967297 finds nothing,
// where a cut to 32 bits would turn it into 1.
const EggOffer* EggOffers::find(std::int64_t kind) const {
    for (const EggOffer& offer : offers_) {
        if (offer.kind == kind) return &offer;
    }
    return nullptr;
}

}  // namespace wordsky
