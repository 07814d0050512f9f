/*
 * Translates gift kinds to and from their names on the wire and sorts them into unlocks, eggs and
 * the rest. The name lookups and the list of kinds all read one table, so they cannot disagree.
 */
#include "server/gift.h"

namespace wordsky::server {

namespace {

struct KindName {
    GiftKind kind;
    const char* name;
};

// The order here is the order allGiftKinds returns. A kind missing from the table would be named
// "" and could not be found by name.
constexpr KindName kKinds[] = {
    {GiftKind::Tp, "tevi"},
    {GiftKind::Ruby, "ruby"},
    {GiftKind::JokerFreeze, "OzelGuc_KelimeBuz"},
    {GiftKind::JokerDim, "OzelGuc_EkranKarartma"},
    {GiftKind::JokerTime, "OzelGuc_SureUzat"},
    {GiftKind::BrownEgg, "brownEgg"},
    {GiftKind::BlueEgg, "blueEgg"},
    {GiftKind::GreenEgg, "greenEgg"},
    {GiftKind::PurpleEgg, "purpleEgg"},
    {GiftKind::UnlockCategory, "unlockCategory"},
    {GiftKind::UnlockEpisode, "unlockEpisode"},
};

}  // namespace

const std::vector<GiftKind>& allGiftKinds() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const std::vector<GiftKind> kinds = [] {
        std::vector<GiftKind> out;
        for (const KindName& k : kKinds) out.push_back(k.kind);
        return out;
    }();
    return kinds;
}

const char* giftKindName(GiftKind kind) {
    for (const KindName& k : kKinds) {
        if (k.kind == kind) return k.name;
    }
    return "";
}

std::optional<GiftKind> giftKindNamed(const std::string& name) {
    for (const KindName& k : kKinds) {
        if (name == k.name) return k.kind;
    }
    return std::nullopt;
}

bool isUnlock(GiftKind kind) {
    return kind == GiftKind::UnlockCategory || kind == GiftKind::UnlockEpisode;
}

int eggKindOf(GiftKind kind) {
    switch (kind) {
        case GiftKind::BrownEgg:
            return 1;
        case GiftKind::BlueEgg:
            return 2;
        case GiftKind::GreenEgg:
            return 3;
        case GiftKind::PurpleEgg:
            return 4;
        // Zero is free to mean "not an egg" because store kinds start at 1.
        default:
            return 0;
    }
}

}  // namespace wordsky::server
