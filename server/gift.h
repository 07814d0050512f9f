#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wordsky::server {

/// What a gift grants. Each kind is one card of the client's gift-card popup, named on the wire
/// by giftKindName().
enum class GiftKind {
    Tp,              ///< "tevi": TP points
    Ruby,            ///< "ruby": rubies
    JokerFreeze,     ///< "OzelGuc_KelimeBuz": word-freeze jokers
    JokerDim,        ///< "OzelGuc_EkranKarartma": screen-dimming jokers
    JokerTime,       ///< "OzelGuc_SureUzat": time-extension jokers
    BrownEgg,        ///< "brownEgg": eggs of store kind 1, kept until opened
    BlueEgg,         ///< "blueEgg": store kind 2
    GreenEgg,        ///< "greenEgg": store kind 3
    PurpleEgg,       ///< "purpleEgg": store kind 4
    UnlockCategory,  ///< "unlockCategory": value is the category id + 1
    UnlockEpisode,   ///< "unlockEpisode": value is the episode id + 1
};

/// One gift: a kind and its amount (for unlocks, the content's id + 1, as the client reads it).
struct Gift {
    GiftKind kind = GiftKind::Tp;
    int value = 0;
};

/// The largest amount one gift may carry, so that no code can overflow a balance.
constexpr int kMaxGiftAmount = 1'000'000;

/// Every kind, in the order of the client's card pictures.
const std::vector<GiftKind>& allGiftKinds();

/// The kind's name on the wire ("tevi", "unlockCategory" ...).
const char* giftKindName(GiftKind kind);

/// The kind named `name` (exactly, case included); nullopt for a name the client has no card for.
std::optional<GiftKind> giftKindNamed(const std::string& name);

/// True for the unlock kinds, whose value names content rather than an amount.
bool isUnlock(GiftKind kind);

/// The store's egg kind (1 to 4) of an egg gift; 0 for any other kind.
int eggKindOf(GiftKind kind);

}  // namespace wordsky::server
