// The whole app driven as a child would, through the headless protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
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

// Phone screen: the play button sits in the middle, the Classic card is the
// first of the picker, the home button in the top left corner.
constexpr const char* kOpenClassic =
    "wait 1.5\n"
    "tap 195 422\n"
    "wait 0.6\n"
    "tap 195 200\n"
    "wait 0.6\n";

// One finger sweeping the whole level line by line, 100 points apart, so
// every dot of 120 points comes within half its width of the finger. It
// lands away from the home button.
std::string sweep() {
    // The finger goes down at 200 120 and then zigzags: even rows run from x 0 to 390 in steps of
    // 13, odd rows run back, so the next row starts at the edge where the last one ended. y takes
    // the 8 values 60 to 760, because 860 is past the limit of 820. With 31 moves a row and 0.0167
    // s after each move, one sweep lasts about 4.1 s of app time.
    std::ostringstream s;
    s << "down 1 200 120\n";
    int step = 0;
    for (int y = 60; y <= 820; y += 100, ++step) {
        for (int i = 0; i <= 30; ++i) {
            int x = step % 2 == 0 ? i * 13 : 390 - i * 13;
            s << "move 1 " << x << " " << y << "\nwait 0.0167\n";
        }
    }
    s << "up 1\n";
    return s.str();
}

// Copies out the sound events in the order they were logged. An event without a file or an action
// reads as an empty string and is left out, so it cannot throw here.
std::vector<json> popSounds(const ScenarioResult& r) {
    std::vector<json> out;
    for (const auto& e : r.eventsOfType("sound")) {
        auto file = e.value("file", "");
        // rfind with position 0 can only match at the start, so this is a prefix test: pop2.caf
        // passes, confirm.wav does not.
        if (file.rfind("pop", 0) == 0 && e.value("action", "") == "play")
            out.push_back(e);
    }
    return out;
}

// Dots in the topmost level view of the last tree (the one a child sees).
size_t dotsInTopLevel(const ScenarioResult& r) {
    // A run without a tree and a tree without a level view both give 0. A caller that expects dots
    // therefore fails on its comparison when the run broke off early, instead of reading through a
    // null.
    auto tree = r.lastTree();
    if (!tree)
        return 0;
    auto levels = findNodes(*tree, "ZBSLevelView");
    if (levels.empty())
        return 0;
    // The last level view in tree order is taken as the topmost. This matters while two levels
    // overlap, when counting in the whole tree would mix the finished level with the new one.
    return findNodes(*levels.back(), "PopDot").size();
}

// The frame is x, y, width, height, so a frame of 135, 362, 120, 120 gives 195, 422. The result
// holds plain numbers and stays usable after the tree it came from is gone.
std::vector<double> centre(const json& node) {
    const auto& f = node["frame"];
    return {f[0].get<double>() + f[2].get<double>() / 2,
            f[1].get<double>() + f[3].get<double>() / 2};
}

}  // namespace

TEST(HomeScreen, FiveDotsFadeInOneAfterAnotherBehindThePlayButton) {
    Scenario s;
    // The trees are taken 0.45, 0.55 and 1.45 s after launch. The first two stand on either side
    // of the 0.5 s mark where the first dot is due, so a fade that is noticeably shorter or longer
    // fails one of them.
    auto r = s.run("wait 0.45\ntree\nwait 0.1\ntree\nwait 0.9\ntree\n");
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    auto trees = r.eventsOfType("tree");
    ASSERT_EQ(trees.size(), 3u);
    EXPECT_EQ(findNodes(trees[0]["root"], "PopDot").size(), 0u) << "dots wait for the fade";
    EXPECT_EQ(findNodes(trees[1]["root"], "PopDot").size(), 1u);
    EXPECT_EQ(findNodes(trees[2]["root"], "PopDot").size(), 5u);
    auto* background = findNode(trees[2]["root"], "MenuBackground");
    ASSERT_NE(background, nullptr);
    // The level is looked up inside MenuBackground, which ties the flag checked below to the
    // background's own level and not to some other level view on the screen.
    auto* level = findNode(*background, "ZBSLevelView");
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE((*level)["interactive"].get<bool>());
    auto* play = findNode(trees[2]["root"], "QGPlayButton");
    ASSERT_NE(play, nullptr);
    auto c = centre(*play);
    EXPECT_NEAR(c[0], 195, 1);
    EXPECT_NEAR(c[1], 422, 1);
    EXPECT_TRUE(r.eventsOfType("vibrate").empty());
}

TEST(HomeScreen, PlayOpensThePickerWithItsFourCardsInOrder) {
    Scenario s;
    auto r = s.run("wait 1.5\ntap 195 422\nwait 0.6\ntree\n");
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    // The stack lists the bottom screen first, so back() in the tests below is the screen on top.
    EXPECT_EQ(r.lastStack(),
              (std::vector<std::string>{"QGHomeViewController", "GamePickerViewController"}));
    EXPECT_EQ(r.soundsPlayed(), std::vector<std::string>{"confirm.wav"});
    auto tree = r.lastTree();
    ASSERT_TRUE(tree);
    // Cards in the order they stand on screen, top to bottom.
    auto cells = findNodes(*tree, "GamePickerCell");
    // Tree order need not be screen order, so the cells are sorted by the y of their frames before
    // the texts are read.
    std::sort(cells.begin(), cells.end(), [](const json* a, const json* b) {
        return (*a)["frame"][1].get<double>() < (*b)["frame"][1].get<double>();
    });
    std::vector<std::string> titles, subtitles;
    // A cell that lacks a label adds nothing, which leaves the list short and makes the comparison
    // below fail without dereferencing a null.
    for (const auto* cell : cells) {
        if (auto* title = findNode(*cell, "OutlinedLabel"))
            titles.push_back(title->value("text", ""));
        if (auto* sub = findNode(*cell, "Label"))
            subtitles.push_back(sub->value("text", ""));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Classic", "Collector", "Counting", "Confetti"}));
    EXPECT_EQ(subtitles,
              (std::vector<std::string>{"Tap colorful dots", "Drag to collect",
                                        "Practice counting numbers", "Shake, tap & drag for fun"}));
}

TEST(ClassicGame, ATapOnTheOnlyDotPopsItWithSoundAndVibrationAndLevelTwoFadesIn) {
    Scenario s;
    s.seed(7);
    // The speed is set before the game opens. At speed 0 the dot stays where the first run sees
    // it, so its centre is still right when the second run taps there.
    std::string open = std::string("set dotSpeed float 0\n") + kOpenClassic + "tree\n";
    auto first = s.run(open);
    ASSERT_EQ(first.exitCode, 0) << first.errorOutput;
    ASSERT_EQ(first.lastStack().back(), "ZBGameViewController");
    ASSERT_EQ(dotsInTopLevel(first), 1u);
    auto dot = centre(*findNode(*first.lastTree(), "PopDot"));

    Scenario again;
    // The same seed and the same opening commands put the dot in the same place again. Changing
    // either one for only one of the two runs would make the tap miss.
    again.seed(7);
    std::ostringstream script;
    // The trees after the tap come at 0.55, 1.05 and 1.25 s. The new level arrives at 0.5 s, its
    // first dot is due at about 1.0 s and its second at about 1.17 s, so these trees should show
    // 0, 1 and 2 dots.
    script << open << "tap " << dot[0] << " " << dot[1] << "\n"
           << "wait 0.55\ntree\nwait 0.5\ntree\nwait 0.2\ntree\n";
    auto r = again.run(script.str());
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    auto pops = popSounds(r);
    ASSERT_EQ(pops.size(), 1u);
    // The test does not fix which pop sound is drawn; one of these four is enough.
    std::set<std::string> allowed{"pop2.caf", "pop3.caf", "pop4.caf", "pop5.caf"};
    EXPECT_TRUE(allowed.count(pops[0].value("file", "")));
    EXPECT_EQ(r.eventsOfType("vibrate").size(), 1u);

    // Level 2 arrives 0.5 s after the pop and brings its dots only once its
    // own 0.5 s fade is over, the second 1/6 s after the first.
    auto trees = r.eventsOfType("tree");
    // There are four trees and not three, because the opening script ends with a tree of its own.
    // Index 0 shows level 1 before the tap.
    ASSERT_EQ(trees.size(), 4u);
    auto levels = findNodes(trees[1]["root"], "ZBSLevelView");
    ASSERT_EQ(levels.size(), 2u) << "the finished level stays 0.5 s under the new one";
    EXPECT_EQ(findNodes(*levels.back(), "PopDot").size(), 0u);
    levels = findNodes(trees[2]["root"], "ZBSLevelView");
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(findNodes(*levels.back(), "PopDot").size(), 1u);
    levels = findNodes(trees[3]["root"], "ZBSLevelView");
    EXPECT_EQ(findNodes(*levels.back(), "PopDot").size(), 2u);
}

TEST(ClassicGame, ADragAcrossTheLevelPopsEveryDotAndLevelsFollow) {
    Scenario s;
    // No seed is set: the sweep covers the whole level, so the result must not depend on where the
    // dots lie.
    std::string script = std::string("set dotSpeed float 0\n") + kOpenClassic;
    // The last pop comes at the latest when the sweep ends. Level 4 then needs 0.5 s to arrive,
    // 0.5 s to fade in and three gaps of 1/6 s for its four dots, 1.5 s in all, which is just the
    // wait given here. A shorter wait could miss the last dot.
    for (int level = 1; level <= 3; ++level)
        script += sweep() + "wait 1.5\n";
    script += "tree\n";
    auto r = s.run(script);
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    // One sweep is meant to finish exactly one level. The finger can still be moving when the next
    // level's dots appear, so an exact sum also catches dots popped too early or popped twice.
    EXPECT_EQ(popSounds(r).size(), 1u + 2u + 3u);
    EXPECT_EQ(r.eventsOfType("vibrate").size(), 6u);
    EXPECT_EQ(dotsInTopLevel(r), 4u);
}

TEST(ClassicGame, MaxLevelRepeatsTheLastLevel) {
    Scenario s;
    std::string script = std::string("set dotSpeed float 0\nset maxLevel int 2\n") + kOpenClassic;
    std::vector<size_t> seen;
    auto r0 = s.run(script + "tree\n");
    seen.push_back(dotsInTopLevel(r0));
    // Each pass replays the script from the opening with one more sweep at its end, and looks at
    // the level that follows. The counts are 1 at the start, 2 after level 1, and 2 again after
    // level 2, because maxLevel holds it there.
    for (int level = 1; level <= 2; ++level) {
        script += sweep() + "wait 1.5\n";
        seen.push_back(dotsInTopLevel(s.run(script + "tree\n")));
    }
    EXPECT_EQ(seen, (std::vector<size_t>{1, 2, 2}));
}

TEST(ClassicGame, WithThePopSoundOffALevelPopsSilentlyButStillVibrates) {
    Scenario s;
    std::string script =
        std::string("set dotSpeed float 0\nset dotPopSound bool false\n") + kOpenClassic;
    // The first sweep clears level 1 and the second clears level 2. No third level is needed, so a
    // short wait closes the script.
    auto r = s.run(script + sweep() + "wait 1.5\n" + sweep() + "wait 0.2\n");
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_TRUE(popSounds(r).empty());
    // One vibration for each pop, 1 + 2, proves that the dots did pop; an empty sound list alone
    // would also fit a sweep that hit nothing.
    EXPECT_EQ(r.eventsOfType("vibrate").size(), 3u);
}

TEST(ClassicGame, AHeldFingerPopsADotThatDriftsUnderIt) {
    // Where the dot of a seeded run passes, found by watching it.
    std::string open = kOpenClassic;
    Scenario watch;
    watch.seed(11);
    std::string looks;
    for (int i = 0; i < 30; ++i)
        looks += "wait 0.1\ntree\n";
    // The opening leaves dotSpeed alone here, since the dot has to move. Tree i is taken 0.1 * (i
    // + 1) s after the opening.
    auto seen = watch.run(open + looks);
    ASSERT_EQ(seen.exitCode, 0) << seen.errorOutput;
    auto trees = seen.eventsOfType("tree");
    ASSERT_EQ(trees.size(), 30u);
    auto start = centre(*findNode(trees[0]["root"], "PopDot"));
    // A point on the dot's path at least 150 points from where it starts.
    int later = -1;
    std::vector<double> there;
    for (int i = 1; i < 30 && later < 0; ++i) {
        auto* dot = findNode(trees[i]["root"], "PopDot");
        ASSERT_NE(dot, nullptr);
        auto c = centre(*dot);
        // 150 points is well over half the width of a 120 point dot, so the finger does not touch
        // the dot when it lands. Keeping both coordinates above 100 keeps it away from the home
        // button in the corner.
        if (std::hypot(c[0] - start[0], c[1] - start[1]) > 150 && c[0] > 100 && c[1] > 100) {
            later = i;
            there = c;
        }
    }
    // This must come before the coordinates are used: without a match the vector is still empty
    // and indexing it would be invalid.
    ASSERT_GE(later, 0) << "the dot does not travel far enough to test";

    Scenario hold;
    hold.seed(11);
    std::ostringstream script;
    // The finger lands at 0.1 s, the moment of tree 0, and must already be resting there when the
    // dot arrives.
    script << open << "wait 0.1\ndown 1 " << there[0] << " " << there[1] << "\n";
    // These waits hold the finger until 0.2 s after the moment the dot was seen there. If later is
    // 12, the dot was seen at 1.3 s and the finger lifts at 1.5 s.
    for (int i = 1; i <= later + 2; ++i)
        script << "wait 0.1\n";
    script << "up 1\n";
    auto r = hold.run(script.str());
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(popSounds(r).size(), 1u);
}

TEST(HomeButton, OneTapArmsItTwoTapsGoHomeSkippingThePicker) {
    Scenario s;
    // 3.5 s is longer than the button stays armed, so the second tap starts over and plays
    // home1.wav again.
    auto once = s.run(std::string(kOpenClassic) + "tap 50 52\nwait 3.5\ntap 50 52\nwait 1\n");
    ASSERT_EQ(once.exitCode, 0) << once.errorOutput;
    EXPECT_EQ(once.lastStack().back(), "ZBGameViewController")
        << "two taps 3.5 s apart only arm the button twice";
    auto sounds = once.soundsPlayed();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "home1.wav"), 2);

    Scenario twice;
    auto r = twice.run(std::string(kOpenClassic) + "tap 50 52\nwait 0.5\ntap 50 52\nwait 1\n");
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(r.lastStack(), std::vector<std::string>{"QGHomeViewController"});
    sounds = r.soundsPlayed();
    // Only the end of the list is compared, because opening the game has already played sounds of
    // its own.
    EXPECT_EQ(std::vector<std::string>(sounds.end() - 3, sounds.end()),
              (std::vector<std::string>{"home1.wav", "home2.wav", "swish.wav"}));
}

// Which side of a dot the finger hits picks its pop: the tree right after
// the touch shows the pop under way.
TEST(ClassicGame, TheSideOfATapPicksItsPopAnimation) {
    struct Case {
        const char* name;
        double dx, dy;
    };
    // 40 points off centre is still inside a dot of 120, whose edge is 60 away. One offset is far
    // larger than the other, which leaves no doubt about the side.
    const Case cases[] = {
        {"right", 40, 1}, {"below", -1, 40}, {"left", -40, -1}, {"above", 1, -40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario first;
        first.seed(5);
        std::string open = std::string("set dotSpeed float 0\n") + kOpenClassic + "tree\n";
        auto seen = first.run(open);
        ASSERT_EQ(seen.exitCode, 0) << seen.errorOutput;
        auto seenTree = seen.lastTree();
        ASSERT_TRUE(seenTree);
        auto* dotNode = findNode(*seenTree, "PopDot");
        ASSERT_NE(dotNode, nullptr);
        auto dot = centre(*dotNode);
        // The width before the tap is the base for the ratios below. For a dot of 120 they give 12
        // for a tenth, 1.2 for a hundredth and 192 for 1.6 times.
        double side = (*dotNode)["frame"][2].get<double>();

        Scenario s;
        s.seed(5);
        std::ostringstream script;
        // There is no wait between the tap and the tree. The checks expect the size the pop is
        // heading for, not one in between.
        script << open << "tap " << dot[0] + c.dx << " " << dot[1] + c.dy << "\ntree\n";
        auto r = s.run(script.str());
        ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
        auto tree = r.lastTree();
        ASSERT_TRUE(tree);
        auto* level = findNode(*tree, "ZBSLevelView");
        ASSERT_NE(level, nullptr);
        auto* popping = findNode(*level, "PopDot");
        ASSERT_NE(popping, nullptr);
        double shown = (*popping)["frame"][2].get<double>();
        auto plain = findNodes(*level, "View");
        // Made a std::string so that == compares the text; on two plain char pointers it would
        // compare addresses.
        std::string what(c.name);
        if (what == "right") {
            // Colour explosion: one ring growing tenfold, the dot shrinking.
            ASSERT_EQ(plain.size(), 1u);
            // The right and left pops shrink the dot to the same width, so the single ring is what
            // tells them apart.
            EXPECT_NEAR((*plain[0])["frame"][2].get<double>(), 200, 1);
            EXPECT_NEAR(shown, side * 0.1, 1);
        } else if (what == "below") {
            // Split: 10 to 30 discs of 14 points.
            EXPECT_GE(plain.size(), 10u);
            EXPECT_LE(plain.size(), 30u);
            // The tolerance of 1 is narrow enough to tell this pop, about 1.2 for a dot of 120,
            // from the ones that stop at 12.
            EXPECT_NEAR(shown, side * 0.01, 1);
        } else if (what == "left") {
            // Spiral: no particles, the dot shrinking to a tenth.
            EXPECT_TRUE(plain.empty());
            EXPECT_NEAR(shown, side * 0.1, 1);
        } else {
            // Pop: no particles, the dot growing to 1.6 times.
            EXPECT_TRUE(plain.empty());
            EXPECT_NEAR(shown, side * 1.6, 1);
        }
    }
}

TEST(GamePicker, TheOtherCardsOpenTheirScreensAndTheHomeButtonLeadsBack) {
    struct Case {
        const char* screen;
        int y;
    };
    for (const auto& c : {Case{"GameViewController", 430}, Case{"CountingGameViewController", 660},
                          Case{"RattleGameViewController", 820}}) {
        SCOPED_TRACE(c.screen);
        Scenario s;
        auto r = s.run("wait 1.5\ntap 195 422\nwait 0.6\ntap 195 " + std::to_string(c.y) +
                       "\nwait 0.6\ntap 50 52\nwait 0.5\ntap 50 52\nwait 1\n");
        ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
        auto screens = r.eventsOfType("screen");
        ASSERT_GE(screens.size(), 3u);
        // The last screen event is the return home, so the one before it shows the game that the
        // card opened.
        EXPECT_EQ(screens[screens.size() - 2]["stack"].back(), c.screen);
        EXPECT_EQ(r.lastStack(), std::vector<std::string>{"QGHomeViewController"});
    }
}

// A finger resting on the picker's home button while a second one opens a
// game must not take the game away when it lifts.
TEST(GamePicker, AFingerLeftOnTheHomeButtonWhileAGameOpensIsLetGo) {
    Scenario s;
    // Finger 1 rests on the home button, finger 2 taps the Classic card within 0.05 s, and finger
    // 1 lifts only 1 s later, when the game is already on top.
    auto r = s.run(
        "wait 1.5\ntap 195 422\nwait 0.6\n"
        "down 1 50 50\nwait 0.1\ndown 2 195 200\nwait 0.05\nup 2\nwait 1\nup 1\nwait 1\n");
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(r.lastStack().back(), "ZBGameViewController");
    auto sounds = r.soundsPlayed();
    // Not even the first step of the button may happen: a lift taken as a tap would arm it and
    // play home1.wav without changing the stack.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "home1.wav"), 0);
}
