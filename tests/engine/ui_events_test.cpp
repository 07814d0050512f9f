/*
 * Drives taps and drags through small scenes and checks which operation, control value or scroll
 * position results. The first tests share a menu scene whose controller appends each call to a log
 * in the fixture; the later ones build a scene of their own around one control. Points to touch
 * are worked out from resolved screen rectangles, where y grows upwards, so a lower point has a
 * smaller y. Calls through actions() return an empty text on success and a reason otherwise.
 */
#include <gtest/gtest.h>

#include "engine/controller.h"
#include "engine/ui/controls.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"
#include "harness/scene_harness.h"

namespace wordsky {
namespace {

using harness::HarnessOptions;
using harness::SceneHarness;
using harness::TempDir;

struct Screen : Controller {
    // Must be set before a button is pressed, as the handlers use it unchecked; the scene's
    // factory does so before handing the controller over.
    std::vector<std::string>* calls = nullptr;
    std::string typeName() const override { return "Screen"; }
    void registerOperations(OperationTable& t) override {
        t.add("playButton", [this] { calls->push_back("play"); });
        t.add("sendEmoji", [this](const std::string& arg) { calls->push_back("emoji " + arg); });
    }
};

struct UiTest : ::testing::Test {
    TempDir dir;
    std::vector<std::string> calls;
    // Declared last so that it is destroyed first: the controller holds a pointer to calls, and
    // the setup callback captures the fixture.
    std::unique_ptr<SceneHarness> h;
    void SetUp() override {
        // Content is 1200 high in a list 400 high, which leaves 800 units to scroll. Blocker
        // starts inactive so that it covers nothing until a test switches it on.
        dir.write("Scenes/Menu.xml", R"(<scene>
  <node name="Canvas"><Canvas/>
    <node name="Play" size="400,200"><Image/><Button onClick="playButton"/><node name="Label"><Text text="PLAY"/></node></node>
    <node name="Emoji" pos="0,-400" size="200,200"><Image/><Button onClick="sendEmoji:3"/></node>
    <node name="List" pos="0,500" size="600,400"><Image/><ScrollView/>
      <node name="Content" anchorMin="0,1" anchorMax="1,1" pivot="0.5,1" size="0,1200">
        <node name="Row" anchorMin="0,1" anchorMax="1,1" pivot="0.5,1" size="0,200"><Image/><Button onClick="sendEmoji:row"/></node>
      </node>
    </node>
  </node>
  <node name="FrontCanvas"><Canvas sortOrder="5"/>
    <node name="Blocker" active="false"><Image/></node>
  </node>
</scene>)");
        HarnessOptions o;
        o.realResources = false;
        o.extraRoots = {dir.path()};
        o.setup = [this](World& w) {
            w.scenes().add("Menu", "Scenes/Menu", [this] {
                auto s = std::make_unique<Screen>();
                s->calls = &calls;
                return s;
            });
        };
        h = std::make_unique<SceneHarness>(o);
        h->loadScene("Menu");
    }
};

TEST_F(UiTest, TapsReachTheBoundOperationByPathTextAndOperation) {
    h->tap("Canvas/Play");
    // The label has no Button of its own, so a tap on its text has to reach the one on its parent.
    h->tapText("PLAY");
    h->press("sendEmoji:3");
    EXPECT_EQ(calls, (std::vector<std::string>{"play", "play", "emoji 3"}));
    // Only the argument differs from the bound "sendEmoji:3", so this shows that operation and
    // argument are matched together.
    EXPECT_NE(h->actions().press("sendEmoji:9"), "");
    EXPECT_NE(h->actions().tapText("PAUSE"), "");
}

TEST_F(UiTest, AnElementOnAHigherCanvasBlocksTheOneBelow) {
    h->world().sceneRoot().find("FrontCanvas/Blocker")->setActive(true);
    const std::string error = h->actions().tap("Canvas/Play");
    EXPECT_NE(error.find("covered by \"FrontCanvas/Blocker\""), std::string::npos) << error;
    // The tap by path above is refused with a reason. This one goes to the bare screen point
    // instead, and the empty log shows that the covered button did not get it.
    h->actions().tapScreen(ui::screenRect(*h->world().findByName("Play")).center());
    EXPECT_TRUE(calls.empty());
}

TEST_F(UiTest, ReleasingElsewhereOrDraggingCancelsTheClick) {
    const Vec2 play = ui::screenRect(*h->world().findByName("Play")).center();
    // The press starts on the button's centre and is released 600 units lower, well outside a
    // button 200 units high.
    h->drag(play, {play.x, play.y - 600}, 6);
    EXPECT_TRUE(calls.empty());
    auto& button = *h->world().findByName("Play")->getComponent<Button>();
    button.setInteractable(false);
    // The second half covers another way to get no click: the button is pressed properly but is
    // not interactable.
    h->tap("Canvas/Play");
    EXPECT_TRUE(calls.empty());
}

TEST_F(UiTest, ADragOnAListRowScrollsTheListInsteadOfPressingTheRow) {
    Node* content = h->world().findByName("Content");
    const float before = content->rect.anchoredPosition.y;
    const Vec2 row = ui::screenRect(*h->world().findByName("Row")).center();
    h->drag(row, {row.x, row.y + 300}, 10);
    // The drag has to pass a threshold before the list follows, so the content may lag behind the
    // 300 units; the tolerance of 30 allows for that.
    EXPECT_NEAR(content->rect.anchoredPosition.y - before, 300.0f - 0.0f, 30.0f)
        << "moves by the drag minus the threshold at most";
    EXPECT_TRUE(calls.empty());
    // The row itself has scrolled up by now, but its old centre still lies inside the list, so the
    // drag takes hold there. The total is measured from the first position: 1200 of content less
    // 400 of view gives the limit of 800.
    h->drag(row, {row.x, row.y + 5000}, 10);
    EXPECT_FLOAT_EQ(content->rect.anchoredPosition.y - before, 800.0f)
        << "stops at the end of the content";
}

TEST(ScrollView, MovesTheChildItsTemplateNamesAsContent) {
    harness::TempDir dir;
    // Heading stands before Rows, so a scroll view that simply took its first child would move the
    // wrong node.
    dir.write("Scenes/L.xml", R"(<scene><node name="Canvas"><Canvas/>
  <node name="List" size="600,400"><Image/><ScrollView content="Rows"/>
    <node name="Heading" anchorMin="0,1" anchorMax="1,1" pivot="0.5,1" size="0,100"/>
    <node name="Rows" anchorMin="0,1" anchorMax="1,1" pivot="0.5,1" size="0,1000"><Image/></node>
  </node>
</node></scene>)");
    harness::HarnessOptions o;
    o.realResources = false;
    o.extraRoots = {dir.path()};
    // A null factory registers the scene without a controller, which is enough here because no
    // operation is bound.
    o.setup = [](World& w) { w.scenes().add("L", "Scenes/L", nullptr); };
    harness::SceneHarness h(o);
    h.loadScene("L");
    auto& list = *h.world().findByName("List")->getComponent<ScrollView>();
    EXPECT_EQ(list.content(), h.world().findByName("Rows"));
    const Vec2 centre = ui::screenRect(*h.world().findByName("List")).center();
    h.drag(centre, {centre.x, centre.y + 5000}, 10);
    // Rows is 1000 high in a view of 400, so the 5000 unit drag stops at 600.
    EXPECT_FLOAT_EQ(h.world().findByName("Rows")->rect.anchoredPosition.y, 600.0f);
    EXPECT_FLOAT_EQ(h.world().findByName("Heading")->rect.anchoredPosition.y, 0.0f);
}

}  // namespace
}  // namespace wordsky

namespace wordsky {
namespace {

TEST(Dropdown, AClickOnTheOpenListPicksTheRowAndAClickElsewhereClosesIt) {
    harness::TempDir dir;
    // Behind's top edge meets Language's bottom edge, so the three rows of the open list, 300
    // units in all, lie over Behind. A click that fell through the list would therefore be
    // counted.
    dir.write("Scenes/D.xml", R"(<scene><node name="Canvas"><Canvas/>
  <node name="Language" pos="0,400" size="600,100"><Image/><Dropdown options="English|Türkçe|Deutsch"/></node>
  <node name="Behind" pos="0,150" size="1000,400"><Image/><Button/></node>
</node></scene>)");
    harness::HarnessOptions o;
    o.realResources = false;
    o.extraRoots = {dir.path()};
    o.setup = [](World& w) { w.scenes().add("D", "Scenes/D", nullptr); };
    harness::SceneHarness h(o);
    h.loadScene("D");
    auto& dropdown = *h.world().findByName("Language")->getComponent<Dropdown>();
    int clicksBehind = 0;
    h.world().findByName("Behind")->getComponent<Button>()->onClick().addListener(
        [&] { ++clicksBehind; });
    const Rect r = ui::screenRect(*h.world().findByName("Language"));
    h.tap("Canvas/Language");
    ASSERT_TRUE(dropdown.expanded());
    h.actions().tapScreen({r.center().x, r.y - 1.5f * r.height});  // the second row, over "Behind"
    // Values count from 0, so the second option, "Türkçe", is 1.
    EXPECT_EQ(dropdown.value(), 1);
    EXPECT_FALSE(dropdown.expanded());
    EXPECT_EQ(clicksBehind, 0);
    h.tap("Canvas/Language");
    // Five row heights down is past the end of a list of three rows, so the list closes and keeps
    // the value picked before.
    h.actions().tapScreen({r.center().x, r.y - 5.0f * r.height});
    EXPECT_FALSE(dropdown.expanded());
    EXPECT_EQ(dropdown.value(), 1);
}

TEST(Dropdown, AListWithNoRoomBelowOpensAboveItsControlWhereItIsDrawnAndClicked) {
    harness::TempDir dir;
    // Eleven rows of 100 units do not fit under a control 300 units above the bottom edge.
    dir.write("Scenes/D.xml", R"(<scene><node name="Canvas"><Canvas/>
  <node name="Language" anchor="0.5,0" pivot="0.5,0" pos="0,300" size="600,100"><Image/>
    <Dropdown options="a|b|c|d|e|f|g|h|i|j|k"/></node>
</node></scene>)");
    harness::HarnessOptions o;
    o.realResources = false;
    o.extraRoots = {dir.path()};
    o.setup = [](World& w) { w.scenes().add("D", "Scenes/D", nullptr); };
    harness::SceneHarness h(o);
    h.loadScene("D");
    auto& dropdown = *h.world().findByName("Language")->getComponent<Dropdown>();
    const Rect r = ui::screenRect(*h.world().findByName("Language"));
    // The rectangle is available while the list is still closed, so the tap can be planned before
    // the control is opened.
    const Rect list = dropdown.openListRect();
    // A rectangle's y is its bottom edge, so a list that opens upwards starts where the control
    // ends.
    EXPECT_FLOAT_EQ(list.y, r.y + r.height) << "it starts at the control's top edge";
    EXPECT_FLOAT_EQ(list.height, 11 * r.height);
    h.tap("Canvas/Language");
    // The first row is the top one: the tenth from the top lies 9.5 rows below the list's top.
    h.actions().tapScreen({r.center().x, list.y + list.height - 9.5f * r.height});
    // The list opens upwards but still reads from the top down: the tenth option, "j", has index
    // 9.
    EXPECT_EQ(dropdown.value(), 9);
    // A script picks a row by the text it shows, as a player reads it.
    h.tap("Canvas/Language");
    EXPECT_EQ(h.actions().tapText("c"), "");
    EXPECT_EQ(dropdown.value(), 2);
    // The pick has closed the list and "z" is not among the options, so there is no such text to
    // tap.
    EXPECT_NE(h.actions().tapText("z"), "");

    // With room below, it hangs below as before.
    h.world().findByName("Language")->rect.anchoredPosition = {0, 1500};
    h.step();
    const Rect high = ui::screenRect(*h.world().findByName("Language"));
    // The control's bottom edge is now at 1500, and eleven rows of 100 reach down to 400, still
    // above the screen's edge. From 300 they would have ended at -800.
    EXPECT_FLOAT_EQ(dropdown.openListRect().y, high.y - 11 * high.height);
}

}  // namespace
}  // namespace wordsky

namespace wordsky {
namespace {

TEST(Slider, AShownValueTakesNoTapOrDragAndTheButtonUnderItGetsTheTap) {
    harness::TempDir dir;
    // Progress lies inside Tile, so the same point belongs to both the slider and the button under
    // it. Volume sits apart from them and is left interactable.
    dir.write("Scenes/S.xml", R"(<scene><node name="Canvas"><Canvas/>
  <node name="Tile" size="800,400"><Image/><Button/>
    <node name="Progress" size="600,60"><Slider value="0.25" interactable="false"/></node>
  </node>
  <node name="Volume" pos="0,-500" size="600,60"><Slider value="0.25"/></node>
</node></scene>)");
    harness::HarnessOptions o;
    o.realResources = false;
    o.extraRoots = {dir.path()};
    o.setup = [](World& w) { w.scenes().add("S", "Scenes/S", nullptr); };
    harness::SceneHarness h(o);
    h.loadScene("S");
    int tileClicks = 0;
    h.world().findByName("Tile")->getComponent<Button>()->onClick().addListener(
        [&] { ++tileClicks; });
    auto& progress = *h.world().findByName("Progress")->getComponent<Slider>();
    auto& volume = *h.world().findByName("Volume")->getComponent<Slider>();
    // Taps at 90 percent of the width, then drags from there to 10 percent. The clicks are read
    // between the two steps, so the result speaks for the tap alone, whatever the drag adds.
    auto tapAndDrag = [&](const char* name) {
        const Rect r = ui::screenRect(*h.world().findByName(name));
        h.actions().tapScreen({r.x + 0.9f * r.width, r.center().y});
        const int clicksAfterTap = tileClicks;
        h.drag({r.x + 0.9f * r.width, r.center().y}, {r.x + 0.1f * r.width, r.center().y});
        return clicksAfterTap;
    };
    EXPECT_EQ(tapAndDrag("Progress"), 1) << "the tap on the progress bar reaches its tile";
    EXPECT_FLOAT_EQ(progress.value(), 0.25f);
    tapAndDrag("Volume");
    // Checked only for having changed, so the test does not depend on exactly how a position along
    // the bar maps to a value.
    EXPECT_NE(volume.value(), 0.25f) << "a slider the player moves still moves";
}

}  // namespace
}  // namespace wordsky
