// What every screen controller relies on: services by type, required template elements,
// typed operation arguments, lifetime tokens, registries that refuse a second claim on a
// name, and prefab instances changed from the outside.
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

// Offers itself as a service on waking and withdraws on being destroyed. A component that skipped
// the second step would leave the registry with a pointer to a dead object.
struct Scoreboard : Component {
    static constexpr const char* kServiceName = "Scoreboard";
    std::string typeName() const override { return "Scoreboard"; }
    void awake() override { world().services().provide(*this); }
    void onDestroy() override { world().services().withdraw(*this); }
};

/// Drives a screen with a required title, an optional badge and an emoji operation.
struct DuelScreen : Controller {
    Text* title = nullptr;
    Node* badge = nullptr;
    // Belongs to the test fixture, not to the screen. It has to be set before the sendEmoji
    // operation runs, which the scene factory in loadDuel does.
    std::vector<int>* emojis = nullptr;
    std::string typeName() const override { return "DuelScreen"; }
    void registerOperations(OperationTable& table) override {
        // The int parameter of the handler is what makes the table demand a whole number in the
        // template. The handler below takes nothing, so its binding may carry no argument.
        table.add("sendEmoji", [this](int index) { emojis->push_back(index); });
        table.add("pauseButton", [] {});
    }
    void bindNodes(const NodeBinder& nodes) override {
        // A required element that is missing, or lacks the asked component, fails the load, so
        // title can be used without a null check afterwards. An optional one is simply null, and
        // badge has to be tested before use.
        title = &nodes.require<Text>("wordText");
        badge = nodes.optional("Badge");
    }
};

struct ToolkitTest : ::testing::Test {
    TempDir dir;
    std::vector<int> emojis;
    std::unique_ptr<SceneHarness> h;

    void SetUp() override {
        dir.write("Scenes/Menu.xml", "<scene><node name=\"Canvas\"><Canvas/></node></scene>");
        HarnessOptions o;
        o.realResources = false;
        o.extraRoots = {dir.path()};
        o.setup = [this](World& w) { w.scenes().add("Menu", "Scenes/Menu", {}); };
        h = std::make_unique<SceneHarness>(o);
        h->loadScene("Menu");
    }
    /// Registers a new duel scene `name` (templates are cached by path, so each variant of
    /// the template gets a scene of its own) and loads it.
    void loadDuel(const std::string& name, const std::string& body) {
        // The template is written before the scene is registered and loaded. The name must be new
        // at each call, because the registry refuses to add the same scene name twice.
        dir.write("Scenes/" + name + ".xml",
                  "<scene><node name=\"Canvas\"><Canvas/>" + body + "</node></scene>");
        h->world().scenes().add(name, "Scenes/" + name, [this] {
            auto c = std::make_unique<DuelScreen>();
            c->emojis = &emojis;
            return c;
        });
        // Goes back to the menu first. If the new scene then fails to load, the current scene is
        // still "Menu", which is how the tests recognise a refused screen.
        h->loadScene("Menu");
        h->loadScene(name);
    }
};

TEST_F(ToolkitTest, AServiceIsFoundByTypeWhileItLivesAndItsAbsenceIsNamed) {
    Node& node = h->world().persistentRoot().addChild("Board");
    auto& board = node.addComponent<Scoreboard>();
    EXPECT_EQ(&h->world().services().get<Scoreboard>(), &board);
    node.destroy();
    // The step gives the world a frame to finish the destruction before the registry is asked
    // again.
    h->step();
    EXPECT_EQ(h->world().services().find<Scoreboard>(), nullptr);
    try {
        // The two lookups differ on a missing service: find returns null, while get throws an
        // error that carries the service's name.
        h->world().services().get<Scoreboard>();
        FAIL() << "a missing service must throw";
    } catch (const MissingService& e) {
        EXPECT_NE(std::string(e.what()).find("Scoreboard"), std::string::npos) << e.what();
    }
}

TEST_F(ToolkitTest, AMissingRequiredElementFailsTheLoadNamingTemplateAndElement) {
    // The first body has no node called wordText; the second has one, but with an Image instead of
    // a Text. The two messages differ, so the author of a template can see which of the mistakes
    // was made.
    struct Case {
        const char* body;
        const char* error;
    } cases[] = {
        {"<node name=\"Title\"><Text/></node>",
         "Scenes/Duel1.xml: DuelScreen needs the element \"wordText\", which is missing"},
        {"<node name=\"wordText\"><Image/></node>",
         "Scenes/Duel2.xml: DuelScreen needs the element \"wordText\", which has no Text "
         "component"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter produces the names Duel1 and Duel2, which also appear in the expected
        // messages. Changing the order of the cases means changing those texts too.
        loadDuel("Duel" + std::to_string(++n), c.body);
        EXPECT_EQ(h->world().currentSceneName(), "Menu") << "the broken screen must not open";
        EXPECT_NE(h->world().sceneLoadError().find(c.error), std::string::npos)
            << h->world().sceneLoadError();
    }
}

TEST_F(ToolkitTest, RequiredElementsAreBoundBeforeTheScreenWakesHiddenOnesIncluded) {
    // The required text sits inside an inactive panel, so the search must reach hidden nodes.
    // There is no Badge, which must not stop the load.
    loadDuel(
        "Duel",
        "<node name=\"Panel\" active=\"false\"><node name=\"wordText\"><Text "
        "text=\"elma\"/></node></node>"
        "<node name=\"Emoji\" size=\"100,100\"><Image/><Button onClick=\"sendEmoji:3\"/></node>");
    ASSERT_EQ(h->world().currentSceneName(), "Duel");
    auto* screen = dynamic_cast<DuelScreen*>(h->world().sceneController());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->title, nullptr);
    EXPECT_EQ(screen->title->text(), "elma");
    EXPECT_EQ(screen->badge, nullptr);
    h->tap("Canvas/Emoji");
    // The "3" written in the template arrives at the handler as the number 3, once for one tap.
    EXPECT_EQ(emojis, std::vector<int>{3});
}

TEST_F(ToolkitTest, OperationArgumentsAreCheckedAgainstTheirTypeWhenTheTemplateLoads) {
    struct Case {
        const char* binding;
        const char* error;  // "" when the binding is fine
    } cases[] = {
        {"sendEmoji:3", ""},
        {"sendEmoji:-1", ""},
        {"sendEmoji:three", "needs an integer argument, not \"three\""},
        {"sendEmoji:", "needs an integer argument"},
        {"sendEmoji:99999999999", "needs an integer argument"},
        {"pauseButton", ""},
        {"pauseButton:1", "takes no argument"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string scene = "Binding" + std::to_string(++n);
        // The body includes a proper wordText, so a refused load can only come from the button's
        // binding.
        loadDuel(scene, std::string("<node name=\"wordText\"><Text/></node><node "
                                    "name=\"B\"><Button onClick=\"") +
                            c.binding + "\"/></node>");
        if (!*c.error) {
            EXPECT_EQ(h->world().currentSceneName(), scene) << c.binding;
            continue;
        }
        // A bad binding is found while the template loads, so the screen never opens; nobody has
        // to press the button to notice it.
        EXPECT_EQ(h->world().currentSceneName(), "Menu") << c.binding;
        EXPECT_NE(h->world().sceneLoadError().find(c.error), std::string::npos)
            << h->world().sceneLoadError();
    }
}

// Scoreboard is used here simply as a component with a lifetime; its service plays no part.
TEST_F(ToolkitTest, AGuardedCallbackDoesNothingOnceItsComponentIsDestroyed) {
    Node& node = h->world().sceneRoot().addChild("Owner");
    auto& owner = node.addComponent<Scoreboard>();
    int calls = 0;
    // The wrapped callback can be kept and called after its owner is gone. The call with 2 counts,
    // the later call with 5 does nothing, and the sum stays 2.
    auto callback = owner.guarded([&calls](int n) { calls += n; });
    // The token is taken while the owner lives and does not keep it alive, so it can be asked
    // later whether the owner has gone.
    const auto token = owner.lifetime();
    callback(2);
    EXPECT_EQ(calls, 2);
    node.destroy();
    h->step();
    EXPECT_TRUE(token.expired());
    callback(5);
    EXPECT_EQ(calls, 2);
}

TEST_F(ToolkitTest, RegistriesRefuseASecondClaimOnANameAndReplaceOnlyWhenAsked) {
    ComponentRegistry components;
    components.add<Scoreboard>("Scoreboard");
    EXPECT_THROW(components.add<Scoreboard>("Scoreboard"), std::logic_error);

    SceneRegistry scenes;
    scenes.add("Menu", "Scenes/Menu", {});
    EXPECT_THROW(scenes.add("Menu", "Scenes/Other", {}), std::logic_error);
    // Replacing needs an existing entry, just as adding needs a free name. A misspelt name
    // therefore throws in both directions instead of quietly making a second scene.
    EXPECT_THROW(scenes.replace("Game", "Scenes/Game", {}), std::logic_error);
    scenes.replace("Menu", "Scenes/Other", {});
    EXPECT_EQ(scenes.find("Menu")->templatePath, "Scenes/Other");
}

// Builds two instances of one prefab and changes only the first. In an override, the path "."
// stands for the instance's own top node and other paths are looked up below it.
TEST_F(ToolkitTest, AnInstanceChangesNodesInsideItsPrefabByPath) {
    dir.write("Prefabs/Flag.xml", R"(<prefab>
  <node name="Flag" anchor="0,1" size="210,150"><Image preserveAspect="true"/><Button/>
    <node name="Label"><Text text="?" fontSize="30"/></node>
  </node>
</prefab>)");
    // The operations are needed while building, because the button's binding is checked against
    // this table at that time.
    OperationTable ops;
    std::vector<int> chosen;
    ops.add("changeTargetLanguage", [&](int language) { chosen.push_back(language); });
    auto nodes =
        h->world().templates().buildFromText("Scenes/Flags.xml", R"(<scene><node name="Flags">
  <instance prefab="Flag" name="TurkishFlag" pos="-115,250">
    <override path="."><Image sprite="Images/Flags/Turkish"/><Button onClick="changeTargetLanguage:1"/></override>
    <override path="Label" active="false"><Text text="TR"/></override>
  </instance>
  <instance prefab="Flag" name="EnglishFlag"/>
</node></scene>)",
                                             &ops);
    Node& flags = *nodes[0];
    Node* turkish = flags.find("TurkishFlag");
    ASSERT_NE(turkish, nullptr);
    EXPECT_EQ(turkish->getComponent<Image>()->sprite(), "Images/Flags/Turkish");
    // The prefab's anchor "0,1" must survive, since the instance gave a position and no anchor.
    // Position and anchor are thus taken over separately.
    EXPECT_EQ(turkish->rect.anchorMin, (Vec2{0, 1})) << "moving an instance keeps its anchors";
    EXPECT_EQ(turkish->rect.anchoredPosition, (Vec2{-115, 250}));
    EXPECT_EQ(turkish->getComponent<Button>()->operation().argument, "1");
    EXPECT_FALSE(turkish->find("Label")->activeSelf());
    EXPECT_EQ(turkish->find("Label")->getComponent<Text>()->text(), "TR");
    // The override named just the text, so the font size of 30 still comes from the prefab. An
    // override changes the attributes it lists and leaves the others alone.
    EXPECT_EQ(turkish->find("Label")->getComponent<Text>()->fontSize(), 30);
    // The prefab itself is unchanged for the next instance.
    Node* english = flags.find("EnglishFlag");
    // The second instance has no overrides and shows the prefab's own values. A change that leaked
    // into the stored prefab would appear here as "TR" or as a hidden label.
    EXPECT_EQ(english->find("Label")->getComponent<Text>()->text(), "?");
    EXPECT_TRUE(english->find("Label")->activeSelf());

    // Four mistakes that must be reported and not ignored: a path without a node, a component the
    // node does not have (Label holds a Text, not an Image), a missing path and an unknown
    // attribute.
    struct Case {
        const char* override;
        const char* error;
    } bad[] = {
        {R"(<override path="Nope" active="false"/>)",
         "path \"Nope\" names no node of prefab \"Flag\""},
        {R"(<override path="Label"><Image color="#FFF"/></override>)", "has no <Image> to change"},
        {R"(<override active="false"/>)", "<override> needs a path attribute"},
        {R"(<override path="Label" colour="red"/>)", "unknown attribute \"colour\""},
    };
    for (const auto& c : bad) {
        try {
            h->world().templates().buildFromText("Scenes/Bad.xml",
                                                 std::string("<scene><instance prefab=\"Flag\">") +
                                                     c.override + "</instance></scene>",
                                                 &ops);
            // Reached only when the bad override was accepted. ADD_FAILURE records this without
            // leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.override << " was accepted";
        } catch (const TemplateError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace wordsky
