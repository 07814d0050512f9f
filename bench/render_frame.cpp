// Frame time of the headless renderer on a busy screen: 300 texts, 200 images and 20
// rounded panels, after the first frame drew every texture. Each frame one counter text
// changes, as a clock or score would, so the frame redraws one texture and composites all.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/node.h"
#include "engine/properties.h"
#include "engine/render/headless_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace {

using namespace wordsky;

// The process id in the name keeps two runs at the same time apart. Creating Images also creates
// the folder above it.
std::filesystem::path benchDir() {
    auto dir = std::filesystem::temp_directory_path() /
               ("wordsky-bench-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Images");
    return dir;
}

// Draws a filled disc of radius 60 on a transparent 128 x 128 image. The screen shows it at 48 x
// 48, so each picture is also scaled down.
void writePicture(const std::filesystem::path& file) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 128, 128);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.9, 0.3, 0.2);
    cairo_arc(cr, 64, 64, 60, 0, 6.283);
    cairo_fill(cr);
    // The drawing context is released before the surface is written out, and the surface itself
    // last.
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, file.c_str());
    cairo_surface_destroy(s);
}

// Both anchors and the pivot sit at the parent's zero corner, so r reads as plain canvas
// coordinates: its x and y place the node's own zero corner and sizeDelta is the full size.
Node& addRect(Node& parent, const std::string& name, Rect r) {
    Node& n = parent.addChild(name);
    n.hasRect = true;
    n.rect.anchorMin = n.rect.anchorMax = {0.0f, 0.0f};
    n.rect.pivot = {0.0f, 0.0f};
    n.rect.anchoredPosition = {r.x, r.y};
    n.rect.sizeDelta = {r.width, r.height};
    return n;
}

void buildBusyScreen(World& world) {
    Node& canvas = world.sceneRoot().addChild("Canvas");
    canvas.addComponent<Canvas>();
    addRect(canvas, "Background", {0, 0, 1080, 1920})
        .addComponent<Image>()
        .setColor({0.36f, 0.72f, 0.93f, 1});
    // Four columns by five rows. The last panel, i = 19, starts at x = 20 + 3 * 265 = 815 and y =
    // 40 + 4 * 370 = 1520, and ends at 1055 and 1860, inside the 1080 x 1920 background.
    for (int i = 0; i < 20; ++i) {
        Node& panel = addRect(canvas, "Panel" + std::to_string(i),
                              {20.0f + (i % 4) * 265, 40.0f + (i / 4) * 370, 240, 340});
        auto& image = panel.addComponent<Image>();
        // At 0.9 alpha the panels must be blended with what lies beneath them.
        image.setColor({1, 1, 1, 0.9f});
        Properties p({{"cornerRadius", "28"}}, nullptr);
        image.configure(p, {});
    }
    // Twenty columns by ten rows, all sharing one sprite.
    for (int i = 0; i < 200; ++i) {
        Node& pic = addRect(canvas, "Picture" + std::to_string(i),
                            {30.0f + (i % 20) * 52, 60.0f + (i / 20) * 180, 48, 48});
        pic.addComponent<Image>().setSprite("Images/picture");
    }
    // Latin, Cyrillic and Arabic words, so text drawing covers several scripts and both writing
    // directions.
    const char* words[] = {"apple", "elma", "яблоко", "تفاحة", "Apfel", "mela"};
    // Six columns by fifty rows. The index after the word makes all 300 strings different, so no
    // two labels show the same text.
    for (int i = 0; i < 300; ++i) {
        Node& label = addRect(canvas, "Text" + std::to_string(i),
                              {10.0f + (i % 6) * 178, 20.0f + (i / 6) * 37, 170, 36});
        auto& text = label.addComponent<Text>();
        text.setFontSize(26);
        text.setText(std::string(words[i % 6]) + " " + std::to_string(i));
    }
}

// The picture must be on disk before the first render, and dir must be among the resource roots
// for "Images/picture" to be found there.
void BM_BusyScreenFrame(benchmark::State& state) {
    const auto dir = benchDir();
    writePicture(dir / "Images" / "picture.png");
    WorldConfig config;
    config.prefsFile = dir / "prefs.sqlite";
    config.dataFolder = dir;
    config.resourceRoots = {dir, WORDSKY_RESOURCES_DIR};
    config.seed = 1;
    World world(config);
    buildBusyScreen(world);
    HeadlessRenderer renderer;
    renderer.render(world);  // the first frame draws every texture
    auto* counter = world.findPath("Canvas/Text0")->getComponent<Text>();
    int frame = 0;
    for (auto _ : state) {
        // Text0 starts as "apple 0" and the counter only rises, so each timed frame shows a string
        // not used before and cannot reuse the previous label.
        counter->setText("apple " + std::to_string(++frame));
        renderer.render(world);
    }
    // Read after the loop, so the figure includes whatever the changing label left in the cache.
    state.counters["textures"] = static_cast<double>(renderer.composer()->cachedTextures());
    std::filesystem::remove_all(dir);
}
// Each of the five repetitions calls the function anew, with a fresh world and renderer, and only
// the aggregates are printed.
BENCHMARK(BM_BusyScreenFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
