#pragma once

#include "engine/component.h"
#include "engine/node_binder.h"
#include "engine/operations.h"

namespace wordsky {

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

  private:
    OperationTable operations_;
};

}  // namespace wordsky
