/*
 * Feeds small XML scenes and prefabs to the template builder and checks the node tree or the error
 * text that comes back. A fixture starts a scene harness without the real resources and supplies a
 * table of two operations that onClick attributes are matched against. Scene text is passed in as
 * a string, while prefabs are first written to a temporary folder so that they can be looked up by
 * name.
 */
#include <gtest/gtest.h>

#include "engine/controller.h"
#include "engine/node.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "harness/scene_harness.h"

namespace wordsky {
namespace {

using harness::HarnessOptions;
using harness::SceneHarness;
using harness::TempDir;

struct TemplateTest : ::testing::Test {
    TempDir dir;
    OperationTable ops;
    std::unique_ptr<SceneHarness> h;
    void SetUp() override {
        HarnessOptions o;
        o.realResources = false;
        o.extraRoots = {dir.path()};
        h = std::make_unique<SceneHarness>(o);
        ops.add("pauseButton", [] {});
        ops.add("sendEmoji", [](const std::string&) {});
    }
    std::string errorOf(const std::string& xml) {
        try {
            // The path is only the label used in messages: the XML comes from the string, and no
            // file of that name is written.
            h->world().templates().buildFromText("Scenes/Test.xml", xml, &ops);
        } catch (const TemplateError& e) {
            return e.what();
        }
        // An empty string means the template was built without a TemplateError.
        return "";
    }
};

TEST_F(TemplateTest, BadTemplatesNameTheFileTheLineAndTheReason) {
    struct Case {
        const char* xml;
        const char* expected;
    } cases[] = {
        {"<scene>\n<node name=\"A\">\n<Button onClick=\"resumeButton\"/>\n</node>\n</scene>",
         "Scenes/Test.xml:3: unknown operation \"resumeButton\""},
        {"<scene>\n<node name=\"A\">\n</scene>", "Scenes/Test.xml:3: malformed XML"},
        {"<scene>\n<node name=\"A\">\n<Sparkle/>\n</node></scene>",
         "Scenes/Test.xml:3: unknown component <Sparkle>"},
        {"<scene>\n<node name=\"A\" sise=\"10,10\"/>\n</scene>",
         "Scenes/Test.xml:2: unknown attribute \"sise\""},
        {"<scene>\n\n<node name=\"A\"><Text fontSize=\"big\"/></node></scene>",
         "Scenes/Test.xml:3: attribute fontSize=\"big\" is not a number"},
        {"<scene><node><instance prefab=\"Nope\"/></node></scene>",
         "Prefabs/Nope.xml: template not found"},
    };
    for (const auto& c : cases) {
        const std::string error = errorOf(c.xml);
        // A template that builds by mistake yields an empty string, which contains none of the
        // expected texts, so that fails here too.
        EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
    }
}

TEST_F(TemplateTest, BuildsNodesComponentsBindingsAndPrefabs) {
    dir.write(
        "Prefabs/Card.xml",
        R"(<prefab><node name="Card" size="300,400"><Image color="#FFCE00"/><node name="Label"><Text text="hi"/></node></node></prefab>)");
    auto nodes = h->world().templates().buildFromText("Scenes/Test.xml", R"(<scene>
  <node name="Canvas"><Canvas sortOrder="2"/>
    <node name="Pause" anchor="1,1" pivot="1,1" pos="-20,-20" size="120,120">
      <Image sprite="Images/Icons/pause"/><Button onClick="sendEmoji:3"/>
    </node>
    <instance prefab="Card" name="InfoCard" active="false"/>
  </node>
</scene>)",
                                                      &ops);
    ASSERT_EQ(nodes.size(), 1u);
    Node& canvas = *nodes[0];
    Node* pause = canvas.find("Pause");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->getComponent<Button>()->operation().name, "sendEmoji");
    EXPECT_EQ(pause->getComponent<Button>()->operation().argument, "3");
    EXPECT_EQ(pause->getComponent<Image>()->sprite(), "Images/Icons/pause");
    // The anchor 1,1 is the corner (1080, 1920), and the offset of -20 puts the pivot at (1060,
    // 1900). As the pivot is the node's own upper right corner, its origin is 120 less on both
    // axes: (940, 1780).
    Rect r = pause->rect.resolve({0, 0, 1080, 1920});
    EXPECT_EQ(r, (Rect{940, 1780, 120, 120}));
    Node* card = canvas.find("InfoCard");
    ASSERT_NE(card, nullptr);
    // The name and active attributes of the instance element replace those of the prefab's root,
    // which is why the lookup asks for InfoCard and not Card.
    EXPECT_FALSE(card->activeSelf());
    EXPECT_EQ(card->find("Label")->getComponent<Text>()->text(), "hi");
    EXPECT_EQ(card->getComponent<Image>()->color(), (Color{1.0f, 206 / 255.0f, 0.0f, 1.0f}));
}

TEST_F(TemplateTest, InstantiateLogsAndReturnsNullForABrokenPrefab) {
    dir.write("Prefabs/Broken.xml", "<prefab><node name=\"A\"><Nope/></node></prefab>");
    // Failure comes back as a null pointer, not as a TemplateError, both for a prefab that cannot
    // be built and for one that has no file.
    EXPECT_EQ(h->world().instantiate("Broken", h->world().persistentRoot()), nullptr);
    EXPECT_EQ(h->world().instantiate("Missing", h->world().persistentRoot()), nullptr);
    dir.write("Prefabs/Fine.xml", "<prefab><node name=\"Fine\"><Image/></node></prefab>");
    Node* fine = h->world().instantiate("Fine", h->world().persistentRoot());
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->parent(), &h->world().persistentRoot());
}

}  // namespace
}  // namespace wordsky
