/*
 * Tests the desktop remote configuration from its source to the typed reads, using a loopback HTTP
 * server, local files and a store file in a temporary folder. A fetch only brings values in;
 * activate() makes them readable and keeps them for later runs, and the defaults answer for keys
 * that no active value covers. Answers to fetches and dependency checks arrive through poll(), so
 * the helpers poll the way a frame loop would. The last tests cover address building and value
 * conversion without any fetching.
 */
#include "sdk/desktop_remote_config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "remote_config_http_server.h"
#include "sdk/remote_config_values.h"

namespace wordsky::sdk::test {
namespace {

using namespace std::chrono_literals;

// Gives each test a folder of its own with a random number in its name, so that tests running at
// the same time do not read each other's store file.
class DesktopRemoteConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device seed;
        folder = std::filesystem::temp_directory_path() / ("wordsky-rc-" + std::to_string(seed()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Configurations made within one test share this store file, which is how a later one sees
    // what an earlier one activated. The "data" folder is not created here; a test that puts a
    // store file there must create it first.
    DesktopRemoteConfigOptions optionsFor(const std::string& source) const {
        DesktopRemoteConfigOptions options;
        options.source = source;
        options.storeFile = folder / "data" / "remote-config.json";
        options.timeout = 5000ms;
        return options;
    }

    /// Fetches with zero cache expiry, polling as frames would; the outcome, or nullopt when
    /// no answer came within 5 s.
    static std::optional<bool> fetchNow(RemoteConfig& config, std::chrono::seconds expiry = 0s) {
        std::optional<bool> outcome;
        config.fetch(expiry, [&](bool success) { outcome = success; });
        EXPECT_FALSE(outcome.has_value()) << "the answer must come from a later poll";
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!outcome && std::chrono::steady_clock::now() < deadline) {
            config.poll();
            // Leaves the processor free while the request is under way, instead of polling in a
            // tight loop.
            std::this_thread::sleep_for(1ms);
        }
        return outcome;
    }

    // Unlike a fetch, the check has to answer within a single poll; a missing answer is returned
    // as nullopt and fails the caller's comparison.
    static std::optional<DependencyStatus> check(RemoteConfig& config) {
        std::optional<DependencyStatus> status;
        config.checkDependencies([&](DependencyStatus s, const std::string&) { status = s; });
        EXPECT_FALSE(status.has_value());
        config.poll();
        return status;
    }

    // The name may contain a subfolder, but that folder must already exist, since opening an
    // output stream creates no directories.
    std::filesystem::path writeFile(const std::string& name, const std::string& text) const {
        const auto path = folder / name;
        // The stream is a temporary that closes at the end of this statement, so the text is
        // written out before the path is returned.
        std::ofstream(path) << text;
        return path;
    }

    std::filesystem::path folder;
};

TEST_F(DesktopRemoteConfigTest, FetchedValuesAreVisibleOnlyAfterActivation) {
    RemoteConfigHttpServer server;
    // Mixes a JSON boolean with the text "false", so that the reads below cover both ways of
    // publishing a flag.
    server.answer(
        200, R"({"v2_10_1_server_ip":"ws://127.0.0.1:5099/socket.io/?EIO=4&transport=websocket",
                          "settings_target_language_dropdown":true,"force_target_language_english":"false"})");
    DesktopRemoteConfig config(optionsFor(server.url()));
    // One default has the same key as a published value and one does not, which shows both the
    // override and the fallback.
    config.setDefaults({{"server_ip", "ws://fallback/"}, {"v2_10_1_server_ip", "ws://default/"}});
    ASSERT_EQ(fetchNow(config), true);
    EXPECT_EQ(config.getString("v2_10_1_server_ip"), "ws://default/");

    EXPECT_TRUE(config.activate());
    EXPECT_EQ(config.getString("v2_10_1_server_ip"),
              "ws://127.0.0.1:5099/socket.io/?EIO=4&transport=websocket");
    EXPECT_TRUE(config.getBool("settings_target_language_dropdown"));
    EXPECT_EQ(config.getString("settings_target_language_dropdown"), "true");
    // The value is a non-empty text, yet it must read as false: the word counts, not its presence.
    EXPECT_FALSE(config.getBool("force_target_language_english"));
    // Activation lays the published values over the defaults and does not replace them, so a key
    // the document lacks keeps its default.
    EXPECT_EQ(config.getString("server_ip"), "ws://fallback/");
    EXPECT_EQ(config.getString("missing"), "");
    EXPECT_FALSE(config.getBool("missing"));
    EXPECT_FALSE(config.activate()) << "nothing new to activate";
}

TEST_F(DesktopRemoteConfigTest, ZeroExpiryAlwaysAsksAndAFreshFetchIsReusedOtherwise) {
    RemoteConfigHttpServer server;
    server.answer(200, R"({"k":"1"})");
    DesktopRemoteConfig config(optionsFor(server.url()));
    ASSERT_EQ(fetchNow(config), true);
    ASSERT_EQ(fetchNow(config), true);
    EXPECT_EQ(server.requests(), 2);
    // The last fetch is much younger than 3600 s, so this one succeeds from what is already held
    // and the server's count stays at 2.
    ASSERT_EQ(fetchNow(config, 3600s), true);
    EXPECT_EQ(server.requests(), 2);
}

TEST_F(DesktopRemoteConfigTest, AFailedFetchKeepsTheValuesActivatedInAnEarlierRun) {
    RemoteConfigHttpServer server;
    server.answer(200, R"({"v1_0_0_server_ip":"ws://127.0.0.1:7000/"})");
    {
        // This object is gone before the later ones are made, so they can get the value only from
        // the store file.
        DesktopRemoteConfig first(optionsFor(server.url()));
        ASSERT_EQ(fetchNow(first), true);
        first.activate();
    }
    struct Case {
        int status;
        std::string body;
    };
    // An error status must fail even with a well-formed body, and a good status must fail when the
    // body is no JSON object or breaks off in the middle.
    const std::vector<Case> failures = {
        {500, R"({"v1_0_0_server_ip":"ws://wrong/"})"},
        {200, R"(["not", "an", "object"])"},
        {200, R"({"v1_0_0_server_ip":)"},
        {200, ""},
    };
    for (const auto& failure : failures) {
        server.answer(failure.status, failure.body);
        DesktopRemoteConfig later(optionsFor(server.url()));
        // Read before any fetch or activation in this object, so the value has come back from the
        // store file.
        EXPECT_EQ(later.getString("v1_0_0_server_ip"), "ws://127.0.0.1:7000/") << failure.body;
        ASSERT_EQ(fetchNow(later), false) << failure.status << " " << failure.body;
        // A failed fetch leaves nothing pending, so activation reports no change and the stored
        // value stays readable.
        EXPECT_FALSE(later.activate());
        EXPECT_EQ(later.getString("v1_0_0_server_ip"), "ws://127.0.0.1:7000/") << failure.body;
    }
}

TEST_F(DesktopRemoteConfigTest, AnUnreachableServerFailsTheFetchWithoutBlocking) {
    std::string url;
    {
        // The server is started only to get a free port; once it is destroyed, the address points
        // to a port where it no longer listens.
        RemoteConfigHttpServer gone;
        url = gone.url();
    }
    DesktopRemoteConfig config(optionsFor(url));
    const auto started = std::chrono::steady_clock::now();
    bool called = false;
    config.fetch(0s, [&](bool) { called = true; });
    // Starting a fetch must return at once. The limit of 1 s is well below the 5 s timeout, so a
    // call that waited for the timeout would be noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_FALSE(called);
    std::optional<bool> outcome;
    // Nothing has been polled since the first fetch, so that one is still open; this second
    // request joins it, and both callbacks get the failure.
    config.fetch(0s, [&](bool success) { outcome = success; });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!outcome && std::chrono::steady_clock::now() < deadline) {
        config.poll();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(outcome, false);
    EXPECT_TRUE(called) << "a fetch asked for while one runs gets the same answer";
}

TEST_F(DesktopRemoteConfigTest, ALocalFileServesOfflinePlay) {
    const auto file = writeFile("offline.json", R"({"v1_0_0_server_ip":"ws://127.0.0.1:4567/x"})");
    for (const std::string& source : {file.string(), "file://" + file.string()}) {
        DesktopRemoteConfig config(optionsFor(source));
        EXPECT_EQ(check(config), DependencyStatus::Available) << source;
        ASSERT_EQ(fetchNow(config), true) << source;
        config.activate();
        EXPECT_EQ(config.getString("v1_0_0_server_ip"), "ws://127.0.0.1:4567/x") << source;
    }
}

TEST_F(DesktopRemoteConfigTest, TheDependencyCheckRefusesASourceThatCannotWork) {
    struct Case {
        std::string source;
        DependencyStatus expected;
    };
    // The HTTP addresses count as available although this test starts no server, so the check
    // judges the form of an address and not whether it answers. A file source, in contrast, has to
    // exist.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:5099/remote-config.json", DependencyStatus::Available},
        {"https://config.example/remote-config.json", DependencyStatus::Available},
        {"", DependencyStatus::Unavailable},
        {(folder / "absent.json").string(), DependencyStatus::Unavailable},
        {"file://" + (folder / "absent.json").string(), DependencyStatus::Unavailable},
    };
    for (const auto& c : cases) {
        DesktopRemoteConfig config(optionsFor(c.source));
        EXPECT_EQ(check(config), c.expected) << c.source;
    }
    auto options = optionsFor("http://127.0.0.1:5099/remote-config.json");
    // The store's parent is a regular file here, so its folder cannot be created. The source
    // itself is one accepted above, which leaves the store as the reason for the refusal.
    options.storeFile = writeFile("a-file", "x") / "remote-config.json";
    DesktopRemoteConfig blocked(options);
    EXPECT_EQ(check(blocked), DependencyStatus::Unavailable);
}

TEST_F(DesktopRemoteConfigTest, ABrokenStoreFileIsIgnored) {
    std::filesystem::create_directories(folder / "data");
    // This is the path optionsFor() gives as the store file. Its text is no valid JSON, and the
    // configuration must still start and serve its defaults.
    writeFile("data/remote-config.json", "{broken");
    DesktopRemoteConfig config(optionsFor("http://127.0.0.1:5099/remote-config.json"));
    config.setDefaults({{"server_ip", "ws://default/"}});
    EXPECT_EQ(config.getString("server_ip"), "ws://default/");
}

// A base with or without a trailing slash gives exactly one slash before the document name, and a
// path in the base is kept.
TEST(RemoteConfigAddressTest, AppendsTheDocumentToTheServerBase) {
    EXPECT_EQ(remoteConfigAddress("http://127.0.0.1:5099"),
              "http://127.0.0.1:5099/remote-config.json");
    EXPECT_EQ(remoteConfigAddress("http://127.0.0.1:5099/"),
              "http://127.0.0.1:5099/remote-config.json");
    EXPECT_EQ(remoteConfigAddress("https://game.example/base"),
              "https://game.example/base/remote-config.json");
}

TEST(RemoteConfigValuesTest, TypedReadsOfActiveValuesOverDefaults) {
    struct Case {
        nlohmann::json value;
        std::string text;
        bool flag;
    };
    // A boolean read accepts true, 1 and yes, and the case of "TRUE" does not matter. Any other
    // value here reads as false, including a number such as 2.5, while the text read gives it back
    // as "2.5".
    const std::vector<Case> cases = {
        {true, "true", true},   {false, "false", false},
        {"true", "true", true}, {"TRUE", "TRUE", true},
        {"yes", "yes", true},   {"1", "1", true},
        {1, "1", true},         {0, "0", false},
        {"no", "no", false},    {"ws://h/", "ws://h/", false},
        {2.5, "2.5", false},    {"", "", false},
    };
    for (const auto& c : cases) {
        RemoteConfigValues values;
        // The default reads as true, so each row that expects false also proves that the active
        // value wins over it.
        values.setDefaults({{"key", "true"}});
        values.setActive({{"key", c.value}});
        EXPECT_EQ(values.getString("key"), c.text) << c.value.dump();
        EXPECT_EQ(values.getBool("key"), c.flag) << c.value.dump();
    }
    RemoteConfigValues defaultsOnly;
    defaultsOnly.setDefaults({{"flag", "on"}});
    EXPECT_TRUE(defaultsOnly.getBool("flag"));
    // An array has no keys, so it cannot serve as active values, and the default stays visible.
    defaultsOnly.setActive(nlohmann::json::array({1}));
    EXPECT_EQ(defaultsOnly.getString("flag"), "on");
}

}  // namespace
}  // namespace wordsky::sdk::test
