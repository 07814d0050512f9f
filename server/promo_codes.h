#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/gift.h"
#include "server/word_catalog.h"

namespace wordsky::server {

/// Longest promotion code, in characters.
constexpr std::size_t kMaxPromoCodeLength = 32;

/// One promotion code of the settings: what it grants and when it may be redeemed. A player
/// redeems each code once.
struct PromoCode {
    std::string code;                      ///< canonical form (canonicalPromoCode)
    std::optional<std::int64_t> startsAt;  ///< seconds since 1970 (UTC), first valid second
    std::optional<std::int64_t> endsAt;  ///< seconds since 1970 (UTC), first second no longer valid
    std::vector<Gift> gifts;             ///< granted together, in this order

    /// Whether the code may be redeemed at `now` (seconds since 1970, UTC).
    bool validAt(std::int64_t now) const;
};

/// The code a player typed in its canonical form: letters in upper case, so that codes match
/// without regard to case. nullopt unless it has 1 to kMaxPromoCodeLength characters, each an
/// ASCII letter, digit, '-' or '_'; such a text is no code and is never looked up.
std::optional<std::string> canonicalPromoCode(const std::string& entered);

/// Reads a UTC time stamp of the form "2025-03-01T00:00:00Z" into seconds since 1970; nullopt
/// for any other form or an impossible date (2025-02-30).
std::optional<std::int64_t> parseUtcStamp(const std::string& text);

/// Reads the settings value "promo_codes": an array of
/// {"code": TEXT, "starts_at": STAMP, "ends_at": STAMP, "gifts": [{"type": KIND, "value": N}]}
/// ("starts_at" and "ends_at" optional). Throws std::runtime_error naming the entry on a bad
/// code, a code given twice, an unknown key, a stamp that does not parse, an end not after the
/// start, an empty gift list, a kind the client has no card for or a value outside
/// 1 to kMaxGiftAmount.
std::vector<PromoCode> parsePromoCodes(const nlohmann::json& table);

/// The codes a server without a "promo_codes" setting offers, one for each gift kind (the
/// unlocks name content of `words`, so they are left out when it has none to unlock), and one
/// that has expired. README.md lists them.
std::vector<PromoCode> seededPromoCodes(const WordCatalog& words);

/// The promotion codes a server offers, looked up by what a player typed.
class PromoCodeTable {
  public:
    /// Throws std::runtime_error when an unlock gift names a category or episode that `words`
    /// does not hold, so that a code never grants content that does not exist.
    PromoCodeTable(std::vector<PromoCode> codes, const WordCatalog& words);

    /// The code a player typed (any case), or nullptr when it is not a code of the table.
    const PromoCode* find(const std::string& entered) const;

    std::size_t size() const { return codes_.size(); }

  private:
    std::map<std::string, PromoCode> codes_;
};

}  // namespace wordsky::server
