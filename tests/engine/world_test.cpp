/*
 * Checks how the world switches scenes, destroys nodes, keeps persistent objects and finds nodes
 * by name, tag or path. Two scenes, A and B, get a controller whose "go" operation loads the other
 * one, and probes attached to nodes write to the same log as the controllers. Scene switches and
 * destruction are only requested at first and happen later in the frame, so a test must step the
 * harness, or use a helper that does, before it checks the outcome.
 */
#include "engine/world.h"

#include <gtest/gtest.h>

#include "engine/controller.h"
#include "engine/node.h"
#include "harness/scene_harness.h"

namespace wordsky {
namespace {

using harness::HarnessOptions;
using harness::SceneHarness;
using harness::TempDir;

// Records lifecycle calls into a shared log so tests can check their order.
struct Probe : Component {
    // The log must outlive the probe, because onDestroy still writes to it.
    Probe(std::vector<std::string>* e, std::string l) : events(e), label(std::move(l)) {}
    std::vector<std::string>* events;
    std::string label;
    std::string typeName() const override { return "Probe"; }
    void awake() override { events->push_back(label + ".awake"); }
    void start() override { events->push_back(label + ".start"); }
    void onDestroy() override { events->push_back(label + ".destroy"); }
};

struct SwitchingController : Controller {
    std::vector<std::string>* events = nullptr;
    std::string target;
    std::string typeName() const override { return "SwitchingController"; }
    void registerOperations(OperationTable& table) override {
        table.add("go", [this] {
            world().loadScene(target);
            // The handler goes on after asking for the switch: its scene must still be alive.
            events->push_back("handler still runs in " + world().currentSceneName());
            // Panel exists in scene A but not in B, so if the switch took effect at once this
            // lookup would give null and the call would crash.
            world().findByName("Panel")->setActive(false);
        });
    }
    // The node that carries the controller is named after its scene, which gives entries such as
    // "A.controllerDestroy".
    void onDestroy() override { events->push_back(node().name() + ".controllerDestroy"); }
};

struct WorldTest : ::testing::Test {
    TempDir dir;
    std::vector<std::string> events;
    // Declared last so that it is destroyed first: components torn down with the world still write
    // to events.
    std::unique_ptr<SceneHarness> h;

    void SetUp() override {
        dir.write("Scenes/A.xml", R"(<scene>
  <node name="Canvas"><Canvas/>
    <node name="Panel" tag="panel"><Image/>
      <node name="Go" size="200,100"><Image/><Button onClick="go"/></node>
    </node>
  </node>
</scene>)");
        dir.write("Scenes/B.xml",
                  R"(<scene><node name="Canvas"><Canvas/><node name="Other"/></node></scene>)");
        HarnessOptions options;
        options.realResources = false;
        options.extraRoots = {dir.path()};
        options.setup = [this](World& w) {
            for (auto [name, target] : {std::pair{"A", "B"}, std::pair{"B", "A"}}) {
                // The factory is called after the loop has ended, so it keeps its own copy of the
                // target name.
                w.scenes().add(name, std::string("Scenes/") + name,
                               [this, target = std::string(target)] {
                                   auto c = std::make_unique<SwitchingController>();
                                   c->events = &events;
                                   c->target = target;
                                   return c;
                               });
            }
        };
        h = std::make_unique<SceneHarness>(options);
    }

    Probe& addProbe(Node& node, const std::string& label) {
        // The probe logs its awake during this call, while its start waits for a frame.
        return node.addComponent<Probe>(&events, label);
    }
};

TEST_F(WorldTest, HandlerThatSwitchesScenesFinishesAndTheLeavingSceneIsDestroyed) {
    h->loadScene("A");
    ASSERT_EQ(h->world().currentSceneName(), "A");
    Node& service = h->world().persistentRoot().addChild("SocketIO");
    addProbe(service, "service");
    addProbe(*h->world().findByName("Panel"), "panel");

    h->tap("Canvas/Panel/Go");

    EXPECT_EQ(h->world().currentSceneName(), "B");
    // Both awakes come before either start, because the probes are added before the tap runs a
    // frame. The handler's entry precedes the teardown, in which the controller goes before the
    // panel. There is no "service.destroy", as that node hangs under the persistent root.
    const std::vector<std::string> expected{
        "service.awake",           "panel.awake",         "service.start", "panel.start",
        "handler still runs in A", "A.controllerDestroy", "panel.destroy"};
    EXPECT_EQ(events, expected);
    EXPECT_NE(h->world().findByName("SocketIO"), nullptr);
    EXPECT_EQ(h->world().findByName("Panel"), nullptr);
    EXPECT_NE(h->world().findByName("Other"), nullptr);
}

TEST_F(WorldTest, PersistentObjectsSurviveAndLookupSpansBothRoots) {
    h->loadScene("A");
    Node& hub = h->world().sceneRoot().addChild("Language");
    hub.setTag("Language");
    // The node was created in the scene, so without this call it would go away with scene A.
    h->world().markPersistent(hub);
    h->loadScene("B");
    // Comparing addresses shows that the same node lives on and was not rebuilt.
    EXPECT_EQ(h->world().findByTag("Language"), &hub);
    EXPECT_EQ(h->world().findByName("Language"), &hub);
    EXPECT_NE(h->world().findByName("Other"), nullptr);
    hub.setActive(false);
    EXPECT_EQ(h->world().findByTag("Language"), nullptr) << "lookup sees active objects only";
}

TEST_F(WorldTest, SceneSwitchWaitsForTheEndOfTheFrameAndABrokenSceneKeepsTheOldOne) {
    h->loadScene("A");
    // This asks the world itself, which only notes the request; the harness's loadScene, used
    // above, also completes the switch.
    h->world().loadScene("B");
    EXPECT_EQ(h->world().currentSceneName(), "A");
    EXPECT_TRUE(h->world().sceneSwitchPending());
    h->step();
    EXPECT_EQ(h->world().currentSceneName(), "B");

    dir.write("Scenes/Broken.xml", "<scene><node name=\"X\"></scene>");
    h->world().scenes().add("Broken", "Scenes/Broken", nullptr);
    // The node X is never closed, so the template cannot be built. The old scene may be given up
    // only once the new one exists.
    h->loadScene("Broken");
    EXPECT_EQ(h->world().currentSceneName(), "B");
    EXPECT_NE(h->world().findByName("Other"), nullptr);
}

TEST_F(WorldTest, DestroyIsDeferredAndRunsOnDestroyForTheWholeSubtree) {
    h->loadScene("B");
    Node& parent = h->world().findByName("Other")->addChild("Parent");
    Node& child = parent.addChild("Child");
    addProbe(parent, "parent");
    addProbe(child, "child");
    parent.destroy();
    child.destroy();  // inside a subtree already going away
    // The latest entry is still an awake, so neither destroy call has run onDestroy yet.
    EXPECT_EQ(events.back(), "child.awake");
    h->step();
    // The child was marked twice, by itself and through its parent, but must be told only once.
    EXPECT_EQ(std::count(events.begin(), events.end(), "child.destroy"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "parent.destroy"), 1);
    EXPECT_EQ(h->world().findByName("Parent"), nullptr);
}

TEST_F(WorldTest, PathsWithWildcards) {
    h->loadScene("A");
    // Go lies at Canvas/Panel/Go. A single star stands for one level, here Panel, while a double
    // star can span several, here Canvas and Panel; a plain path skips none.
    EXPECT_EQ(h->world().findPath("Canvas/*/Go"), h->world().findByName("Go"));
    EXPECT_EQ(h->world().findPath("**/Go"), h->world().findByName("Go"));
    EXPECT_EQ(h->world().findPath("Canvas/**/Go"), h->world().findByName("Go"));
    EXPECT_EQ(h->world().findPath("Canvas/Go"), nullptr);
    EXPECT_EQ(h->world().findPath("*/Missing"), nullptr);
}

}  // namespace
}  // namespace wordsky
