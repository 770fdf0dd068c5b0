#include "toolkit/render/BackingStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "toolkit/render/DrawList.h"
#include "toolkit/render/Raster.h"

namespace tk::render {
namespace {

// What `draw` draws, kept as a layer keeps it.
template <class Draw>
std::shared_ptr<KeptTriangles> keep(Draw draw) {
    DrawList list;
    draw(list);
    auto kept = std::make_shared<KeptTriangles>();
    kept->minX = kept->minY = 1e9f, kept->maxX = kept->maxY = -1e9f;
    for (const Batch& batch : list.batches()) {
        const int offset = int(kept->vertices.size());
        for (const Vertex& v : batch.vertices) {
            kept->vertices.push_back(v);
            kept->minX = std::min(kept->minX, v.x), kept->maxX = std::max(kept->maxX, v.x);
            kept->minY = std::min(kept->minY, v.y), kept->maxY = std::max(kept->maxY, v.y);
        }
        for (int i : batch.indices)
            kept->indices.push_back(i + offset);
    }
    return kept;
}

// The triangles of a shadowed dot with a ring, kept as its layers keep
// them: three runs, relative to the translation they were made at.
std::vector<std::shared_ptr<KeptTriangles>> dotTriangles() {
    std::vector<std::shared_ptr<KeptTriangles>> out;
    auto keep = [&](auto draw) { out.push_back(tk::render::keep(draw)); };
    const Rect r(0, 0, 40, 40);
    keep([&](DrawList& l) { l.drawShadow(r, 20, kAllCorners, true, {0, 0, 0, 0.4}, {0, 3}, 8); });
    keep([&](DrawList& l) { l.fillEllipse(r, Color{0.9, 0.2, 0.3}); });
    keep([&](DrawList& l) { l.strokeEllipse(r.insetBy(2, 2), 3, Color{1, 1, 1}); });
    return out;
}

std::vector<RetainedRun> movedTo(const std::vector<std::shared_ptr<KeptTriangles>>& kept, double x,
                                 double y, float fade = 1) {
    std::vector<RetainedRun> runs;
    for (const auto& each : kept) {
        RetainedRun run{each, {}, fade};
        run.motion.tx = x, run.motion.ty = y;
        runs.push_back(run);
    }
    return runs;
}

struct Difference {
    int worst = 0;
    double mean = 0;
};

// The runs drawn from their picture (`fromPicture` composites it, false
// when there is none) against their triangles drawn directly, both over
// the same grey.
template <class FromPicture>
Difference compare(const std::vector<RetainedRun>& runs, FromPicture fromPicture) {
    Raster direct, composited;
    direct.reset(0, 0, 120, 120), composited.reset(0, 0, 120, 120);
    direct.clear(90, 120, 150, 255), composited.clear(90, 120, 150, 255);
    std::vector<Vertex> staged;
    for (const RetainedRun& run : runs) {
        run.emit(staged);
        direct.drawTriangles(staged, run.triangles->indices, nullptr);
    }
    const bool drawn = fromPicture(composited);
    EXPECT_TRUE(drawn) << "no picture";
    if (!drawn)
        return {255, 255};
    Difference d;
    for (size_t i = 0; i < direct.rgba().size(); ++i) {
        int e = std::abs(direct.rgba()[i] - composited.rgba()[i]);
        d.worst = std::max(d.worst, e);
        d.mean += double(e) / double(direct.rgba().size());
    }
    return d;
}

TEST(BackingStoreTest, MovedRunsAreRasterisedOnceTogetherAndLookAsTheirTrianglesWould) {
    auto kept = dotTriangles();
    BackingStores stores;
    struct Case {
        double x, y;
        int worst;    // levels of 255
        double mean;  // over every channel of the picture
    } cases[] = {
        {30, 40, 2, 0.05},  // whole pixels: rounding only
        {-3, 70, 2, 0.05},  // partly off the target
        // Fractions of a pixel resample the picture, softening edge pixels.
        {30.5, 40.25, 64, 1.5},
        {12.37, 50.81, 64, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const auto runs = movedTo(kept, c.x, c.y);
        Difference d = compare(runs, [&](Raster& target) {
            auto placed = stores.storeFor(runs);
            if (placed.picture)
                target.composite(*placed.picture, 1, placed.dx, placed.dy, placed.fx, placed.fy);
            return placed.picture != nullptr;
        });
        EXPECT_LE(d.worst, c.worst);
        EXPECT_LT(d.mean, c.mean);
        stores.endFrame();
    }
    EXPECT_EQ(stores.rasterised(), 1u);
    EXPECT_EQ(stores.count(), 1u);
}

// With a limit on new pictures a frame, those past it wait for a later
// frame, and one far larger than it is not made at all.
TEST(BackingStoreTest, NewPicturesPastTheFramesLimitAreMadeAtALaterFrame) {
    auto first = dotTriangles(), second = dotTriangles();
    const auto firstRuns = movedTo(first, 10, 10), secondRuns = movedTo(second, 60, 10);
    BackingStores unlimited;
    const Raster* one = unlimited.storeFor(firstRuns).picture;
    ASSERT_TRUE(one);
    const size_t dot = size_t(one->width()) * size_t(one->height());
    struct Case {
        size_t limit;  // pixels; 0 for none
        bool secondAtOnce, ever;
    } cases[] = {
        {0, true, true}, {2 * dot, true, true}, {dot, false, true}, {dot / 5, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        BackingStores stores;
        stores.limitNewPixelsPerFrame(c.limit);
        EXPECT_EQ(stores.storeFor(firstRuns).picture != nullptr, c.ever);
        EXPECT_EQ(stores.storeFor(secondRuns).picture != nullptr, c.secondAtOnce);
        stores.endFrame();
        EXPECT_EQ(stores.storeFor(firstRuns).picture != nullptr, c.ever);
        EXPECT_EQ(stores.storeFor(secondRuns).picture != nullptr, c.ever);
        EXPECT_EQ(stores.rasterised(), c.ever ? 2u : 0u);
    }
}

// A picture that knows where its ink is composites exactly as one that
// does not: the clear room it passes over (a ring's hole and corners, an
// empty band) would have left the target as it was, and a move by a
// fraction of a pixel reaches one pixel right of and below the ink.
TEST(BackingStoreTest, APictureKnowingItsInkCompositesAsOneThatDoesNot) {
    auto ring = keep([](DrawList& l) {
        l.strokeEllipse(Rect(4, 20, 30, 24), 3, Color{0.9, 0.2, 0.3, 0.8});
        l.fillRect(Rect(20, 2, 9, 5), Color{0.1, 0.8, 0.4});
    });
    Raster inked, plain;
    for (Raster* picture : {&inked, &plain}) {
        picture->reset(0, 0, 40, 48);
        picture->drawTriangles(ring->vertices, ring->indices, nullptr);
    }
    inked.findInk();
    struct Case {
        int dx, dy, fx, fy;
        float fade;
    } cases[] = {
        {10, 12, 0, 0, 1},    {10, 12, 128, 0, 1},    {10, 12, 0, 200, 1},
        {10, 12, 77, 181, 1}, {-9, 40, 33, 99, 0.6f},  // partly off the target, faded
    };
    auto target = [] {
        Raster t;
        t.reset(0, 0, 64, 64);
        t.clear(90, 120, 150, 255);
        const Vertex a{0, 0, 1, 1, 0, 0.5f, 0, 0}, b{64, 10, 0, 1, 1, 0.5f, 0, 0},
            c{20, 64, 1, 0, 1, 0.5f, 0, 0};
        const Vertex corners[] = {a, b, c};
        const int indices[] = {0, 1, 2};
        t.drawTriangles(corners, indices, nullptr);
        return t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " " << c.fx << " " << c.fy);
        Raster withInk = target(), without = target();
        withInk.composite(inked, c.fade, c.dx, c.dy, c.fx, c.fy);
        without.composite(plain, c.fade, c.dx, c.dy, c.fx, c.fy);
        EXPECT_EQ(withInk.rgba(), without.rgba());
        withInk.compositeWithin(20, 25, 41, 50, inked, c.fade, c.dx, c.dy, c.fx, c.fy);
        without.compositeWithin(20, 25, 41, 50, plain, c.fade, c.dx, c.dy, c.fx, c.fy);
        EXPECT_EQ(withInk.rgba(), without.rgba());
    }
}

// A layer growing or shrinking between two steps of its scale keeps its
// triangles, and so its picture, resampled: its edges soften a little and
// its one-pixel fringes scale with it, edge pixels only.
TEST(BackingStoreTest, ScaledRunsAreResampledFromTheirPicture) {
    auto kept = dotTriangles();
    BackingStores stores;
    for (double k : {0.85, 1.0 / 1.19, 1.19}) {
        SCOPED_TRACE(k);
        auto runs = movedTo(kept, 37.3, 41.6);
        for (RetainedRun& run : runs) {
            RetainedMotion& m = run.motion;
            m.m00 = m.m11 = m.growth = k;
            const double f = (1 - k) / k;
            m.n00 = m.n11 = f * k;
            m.moveOnly = false;
        }
        Difference d = compare(runs, [&](Raster& target) {
            auto scaled = stores.scaledStoreFor(runs);
            if (scaled.picture)
                target.compositeScaled(*scaled.picture, 1, scaled.scale, scaled.tx, scaled.ty);
            return scaled.picture != nullptr;
        });
        EXPECT_LE(d.worst, 64);
        EXPECT_LT(d.mean, 1.5);
    }
    EXPECT_EQ(stores.rasterised(), 1u);
}

// A turn would resample a picture along a slant, and runs faded together
// show through each other: both keep their triangles.
TEST(BackingStoreTest, TurnedRunsAndRunsFadedTogetherHaveNoPicture) {
    auto kept = dotTriangles();
    BackingStores stores;
    auto turned = movedTo(kept, 10, 10);
    for (RetainedRun& run : turned) {
        run.motion.m00 = run.motion.m11 = 0.8, run.motion.m01 = -0.6, run.motion.m10 = 0.6;
        run.motion.moveOnly = false;
    }
    EXPECT_EQ(stores.storeFor(turned).picture, nullptr);
    EXPECT_EQ(stores.scaledStoreFor(turned).picture, nullptr);
    // Its shadow, fill and ring overlap: faded one by one, each shows
    // through the next.
    auto faded = movedTo(kept, 10, 10, 0.5f);
    EXPECT_EQ(stores.storeFor(faded).picture, nullptr);
    for (RetainedRun& run : faded) {
        run.motion.m00 = run.motion.m11 = run.motion.growth = 1.2;
        run.motion.moveOnly = false;
    }
    EXPECT_EQ(stores.scaledStoreFor(faded).picture, nullptr);
    EXPECT_EQ(stores.count(), 0u);
}

// A large rectangle of one colour fills as fast as its picture would
// composite, so it keeps none; a gradient's shades every pixel, so it does,
// except for a GPU, which shades them for nothing.
TEST(BackingStoreTest, FewTrianglesHaveAPictureOnlyWhenShadedOnTheCPU) {
    BackingStores stores;
    const Rect r(0, 0, 300, 200);
    auto flat = keep([&](DrawList& l) { l.fillRect(r, Color{0.2, 0.4, 0.6}); });
    auto shaded = keep([&](DrawList& l) {
        l.fillLinearGradient(r, 0, kAllCorners, {{0, Color{0.2, 0.4, 0.6}}, {1, Color{0, 0, 0}}},
                             {0, 0}, {1, 1});
    });
    ASSERT_LT(shaded->indices.size() / 3, 16u);
    EXPECT_EQ(stores.storeFor(movedTo({flat}, 0, 0)).picture, nullptr);
    EXPECT_NE(stores.storeFor(movedTo({shaded}, 0, 0)).picture, nullptr);
    BackingStores forGPU(BackingStores::kDefaultBudget, true);
    EXPECT_EQ(forGPU.storeFor(movedTo({shaded}, 0, 0)).picture, nullptr);
}

TEST(BackingStoreTest, StoresGoWithTheirTrianglesAndStayWithinTheBudget) {
    const size_t one = [] {
        BackingStores measure;
        measure.storeFor(movedTo(dotTriangles(), 0, 0));
        return measure.bytes();
    }();
    BackingStores stores(10 * one);
    std::vector<std::vector<std::shared_ptr<KeptTriangles>>> layers;
    for (int i = 0; i < 14; ++i) {
        layers.push_back(dotTriangles());
        stores.storeFor(movedTo(layers.back(), 10, 10));
        stores.endFrame();
        EXPECT_LE(stores.bytes(), 10 * one);
    }
    EXPECT_EQ(stores.count(), 10u);
    // The most recently used are the ones kept.
    const uint64_t made = stores.rasterised();
    stores.storeFor(movedTo(layers.back(), 20, 10));
    EXPECT_EQ(stores.rasterised(), made);

    // A layer whose ring is made anew (its width changed) gets a new
    // picture, the old one going; layers gone take theirs.
    layers.back()[2] = dotTriangles()[2];
    stores.storeFor(movedTo(layers.back(), 20, 10));
    EXPECT_EQ(stores.rasterised(), made + 1);
    stores.endFrame();
    EXPECT_EQ(stores.count(), 10u);
    layers.clear();
    stores.endFrame();
    EXPECT_EQ(stores.count(), 0u);
    EXPECT_EQ(stores.bytes(), 0u);

    // A picture no longer drawn (its layer under another screen) goes after
    // a while; one drawn stays.
    auto drawn = dotTriangles(), hidden = dotTriangles();
    stores.storeFor(movedTo(hidden, 10, 10));
    for (int frame = 0; frame < 300; ++frame) {
        stores.storeFor(movedTo(drawn, frame % 50, 10));
        stores.endFrame();
    }
    EXPECT_EQ(stores.count(), 1u);
    EXPECT_EQ(stores.bytes(), one);
}

}  // namespace
}  // namespace tk::render
