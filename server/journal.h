#pragma once

#include <functional>
#include <vector>

namespace wordsky::server {

/// What one unit of work (an event, a timer) does outside the database, held until the unit's
/// transaction ends: messages wait for the commit and are dropped with a rollback; changes of
/// in-memory state are undone with a rollback. Outside a unit, messages leave at once and
/// changes are final. Event thread only; GameServer::runGuarded opens and closes the units.
class Journal {
  public:
    /// True while a unit is open.
    bool open() const { return open_; }

    /// Opens a unit; one at a time.
    void begin();

    /// `send` runs after the commit, in the order given; at once when no unit is open.
    void afterCommit(std::function<void()> send);

    /// `undo` puts back what a change of in-memory state is about to alter; the steps run,
    /// newest first, if the unit rolls back. Nothing is kept when no unit is open.
    void onRollback(std::function<void()> undo);

    /// The transaction committed: forgets the undo steps, closes the unit, then runs the held
    /// sends (which may open the next unit's work).
    void commit();
    /// The transaction rolled back: closes the unit, runs the undo steps newest first and drops
    /// the held sends.
    void rollback();

  private:
    bool open_ = false;
    std::vector<std::function<void()>> sends_;
    std::vector<std::function<void()>> undos_;
};

}  // namespace wordsky::server
