// The CPU drawing's bytes, one digest for each way a raster is drawn into,
// printed one line each ("name digest"). Built into both browser builds
// (with WebAssembly SIMD and without, run under node) and the desktop's;
// tests/web/raster-bytes.test.mjs needs them all to print the same lines:
// the vector code draws what the scalar code does, byte for byte.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/support/RasterCases.h"
#include "toolkit/render/Raster.h"

namespace {

using tk::render::Bitmap;
using tk::render::Raster;
using tk::render::Vertex;
using namespace tk::render::cases;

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
    print("background", background());
    const Raster p = picture();
    for (const Composite& c : kComposites) {
        Raster target = background();
        c.draw(target, p);
        print(c.name, target);
    }

    // Triangles: one colour, colours mixed across, and textured (tinted and
    // half see-through), at sub-pixel corners; the last texture's
    // coordinates lie beyond the range the vector code's quick floor takes
    // (clamped to the edges, of a texture whose edges are not clear).
    const Bitmap texture = randomBitmap(19, 13, 3, true), solid = randomBitmap(19, 13, 5, false);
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
        Raster target = background();
        const Vertex vertices[] = {t.a, t.b, t.c};
        const int indices[] = {0, 1, 2};
        target.drawTriangles(vertices, indices, t.texture);
        print(t.name, target);
    }
    return 0;
}
