#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/store/database.h"

namespace wordsky::server {

/// How a player signs in; together with the account id it names one player for good. Bot
/// accounts are the server's own duel players; no login can claim one.
enum class AccountKind { Device, GameServices, Social, Bot };

/// The three duel jokers a player may own.
enum class JokerKind { Dim, Freeze, Time };

/// How a duel ended for one player.
enum class DuelOutcome { Win, Loss, Draw };

/// One row of the players table, as the feature handlers read it.
struct PlayerRecord {
    std::int64_t id = 0;
    AccountKind kind = AccountKind::Device;
    std::string accountId;
    std::string nickname;       ///< empty until the new-player step chose one
    std::string suggestedName;  ///< the sign-in's display name, offered as the first nickname
    int gender = 0;             ///< 0 unknown, 1 male, 2 female
    int nativeLanguage = 0;
    int targetLanguage = 0;
    std::string character;
    std::int64_t tp = 0;
    std::int64_t ruby = 0;
    std::int64_t lp = 0;
    int visionEnergy = 0;
    int duelWins = 0;
    int duelLosses = 0;
    int duelDraws = 0;
    int jokerDim = 0;         ///< screen-dimming jokers owned
    int jokerFreeze = 0;      ///< word-freeze jokers owned
    int jokerTime = 0;        ///< time-extension jokers owned
    int rating = 0;           ///< last rating answer: 1..5 stars, -1 later, -2 never, 0 none
    int ratingAskedAt = 0;    ///< completed episodes counted when the rating was last asked
    int nicknameChanges = 0;  ///< nickname changes made after the first nickname
};

/// The three duel jokers a player owns.
enum class Joker { Dim, Freeze, Time };

/// The players table: accounts, balances and per-player settings. A change belongs to the
/// transaction of the unit of work that makes it (GameServer::runGuarded).
class PlayerStore {
  public:
    explicit PlayerStore(Database& db) : db_(db) {}

    std::optional<PlayerRecord> find(std::int64_t playerId);
    std::optional<PlayerRecord> findByAccount(AccountKind kind, const std::string& accountId);
    /// The players of `playerIds` that exist, in the order of `playerIds`: a few statements for
    /// a whole list, where one find a player would be a round trip each on a database server.
    std::vector<PlayerRecord> findAll(const std::vector<std::int64_t>& playerIds);

    /// What a new player starts with.
    struct Start {
        std::string character;
        int visionEnergy = 0;
        std::int64_t tp = 0;
        std::int64_t ruby = 0;
    };
    /// Creates a player without a nickname, with the given starting character, energy and
    /// balances.
    PlayerRecord create(AccountKind kind, const std::string& accountId,
                        const std::string& suggestedName, const Start& start);

    /// Sets the nickname once; `key` is its case-folded form. False when another player holds
    /// the same key (nothing changes then).
    bool setNickname(std::int64_t playerId, const std::string& nickname, const std::string& key,
                     int gender);

    /// Replaces the nickname of a player who has one and counts the change; `key` is the
    /// case-folded form. False when another player holds the same key (nothing changes then).
    bool changeNickname(std::int64_t playerId, const std::string& nickname, const std::string& key);

    /// True when some player other than `exceptPlayer` holds the folded nickname `key`.
    bool nicknameTaken(const std::string& key, std::int64_t exceptPlayer);

    /// Puts `character` into use.
    void setCharacter(std::int64_t playerId, const std::string& character);
    void setNativeLanguage(std::int64_t playerId, int language);
    void setTargetLanguage(std::int64_t playerId, int language);
    void setSuggestedName(std::int64_t playerId, const std::string& name);
    void setFcmToken(std::int64_t playerId, const std::string& token);
    void setRegion(std::int64_t playerId, const std::string& countryCode,
                   const std::string& region);
    void touchLogin(std::int64_t playerId);

    /// Adds `delta` (may be negative) to the TP balance, never below 0. Returns the new balance.
    std::int64_t addTp(std::int64_t playerId, std::int64_t delta);

    /// Takes `price` (at least 0) TP if the player has that many; false (and nothing taken)
    /// otherwise. One statement, so no two purchases can spend the same points.
    bool spendTp(std::int64_t playerId, std::int64_t price);

    /// Adds `amount` (at least 0) rubies.
    void addRuby(std::int64_t playerId, std::int64_t amount);
    /// Takes `price` rubies if the player has that many; false (and nothing taken) otherwise.
    bool spendRuby(std::int64_t playerId, std::int64_t price);

    /// Adds `count` (at least 0) jokers of one kind.
    void addJokers(std::int64_t playerId, Joker joker, int count);

    /// Adds `delta` to the vision energy, never below 0. Returns the new energy.
    int addVisionEnergy(std::int64_t playerId, int delta);

    /// Takes one joker of `kind` from the player. False (and nothing changes) when the player
    /// owns none.
    bool useJoker(std::int64_t playerId, JokerKind kind);

    /// What a duel result changed on a player's balances.
    struct DuelAward {
        std::int64_t lp = 0;  ///< change of the duel points, after the floor at 0
        std::int64_t tp = 0;  ///< change of the TP balance
    };
    /// Counts a duel's outcome in the player's statistics and adds the awards, neither balance
    /// going below 0. Returns the changes as they were made.
    DuelAward recordDuelOutcome(std::int64_t playerId, DuelOutcome outcome, std::int64_t lpDelta,
                                std::int64_t tpDelta);

    /// Records the answer to the rating prompt and the completion count it was given at.
    void setRating(std::int64_t playerId, int rating, int completionsAtAnswer);
    void setRatingAskedAt(std::int64_t playerId, int completions);

    /// Appends one tracking event text of the player.
    void addPlayerEvent(std::int64_t playerId, const std::string& eventText);
    /// Tracking events stored for the player, oldest first.
    std::vector<std::string> playerEvents(std::int64_t playerId);

    /// The country code of the player's last login that reported one ("" when none).
    std::string countryCode(std::int64_t playerId);

    /// Players with a nickname whose folded nickname (nicknameFold) holds `foldedText` as it
    /// stands: no character of it is a pattern. `exceptPlayer` is left out. The exact name
    /// comes first, then shorter names; at most `limit`.
    std::vector<PlayerRecord> searchByNickname(const std::string& foldedText,
                                               std::int64_t exceptPlayer, int limit);

    /// Players with a nickname by duel points, ties by duel wins, then by who came first; at
    /// most `limit`.
    std::vector<PlayerRecord> topByDuelPoints(int limit);

    /// The store's current time stamp text (UTC, ISO 8601).
    static std::string now();

  private:
    std::optional<PlayerRecord> readOne(Statement& s);
    Database& db_;
};

}  // namespace wordsky::server
