#pragma once

// A headless world for drawing tests: its own preference file and data folder in a fresh
// temporary folder, the test data and the committed resources as resource roots.

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/node.h"
#include "engine/render/headless_renderer.h"
#include "engine/world.h"

namespace wordsky::testing {

inline std::filesystem::path renderDataDir() {
    return WORDSKY_TEST_DATA_DIR;
}

inline std::filesystem::path freshTempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("wordsky-render-" + name + "-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::rand()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

/// The name of the running test, usable in file names.
inline std::string currentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

class RenderWorld {
  public:
    explicit RenderWorld(std::vector<std::filesystem::path> extraRoots = {},
                         float pixelsPerUnit = 0.5f)
        : dir_(freshTempDir(currentTestName())), renderer_(pixelsPerUnit) {
        WorldConfig config;
        config.prefsFile = dir_ / "prefs.sqlite";
        config.dataFolder = dir_;
        config.resourceRoots = std::move(extraRoots);
        config.resourceRoots.push_back(renderDataDir());
        config.resourceRoots.push_back(WORDSKY_RESOURCES_DIR);
        config.seed = 7;
        world_ = std::make_unique<World>(config);
        world_->setRenderer(&renderer_);
    }
    ~RenderWorld() {
        world_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    World& world() { return *world_; }
    HeadlessRenderer& renderer() { return renderer_; }
    const std::filesystem::path& dir() const { return dir_; }

    /// Adds the nodes of scene template `path` ("Scenes/RenderLanguages") to the scene.
    void loadScene(const std::string& path) {
        for (auto& node : world_->templates().buildScene(path, nullptr))
            world_->sceneRoot().addChild(std::move(node));
    }
    /// Adds the nodes of a scene written inline (`<scene>...</scene>`).
    void loadXml(const std::string& xml) {
        for (auto& node : world_->templates().buildFromText("inline.xml", xml, nullptr)) {
            world_->sceneRoot().addChild(std::move(node));
        }
    }
    /// Runs one frame of 1/60 s, which renders it.
    void frame() { world_->frame(1.0 / 60.0); }
    Node& node(const std::string& path) {
        Node* n = world_->findPath(path);
        if (!n) throw std::runtime_error("no node " + path);
        return *n;
    }
    /// The pixel of the last frame at screen units (x, y), origin bottom left, as 0xAARRGGBB.
    std::uint32_t pixelAt(float x, float y) const {
        const float s = static_cast<float>(renderer_.width()) / 1080.0f;
        return renderer_.pixel(static_cast<int>(x * s), static_cast<int>((1920.0f - y) * s));
    }

  private:
    std::filesystem::path dir_;
    HeadlessRenderer renderer_;
    std::unique_ptr<World> world_;
};

inline int red(std::uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
inline int green(std::uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
inline int blue(std::uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

/// Writes a w x h PNG filled with `argb` (straight alpha) to `file`, for sprite tests.
inline void writeSolidPng(const std::filesystem::path& file, int w, int h, double r, double g,
                          double b, double a = 1.0) {
    std::filesystem::create_directories(file.parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, file.c_str());
    cairo_surface_destroy(s);
}

}  // namespace wordsky::testing
