/*
 * Turns a finished run's tally into a text table, a JSON object and a verdict. Both outputs take
 * their verdict from failureReason(), whose empty result means that the run passed, so they can't
 * disagree. Rates are computed over the report's seconds, and latencies come from each request's
 * own record. The only function here that changes a tally is problem(), which is called while the
 * run goes on.
 */
#include "app/bot/bot_report.h"

#include <spdlog/fmt/fmt.h>

namespace wordsky::bot {

namespace {
constexpr std::size_t kProblemsKept = 5;

// A run of no length gives 0 instead of a division by zero; 150 events in 60 s give 2.5.
double perSecond(long count, double seconds) {
    return seconds > 0 ? static_cast<double>(count) / seconds : 0.0;
}

long unansweredTotal(const Tally& t) {
    long total = 0;
    for (const auto& [name, r] : t.requests) total += r.unanswered;
    return total;
}
}  // namespace

// Keeps the first five texts and drops later ones, so a run with thousands of failing players
// doesn't fill the report. The counters still hold the full numbers, and the front entry stays the
// earliest problem.
void Tally::problem(std::string text) {
    if (problems.size() < kProblemsKept) problems.push_back(std::move(text));
}

// Failed connects and refused logins have no reason of their own, as they show up as missing
// logins. An interrupted run with 9 of 10 logins gives "interrupted; 9 of 10 players logged in",
// followed by the first problem in brackets if there is one. Problems alone don't fail a run.
std::string failureReason(const RunReport& report) {
    const Tally& t = report.tally;
    std::vector<std::string> reasons;
    if (t.interrupted) reasons.push_back("interrupted");
    if (t.loggedIn < t.players)
        reasons.push_back(fmt::format("{} of {} players logged in", t.loggedIn, t.players));
    if (t.dropped > 0) reasons.push_back(fmt::format("{} connections dropped", t.dropped));
    // Only requests with an expected answer count here; the events in unanswerable never make a
    // run fail.
    if (const long lost = unansweredTotal(t); lost > 0)
        reasons.push_back(fmt::format("{} events unanswered", lost));
    std::string reason;
    for (const auto& r : reasons) reason += (reason.empty() ? "" : "; ") + r;
    if (!reason.empty() && !t.problems.empty()) reason += " (first: " + t.problems.front() + ")";
    return reason;
}

std::string formatReport(const RunReport& report) {
    const Tally& t = report.tally;
    // The widths have to match those of the rows below, or the columns shift. A name longer than
    // 24 characters isn't cut but pushes its own row to the right.
    std::string out =
        fmt::format("{:<24} {:>9} {:>9} {:>7} {:>10} {:>9} {:>9} {:>9}\n", "event", "sent",
                    "answered", "lost", "answers/s", "p50 ms", "p99 ms", "max ms");
    for (const auto& [name, r] : t.requests) {
        out +=
            fmt::format("{:<24} {:>9} {:>9} {:>7} {:>10.1f} {:>9.2f} {:>9.2f} {:>9.2f}\n", name,
                        r.sent, r.answered, r.unanswered, perSecond(r.answered, report.seconds),
                        r.latencyMs.percentile(50), r.latencyMs.percentile(99), r.latencyMs.max());
    }
    if (!t.unanswerable.empty()) out += "sent without an answer to wait for:\n";
    for (const auto& [name, count] : t.unanswerable)
        out += fmt::format("{:<24} {:>9}\n", name, count);
    std::string pushes;
    for (const auto& [name, count] : t.pushes)
        pushes += fmt::format("{}{} {}", pushes.empty() ? "" : ", ", name, count);
    out += "pushes received: " + (pushes.empty() ? std::string("none") : pushes) + "\n";
    out +=
        fmt::format("players: {} logged in of {} ({} could not connect, {} refused), {} dropped\n",
                    t.loggedIn, t.players, t.connectFailed, t.loginRefused, t.dropped);
    out += fmt::format(
        "duels: {} between players, {} against the server's bot; {} played to the end, {} left at "
        "the end of the run; {} players without a joker to play\n",
        t.duelsWithPlayers, t.duelsWithServerBot, t.duelsToTheEnd, t.duelsLeft,
        t.jokersWithoutStock);
    out += fmt::format("events: {} sent ({:.1f}/s), {} received ({:.1f}/s) in {:.1f} s\n",
                       t.eventsSent, perSecond(t.eventsSent, report.seconds), t.eventsReceived,
                       perSecond(t.eventsReceived, report.seconds), report.seconds);
    const std::string reason = failureReason(report);
    out += reason.empty() ? "result: passed\n" : "result: failed: " + reason + "\n";
    return out;
}

nlohmann::json reportJson(const RunReport& report) {
    const Tally& t = report.tally;
    // Made an object explicitly, because a default json value is null and a run without requests
    // would then write null instead of {}.
    nlohmann::json kinds = nlohmann::json::object();
    for (const auto& [name, r] : t.requests) {
        kinds[name] = {{"sent", r.sent},
                       {"answered", r.answered},
                       {"unanswered", r.unanswered},
                       {"answers_per_second", perSecond(r.answered, report.seconds)},
                       {"p50_ms", r.latencyMs.percentile(50)},
                       {"p99_ms", r.latencyMs.percentile(99)},
                       {"max_ms", r.latencyMs.max()}};
    }
    const std::string reason = failureReason(report);
    // A braced list of pairs that each start with a string becomes a JSON object, so each entry
    // here has to keep that form; one that doesn't would turn the whole result into an array.
    return {
        {"server", report.server},
        {"seconds", report.seconds},
        {"players", t.players},
        {"logged_in", t.loggedIn},
        {"connect_failed", t.connectFailed},
        {"login_refused", t.loginRefused},
        {"dropped", t.dropped},
        {"events", kinds},
        {"sent_without_answer", t.unanswerable},
        {"pushes", t.pushes},
        {"events_sent", t.eventsSent},
        {"events_received", t.eventsReceived},
        {"events_sent_per_second", perSecond(t.eventsSent, report.seconds)},
        {"events_received_per_second", perSecond(t.eventsReceived, report.seconds)},
        {"duels",
         {{"between_players", t.duelsWithPlayers},
          {"against_server_bot", t.duelsWithServerBot},
          {"played_to_the_end", t.duelsToTheEnd},
          {"left", t.duelsLeft},
          {"without_joker", t.jokersWithoutStock}}},
        {"problems", t.problems},
        {"passed", reason.empty()},
        {"reason", reason},
    };
}

}  // namespace wordsky::bot
