#pragma once

#include <filesystem>

namespace wordsky {

class World;

/// Draws the world once per frame. Implementations: the headless renderer (tests, CI,
/// servers) and the window renderer.
class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual void render(World& world) = 0;
    /// Writes the last drawn frame as PNG; false (with a log line) when it cannot.
    virtual bool screenshot(World& world, const std::filesystem::path& file) = 0;
};

}  // namespace wordsky
