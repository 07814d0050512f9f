#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wordsky {

/// One character a player can own and put into use: its number, its key (sent to the server,
/// stored as the player's character, and the name of its portrait "Images/Karakterler/" +
/// name) and its prices. A price of 0 means the character is not sold in that currency; one
/// with no price in either is free.
struct CharacterOffer {
    std::int32_t id = 0;
    std::string name;
    std::int32_t tp = 0;    ///< price in TP
    std::int32_t ruby = 0;  ///< price in rubies
};

/// The game's characters in chooser order, read from the one file that the client's chooser
/// and the server's prices both use, so that what a player is shown is what is charged.
class CharacterList {
  public:
    /// The file's resource path without extension ("<resources>/Economy/characters.json").
    static constexpr const char* kResourcePath = "Economy/characters";
    /// The highest price the list may carry, in either currency.
    static constexpr std::int32_t kMaxPrice = 1'000'000;
    static constexpr std::int32_t kMaxId = 1'000'000;

    /// Reads `json`: {"characters": [{"id": 1, "name": "Owl", "tp": 0, "ruby": 0}, ...]}.
    /// An entry that breaks a rule (a name that is not 1 to 32 ASCII letters and digits, a
    /// name or id given twice, a price that is negative, fractional, not a number or above
    /// kMaxPrice, an unknown key) is left out and described in `issues()`, one line each;
    /// text that is not such an object gives an empty list and one issue.
    static CharacterList parse(std::string_view json);

    const std::vector<CharacterOffer>& characters() const { return characters_; }
    /// Why entries were left out, one line each, in file order.
    const std::vector<std::string>& issues() const { return issues_; }
    /// The character called `name` (exactly, case included), or nullptr.
    const CharacterOffer* find(std::string_view name) const;
    bool empty() const { return characters_.empty(); }

  private:
    std::vector<CharacterOffer> characters_;
    std::vector<std::string> issues_;
};

}  // namespace wordsky
