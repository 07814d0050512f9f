// The leagues panel with the legends, and the first-run tour: its stepping on a tour of three
// buttons, and on the main menu the pointed-at button drawn and tapped above the tour's cover.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/node_binder.h"
#include "engine/ui/ui_layout.h"
#include "menu/league.h"
#include "menu/tutorial.h"
#include "menu_test_support.h"

namespace wordsky {
namespace {

using nlohmann::json;

// Each inner pair starts with a string, so nlohmann reads the braces as an object and not as an
// array. The numbers go out as integers and the panel has to turn them into text.
json legend(const char* player, int lp, int wins, int losses, int draws) {
    return {{"galibiyet", wins}, {"maglubiyet", losses}, {"beraberlik", draws}, {"player", player},
            {"lp", lp},          {"character", "Panda"}};
}

struct LeaguePanel : test::MenuTest {
    /// The panel as a player opens it, from the tasks page.
    void openPanel() {
        // Needs an open main menu. The events are cleared after the page change but before the
        // button is tapped, so the tasks page's own requests are gone while the request made by
        // opening the panel is still recorded.
        h->press("selectPage:1");
        h->advance(0.8);
        h->server().clearEmitted();
        h->tap("**/TasksPage/leagueButton");
        h->advance(0.5);
    }
    League& league() { return *node("LeaguePanel").getComponent<League>(); }
    /// Which contents show and which tab buttons have no cover, by tab.
    std::string tabs() {
        // Builds one string to compare, with plus for an uncovered tab and minus for a covered
        // one, then the visible contents. Just opened, it reads "MyLeague- Leagues- Legends+
        // legendsContent ". The blank at the end belongs to it. Two tabs or two contents active at
        // once would show up here as well.
        std::string out;
        for (const char* tab : {"MyLeague", "Leagues", "Legends"}) {
            const bool covered =
                shown(at("LeaguePanel", std::string("Panel/Tabs/") + tab + "/Filtre"));
            out += std::string(tab) + (covered ? "-" : "+") + " ";
        }
        for (const char* content : {"myLeagueContent", "leaguesContent", "legendsContent"})
            out += shown(&node(content)) ? std::string(content) + " " : "";
        return out;
    }
};

TEST_F(LeaguePanel, OpeningTheLegendsTwiceAsksTwiceAndRebuildsTheList) {
    open();
    openPanel();
    // Opening the panel lands on the legends and asks for them without a tap on the tab.
    EXPECT_EQ(requests(), (std::vector<std::string>{"getTop100"}));
    EXPECT_EQ(tabs(), "MyLeague- Leagues- Legends+ legendsContent ");
    // The server's order stands, whatever the points say.
    const json top = json::array({legend("Second", 10, 1, 2, 3), legend("First", 900, 0, 0, 0)});
    h->push("takeTop100", json{{"top100", top}});
    // The tab is already the open one, yet tapping it asks again. Together with the opening this
    // makes the two requests counted below.
    h->tap("**/Panel/Tabs/Legends");
    h->push("takeTop100", json{{"top100", top}});
    EXPECT_EQ(h->server().countEmitted("getTop100"), 2);

    Node& list = node("legendsContainer");
    ASSERT_EQ(rows(list).size(), 2u) << "rebuilt, not doubled";
    // Rows are looked up only after the second answer, since the rebuild replaces them and a
    // pointer taken earlier would refer to a row that is gone. Row names count from 1 in the order
    // received, so Legend1 is "Second" with its 10 points, ahead of "First" with 900.
    Node* first = list.find("Legend1");
    EXPECT_EQ(textAt(first->find("OrderNo")), "1.");
    EXPECT_EQ(textAt(first->find("Nickname")), "Second");
    EXPECT_EQ(textAt(first->find("PGMBO/Win/Count")), "1");
    EXPECT_EQ(textAt(first->find("PGMBO/Lose/Count")), "2");
    EXPECT_EQ(textAt(first->find("PGMBO/Draw/Count")), "3");
    EXPECT_EQ(textAt(first->find("PGMBO/Point/Count")), "10");
    EXPECT_EQ(spriteAt(first->find("Character/Container/Mask/Image")), "Images/Karakterler/Panda");
    Node* second = list.find("Legend2");
    EXPECT_EQ(textAt(second->find("OrderNo")), "2.");
    // A count of zero must be written as "0", not left blank.
    for (const char* count : {"Win", "Lose", "Draw"})
        EXPECT_EQ(textAt(second->find(std::string("PGMBO/") + count + "/Count")), "0") << count;

    h->push("takeTop100", json{{"top100", json::array()}});
    EXPECT_TRUE(rows(list).empty()) << "an empty answer empties the list";
}

TEST_F(LeaguePanel, TheTabsSwitchByNameAndAnyOtherNameOpensMyLeague) {
    open();
    openPanel();
    h->tap("**/Panel/Tabs/Leagues");
    EXPECT_EQ(tabs(), "MyLeague- Leagues+ Legends- leaguesContent ");
    // Drops the getTop100 sent by opening the panel, so the last check sees only what the other
    // two tabs send.
    h->server().clearEmitted();
    h->tap("**/Panel/Tabs/MyLeague");
    EXPECT_EQ(tabs(), "MyLeague+ Leagues- Legends- myLeagueContent ");
    // Leaves MyLeague first, so that falling back to it for the unknown name is a visible change.
    // The friends page behaves differently here: it ignores unknown names.
    h->tap("**/Panel/Tabs/Leagues");
    Node stranger("Friends");
    league().switchLeagueTab(stranger);
    EXPECT_EQ(tabs(), "MyLeague+ Leagues- Legends- myLeagueContent ");
    EXPECT_EQ(requests(), std::vector<std::string>{}) << "only the legends ask the server";
}

// A tour of three buttons on a stage of its own, stepped by hand.
struct ThreeButtonTour : ::testing::Test {
    // Declared before the harness and therefore destroyed after it, so the stage's files outlive
    // the game that was started on them.
    harness::TempDir dir;
    std::unique_ptr<harness::GameHarness> h;
    // Borrowed from the node Tour in the harness's world; valid only while that stage is loaded.
    Tutorial* tour = nullptr;

    void SetUp() override {
        // The file has to be written before the harness starts, as the game loads it from this
        // directory. Buttons and boxes pair up by position in the two lists, B1 with I1 and so on.
        // The boxes start inactive and the opening panel active, which is the state before the
        // first step. The buttons lie on a different canvas from the tour.
        dir.write("Scenes/TourStage.xml", R"(<scene>
  <node name="Canvas"><Canvas/>
    <node name="B1" size="100,100"><Image/><Button/></node>
    <node name="B2" size="100,100"><Image/><Button/></node>
    <node name="B3" size="100,100"><Image/><Button/></node>
  </node>
  <node name="TourCanvas"><Canvas sortOrder="4"/>
    <node name="Tour"><Tutorial buttons="B1|B2|B3" infoBoxes="I1|I2|I3" startingPanel="Opening"/>
      <node name="Opening"/>
      <node name="I1" active="false"><Animator><state name="OpenPopup" preset="OpenPopup"/></Animator></node>
      <node name="I2" active="false"><Animator><state name="OpenPopup" preset="OpenPopup"/></Animator></node>
      <node name="I3" active="false"><Animator><state name="OpenPopup" preset="OpenPopup"/></Animator></node>
    </node>
  </node>
</scene>)");
        harness::GameOptions o;
        o.extraRoots = {dir.path()};
        o.prefs = [](Prefs& p) { prefSet(p, pref::privacyPolicy, 1); };
        // Puts the stage in place of the login scene before any screen is loaded, so booting to
        // LoginAccounts arrives at the stage.
        o.beforeFirstScreen = [](World& w) {
            w.scenes().replace(scene::LoginAccounts, "Scenes/TourStage", nullptr);
        };
        h = std::make_unique<harness::GameHarness>(std::move(o));
        ASSERT_TRUE(h->bootTo(scene::LoginAccounts));
        tour = h->anyNode("Tour")->getComponent<Tutorial>();
        // The tour names its buttons and boxes as text. The binder gets all top nodes of the
        // scene, because the buttons are under Canvas and the tour under TourCanvas; the roots of
        // one canvas alone would not cover both.
        std::vector<Node*> roots;
        for (const auto& child : h->world().sceneRoot().children()) roots.push_back(child.get());
        tour->bindNodes(NodeBinder("Scenes/TourStage", "test", roots));
        h->settle(0.2);
        // From here on reports() counts only what the tour itself sends.
        h->server().clearEmitted();
    }
    /// The step on show: "opening", "1" ... by the boxes, and which buttons are drawn above.
    std::string state() {
        // Reads each node's own active flag, not whether its parents are active. After the end the
        // tour's node is off, and a box left on would still appear here, so " [] ended" also
        // proves that every box was closed and every button put back.
        std::string out = h->anyNode("Opening")->activeSelf() ? "opening" : "";
        for (const char* box : {"I1", "I2", "I3"})
            if (h->anyNode(box)->activeSelf()) out += box;
        out += " [";
        for (const char* b : {"B1", "B2", "B3"})
            if (Tutorial::highlighted(*h->anyNode(b))) out += b;
        out += "]";
        if (!h->anyNode("Tour")->activeSelf()) out += " ended";
        return out;
    }
    // Settles first so that a report just made can arrive. The count runs from the end of SetUp,
    // not from the last step.
    int reports() {
        h->settle(0.2);
        return h->server().countEmitted("tutorialCompleted");
    }
};

TEST_F(ThreeButtonTour, StepsThroughTheButtonsReportsOnceAndThenOnlyCounts) {
    EXPECT_EQ(state(), "opening []");
    // Calls one to three show a box each, the fourth ends the tour, and the fifth finds nothing
    // left to do.
    const char* expected[] = {"I1 [B1]", "I2 [B2]", "I3 [B3]", " [] ended", " [] ended"};
    int call = 0;
    for (const char* step : expected) {
        tour->NextInfoBox();
        ++call;
        EXPECT_EQ(state(), step) << "call " << call;
        // The counter goes on after the end, so it reaches 5 for three buttons; it must not be
        // used as an index without checking it.
        EXPECT_EQ(tour->i, call);
        // Zero for the first three calls, one from the fourth on. The fifth call must not report
        // again.
        EXPECT_EQ(reports(), call >= 4 ? 1 : 0) << "call " << call;
    }
    EXPECT_TRUE(tour->finish);
    // The id is reported as a string, although the tutorialStatus answer carries it as a number.
    EXPECT_EQ(h->server().lastEmitted("tutorialCompleted")->data, (json{{"id", "1"}}));
    EXPECT_EQ(h->anyNode("I1")->getComponent<Animator>()->currentState(), "OpenPopup");
}

struct MenuTour : test::MenuTest {};

TEST_F(MenuTour, ThePointedAtButtonIsDrawnAndTappedAboveTheTourCover) {
    open();
    h->push("tutorialStatus",
            json{{"tutorialStatus", json::array({{{"id", 1}, {"completed", false}}})}});
    ASSERT_TRUE(shown(&node("FirstTutorial")));
    // The first press only trades the opening panel for step one, just as the first call does on
    // the small stage.
    h->press("NextInfoBox");
    h->advance(0.5);
    EXPECT_FALSE(shown(&node("StartingPanel")));
    EXPECT_TRUE(shown(&node("TutorialStep1")));

    Node& play = node("playButton");
    Node& cover = *at("FirstTutorial", "Dim");
    // Later in the draw list means nearer to the player. The list is fetched anew on every call,
    // because a step changes the order. Pass only nodes that are being drawn: a node not in the
    // list is found at its end and would count as above the cover.
    const auto drawnAbove = [&](const Node& n) {
        const auto order = ui::drawList(h->world());
        return std::find(order.begin(), order.end(), &n) >
               std::find(order.begin(), order.end(), &cover);
    };
    EXPECT_TRUE(drawnAbove(play)) << "the button is drawn over the cover";
    // Drawing order and tapping are checked separately: a button that is visible over the cover
    // must also be the one that takes the tap at its centre.
    EXPECT_EQ(ui::hitTest(h->world(), ui::screenRect(play).center()), &play);
    // Elsewhere the cover takes the taps.
    EXPECT_EQ(ui::hitTest(h->world(), ui::screenRect(node("learnButton")).center()), &cover);

    h->press("NextInfoBox");
    EXPECT_FALSE(drawnAbove(play)) << "back under the cover with the next step";
    // One press does both halves of the change, taking the old button down and lifting the next.
    EXPECT_TRUE(drawnAbove(node("tasksBtn")));
    EXPECT_TRUE(shown(&node("TutorialStep2")));
    EXPECT_FALSE(shown(&node("TutorialStep1")));

    // Two more presses make four in all and reach the last step. The events are cleared just
    // before the fifth, so the report found afterwards was sent by that press.
    h->press("NextInfoBox");
    h->press("NextInfoBox");
    h->server().clearEmitted();
    h->press("NextInfoBox");
    EXPECT_EQ(lastData("tutorialCompleted"), (json{{"id", "1"}}));
    EXPECT_FALSE(shown(&node("FirstTutorial")));
    // The last button must come down as well, or it would stay drawn above the menu after the
    // tour.
    EXPECT_FALSE(Tutorial::highlighted(node("profileBtn")));

    // A late answer that still calls the tour unfinished does not bring back its bare cover.
    h->push("tutorialStatus",
            json{{"tutorialStatus", json::array({{{"id", 1}, {"completed", false}}})}});
    EXPECT_FALSE(shown(&node("FirstTutorial")));
}

}  // namespace
}  // namespace wordsky
