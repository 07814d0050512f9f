// The session codec against the JavaScript Socket.IO parser, per event, over a recorded stream
// of real duel frames (bench/data/duel_frames.txt: what one client received in a duel against
// the server's bot and another in a duel between two players, menus and login included).
//
// Two figures, each the median of 2,000 timed passes over the stream (after 2,000 warm-up passes),
// divided by the number of event frames:
// - the codec alone: frame -> event name -> payload (net::decode, net::eventOf);
// - decode and dispatch: the frame handed to the real session client (SocketIOComponent) by
//   its transport, queued, drained by the per-frame update and run by a handler registered
//   for the event's name, one update per pass. The frames are handed in as the WebSocket
//   transport's receive thread hands them once read, so the figure is the client's own work.
// The peer, in the same run: engine.io-parser and socket.io-parser under Node on the same
// frames, dispatching through the emitter a Socket.IO client uses (bench/peers/).
// Goal of both: at least twice as fast as the peer.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/socket_io_component.h"
#include "net/packet.h"
#include "net/socket_io_event.h"
#include "session/direct_transport.h"
#include "session/javascript_peer.h"
#include "session/recorded_frames.h"
#include "support/bench_result.h"

namespace {

using namespace wordsky;
using Clock = std::chrono::steady_clock;

constexpr int kPasses = 2000;

/// Median nanoseconds per event of kPasses timed passes, after as many warm-up passes.
double medianPerEvent(const std::function<void()>& pass, std::size_t events) {
    for (int i = 0; i < kPasses; ++i) pass();
    std::vector<double> perEvent;
    for (int i = 0; i < kPasses; ++i) {
        const auto start = Clock::now();
        pass();
        const std::chrono::duration<double, std::nano> took = Clock::now() - start;
        perEvent.push_back(took.count() / static_cast<double>(events));
    }
    std::nth_element(perEvent.begin(), perEvent.begin() + kPasses / 2, perEvent.end());
    return perEvent[kPasses / 2];
}

double codecPerEvent(const std::vector<std::string>& frames) {
    return medianPerEvent(
        [&] {
            for (const auto& frame : frames) {
                auto packet = net::decode(frame);
                if (!packet) throw std::runtime_error("a recorded frame does not decode");
                auto event = net::eventOf(std::move(*packet));
                benchmark::DoNotOptimize(event);
            }
        },
        frames.size());
}

/// The real session client, its frames handed in as its transport's receive thread would.
struct Session {
    bench::DirectTransport* transport = nullptr;
    core::SocketIOComponent socket;

    Session() {
        auto owned = std::make_unique<bench::DirectTransport>();
        transport = owned.get();
        socket.setUrl("ws://127.0.0.1:9/socket.io/?EIO=4&transport=websocket");
        // The heartbeat must not close the connection for want of an answer mid-run.
        socket.settings().pingTimeout = 3600;
        socket.setTransport(std::move(owned));
        socket.SocketIOStart();
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!transport->isOpen() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!transport->isOpen()) throw std::runtime_error("the session did not connect");
        socket.update();
    }
};

double dispatchPerEvent(const std::vector<std::string>& frames) {
    Session session;
    long handled = 0;
    for (const auto& name : std::set<std::string>([&] {
             std::set<std::string> names;
             for (const auto& frame : frames) names.insert(net::eventOf(*net::decode(frame))->name);
             return names;
         }())) {
        session.socket.On(name, [&handled](const net::SocketIOEvent& e) {
            handled += e.data.has_value() ? 1 : 0;
        });
    }
    const double perEvent = medianPerEvent(
        [&] {
            for (const auto& frame : frames) session.transport->receive(frame);
            session.socket.update();
        },
        frames.size());
    const long expected = 2L * kPasses * static_cast<long>(frames.size());
    if (handled != expected) {
        throw std::runtime_error("handlers ran " + std::to_string(handled) + " times, not " +
                                 std::to_string(expected));
    }
    return perEvent;
}

void report(const std::string& metric, double oursNs, const nlohmann::json* peer,
            const char* peerKey) {
    bench::BenchResult r;
    r.metric = metric;
    r.unit = "us";
    r.goal = ">= 2x peer";
    r.figure = oursNs / 1000.0;
    if (peer != nullptr) {
        r.peer = (*peer)[peerKey].get<double>() / 1000.0;
        r.ratio = *r.peer / r.figure;
        r.met = *r.ratio >= 2.0;
        r.why = "the JSON parse and the payload tree dominate; see BENCHMARKS.md, Session codec";
    } else {
        r.why = "the JavaScript peer could not be installed or run";
    }
    std::printf("%-58s %8.3f us   peer %s\n", metric.c_str(), r.figure,
                r.peer
                    ? (std::to_string(*r.peer) + " us, ratio " + std::to_string(*r.ratio)).c_str()
                    : "missing");
    bench::printResult(r);
}

}  // namespace

int main() {
    spdlog::set_level(spdlog::level::warn);
    const auto frames = bench::recordedEventFrames();
    std::size_t bytes = 0;
    for (const auto& f : frames) bytes += f.size();
    std::printf("session codec: %zu event frames, %zu bytes, from %s\n", frames.size(), bytes,
                bench::recordedFramesPath().c_str());

    const double codec = codecPerEvent(frames);
    const double dispatch = dispatchPerEvent(frames);
    const auto peer = bench::runJavascriptPeer(
        "socket_io_parser_decode.js",
        bench::shellQuoted(bench::recordedFramesPath()) + " " + std::to_string(kPasses));

    report("session decode and dispatch per event (recorded duel frames)", dispatch,
           peer ? &*peer : nullptr, "dispatch_ns");
    report("codec frame to event name and payload per event", codec, peer ? &*peer : nullptr,
           "codec_ns");
    return 0;
}
