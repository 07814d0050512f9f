#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace wordsky::server {

/// What units of work (events, timers) do outside the database, held until their transaction
/// ends: messages wait for the commit and are dropped with a rollback; changes of in-memory
/// state are undone with a rollback. Several units may share one transaction (a batch): each
/// unit can still be undone alone (rollbackUnit), and what the kept ones hold waits for the
/// batch's commit. Outside a unit, messages leave at once and changes are final. Event thread
/// only; GameServer::runGuarded opens and closes the units.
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

    /// Closes the open unit and keeps what it holds for the commit of its batch.
    void keepUnit();
    /// The open unit failed alone: closes it, runs its undo steps newest first and drops its
    /// sends; the units kept before it are untouched.
    void rollbackUnit();

    /// The transaction committed: forgets the undo steps, closes the unit, then runs the held
    /// sends of every kept unit (which may open the next unit's work).
    void commit();
    /// The transaction rolled back: closes the unit, runs the undo steps of every kept unit
    /// newest first and drops the held sends.
    void rollback();

  private:
    bool open_ = false;
    std::vector<std::function<void()>> sends_;
    std::vector<std::function<void()>> undos_;
    std::size_t unitSends_ = 0;  ///< where the open unit's sends begin
    std::size_t unitUndos_ = 0;  ///< where its undo steps begin
};

}  // namespace wordsky::server
