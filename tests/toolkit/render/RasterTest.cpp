#include "toolkit/render/Raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace tk::render {
namespace {

// Pixels made premultiplied by Raster::setTintedBitmap: random, with what
// a composite meets in a picture where `picture`: a clear border and
// corner, an opaque block, and a block of one colour half covered. Odd
// widths leave pixels over from every vector.
Raster pixels(int width, int height, unsigned seed, bool picture) {
    Bitmap b;
    b.width = width, b.height = height;
    b.rgba.resize(size_t(width) * height * 4);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &b.rgba[(size_t(y) * width + x) * 4];
            for (int k = 0; k < 4; ++k)
                px[k] = uint8_t(random());
            if (!picture)
                px[3] = x % 3 ? 255 : px[3];
            else if (x == 0 || y == 0 || x == width - 1 || y == height - 1 || (x < 8 && y < 8))
                px[3] = 0;
            else if (x > 20)
                px[0] = 200, px[1] = 30, px[2] = 90, px[3] = y < 12 ? 255 : 128;
        }
    Raster r;
    r.setTintedBitmap(b, 1, 1, 1);
    return r;
}

// Vectors wider than every machine's (where this one has them) give the
// same bytes as the narrower ones, for each way a picture is put down.
TEST(Raster, WiderVectorsCompositeTheSameBytes) {
    if (!Raster::useWiderVectors(true))
        GTEST_SKIP() << "this machine has no wider vectors";
    const Raster p = pixels(37, 23, 7, true);
    struct Case {
        float opacity;
        int dx, dy, fx, fy;
        double scale;  // 0: moved, not scaled
    } cases[] = {
        {1, 5, 3, 0, 0, 0},    {0.6f, 5, 3, 0, 0, 0},    {1, 9, 4, 77, 0, 0},
        {1, 9, 4, 0, 200, 0},  {0.3f, 2, 7, 130, 45, 0}, {1, 40, 30, 13, 250, 0},
        {1, 0, 0, 0, 0, 1.37}, {0.8f, 0, 0, 0, 0, 0.71},
    };
    for (const Case& c : cases) {
        Raster wide = pixels(63, 47, 11, false), narrow = wide;
        auto draw = [&](Raster& t) {
            if (c.scale)
                t.compositeScaled(p, c.opacity, c.scale, 6.3, 2.9);
            else
                t.composite(p, c.opacity, c.dx, c.dy, c.fx, c.fy);
        };
        draw(wide);
        Raster::useWiderVectors(false);
        draw(narrow);
        Raster::useWiderVectors(true);
        EXPECT_NE(wide.rgba(), pixels(63, 47, 11, false).rgba()) << "drew nothing";
        EXPECT_EQ(wide.rgba(), narrow.rgba())
            << "opacity " << c.opacity << " moved " << c.dx << "+" << c.fx << "/256, " << c.dy
            << "+" << c.fy << "/256, scale " << c.scale;
    }
}

}  // namespace
}  // namespace tk::render
