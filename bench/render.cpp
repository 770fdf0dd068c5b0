// Per-frame cost of turning scenes into the batched triangle list. Each
// iteration is one frame: clear the list, emit every shape, tessellate.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <cmath>
#include <memory>

#include "toolkit/render/DrawList.h"
#include "toolkit/render/Renderer.h"

using namespace tk;
using namespace tk::render;

namespace {

constexpr double kPhoneScale = 3;
const Size kPhone{390, 844};

// A CPU renderer the size of a phone's screen in pixels.
std::unique_ptr<Renderer> phoneRenderer() {
    return Renderer::makeSoftware(int(kPhone.width * kPhoneScale),
                                  int(kPhone.height * kPhoneScale));
}

// Where the n-th of many shapes sits, spread over the screen without
// randomness so every run draws the same frame.
Point spot(int i, int count) {
    double golden = 0.6180339887498949;
    double fx = std::fmod(i * golden, 1.0), fy = (i + 0.5) / count;
    return {20 + fx * (kPhone.width - 40), 20 + fy * (kPhone.height - 40)};
}

void drawDot(DrawList& list, Point c, double size, const Color& color) {
    Rect r{c.x - size / 2, c.y - size / 2, size, size};
    list.fillEllipse(r, color);
    list.strokeEllipse(r.insetBy(5, 5), 10, Color::white());
}

void report(benchmark::State& state, const DrawList& list, int shapes) {
    state.counters["vertices"] = double(list.vertexCount());
    state.counters["triangles"] = double(list.triangleCount());
    state.SetComplexityN(shapes);
}

void BM_Dots(benchmark::State& state) {
    int count = int(state.range(0));
    DrawList list;
    list.setScale(kPhoneScale);
    for (auto _ : state) {
        list.clear();
        for (int i = 0; i < count; ++i)
            drawDot(list, spot(i, count), 120, Color{0.9, 0.3, 0.2});
        benchmark::DoNotOptimize(list.batches().data());
    }
    report(state, list, count);
}
BENCHMARK(BM_Dots)
    ->Arg(100)
    ->RangeMultiplier(2)
    ->Range(25, 400)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

void BM_Particles(benchmark::State& state) {
    int count = int(state.range(0));
    DrawList list;
    list.setScale(kPhoneScale);
    for (auto _ : state) {
        list.clear();
        for (int i = 0; i < count; ++i) {
            Point c = spot(i, count);
            list.pushAlpha(0.4 + 0.6 * (i % 5) / 4.0);
            list.fillEllipse({c.x - 4, c.y - 4, 8, 8}, Color{0.2, 0.6, 1.0});
            list.popAlpha();
        }
        benchmark::DoNotOptimize(list.batches().data());
    }
    report(state, list, count);
}
BENCHMARK(BM_Particles)
    ->Arg(500)
    ->RangeMultiplier(2)
    ->Range(125, 2000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

// The home screen's layers: a full-screen gradient, five drifting dots with
// rings, the large play button (an image with a soft shadow) and the small
// menu button (a rounded rectangle, a border and an image).
void BM_HomeScreen(benchmark::State& state) {
    auto playImage = Bitmap::make(600, 600);
    auto menuImage = Bitmap::make(120, 120);
    DrawList list;
    list.setScale(kPhoneScale);
    for (auto _ : state) {
        list.clear();
        list.fillLinearGradient({0, 0, kPhone.width, kPhone.height}, 0, 0,
                                {{0, Color{0.10, 0.10, 0.25}}, {1, Color{0.02, 0.02, 0.06}}},
                                {0.5, 0}, {0.5, 1});
        for (int i = 0; i < 5; ++i) {
            list.pushTransform(AffineTransform::makeTranslation(40 + 70 * i, 150 + 120 * i));
            drawDot(list, {0, 0}, 120, Color{0.3 + 0.1 * i, 0.8 - 0.1 * i, 0.4});
            list.popTransform();
        }
        Rect play{95, 322, 200, 200};
        list.drawShadow(play, 100, kAllCorners, true, Color{0, 0, 0, 0.5}, {0, 4}, 12);
        list.drawBitmap(playImage, play);
        Rect menu{20, 780, 44, 44};
        list.pushClip(menu, 10);
        list.fillRoundedRect(menu, 10, kAllCorners, Color{1, 1, 1, 0.2});
        list.drawBitmap(menuImage, menu.insetBy(6, 6));
        list.popClip();
        list.strokeRoundedRectInside(menu, 10, kAllCorners, 2, Color::white());
        benchmark::DoNotOptimize(list.batches().data());
    }
    report(state, list, 1);
}
BENCHMARK(BM_HomeScreen)->Unit(benchmark::kMicrosecond);

// A headless phone screenshot drawn on the CPU: a full-screen gradient and
// N dots with rings, half of them fading as groups, then read back.
void BM_PhoneScreenshot(benchmark::State& state) {
    int count = int(state.range(0));
    DrawList list;
    list.setScale(kPhoneScale);
    list.fillLinearGradient({0, 0, kPhone.width, kPhone.height}, 0, 0,
                            {{0, Color{0.85, 0.75, 0.45}}, {1, Color{0.65, 0.55, 0.25}}}, {0, 0},
                            {1, 1});
    for (int i = 0; i < count; ++i) {
        if (i % 2)
            list.beginGroup(0.5);
        drawDot(list, spot(i, count), 120, Color{0.3, 0.7, 0.2});
        if (i % 2)
            list.endGroup();
    }
    auto renderer = phoneRenderer();
    for (auto _ : state) {
        renderer->clear(Color::black());
        renderer->draw(list);
        benchmark::DoNotOptimize(renderer->readPixels());
    }
    report(state, list, count);
}
BENCHMARK(BM_PhoneScreenshot)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The same with one dot, written as the headless runner writes a screenshot.
void BM_PhoneScreenshotFile(benchmark::State& state) {
    DrawList list;
    list.setScale(kPhoneScale);
    list.fillLinearGradient({0, 0, kPhone.width, kPhone.height}, 0, 0,
                            {{0, Color{0.85, 0.75, 0.45}}, {1, Color{0.65, 0.55, 0.25}}}, {0, 0},
                            {1, 1});
    drawDot(list, spot(0, 1), 120, Color{0.3, 0.7, 0.2});
    auto renderer = phoneRenderer();
    const std::string path = "/tmp/zimble-bench-screenshot.png";
    for (auto _ : state) {
        renderer->clear(Color::black());
        renderer->draw(list);
        benchmark::DoNotOptimize(renderer->writePNG(path));
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_PhoneScreenshotFile)->Unit(benchmark::kMillisecond);

// What a window drawn on the CPU redraws a frame on the animated home
// screen: a box around a drifting dot (its old and new place), the
// full-screen gradient under it and the dot, a few times over in rows of
// dots as the home screen has them.
void BM_DamagedBoxes(benchmark::State& state) {
    DrawList list;
    list.setScale(kPhoneScale);
    list.fillLinearGradient({0, 0, kPhone.width, kPhone.height}, 0, 0,
                            {{0, Color{0.10, 0.10, 0.25}}, {1, Color{0.02, 0.02, 0.06}}}, {0.5, 0},
                            {0.5, 1});
    for (int i = 0; i < 5; ++i)
        drawDot(list, {100 + 40.0 * i, 150 + 120.0 * i}, 131,
                Color{0.3 + 0.1 * i, 0.8 - 0.1 * i, 0.4});
    auto renderer = phoneRenderer();
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            int x = int((100 + 40.0 * i - 75) * kPhoneScale),
                y = int((150 + 120.0 * i - 75) * kPhoneScale);
            renderer->setOutputArea(x, y, int(150 * kPhoneScale), int(150 * kPhoneScale));
            renderer->clear(Color::black());
            renderer->draw(list);
        }
        benchmark::DoNotOptimize(renderer->cpuOutput()->rgba().data());
    }
    report(state, list, 5);
}
BENCHMARK(BM_DamagedBoxes)->Unit(benchmark::kMillisecond);

// The home screen's pulsing play button on the CPU: its image, a disc with
// clear corners, drawn scaled by a step of its pulse, per pixel covered.
void BM_ScaledImage(benchmark::State& state) {
    constexpr int kSide = 292;  // the button's side at 3x
    auto disc = Bitmap::make(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &disc->rgba[size_t(y * kSide + x) * 4];
            const double r = std::hypot(x - kSide / 2.0, y - kSide / 2.0) / (kSide / 2.0);
            p[0] = 240, p[1] = 200, p[2] = 60, p[3] = uint8_t(r < 1 ? 255 : 0);
        }
    auto renderer = Renderer::makeSoftware(kSide * 2, kSide * 2);
    DrawList list;
    const double side = kSide * 1.07;
    list.drawBitmap(disc, {kSide - side / 2 + 0.3, kSide - side / 2 + 0.6, side, side});
    for (auto _ : state) {
        renderer->clear(Color(0.1, 0.1, 0.3));
        renderer->draw(list);
        benchmark::DoNotOptimize(renderer->cpuOutput()->rgba().data());
    }
    state.counters["pixels"] =
        benchmark::Counter(side * side, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScaledImage)->Unit(benchmark::kMicrosecond);

}  // namespace
