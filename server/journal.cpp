#include "server/journal.h"

#include <stdexcept>

namespace wordsky::server {

namespace {

/// Runs the undo steps from `from` on, newest first, and removes them.
void undoFrom(std::vector<std::function<void()>>& undos, std::size_t from) {
    // Moved out first: an undo step that goes through a journalled setter must not journal
    // again (the unit is closed), nor see the list change under it.
    std::vector<std::function<void()>> mine(std::make_move_iterator(undos.begin() + from),
                                            std::make_move_iterator(undos.end()));
    undos.resize(from);
    for (auto it = mine.rbegin(); it != mine.rend(); ++it) (*it)();
}

}  // namespace

void Journal::begin() {
    if (open_) throw std::logic_error("a unit of work is already open");
    open_ = true;
    unitSends_ = sends_.size();
    unitUndos_ = undos_.size();
}

void Journal::afterCommit(std::function<void()> send) {
    if (!open_) return send();
    sends_.push_back(std::move(send));
}

void Journal::onRollback(std::function<void()> undo) {
    if (open_) undos_.push_back(std::move(undo));
}

void Journal::keepUnit() {
    open_ = false;
}

void Journal::rollbackUnit() {
    open_ = false;
    sends_.resize(unitSends_);
    undoFrom(undos_, unitUndos_);
}

void Journal::commit() {
    undos_.clear();
    open_ = false;
    auto sends = std::move(sends_);
    sends_.clear();
    for (auto& send : sends) send();
}

void Journal::rollback() {
    sends_.clear();
    open_ = false;
    undoFrom(undos_, 0);
}

}  // namespace wordsky::server
