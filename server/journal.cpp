#include "server/journal.h"

#include <stdexcept>

namespace wordsky::server {

void Journal::begin() {
    if (open_) throw std::logic_error("a unit of work is already open");
    open_ = true;
}

void Journal::afterCommit(std::function<void()> send) {
    if (!open_) return send();
    sends_.push_back(std::move(send));
}

void Journal::onRollback(std::function<void()> undo) {
    if (open_) undos_.push_back(std::move(undo));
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
    // Closed first: an undo step that goes through a journalled setter must not journal again.
    auto undos = std::move(undos_);
    undos_.clear();
    for (auto it = undos.rbegin(); it != undos.rend(); ++it) (*it)();
}

}  // namespace wordsky::server
