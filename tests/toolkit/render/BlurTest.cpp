#include "toolkit/render/Blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tk::render {
namespace {

// A square blurred against the Gaussian's own coverage: the erf of each
// axis, multiplied. Narrow blurs use the Gaussian's kernel (within the
// rounding of its sampling), wider ones three boxes (within 4 levels, under
// 2 %); a blur wider than the square too. The bitmap is wider than it is
// tall and the square off its middle, so rows and columns cannot be mixed up.
TEST(BlurTest, ThreeBoxesComeWithinAFewLevelsOfTheGaussian) {
    for (double sigma : {1.5, 3.5, 4.5, 6.0, 17.0}) {
        SCOPED_TRACE(sigma);
        constexpr int kWidth = 320, kHeight = 240, kLeft = 160, kTop = 100, kSide = 40;
        auto bitmap = Bitmap::make(kWidth, kHeight);
        for (int y = kTop; y < kTop + kSide; ++y)
            for (int x = kLeft; x < kLeft + kSide; ++x)
                bitmap->rgba[(size_t(y) * kWidth + x) * 4 + 3] = 255;
        blurAlphaToWhite(*bitmap, sigma);
        auto along = [&](int i, int from) {
            const double k = 1 / (sigma * std::numbers::sqrt2), c = i + 0.5;
            return 0.5 * (std::erf((from + kSide - c) * k) - std::erf((from - c) * k));
        };
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = &bitmap->rgba[(size_t(y) * kWidth + x) * 4];
                ASSERT_EQ(p[0] & p[1] & p[2], 255);
                const double expected = 255 * along(x, kLeft) * along(y, kTop);
                worst = std::max(worst, std::abs(p[3] - int(std::lround(expected))));
            }
        EXPECT_LE(worst, sigma < 4 ? 2 : 4) << "sigma " << sigma;
    }
}

}  // namespace
}  // namespace tk::render
