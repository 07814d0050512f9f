#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/controller.h"

namespace wordsky {

/// Scene name -> its template ("Scenes/<template>") and the controller that drives it.
class SceneRegistry {
  public:
    using ControllerFactory = std::function<std::unique_ptr<Controller>()>;
    struct Entry {
        std::string templatePath;      ///< resource path, e.g. "Scenes/Splash"
        ControllerFactory controller;  ///< may be empty for a scene without a controller
    };

    /// Adds a scene. Throws std::logic_error when `sceneName` is taken.
    void add(const std::string& sceneName, std::string templatePath, ControllerFactory controller) {
        if (scenes_.contains(sceneName))
            throw std::logic_error("scene \"" + sceneName + "\" is registered twice");
        scenes_[sceneName] = {std::move(templatePath), std::move(controller)};
    }
    /// Puts another template and controller on a registered scene (a test's stand-in for a
    /// screen). Throws std::logic_error when the scene is not registered.
    void replace(const std::string& sceneName, std::string templatePath,
                 ControllerFactory controller) {
        if (!scenes_.contains(sceneName))
            throw std::logic_error("scene \"" + sceneName + "\" is not registered");
        scenes_[sceneName] = {std::move(templatePath), std::move(controller)};
    }
    const Entry* find(const std::string& sceneName) const {
        auto it = scenes_.find(sceneName);
        return it == scenes_.end() ? nullptr : &it->second;
    }

  private:
    std::map<std::string, Entry> scenes_;
};

}  // namespace wordsky
