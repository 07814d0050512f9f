/*
 * Runs small text scripts against a live scene and checks their results. The runner takes one step
 * a line, plays it as a player's input or a check on the world, and stops at quit or at the first
 * failure, reporting the line and reason. Steps it does not know go to the current scene's
 * controller, which may carry them out, fail them or decline them. The fixture writes the scenes
 * to a temporary folder and starts in Login.
 */
#include "engine/automation/script_runner.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/controller.h"
#include "engine/input.h"
#include "engine/ui/controls.h"
#include "engine/world.h"
#include "harness/scene_harness.h"

namespace wordsky {
namespace {

using harness::HarnessOptions;
using harness::SceneHarness;
using harness::TempDir;

// Stands in for a real screen: it offers the operation the OK button calls, records the keys it
// sees and adds one script step. The recorded keys let a test check that input arrived, and in
// which order.
struct Login : Controller {
    std::string typeName() const override { return "Login"; }
    void registerOperations(OperationTable& t) override {
        // The scene changes one second after the tap, so scripts have to wait for it; "wait-scene
        // Next 2" leaves a second to spare.
        t.add("done", [this] { invoke([this] { world().loadScene("Next"); }, 1.0); });
    }
    void update() override {
        for (Key key : {Key::Escape, Key::Space, Key::Digit2})
            if (world().input().keyPressedThisFrame(key)) keys.push_back(key);
    }
    /// A step of this screen: "greet NAME" types a greeting, "greet" alone fails.
    std::optional<std::string> runScriptStep(const std::string& command, const std::string& args,
                                             PlayerActions& actions) override {
        // Returning no value means the command is not this screen's, and the runner then reports
        // an unknown step. A text such as the one below becomes the failure message.
        if (command != "greet") return std::nullopt;
        if (args.empty()) return "greet needs a name";
        // The greeting goes through the same typing action as a script's own type step, so the
        // field's limit of 8 applies. "hi Ada" has 6 characters and fits.
        return actions.type("Canvas/Name", "hi " + args);
    }
    std::vector<Key> keys;
};

// Every test gets fresh files and a fresh world. The harness is built last because its setup loads
// Login from the files written before it, and it is destroyed before the folder.
struct ScriptTest : ::testing::Test {
    TempDir dir;
    std::unique_ptr<SceneHarness> h;
    void SetUp() override {
        dir.write("Scenes/Login.xml", R"(<scene><node name="Canvas"><Canvas/>
  <node name="Name" pos="0,300" size="600,120"><Image/><InputField characterLimit="8"/></node>
  <node name="Ok" size="300,150"><Image/><Button onClick="done"/><node name="L"><Text text="OK"/></node></node>
  <node name="Hello"><RichText text="Hello &lt;color=#FFCE00&gt;player&lt;/color&gt;"/></node>
</node></scene>)");
        dir.write("Scenes/Next.xml", "<scene><node name=\"Canvas\"><Canvas/></node></scene>");
        // A faded-out copy of the button lies above the visible one, as a closed step does.
        dir.write("Scenes/Faded.xml", R"(<scene><node name="Canvas"><Canvas/>
  <node name="Ok" size="300,150"><Image/><Button onClick="done"/><node name="L"><Text text="OK"/></node></node>
</node><node name="Over"><Canvas sortOrder="5"/>
  <node name="Ok" size="300,150" alpha="0"><Image/><Button onClick="done"/><node name="L"><Text text="OK"/></node></node>
</node></scene>)");
        HarnessOptions o;
        o.realResources = false;
        o.extraRoots = {dir.path()};
        o.setup = [](World& w) {
            // Controllers are registered as factories, so loading a scene makes a new Login with
            // an empty key list. Next is given none.
            w.scenes().add("Login", "Scenes/Login", [] { return std::make_unique<Login>(); });
            w.scenes().add("Next", "Scenes/Next", nullptr);
            w.scenes().add("Faded", "Scenes/Faded", [] { return std::make_unique<Login>(); });
            w.loadScene("Login");
        };
        h = std::make_unique<SceneHarness>(o);
    }
};

TEST_F(ScriptTest, APlayerFlowRunsToTheEndAndDumpsTheWorld) {
    h->world().prefs().setInt("privacyPolicy", 1);
    const auto dumpFile = dir.path() / "dump.json";
    // The expected text "Hello player" is matched without the colour tags in the scene. The tap
    // starts the one-second delay, and the wait lets it pass before the dump. The last step would
    // fail, so a good result also shows that quit ended the run.
    const auto result = h->runScript(
        "# comments and blank lines are skipped\n\n"
        "advance 0.1\n"
        "expect-text Hello player\n"
        "type Canvas/Name Çağlar the great\n"
        "tap-text OK\n"
        "wait-scene Next 2\n"
        "dump " +
        dumpFile.string() +
        "\n"
        "quit\n"
        "tap Never/Reached\n");
    ASSERT_TRUE(result.ok) << "line " << result.line << ": " << result.message;
    EXPECT_TRUE(result.quit);
    // The dump is read back from disk and must show the scene reached by the tap and the setting
    // made before the script ran.
    std::ifstream in(dumpFile);
    const auto dump = nlohmann::json::parse(in);
    EXPECT_EQ(dump["scene"], "Next");
    EXPECT_EQ(dump["prefs"]["privacyPolicy"], 1);
}

TEST_F(ScriptTest, AFailingStepStopsTheRunWithItsLineAndReason) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    } cases[] = {
        {"advance 0.1\ntap Canvas/Missing\n", 2, "no active node at \"Canvas/Missing\""},
        {"expect-text Goodbye\n", 1, "no text on screen shows \"Goodbye\""},
        {"wait-scene Next 0.5\n", 1, "scene \"Next\" not reached within 0.5 s (now \"Login\")"},
        {"advance soon\n", 1, "advance needs a number of seconds"},
        {"jump\n", 1, "unknown step \"jump\""},
        {"type Canvas/Ok hi\n", 1, "\"Canvas/Ok\" is not an input field"},
        {"drag 10 20 30\n", 1, "drag needs FROM_X FROM_Y TO_X TO_Y"},
        {"key Tab\n", 1, "key needs a key name such as Escape, Space or 1"},
        {"greet\n", 1, "greet needs a name"},
    };
    // The cases share one world. None of them leaves Login, which the message of the wait-scene
    // case relies on.
    for (const auto& c : cases) {
        const auto r = h->runScript(c.script);
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_EQ(r.line, c.line) << c.script;
        EXPECT_EQ(r.message, c.message) << c.script;
    }
}

TEST_F(ScriptTest, ButtonsFoundByTextOrOperationAreTheOnesThePlayerSees) {
    for (const char* step : {"tap-text OK", "press done"}) {
        SCOPED_TRACE(step);
        // The scene is loaded anew for each step, because a successful pass ends in Next.
        h->loadScene("Faded");
        const auto r = h->runScript(std::string(step) + "\nwait-scene Next 2\n");
        EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.message;
    }
}

TEST_F(ScriptTest, KeysReachTheScreenAndTheScreenOffersStepsOfItsOwn) {
    h->step();  // the screen opens
    const auto r = h->runScript("key Escape\nkey Space\nkey 2\ngreet Ada\n");
    ASSERT_TRUE(r.ok) << "line " << r.line << ": " << r.message;
    auto* login = dynamic_cast<Login*>(h->world().sceneController());
    // The list must match exactly, so a key recorded twice or out of order fails as well. The
    // script's "2" stands for the digit key.
    EXPECT_EQ(login->keys, (std::vector<Key>{Key::Escape, Key::Space, Key::Digit2}));
    EXPECT_EQ(h->world().findByName("Name")->getComponent<InputField>()->text(), "hi Ada");
    // Loading another scene replaces the controller, so the login pointer is not used from here
    // on.
    h->loadScene("Next");
    EXPECT_EQ(h->runScript("greet Ada\n").message, "unknown step \"greet\"")
        << "a screen without controller offers none";
}

TEST_F(ScriptTest, TypedTextRespectsTheCharacterLimit) {
    h->step();
    // Eleven characters are typed and the first eight are kept.
    h->type("Canvas/Name", "abcdefghijk");
    EXPECT_EQ(h->world().findByName("Name")->getComponent<InputField>()->text(), "abcdefgh");
    // Typing adds to the text already there. The field is full, so the extra letter is dropped; if
    // typing replaced the text, the field would now read "z".
    h->type("Canvas/Name", "z");
    EXPECT_EQ(h->world().findByName("Name")->getComponent<InputField>()->text(), "abcdefgh");
}

}  // namespace
}  // namespace wordsky
