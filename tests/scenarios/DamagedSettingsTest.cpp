// A settings store damaged to values no slider can make (not a number,
// infinities, sizes of 0 or less, speeds far past the slider's) still gives
// every game dots a child can see and tap, and levels that end.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "scenarios/TreeGeometry.h"
#include "support/Scenario.h"

using nlohmann::json;
using zimble::testing::at;
using zimble::testing::Box;
using zimble::testing::box;
using zimble::testing::findNodes;
using zimble::testing::Scenario;
using zimble::testing::ScenarioResult;

namespace {

// The store is damaged after the first run has written its defaults; the
// relaunch makes the home background read it too.
std::string damaged(const char* key, const char* value) {
    return std::string("wait 0.1\nset ") + key + " float " + value + "\nrelaunch\nwait 3\ntree\n";
}
const char* const kOpenClassic = "tap 195 422\nwait 0.6\ntap 195 200\nwait 1.5\ntree\n";
const char* const kCollectorThenCounting =
    "tap 50 52\nwait 0.3\ntap 50 52\nwait 1\ntap 195 422\nwait 0.6\ntap 195 430\nwait 3\ntree\n"
    "tap 50 52\nwait 0.3\ntap 50 52\nwait 1\ntap 195 422\nwait 0.6\ntap 195 660\nwait 2\ntree\n";

// Dots of `className` in the n-th tree of the run (the last level view's,
// for Classic), each with a frame of finite numbers.
std::vector<Box> piecesIn(const ScenarioResult& r, size_t n, const std::string& className) {
    auto trees = r.eventsOfType("tree");
    if (n >= trees.size())
        return {};
    const json& root = trees[n]["root"];
    auto levels = findNodes(root, "ZBSLevelView");
    const json& scope = className == "PopDot" && !levels.empty() ? *levels.back() : root;
    std::vector<Box> out;
    for (const json* node : findNodes(scope, className)) {
        const json& f = (*node)["frame"];
        bool finite = f.size() == 4;
        for (const auto& v : f)
            finite = finite && v.is_number() && std::isfinite(v.get<double>());
        EXPECT_TRUE(finite) << className << " " << f.dump();
        if (finite)
            out.push_back(box(*node));
    }
    return out;
}

// Big enough to tap, with its centre on the phone's screen.
void expectPlayable(const std::vector<Box>& pieces, size_t count, const char* where) {
    EXPECT_EQ(pieces.size(), count) << where;
    for (const Box& b : pieces) {
        EXPECT_GE(b.w, 40) << where;
        EXPECT_TRUE(b.cx() >= 0 && b.cx() <= 390 && b.cy() >= 0 && b.cy() <= 844)
            << where << " at " << b.cx() << "," << b.cy();
    }
}

}  // namespace

TEST(DamagedSettings, EveryGameShowsDotsToPlayWith) {
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"dotSize", "nan"},  {"dotSize", "-inf"}, {"dotSize", "0"},    {"dotSize", "-50"},
        {"dotSpeed", "nan"}, {"dotSpeed", "inf"}, {"dotSpeed", "1e6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        Scenario s;
        s.seed(5);
        std::string script = damaged(c.key, c.value) + kOpenClassic;
        auto probe = s.run(script);
        EXPECT_EQ(probe.exitCode, 0) << probe.errorOutput;
        expectPlayable(piecesIn(probe, 0, "PopDot"), 5, "home");
        auto first = piecesIn(probe, 1, "PopDot");
        expectPlayable(first, 1, "classic level 1");
        if (first.size() != 1)
            continue;

        // Tapped where it is, the level's one dot pops and the next level
        // brings two.
        auto r = s.run(script + "tap " + at(first[0].cx(), first[0].cy()) + "\nwait 1.5\ntree\n" +
                       kCollectorThenCounting);
        EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
        expectPlayable(piecesIn(r, 2, "PopDot"), 2, "classic level 2");
        expectPlayable(piecesIn(r, 3, "CollectorDot"), 1, "collector dot");
        expectPlayable(piecesIn(r, 3, "Hole"), 1, "collector hole");
        expectPlayable(piecesIn(r, 4, "CountingDot"), 1, "counting dot");
    }
}
