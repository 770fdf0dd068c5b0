/*
 * Checks the colour, number and direction helpers of Constants by fixing the random draws they
 * use. The random tests install a scripted source, call a helper and compare the result with one
 * worked out by hand; a seeded source then checks the colour ranges over many draws. The random
 * source and the main bundle are shared across the process, so a script must be installed before
 * the call it is meant for, and the bundle is put back after use.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/Constants.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/TempDirectory.h"

using tk::Color;

namespace {

class ConstantsTest : public ::testing::Test {
  protected:
    void script(std::vector<uint32_t> values) {
        tk::setRandomSource(tk::makeScriptedRandom(std::move(values)));
    }
};

void expectColor(const Color& c, double red, double green, double blue, double alpha = 1) {
    EXPECT_DOUBLE_EQ(c.red(), red);
    EXPECT_DOUBLE_EQ(c.green(), green);
    EXPECT_DOUBLE_EQ(c.blue(), blue);
    EXPECT_DOUBLE_EQ(c.alpha(), alpha);
}

}  // namespace

// A channel is its draw modulo 100, 50 (light) or 80 (dark), divided by 100, with 0.5 added for
// light colours. The second draw, 250, gives blue 0.50, 0.0 + 0.5 and 0.10; the third, 4294967295,
// gives green 0.95, 0.45 + 0.5 and 0.15.
TEST_F(ConstantsTest, RandomColoursDrawRedThenBlueThenGreen) {
    // Draws r1, r2, r3 go to red, blue, green in that order.
    script({1234567, 250, 4294967295u});
    expectColor(Constants::randomColor(), 0.67, 0.95, 0.50);
    script({1234567, 250, 4294967295u});
    expectColor(Constants::randomLightColor(), 0.17 + 0.5, 0.45 + 0.5, 0.0 + 0.5);
    script({1234567, 250, 4294967295u});
    expectColor(Constants::randomDarkColor(), 0.07, 0.15, 0.10);
}

TEST_F(ConstantsTest, RandomColourRangesAndTheirExtremes) {
    struct Case {
        const char* name;
        Color (*make)();
        uint32_t lowDraw, highDraw;
        double low, high;
    } cases[] = {
        {"color", Constants::randomColor, 300, 99, 0.0, 0.99},
        {"light", Constants::randomLightColor, 100, 49, 0.5, 0.99},
        {"dark", Constants::randomDarkColor, 160, 79, 0.0, 0.79},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One scripted value serves all three channels. For the dark range 160 % 80 is 0 and 79 %
        // 80 is 79, hence 0.0 and 0.79.
        script({c.lowDraw});
        expectColor(c.make(), c.low, c.low, c.low);
        script({c.highDraw});
        expectColor(c.make(), c.high, c.high, c.high);
    }
    // Pure black is possible; white is not, even at the top draw.
    script({0, 100, 4294967200u});
    EXPECT_EQ(Constants::randomColor(), Color::black());

    tk::setRandomSource(tk::makeSeededRandom(3));
    for (int i = 0; i < 300; ++i) {
        for (const auto& range : cases) {
            auto make = range.make;
            double lo = range.low, hi = range.high;
            Color c = make();
            for (double v : {c.red(), c.green(), c.blue()}) {
                EXPECT_GE(v, lo);
                // The slack absorbs floating-point rounding at the upper bound.
                EXPECT_LE(v, hi + 1e-12);
            }
            EXPECT_EQ(c.alpha(), 1);
        }
    }
}

TEST_F(ConstantsTest, LighterAndDarkerStayWithinRangeAndKeepAlpha) {
    // Each channel moves by 0.1 and is held within 0 to 1, so 0.95 becomes 1.0 and, in the darker
    // case, 0.05 becomes 0.0.
    auto lighter = Constants::lighterColorForColor(Color(0.95, 0.2, 1.0, 0.4));
    ASSERT_TRUE(lighter);
    expectColor(*lighter, 1.0, 0.2 + 0.1, 1.0, 0.4);
    auto darker = Constants::darkerColorForColor(Color(0.05, 0.5, 0.0, 0.7));
    ASSERT_TRUE(darker);
    expectColor(*darker, 0.0, 0.4, 0.0, 0.7);

    // A colour without RGB parts yields an empty result, so callers must test it before
    // dereferencing.
    EXPECT_FALSE(Constants::lighterColorForColor(Color::withoutRGB()));
    EXPECT_FALSE(Constants::darkerColorForColor(Color::withoutRGB()));
}

TEST_F(ConstantsTest, RandomNumberScalesTheDrawIntoAHalfOpenRange) {
    struct Case {
        uint32_t draw;
        double expected;
    } cases[] = {{0, -1}, {0x80000000u, 0}, {0xc0000000u, 0.5}, {0xffffffffu, 1 - 0x1p-31}};
    // The draw counts as a fraction of 2^32: 0xc0000000 is 0.75, and -1 + 0.75 * 2 is 0.5. The top
    // draw stays 2^-31 below the maximum; in float arithmetic it would round up to 1.
    for (const auto& c : cases) {
        script({c.draw});
        EXPECT_DOUBLE_EQ(Constants::randomNumberBetweenMin(-1, 1), c.expected) << c.draw;
    }
    script({0xffffffffu});
    EXPECT_LT(Constants::randomNumberBetweenMin(-1, 1), 1);
    script({0x40000000u});
    EXPECT_DOUBLE_EQ(Constants::randomNumberBetweenMin(0, 2 * 3.14159), 3.14159 / 2);
}

TEST_F(ConstantsTest, RandomDirectionPicksByTheDrawModuloFour) {
    script({0, 1, 2, 3, 4, 4294967295u});
    std::vector<int> directions;
    for (int i = 0; i < 6; ++i)
        directions.push_back(Constants::randomDirection());
    // The result is 1 shifted left by the draw modulo 4: 4294967295 % 4 is 3, which gives 8.
    EXPECT_EQ(directions, (std::vector<int>{1, 2, 4, 8, 1, 8}));
}

TEST_F(ConstantsTest, DirectionWordsGoThroughTheStringTable) {
    struct Case {
        int direction;
        const char* word;
    } cases[] = {{1, "right"}, {2, "left"}, {4, "up"},  {8, "down"},
                 {0, "up"},    {3, "up"},   {16, "up"}, {-1, "up"}};
    // A value that is not exactly one of the four directions, such as 3 (right and left together),
    // reads as "up".
    for (const auto& c : cases)
        EXPECT_EQ(Constants::stringForDirection(c.direction), c.word) << c.direction;

    auto& bundle = tk::Bundle::main();
    std::string saved = bundle.resourcePath();
    TempDirectory dir;
    dir.write("strings/fr/Localizable.json", R"({"up": "haut", "left": "gauche"})");
    bundle.setResourcePath(dir.path());
    bundle.setLanguage("fr");
    EXPECT_EQ(Constants::stringForDirection(0), "haut");
    EXPECT_EQ(Constants::stringForDirection(2), "gauche");
    // The French table has no entry for "down", so the key itself comes back.
    EXPECT_EQ(Constants::stringForDirection(8), "down");
    // The expectations above do not abort the test, so this restoring runs even when one fails.
    bundle.setLanguage("en");
    bundle.setResourcePath(saved);
}
