/*
 * Plays a whole load run on one thread: the players are created up front, started over the ramp
 * time, and told to leave when the deadline or a signal calls `stop`. The handlers capture the
 * locals of `runPlayers` by reference, so the loop has to run inside that call. The counters
 * `started` and `closed` steer the end: once the run is stopping and all players have closed,
 * `finish` cancels the pending waits and the loop runs out of work.
 */
#include "app/bot/bot_run.h"

#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <csignal>
#include <memory>
#include <vector>

#include "app/bot/bot_player.h"

namespace wordsky::bot {

namespace {

/// Time the players have, once the run is over, to leave their duels and hear their last
/// answers; whoever is still there after it is closed and its waiting answers count as lost.
constexpr auto kLeaveGrace = std::chrono::seconds(5);
// The ramp wakes in these steps and starts whatever has come due: 10,000 players over 10 seconds
// are one per millisecond, so about five start at each wake-up.
constexpr auto kRampStep = std::chrono::milliseconds(5);
constexpr auto kProgressPeriod = std::chrono::seconds(5);

/// Each player holds a socket: thousands of players need more than the usual 1024 descriptors.
void raiseDescriptorLimit() {
    // Only the soft limit is raised, up to the hard one, which needs no privilege. A failure is
    // ignored and the run goes on with the old limit.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::string runTagNow() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Six base-36 digits wrap at 2,176,782,336; at 7 per millisecond a tag can come round again
    // after about 3.6 days. The process id separates runs started in the same millisecond.
    const auto value = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count() * 7 + ::getpid());
    std::string text;
    // Six base-36 digits: the nickname stays within its 20 characters with six-digit indexes.
    std::uint64_t v = value;
    for (int i = 0; i < 6; ++i) {
        // Remainders come lowest digit first, so each goes to the front. Leading zeros stay: 37
        // would give "000011".
        text.insert(text.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
        v /= 36;
    }
    return text;
}

}  // namespace

RunReport runPlayers(const BotOptions& options, std::ostream& progress) {
    raiseDescriptorLimit();
    RunReport report;
    report.server = options.server;
    report.tally.players = options.players;

    boost::asio::io_context loop(1);
    Fleet fleet{loop,        options, report.tally, std::mt19937(std::random_device{}()),
                runTagNow(), {},      {},           {}};

    std::vector<std::unique_ptr<Player>> players;
    players.reserve(static_cast<std::size_t>(options.players));
    for (int i = 0; i < options.players; ++i) players.push_back(std::make_unique<Player>(fleet, i));

    const auto begin = Clock::now();
    Clock::time_point playEnded{};
    bool stopping = false;
    int started = 0;
    int closed = 0;
    boost::asio::steady_timer ramp(loop);
    boost::asio::steady_timer deadline(loop);
    boost::asio::steady_timer grace(loop);
    boost::asio::steady_timer ticker(loop);
    boost::asio::signal_set signals(loop, SIGINT, SIGTERM);

    auto finish = [&] {
        // A wait left pending would keep `loop.run()` from returning. The cancelled handlers see
        // an error code and do not arm themselves again.
        ramp.cancel();
        deadline.cancel();
        ticker.cancel();
        signals.cancel();
        grace.cancel();
        // The loop ends once the last WebSocket close is through (each bounded by its timeout).
    };
    fleet.onPlayerClosed = [&] {
        if (++closed == options.players && stopping) finish();
    };

    auto stop = [&] {
        if (stopping) return;
        stopping = true;
        // Taken before the leaves, so the grace time is not part of the reported seconds.
        playEnded = Clock::now();
        ramp.cancel();
        for (int i = started; i < options.players; ++i) {
            // Never started: counted as not logged in.
            ++closed;
        }
        started = options.players;
        if (closed == options.players) return finish();
        for (auto& p : players) p->leave();
        // Players may close while the loop above is still asking them to leave. `finish` has then
        // already run, and arming the grace timer now would hold the loop open for its full
        // length.
        if (closed == options.players) return finish();
        grace.expires_after(kLeaveGrace);
        grace.async_wait([&](boost::system::error_code ec) {
            if (ec) return;
            for (auto& p : players) p->abandon();
        });
    };

    std::function<void()> startDue = [&] {
        const double spread = options.rampSeconds;
        const auto elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        // With a ramp of 10 seconds and 1000 players, player 250 is due at 10 * 250 / 1000 = 2.5
        // seconds; player 0 is due at once. Players that came due since the last wake-up start
        // together, so a late timer does not stretch the ramp.
        while (started < options.players &&
               (spread <= 0 || elapsed >= spread * started / options.players)) {
            players[static_cast<std::size_t>(started++)]->start();
        }
        if (started == options.players) return;
        ramp.expires_after(kRampStep);
        ramp.async_wait([&](boost::system::error_code ec) {
            if (!ec) startDue();
        });
    };

    std::function<void()> tick = [&] {
        ticker.expires_after(kProgressPeriod);
        ticker.async_wait([&](boost::system::error_code ec) {
            if (ec) return;
            const auto& t = report.tally;
            progress << "wordsky-bot: " << t.loggedIn << " logged in, " << t.eventsSent << " sent, "
                     << t.eventsReceived << " received\n"
                     << std::flush;
            tick();
        });
    };

    int signalsSeen = 0;
    std::function<void()> awaitSignal = [&] {
        signals.async_wait([&](boost::system::error_code ec, int) {
            if (ec) return;
            if (++signalsSeen > 1) {
                // The second signal skips the grace time: `run` returns with connections still
                // open, and the `abandon` calls after it settle their counts.
                loop.stop();
                return;
            }
            progress << "wordsky-bot: interrupted; the players leave (again to end at once)\n"
                     << std::flush;
            report.tally.interrupted = true;
            stop();
            awaitSignal();
        });
    };

    awaitSignal();
    startDue();
    tick();
    deadline.expires_at(begin + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(options.seconds)));
    deadline.async_wait([&](boost::system::error_code ec) {
        if (!ec) stop();
    });
    loop.run();

    if (playEnded == Clock::time_point{}) playEnded = Clock::now();
    report.seconds = std::chrono::duration<double>(playEnded - begin).count();
    // Whatever is still open after a forced end is counted now.
    for (auto& p : players) p->abandon();
    // Destroyed before the report is handed over, while the fleet they were built on still exists.
    players.clear();
    return report;
}

}  // namespace wordsky::bot
