/*
 * Builds a small menu scene from XML in a temporary folder and drives it with simulated pointers,
 * checking how nested scrolling shares a drag and how a button reacts to being held. The fixture
 * loads the scene before each test, and the tests then queue input, let frames run and read node
 * positions, scales and sounds.
 */
#include <gtest/gtest.h>

#include "core/core_registration.h"
#include "core/widgets/multiple_scroll_view.h"
#include "engine/audio_source.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_layout.h"
#include "harness/scene_harness.h"

namespace wordsky {
namespace {

using harness::HarnessOptions;
using harness::SceneHarness;
using harness::TempDir;

// A horizontal pager of two pages; page 0 holds a vertical-only list.
struct NestedScrollTest : ::testing::Test {
    // Declared before the harness so that it is destroyed after it: the folder outlives the world
    // that loads scenes from it.
    TempDir dir;
    std::unique_ptr<SceneHarness> h;
    void SetUp() override {
        dir.write("Scenes/Menu.xml", R"(<scene><node name="Canvas"><Canvas/>
  <node name="Pages"><Image/><Pager/>
    <node name="Content">
      <node name="Home">
        <node name="List" size="800,1200"><Image/><MultipleScrollView horizontal="false" vertical="true" inertia="false"/>
          <node name="Content" anchorMin="0,1" anchorMax="1,1" pivot="0.5,1" size="0,3000">
            <node name="Row" anchorMin="0,1" anchorMax="1,1" pivot="0.5,1" size="0,300"><Image/><Button/><ButtonScaleAndSound/></node>
          </node>
        </node>
      </node>
      <node name="Store"/>
    </node>
  </node>
</node>
<node name="SoundEffect"><AudioSource/></node></scene>)");
        HarnessOptions o;
        o.extraRoots = {dir.path()};
        o.setup = [](World& w) {
            registerCore(w);
            w.scenes().add("Menu", "Scenes/Menu", nullptr);
        };
        h = std::make_unique<SceneHarness>(o);
        h->loadScene("Menu");
        h->step();
    }
    Pager& pager() { return *h->world().findByName("Pages")->getComponent<Pager>(); }
    // Zero at rest. The full path is needed because the pager and the list both have a child named
    // Content.
    float listOffset() {
        return h->world()
            .findPath("Canvas/Pages/Content/Home/List/Content")
            ->rect.anchoredPosition.y;
    }
    Vec2 rowCentre() { return ui::screenRect(*h->world().findByName("Row")).center(); }
};

TEST_F(NestedScrollTest, ASidewaysDragMovesThePagerAndAnExactDiagonalStaysWithTheList) {
    struct Case {
        Vec2 move;
        int page;
        bool listMoved;
    } cases[] = {
        {{-500.0f, 100.0f}, 1, false},  // mostly sideways: the pager turns
        {{-200.0f, 200.0f}, 0, true},   // exactly 45 degrees: the list scrolls
        {{-40.0f, 400.0f}, 0, true},    // mostly along the list
    };
    for (const auto& c : cases) {
        // Each case starts from page 0 with the list at its top; otherwise the first case, which
        // ends on page 1, would decide the next one.
        pager().select(0, true);
        h->world().findPath("Canvas/Pages/Content/Home/List/Content")->rect.anchoredPosition = {
            0.0f, 0.0f};
        h->step();
        const Vec2 from = rowCentre();
        h->drag(from, from + c.move, 10);
        // Gives the pager time to settle before its page is read.
        h->advance(0.5);
        EXPECT_EQ(pager().currentPage(), c.page) << c.move.x << "," << c.move.y;
        EXPECT_EQ(listOffset() != 0.0f, c.listMoved) << c.move.x << "," << c.move.y;
    }
}

TEST_F(NestedScrollTest, APressedButtonStaysSmallUntilReleasedAndClicksDownAndUp) {
    Node* row = h->world().findByName("Row");
    auto& fx = *h->world().findByName("SoundEffect")->getComponent<AudioSource>();
    h->world().input().queuePointerDown(rowCentre());
    h->step();
    // The button is held for a full second, so a press effect that springs back by itself would
    // fail the scale checks below.
    h->advance(1.0);
    EXPECT_FLOAT_EQ(row->scale.x, 0.9f);
    EXPECT_FLOAT_EQ(row->scale.y, 0.9f);
    EXPECT_EQ(fx.lastPlayed(), "SoundEffects/ButtonClick/clickdownBtnSound");
    h->world().input().queuePointerUp(rowCentre());
    h->step();
    EXPECT_FLOAT_EQ(row->scale.x, 1.0f);
    EXPECT_EQ(fx.lastPlayed(), "SoundEffects/ButtonClick/clickupBtnSound");
}

}  // namespace
}  // namespace wordsky
