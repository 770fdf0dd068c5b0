#include "toolkit/render/Blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tk::render {
namespace {

// A square blurred against the Gaussian's own coverage: the erf of each
// axis, multiplied. Narrow blurs use the Gaussian's kernel (within the
// rounding of its sampling), wider ones three boxes (within 4 levels, under
// 2 %); a blur wider than the square too.
TEST(BlurTest, ThreeBoxesComeWithinAFewLevelsOfTheGaussian) {
    for (double sigma : {1.5, 3.5, 4.5, 6.0, 17.0}) {
        SCOPED_TRACE(sigma);
        constexpr int kSize = 240, kFrom = 100, kTo = 140;
        auto bitmap = Bitmap::make(kSize, kSize);
        for (int y = kFrom; y < kTo; ++y)
            for (int x = kFrom; x < kTo; ++x)
                bitmap->rgba[(size_t(y) * kSize + x) * 4 + 3] = 255;
        blurAlphaToWhite(*bitmap, sigma);
        auto along = [&](int i) {
            const double k = 1 / (sigma * std::numbers::sqrt2), c = i + 0.5;
            return 0.5 * (std::erf((kTo - c) * k) - std::erf((kFrom - c) * k));
        };
        int worst = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const uint8_t* p = &bitmap->rgba[(size_t(y) * kSize + x) * 4];
                ASSERT_EQ(p[0] & p[1] & p[2], 255);
                worst =
                    std::max(worst, std::abs(p[3] - int(std::lround(255 * along(x) * along(y)))));
            }
        EXPECT_LE(worst, sigma < 4 ? 2 : 4) << "sigma " << sigma;
    }
}

}  // namespace
}  // namespace tk::render
