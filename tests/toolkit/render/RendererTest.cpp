#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "Canvas.h"
#include "toolkit/render/ImageDecoder.h"
#include "toolkit/render/PngEncoder.h"

using namespace tk;
using namespace tk::render;

TEST(Renderer, UploadsABitmapOnceAndDropsItsTextureWhenItIsGone) {
    auto renderer = Renderer::makeSoftware(16, 16);
    auto bitmap = Bitmap::make(4, 4);
    DrawList list;
    list.drawBitmap(bitmap, {0, 0, 8, 8});
    list.drawBitmap(bitmap, {8, 8, 8, 8});
    renderer->draw(list);
    renderer->draw(list);
    EXPECT_EQ(renderer->cachedTextureCount(), 1u);

    list.clear();
    bitmap.reset();
    renderer->draw(list);
    EXPECT_EQ(renderer->cachedTextureCount(), 0u);
}

TEST(Renderer, SameSceneGivesTheSameBytes) {
    auto draw = [] {
        Canvas canvas(48, 48);
        DrawList list;
        list.fillEllipse({4, 4, 40, 40}, Color{0.2, 0.6, 1});
        list.drawShadow({10, 10, 20, 20}, 5, kAllCorners, false, Color{0, 0, 0, 0.5}, {2, 2}, 6);
        canvas.render(list);
        return canvas.pixels->rgba;
    };
    EXPECT_EQ(draw(), draw());
}

TEST(Renderer, WritesTheScreenAsAPNG) {
    Canvas canvas(20, 10, Color{0, 1, 0});
    DrawList list;
    list.fillRect({0, 0, 10, 10}, Color{1, 0, 0});
    canvas.render(list);
    auto path = std::filesystem::temp_directory_path() / "zimble-render-shot.png";
    ASSERT_TRUE(canvas.renderer->writePNG(path.string()));
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    EXPECT_EQ(rgba->w, 20);
    EXPECT_EQ(rgba->h, 10);
    auto* p = static_cast<uint8_t*>(rgba->pixels);
    EXPECT_EQ(p[0], 255);           // left half red
    EXPECT_EQ(p[15 * 4 + 1], 255);  // right half green
    EXPECT_EQ(p[15 * 4 + 0], 0);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(loaded);
    std::filesystem::remove(path);

    EXPECT_FALSE(canvas.renderer->writePNG("/nonexistent-folder/x.png"));
}

namespace {

// Two pictures' largest difference in a channel, in levels of 255, and the
// mean over every channel.
void expectClose(const Bitmap& a, const Bitmap& b, int worstAllowed, double meanAllowed) {
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    int worst = 0;
    double mean = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        const int d = std::abs(a.rgba[i] - b.rgba[i]);
        worst = std::max(worst, d);
        mean += double(d) / double(a.rgba.size());
    }
    EXPECT_LE(worst, worstAllowed);
    EXPECT_LT(mean, meanAllowed);
}

// A GL renderer on an offscreen EGL display, where the machine has one.
struct GpuTarget {
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;

    GpuTarget(int w, int h) {
        // Brought up once and left loaded: the GL driver's state is lost
        // rather than freed when the driver is unloaded, as quitting video
        // or closing the last GL window does.
        static const bool offscreenVideo = [] {
            const char* was = SDL_getenv("SDL_VIDEODRIVER");
            std::string previous = was ? was : "";
            SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
            bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            SDL_setenv("SDL_VIDEODRIVER", previous.c_str(), 1);
            return up && SDL_GL_LoadLibrary(nullptr) == 0;
        }();
        if (!offscreenVideo)
            return;
        window = SDL_CreateWindow("", 0, 0, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (window)
            sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (sdl)
            renderer = std::make_unique<Renderer>(sdl);
    }
    ~GpuTarget() {
        renderer.reset();
        if (sdl)
            SDL_DestroyRenderer(sdl);
        if (window)
            SDL_DestroyWindow(window);
    }
};

}  // namespace

// Group opacity on both back ends: a disc under a ring faded as one shows
// one tone across the ring, nested groups multiply, and the GPU and the
// CPU agree.
TEST(Renderer, GroupsFadeAsOneOnTheCpuAndTheGpu) {
    DrawList list;
    list.beginGroup(0.5);
    list.fillEllipse({8, 8, 48, 48}, Color{1, 0, 0});
    list.strokeEllipse({8, 8, 48, 48}, 8, Color::white());
    list.beginGroup(0.5);
    list.fillRect({28, 28, 8, 8}, Color{0, 0, 1});
    list.fillRect({30, 30, 8, 8}, Color{0, 0, 1});
    list.endGroup();
    list.endGroup();
    list.fillRect({56, 56, 8, 8}, Color{0, 1, 0});  // after the groups, on the screen

    auto check = [](const Bitmap& pixels) {
        auto at = [&](int x, int y) {
            const uint8_t* p = pixels.rgba.data() + (size_t(y) * pixels.width + x) * 4;
            return std::array<int, 4>{p[0], p[1], p[2], p[3]};
        };
        auto near = [](std::array<int, 4> a, std::array<int, 4> b) {
            for (int i = 0; i < 4; ++i)
                if (std::abs(a[i] - b[i]) > 3)
                    return false;
            return true;
        };
        EXPECT_TRUE(near(at(32, 7), {128, 128, 128, 255}));
        EXPECT_TRUE(near(at(32, 10), {128, 128, 128, 255}));
        EXPECT_TRUE(near(at(20, 32), {128, 0, 0, 255}));
        // The blue squares overlap at (31, 31) yet show one tone: half blue
        // over the red disc, and that faded by half.
        EXPECT_TRUE(near(at(31, 31), at(29, 29)));
        EXPECT_TRUE(near(at(29, 29), {64, 0, 64, 255}));
        EXPECT_TRUE(near(at(60, 60), {0, 255, 0, 255}));
        EXPECT_TRUE(near(at(1, 1), {0, 0, 0, 255}));
    };
    Canvas cpu(64, 64);
    cpu.render(list);
    {
        SCOPED_TRACE("cpu");
        check(*cpu.pixels);
    }

    GpuTarget gpu(64, 64);
    if (!gpu.renderer)
        GTEST_SKIP() << "no GL renderer here";
    gpu.renderer->clear(Color::black());
    gpu.renderer->draw(list);
    auto pixels = gpu.renderer->readPixels();
    SCOPED_TRACE("gpu");
    check(*pixels);
}

// Through GL, a layer drawn again where it only moved or scaled is a
// textured quad of its picture, made once, faded as its triangles would be
// (alone in a faded group, or faded itself): it shows what its triangles
// showed, within a rounding at whole pixels; a fraction of a pixel samples
// the picture linearly, softening edge pixels only, as the CPU's composite
// does. Its texture goes with the layer's triangles and is made again
// after the renderer's textures were lost.
TEST(Renderer, MovedLayersDrawThroughGLAsTexturesOfTheirPictures) {
    GpuTarget gpu(120, 120);
    if (!gpu.renderer)
        GTEST_SKIP() << "no GL renderer here";
    auto kept = std::make_unique<RetainedGeometry>();
    RetainedGeometry keptDisc;
    // A shadowed dot with a ring (or a disc alone, whose triangles do not
    // overlap), inside a faded group or not, over grey.
    auto frame = [&](RetainedGeometry& geometry, double x, double y, bool grouped, double alpha = 1,
                     bool disc = false, double scale = 1) {
        DrawList list;
        list.fillRect({0, 0, 120, 120}, Color{0.35, 0.47, 0.59});
        if (grouped)
            list.beginGroup(0.6);
        list.pushAlpha(alpha);
        list.pushTransform(AffineTransform::makeTranslation(x, y));
        list.pushTransform(AffineTransform::makeScale(scale, scale));
        list.drawRetained(geometry, {disc ? 2.0 : 1.0}, [&] {
            const Rect r(0, 0, 40, 40);
            if (!disc)
                list.drawShadow(r, 20, kAllCorners, true, {0, 0, 0, 0.4}, {0, 3}, 8);
            list.fillEllipse(r, Color{0.9, 0.2, 0.3});
            if (!disc)
                list.strokeEllipse(r.insetBy(2, 2), 3, Color{1, 1, 1});
        });
        list.popTransform();
        list.popTransform();
        list.popAlpha();
        if (grouped)
            list.endGroup();
        gpu.renderer->clear(Color::black());
        gpu.renderer->draw(list);
        return gpu.renderer->readPixels();
    };
    frame(*kept, 0, 0, false);  // makes the triangles
    frame(keptDisc, 0, 0, false, 1, true);
    struct Case {
        const char* name;
        double x, y;
        bool grouped;
        double alpha;
        bool disc;
        double scale;
        int worst;    // levels of 255
        double mean;  // over every channel
    } cases[] = {
        {"whole pixels", 30, 40, false, 1, false, 1, 2, 0.05},
        {"partly off the output", -3, 70, false, 1, false, 1, 2, 0.05},
        {"in a faded group", 50, 20, true, 1, false, 1, 2, 0.05},
        {"faded, its triangles overlapping", 40, 30, false, 0.5, false, 1, 2, 0.05},
        {"a disc faded", 40, 30, false, 0.5, true, 1, 2, 0.05},
        {"a fraction of a pixel", 30.5, 40.25, false, 1, false, 1, 64, 1.5},
        {"a fraction in a faded group", 12.37, 50.81, true, 1, false, 1, 64, 1.5},
        {"a disc faded, moved by a fraction", 20.5, 60.5, false, 0.5, true, 1, 64, 1.5},
        {"a disc growing", 30, 40, false, 1, true, 1.05, 64, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RetainedGeometry fresh;
        auto triangles = frame(fresh, c.x, c.y, c.grouped, c.alpha, c.disc, c.scale);
        auto textured =
            frame(c.disc ? keptDisc : *kept, c.x, c.y, c.grouped, c.alpha, c.disc, c.scale);
        expectClose(*triangles, *textured, c.worst, c.mean);
    }
    // The fresh geometries of the cases had pictures too, gone with them.
    EXPECT_EQ(gpu.renderer->layerPictures().count(), 2u);
    const uint64_t uploaded = gpu.renderer->picturesUploaded();
    EXPECT_EQ(uploaded, 2u) << "uploaded again though unchanged";

    gpu.renderer->rendererReset();
    RetainedGeometry fresh;
    auto before = frame(fresh, 30, 40, false);
    auto after = frame(*kept, 30, 40, false);
    EXPECT_EQ(gpu.renderer->picturesUploaded(), uploaded + 1);
    int worst = 0;
    for (size_t i = 0; i < before->rgba.size(); ++i)
        worst = std::max(worst, std::abs(before->rgba[i] - after->rgba[i]));
    EXPECT_LE(worst, 2);

    // The dot's picture goes with its triangles; the disc's stays.
    kept.reset();
    RetainedGeometry other;
    frame(other, 30, 40, false);
    EXPECT_EQ(gpu.renderer->layerPictures().count(), 1u);
}

// On the CPU, faded layers that only moved are drawn from their pictures
// where fading the picture gives what fading their triangles gives: a
// faded group (its fill and ring faded as one) and a faded run whose
// triangles do not overlap (a disc). A run whose own triangles overlap (a
// ring drawn over its fill in one drawing) fades triangle by triangle,
// showing the fill through the ring, and keeps its triangles. The picture
// is made on the frame the triangles are, once.
TEST(Renderer, FadedLayersThatOnlyMovedDrawFromPicturesWhereTheyLookTheSame) {
    auto renderer = Renderer::makeSoftware(120, 120);
    struct Case {
        const char* name;
        bool grouped, overlapping;
        double x, y;
        int worst;    // levels of 255
        double mean;  // over every channel
    } cases[] = {
        {"group", true, true, 30, 40, 3, 0.1},
        {"group moved by a fraction", true, true, 12.37, 50.81, 64, 1.5},
        {"disc", false, false, 30, 40, 3, 0.1},
        {"disc moved by a fraction", false, false, 12.37, 50.81, 64, 1.5},
        {"ring over its fill", false, true, 30.5, 40.25, 2, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without geometry to keep them in, the shapes' own triangles.
        auto frame = [&](RetainedGeometry* geometry, double x, double y) {
            DrawList list;
            list.fillRect({0, 0, 120, 120}, Color{0.35, 0.47, 0.59});
            if (c.grouped)
                list.beginGroup(0.6);
            else
                list.pushAlpha(0.6);
            list.pushTransform(AffineTransform::makeTranslation(x, y));
            auto draw = [&] {
                const Rect r(0, 0, 40, 40);
                list.fillEllipse(r, Color{0.9, 0.2, 0.3});
                if (c.overlapping)
                    list.strokeEllipse(r.insetBy(2, 2), 6, Color{1, 1, 1});
            };
            if (geometry)
                list.drawRetained(*geometry, {1, double(c.overlapping)}, draw);
            else
                draw();
            list.popTransform();
            if (c.grouped)
                list.endGroup();
            else
                list.popAlpha();
            renderer->clear(Color::black());
            renderer->draw(list);
            return renderer->readPixels();
        };
        RetainedGeometry kept;
        const uint64_t made = renderer->layerPictures().rasterised();
        frame(&kept, 0, 0);  // makes the triangles, and their picture with them
        EXPECT_EQ(renderer->layerPictures().rasterised(), made + 1);
        auto triangles = frame(nullptr, c.x, c.y);
        auto kept_ = frame(&kept, c.x, c.y);
        EXPECT_EQ(renderer->layerPictures().rasterised(), made + 1);
        expectClose(*triangles, *kept_, c.worst, c.mean);
    }
}

// The screenshot encoder keeps every pixel, alpha included, through a
// standard decoder, and gives the same bytes for the same pixels.
TEST(Renderer, PNGBytesDecodeToTheSamePixels) {
    auto bitmap = Bitmap::make(37, 23);  // odd sizes: no row lines up by luck
    for (size_t i = 0; i < bitmap->rgba.size(); ++i)
        bitmap->rgba[i] = uint8_t((i * 7919) >> 3);
    for (int x = 0; x < 37 * 4; ++x)
        bitmap->rgba[size_t(10 * 37 * 4 + x)] = 200;  // a flat row among noise
    auto bytes = encodePNG(*bitmap);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, encodePNG(*bitmap));
    auto decoded = ImageDecoder::decodeData(std::string(bytes.begin(), bytes.end()), false);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width, 37);
    ASSERT_EQ(decoded->height, 23);
    EXPECT_EQ(decoded->rgba, bitmap->rgba);
    EXPECT_TRUE(encodePNG(*Bitmap::make(0, 0)).empty());
}

// A bitmap drawn a texel a pixel (a label's line, its shadow) is composited
// from a tinted picture of it on the CPU: the same pixels as its triangles
// sampled one by one, within a rounding, wherever it lands; what the
// picture cannot stand for falls back to the triangles.
TEST(Renderer, BitmapsDrawnATexelAPixelLookAsTheirTrianglesWould) {
    // White with a soft blob of coverage, as text and shadows are; and one
    // of colours, as an image is.
    auto blob = Bitmap::make(24, 16);
    auto colours = Bitmap::make(24, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            uint8_t* w = &blob->rgba[size_t(y * 24 + x) * 4];
            w[0] = w[1] = w[2] = 255;
            w[3] = uint8_t(std::max(0, 255 - 20 * (std::abs(x - 12) + std::abs(y - 8))));
            uint8_t* c = &colours->rgba[size_t(y * 24 + x) * 4];
            c[0] = uint8_t(x * 10), c[1] = uint8_t(y * 15), c[2] = 90, c[3] = uint8_t(x * 10);
        }
    struct Case {
        const char* what;
        BitmapRef bitmap;
        Rect rect;
        Color tint;
        int worst;        // levels of 255 from its triangles
        bool composited;  // from a picture
    } cases[] = {
        {"whole pixels", blob, {5, 7, 24, 16}, Color::white(), 1, true},
        {"fractions, tinted and faded", blob, {5.3, 7.8, 24, 16}, Color(0, 0, 0, 0.3), 2, true},
        {"half off the edge", blob, {-12.6, 40.2, 24, 16}, Color(0.2, 0.9, 0.4), 2, true},
        {"colours on whole pixels", colours, {10, 10, 24, 16}, Color::white(), 1, true},
        {"colours at a fraction", colours, {10.5, 10, 24, 16}, Color::white(), 0, false},
        {"scaled", blob, {5, 7, 30, 20}, Color::white(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList list;
        list.drawBitmap(c.bitmap, c.rect, c.tint);
        auto renderer = Renderer::makeSoftware(48, 64);
        Raster direct;
        direct.reset(0, 0, 48, 64);
        renderer->clear(Color(0.4, 0.5, 0.6));
        direct.clear(102, 128, 153, 255);
        renderer->draw(list);
        const Batch& batch = list.batches().front();
        direct.drawTriangles(batch.vertices, batch.indices, batch.texture.get());
        const auto& got = renderer->cpuOutput()->rgba();
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(got[i] - direct.rgba()[i]));
        EXPECT_LE(worst, c.worst);
        EXPECT_EQ(renderer->layerPictures().count(), c.composited ? 1u : 0u);
    }
}

TEST(Renderer, ABitmapsPictureGoesWithItOrWhenNotDrawnForAWhile) {
    auto renderer = Renderer::makeSoftware(48, 48);
    auto bitmap = Bitmap::make(8, 8);
    std::fill(bitmap->rgba.begin(), bitmap->rgba.end(), uint8_t(255));
    DrawList list, nothing;
    list.drawBitmap(bitmap, {4, 4, 8, 8});
    renderer->draw(list);
    EXPECT_EQ(renderer->layerPictures().count(), 1u);
    for (int frame = 0; frame < 200; ++frame)
        renderer->draw(nothing);
    EXPECT_EQ(renderer->layerPictures().count(), 0u);
    renderer->draw(list);
    EXPECT_EQ(renderer->layerPictures().count(), 1u);
    list.clear();
    bitmap.reset();
    renderer->draw(list);
    EXPECT_EQ(renderer->layerPictures().count(), 0u);
    EXPECT_EQ(renderer->layerPictures().bytes(), 0u);
}

// On the CPU, what a layer drawn unfaded at whole pixels covers with opaque
// pixels over the whole output is not drawn (its picture not even made),
// nor the clear before it; a cover that lets anything through leaves it.
TEST(Renderer, WhatAnOpaqueLayerCoversWholeIsNotDrawn) {
    struct Case {
        const char* name;
        double alpha, x;  // the cover's
        bool drawn;       // what is under it
        bool seen;
    } cases[] = {
        {"opaque at whole pixels", 1, 0, false, false},
        {"faded", 0.98, 0, true, true},
        {"at a fraction of a pixel", 1, 0.5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RetainedGeometry hidden, cover, top;
        auto frame = [&](Renderer& renderer, bool withHidden) {
            DrawList list;
            if (withHidden) {
                list.fillRect({0, 0, 60, 60}, Color{1, 0, 0});
                list.pushTransform(AffineTransform::makeTranslation(2, 0));
                list.drawRetained(hidden, {1}, [&] {
                    list.fillEllipse({10, 10, 30, 30}, Color{0, 1, 0});
                });
                list.popTransform();
            }
            list.pushAlpha(c.alpha);
            list.pushTransform(AffineTransform::makeTranslation(c.x, 0));
            list.drawRetained(cover, {2}, [&] {
                list.fillLinearGradient({-4, -4, 68, 68}, 0, kAllCorners,
                                        {{0, Color{0.1, 0.2, 0.6}}, {1, Color{0.7, 0.3, 0.2}}},
                                        {0, 0}, {1, 1});
            });
            list.popTransform();
            list.popAlpha();
            list.pushTransform(AffineTransform::makeTranslation(0, 3));
            list.drawRetained(top, {3}, [&] {
                list.fillEllipse({20, 20, 30, 30}, Color{1, 1, 1});
                list.strokeEllipse({20, 20, 30, 30}, 3, Color{0, 0, 0});
            });
            list.popTransform();
            renderer.clear(Color{0, 0, 1});
            renderer.draw(list);
            return renderer.readPixels();
        };
        auto renderer = Renderer::makeSoftware(60, 60);
        auto shown = frame(*renderer, true);
        shown = frame(*renderer, true);
        EXPECT_EQ(renderer->layerPictures().count(), c.drawn ? 3u : 2u);
        auto without = Renderer::makeSoftware(60, 60);
        auto alone = frame(*without, false);
        alone = frame(*without, false);
        EXPECT_EQ(shown->rgba != alone->rgba, c.seen);
    }
}

// On the CPU, what of a picture pictures drawn after it cover with opaque
// pixels is not drawn: overlapping dots, at whole pixels and fractions,
// some faded or growing, on their own or in faded groups, over a screen's
// gradient give the bytes they give each in a group of its own (drawn as it
// is, nothing left out).
TEST(Renderer, WhatLaterPicturesCoverIsLeftOut) {
    std::vector<RetainedGeometry> dots(40), grouped(40);
    RetainedGeometry cover, groupedCover;
    // Frame `k` grows some of them a little.
    auto frame = [&](Renderer& renderer, std::vector<RetainedGeometry>& kept,
                     RetainedGeometry& background, bool inGroups, int k) {
        DrawList list;
        list.drawRetained(background, {1}, [&] {
            list.fillLinearGradient({-4, -4, 128, 108}, 0, kAllCorners,
                                    {{0, Color{0.1, 0.2, 0.6}}, {1, Color{0.7, 0.3, 0.2}}}, {0, 0},
                                    {1, 1});
        });
        for (size_t i = 0; i < kept.size(); ++i) {
            const double x = double(i * 37 % 100) - 10 + (i % 3 ? 0.25 * double(i % 4) : 0);
            const double y = double(i * 53 % 80) - 10 + (i % 5 ? 0.4 : 0);
            const bool inFadedGroup = i % 6 == 1;
            const double scale = i % 11 == 5 || i % 12 == 7 ? 1 + 0.02 * k : 1;
            if (inGroups)
                list.beginGroup(1);
            if (inFadedGroup)
                list.beginGroup(0.7);
            list.pushAlpha(i % 7 == 3 ? 0.6 : 1);
            list.pushTransform(AffineTransform::makeTranslation(x, y));
            list.pushTransform(AffineTransform::makeScale(scale, scale));
            list.drawRetained(kept[i], {2, double(i % 4)}, [&] {
                list.fillEllipse({0, 0, 30, 30}, Color{0.2 * double(i % 4), 0.8, 0.3});
                list.strokeEllipse({1, 1, 28, 28}, 3, Color{1, 1, 1});
            });
            list.popTransform();
            list.popTransform();
            list.popAlpha();
            if (inFadedGroup)
                list.endGroup();
            if (inGroups)
                list.endGroup();
        }
        renderer.clear(Color{0, 0, 1});
        renderer.draw(list);
        return renderer.readPixels();
    };
    auto plain = Renderer::makeSoftware(120, 100), alone = Renderer::makeSoftware(120, 100);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(frame(*plain, dots, cover, false, k)->rgba,
                  frame(*alone, grouped, groupedCover, true, k)->rgba);
    }
}

// A window redraws only the boxes that changed: a box drawn alone must give
// the very bytes the whole picture has there, wherever its edges fall (the
// rows' pixels are shaded in fours from each span's start).
TEST(Renderer, ABoxRedrawnAloneHasTheBytesOfTheWhole) {
    auto image = Bitmap::make(37, 29);
    for (size_t i = 0; i < image->rgba.size(); ++i)
        image->rgba[i] = uint8_t(i * 37 % 256);
    DrawList list;
    list.fillLinearGradient({0, 0, 120, 90}, 0, 0,
                            {{0, Color(0.1, 0.2, 0.5)}, {1, Color(0.9, 0.4, 0.1)}}, {0, 0}, {1, 1});
    list.drawBitmap(image, {7.3, 5.6, 61.7, 47.2}, Color(1, 0.8, 0.9, 0.85));
    list.pushTransform(AffineTransform::makeRotation(0.3));
    list.drawBitmap(image, {50, 10, 40, 30});
    list.popTransform();
    auto whole = Renderer::makeSoftware(120, 90);
    whole->clear(Color::black());
    whole->draw(list);
    for (int x0 : {1, 2, 3, 6}) {
        SCOPED_TRACE(x0);
        auto part = Renderer::makeSoftware(120, 90);
        part->setOutputArea(x0, 4, 70, 60);
        part->clear(Color::black());
        part->draw(list);
        const auto& got = part->cpuOutput()->rgba();
        int differing = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 70; ++x)
                for (int c = 0; c < 4; ++c)
                    differing += got[size_t(y * 70 + x) * 4 + c] !=
                                 whole->cpuOutput()->rgba()[size_t((y + 4) * 120 + x + x0) * 4 + c];
        EXPECT_EQ(differing, 0);
    }
}

// A layer's whole drawing in a group, kept triangles and bitmaps drawn a
// texel a pixel (a dot, its shadow, its label's line), is composited on the
// CPU from one picture while it only moves, faded or not: it looks as its
// parts drawn one by one do, and a new bitmap (a label's new text) makes a
// new picture.
TEST(Renderer, ALayerThatOnlyMovesIsCompositedFromOnePictureOfAllItDraws) {
    auto blob = Bitmap::make(24, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            uint8_t* w = &blob->rgba[size_t(y * 24 + x) * 4];
            w[0] = w[1] = w[2] = 255;
            w[3] = uint8_t(std::max(0, 255 - 20 * (std::abs(x - 12) + std::abs(y - 8))));
        }
    auto layer = [](DrawList& list, RetainedGeometry* kept, const BitmapRef& line, double opacity,
                    double x, double y) {
        list.fillRect({0, 0, 120, 120}, Color{0.35, 0.47, 0.59});
        list.beginGroup(opacity);
        list.pushTransform(AffineTransform::makeTranslation(x, y));
        auto disc = [&] {
            list.drawShadow({0, 0, 40, 40}, 0, kAllCorners, true, Color(0, 0, 0, 0.5), {0, 0}, 4);
            list.fillEllipse({0, 0, 40, 40}, Color{0.9, 0.2, 0.3});
        };
        if (kept)
            list.drawRetained(*kept, {1}, disc);
        else
            disc();
        list.drawBitmap(line, {8.5, 12.25, 24, 16}, Color(0, 0, 0, 0.3));
        list.drawBitmap(line, {8, 12, 24, 16});
        list.popTransform();
        list.endGroup();
    };
    struct Case {
        const char* name;
        double opacity, x, y;
        int worst;    // levels of 255
        double mean;  // over every channel
    } cases[] = {
        {"whole pixels", 1, 30, 40, 2, 0.02},
        // Resampled once as a whole, not part by part: edges differ.
        {"moved by a fraction", 1, 12.37, 50.81, 40, 0.2},
        {"faded, moved by a fraction", 0.6, 52.6, 20.3, 40, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto renderer = Renderer::makeSoftware(120, 120);
        auto draw = [&](Renderer& on, RetainedGeometry* kept, const BitmapRef& line, double x,
                        double y) {
            DrawList list;
            layer(list, kept, line, c.opacity, x, y);
            on.clear(Color::black());
            on.draw(list);
            return on.readPixels();
        };
        RetainedGeometry kept;
        draw(*renderer, &kept, blob, 3.3, 4.6);  // makes the triangles
        draw(*renderer, &kept, blob, 5.1, 7.2);  // and the picture
        const uint64_t made = renderer->layerPictures().rasterised();
        auto pictured = draw(*renderer, &kept, blob, c.x, c.y);
        EXPECT_EQ(renderer->layerPictures().rasterised(), made);
        EXPECT_EQ(renderer->layerPictures().layerCount(), 1u);
        auto alone = Renderer::makeSoftware(120, 120);
        auto parts = draw(*alone, nullptr, blob, c.x, c.y);
        expectClose(*parts, *pictured, c.worst, c.mean);
        auto other = Bitmap::make(24, 16);
        other->rgba = blob->rgba;
        draw(*renderer, &kept, other, c.x, c.y);
        EXPECT_GT(renderer->layerPictures().rasterised(), made);
    }
}

// A shadow under its own shape drawn opaque over it leaves out the inside
// the shape hides: the same pixels from fewer triangles, at any offset and
// scale.
TEST(Renderer, AShadowCoveredByItsOpaqueShapeLeavesOutWhatItHides) {
    struct Case {
        const char* name;
        bool ellipse;
        double radius, scale;
        Point offset;
        double ring;  // the width of a ring on the shape's edge, in points
    } cases[] = {
        {"disc", true, 0, 3, {0, 0}, 0},
        {"disc with an offset", true, 0, 2, {3, -4}, 0},
        {"rounded rectangle", false, 9, 1, {0, 2}, 0},
        // The shadow is of its outer edge: a ring three pixels wide hides
        // the disc's own edge.
        {"ringed disc", true, 0, 1, {0, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = [&](bool covered, size_t& triangles) {
            DrawList list;
            list.setScale(c.scale);
            list.fillRect({0, 0, 60, 60}, Color{0.35, 0.47, 0.59});
            const Rect shape(10.3, 9.6, 37, 35);
            list.drawShadow(shape.insetBy(-c.ring / 2, -c.ring / 2), c.radius, kAllCorners,
                            c.ellipse, Color(0, 0, 0, 0.5), c.offset, 8, covered);
            if (c.ellipse)
                list.fillEllipse(shape, Color{0.9, 0.2, 0.3});
            else
                list.fillRoundedRect(shape, c.radius, kAllCorners, Color{0.9, 0.2, 0.3});
            if (c.ring > 0)
                list.strokeEllipse(shape, c.ring, Color::white());
            triangles = list.triangleCount();
            auto renderer = Renderer::makeSoftware(int(60 * c.scale), int(60 * c.scale));
            renderer->clear(Color::black());
            renderer->draw(list);
            return renderer->readPixels();
        };
        size_t whole = 0, open = 0;
        auto expected = draw(false, whole);
        auto got = draw(true, open);
        EXPECT_EQ(got->rgba, expected->rgba);
        EXPECT_LT(open, whole * 3 / 4);
    }
}
