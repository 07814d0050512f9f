// The snapping pager with its pages under a content node of any name.
#include <gtest/gtest.h>

#include "engine/node.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"
#include "harness/scene_harness.h"

namespace wordsky {
namespace {

using harness::HarnessOptions;
using harness::SceneHarness;
using harness::TempDir;

// The scene is written to disk before the harness is built, which is why the harness is held by
// pointer and made in SetUp. It is declared after the folder, so it is destroyed first, while the
// scene file still exists.
struct PagerTest : ::testing::Test {
    TempDir dir;
    std::unique_ptr<SceneHarness> h;

    void SetUp() override {
        dir.write("Scenes/Pages.xml", R"(<scene><node name="Canvas"><Canvas/>
  <node name="List" size="600,400"><Pager content="Items"/>
    <node name="Items" anchorMin="0,0" anchorMax="1,1">
      <node name="A"/><node name="B"/><node name="C"/>
    </node>
  </node>
</node></scene>)");
        HarnessOptions o;
        o.realResources = false;
        // The folder becomes a resource root, so the scene path "Scenes/Pages" finds Pages.xml
        // there.
        o.extraRoots = {dir.path()};
        o.setup = [](World& w) { w.scenes().add("Pages", "Scenes/Pages", {}); };
        h = std::make_unique<SceneHarness>(o);
        h->loadScene("Pages");
        h->advance(0.1);
    }
    Pager& pager() { return *h->world().findByName("List")->getComponent<Pager>(); }
    Rect rectOf(const char* name) { return ui::screenRect(*h->world().findByName(name)); }
};

TEST_F(PagerTest, ThePagesOfANamedContentNodeSitSideBySide) {
    EXPECT_EQ(pager().pageCount(), 3);
    pager().select(2, true);
    h->advance(0.1);
    EXPECT_NEAR(rectOf("C").x, rectOf("List").x, 0.5f);
    // Pages lie one list width apart: with C at the list's left edge, B starts a whole width
    // further left. Measuring against the list's own rectangle keeps the check free of the canvas
    // scale.
    EXPECT_NEAR(rectOf("B").x, rectOf("List").x - rectOf("List").width, 0.5f);
}

}  // namespace
}  // namespace wordsky
