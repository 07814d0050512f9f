#pragma once

#include <functional>
#include <map>
#include <memory>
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

    void add(const std::string& sceneName, std::string templatePath, ControllerFactory controller) {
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
