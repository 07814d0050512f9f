#pragma once

#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/node_binder.h"
#include "engine/operations.h"

namespace wordsky {

class PlayerActions;

/// The one behaviour of a scene that its template's controls bind to. When a scene loads,
/// the world calls `registerOperations` before the template is built (an unknown or badly
/// typed operation in the template fails the load) and `bindNodes` once it is built (a
/// required element missing from the template fails the load), both before any `awake`.
class Controller : public Component {
  public:
    /// Adds the operations the screen template may name.
    virtual void registerOperations(OperationTable& table) { (void)table; }
    /// Finds the elements the controller drives; see `NodeBinder`.
    virtual void bindNodes(const NodeBinder& nodes) { (void)nodes; }
    OperationTable& operations() { return operations_; }
    /// A step of an automation script that only this screen knows (what a player reads off
    /// the screen to act, such as the picture of the spoken word). Returns nullopt for a step
    /// the screen does not offer, otherwise "" or why the step failed.
    virtual std::optional<std::string> runScriptStep(const std::string& command,
                                                     const std::string& args,
                                                     PlayerActions& actions) {
        (void)command;
        (void)args;
        (void)actions;
        return std::nullopt;
    }

  private:
    OperationTable operations_;
};

}  // namespace wordsky
