#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "server/promo_codes.h"
#include "server/task_catalog.h"

namespace wordsky::server {

/// Every tunable of the reference server. Defaults suit one player on one machine; a JSON
/// settings file and the command line override them (the command line wins).
struct ServerSettings {
    std::string bindAddress = "127.0.0.1";  ///< interface to listen on; loopback unless told
    std::uint16_t port = 5099;              ///< TCP port for Socket.IO and HTTP; 0 lets the OS pick
    std::filesystem::path databasePath;     ///< SQLite file; empty means the user's data folder
    /// "redis://HOST:PORT": the live state shared with the other nodes; empty keeps it in memory.
    std::string redisUrl;
    std::string nodeName;  ///< this node among the others; empty: host name and process id
    std::filesystem::path contentDir;  ///< generated media root (holds Words/Images, Words/Sounds)
    std::filesystem::path resourcesDir;  ///< committed resources root (holds Words/words.xml ...)
    std::string minClientVersion = "1.0.0";  ///< "login" below this version gets "versionOutdate"
    double botDelaySeconds = 8.0;  ///< seconds a lone duel seeker waits before the bot joins
    /// Length in seconds of one second of a duel's clock. Every wait of a duel (the countdown,
    /// the clock, a word's time, the wait for a missing player, the bot's answers) is counted in
    /// these ticks, so that one setting runs a whole duel faster or slower.
    double duelTickSeconds = 1.0;
    int duelLengthTicks = 60;            ///< the duel clock, in ticks
    int wordTimeTicks = 10;              ///< time to answer one word, in ticks
    int reconnectWaitTicks = 15;         ///< how long a duel waits for a missing player, in ticks
    double inviteTimeoutSeconds = 60.0;  ///< an unanswered duel invitation ends after this

    std::string countryApiKey = "wordsky-local";  ///< the "api_key" that "/country.php" requires
    std::filesystem::path countryTablePath;  ///< optional JSON table of address prefixes to places

    std::string remoteServerAddress;  ///< session address handed out; empty: derived from port
    bool settingsTargetLanguageDropdown = true;
    bool forceTargetLanguageEnglish = false;
    /// Handed out as "desktop_download_page": what a desktop client's update button opens. A
    /// placeholder address until the operator sets the project's real page.
    std::string desktopDownloadPage = "https://wordsky.example.org/download";

    std::size_t maxUploadBytes = 4 * 1024 * 1024;  ///< largest accepted photo upload body, in bytes
    std::size_t maxFrameBytes = 64 * 1024;         ///< largest accepted WebSocket frame, in bytes
    /// Bytes of answers a session may have waiting for a client that does not read them; past
    /// this the connection is dropped. A single answer always goes, whatever its size.
    std::size_t maxSendQueueBytes = 1024 * 1024;

    std::size_t maxConnections = 900;            ///< open TCP connections, sessions and web
    std::size_t maxConnectionsPerAddress = 256;  ///< open TCP connections from one client address

    std::size_t visionWorkers = 2;  ///< threads that decode and match photos
    std::size_t visionQueue = 8;    ///< photos that may wait for them; more are answered 503

    /// Frames a session may send per second, sustained; up to `messageBurst` more at once.
    /// Beyond it the session's frames wait their turn; one that keeps the limit reached for
    /// `messageFloodSeconds` is dropped.
    double messageRate = 50.0;
    std::size_t messageBurst = 100;
    double messageFloodSeconds = 10.0;

    std::size_t maxTrackingEventBytes = 1024;  ///< longest "playerEvent" text stored
    /// "playerEvent"s stored per player in any minute. The client may send the events it held
    /// while logged out (at most 64) at once after a login.
    std::size_t trackingEventsPerMinute = 120;
    /// Single-player answers taken per player in any minute. The game pauses 1.5 s after each
    /// answer before the next round, so a player answers at most 40 times a minute; more come
    /// from no game and would feed the answer counters (and their rewards) at any speed.
    std::size_t singleAnswersPerMinute = 60;

    /// Character a new player starts with, and that every player owns; one of the character
    /// list (resources/Economy/characters.json), checked at start.
    std::string defaultCharacter = "Owl";
    int initialVisionEnergy = 3;   ///< vision energy of a new player
    std::int64_t initialTp = 0;    ///< TP of a new player
    std::int64_t initialRuby = 0;  ///< rubies of a new player
    /// Seed of the game's chance (the eggs' contents); 0 takes one from the system, another value
    /// makes every start draw the same, which scripted tests rely on.
    std::uint32_t randomSeed = 0;

    int freeNicknameChanges = 1;   ///< nickname changes a player makes before they cost rubies
    int nicknameChangePrice = 50;  ///< rubies a nickname change costs once the free ones are used
    /// The promotion codes offered; unset, the seeded ones (seededPromoCodes) for the word
    /// database.
    std::optional<std::vector<PromoCode>> promoCodes;
    /// The achievements and the daily quests offered; unset, the seeded ones
    /// (seededAchievementsTable, seededQuestsTable).
    std::optional<std::vector<Achievement>> achievements;
    std::optional<std::vector<Quest>> quests;

    /// Units of work (events, timers) that share one commit at most: the units of one turn of
    /// the event loop commit together, and a turn with more commits every this many. 1 gives
    /// every unit a commit (and a sync of the disk) of its own.
    std::size_t unitsPerCommit = 256;
    /// Copies the WAL back into the database file on a thread of its own instead of inside the
    /// commit that fills it (which makes that commit wait for a sync of the whole file).
    bool backgroundCheckpoint = true;

    double pingIntervalSeconds = 25.0;  ///< Engine.IO revision 4 server ping period
    double pingTimeoutSeconds = 20.0;  ///< how long a revision 4 client may leave a ping unanswered
};

/// The database file used when none is configured: $XDG_DATA_HOME/wordsky/server.sqlite, or
/// ~/.local/share/wordsky/server.sqlite, or ./wordsky-server.sqlite without a home folder.
std::filesystem::path defaultDatabasePath();

/// Fills `settings` from the JSON object in `file` (keys named as in README.md). Keys that are
/// absent keep their value. Throws std::runtime_error naming the key on an unknown key, a value
/// of the wrong type or an unreadable file, so that a typo never passes silently.
void loadSettingsFile(const std::filesystem::path& file, ServerSettings& settings);

/// Fills the empty paths with their defaults (database, content, resources).
void applyDefaultPaths(ServerSettings& settings);

/// The values a numeric setting may take, named by its settings-file key.
struct SettingRange {
    std::string key;
    double min;
    double max;
    bool whole;        ///< whole numbers only
    const char* unit;  ///< "seconds", "bytes", "rubies", "ticks", "TP" or "" (for the message)
};

/// Every numeric setting with its range (the table in README.md).
std::vector<SettingRange> numericSettingRanges();

/// Throws std::runtime_error naming the first numeric setting outside its range and the range,
/// so that a value that makes no sense (a negative size, a zero period) never starts a server.
/// The server checks its settings with this at construction, whatever set them.
void checkSettings(const ServerSettings& settings);

}  // namespace wordsky::server
