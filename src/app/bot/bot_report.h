#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/bot/latency_samples.h"

namespace wordsky::bot {

/// The events of one kind that the players sent and expected an answer to.
struct RequestTally {
    long sent = 0;
    long answered = 0;
    /// Still waiting at the end of the run, or cut off by the duel's end long after it was sent.
    long unanswered = 0;
    LatencySamples latencyMs;
};

/// What every player of a run did and saw; all players add to one tally on the loop's thread.
struct Tally {
    /// By the name of the event sent.
    std::map<std::string, RequestTally> requests;
    /// Events sent that the server answers with nothing, by name.
    std::map<std::string, long> unanswerable;
    /// Events received that answer nothing the player sent, by name.
    std::map<std::string, long> pushes;
    long eventsSent = 0;
    long eventsReceived = 0;

    int players = 0;
    int loggedIn = 0;
    int connectFailed = 0;
    int loginRefused = 0;
    /// Connections that ended before their player left.
    int dropped = 0;
    int duelsWithPlayers = 0;    ///< duels between two players of the run
    int duelsWithServerBot = 0;  ///< duels against the server's own bot
    int duelsToTheEnd = 0;       ///< duels that ended by their clock
    int duelsLeft = 0;           ///< duels that ended because a player left at the end of the run
    int jokersWithoutStock = 0;  ///< duels in which the player owned no joker to play
    bool interrupted = false;
    /// The first few things that went wrong, for the reason line.
    std::vector<std::string> problems;

    void problem(std::string text);
};

/// The run seen from outside: its length and its tally.
struct RunReport {
    Tally tally;
    double seconds = 0;  ///< from the first connection to the end of the leaves
    std::string server;
};

/// Why the run failed, "" when it passed: every player logged in and nothing went unanswered
/// or was dropped unexpectedly.
std::string failureReason(const RunReport& report);
/// The table per event kind and the summary, as printed.
std::string formatReport(const RunReport& report);
nlohmann::json reportJson(const RunReport& report);

}  // namespace wordsky::bot
