// The parents' menu behind the gate, driven through the headless protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/Scenario.h"

using nlohmann::json;
using zimble::testing::findNode;
using zimble::testing::findNodes;
using zimble::testing::Scenario;
using zimble::testing::ScenarioResult;

namespace {

// The swipe stored in openMenu is right only while the gate asks for the same direction in each
// run, which the fixed seed ensures.
constexpr uint64_t kSeed = 21;
constexpr const char* kOpenGate = "wait 1.5\ntap 340 53\nwait 0.4\n";

// A node of the tree showing exactly `text`, depth first.
const json* nodeWithText(const json& node, const std::string& text) {
    // A node without a "text" key reads as an empty string. The match is on the whole text, and a
    // parent is tested before its children, so the outermost match wins.
    if (node.value("text", "") == text)
        return &node;
    // Iterating by reference makes the result point into the caller's tree, which must therefore
    // outlive it. The const operator[] does not create a missing key, so each node visited needs a
    // "children" entry, even an empty one.
    for (const auto& child : node["children"])
        if (const json* found = nodeWithText(child, text))
            return found;
    return nullptr;
}

// The frame is x, y, width, height: [20, 100, 60, 40] gives "50 120", ready to follow "tap ".
std::string centreOf(const json& node) {
    const auto& f = node["frame"];
    std::ostringstream s;
    s << f[0].get<double>() + f[2].get<double>() / 2 << " "
      << f[1].get<double>() + f[3].get<double>() / 2;
    return s.str();
}

// Opens the menu through the gate of the seeded run: the first run reads
// the direction asked for, the script then swipes it.
class MenuScenario : public ::testing::Test {
  protected:
    // A fatal assertion in here makes GoogleTest skip the test body, so the tests can rely on
    // openMenu being complete.
    void SetUp() override {
        s.seed(kSeed);
        auto gate = s.run(std::string(kOpenGate) + "tree\n");
        ASSERT_EQ(gate.exitCode, 0) << gate.errorOutput;
        auto tree = gate.lastTree();
        ASSERT_TRUE(tree);
        std::string word;
        // Tries the four possible instructions in full against the tree; word stays empty when
        // none of them is shown.
        for (const char* w : {"right", "left", "up", "down"})
            if (nodeWithText(*tree, std::string("Swipe ") + w + "\nwith 2 fingers to continue."))
                word = w;
        ASSERT_FALSE(word.empty()) << "the gate asks for a direction";
        openMenu = std::string(kOpenGate) + "swipe " + word + " 2\nwait 1\n";
    }
    // Runs the menu, then `script`.
    ScenarioResult run(const std::string& script) { return s.run(openMenu + script); }
    // The centre of the text shown at the end of `script`, for a tap.
    std::string tapOn(const std::string& script, const std::string& text) {
        // The script is run here only to find the position. The returned string holds just the
        // tap, so callers must put the same script in front of it again: run(script +
        // tapOn(script, text)).
        auto r = run(script + "tree\n");
        auto tree = r.lastTree();
        const json* node = tree ? nodeWithText(*tree, text) : nullptr;
        // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        // The empty string then lets the test go on, already marked as failed.
        EXPECT_NE(node, nullptr) << "no " << text << " on screen";
        return node ? "tap " + centreOf(*node) + "\nwait 1\n" : std::string();
    }
    // A run without a screen event gives the same empty list as a screen with nothing presented.
    std::vector<std::string> presented(const ScenarioResult& r) {
        auto screen = r.lastScreen();
        return screen ? (*screen)["presented"].get<std::vector<std::string>>()
                      : std::vector<std::string>{};
    }
    std::vector<json> menuSignals(const ScenarioResult& r) {
        std::vector<json> out;
        for (const auto& e : r.eventsOfType("signal"))
            if (e["params"].value("screen", "") == "Menu Screen")
                out.push_back(e);
        return out;
    }

    // One Scenario serves all runs of a test, so they share its seed and its data folder.
    Scenario s;
    std::string openMenu;
};

}  // namespace

TEST_F(MenuScenario, ListsEveryRowInOrderAndReportsItselfOnce) {
    // Two screens' worth: as it opens, and scrolled to the end.
    auto r = run("tree\ndrag 195 800 195 100 0.5\nwait 3\ntree\n");
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(presented(r), std::vector<std::string>{"MenuViewController"});
    std::vector<std::string> titles;
    for (const auto& tree : r.eventsOfType("tree")) {
        // The cells are sorted by the y of their frames, so the expected order is the one seen on
        // screen and not the order of the tree.
        auto cells = findNodes(tree["root"], "SettingsTableViewCell");
        std::sort(cells.begin(), cells.end(), [](const json* a, const json* b) {
            return (*a)["frame"][1].get<double>() < (*b)["frame"][1].get<double>();
        });
        // Rows still visible after the scroll turn up in both trees; keeping the first sighting
        // merges them. Rows A B C followed by B C D give A B C D.
        for (const json* cell : cells)
            for (const json* label : findNodes(*cell, "Label"))
                if (std::find(titles.begin(), titles.end(), label->value("text", "")) ==
                    titles.end())
                    titles.push_back(label->value("text", ""));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "Zimble Settings", "Contact Developer", "Review Zimble", "Share Zimble",
                          "Fizzfin", "Choo Choo Chum", "Zimble", "Moolaloo", "Starbloom",
                          "Puddlehop", "Wigglewood", "Rocketoo", "Honeyhum", "Shapesy", "Drumbadoo",
                          "Tallyleaf - Habit Tracker", "Brightnote - Quick Notes",
                          "Pennyjar - Pocket Money", "Skypeek - Weather at a Glance"}));
    auto last = r.lastTree();
    ASSERT_TRUE(last);
    // These two texts are looked up in the whole tree because they are not labels of the cells
    // collected above; otherwise they would be in the list of titles.
    EXPECT_NE(nodeWithText(*last, "Other Apps by Orvel"), nullptr);
    EXPECT_NE(nodeWithText(*last, "Privacy Policy"), nullptr);
    EXPECT_EQ(menuSignals(r).size(), 1u);
}

TEST_F(MenuScenario, FeedbackMailOrItsErrorAndNoSecondMenuReport) {
    const std::string feedback = tapOn("", "Contact Developer");
    auto offered = run(feedback);
    auto alert = offered.lastOfType("alert");
    ASSERT_TRUE(alert);
    EXPECT_EQ((*alert)["title"], "I love feedback!");
    EXPECT_EQ((*alert)["actions"], json::array({"Write a Review", "Email Developer", "Cancel"}));

    // The button exists only once the feedback alert is up, so it is located with the feedback tap
    // as its script.
    const std::string email = tapOn(feedback, "Email Developer");
    // Without can-send-mail in the script, the tap leads to a second alert, and lastOfType picks
    // that one over the feedback alert.
    auto cannot = run(feedback + email);
    auto error = cannot.lastOfType("alert");
    ASSERT_TRUE(error);
    EXPECT_EQ((*error)["title"], "Error - Mail");
    EXPECT_EQ((*error)["message"], "Unable to send mail from this device");
    EXPECT_TRUE(cannot.eventsOfType("mail").empty());

    // The setting comes before the taps because it has to be in force when the mail button is
    // pressed.
    auto sent = run("can-send-mail yes\n" + feedback + email + "wait 1\n");
    auto mail = sent.eventsOfType("mail");
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0]["subject"], "Zimble - 7.1.4");
    EXPECT_EQ(mail[0]["to"], json::array({"feedback@quibbo.example"}));
    EXPECT_EQ(presented(sent), std::vector<std::string>{"MenuViewController"})
        << "the composer is gone";
    EXPECT_EQ(menuSignals(sent).size(), 1u) << "the menu never left the screen";

    auto review = run(feedback + tapOn(feedback, "Write a Review"));
    EXPECT_EQ(review.eventsOfType("review").size(), 1u);
}

TEST_F(MenuScenario, ShareAndTheOtherAppsStoreLinks) {
    auto shared = run(tapOn("", "Share Zimble"));
    auto share = shared.lastOfType("share");
    ASSERT_TRUE(share);
    // Comparing the serialised text checks the content and the order of the items in one go.
    EXPECT_EQ(
        (*share)["items"].dump(),
        json::array({"Check out Zimble", "https://apps.store.example/app/1586204937"}).dump());

    const std::string fizzfin = tapOn("", "Fizzfin");
    // Both branches replay the same tap on the row and differ only in the button pressed, so the
    // missing open-url event here is down to Cancel.
    auto cancelled = run(fizzfin + tapOn(fizzfin, "Cancel"));
    auto offer = cancelled.lastOfType("alert");
    ASSERT_TRUE(offer);
    EXPECT_EQ((*offer)["message"], "Open Fizzfin in the App Store?");
    EXPECT_TRUE(cancelled.eventsOfType("open-url").empty());
    EXPECT_EQ(cancelled.soundsPlayed().back(), "swish.wav");

    auto opened = run(fizzfin + tapOn(fizzfin, "OK"));
    auto url = opened.lastOfType("open-url");
    ASSERT_TRUE(url);
    EXPECT_EQ((*url)["url"], "https://apps.store.example/app/1493817265");
}

TEST_F(MenuScenario, EverySheetItOpensClosesWithASwipeDown) {
    struct Case {
        const char* row;
        const char* scrollFirst;
        const char* screen;
    };
    const Case cases[] = {
        {"Zimble Settings", "", "SettingsViewController"},
        {"Share Zimble", "", "ActivityViewController"},
        {"Privacy Policy", "drag 195 800 195 100 0.5\nwait 3\n", "WebViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // The scroll is needed twice: in tapOn to bring the row to where it is measured, and in
        // the replay so that the tap lands on it. An empty scrollFirst leaves the menu as it
        // opens.
        const std::string open = c.scrollFirst + tapOn(c.scrollFirst, c.row);
        auto shown = run(open);
        // The list runs from the bottom of the stack to the top, the newest sheet last.
        EXPECT_EQ(presented(shown), (std::vector<std::string>{"MenuViewController", c.screen}));
        auto closed = run(open + "swipe down\nwait 1\n");
        EXPECT_EQ(presented(closed), std::vector<std::string>{"MenuViewController"});
        // Still one report after the sheet has closed, so coming back to the menu does not count
        // as showing it again.
        EXPECT_EQ(menuSignals(closed).size(), 1u);
    }
    // And the menu itself.
    auto gone = run("swipe down\nwait 1\n");
    // With no sheet on top, the same gesture takes away the menu itself.
    EXPECT_TRUE(presented(gone).empty());
}
