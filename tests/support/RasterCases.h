#pragma once
// What the rasteriser's vector code is checked on, against narrower vectors
// or none: RasterTest (on this machine) and tools/raster-bytes.cpp (in the
// browser builds). Plain C++, no test framework, so both can build it.

#include <cstdint>
#include <random>

#include "toolkit/render/Raster.h"

namespace tk::render::cases {

// Pixels made premultiplied by Raster::setTintedBitmap: random, with what
// a composite meets in a picture where `picture`: a clear border and
// corner, an opaque block, and a block of one colour half covered. Odd
// widths leave pixels over from every vector.
inline Bitmap randomBitmap(int width, int height, unsigned seed, bool picture) {
    Bitmap b;
    b.width = width, b.height = height;
    b.rgba.resize(size_t(width) * size_t(height) * 4);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &b.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            for (int k = 0; k < 4; ++k)
                px[k] = uint8_t(random());
            if (!picture)
                px[3] = x % 3 ? 255 : px[3];
            else if (x == 0 || y == 0 || x == width - 1 || y == height - 1 || (x < 8 && y < 8))
                px[3] = 0;
            else if (x > 20)
                px[0] = 200, px[1] = 30, px[2] = 90, px[3] = y < 12 ? 255 : 128;
        }
    return b;
}

inline Raster randomPixels(int width, int height, unsigned seed, bool picture) {
    Raster r;
    r.setTintedBitmap(randomBitmap(width, height, seed, picture), 1, 1, 1);
    return r;
}

// The target and the picture put on it.
inline Raster background() {
    return randomPixels(63, 47, 11, false);
}
inline Raster picture() {
    return randomPixels(37, 23, 7, true);
}

// Each way a picture is put down: moved by whole pixels and fractions of
// one, faded, clipped by the target's edge, or scaled.
struct Composite {
    const char* name;
    float opacity;
    int dx, dy, fx, fy;
    double scale;  // 0: moved, not scaled

    void draw(Raster& target, const Raster& picture) const {
        if (scale)
            target.compositeScaled(picture, opacity, scale, 6.3, 2.9);
        else
            target.composite(picture, opacity, dx, dy, fx, fy);
    }
};
inline constexpr Composite kComposites[] = {
    {"composite", 1, 5, 3, 0, 0, 0},
    {"composite-faded", 0.6f, 5, 3, 0, 0, 0},
    {"composite-moved-x", 1, 9, 4, 77, 0, 0},
    {"composite-moved-y", 1, 9, 4, 0, 200, 0},
    {"composite-moved-faded", 0.3f, 2, 7, 130, 45, 0},
    {"composite-moved-clipped", 1, 40, 30, 13, 250, 0},
    {"composite-scaled-up", 1, 0, 0, 0, 0, 1.37},
    {"composite-scaled-down-faded", 0.8f, 0, 0, 0, 0, 0.71},
};

}  // namespace tk::render::cases
