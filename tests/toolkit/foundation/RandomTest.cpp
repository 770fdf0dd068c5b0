#include <gtest/gtest.h>

#include <map>

#include "toolkit/foundation/Random.h"

namespace {

class RandomTest : public ::testing::Test {};

std::vector<uint32_t> draw(int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(tk::random32());
    return out;
}

}  // namespace

TEST_F(RandomTest, ScriptedSourceRepeatsItsValuesInOrder) {
    tk::setRandomSource(tk::makeScriptedRandom({7, 0, 0xffffffffu}));
    EXPECT_EQ(draw(5), (std::vector<uint32_t>{7, 0, 0xffffffffu, 7, 0}));
    tk::setRandomSource(tk::makeScriptedRandom({}));
    EXPECT_EQ(tk::random32(), 0u);
}

TEST_F(RandomTest, SeededSourceIsRepeatableAndUsesTheWholeSeed) {
    tk::setRandomSource(tk::makeSeededRandom(42));
    auto first = draw(8);
    tk::setRandomSource(tk::makeSeededRandom(42));
    EXPECT_EQ(draw(8), first);
    tk::setRandomSource(tk::makeSeededRandom(1));
    auto low = draw(8);
    // The low 32 bits equal the previous seed, so only the upper half can make the sequences
    // differ.
    tk::setRandomSource(tk::makeSeededRandom((uint64_t{1} << 32) | 1));
    EXPECT_NE(draw(8), low);
}

TEST_F(RandomTest, DoubleFollowsTheScaledDrawAndNeverReachesHi) {
    // The draw is scaled by 2^-32: 0x40000000 is a quarter, so 10 + 0.25 * 10 = 12.5, and the
    // largest draw ends 2^-31 short of 1 on a range of width 2.
    struct Case {
        uint32_t draw;
        double lo, hi, expected;
    } cases[] = {
        {0, -1, 1, -1},
        {0x80000000u, -1, 1, 0},
        {0x40000000u, 10, 20, 12.5},
        {0xffffffffu, -1, 1, 1 - 0x1p-31},
    };
    for (const auto& c : cases) {
        tk::setRandomSource(tk::makeScriptedRandom({c.draw}));
        EXPECT_DOUBLE_EQ(tk::randomDouble(c.lo, c.hi), c.expected) << c.draw;
    }
    // Far from zero the scaled draw rounds up to hi; it must stay below.
    tk::setRandomSource(tk::makeScriptedRandom({0xffffffffu}));
    // Doubles near 1e9 lie about 1.2e-7 apart, so a gap of 2^-32 is lost in rounding.
    EXPECT_LT(tk::randomDouble(1e9, 1e9 + 1), 1e9 + 1);
}

TEST_F(RandomTest, BelowRejectsTheBiasedTopAndStaysInRange) {
    // 2^32 mod 3 = 1: the draw 0 would favour 0, so it is skipped.
    tk::setRandomSource(tk::makeScriptedRandom({0, 5}));
    // The accepted draw is 5, and 5 mod 3 = 2.
    EXPECT_EQ(tk::randomBelow(3), 2u);
    tk::setRandomSource(tk::makeScriptedRandom({0xffffffffu}));
    EXPECT_EQ(tk::randomBelow(1), 0u);
    EXPECT_EQ(tk::randomBelow(0), 0u);

    tk::setRandomSource(tk::makeSeededRandom(7));
    std::map<uint32_t, int> seen;
    for (int i = 0; i < 6000; ++i)
        ++seen[tk::randomBelow(6)];
    ASSERT_EQ(seen.size(), 6u);
    for (auto& [value, count] : seen) {
        EXPECT_LT(value, 6u);
        // An even spread gives about 1000 for each value; the seed is fixed, so the counts repeat
        // from run to run.
        EXPECT_GT(count, 800) << value;
    }
}

TEST_F(RandomTest, UnseededSourceVaries) {
    auto values = draw(16);
    std::sort(values.begin(), values.end());
    // std::unique only drops equal neighbours, hence the sort. Asking for more than 8 distinct
    // values out of 16 leaves room for chance repeats.
    EXPECT_GT(std::unique(values.begin(), values.end()) - values.begin(), 8);
}
