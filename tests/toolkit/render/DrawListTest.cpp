#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "Canvas.h"
#include "toolkit/foundation/Check.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/render/DrawList.h"

using namespace tk;
using namespace tk::render;

namespace {

const Color kRed{1, 0, 0, 1};
const Color kWhite = Color::white();

// Every vertex of the list, for geometric checks.
std::vector<Vertex> allVertices(const DrawList& list) {
    std::vector<Vertex> out;
    for (const auto& b : list.batches())
        out.insert(out.end(), b.vertices.begin(), b.vertices.end());
    return out;
}

}  // namespace

TEST(DrawListPixels, DiscIsItsColourInsideBackgroundOutsideAndBlendedOnTheEdge) {
    Canvas canvas;
    DrawList list;
    list.fillEllipse({11.5, 11.5, 41, 41}, kRed);  // centre (32, 32), radius 20.5
    canvas.render(list);

    EXPECT_EQ(canvas.at(32, 32), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(canvas.red(32, 5), 0);
    EXPECT_EQ(canvas.red(3, 3), 0);
    // The pixel whose centre (52.5, 32.5) lies on the circle is half covered.
    int edge = canvas.red(52, 32);
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 200);
}

TEST(DrawListGeometry, CircleSegmentsKeepTheChordErrorNearAThirdOfAPixel) {
    for (double radius : {3.0, 20.0, 60.0, 400.0}) {
        DrawList list;
        list.fillEllipse({0, 0, 2 * radius, 2 * radius}, kRed);
        // A fill is an inner and an outer ring of one point per segment.
        double n = list.vertexCount() / 2.0;
        double sagitta = radius * (1 - std::cos(std::numbers::pi / n));
        EXPECT_LE(sagitta, 0.3) << "radius " << radius;
        if (radius >= 20) {
            EXPECT_GE(sagitta, 0.15) << "radius " << radius << " uses too many segments";
        }
    }
}

TEST(DrawListGeometry, SegmentsFollowThePixelRadiusNotThePointRadius) {
    DrawList one, three;
    three.setScale(3);
    one.fillEllipse({0, 0, 40, 40}, kRed);
    three.fillEllipse({0, 0, 40, 40}, kRed);
    EXPECT_GT(three.vertexCount(), one.vertexCount() * 3 / 2);
    // And the geometry comes out in pixels.
    float maxX = 0;
    for (const auto& v : allVertices(three))
        maxX = std::max(maxX, v.x);
    EXPECT_NEAR(maxX, 120.5, 0.01);
}

TEST(DrawListPixels, TransformsConcatenateAndScaleToPixels) {
    Canvas canvas;
    DrawList list;
    list.setScale(2);
    list.pushTransform(AffineTransform::makeTranslation(10, 5));
    list.pushTransform(AffineTransform::makeScale(2, 1));
    list.fillRect({0, 0, 5, 5}, kWhite);  // points (10..20, 5..10) -> pixels (20..40, 10..20)
    list.popTransform();
    list.popTransform();
    canvas.render(list);
    EXPECT_EQ(canvas.red(21, 11), 255);
    EXPECT_EQ(canvas.red(38, 18), 255);
    EXPECT_EQ(canvas.red(41, 15), 0);
    EXPECT_EQ(canvas.red(30, 21), 0);
    EXPECT_EQ(canvas.red(18, 15), 0);
}

TEST(DrawListPixels, AlphaMultipliesDownTheStack) {
    Canvas canvas(16, 16);
    DrawList list;
    list.pushAlpha(0.5);
    list.fillRect({0, 0, 8, 16}, kWhite);
    list.pushAlpha(0.5);
    list.fillRect({8, 0, 8, 16}, kWhite);
    canvas.render(list);
    EXPECT_NEAR(canvas.red(4, 8), 128, 2);
    EXPECT_NEAR(canvas.red(12, 8), 64, 2);
}

TEST(DrawListPixels, GradientCornersAndMiddleStop) {
    Canvas canvas(32, 64);
    DrawList list;
    // Top to bottom: red, green at the middle, blue.
    list.fillLinearGradient({0, 0, 32, 64}, 0, 0,
                            {{0, Color{1, 0, 0}}, {0.5, Color{0, 1, 0}}, {1, Color{0, 0, 1}}},
                            {0.5, 0}, {0.5, 1});
    canvas.render(list);
    for (int x : {1, 30}) {
        EXPECT_GT(canvas.red(x, 1), 230);
        EXPECT_GT(canvas.blue(x, 62), 230);
        // Were the middle stop lost, the middle would be purple.
        EXPECT_GT(canvas.green(x, 32), 235) << "x " << x;
        EXPECT_LT(canvas.red(x, 32), 15);
        EXPECT_LT(canvas.blue(x, 32), 15);
    }
    // A quarter of the way down is halfway from red to green.
    EXPECT_NEAR(canvas.red(16, 16), 128, 12);
    EXPECT_NEAR(canvas.green(16, 16), 128, 12);
}

TEST(DrawListPixels, HorizontalGradientOfTwoColours) {
    Canvas canvas(64, 8);
    DrawList list;
    list.fillLinearGradient({0, 0, 64, 8}, 0, 0, {{0, Color::black()}, {1, kWhite}}, {0, 0.5},
                            {1, 0.5});
    canvas.render(list);
    EXPECT_LT(canvas.red(1, 4), 10);
    EXPECT_GT(canvas.red(62, 4), 245);
    EXPECT_NEAR(canvas.red(32, 4), 128, 6);
}

TEST(DrawListPixels, ShadowIsAGaussianBlurOfTheOffsetShape) {
    // A big square's edge blurred with sigma = radius / 2 = 5: its coverage
    // across the edge is the Gaussian's tail, 0.5 * erfc(d / (sigma * sqrt 2)).
    Canvas canvas(200, 200, kWhite);
    DrawList list;
    list.drawShadow({20, 20, 150, 150}, 0, 0, false, Color::black(), {0, 10}, 10);
    canvas.render(list);
    const double sigma = 5, bottom = 180;  // the offset shape's lower edge
    for (int row = 168; row < 194; row += 2) {
        double d = row + 0.5 - bottom;  // the pixel centre's distance outside
        double coverage = 0.5 * std::erfc(d / (sigma * std::numbers::sqrt2));
        SCOPED_TRACE(row);
        EXPECT_NEAR(canvas.red(95, row), 255 * (1 - coverage), 4);
    }
    EXPECT_EQ(canvas.red(95, 196), 255);  // past three sigmas: nothing
    EXPECT_LT(canvas.red(95, 100), 1);    // inside: the full shadow
    EXPECT_LT(canvas.red(95, 32), 128);   // the top edge moved down too
    EXPECT_GT(canvas.red(95, 28), 128);
}

TEST(DrawListPixels, ShadowOfAShapeThinnerThanItsBlurIsFainter) {
    Canvas canvas(100, 100, kWhite);
    DrawList list;
    // A 4-point bar blurred with sigma 5: its peak is erf(2 / (5 sqrt 2)) = 0.31.
    list.drawShadow({10, 48, 80, 4}, 0, 0, false, Color::black(), {0, 0}, 10);
    list.drawShadow(Rect{40, 10, 20, 20}, 0, 0, true, Color::black(), {0, 0}, 0.1);
    canvas.render(list);
    EXPECT_NEAR(canvas.red(50, 50), 255 * (1 - std::erf(2 / (5 * std::numbers::sqrt2))), 8);
    EXPECT_EQ(canvas.red(50, 20), 0);  // a blur under a quarter pixel is the shape
    EXPECT_EQ(canvas.red(50, 8), 255);
}

TEST(DrawListPixels, StrokeIsCentredOnTheEllipse) {
    Canvas canvas;
    DrawList list;
    list.strokeEllipse({12, 12, 40, 40}, 4, kWhite);  // radius 20, ink from 18 to 22
    canvas.render(list);
    EXPECT_EQ(canvas.red(32 + 20, 32), 255);
    EXPECT_EQ(canvas.red(32 - 21, 32), 255);
    EXPECT_EQ(canvas.red(32, 32), 0);
    EXPECT_EQ(canvas.red(32 + 16, 32), 0);
    EXPECT_EQ(canvas.red(32 + 24, 32), 0);
}

TEST(DrawListPixels, BorderLiesInsideTheRectangle) {
    Canvas canvas;
    DrawList list;
    list.strokeRoundedRectInside({10, 10, 40, 40}, 0, 0, 4, kWhite);
    canvas.render(list);
    EXPECT_EQ(canvas.red(11, 30), 255);
    EXPECT_EQ(canvas.red(12, 30), 255);
    EXPECT_EQ(canvas.red(8, 30), 0);
    EXPECT_EQ(canvas.red(15, 30), 0);
    EXPECT_EQ(canvas.red(30, 30), 0);
}

TEST(DrawListPixels, RoundedRectRoundsOnlyTheCornersAsked) {
    Canvas canvas;
    DrawList list;
    list.fillRoundedRect({0, 0, 64, 64}, 20, kTopLeft | kBottomRight, kWhite);
    canvas.render(list);
    EXPECT_EQ(canvas.red(1, 1), 0);
    EXPECT_EQ(canvas.red(62, 62), 0);
    EXPECT_EQ(canvas.red(62, 1), 255);
    EXPECT_EQ(canvas.red(1, 62), 255);
    EXPECT_EQ(canvas.red(32, 32), 255);
}

TEST(DrawListClip, GeometryIsCutExactlyToTheClipRectangle) {
    DrawList list;
    list.setScale(2);
    list.pushClip({10, 10, 20, 20});  // pixels 20..60
    list.fillEllipse({0, 0, 40, 40}, kRed);
    list.fillRect({100, 100, 5, 5}, kRed);  // wholly outside: nothing at all
    list.popClip();
    ASSERT_GT(list.vertexCount(), 0u);
    for (const auto& v : allVertices(list)) {
        EXPECT_GE(v.x, 20 - 1e-3);
        EXPECT_LE(v.x, 60 + 1e-3);
        EXPECT_GE(v.y, 20 - 1e-3);
        EXPECT_LE(v.y, 60 + 1e-3);
    }

    Canvas canvas;
    list.setScale(1);
    list.clear();
    list.pushClip({10, 10, 20, 20});
    list.pushClip({20, 0, 40, 40});  // clips intersect: 20..30
    list.fillRect({0, 0, 64, 64}, kWhite);
    canvas.render(list);
    EXPECT_EQ(canvas.red(25, 15), 255);
    EXPECT_EQ(canvas.red(15, 15), 0);
    EXPECT_EQ(canvas.red(25, 35), 0);
    EXPECT_EQ(canvas.red(35, 15), 0);
}

TEST(DrawListClip, RoundedClipCutsTheCorners) {
    // Alone, and under a square clip of the same rectangle (a rounded view
    // whose scroll view fills it).
    for (bool nested : {false, true}) {
        Canvas canvas;
        DrawList list;
        list.pushClip({0, 0, 64, 64}, 20);
        if (nested)
            list.pushClip({0, 0, 64, 64});
        list.fillRect({0, 0, 64, 64}, kWhite);
        canvas.render(list);
        for (auto [x, y] : {std::pair{1, 1}, {62, 1}, {1, 62}, {62, 62}})
            EXPECT_EQ(canvas.red(x, y), 0) << x << "," << y << (nested ? " nested" : "");
        EXPECT_EQ(canvas.red(32, 1), 255);
        EXPECT_EQ(canvas.red(1, 32), 255);
        EXPECT_EQ(canvas.red(32, 32), 255);
    }
}

TEST(DrawListClip, ASquareClipInARoundedOneKeepsTheCornersTheyShare) {
    // A list clipping to its own bounds inside a rounded sheet squared the
    // sheet's corners: of the same size, and at the sheet's bottom under a
    // preview (its last row's line ran across the corners).
    struct Case {
        const char* name;
        Rect inner;
        std::vector<std::pair<int, int>> cut, kept;
    };
    for (const Case& c : std::vector<Case>{
             {"whole", {0, 0, 64, 64}, {{1, 1}, {62, 1}, {1, 62}, {62, 62}}, {{32, 32}}},
             {"bottom", {0, 24, 64, 40}, {{1, 62}, {62, 62}}, {{1, 24}, {62, 24}, {32, 63}}},
             {"bottom left", {0, 24, 30, 40}, {{1, 62}}, {{29, 62}, {29, 24}, {1, 24}}},
         }) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        DrawList list;
        list.pushClip({0, 0, 64, 64}, 20);
        list.pushClip(c.inner);
        list.fillRect({0, 0, 64, 64}, kWhite);
        canvas.render(list);
        for (auto [x, y] : c.cut)
            EXPECT_EQ(canvas.red(x, y), 0) << x << "," << y;
        for (auto [x, y] : c.kept)
            EXPECT_EQ(canvas.red(x, y), 255) << x << "," << y;
    }
}

TEST(DrawListPixels, PathFillsConcavePolygonsAndStrokesOpenLines) {
    Canvas canvas;
    DrawList list;
    Path arrow;  // an L shape: its notch must stay empty
    arrow.moveTo({4, 4});
    arrow.lineTo({30, 4});
    arrow.lineTo({30, 14});
    arrow.lineTo({14, 14});
    arrow.lineTo({14, 30});
    arrow.lineTo({4, 30});
    arrow.close();
    list.fillPath(arrow, kWhite);
    Path line;
    line.moveTo({40, 50});
    line.lineTo({60, 50});
    list.strokePath(line, 4, kRed);
    canvas.render(list);
    EXPECT_EQ(canvas.red(8, 8), 255);
    EXPECT_EQ(canvas.red(25, 8), 255);
    EXPECT_EQ(canvas.red(8, 25), 255);
    EXPECT_EQ(canvas.red(25, 25), 0);
    EXPECT_EQ(canvas.red(50, 49), 255);
    EXPECT_EQ(canvas.green(50, 49), 0);
    EXPECT_EQ(canvas.red(50, 54), 0);
}

TEST(DrawListBatches, ShapesShareABatchUntilTheTextureChanges) {
    auto bitmap = Bitmap::make(2, 2);
    DrawList list;
    list.fillRect({0, 0, 10, 10}, kRed);
    list.fillEllipse({0, 0, 10, 10}, kRed);
    list.drawBitmap(bitmap, {0, 0, 10, 10});
    list.drawBitmap(bitmap, {10, 0, 10, 10});
    list.fillRect({0, 0, 10, 10}, kRed);
    ASSERT_EQ(list.batches().size(), 3u);
    EXPECT_EQ(list.batches()[0].texture, nullptr);
    EXPECT_EQ(list.batches()[1].texture, bitmap);
    EXPECT_EQ(list.batches()[1].vertices.size(), 8u);
    EXPECT_EQ(list.batches()[2].texture, nullptr);
    for (const auto& b : list.batches())
        for (int i : b.indices)
            EXPECT_LT(size_t(i), b.vertices.size());
}

TEST(DrawListBatches, InvisibleAndDegenerateShapesEmitNothing) {
    DrawList list;
    list.fillRect({0, 0, 0, 10}, kRed);
    list.fillEllipse({0, 0, NAN, 10}, kRed);
    list.fillRect({0, 0, 10, 10}, Color::clear());
    list.fillRect({0, 0, 10, 10}, Color::withoutRGB());
    list.strokeEllipse({0, 0, 10, 10}, 0, kRed);
    list.drawBitmap(nullptr, {0, 0, 10, 10});
    list.pushAlpha(0);
    list.fillRect({0, 0, 10, 10}, kRed);
    list.popAlpha();
    EXPECT_EQ(list.vertexCount(), 0u);
}

// A pop with nothing pushed stops a test program; as shipped it is said
// once and leaves the base state alone.
TEST(DrawListBatches, UnbalancedPopsAreCaught) {
    DrawList list;
    EXPECT_DEATH(list.popAlpha(), "popAlpha without a pushAlpha");
    EXPECT_DEATH(list.popTransform(), "popTransform without a pushTransform");
    EXPECT_DEATH(list.popClip(), "popClip without a pushClip");
    EXPECT_DEATH(list.endGroup(), "endGroup without a beginGroup");

    tk::setChecksAbort(false);
    tk::setLogToStandardError(false);
    list.popAlpha();
    list.popTransform();
    list.popClip();
    list.endGroup();
    tk::setLogToStandardError(true);
    tk::setChecksAbort(true);
    EXPECT_EQ(list.alpha(), 1.0);
    EXPECT_TRUE(list.transform().isIdentity());
    list.fillRect({0, 0, 10, 10}, kRed);
    EXPECT_GT(list.vertexCount(), 0u);
}

TEST(DrawListPixels, BitmapIsStretchedAndTinted) {
    auto bitmap = Bitmap::make(3, 1);
    const uint8_t px[] = {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};  // red, blue, blue
    std::copy(std::begin(px), std::end(px), bitmap->rgba.begin());
    Canvas canvas(64, 32);
    DrawList list;
    list.drawBitmap(bitmap, {0, 0, 64, 16});
    list.drawBitmap(bitmap, {1, 0, 2, 1}, {0, 16, 64, 16}, Color{1, 1, 1, 0.5});
    canvas.render(list);
    EXPECT_GT(canvas.red(4, 8), 240);
    EXPECT_GT(canvas.blue(60, 8), 240);
    // Filtering is bilinear, as on the GPU: probe the middle of the part,
    // away from the red texel beside it.
    EXPECT_NEAR(canvas.blue(32, 24), 128, 3);
    EXPECT_EQ(canvas.red(32, 24), 0);
}

namespace {

// The coverage an exact edge at `radius` gives a pixel centre at `d`, with
// the one-pixel fringe centred on the edge.
double inside(double d, double radius) {
    return std::clamp(radius + 0.5 - d, 0.0, 1.0);
}

}  // namespace

// A path is flattened once, in points, when it is made; magnified 4 times
// (as a popping dot is) its chords would stray over a pixel. Both edges of
// the ring, and the disc, must stay within about 0.3 px of true circles.
TEST(DrawListPixels, EllipsePathsStayRoundOnEveryEdgeWhenMagnified) {
    struct Case {
        const char* name;
        bool stroke;
        double outer, inner;  // edge radii in pixels
    };
    const Case cases[] = {{"ring", true, 4 * 15.0, 4 * 9.0}, {"disc", false, 4 * 12.0, 0}};
    double flatness = Path::flatness();
    Path::setFlatness(0.3);  // right for a scale of 1
    Path circle;
    circle.addEllipseInRect({-12, -12, 24, 24});
    Path::setFlatness(flatness);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(140, 140);
        DrawList list;
        list.pushTransform(
            AffineTransform::makeScale(4, 4).concat(AffineTransform::makeTranslation(70, 70)));
        if (c.stroke)
            list.strokePath(circle, 6, kWhite);
        else
            list.fillPath(circle, kWhite);
        canvas.render(list);
        double worst = 0;
        for (int y = 0; y < 140; ++y) {
            for (int x = 0; x < 140; ++x) {
                double d = std::hypot(x + 0.5 - 70, y + 0.5 - 70);
                double expected = inside(d, c.outer) - (c.stroke ? inside(d, c.inner) : 0);
                worst = std::max(worst, std::abs(canvas.red(x, y) / 255.0 - expected));
            }
        }
        // A coverage error of 0.3 is an edge 0.3 px off.
        EXPECT_LT(worst, 0.33);
    }
}

TEST(DrawListPixels, TranslucentTrianglesSharingAnEdgeBlendOnce) {
    Canvas canvas(32, 32);
    DrawList list;
    list.fillRect({2.25, 3.7, 27.1, 25.3}, Color{1, 1, 1, 0.5});
    canvas.render(list);
    // Inside the fringe every pixel, those on the diagonal included, is
    // one blend of half white over black.
    for (int y = 5; y < 28; ++y)
        for (int x = 4; x < 28; ++x)
            ASSERT_NEAR(canvas.red(x, y), 128, 1) << x << "," << y;
}

// A disc under a ring that overlaps half of it, faded to one half.
void drawDotGroup(DrawList& list, double opacity) {
    list.beginGroup(opacity);
    list.fillEllipse({8, 8, 48, 48}, kRed);
    list.strokeEllipse({8, 8, 48, 48}, 8, kWhite);
    list.endGroup();
}

TEST(DrawListGroups, AFadedGroupShowsOneToneAcrossItsOverlaps) {
    Canvas canvas;
    DrawList list;
    drawDotGroup(list, 0.5);
    canvas.render(list);
    // The ring runs from radius 20 to 28 around (32, 32): its inner half
    // lies over the disc, its outer half over the background.
    EXPECT_NEAR(canvas.red(32, 7), 128, 2);
    EXPECT_EQ(canvas.at(32, 7), canvas.at(32, 10));
    EXPECT_NEAR(canvas.green(32, 10), 128, 2);
    EXPECT_EQ(canvas.at(32, 32), (std::array<int, 4>{128, 0, 0, 255}));
    EXPECT_EQ(canvas.red(1, 1), 0);
}

TEST(DrawListGroups, AlphaAroundAGroupFadesItAndInsideStartsFromOne) {
    Canvas canvas;
    DrawList list;
    list.pushAlpha(0.5);
    list.beginGroup(0.5);
    EXPECT_EQ(list.alpha(), 1);
    list.fillRect({0, 0, 32, 64}, kWhite);
    list.pushAlpha(0.5);
    list.fillRect({32, 0, 32, 64}, kWhite);
    list.popAlpha();
    list.endGroup();
    EXPECT_EQ(list.alpha(), 0.5);
    list.popAlpha();
    canvas.render(list);
    EXPECT_NEAR(canvas.red(16, 32), 64, 2);
    EXPECT_NEAR(canvas.red(48, 32), 32, 2);
}

TEST(DrawListGroups, EmptyAndTransparentGroupsEmitNothing) {
    DrawList list;
    list.beginGroup(0.5);
    list.endGroup();
    list.beginGroup(0);
    list.fillRect({0, 0, 10, 10}, kRed);
    list.endGroup();
    EXPECT_TRUE(list.batches().empty());
    EXPECT_EQ(list.alpha(), 1);

    // A group opened but not closed still shows, faded.
    Canvas canvas;
    list.beginGroup(0.5);
    list.fillRect({0, 0, 64, 64}, kWhite);
    canvas.render(list);
    EXPECT_NEAR(canvas.red(32, 32), 128, 2);
}

// A dot's border stored far wider than the dot (1e4 to 1e6 points) covers
// the screen: it is drawn as what shows there, not as a ring the size of a
// city cut into thousands of screen-crossing slivers.
TEST(DrawListPixels, AStrokeWiderThanItsShapeDrawsWhatShowsAtBoundedCost) {
    for (double width : {1e4, 1e6}) {
        SCOPED_TRACE(width);
        Canvas canvas;
        DrawList list;
        list.setViewport({0, 0, 64, 64});
        list.strokeEllipse({22, 22, 20, 20}, width, kWhite);
        canvas.render(list);
        // Triangles off the output cost the rasteriser next to nothing.
        size_t landing = 0;
        for (const auto& b : list.batches()) {
            for (size_t i = 0; i + 2 < b.indices.size(); i += 3) {
                const Vertex* v[3] = {&b.vertices[b.indices[i]], &b.vertices[b.indices[i + 1]],
                                      &b.vertices[b.indices[i + 2]]};
                float x0 = std::min({v[0]->x, v[1]->x, v[2]->x}),
                      x1 = std::max({v[0]->x, v[1]->x, v[2]->x});
                float y0 = std::min({v[0]->y, v[1]->y, v[2]->y}),
                      y1 = std::max({v[0]->y, v[1]->y, v[2]->y});
                landing += x1 > 0 && x0 < 64 && y1 > 0 && y0 < 64;
            }
        }
        EXPECT_LT(landing, 50u);
        for (auto [x, y] : {std::pair{32, 32}, {0, 0}, {63, 63}, {5, 50}})
            EXPECT_EQ(canvas.at(x, y), (std::array<int, 4>{255, 255, 255, 255}));
    }
}

// Stored sizes, widths and angles at NaN, infinities or the largest float
// reach every shape without an undefined conversion, a hang or a flood of
// vertices (the sanitizer preset checks the conversions).
TEST(DrawListPixels, ExtremeValuesDrawNothingOrSomethingBounded) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {std::nan(""), inf, -inf, 3.4e38, -3.4e38, 1e300}) {
        SCOPED_TRACE(v);
        Path path;
        path.addEllipseInRect({10, 10, v, v});
        path.addRoundedRect({0, 0, v, 20}, v);
        path.moveTo({0, 0});
        path.curveTo({v, 0}, {0, v}, {10, 10});
        path.addArc({32, 32}, v, 0, v, true);
        path.addArc({32, 32}, 10, v, 0, false);
        DrawList list;
        list.setViewport({0, 0, 64, 64});
        list.fillPath(path, kRed);
        list.strokePath(path, v, kRed);
        list.strokePath(path, 2, kRed);
        list.drawShadow(path, kRed, {v, 0}, v);
        list.fillEllipse({0, 0, v, v}, kRed);
        list.strokeEllipse({0, 0, 10, 10}, v, kRed);
        list.fillRoundedRect({0, 0, v, v}, v, kAllCorners, kRed);
        list.strokeRoundedRectInside({0, 0, v, 30}, 4, kAllCorners, v, kRed);
        list.drawShadow({0, 0, v, 10}, v, kAllCorners, false, kRed, {0, 0}, v);
        list.drawShadow({0, 0, 10, 10}, 0, 0, true, kRed, {v, v}, 4);
        Canvas canvas;
        canvas.render(list);
        EXPECT_LT(list.vertexCount(), 100000u);
    }
}

TEST(DrawListClip, TrianglesCutAlongASharedEdgeStillMeetThere) {
    // A square whose diagonal runs through pixel centres, its corner cut by
    // a rounded clip (a preview at the top of a sheet): both triangles at
    // that corner are cut, and the pixels on their shared edge must be
    // covered by one of them, not left showing what is below.
    Canvas canvas(390, 420, Color(0, 0, 1));
    DrawList list;
    list.setScale(3);
    list.pushClip({0, 10, 130, 130}, 10, kTopLeft | kTopRight);
    list.fillLinearGradient({0, 12, 130, 130}, 0, kAllCorners, {{0, kWhite}, {1, kRed}}, {0, 0},
                            {1, 1});
    list.popClip();
    canvas.render(list);
    int holes = 0;
    for (int y = 66; y < 410; ++y)
        for (int x = 1; x + 1 < 390; ++x)
            holes += canvas.blue(x, y) == 255 && canvas.red(x, y) < 128;
    EXPECT_EQ(holes, 0);
}

TEST(DrawListRetained, AKeyHoldingNotANumberStillMatchesItself) {
    // A key's mixed slot can hold any bit pattern, a NaN among them; such a
    // key must still find its kept triangles rather than redraw every frame.
    RetainedGeometry kept;
    RetainedGeometry::Key key{};
    key[0] = 1;
    key.back() = std::numeric_limits<double>::quiet_NaN();
    int draws = 0;
    for (int frame = 0; frame < 3; ++frame) {
        DrawList list;
        list.drawRetained(kept, key, [&] {
            ++draws;
            list.fillRect({0, 0, 10, 10}, kRed);
        });
        EXPECT_GT(list.vertexCount(), 0u) << "frame " << frame;
    }
    EXPECT_EQ(draws, 1);
}
