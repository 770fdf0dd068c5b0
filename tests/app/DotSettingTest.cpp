#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "app/DotSetting.h"
#include "toolkit/foundation/TempDirectory.h"
#include "toolkit/foundation/UserDefaults.h"

using tk::UserDefaults;

namespace {

class DotSettingTest : public ::testing::Test {
  protected:
    void SetUp() override { UserDefaults::setDataDirectory(dir.path()); }

    TempDirectory dir;
};

}  // namespace

// Only a damaged store holds a value the sliders cannot make: not a number
// left every Classic dot without a frame, a size of 0 or less left no dot
// to tap, a border of a million points flooded the screen white. Each reads
// as what a parent could have chosen; what is not a number at all, as the
// first run's value.
TEST_F(DotSettingTest, AStoredValueReadsWithinTheSlidersRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const DotSetting& setting;
        std::optional<float> stored;  // none: the key is missing
        double read;
    } cases[] = {
        {kDotSize, 250, 250},
        {kDotSize, nan, 120},
        {kDotSize, inf, 120},
        {kDotSize, -inf, 120},
        {kDotSize, 3.4e38f, 400},
        {kDotSize, 0, 40},
        {kDotSize, -50, 40},
        {kDotSize, std::nullopt, 40},
        {kDotBorderSize, 7.5, 7.5},
        {kDotBorderSize, nan, 10},
        {kDotBorderSize, 1e6, 28},
        {kDotBorderSize, -3, 0},
        {kDotBorderSize, std::nullopt, 0},
        {kDotSpeed, 42, 42},
        {kDotSpeed, -inf, 3},
        {kDotSpeed, nan, 3},
        {kDotSpeed, 1e6, 100},
        {kDotSpeed, -4, 0},
        {kDotSpeed, std::nullopt, 0},
    };
    auto& store = UserDefaults::standard();
    for (const auto& c : cases) {
        if (c.stored)
            store.setFloat(*c.stored, c.setting.key);
        else
            store.removeObjectForKey(c.setting.key);
        EXPECT_EQ(c.setting.read(), c.read)
            << c.setting.key << " " << (c.stored ? std::to_string(*c.stored) : "missing");
    }
    // The store itself keeps what was written: a missing size still reads 0.
    EXPECT_EQ(store.floatForKey("dotSize"), 0);
}
