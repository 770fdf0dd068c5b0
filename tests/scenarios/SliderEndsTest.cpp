// Every game stays playable at both ends of every settings slider: the
// largest, fastest, thickest dots with one level only, and the smallest,
// still, borderless ones with no limit.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "scenarios/TreeGeometry.h"
#include "support/Scenario.h"

using nlohmann::json;
using zimble::testing::at;
using zimble::testing::Box;
using zimble::testing::box;
using zimble::testing::findNode;
using zimble::testing::findNodes;
using zimble::testing::Scenario;
using zimble::testing::ScenarioResult;
using zimble::testing::textOf;

namespace {

constexpr uint64_t kSeed = 11;

struct End {
    const char* name;
    const char* settings;
};
const End kEnds[] = {
    {"top",
     "set dotSize float 400\nset DOT_BORDER_SIZE float 28\nset dotSpeed float 100\n"
     "set maxLevel float 1\n"},
    {"bottom",
     "set dotSize float 40\nset DOT_BORDER_SIZE float 0\nset dotSpeed float 0\n"
     "set maxLevel float 0\n"},
};

// The picker's cards on a phone, from the top; the fourth peeks in at the
// bottom of the screen.
std::string openGame(int card) {
    const int y[] = {200, 430, 660, 820};
    return "wait 1.5\ntap 195 422\nwait 0.6\ntap 195 " + std::to_string(y[card]) + "\nwait 1.5\n";
}

// A fresh install set to one end, then `commands`.
ScenarioResult play(const End& end, const std::string& commands) {
    Scenario s;
    s.seed(kSeed);
    auto r = s.run("wait 0.1\n" + std::string(end.settings) + commands);
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    return r;
}

// Whether the view's centre lies on the screen.
bool onScreen(const json& node) {
    Box b = box(node);
    return b.cx() >= 0 && b.cx() <= 390 && b.cy() >= 0 && b.cy() <= 844;
}

}  // namespace

// A finger resting in the middle pops what passes under it; a still dot is
// tapped where it lies. Each popped level brings the next, one dot more
// unless the limit holds it at one.
TEST(SliderEnds, ClassicLevelsComeOneAfterAnother) {
    for (const auto& end : kEnds) {
        SCOPED_TRACE(end.name);
        std::string script = openGame(0);
        bool still = std::string(end.name) == "bottom";
        for (int level = 1; level <= 3; ++level) {
            auto probe = play(end, script + "tree\n");
            auto tree = probe.lastTree().value_or(json::object());
            auto levels = findNodes(tree, "ZBSLevelView");
            ASSERT_FALSE(levels.empty());
            auto dots = findNodes(*levels.back(), "PopDot");
            ASSERT_EQ(dots.size(), still ? size_t(level) : 1u) << "level " << level;
            for (const auto* dot : dots) {
                EXPECT_TRUE(onScreen(*dot));
                script += still ? "tap " + at(box(*dot).cx(), box(*dot).cy()) + "\n"
                                : "down 1 195 422\nwait 4\nup 1\n";
            }
            script += "wait 1.5\n";
        }
        auto r = play(end, script);
        size_t pops = 0;
        for (const auto& file : r.soundsPlayed())
            pops += file.rfind("pop", 0) == 0;
        EXPECT_EQ(pops, still ? 6u : 3u);
    }
}

// A dot dragged into the hole drops in it; the dots never leave the screen.
TEST(SliderEnds, CollectorDotsStayOnScreenAndDropIntoTheHole) {
    for (const auto& end : kEnds) {
        SCOPED_TRACE(end.name);
        std::string script = openGame(1) + "wait 3\n";
        auto probe = play(end, script + "tree\n");
        auto tree = probe.lastTree().value_or(json::object());
        auto dots = findNodes(tree, "CollectorDot");
        const json* hole = findNode(tree, "Hole");
        ASSERT_EQ(dots.size(), 1u);
        ASSERT_TRUE(hole);
        EXPECT_TRUE(onScreen(*dots[0]));
        auto r = play(end, script + "drag " + at(box(*dots[0]).cx(), box(*dots[0]).cy()) + " " +
                               at(box(*hole).cx(), box(*hole).cy()) + " 0.5\nwait 3\ntree\n");
        bool dropped = false;
        for (const auto& file : r.soundsPlayed())
            dropped = dropped || (file.size() == 5 && file.substr(1) == ".mp3");
        EXPECT_TRUE(dropped) << "a note for the dot in the hole";
        auto after = r.lastTree().value_or(json::object());
        for (const auto* dot : findNodes(after, "CollectorDot"))
            EXPECT_TRUE(onScreen(*dot));
    }
}

// The dot numbered 1 is tapped where it is and speaks its number.
TEST(SliderEnds, CountingSpeaksTheFirstNumber) {
    for (const auto& end : kEnds) {
        SCOPED_TRACE(end.name);
        std::string script = openGame(2) + "wait 2\n";
        auto probe = play(end, script + "tree\n");
        auto tree = probe.lastTree().value_or(json::object());
        const json* one = nullptr;
        for (const auto* dot : findNodes(tree, "CountingDot")) {
            EXPECT_TRUE(onScreen(*dot));
            for (const auto* label : findNodes(*dot, "Label"))
                if (textOf(*label) == "1")
                    one = dot;
            if (textOf(*dot) == "1")
                one = dot;
        }
        ASSERT_TRUE(one) << "a dot numbered 1";
        auto r = play(end, script + "tap " + at(box(*one).cx(), box(*one).cy()) + "\nwait 1\n");
        auto sounds = r.soundsPlayed();
        EXPECT_NE(std::find(sounds.begin(), sounds.end(), "1.wav"), sounds.end());
    }
}

// The confetti game reads none of these settings; it plays at either end.
TEST(SliderEnds, ConfettiThrowsOnATouch) {
    for (const auto& end : kEnds) {
        SCOPED_TRACE(end.name);
        auto r = play(end, openGame(3) + "tap 195 500\nwait 1\n");
        ASSERT_TRUE(r.lastScreen());
        auto sounds = r.soundsPlayed();
        EXPECT_EQ(sounds.back(), "confirm.wav");
    }
}
