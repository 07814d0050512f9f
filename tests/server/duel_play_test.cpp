// Duels played over real sessions: the queue, the countdown, the rounds with their verdicts,
// scores and clock, jokers and emojis, the result and what it stores, and the events that do
// not fit the duel's state.
#include <gtest/gtest.h>
#include <unistd.h>

#include "duel_support.h"

namespace wordsky::server::testing {
namespace {

using nlohmann::json;

// Plays whole duels between connected clients and compares what each side is told with what the
// database holds afterwards. Settings are adjusted before start(), then players are matched, open
// their duel screens and either answer through a ScriptedPlayer or send events by hand. The
// scripted tests run to the end of the clock and check totals, which vary from run to run, against
// each other. The tests by hand use slow ticks and long word times, so that the state under test
// does not expire while they look at it. sync() before a queue is inspected keeps "nothing came"
// from meaning "nothing came yet".
std::filesystem::path folderFor(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("wsk-duel-" + name + "-" + std::to_string(::getpid()));
}

// Numbers in these events travel as text. A missing key or a value that is not a string throws, so
// the helper also checks the format.
int number(const json& data, const std::string& key) {
    return std::stoi(data.at(key).get<std::string>());
}

class DuelPlayTest : public ::testing::Test {
  protected:
    // The folder carries the name of the running test and the process id, so tests run side by
    // side do not share a database.
    ServerFixture server{folderFor(::testing::UnitTest::GetInstance()->current_test_info()->name()),
                         fastDuelSettings()};
    std::filesystem::path database() const { return server.settings().databasePath; }
};

TEST_F(DuelPlayTest, TheQueuePairsLearnersOfOneLanguageFirstComeFirstServed) {
    // Long enough for a and b to be queued one after the other and meet, short enough that the
    // seekers left alone get their bot while the test waits.
    server.settings().botDelaySeconds = 1.0;
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    DuelPlayer german = newPlayer(server, "dev-d", "Delta four");
    german->emit("changeTargetLanguage", {{"targetLanguage", "2"}});
    german->sync();

    a->emit("multiplayerSirayaEkle");
    // Events from different connections have no order among themselves. Syncing after each seeker
    // makes sure that a is queued first, then the German learner, then b.
    a->sync();
    german->emit("multiplayerSirayaEkle");
    german->sync();
    b->emit("multiplayerSirayaEkle");
    auto forA = a->waitFor("gameStart");
    auto forB = b->waitFor("gameStart");
    ASSERT_TRUE(forA && forB);
    // The whole object is compared, so an extra field would fail as well as a wrong one.
    EXPECT_EQ(*forA, (json{{"rakipID", b.id},
                           {"rakipCharacterName", server.settings().defaultCharacter},
                           {"rakipUsername", "Bravo two"},
                           {"isFriend", "0"}}));
    EXPECT_EQ((*forB)["rakipID"], a.id);
    EXPECT_EQ((*forB)["rakipUsername"], "Alpha one");
    EXPECT_FALSE(german->hasQueued("gameStart"));

    // Who leaves the queue is not matched: the next seeker of the language waits alone and
    // meets the bot.
    DuelPlayer c = newPlayer(server, "dev-c", "Charlie three");
    DuelPlayer e = newPlayer(server, "dev-e", "Echo five");
    c->emit("multiplayerSirayaEkle");
    // Sent on the same connection as the request to join, so it is handled after it. The sync then
    // makes sure that c is out before e starts to seek.
    c->emit("multiplayerSiradanSil");
    c->sync();
    e->emit("multiplayerSirayaEkle");
    auto forE = e->waitFor("gameStart");
    ASSERT_TRUE(forE);
    EXPECT_NE((*forE)["rakipID"], c.id);
    // rfind with position 0 can match at the very start only, so this asks whether the name begins
    // with "SkyBot".
    EXPECT_EQ((*forE)["rakipUsername"].get<std::string>().rfind("SkyBot", 0), 0u) << *forE;
    auto forGerman = german->waitFor("gameStart");
    ASSERT_TRUE(forGerman);
    EXPECT_EQ((*forGerman)["rakipUsername"].get<std::string>().rfind("SkyBot", 0), 0u);
    c->sync();
    EXPECT_FALSE(c->hasQueued("gameStart"));
}

TEST_F(DuelPlayTest, BothAnsweringPlayToTheClockAndTheResultIsStored) {
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    matchInQueue(a, b);
    // Both scripts are in place before either screen opens, so that they record the countdown from
    // "go3" on.
    ScriptedPlayer right(*a, pickRight);
    ScriptedPlayer wrong(*b, pickWrong);
    openDuelScreen(*a);
    openDuelScreen(*b);
    auto overA = right.gameOver(std::chrono::seconds(20));
    auto overB = wrong.gameOver(std::chrono::seconds(20));
    ASSERT_TRUE(overA && overB);

    std::vector<std::string> seen = right.received();
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5),
              (std::vector<std::string>{"go3", "go2", "go1", "go", "start"}));
    // The clock counts every tick from its length down to 0.
    std::vector<int> clock = right.timeLeftValues();
    ASSERT_FALSE(clock.empty());
    EXPECT_EQ(clock.front(), 40);
    EXPECT_EQ(clock.back(), 0);
    // With the first value 40 and the last 0, steps of exactly one mean 41 values, with none
    // skipped or repeated.
    for (std::size_t i = 1; i < clock.size(); ++i) EXPECT_EQ(clock[i], clock[i - 1] - 1);

    const int rights = right.count("earnSuccessWord");
    const int wrongs = wrong.count("earnFailWord");
    ASSERT_GE(rights, 1);
    EXPECT_EQ(right.count("earnFailWord") + right.count("earnTimeoutWord"), 0);
    // One verdict per player per word; the last word may be cut short by the clock.
    const int words = right.count("start") + right.count("newWord");
    EXPECT_LE(rights, words);
    EXPECT_GE(rights, words - 1);
    // The clock can stop the last round after one player's verdict and before the other's, hence a
    // difference of one.
    EXPECT_LE(std::abs(wrongs - rights), 1);

    // The result must agree with the last score shown during play: nothing is added at the end.
    EXPECT_EQ(number(*overA, "yourScore"), number(right.last("nowScore"), "myScore"));
    EXPECT_EQ(number(*overA, "opoonentScore"), 0);
    // A right answer is worth between 50 and 100 points, so four of them must give 200 to 400.
    EXPECT_GE(number(*overA, "yourScore"), 50 * rights);
    EXPECT_LE(number(*overA, "yourScore"), 100 * rights);
    EXPECT_EQ(number(*overA, "yourTrueCount"), rights);
    EXPECT_EQ(number(*overA, "opoonentFalseCount"), wrongs);
    // Counts come from the events that were seen, as the number of rounds depends on timing. The
    // score is copied from the result itself, having been checked above. The rewards are fixed:
    // the winner gets 20 lp and 100 tp, the loser 25 tp.
    const json expectedA = {
        {"yourScore", (*overA)["yourScore"]},
        {"yourTrueCount", std::to_string(rights)},
        {"yourFalseCount", "0"},
        {"yourName", "Alpha one"},
        {"yourLP", "+20"},
        {"yourTP", "+100"},
        {"opoonentScore", "0"},
        {"opoonentTrueCount", "0"},
        {"opoonentFalseCount", std::to_string(wrongs)},
        {"opoonentName", "Bravo two"},
        // A new player has no points to lose.
        {"opponentLP", "+0"},
        {"opponentTP", "+25"},
        {"opponentDisconnected", "false"},
        {"yourPlayerNumber", "1"},
        {"player1Winner", "true"},
        {"player2Winner", "false"},
    };
    EXPECT_EQ(*overA, expectedA);
    // In b's copy the "your" and "opponent" fields change places, while the two winner fields
    // refer to the player number and stay as they are.
    EXPECT_EQ((*overB)["yourPlayerNumber"], "2");
    EXPECT_EQ((*overB)["yourScore"], "0");
    EXPECT_EQ((*overB)["opoonentScore"], (*overA)["yourScore"]);
    EXPECT_EQ((*overB)["yourLP"], "+0");
    EXPECT_EQ((*overB)["opponentLP"], "+20");
    EXPECT_EQ((*overB)["player1Winner"], "true");

    // Statistics, balances and the duel portfolio, in the language each learns. (The profile
    // that the duel screen asked for at its start is still queued.)
    a->takeAll();
    b->takeAll();
    a->emit("userProfile");
    json profile = *a->waitFor("userProfile");
    EXPECT_EQ(profile["galibiyet"], "1");
    EXPECT_EQ(profile["lp"], "20");
    EXPECT_EQ(profile["t_dogru_sayisi"], std::to_string(rights));
    a->emit("getTPandRuby");
    EXPECT_EQ((*a->waitFor("myTPandRuby"))["tp"], "100");
    b->emit("userProfile");
    EXPECT_EQ((*b->waitFor("userProfile"))["maglubiyet"], "1");
    b->emit("getPortfolyo");
    json portfolio = *b->waitFor("Portfolyo");
    // The wrong answers are summed over the entries, since a word that comes up again need not get
    // an entry of its own.
    int wrongCounted = 0;
    for (const json& entry : portfolio["multiPortfolyo"]) {
        EXPECT_EQ(entry["language_id"], 1);
        wrongCounted += entry["yanlis"].get<int>();
    }
    EXPECT_EQ(wrongCounted, wrongs);
    // Duel answers must not leak into the other portfolio.
    EXPECT_TRUE(portfolio["singlePortfolyo"].empty());
}

TEST_F(DuelPlayTest, AWordNobodyAnswersRunsOutForThatPlayerOnly) {
    // Five ticks a word in a duel of 30 leave time for about six words, so the silent player
    // misses several.
    server.settings().wordTimeTicks = 5;
    server.settings().duelLengthTicks = 30;
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    matchInQueue(a, b);
    ScriptedPlayer answering(*a, pickRight);
    ScriptedPlayer silent(*b, pickNothing);
    openDuelScreen(*a);
    openDuelScreen(*b);
    auto overA = answering.gameOver(std::chrono::seconds(20));
    auto overB = silent.gameOver(std::chrono::seconds(20));
    ASSERT_TRUE(overA && overB);

    const int misses = silent.count("earnTimeoutWord");
    // At least two, which shows that play goes on to a next word after a miss.
    ASSERT_GE(misses, 2);
    EXPECT_EQ(silent.count("earnSuccessWord") + silent.count("earnFailWord"), 0);
    // Player a has answered by the time b's word runs out, so the timeout must not reach a as
    // well.
    EXPECT_EQ(answering.count("earnTimeoutWord"), 0);
    // A miss counts as a false answer in the result.
    EXPECT_EQ(number(*overB, "yourFalseCount"), misses);
    EXPECT_EQ(number(*overB, "yourTrueCount"), 0);
    EXPECT_EQ((*overB)["player1Winner"], "true");
    // A round waits for the word's time of the silent player: about five ticks a word.
    const int words = answering.count("start") + answering.count("newWord");
    // 30 / 5 gives 6 full rounds, plus one that may have just begun when the clock stops: 7 at
    // most.
    EXPECT_LE(words, 30 / 5 + 1);
}

TEST_F(DuelPlayTest, JokersOnceEachAndOnlyIfOwnedEmojisRelayed) {
    // Slow ticks, so that the clock cannot run far between two reads of it.
    server.settings().duelTickSeconds = 0.1;
    // 300 ticks of 0.1 s are 30 seconds. The word time is just as long, so no round ends by itself
    // while the jokers are tried.
    server.settings().duelLengthTicks = 300;
    server.settings().wordTimeTicks = 300;
    server.start();
    DuelPlayer a = newPlayer(server, "dev-a", "Alpha one");
    DuelPlayer b = newPlayer(server, "dev-b", "Bravo two");
    // Sets up three cases: a joker owned twice, one owned once and one not owned at all.
    writeDatabase(database(),
                  "UPDATE players SET joker_buz = 2, joker_sureuzat = 1, joker_ekrankarartma = 0 "
                  "WHERE id = " +
                      a.id);
    matchInQueue(a, b);
    openDuelScreen(*a);
    openDuelScreen(*b);
    json profile = *a->waitFor("userProfile");
    EXPECT_EQ(profile["joker_buz"], 2);
    waitForStart(*a);
    waitForStart(*b);

    LogCapture log;
    a->emit("OzelGuc_KelimeBuz");
    EXPECT_TRUE(b->waitFor("OzelGuc_KelimeBuz"));
    a->emit("OzelGuc_KelimeBuz");  // once a duel, though a second is owned
    a->sync();
    // The new connection is still in the duel. Otherwise the next refusal would not be "joker not
    // owned".
    a.freshConnection(server);
    a->emit("OzelGuc_EkranKarartma");  // none owned
    a->sync();
    // The first sync makes sure that the server has handled a's events, the second that whatever
    // it passed on has reached b.
    b->sync();
    EXPECT_FALSE(b->hasQueued("OzelGuc_KelimeBuz"));
    EXPECT_FALSE(b->hasQueued("OzelGuc_EkranKarartma"));
    EXPECT_EQ(log.linesWith("joker already used").size(), 1u);
    EXPECT_EQ(log.linesWith("joker not owned").size(), 1u);

    // The last "timeLeft" in the queue is the newest. takeAll also empties the queue, so the value
    // read after the joker cannot be an old one.
    int before = -1;
    for (const auto& event : b->takeAll()) {
        if (event.name == "timeLeft") before = number(*event.data, "time");
    }
    ASSERT_GT(before, 0);
    a->emit("OzelGuc_SureUzat");
    ASSERT_TRUE(b->waitFor("OzelGuc_SureUzat"));
    auto after = b->waitFor("timeLeft");
    ASSERT_TRUE(after);
    // The clock otherwise falls by one a tick. From 280 the next value would be 279, so one above
    // 285 can only come from added time.
    EXPECT_GT(number(*after, "time"), before + 5);

    a->emit("userProfile");
    profile = *a->waitFor("userProfile");
    // Down from 2 by one: the refused second use cost nothing.
    EXPECT_EQ(profile["joker_buz"], 1);
    EXPECT_EQ(profile["joker_sureuzat"], 0);
    EXPECT_EQ(profile["joker_ekrankarartma"], 0);

    a->emit("sendEmoji", {{"emojiID", "3"}});
    // waitFor returns an optional, and an empty one does not equal the expected object, so a
    // missing event fails here too.
    EXPECT_EQ(b->waitFor("takeEmoji"), (json{{"emojiID", "3"}}));
    b->emit("sendEmoji", {{"emojiID", "7"}});
    EXPECT_EQ(a->waitFor("takeEmoji"), (json{{"emojiID", "7"}}));

    a->emit("iWantLeaveMultiGame");
    ASSERT_TRUE(b->waitFor("gameOver"));
    // After the end neither jokers nor emojis reach anyone, and no joker is spent.
    std::size_t mark = log.lineCount();
    a.freshConnection(server);
    a->emit("OzelGuc_KelimeBuz");
    a->sync();
    a.freshConnection(server);
    a->emit("sendEmoji", {{"emojiID", "1"}});
    a->sync();
    b->sync();
    EXPECT_FALSE(b->hasQueued("OzelGuc_KelimeBuz"));
    EXPECT_FALSE(b->hasQueued("takeEmoji"));
    int refused = 0;
    for (const auto& line : log.linesSince(mark))
        refused += line.find("not in a duel") != std::string::npos;
    // One line for the joker and one for the emoji.
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(readDatabase(database(), "SELECT joker_buz FROM players WHERE id = " + a.id), 1);
}

/// One event that does not fit, from one of three players: who sends it, what, and the reason
/// of its one refusal line.
struct Misfit {
    // Printed when a check fails, to tell which case it was.
    const char* label;
    int sender;  ///< 0 and 1 play the duel, 2 does not
    const char* event;
    json data;
    // Text that must appear in the refusal line.
    const char* reason;
};

TEST_F(DuelPlayTest, EventsThatDoNotFitTheDuelChangeNothingAndWriteOneLine) {
    // 600 ticks of 0.1 s are a minute, for the duel and for a word alike, so neither runs out
    // while the cases below go through.
    server.settings().duelTickSeconds = 0.1;
    server.settings().duelLengthTicks = 600;
    server.settings().wordTimeTicks = 600;
    server.start();
    std::vector<DuelPlayer> p;
    p.push_back(newPlayer(server, "dev-a", "Alpha one"));
    p.push_back(newPlayer(server, "dev-b", "Bravo two"));
    p.push_back(newPlayer(server, "dev-c", "Charlie three"));
    // With a joker in hand, the early attempt below is refused for its timing and not for want of
    // a joker.
    writeDatabase(database(), "UPDATE players SET joker_buz = 1 WHERE id = " + p[0].id);
    matchInQueue(p[0], p[1]);
    LogCapture log;

    // Sends one misfit event on a fresh connection and demands exactly one refusal line with the
    // right reason and no other effect on any of the three players. The queues must hold nothing
    // but permitted events beforehand, so the test empties them after each regular step. The
    // ASSERT inside leaves just this lambda, and the remaining cases still run.
    auto expectOneRefusal = [&](const Misfit& m) {
        DuelPlayer& sender = p[static_cast<std::size_t>(m.sender)];
        sender.freshConnection(server);
        std::size_t mark = log.lineCount();
        sender->emit(m.event, m.data);
        // All three are synced, not just the sender, so that an event wrongly passed to someone
        // else is in that player's queue when it is searched.
        for (auto& player : p) player->sync();
        std::vector<std::string> lines;
        for (const auto& line : log.linesSince(mark)) {
            if (line.find("event_refused") != std::string::npos) lines.push_back(line);
        }
        ASSERT_EQ(lines.size(), 1u) << m.label << ": " << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find(m.reason), std::string::npos) << m.label << ": " << lines[0];
        for (auto& player : p) {
            for (const auto& e : player->takeAll()) {
                // The clock ticks on whatever is sent, so "timeLeft" is no effect of the misfit
                // event. Any name besides these two is.
                EXPECT_TRUE(e.name == "checkConnectionResponse" || e.name == "timeLeft")
                    << m.label << " sent " << e.name;
            }
        }
    };

    // Before the countdown: only "imReady3" fits, once.
    p[0]->emit("imReady3");
    p[0]->sync();
    const Misfit early[] = {
        {"second ready", 0, "imReady3", json::object(), "already ready"},
        {"answer before the start", 0, "iClicked", {{"word", "1"}}, "no word is in play"},
        {"next word before the start", 0, "imReadyForNewWord", json::object(),
         "no word is in play"},
        {"joker before the start", 0, "OzelGuc_KelimeBuz", json::object(),
         "only while the duel runs"},
    };
    for (const Misfit& m : early) expectOneRefusal(m);
    EXPECT_EQ(readDatabase(database(), "SELECT joker_buz FROM players WHERE id = " + p[0].id), 1);

    p[1]->emit("imReady3");
    json words = waitForStart(*p[0]);
    waitForStart(*p[1]);
    // Clears away the countdown and start events, which the strict check would take for effects of
    // the next case.
    for (auto& player : p) player->takeAll();
    const int right = words["word1"].get<int>();
    int stranger = -1;  // a word of the database that is not in this round
    // Valid ids run from 0 to 11, and a round shows three of them, so the search succeeds at 3 at
    // the latest, namely when the round shows 0, 1 and 2. The id 12 used below is the first beyond
    // the range.
    for (int w = 0; w < 12 && stranger < 0; ++w) {
        if (w != right && w != words["word2"].get<int>() && w != words["word3"].get<int>())
            stranger = w;
    }

    // The cases sent by player 2 are well formed and would fit coming from a player of the duel,
    // in its proper state: the sender is what gets them refused. None of the cases may change the
    // state, since the following ones rely on the first word still being unanswered.
    const Misfit playing[] = {
        {"next word before a verdict", 0, "imReadyForNewWord", json::object(), "no verdict yet"},
        {"a word not shown",
         0,
         "iClicked",
         {{"word", std::to_string(stranger)}},
         "not one of the round"},
        {"a word id beyond the database", 0, "iClicked", {{"word", "12"}}, "out of range"},
        {"a word id that is not a number", 0, "iClicked", {{"word", "first"}}, "not an integer"},
        {"ready again", 1, "imReady3", json::object(), "already begun"},
        {"an emoji out of range", 0, "sendEmoji", {{"emojiID", "100"}}, "out of range"},
        {"an answer from outside the duel",
         2,
         "iClicked",
         {{"word", std::to_string(right)}},
         "not in a duel"},
        {"a verdict step from outside", 2, "imReadyForNewWord", json::object(), "not in a duel"},
        {"a joker from outside", 2, "OzelGuc_SureUzat", json::object(), "not in a duel"},
        {"an emoji from outside", 2, "sendEmoji", {{"emojiID", "1"}}, "not in a duel"},
        {"leaving a duel one does not play", 2, "iWantLeaveMultiGame", json::object(),
         "not in a duel"},
        {"ready in a duel one does not play", 2, "imReady3", json::object(), "not in a duel"},
        {"seeking while in a duel", 0, "multiplayerSirayaEkle", json::object(),
         "already in a duel"},
    };
    for (const Misfit& m : playing) expectOneRefusal(m);

    p[0]->emit("iClicked", {{"word", std::to_string(right)}});
    ASSERT_TRUE(p[0]->waitFor("earnSuccessWord"));
    for (auto& player : p) player->sync();
    // Removes the verdict and score events of the right answer before the strict check is used
    // again.
    for (auto& player : p) player->takeAll();
    const Misfit answered[] = {
        {"a second answer", 0, "iClicked", {{"word", std::to_string(right)}}, "already answered"},
        // The screen reports a miss for a word that ran out after its verdict came.
        {"a late miss", 0, "iClicked", {{"word", "-1"}}, "already answered"},
    };
    for (const Misfit& m : answered) expectOneRefusal(m);
    // Player b has not answered yet, so the round stays open after a is ready. That is why a
    // second "ready" is refused and does not count for a next word.
    p[0]->emit("imReadyForNewWord");
    p[0]->sync();
    expectOneRefusal({"ready twice", 0, "imReadyForNewWord", json::object(), "already ready"});

    // None of it moved the scores.
    p[1]->emit("iClicked", {{"word", "-1"}});
    // The same "-1" that was refused from a is accepted from b, who had no verdict yet, and counts
    // as a miss.
    ASSERT_TRUE(p[1]->waitFor("earnTimeoutWord"));
    auto score = p[1]->waitFor("nowScore");
    ASSERT_TRUE(score);
    EXPECT_EQ((*score)["myScore"], "0");
    // The one right answer of player a, worth at least 50, is still there after all the refused
    // events.
    EXPECT_GE(number(*score, "opponentScore"), 50);
}

}  // namespace
}  // namespace wordsky::server::testing
