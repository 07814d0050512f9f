#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace wordsky::server::testing {

/// Settings that run a duel about fifty times faster than in play: a tick of 20 ms, so the
/// countdown takes 80 ms and a duel of 40 ticks under a second, and a lone seeker meets the bot
/// after 0.1 s. Tests change single values where their case needs it.
ServerSettings fastDuelSettings();

/// One registered player on its own connection.
struct DuelPlayer {
    std::string device;
    std::string nickname;
    std::string id;  ///< the server's player id
    std::unique_ptr<TestClient> client;

    TestClient& operator*() { return *client; }
    TestClient* operator->() { return client.get(); }
    /// Closes the connection and opens a new one logged in as the same player.
    void reconnect(ServerFixture& server);
    /// Moves the player to a new connection first and closes the old one after, so that a duel
    /// never misses it. A connection writes its first refused event in full and only counts the
    /// ones that follow, so a test that reads the reason of each refusal sends each on a fresh
    /// connection.
    void freshConnection(ServerFixture& server);
};

DuelPlayer newPlayer(ServerFixture& server, const std::string& device, const std::string& nickname);

/// What the duel screen sends when it opens: the profile request, then "imReady3".
void openDuelScreen(TestClient& client);

/// Both join the queue (`first` first) and get "gameStart"; returns the two payloads.
std::pair<nlohmann::json, nlohmann::json> matchInQueue(DuelPlayer& first, DuelPlayer& second);

/// Waits for the countdown ("go3" ... "go") and the "start" of `client`'s duel and returns the
/// words of the start.
nlohmann::json waitForStart(TestClient& client);

/// Writes straight into the server's database file (the server keeps running; the file is in
/// WAL mode): fixtures such as joker counts and friendships that no event can make yet.
void writeDatabase(const std::filesystem::path& file, const std::string& sql);
std::int64_t readDatabase(const std::filesystem::path& file, const std::string& sql);

/// Plays one side of a duel on a thread of its own, as the duel screen does: answers each word
/// with `pick` (given the words of the round; -1 is a miss, nullopt lets the word run out),
/// shows each verdict by sending "imReadyForNewWord", and stops at "gameOver". It records every
/// event it got.
class ScriptedPlayer {
  public:
    using Pick = std::function<std::optional<int>(const nlohmann::json& words)>;

    ScriptedPlayer(TestClient& client, Pick pick,
                   std::chrono::milliseconds thinking = std::chrono::milliseconds(0));
    ~ScriptedPlayer();

    /// Waits for "gameOver" and returns it; nullopt after `timeout`.
    std::optional<nlohmann::json> gameOver(std::chrono::milliseconds timeout);
    /// Names of the events received, in order.
    std::vector<std::string> received() const;
    /// How many events of `name` were received.
    int count(const std::string& name) const;
    /// The data of the last event of `name`, or null.
    nlohmann::json last(const std::string& name) const;
    /// Every "timeLeft" value received, in order.
    std::vector<int> timeLeftValues() const;

  private:
    void run();

    TestClient& client_;
    Pick pick_;
    std::chrono::milliseconds thinking_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<net::SocketIOEvent> events_;
    std::optional<nlohmann::json> gameOver_;
    std::thread thread_;
};

/// Picks: always the right word, always a wrong one, never (the word runs out).
std::optional<int> pickRight(const nlohmann::json& words);
std::optional<int> pickWrong(const nlohmann::json& words);
std::optional<int> pickNothing(const nlohmann::json& words);

}  // namespace wordsky::server::testing
