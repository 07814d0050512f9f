#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/journal.h"
#include "server/log.h"
#include "server/solo_run.h"

namespace wordsky::server {

/// The server's view of one Socket.IO connection: who is logged in on it and the little live
/// state the features keep per connection. Lives on the server's event thread only. Inside a
/// unit of work (an event or a timer) what it sends leaves after the unit's commit and what it
/// changes is undone if the unit rolls back (see Journal).
class Session {
  public:
    /// Sends one event (name and payload object) to the client; the transport frames it.
    using EventSink = std::function<void(const std::string& name, const nlohmann::json& data)>;

    Session(std::uint64_t id, std::string remoteAddress, EventSink sink, Journal& journal)
        : id_(id),
          remoteAddress_(std::move(remoteAddress)),
          sink_(std::move(sink)),
          journal_(journal) {}

    std::uint64_t id() const { return id_; }
    const std::string& remoteAddress() const { return remoteAddress_; }

    /// The player logged in on this connection, if any.
    std::optional<std::int64_t> playerId() const { return playerId_; }
    /// Another player on the connection starts with no single-player answers.
    void setPlayer(std::int64_t playerId) {
        if (playerId_ != playerId) clearSoloRun();
        change(playerId_, std::optional(playerId));
    }
    void clearPlayer() {
        clearSoloRun();
        change(playerId_, std::optional<std::int64_t>());
    }

    /// Sends `name` with `data` (an object; values the client reads as text are strings), once
    /// the running unit of work has committed.
    void emit(const std::string& name, const nlohmann::json& data = nlohmann::json::object()) {
        if (!sink_) return;
        journal_.afterCommit([sink = sink_, name, data] { sink(name, data); });
    }

    /// The application is in the background ("iLeaveGame" until "iBackGame").
    bool inBackground() const { return inBackground_; }
    void setInBackground(bool value) { change(inBackground_, value); }

    /// The refused events of this connection, written once and then counted.
    RepeatedLines& refusals() { return refusals_; }

    /// A photo was paid for since the last share reward on this connection.
    bool photoAwaitingShare() const { return photoAwaitingShare_; }
    void setPhotoAwaitingShare(bool value) { change(photoAwaitingShare_, value); }

    /// The single-player answers since the last won episode (SoloRun).
    const SoloRun& soloRun() const { return soloRun_; }
    void recordSoloAnswer(int wordId, bool correct) {
        if (soloRun_.size() == SoloRun::kCapacity) {
            SoloRun next = soloRun_;  // the oldest answer goes: only a copy can put it back
            next.record(wordId, correct);
            change(soloRun_, std::move(next));
            return;
        }
        journal_.onRollback([this] { soloRun_.dropLast(); });
        soloRun_.record(wordId, correct);
    }
    void clearSoloRun() {
        if (soloRun_.empty()) return;
        change(soloRun_, SoloRun{});
    }

  private:
    // Sessions outlive every unit of work (they close between events), so the undo step may
    // refer to the field.
    template <typename T>
    void change(T& field, T value) {
        journal_.onRollback([&field, old = field] { field = old; });
        field = std::move(value);
    }

    std::uint64_t id_;
    std::string remoteAddress_;
    EventSink sink_;
    Journal& journal_;
    std::optional<std::int64_t> playerId_;
    bool inBackground_ = false;
    bool photoAwaitingShare_ = false;
    SoloRun soloRun_;
    RepeatedLines refusals_;
};

}  // namespace wordsky::server
