// The real client against the real reference server on a free loopback port, driven by the
// scripts of data/. Skipped only when the two programs have not been built.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <fstream>
#include <regex>

#include "end_to_end.h"

namespace wordsky {
namespace {

using namespace end_to_end;

// One client run feeds three kinds of evidence: the server's log, the pictures and the JSON dumps
// the script leaves in `shots`. The log is copied and the server stopped before the first ASSERT,
// so the server's exit status is still checked when the client failed.
TEST_F(EndToEnd, ANewPlayerGoesFromTheConsentToTheMainMenuOnTheReferenceServer) {
    const fs::path client = dir.path() / "client";
    const int clientExit = runClient(server().address(), client, "first_start_flow.txt",
                                     {{"SHOTS", shots.string()}, {"NICKNAME_HERE", "Nightowl"}});
    // log() reads the file at the moment of the call, so this copy ends before whatever the server
    // writes while it shuts down.
    const std::string serverLog = server().log();
    EXPECT_EQ(server().stop(), 0);

    ASSERT_EQ(clientExit, 0) << readFile(client / "client.log");
    EXPECT_EQ(serverLog.find("event=playerEvent"), std::string::npos) << "tracking was refused:\n"
                                                                      << serverLog;
    for (const char* shot :
         {"1-consent", "2-splash", "3-login", "4-nickname", "5-target-language", "6-main-menu"}) {
        const fs::path file = shots / (std::string(shot) + ".png");
        // fs::file_size throws for a missing file, so the existence test has to come first and
        // short-circuit. The 1000-byte floor turns down an empty or barely begun picture.
        EXPECT_TRUE(fs::exists(file) && fs::file_size(file) > 1000) << shot;
    }
    EXPECT_NE(readFile(client / "client.log").find("MainMenu: arrived"), std::string::npos);

    // Each step's dump shows where the player is and what the game has stored so far.
    struct Step {
        // The file stem in `shots`; the loop below adds ".json" to it.
        const char* name;
        const char* scene;
        // The stored values to compare at this step. Prefs of the dump that are not listed here
        // are ignored, so a step names just what should have changed or held by then.
        std::vector<std::pair<const char*, nlohmann::json>> prefs;
    };
    // The same key may return with a new value: targetLanguage is 0 at the consent and 1 at the
    // main menu, which shows that the choice made in between was stored. The nickname and
    // target-language steps are checked by picture, not by dump.
    const std::vector<Step> steps{
        {"1-consent",
         "Splash",
         {{"nativeLanguage", 0}, {"nativeLanguageSelected", 1}, {"targetLanguage", 0}}},
        {"2-splash", "Splash", {{"privacyPolicy", 1}}},
        {"3-login", "LoginAccounts", {{"privacyPolicy", 1}}},
        {"6-main-menu", "MainMenu", {{"userName", "Nightowl"}, {"targetLanguage", 1}}},
    };
    for (const auto& step : steps) {
        // Opening the stream here, instead of calling readJson, lets a missing dump stop the test
        // with the name of its step before the parser sees it.
        std::ifstream in(shots / (std::string(step.name) + ".json"));
        ASSERT_TRUE(in) << step.name;
        const auto dump = nlohmann::json::parse(in);
        EXPECT_EQ(dump["scene"], step.scene) << step.name;
        for (const auto& [key, value] : step.prefs)
            EXPECT_EQ(dump["prefs"][key], value) << step.name << " " << key;
    }
    std::ifstream consent(shots / "1-consent.json");
    // contains() asks for the key itself, so even a stored 0 would fail: the pref must not exist
    // until the player has agreed.
    EXPECT_FALSE(nlohmann::json::parse(consent)["prefs"].contains("privacyPolicy"))
        << "nothing agreed before the tap";
}

TEST_F(EndToEnd, APlayerLooksAroundTheMenuRenamesRedeemsACodeAndChangesTheTargetLanguage) {
    // Both runs share this folder, so the second script goes on as the player the first one
    // created. Swapping the runs, or giving the second a fresh folder, would put the menu script
    // in front of a device with no player.
    const fs::path client = dir.path() / "client";
    ASSERT_EQ(runClient(server().address(), client, "first_start_flow.txt",
                        {{"SHOTS", shots.string()}, {"NICKNAME_HERE", "Kestrel"}}),
              0)
        << readFile(client / "client.log");
    ASSERT_EQ(
        runClient(server().address(), client, "main_menu_flow.txt", {{"SHOTS", shots.string()}}), 0)
        << readFile(client / "client.log");
    const std::string serverLog = server().log();
    EXPECT_EQ(server().stop(), 0);

    const auto afterCode = readJson(shots / "menu-after-code.json");
    // The second run gets no NICKNAME_HERE, and the first registered Kestrel, so Barnowl in the
    // prefs can come only from the rename.
    EXPECT_EQ(afterCode["prefs"]["userName"], "Barnowl");
    // The exact text works because a player under the default settings starts with 0 TP: 0 + 500
    // gives "500". A different starting balance would need another number here.
    EXPECT_EQ(dumpedText(afterCode, "Canvas/TopBar/TPBalance/Value"), "500")
        << "the code's 500 TP, reloaded after the answer";
    // Player ids depend on the accounts the server made first (its bots), so any id will do.
    EXPECT_TRUE(
        std::regex_search(serverLog, std::regex(R"(nickname_change player=\d+ response=true)")));
    EXPECT_TRUE(std::regex_search(
        serverLog, std::regex(R"(promo_code player=\d+ response=true code=WORDSKY-TP)")));

    const auto back = readJson(shots / "menu-new-language.json");
    EXPECT_EQ(back["scene"], "MainMenu");
    // The first-start script leaves 1 in this pref, so 3 shows that the later choice replaced it.
    EXPECT_EQ(back["prefs"]["targetLanguage"], 3) << "Russian, kept through the splash and login";
    for (const char* shot : {"menu-0-store", "menu-1-tasks", "menu-2-home", "menu-3-friends",
                             "menu-4-profile", "menu-4-settings"}) {
        EXPECT_TRUE(fs::exists(shots / (std::string(shot) + ".png"))) << shot;
    }
}

/// The fill of the three stars of episode `episode`'s tile in a dump of the map.
std::vector<double> tileStars(const nlohmann::json& dump, int episode) {
    std::vector<double> out;
    // The slashes around the episode's name make the number exact: for episode 1 the text is
    // "/Episode1/Stars/Star", which is not found in "/Episode10/Stars/Star1".
    const std::string tile = "/Episode" + std::to_string(episode) + "/Stars/Star";
    for (const auto& node : dump["nodes"]) {
        const std::string path = node.value("path", "");
        // Stars are collected in the order of the dump's nodes. One without a fill becomes -1,
        // which cannot pass for an empty star (0), and a missing or extra star changes the
        // vector's length, so comparing with three values checks the count too.
        if (path.find(tile) != std::string::npos) out.push_back(node.value("fill", -1.0));
    }
    return out;
}

// The map is dumped before and after the episode, so the reward is measured as a difference and
// the test does not depend on the balance the player starts with.
TEST_F(EndToEnd, ANewPlayerWinsTheFirstEpisodeAndTheMapAndTheBalanceShowIt) {
    const fs::path client = dir.path() / "client";
    ASSERT_EQ(runClient(server().address(), client, "first_start_flow.txt",
                        {{"SHOTS", shots.string()}, {"NICKNAME_HERE", "Lapwing"}}),
              0)
        << readFile(client / "client.log");
    ASSERT_EQ(
        runClient(server().address(), client, "solo_episode_flow.txt", {{"SHOTS", shots.string()}}),
        0)
        << readFile(client / "client.log");
    const std::string serverLog = server().log();
    EXPECT_EQ(server().stop(), 0);

    const auto before = readJson(shots / "solo-map-before.json");
    EXPECT_EQ(tileStars(before, 0), (std::vector<double>{0, 0, 0}));
    const auto won = readJson(shots / "solo-won.json");
    EXPECT_EQ(dumpedText(won, "FrontCanvas/winPopup/Container/Title/Text"), "Victory!");
    EXPECT_EQ(dumpedText(won, "FrontCanvas/winPopup/Container/EarnedRow/winPopupTeviPuanText"),
              "150");
    // An answer's points follow the real seconds it took, and a loaded machine may stretch one
    // past 2.2 s: the popup must show what the eighteen answers earned, whatever each earned.
    const std::string clientLog = readFile(client / "client.log");
    // The group captures the points of one logged answer. The iterator below refers to both this
    // regex and `clientLog`, so both must be named objects that outlive the loop.
    const std::regex earned(R"(Puan eklendi: (\d+))");
    int answers = 0;
    int points = 0;
    // The header counts the matches while the body adds their points: lines with 100 and 90 would
    // give answers = 2 and points = 190. The count is checked apart from the sum, so a lost answer
    // is reported even though the popup is compared with a total taken from the same log.
    for (auto it = std::sregex_iterator(clientLog.begin(), clientLog.end(), earned);
         it != std::sregex_iterator(); ++it, ++answers) {
        points += std::stoi((*it)[1]);
    }
    EXPECT_EQ(answers, 18) << "eighteen right answers";
    EXPECT_EQ(dumpedText(won, "FrontCanvas/winPopup/Container/ScoreRow/winPopupScoreText"),
              std::to_string(points));
    const auto after = readJson(shots / "solo-map-after.json");
    EXPECT_EQ(tileStars(after, 0), (std::vector<double>{1, 1, 1})) << "three hearts left";
    // The shown texts are turned into numbers because the check needs their difference. std::stoi
    // throws on an empty text, so a dump without the balance fails the test here.
    const int tpBefore = std::stoi(dumpedText(before, "Canvas/TopBar/TPBalance/Value"));
    const int tpAfter = std::stoi(dumpedText(after, "Canvas/TopBar/TPBalance/Value"));
    EXPECT_EQ(tpAfter - tpBefore, 150) << "the server's balance grew by the points shown";
    // star=3 is the server's side of the three filled stars on the map, so client and server must
    // agree on the result.
    EXPECT_TRUE(
        std::regex_search(serverLog, std::regex(R"(episode_complete player=\d+ episode=0 star=3)")))
        << serverLog;
    EXPECT_EQ(serverLog.find("event=iClickedSingle"), std::string::npos)
        << "every answer was accepted:\n"
        << serverLog;
    // This test takes an `event=` line as a call that was turned down. A completion that was
    // accepted appears as the episode_complete line matched above.
    EXPECT_EQ(serverLog.find("event=episodeComplete"), std::string::npos);
}

// Two data folders stand for two devices while one server keeps running, so the account made by
// the first run is there for the second. Three player ids come into play: the first device's
// guest, the account, and the second device's guest.
TEST_F(EndToEnd, ASocialAccountSignsInThroughTheNicknameStepOnANewDevice) {
    // The nested braces build an object with one key, socialLogin, holding the account's fields.
    // Both devices are given this same text, and so the same account id.
    const std::string services = nlohmann::json{{"socialLogin",
                                                 {{"id", "s-4711"},
                                                  {"first_name", "Grace"},
                                                  {"last_name", "Hopper"},
                                                  {"email", "grace@example.org"}}}}
                                     .dump();

    // The account's first device makes it a player with a nickname.
    const fs::path first = dir.path() / "first-device";
    // The relative path puts the file in the folder that `first` names. It has to be written
    // before the client starts with that folder as its data.
    dir.write("first-device/services.json", services);
    ASSERT_EQ(runClient(server().address(), first, "social_account_flow.txt",
                        {{"SHOTS", shots.string()}}),
              0)
        << readFile(first / "client.log");
    const auto guest = readJson(shots / "first-device-guest.json");
    const auto account = readJson(shots / "first-device.json");
    ASSERT_EQ(account["scene"], "MainMenu");
    EXPECT_EQ(account["prefs"]["userName"], "Gracehopper");
    EXPECT_NE(account["prefs"]["userID"], guest["prefs"]["userID"])
        << "the social account is a player of its own, not the device's guest";

    // A new device: a fresh data folder with the same account, signed in from the step.
    const fs::path second = dir.path() / "second-device";
    // Nothing but this file is put on the second device: no prefs are copied from the first, so
    // the player's id can reach it only through the server.
    dir.write("second-device/services.json", services);
    ASSERT_EQ(runClient(server().address(), second, "social_sign_in_flow.txt",
                        {{"SHOTS", shots.string()}, {"NICKNAME_HERE", "Gracehopper"}}),
              0)
        << readFile(second / "client.log");
    const std::string serverLog = server().log();
    EXPECT_EQ(server().stop(), 0);

    const auto step = readJson(shots / "nickname-step.json");
    EXPECT_EQ(step["scene"], "LoginAccounts");
    // Dumped before the sign-in, this id must differ from the account's; otherwise the equality
    // checked on the menu dump would prove nothing.
    EXPECT_NE(step["prefs"]["userID"], account["prefs"]["userID"]) << "still the new guest";
    const auto menu = readJson(shots / "main-menu.json");
    EXPECT_EQ(menu["scene"], "MainMenu");
    // The same id on both devices shows that signing in found the existing player and did not
    // create another one with the same name.
    EXPECT_EQ(menu["prefs"]["userID"], account["prefs"]["userID"]);
    EXPECT_EQ(menu["prefs"]["userName"], "Gracehopper");
    EXPECT_TRUE(fs::exists(shots / "nickname-step.png"));
    EXPECT_EQ(serverLog.find("event=playerEvent"), std::string::npos) << "tracking was refused:\n"
                                                                      << serverLog;
}

TEST_F(EndToEnd, APhotoOfAWordPictureGivesThatWordWithItsTranslationAndASound) {
    // The photo is a picture from the build tree, not a committed file. Where it has not been
    // generated the test skips before it starts a client.
    const fs::path picture = fs::path(WORDSKY_BINARY_DIR) / "generated/Words/Images/red apple.png";
    if (!fs::exists(picture)) GTEST_SKIP() << "the generated media are not built";
    const fs::path client = dir.path() / "client";
    ASSERT_EQ(runClient(server().address(), client, "first_start_flow.txt",
                        {{"SHOTS", shots.string()}, {"NICKNAME_HERE", "Kingfisher"}}),
              0)
        << readFile(client / "client.log");
    // Written between the two runs so that the second one starts with the camera permission
    // undecided. The same file is read again afterwards: "ask" must have become "granted", which
    // shows that the client saved the answer.
    dir.write("client/services.json", R"({"camera": "ask"})");
    ASSERT_EQ(runClient(server().address(), client, "vision_flow.txt",
                        {{"SHOTS", shots.string()}, {"WORD", "red apple"}},
                        {"--camera", picture.string()}),
              0)
        << readFile(client / "client.log");
    const std::string serverLog = server().log();
    EXPECT_EQ(server().stop(), 0);
    const std::string clientLog = readFile(client / "client.log");

    EXPECT_EQ(readJson(client / "services.json")["camera"], "granted") << "the answer is kept";
    const auto camera = readJson(shots / "vision-1-camera.json");
    EXPECT_EQ(camera["scene"], "Vision");
    const auto result = readJson(shots / "vision-2-result.json");
    // -1 means the word was on none of the pages. The two checks after the loop then tell "not
    // found" apart from "found, but not first".
    int page = -1;
    for (int i = 0; i < 5; ++i) {
        // The index appears in the page's name and again in its texts' names: for i = 2 the word
        // is at ".../Page2/targetText2".
        const std::string path = "Canvas/ResultPanel/scrollSnap/Content/Page" + std::to_string(i);
        if (dumpedText(result, path + "/targetText" + std::to_string(i)) != "red apple") continue;
        // The search goes on after a match, so the last matching page wins: the word on pages 0
        // and 3 would leave 3 here and fail the check for first place.
        page = i;
        EXPECT_EQ(dumpedText(result, path + "/nativeText" + std::to_string(i)), "kırmızı elma")
            << "the translation in the upload's language";
    }
    ASSERT_GE(page, 0) << "red apple is among the five words";
    EXPECT_EQ(page, 0) << "and named first";
    EXPECT_NE(serverLog.find("vision_upload bytes="), std::string::npos) << serverLog;
    // The first page's sound came and was played.
    EXPECT_NE(clientLog.find("Vision: playing red apple_English"), std::string::npos) << clientLog;
    EXPECT_EQ(clientLog.find("did not come"), std::string::npos) << clientLog;
    // One file with the right beginning is enough. rfind with position 0 looks at the start of the
    // file alone, where an Ogg stream carries the bytes "OggS".
    bool oggSound = false;
    for (const auto& entry : fs::directory_iterator(client / "cache" / "vision-sounds"))
        oggSound = oggSound || readFile(entry.path()).rfind("OggS", 0) == 0;
    EXPECT_TRUE(oggSound) << "the pronunciations are Ogg files in the client's cache";
    EXPECT_TRUE(fs::exists(client / "cache" / "tevi_shared_img.png"));
    // A new player has three units: the photo took one, the share gave it back.
    auto lit = [](const nlohmann::json& dump) {
        // Counts the active nodes with "/battery" in their path. A node that has no `active` value
        // counts as off.
        int on = 0;
        for (const auto& node : dump["nodes"]) {
            const std::string path = node.value("path", "");
            if (path.find("/battery") != std::string::npos && node.value("active", false)) ++on;
        }
        return on;
    };
    EXPECT_EQ(lit(camera), 3);
    EXPECT_EQ(lit(result), 2);
    EXPECT_EQ(lit(readJson(shots / "vision-3-shared.json")), 3);
    EXPECT_EQ(readJson(shots / "vision-4-back.json")["scene"], "MainMenu");
}

/// A server whose new players start with 2000 TP and 300 rubies and whose eggs' contents are
/// the same at every start (the script taps through exactly as many rewards as they hold).
struct StoreEndToEnd : EndToEnd {
    // The settings file goes into the fixture's own `dir`, and its path is passed on the server's
    // command line. The 2000 and 300 are also the starting values of the sums in the test below,
    // so the two places must change together.
    std::vector<std::string> serverArgs() override {
        const fs::path settings =
            dir.write("store-settings.json",
                      R"({"initial_tp": 2000, "initial_ruby": 300, "random_seed": 13})");
        return {"--config", settings.string()};
    }
};

/// The balances the top bar of a dump shows.
std::pair<std::string, std::string> shownBalances(const nlohmann::json& dump) {
    return {dumpedText(dump, "Canvas/TopBar/TPBalance/Value"),
            dumpedText(dump, "Canvas/TopBar/RubyBalance/Value")};
}

/// The TP and rubies an `egg_buy` line of the server's log says the egg held.
std::pair<long, long> eggWinnings(const std::string& line) {
    // Both sums start at 0 and rewards of one currency add up: "tevi:100 ruby:5 tevi:20" gives
    // {120, 5}, and a line with no rewards gives {0, 0}.
    std::pair<long, long> won{0, 0};
    // The colon and digits are what mark a reward. The same line also holds "currency=tevi" and
    // "paid=tevi", which must not match.
    const std::regex reward(R"((tevi|ruby):(\d+))");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), reward);
         it != std::sregex_iterator(); ++it) {
        ((*it)[1] == "tevi" ? won.first : won.second) += std::stol((*it)[2]);
    }
    return won;
}

/// One number of the server's database, read once the server has stopped.
long storedNumber(const fs::path& database, const char* sql) {
    sqlite3* db = nullptr;
    // Returned unchanged when the file does not open, the statement does not compile or there is
    // no row. Such a failure then shows up as a wrong number in the caller's comparison.
    long value = -1;
    // Opening read-only keeps a wrong path from creating an empty database, which a plain
    // sqlite3_open would do.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = static_cast<long>(sqlite3_column_int64(statement, 0));
        }
        // Runs even when prepare failed, as finalizing a null statement does nothing. It must come
        // before sqlite3_close, which refuses to close a connection that still has statements.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// The eggs' contents are read from the server's log, not written into the test. Running sums built
// from them are compared with the top bar after each purchase and at the end with the database, so
// client, log and storage must tell the same story.
TEST_F(StoreEndToEnd, APlayerOpensAnEggOfEachCurrencyAndBuysAndUsesACharacter) {
    const fs::path client = dir.path() / "client";
    ASSERT_EQ(runClient(server().address(), client, "first_start_flow.txt",
                        {{"SHOTS", shots.string()}, {"NICKNAME_HERE", "Magpie"}}),
              0)
        << readFile(client / "client.log");
    ASSERT_EQ(runClient(server().address(), client, "store_flow.txt", {{"SHOTS", shots.string()}}),
              0)
        << readFile(client / "client.log");
    const std::string serverLog = server().log();
    EXPECT_EQ(server().stop(), 0);

    // What each egg held, as the server logged it after the purchase's commit.
    std::vector<std::string> eggs;
    std::istringstream lines(serverLog);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("egg_buy") != std::string::npos) eggs.push_back(line);
    }
    // An ASSERT because the next lines index both elements. The lines keep the log's order, so
    // eggs[0] is the first purchase.
    ASSERT_EQ(eggs.size(), 2u) << serverLog;
    EXPECT_NE(eggs[0].find("kind=1 currency=tevi response=true paid=tevi"), std::string::npos);
    EXPECT_NE(eggs[1].find("kind=4 currency=ruby response=true paid=ruby"), std::string::npos);
    const auto brown = eggWinnings(eggs[0]);
    const auto purple = eggWinnings(eggs[1]);

    // The top bar after each step shows what the server holds by then.
    long tp = 2000, ruby = 300;
    EXPECT_EQ(shownBalances(readJson(shots / "store-0.json")),
              std::make_pair(std::to_string(tp), std::to_string(ruby)));
    // The first egg costs 350 TP and may hold either currency. If it held 100 TP and 5 rubies, the
    // balances would be 2000 + 100 - 350 = 1750 and 300 + 5 = 305.
    tp += brown.first - 350;
    ruby += brown.second;
    EXPECT_EQ(shownBalances(readJson(shots / "store-1.json")),
              std::make_pair(std::to_string(tp), std::to_string(ruby)));
    // The second egg is paid in rubies, so the 210 comes off that sum. With 40 TP and 20 rubies
    // inside, the example goes on to 1790 TP and 305 + 20 - 210 = 115 rubies.
    tp += purple.first;
    ruby += purple.second - 210;
    EXPECT_EQ(shownBalances(readJson(shots / "store-2.json")),
              std::make_pair(std::to_string(tp), std::to_string(ruby)));
    tp -= 500;  // Fox, for TP while there is enough of it
    const auto chosen = readJson(shots / "store-3.json");
    EXPECT_EQ(shownBalances(chosen), std::make_pair(std::to_string(tp), std::to_string(ruby)));
    // Read after stop(), so the server has finished writing. The filter leaves out the bots, and
    // storedNumber takes the first row, which is enough because a single client played here.
    EXPECT_EQ(storedNumber(dir.path() / "server.db",
                           "SELECT tp FROM players WHERE account_kind <> 'bot'"),
              tp);
    EXPECT_EQ(storedNumber(dir.path() / "server.db",
                           "SELECT ruby FROM players WHERE account_kind <> 'bot'"),
              ruby);

    EXPECT_TRUE(std::regex_search(
        serverLog,
        std::regex(R"(character_buy player=\d+ character=Fox response=true currency=tevi)")));
    EXPECT_TRUE(std::regex_search(
        serverLog, std::regex(R"(character_use player=\d+ character=Fox response=true)")));
    EXPECT_EQ(chosen["prefs"]["characterName"], "Fox");
    const auto home = readJson(shots / "store-home.json");
    // Stays empty when the dump has no such node or the node has no sprite, so the comparison
    // below fails in both cases.
    std::string portrait;
    for (const auto& node : home["nodes"]) {
        if (node.value("path", "") == "Canvas/TopBar/Portrait/Character")
            portrait = node.value("sprite", "");
    }
    EXPECT_EQ(portrait, "Images/Karakterler/Fox");
    for (const char* shot : {"store-egg-reward", "store-egg-cards", "store-purple-cards",
                             "store-chooser-fox", "store-chooser-in-use", "store-home"}) {
        EXPECT_TRUE(fs::exists(shots / (std::string(shot) + ".png"))) << shot;
    }
}

/// Runs `sql` on the reference server's database from outside, as the server's own process
/// would see another writer; false (with the error) when it fails.
::testing::AssertionResult writeDatabase(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, so it has to be released on
        // this path too.
        sqlite3_close(db);
        return ::testing::AssertionFailure() << "cannot open " << file;
    }
    // The server is still running and may hold a lock on the file. SQLite then retries for up to
    // 5000 ms instead of failing at once with a busy error.
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    const bool done = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    // The message belongs to SQLite, so it is copied before sqlite3_free releases it. On success
    // `error` is still null, which both this line and sqlite3_free accept.
    std::string why = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (done) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why;
}

/// Today in UTC, "YYYY-MM-DD": the day of a player whose login reports no country.
std::string utcToday() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    // The text takes 10 characters and a terminating zero, 11 of the 16 bytes. Returning it builds
    // a std::string, so nothing refers to the local array afterwards.
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
    return buffer;
}

// Two data folders are two players on one server, and the clients take turns. The second player
// registers first on purpose of the ranking check below: with equal scores the earlier one is
// listed on top.
TEST_F(EndToEnd, TwoPlayersCollectAQuestRewardBecomeFriendsAndOneInvitesTheOther) {
    const fs::path first = dir.path() / "first";
    const fs::path second = dir.path() / "second";
    // Both players run the same first-start script, which writes the same file names. Without a
    // folder for each, the second run would overwrite the first one's dumps, and `firstId` is read
    // from one of them.
    fs::create_directories(shots / "first-start");
    fs::create_directories(shots / "second-start");
    ASSERT_EQ(
        runClient(server().address(), second, "first_start_flow.txt",
                  {{"SHOTS", (shots / "second-start").string()}, {"NICKNAME_HERE", "Songbird"}}),
        0)
        << readFile(second / "client.log");
    ASSERT_EQ(
        runClient(server().address(), first, "first_start_flow.txt",
                  {{"SHOTS", (shots / "first-start").string()}, {"NICKNAME_HERE", "Kestrel"}}),
        0)
        << readFile(first / "client.log");
    // The id is stored as text, so it can be joined straight into the SQL and the log searches.
    // The counter row has to be added after this player exists and before the first tasks script
    // collects the reward.
    const std::string firstId =
        readJson(shots / "first-start" / "6-main-menu.json")["prefs"]["userID"].get<std::string>();
    // The first player's right answers of today, as the single-player game would have counted
    // them: the daily quest of 20 is reached.
    ASSERT_TRUE(
        writeDatabase(dir.path() / "server.db",
                      "INSERT INTO daily_counters (player_id, day, counter, value) VALUES (" +
                          firstId + ", '" + utcToday() + "', 'correct_answers', 20)"));

    // FRIEND is crosswise: each player's script is given the other's nickname. The three runs
    // share `shots` and are told apart by the a-, b- and c- prefixes of their files.
    const std::vector<std::pair<std::string, std::string>> forFirst = {{"SHOTS", shots.string()},
                                                                       {"FRIEND", "Songbird"}};
    const std::vector<std::pair<std::string, std::string>> forSecond = {{"SHOTS", shots.string()},
                                                                        {"FRIEND", "Kestrel"}};
    // The order of the three runs matters: the first player sends the request, the second accepts
    // it, and then the first can invite a friend.
    ASSERT_EQ(runClient(server().address(), first, "tasks_friends_flow_a.txt", forFirst), 0)
        << readFile(first / "client.log");
    ASSERT_EQ(runClient(server().address(), second, "tasks_friends_flow_b.txt", forSecond), 0)
        << readFile(second / "client.log");
    // runClient waits for its client to exit, so the second player is already offline when this
    // run sends the invitation. That is why the log must show delivery=push.
    ASSERT_EQ(runClient(server().address(), first, "tasks_friends_flow_invite.txt", forFirst), 0)
        << readFile(first / "client.log");
    const std::string serverLog = server().log();
    EXPECT_EQ(server().stop(), 0);

    const auto collected = readJson(shots / "a-quests-collected.json");
    EXPECT_EQ(dumpedText(collected, "Canvas/TopBar/TPBalance/Value"), "50")
        << "the quest's 50 TP, reloaded after the answer";
    EXPECT_NE(serverLog.find("quest_award_collected player=" + firstId + " quest=daily-answers"),
              std::string::npos);
    const auto legends = readJson(shots / "a-legends.json");
    const std::string list =
        "FrontCanvas/LeaguePanel/Panel/legendsContent/LegendsScroll/legendsContainer/";
    EXPECT_EQ(dumpedText(legends, list + "Legend1/OrderNo"), "1.");
    EXPECT_EQ(dumpedText(legends, list + "Legend1/Nickname"), "Songbird")
        << "ties by who came first";
    EXPECT_EQ(dumpedText(legends, list + "Legend2/Nickname"), "Kestrel");

    const auto request = readJson(shots / "b-request.json");
    // Stays false both when the badge is missing from the dump and when it is there but inactive.
    // Matching the end of the path keeps the check independent of the nodes above it.
    bool badge = false;
    for (const auto& node : request["nodes"]) {
        if (node.value("path", "").ends_with("friendsBottomHaveNotifi"))
            badge = node.value("active", false);
    }
    EXPECT_TRUE(badge) << "the navigation badge of a waiting request";
    EXPECT_NE(serverLog.find("friend_added"), std::string::npos);
    const auto accepted = readJson(shots / "b-accepted.json");
    EXPECT_NE(dumpedText(accepted, "FrontCanvas/CompletionBanner/Banner/Text").find("1 / 1"),
              std::string::npos)
        << "the first friend completes the first friends target";
    // The friend was not connected: the invitation went out as a push message.
    EXPECT_NE(serverLog.find("invitation_sent"), std::string::npos);
    EXPECT_NE(serverLog.find("delivery=push"), std::string::npos);
    for (const char* shot :
         {"a-quests-ready", "a-quests-collected", "a-legends", "a-search", "a-request-sent",
          "b-request", "b-friends", "c-friends", "c-action-menu"}) {
        EXPECT_TRUE(fs::exists(shots / (std::string(shot) + ".png"))) << shot;
    }
}

}  // namespace
}  // namespace wordsky
