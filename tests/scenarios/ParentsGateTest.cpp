// The parental gate in front of the parents' menu, driven through the
// headless protocol as an adult (or a child) would.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/Scenario.h"

using nlohmann::json;
using zimble::testing::findNode;
using zimble::testing::findNodes;
using zimble::testing::Scenario;
using zimble::testing::ScenarioResult;

namespace {

// The menu button in the top right corner of the phone screen, once the
// home screen has settled.
constexpr const char* kOpenGate = "wait 1.5\ntap 340 53\nwait 0.4\n";

// The direction word the gate asks for, from its instruction.
std::string askedDirection(const ScenarioResult& r) {
    std::string text = r.gateInstruction();
    // "Swipe " fills indexes 0 to 5, so the word starts at 6 and ends at the line break: in "Swipe
    // left\nwith..." the break is at 10 and substr(6, 4) gives "left". A text with no break, or
    // with one before index 6, yields an empty string, which the callers' lookup in kOpposite then
    // rejects.
    auto end = text.find('\n');
    return end == std::string::npos || end < 6 ? std::string() : text.substr(6, end - 6);
}

// Serves twice: its keys are the set of valid direction words, and its values give the wrong way
// to swipe.
const std::map<std::string, std::string> kOpposite = {
    {"right", "left"}, {"left", "right"}, {"up", "down"}, {"down", "up"}};

}  // namespace

TEST(ParentalGate, TheMenuButtonOpensItAskingForOneOfFourDirections) {
    std::map<std::string, int> seen;
    for (uint64_t seed : {1, 2, 3, 4, 5, 6, 7, 8}) {
        // A new Scenario for each seed, so that no gate depends on the run before it.
        Scenario s;
        s.seed(seed);
        auto r = s.run(std::string(kOpenGate) + "tree\n");
        ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
        auto tree = r.lastTree();
        ASSERT_TRUE(tree);
        auto* gate = findNode(*tree, "QGParentGate");
        ASSERT_NE(gate, nullptr) << "seed " << seed;
        std::string word = askedDirection(r);
        ASSERT_TRUE(kOpposite.count(word)) << r.gateInstruction();
        EXPECT_EQ(r.gateInstruction(), "Swipe " + word + "\nwith 2 fingers to continue.");
        // Counted only after the word has passed the lookup, so the map's size is the number of
        // distinct valid directions.
        ++seen[word];
        EXPECT_EQ(r.soundsPlayed(), (std::vector<std::string>{"swish.wav", "home1.wav"}));
        bool titled = false;
        for (const auto* label : findNodes(*gate, "Label"))
            titled = titled || label->value("text", "") == "For Parents";
        EXPECT_TRUE(titled);
    }
    // Two different words over eight seeds are enough to rule out a fixed direction without
    // demanding that all four turn up.
    EXPECT_GE(seen.size(), 2u) << "the direction is drawn at random";
}

TEST(ParentalGate, OnlyTheAskedTwoFingerSwipeOpensTheMenu) {
    Scenario s;
    s.seed(11);
    // This run only reads the word; the swipes have to be written into a second script, because a
    // script is fixed before its run starts.
    auto opened = s.run(std::string(kOpenGate) + "tree\n");
    ASSERT_EQ(opened.exitCode, 0) << opened.errorOutput;
    const std::string word = askedDirection(opened);
    ASSERT_TRUE(kOpposite.count(word)) << opened.gateInstruction();

    // The same seed opens the same gate.
    auto r =
        s.run(std::string(kOpenGate) + "swipe " + kOpposite.at(word) + " 2\nwait 0.5\n" + "swipe " +
              word + " 1\nwait 0.5\ntree\n" + "swipe " + word + " 2\nwait 1\ntree\n");
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    auto trees = r.eventsOfType("tree");
    // The first tree is taken after both wrong swipes, the second after the right one.
    ASSERT_EQ(trees.size(), 2u);
    EXPECT_NE(findNode(trees[0]["root"], "QGParentGate"), nullptr)
        << "the wrong way and one finger leave the gate waiting";
    EXPECT_EQ(findNode(trees[1]["root"], "QGParentGate"), nullptr);
    // The list is exact, so a wrong swipe that made a sound would add an entry and fail here.
    EXPECT_EQ(r.soundsPlayed(),
              (std::vector<std::string>{"swish.wav", "home1.wav", "home2.wav", "swish.wav"}));
    auto screen = r.lastScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ((*screen)["presented"], json::array({"MenuViewController"}));
    EXPECT_EQ(r.eventsOfType("screen").size(), 1u) << "the menu is presented once";
}

TEST(ParentalGate, TheCloseControlClosesItWithASwishAndNoMenu) {
    Scenario s;
    // No seed is needed, since closing the gate does not depend on the direction asked for.
    auto r = s.run(std::string(kOpenGate) + "tap 305 372\nwait 0.5\ntree\n");
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(findNode(*r.lastTree(), "QGParentGate"), nullptr);
    EXPECT_EQ(r.soundsPlayed(), (std::vector<std::string>{"swish.wav", "home1.wav", "swish.wav"}));
    EXPECT_TRUE(r.eventsOfType("screen").empty());
}
