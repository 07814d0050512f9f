// Hostile and broken input: each case changes nothing, writes one log line, and the server
// goes on serving.
#include <gtest/gtest.h>

#include "test_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

// One row of the table. The label also becomes the test's name, and the frame is kept as raw text
// so that a row can hold something no JSON library would write.
struct BadInput {
    const char* label;
    std::string frame;  ///< sent as it stands
    bool loggedIn;      ///< send it from a logged-in connection
};

// Builds a Socket.IO event frame: 4 marks an Engine.IO message and 2 a Socket.IO event, followed
// by an array of name and payload. event("rate_app", {{"star", "0"}}) gives
// 42["rate_app",{"star":"0"}].
std::string event(const std::string& name, const json& data) {
    return "42" + json::array({name, data}).dump();
}

// Each row runs against a server of its own. The frame limit is lowered before start() to 4096
// bytes, so the row with 8000 characters of payload exceeds it while ordinary events fit.
class BadInputTest : public ::testing::TestWithParam<BadInput> {
  protected:
    ServerFixture server{std::filesystem::temp_directory_path() /
                         ("wsk-bad-" + std::to_string(::getpid()))};
    void SetUp() override {
        server.settings().maxFrameBytes = 4096;
        server.start();
    }
};

// Takes the player's balances and portfolio, sends the bad frame from a second connection, counts
// the complaints in the log, then reads both again from a third and compares.
TEST_P(BadInputTest, NoEffectOneLineAndTheServerGoesOn) {
    const BadInput& c = GetParam();
    LogCapture log;
    TestClient setup(server.sessionUrl());
    setup.registerGuest("dev-bad", "Sturdy");
    setup.emit("getTPandRuby");
    json before = *setup.waitFor("myTPandRuby");
    setup.emit("getPortfolyo");
    json portfolioBefore = *setup.waitFor("Portfolyo");

    auto client = std::make_unique<TestClient>(server.sessionUrl());
    // Rows that test an event before login stay anonymous here; the others log in as the player
    // whose state was just read, so that any effect would show in that state.
    if (c.loggedIn) client->loginGuest("dev-bad");
    // Waiting for this answer before taking the mark keeps the lines about connecting and logging
    // in out of the count.
    client->sync();
    std::size_t mark = log.lineCount();
    client->sendRaw(c.frame);
    // An empty answer means that the probe got no reply because the connection is gone. For rows
    // that leave the connection open, this same call is what makes sure the frame has been handled
    // before the log is read.
    if (client->sync().empty()) {
        // The frame ended this connection (oversized frames); a new one must work.
        EXPECT_TRUE(client->waitClosed());
        client = std::make_unique<TestClient>(server.sessionUrl());
        client->loginGuest("dev-bad");
        ASSERT_EQ(client->sync(), "true");
    }
    std::vector<std::string> complaints;
    for (const auto& line : log.linesSince(mark)) {
        // A line counts once even if it holds more than one of these phrases. Exactly one line is
        // expected: none would mean the input was swallowed silently, two that it was reported
        // twice.
        if (line.find("refused") != std::string::npos ||
            line.find("dropped undecodable") != std::string::npos ||
            line.find("failed") != std::string::npos) {
            complaints.push_back(line);
        }
    }
    EXPECT_EQ(complaints.size(), 1u) << c.label << ": " << ::testing::PrintToString(complaints);

    TestClient check(server.sessionUrl());
    check.loginGuest("dev-bad");
    check.emit("getTPandRuby");
    // waitFor() gives an optional, and an empty one never equals a value, so a missing reply fails
    // the comparison just as a changed balance does.
    EXPECT_EQ(check.waitFor("myTPandRuby"), before) << c.label;
    check.emit("getPortfolyo");
    EXPECT_EQ(check.waitFor("Portfolyo"), portfolioBefore) << c.label;
}

// Numbers travel as text in most rows, as they do in accepted events, so that a row such as star
// "4" is refused for its range and not for its type. Rows marked false leave out the login, and
// their event has to be refused for that or, for "login" itself, for its payload.
const BadInput kCases[] = {
    {"unknown event", event("giveMeRubies", {{"amount", "1000"}}), true},
    {"event before login", event("episodeComplete", {{"episodeID", "1"}, {"star", "3"}}), false},
    {"balance before login", event("getTPandRuby", json::object()), false},
    {"missing field", event("iClickedSingleTrue", json::object()), true},
    {"field of the wrong type", event("iClickedSingleTrue", {{"kelime_id", {{"id", 1}}}}), true},
    {"field that is not a number",
     event("iClickedSingleTrue", {{"kelime_id", "1; DROP TABLE players"}}), true},
    {"word id out of range", event("iClickedSingleFalse", {{"kelime_id", "12"}}), true},
    {"negative word id", event("iClickedSingleFalse", {{"kelime_id", "-1"}}), true},
    {"star out of range", event("episodeComplete", {{"episodeID", "1"}, {"star", "4"}}), true},
    {"episode out of range", event("episodeComplete", {{"episodeID", "99"}, {"star", "3"}}), true},
    {"login without device", event("login", {{"applicationVersion", "1.2.0"}}), false},
    {"login with a flag as language",
     event("login",
           [] {
               // The lambda runs at once. It starts from a complete login payload and spoils a
               // single field, so the refusal can only come from the boolean given as the
               // language.
               json payload = loginPayload("x", "1.2.0", "1");
               payload["nativeLanguage"] = true;
               return payload;
           }()),
     false},
    {"payload is an array", "42[\"getTPandRuby\",[1,2]]", true},
    {"payload is a string", "42[\"getTPandRuby\",\"tp\"]", true},
    {"event name is not text", "42[7,{}]", true},
    {"broken JSON", "42[\"getTPandRuby\",{", true},
    {"not a packet", "hello", true},
    {"other namespace", "42/admin,[\"getTPandRuby\",{}]", true},
    {"oversized frame", event("playerEvent", {{"event", std::string(8000, 'x')}}), true},
    {"unknown tutorial", event("tutorialCompleted", {{"id", "7"}}), true},
    {"rating out of range", event("rate_app", {{"star", "0"}}), true},
    // 2^64 - 2 would wrap to -2, "never ask again".
    {"rating as a huge unsigned number", event("rate_app", {{"star", 18446744073709551614ull}}),
     true},
    // The duel, with no duel, no invitation and no opponent behind it.
    {"queue before login", event("multiplayerSirayaEkle", json::object()), false},
    {"resume before login", event("stillPlayingMyGame", json::object()), false},
    {"ready outside a duel", event("imReady3", json::object()), true},
    {"answer outside a duel", event("iClicked", {{"word", "1"}}), true},
    {"answer of the wrong type", event("iClicked", {{"word", {{"id", 1}}}}), true},
    {"answer below a miss", event("iClicked", {{"word", "-2"}}), true},
    {"next word outside a duel", event("imReadyForNewWord", json::object()), true},
    {"dimming outside a duel", event("OzelGuc_EkranKarartma", json::object()), true},
    {"freeze outside a duel", event("OzelGuc_KelimeBuz", json::object()), true},
    {"more time outside a duel", event("OzelGuc_SureUzat", json::object()), true},
    {"emoji outside a duel", event("sendEmoji", {{"emojiID", "1"}}), true},
    {"emoji of the wrong type", event("sendEmoji", {{"emojiID", true}}), true},
    {"leaving no duel", event("iWantLeaveMultiGame", json::object()), true},
    {"invitation to nobody", event("davetGonder", {{"id", "999999"}}), true},
    {"invitation to an id that is not a number", event("davetGonder", {{"id", "Bravo"}}), true},
    {"invitation to a huge id", event("davetGonder", {{"id", 18446744073709551614ull}}), true},
    {"invitation to the bot", event("davetGonder", {{"id", "1"}}), true},
    {"accepting an unknown invitation", event("davetKabul", {{"davetID", "0123456789abcdef"}}),
     true},
    {"invitation id of the wrong type", event("davetKabul", {{"davetID", 5}}), true},
    {"invitation id too long", event("davetKabul", {{"davetID", std::string(300, 'f')}}), true},
    {"declining an unknown invitation", event("davetRed", {{"davetID", "feed"}}), true},
    {"cancelling an unknown invitation", event("davetIptal", {{"davetID", "feed"}}), true},
    {"accepting from a push that is not there",
     event("gameInviteAcceptWithNotification", {{"davetID", "feed"}}), true},
    {"rematch with no last opponent", event("sendRevenge", {{"id", "1"}}), true},
};

INSTANTIATE_TEST_SUITE_P(Table, BadInputTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "word id out of range" becomes "word_id_out_of_range".
                             // Names must also be unique, so two labels may not differ in
                             // punctuation alone.
                             std::string name = info.param.label;
                             for (char& ch : name) {
                                 // std::isalnum is undefined for negative values, which a plain
                                 // char can hold; the cast avoids that.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace wordsky::server::testing
