#pragma once

#include "engine/component.h"
#include "engine/operations.h"

namespace wordsky {

/// The one behaviour of a scene that its template's controls bind to. A controller fills
/// its operation table in `registerOperations`, which runs before the template is built.
class Controller : public Component {
  public:
    /// Adds the operations the screen template may name.
    virtual void registerOperations(OperationTable& table) { (void)table; }
    OperationTable& operations() { return operations_; }

  private:
    OperationTable operations_;
};

}  // namespace wordsky
