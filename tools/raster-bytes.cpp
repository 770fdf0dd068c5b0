// The CPU drawing's bytes, one digest for each way a raster is drawn into,
// printed one line each ("name digest"). Built into both browser builds
// (with WebAssembly SIMD and without, run under node) and the desktop's;
// tests/web/raster-bytes.test.mjs needs them all to print the same lines:
// the vector code draws what the scalar code does, byte for byte.
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "toolkit/render/Raster.h"

namespace {

using tk::render::Bitmap;
using tk::render::Raster;
using tk::render::Vertex;

// Random pixels; where `picture`, what a composite meets in one: a clear
// border and corner, and a block of one colour, opaque above and half
// covered below. Odd widths leave pixels over from every vector.
Bitmap pixels(int width, int height, unsigned seed, bool picture) {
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

Raster tinted(const Bitmap& b) {
    Raster r;
    r.setTintedBitmap(b, 1, 1, 1);
    return r;
}

uint64_t digest(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (uint8_t byte : bytes)
        h = (h ^ byte) * 1099511628211ull;
    return h;
}

void print(const char* name, const Raster& r) {
    std::printf("%s %016llx\n", name, static_cast<unsigned long long>(digest(r.rgba())));
}

}  // namespace

int main() {
    const Bitmap background = pixels(63, 47, 11, false);
    print("background", tinted(background));

    const Raster picture = tinted(pixels(37, 23, 7, true));
    struct Composite {
        const char* name;
        float opacity;
        int dx, dy, fx, fy;
        double scale;  // 0: moved, not scaled
    } composites[] = {
        {"composite", 1, 5, 3, 0, 0, 0},
        {"composite-faded", 0.6f, 5, 3, 0, 0, 0},
        {"composite-moved-x", 1, 9, 4, 77, 0, 0},
        {"composite-moved-y", 1, 9, 4, 0, 200, 0},
        {"composite-moved-faded", 0.3f, 2, 7, 130, 45, 0},
        {"composite-moved-clipped", 1, 40, 30, 13, 250, 0},
        {"composite-scaled-up", 1, 0, 0, 0, 0, 1.37},
        {"composite-scaled-down-faded", 0.8f, 0, 0, 0, 0, 0.71},
    };
    for (const Composite& c : composites) {
        Raster target = tinted(background);
        if (c.scale)
            target.compositeScaled(picture, c.opacity, c.scale, 6.3, 2.9);
        else
            target.composite(picture, c.opacity, c.dx, c.dy, c.fx, c.fy);
        print(c.name, target);
    }

    // Triangles: one colour, colours mixed across, and textured (tinted and
    // half see-through), at sub-pixel corners; the last texture's
    // coordinates lie beyond the range the vector code's quick floor takes
    // (clamped to the edges, of a texture whose edges are not clear).
    const Bitmap texture = pixels(19, 13, 3, true), solid = pixels(19, 13, 5, false);
    struct Triangles {
        const char* name;
        Vertex a, b, c;
        const Bitmap* texture;
    } triangles[] = {
        {"triangle-flat",
         {2.3f, 1.7f, 0.2f, 0.6f, 0.9f, 0.55f, 0, 0},
         {60.1f, 9.4f, 0.2f, 0.6f, 0.9f, 0.55f, 0, 0},
         {17.8f, 45.2f, 0.2f, 0.6f, 0.9f, 0.55f, 0, 0},
         nullptr},
        {"triangle-mixed",
         {1.1f, 2.9f, 1, 0, 0, 1, 0, 0},
         {61.7f, 5.2f, 0, 1, 0, 0.4f, 0, 0},
         {30.4f, 46.3f, 0, 0, 1, 0.8f, 0, 0},
         nullptr},
        {"triangle-textured",
         {1.6f, 1.2f, 1, 1, 1, 1, -0.1f, 0.05f},
         {62.2f, 3.7f, 0.9f, 0.8f, 1, 0.7f, 1.2f, -0.1f},
         {8.9f, 46.1f, 1, 0.5f, 0.7f, 0.9f, 0.3f, 1.15f},
         &texture},
        {"triangle-textured-far",
         {1.6f, 1.2f, 1, 1, 1, 1, -9e5f, 0.05f},
         {62.2f, 3.7f, 1, 1, 1, 1, 9e5f, 2e6f},
         {8.9f, 46.1f, 1, 1, 1, 1, 0.3f, -2e6f},
         &solid},
    };
    for (const Triangles& t : triangles) {
        Raster target = tinted(background);
        const Vertex vertices[] = {t.a, t.b, t.c};
        const int indices[] = {0, 1, 2};
        target.drawTriangles(vertices, indices, t.texture);
        print(t.name, target);
    }
    return 0;
}
