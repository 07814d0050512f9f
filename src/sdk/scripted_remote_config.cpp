/*
 * Plays back a remote configuration from values set beforehand. Calls are recorded and their
 * answers queued as closures that poll() runs. Fetched values move from published_ to pending_
 * when the answer runs, and activate() moves them on to values_, where the reads find them.
 */
#include "sdk/scripted_remote_config.h"

namespace wordsky::sdk {

void ScriptedRemoteConfig::checkDependencies(DependencyCallback done) {
    ++dependencyChecks_;
    // Fixed at the call, so a later setDependencyStatus() does not alter an answer already queued.
    const auto status = dependency_;
    due_.push_back([done = std::move(done), status] {
        if (done)
            done(status, status == DependencyStatus::Available ? "" : "scripted as unavailable");
    });
}

void ScriptedRemoteConfig::setDefaults(std::map<std::string, std::string> defaults) {
    defaults_ = defaults;
    values_.setDefaults(std::move(defaults));
}

void ScriptedRemoteConfig::fetch(std::chrono::seconds cacheExpiration, FetchCallback done) {
    fetches_.push_back(cacheExpiration);
    if (hold_) {
        held_.push_back(std::move(done));
        return;
    }
    const auto outcome = published_;
    due_.push_back([this, done = std::move(done), outcome] {
        // A failed fetch leaves values from an earlier one waiting for activate().
        if (outcome) pending_ = outcome;
        if (done) done(outcome.has_value());
    });
}

bool ScriptedRemoteConfig::activate() {
    ++activations_;
    if (!pending_) return false;
    values_.setActive(std::move(*pending_));
    // A moved-from optional still counts as filled, so without the reset a second activate() would
    // report new values.
    pending_.reset();
    return true;
}

void ScriptedRemoteConfig::poll() {
    if (!hold_ && !held_.empty()) {
        auto held = std::move(held_);
        held_.clear();
        // Held fetches take the outcome in force at release, not at the call. They join due_
        // before it is emptied below, so they are answered in this same poll().
        const auto outcome = published_;
        for (auto& done : held) {
            due_.push_back([this, done = std::move(done), outcome] {
                if (outcome) pending_ = outcome;
                if (done) done(outcome.has_value());
            });
        }
    }
    // Requests made by a callback land in the emptied queue and wait for the next poll().
    auto due = std::move(due_);
    due_.clear();
    for (auto& answer : due) answer();
}

}  // namespace wordsky::sdk
