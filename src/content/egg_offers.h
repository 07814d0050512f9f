#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wordsky {

/// The prices of one egg kind of the store (1 brown, 2 blue, 3 green, 4 purple). A price of 0
/// means the egg is not sold in that currency.
struct EggOffer {
    std::int32_t kind = 0;
    std::int32_t tp = 0;    ///< price in TP, 0 when not sold for TP
    std::int32_t ruby = 0;  ///< price in rubies, 0 when not sold for rubies
};

/// The store's egg prices, read from the one file that the client's egg popup and the server's
/// purchases both use.
class EggOffers {
  public:
    /// The file's resource path without extension ("<resources>/Economy/eggs.json").
    static constexpr const char* kResourcePath = "Economy/eggs";
    static constexpr std::int32_t kFirstKind = 1;
    static constexpr std::int32_t kLastKind = 4;
    static constexpr std::int32_t kMaxPrice = 1'000'000;

    /// Reads `json`: {"eggs": [{"kind": 1, "tp": 350, "ruby": 25}, ...]}. An entry that breaks a
    /// rule (a kind outside 1 to 4 or given twice, a price that is negative, fractional, not a
    /// number or above kMaxPrice, no price at all, an unknown key) is left out and described in
    /// `issues()`; text that is not such an object gives no offers and one issue.
    static EggOffers parse(std::string_view json);

    const std::vector<EggOffer>& offers() const { return offers_; }
    const std::vector<std::string>& issues() const { return issues_; }
    /// The offer of egg kind `kind`, or nullptr when the store does not sell it.
    const EggOffer* find(std::int64_t kind) const;

  private:
    std::vector<EggOffer> offers_;
    std::vector<std::string> issues_;
};

}  // namespace wordsky
