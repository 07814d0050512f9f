#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/component.h"

namespace wordsky {

/// Maps the component names used in templates ("Text", "Button", "ButtonScaleAndSound")
/// to constructors. Engine components are added by `registerEngineComponents`; each game
/// folder adds its own, explicitly, at start-up.
class ComponentRegistry {
  public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    /// Adds `T` under `name`. Throws std::logic_error when `name` is taken: two folders
    /// claiming one template name is a mistake to see at start, not a silent overwrite.
    template <typename T>
    void add(const std::string& name) {
        add(name, [] { return std::make_unique<T>(); });
    }
    void add(const std::string& name, Factory factory) {
        if (factories_.contains(name))
            throw std::logic_error("component \"" + name + "\" is registered twice");
        factories_[name] = std::move(factory);
    }
    /// A new component called `name`, or null when no such type is registered.
    std::unique_ptr<Component> create(const std::string& name) const {
        auto it = factories_.find(name);
        return it == factories_.end() ? nullptr : it->second();
    }
    bool has(const std::string& name) const { return factories_.contains(name); }

  private:
    std::map<std::string, Factory> factories_;
};

/// Registers every component type of the engine (UI, animation, physics, audio).
void registerEngineComponents(ComponentRegistry& registry);

}  // namespace wordsky
