// The Collector, Counting and Confetti games played through the headless
// protocol, as a child would.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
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

// From launch to a game's screen on the phone: the play button, then a card
// of the picker (the last one needs the list scrolled first).
constexpr const char* kToPicker = "wait 1.5\ntap 195 422\nwait 0.6\n";
// These fragments start from the picker, so kToPicker has to run first. The closing wait gives the
// game time to bring its first dot before a tree is taken.
constexpr const char* kOpenCollector = "tap 195 430\nwait 0.7\n";
constexpr const char* kOpenCounting = "tap 195 660\nwait 0.6\n";
// The quick upward drag scrolls the list, and the 1.5 s let it come to rest; a tap while the list
// still moves could land elsewhere.
constexpr const char* kOpenConfetti = "drag 195 700 195 300 0.4\nwait 1.5\ntap 195 750\nwait 0.8\n";
// Two taps on the home button within its 3 s.
constexpr const char* kGoHome = "tap 50 52\nwait 0.3\ntap 50 52\nwait 0.8\n";

struct Spot {
    double x, y;
};

Spot centre(const json& node) {
    const auto& f = node["frame"];
    return {f[0].get<double>() + f[2].get<double>() / 2,
            f[1].get<double>() + f[3].get<double>() / 2};
}

// Rounds to whole points, so the touch is at most half a point off on each axis: "tap" with 195.4,
// 421.6 becomes "tap 195 422".
std::string at(const char* verb, Spot p) {
    std::ostringstream s;
    s << verb << " " << std::lround(p.x) << " " << std::lround(p.y) << "\n";
    return s.str();
}

// The level a child sees: the topmost level view of the last tree.
const json* topLevel(const json& tree) {
    // The result points into the tree passed in and is valid only as long as that tree is. It is
    // null when there is no Collector level.
    auto levels = findNodes(tree, "CollectorLevelView");
    return levels.empty() ? nullptr : levels.back();
}

// The Counting dots still to tap (a popped dot fades, then stays 2 s).
std::vector<const json*> liveDots(const json& tree) {
    // A popped dot remains in the tree with alpha 0, so counting nodes alone would also count
    // numbers already tapped.
    std::vector<const json*> out;
    for (const json* d : findNodes(tree, "CountingDot"))
        if ((*d)["alpha"].get<double>() > 0)
            out.push_back(d);
    return out;
}

bool isDropSound(const std::string& file) {
    // Accepts one letter from a to k followed by .mp3: c.mp3 passes, while l.mp3 and confirm.wav
    // do not. The size check comes first, so an empty name is not indexed.
    return file.size() == 5 && file[0] >= 'a' && file[0] <= 'k' && file.substr(1) == ".mp3";
}

// Particles: the small plain views of the Confetti screen.
size_t particles(const json& tree) {
    size_t n = 0;
    // Width is the only mark used: a plain view of 45 points or more counts as part of the screen.
    // The comparison adds 1 or 0.
    for (const json* v : findNodes(tree, "View"))
        n += (*v)["frame"][2].get<double>() < 45;
    return n;
}

}  // namespace

TEST(CollectorGame, ADotDraggedIntoTheHoleIsCollectedOnceAndLevelTwoFollows) {
    const std::string open = std::string(kToPicker) + kOpenCollector + "tree\n";
    // The first run only finds out where the dot and the hole are. The second uses the same seed
    // and the same opening, so its drag starts on the dot and ends in the hole.
    Scenario first;
    first.seed(11);
    auto r0 = first.run(open);
    ASSERT_EQ(r0.exitCode, 0) << r0.errorOutput;
    ASSERT_EQ(r0.lastStack().back(), "GameViewController");
    auto tree0 = r0.lastTree();
    ASSERT_TRUE(tree0);
    const json* level = topLevel(*tree0);
    ASSERT_NE(level, nullptr);
    auto dots = findNodes(*level, "CollectorDot");
    ASSERT_EQ(dots.size(), 1u) << "level 1 shows one dot";
    const json* hole = findNode(*level, "Hole");
    ASSERT_NE(hole, nullptr);
    Spot dot = centre(*dots[0]), target = centre(*hole);

    Scenario s;
    s.seed(11);
    std::ostringstream script;
    // The 2 s after the drag cover the change of level, including the removal of the old one.
    // dotCount is read last, after the game has been left.
    script << open << "drag " << std::lround(dot.x) << " " << std::lround(dot.y) << " "
           << std::lround(target.x) << " " << std::lround(target.y) << " 0.5\n"
           << "wait 2\ntree\n"
           << kGoHome << "get dotCount int\n";
    auto r = s.run(script.str());
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;

    auto sounds = r.soundsPlayed();
    EXPECT_EQ(std::count_if(sounds.begin(), sounds.end(), isDropSound), 1);
    auto trees = r.eventsOfType("tree");
    // One tree from the opening and one after the drag, so index 1 is level 2.
    ASSERT_EQ(trees.size(), 2u);
    EXPECT_EQ(findNodes(trees[1]["root"], "CollectorLevelView").size(), 1u)
        << "the covered level has gone";
    const json* next = topLevel(trees[1]["root"]);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(findNodes(*next, "CollectorDot").size(), 2u) << "level 2 shows two dots";
    EXPECT_EQ(r.lastStack(), std::vector<std::string>{"QGHomeViewController"});
    auto count = r.lastValue("dotCount");
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, 1);
    // One matching signal among all those logged is enough; a signal without a screen reads as an
    // empty string and does not match.
    bool reported = false;
    for (const auto& e : r.eventsOfType("signal"))
        reported |= e["params"].value("screen", "") == "Collector Game Screen";
    EXPECT_TRUE(reported);
}

TEST(CollectorGame, ADotDroppedElsewhereGrowsBackAndDriftsOn) {
    const std::string open = std::string(kToPicker) + kOpenCollector + "tree\n";
    Scenario first;
    first.seed(12);
    auto r0 = first.run(open);
    ASSERT_EQ(r0.exitCode, 0) << r0.errorOutput;
    auto tree0 = r0.lastTree();
    ASSERT_TRUE(tree0);
    const json* level = topLevel(*tree0);
    ASSERT_NE(level, nullptr);
    Spot dot = centre(*findNodes(*level, "CollectorDot").at(0));
    Spot hole = centre(*findNode(*level, "Hole"));
    // Picks the quarter of the screen opposite the hole. The drop is then at least 95 points away
    // across and 222 down or up, over 240 in all, so it cannot count as a hit. A hole at 120, 300
    // gives 290, 700.
    Spot away{hole.x < 195 ? 290.0 : 100.0, hole.y < 422 ? 700.0 : 200.0};

    Scenario s;
    s.seed(12);
    std::ostringstream script;
    // One tree is taken as the finger lifts and another 0.3 s later, so the pair shows both where
    // the dot was let go and whether it moves on.
    script << open << "drag " << std::lround(dot.x) << " " << std::lround(dot.y) << " "
           << std::lround(away.x) << " " << std::lround(away.y) << " 0.4\n"
           << "tree\nwait 0.3\ntree\n";
    auto r = s.run(script.str());
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    auto sounds = r.soundsPlayed();
    EXPECT_EQ(std::count_if(sounds.begin(), sounds.end(), isDropSound), 0);
    auto trees = r.eventsOfType("tree");
    ASSERT_EQ(trees.size(), 3u);
    const json* a = findNode(*topLevel(trees[1]["root"]), "CollectorDot");
    const json* b = findNode(*topLevel(trees[2]["root"]), "CollectorDot");
    ASSERT_TRUE(a && b);
    EXPECT_NEAR((*a)["frame"][2].get<double>(), 120, 0.5) << "back to its own size";
    Spot p = centre(*a), q = centre(*b);
    // The dot may already have drifted a little and the drag uses rounded points, hence a margin
    // instead of an exact place.
    EXPECT_LT(std::hypot(p.x - away.x, p.y - away.y), 20) << "let go where it was dropped";
    EXPECT_GT(std::hypot(q.x - p.x, q.y - p.y), 1) << "and drifting on";
}

TEST(CountingGame, DotsArriveHighestFirstAndAreTappedInOrder) {
    const std::string open = std::string(kToPicker) + kOpenCounting + "tree\n";
    Scenario s;
    s.seed(21);
    auto r0 = s.run(open);
    ASSERT_EQ(r0.exitCode, 0) << r0.errorOutput;
    ASSERT_EQ(r0.lastStack().back(), "CountingGameViewController");
    auto tree0 = r0.lastTree();
    ASSERT_TRUE(tree0);
    auto dots = findNodes(*tree0, "CountingDot");
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ((*dots[0])["text"], "1");

    // Level 2: "2" comes 1/9 s in, "1" another 1/9 s later.
    const std::string level2 =
        open + at("tap", centre(*dots[0])) + "wait 0.85\nwait 0.12\ntree\nwait 0.12\ntree\n";
    // This run repeats the opening and taps the "1" of level 1. Its trees at 0.97 and 1.09 s after
    // the tap fall on either side of the arrival of the second dot.
    auto r1 = s.run(level2);
    ASSERT_EQ(r1.exitCode, 0) << r1.errorOutput;
    EXPECT_EQ(r1.soundsPlayed().back(), "1.wav");
    auto trees = r1.eventsOfType("tree");
    ASSERT_EQ(trees.size(), 3u);
    // The tapped "1" of level 1 can still be in the tree at this point, so only visible dots are
    // counted.
    auto early = liveDots(trees[1]["root"]);
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ((*early[0])["text"], "2");
    auto both = liveDots(trees[2]["root"]);
    ASSERT_EQ(both.size(), 2u);
    // The order of the two nodes in the tree is not relied on; the text decides which is which.
    const json* one = (*both[0])["text"] == "1" ? both[0] : both[1];
    const json* two = one == both[0] ? both[1] : both[0];

    // The script continues level2 from its last tree, the one the positions come from. "2" is
    // tapped too early, then "1", then "2" again at the same spot, so the wrong tap must leave it
    // in place and still open to a tap.
    auto r2 = s.run(level2 + at("tap", centre(*two)) + "wait 0.4\n" + at("tap", centre(*one)) +
                    "wait 0.1\n" + at("tap", centre(*two)) + "wait 1.4\ntree\n");
    ASSERT_EQ(r2.exitCode, 0) << r2.errorOutput;
    auto sounds = r2.soundsPlayed();
    ASSERT_GE(sounds.size(), 3u);
    // The early tap must give the error sound and not 2.wav; the two right taps then follow in
    // counting order.
    EXPECT_EQ(std::vector<std::string>(sounds.end() - 3, sounds.end()),
              (std::vector<std::string>{"error-2.wav", "1.wav", "2.wav"}));
    auto tree2 = r2.lastTree();
    ASSERT_TRUE(tree2);
    EXPECT_EQ(liveDots(*tree2).size(), 3u) << "level 3";
}

TEST(CountingGame, TheCountingSettingsChooseTheNumbers) {
    Scenario s;
    // Start, step and end are all 5, so the first level has the single number 5. It is stored as a
    // float but must be shown without decimals.
    auto r = s.run("set COUNT_FROM float 5\nset COUNT_BY float 5\nset COUNT_TO float 5\n" +
                   std::string(kToPicker) + kOpenCounting + "tree\n");
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    auto tree = r.lastTree();
    ASSERT_TRUE(tree);
    auto dots = findNodes(*tree, "CountingDot");
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ((*dots[0])["text"], "5");
}

TEST(ConfettiGame, TouchesDragsAndShakesThrowParticlesNeverMoreThanFiveHundred) {
    Scenario s;
    // The first tree is taken while the finger has only just gone down, before the shake, so it
    // shows the spray of one touch. The 3.5 s pause separates the shake from the long drag, whose
    // last two numbers are 3 s and three fingers.
    auto r = s.run(std::string(kToPicker) + kOpenConfetti +
                   "down 1 200 400\ntree\nup 1\nwait 0.1\n"
                   "shake\nwait 0.15\n"
                   "wait 3.5\ndrag 60 200 60 800 3 3\nwait 0.35\ntree\n" +
                   kGoHome);
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    auto trees = r.eventsOfType("tree");
    ASSERT_EQ(trees.size(), 2u);
    size_t spray = particles(trees[0]["root"]);
    EXPECT_GE(spray, 3u);
    EXPECT_LE(spray, 8u);
    // Exactly 500, not just at most 500: the drag has to throw enough particles to reach the cap,
    // or the test would say nothing about it.
    EXPECT_EQ(particles(trees[1]["root"]), 500u) << "the cap holds under three fingers";

    auto sounds = r.soundsPlayed();
    // confirm for the play button, the card and the touch; swish for the
    // shake, the drag's three fingers and going home.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "confirm.wav"), 3);
    EXPECT_GE(std::count(sounds.begin(), sounds.end(), "swish.wav"), 2);
    auto haptics = r.eventsOfType("haptic");
    // The touch, the shake and the drag together may give only one haptic event.
    ASSERT_EQ(haptics.size(), 1u);
    EXPECT_EQ(haptics[0]["style"], "medium");
    EXPECT_EQ(r.lastStack(), std::vector<std::string>{"QGHomeViewController"});
}
