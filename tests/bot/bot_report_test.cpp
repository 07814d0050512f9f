/*
 * Checks how a finished run is judged and reported. Each test takes the faultless run from
 * passing(), alters its tally and reads the verdict. failureReason and the "passed" field of
 * reportJson have to agree: an empty reason goes with true, any other with false.
 */
#include "app/bot/bot_report.h"

#include <gtest/gtest.h>

namespace wordsky::bot {
namespace {

// Each case gets a fresh copy, so one row's fault can't leak into the next.
RunReport passing() {
    RunReport r;
    r.seconds = 10;
    r.tally.players = 4;
    r.tally.loggedIn = 4;
    r.tally.requests["login"].sent = 4;
    r.tally.requests["login"].answered = 4;
    return r;
}

TEST(BotReport, TheExitReasonNamesEachFault) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table can't capture anything.
        void (*change)(Tally&);
        const char* says;  ///< "" for a run that passed
    };
    // Unanswered events are summed over the kinds: 2 of iClicked and 1 of ping give "3 events
    // unanswered".
    const Case cases[] = {
        {"all well", [](Tally&) {}, ""},
        {"a player out", [](Tally& t) { t.loggedIn = 3; }, "3 of 4 players logged in"},
        {"a drop", [](Tally& t) { t.dropped = 2; }, "2 connections dropped"},
        {"lost answers",
         [](Tally& t) {
             t.requests["iClicked"].unanswered = 2;
             t.requests["ping"].unanswered = 1;
         },
         "3 events unanswered"},
        {"interrupted", [](Tally& t) { t.interrupted = true; }, "interrupted"},
        {"with its first problem",
         [](Tally& t) {
             t.loggedIn = 0;
             t.problem("player 0 could not connect");
         },
         "(first: player 0 could not connect)"},
    };
    for (const auto& c : cases) {
        RunReport r = passing();
        c.change(r.tally);
        const std::string reason = failureReason(r);
        // Searching for "" succeeds in any string, so the passing row needs an exact comparison of
        // its own.
        if (std::string(c.says).empty()) {
            EXPECT_EQ(reason, "") << c.what;
            EXPECT_EQ(reportJson(r)["passed"], true) << c.what;
        } else {
            EXPECT_NE(reason.find(c.says), std::string::npos) << c.what << ": " << reason;
            EXPECT_EQ(reportJson(r)["passed"], false) << c.what;
        }
    }
}

TEST(BotReport, TheJsonCarriesEachKindsFigures) {
    RunReport r = passing();
    for (double ms : {1.0, 2.0, 3.0, 40.0}) r.tally.requests["login"].latencyMs.add(ms);
    const auto kind = reportJson(r)["events"]["login"];
    EXPECT_EQ(kind["sent"], 4);
    EXPECT_EQ(kind["answered"], 4);
    // 4 answers over the 10 seconds of passing() make 0.4 per second.
    EXPECT_DOUBLE_EQ(kind["answers_per_second"].get<double>(), 0.4);
    // By nearest rank, half of 4 samples is rank 2, which is 2.0; 99% is 3.96, rounded up to rank
    // 4, which is 40.0.
    EXPECT_DOUBLE_EQ(kind["p50_ms"].get<double>(), 2.0);
    EXPECT_DOUBLE_EQ(kind["p99_ms"].get<double>(), 40.0);
    EXPECT_DOUBLE_EQ(kind["max_ms"].get<double>(), 40.0);
}

}  // namespace
}  // namespace wordsky::bot
