/*
 * Checks affine transforms and rectangles against hand-worked points and boxes. Results that go
 * through a rotation or an inverse are compared within 1e-9, since sines and cosines leave
 * rounding residue, while whole-number rectangle results are compared exactly. The transform tests
 * go from single steps to concatenation, inversion and bounding boxes; the rectangle tests then
 * pin down edges, overlap and insets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "toolkit/foundation/Geometry.h"

using tk::AffineTransform;
using tk::Point;
using tk::Rect;

namespace {

void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

}  // namespace

TEST(AffineTransform, BasicTransformsMovePoints) {
    const double quarter = std::numbers::pi / 2;
    struct Case {
        const char* name;
        AffineTransform t;
        Point in, out;
    } cases[] = {
        {"identity", AffineTransform::identity(), {3, 4}, {3, 4}},
        {"scale", AffineTransform::makeScale(2, -3), {3, 4}, {6, -12}},
        {"translate", AffineTransform::makeTranslation(10, -5), {3, 4}, {13, -1}},
        // y grows down, so a positive angle turns +x towards +y.
        {"rotate", AffineTransform::makeRotation(quarter), {1, 0}, {0, 1}},
        {"rotate y", AffineTransform::makeRotation(quarter), {0, 1}, {-1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(c.t.apply(c.in), c.out);
    }
}

TEST(AffineTransform, ConcatAppliesLeftThenRight) {
    auto scale = AffineTransform::makeScale(2, 2);
    auto move = AffineTransform::makeTranslation(10, 0);
    // (1,1) scales to (2,2) and then moves to (12,2); in the other order it moves to (11,1) and
    // scales to (22,2).
    expectNear(scale.concat(move).apply(Point{1, 1}), {12, 2});
    expectNear(move.concat(scale).apply(Point{1, 1}), {22, 2});
    // The builder forms apply their own step first, as the layer code expects.
    expectNear(move.scaled(2, 2).apply(Point{1, 1}), {12, 2});
    expectNear(scale.translated(10, 0).apply(Point{1, 1}), {22, 2});
    // The half turn takes (1,0) to (-1,0) before the move by 10 brings it to (9,0).
    expectNear(move.rotated(std::numbers::pi).apply(Point{1, 0}), {9, 0});
}

TEST(AffineTransform, InvertUndoesAndSingularStaysUnchanged) {
    auto t = AffineTransform::makeRotation(0.7)
                 .concat(AffineTransform::makeScale(2, 0.5))
                 .concat(AffineTransform::makeTranslation(-3, 8));
    for (Point p : {Point{0, 0}, Point{5, -2}, Point{-100, 42}}) {
        expectNear(t.inverted().apply(t.apply(p)), p);
        expectNear(t.apply(t.inverted().apply(p)), p);
    }
    // A zero x scale collapses the plane to a line, so there is no inverse, and inverted() gives
    // back the transform itself.
    auto flat = AffineTransform::makeScale(0, 1);
    EXPECT_EQ(flat.inverted(), flat);
}

TEST(AffineTransform, RectBecomesBoundingBox) {
    Rect r(0, 0, 10, 20);
    // The mirrored corners run from x 0 to -10; the box takes the smaller x as its origin, so the
    // width stays positive.
    EXPECT_EQ(AffineTransform::makeScale(-1, 2).apply(r), Rect(-10, 0, 10, 40));
    // A square of side 2 turned by 45 degrees needs a box as wide as its diagonal, 2 * sqrt(2).
    Rect turned = AffineTransform::makeRotation(std::numbers::pi / 4).apply(Rect(-1, -1, 2, 2));
    EXPECT_NEAR(turned.width(), 2 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(turned.midX(), 0, 1e-9);
    EXPECT_NEAR(turned.midY(), 0, 1e-9);
}

TEST(Rect, EdgesCentreAndContainment) {
    Rect r(10, 20, 30, 40);
    EXPECT_EQ(r.minX(), 10);
    EXPECT_EQ(r.maxX(), 40);
    EXPECT_EQ(r.maxY(), 60);
    EXPECT_EQ(r.center(), (Point{25, 40}));
    // A negative size reaches the other way.
    Rect back(40, 60, -30, -40);
    EXPECT_EQ(back.minX(), 10);
    EXPECT_EQ(back.maxY(), 60);
    EXPECT_EQ(back.center(), r.center());

    EXPECT_TRUE(r.contains({10, 20}));
    EXPECT_FALSE(r.contains({40, 30}));  // the max edges are outside
    EXPECT_FALSE(r.contains({9.99, 30}));
}

TEST(Rect, IntersectionUnionAndInsets) {
    Rect a(0, 0, 10, 10), b(5, 5, 10, 10), far(20, 20, 1, 1);
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    EXPECT_TRUE(a.intersects(b));
    EXPECT_FALSE(a.intersects(far));
    EXPECT_TRUE(a.intersection(far).isEmpty());
    EXPECT_FALSE(a.intersects(Rect(10, 0, 5, 5)));  // only touching
    EXPECT_EQ(a.united(far), Rect(0, 0, 21, 21));
    // An empty rectangle adds nothing to a union; counting its origin would give (0,0,15,15)
    // instead of b.
    EXPECT_EQ(Rect().united(b), b);
    EXPECT_EQ(a.insetBy(2, 3), Rect(2, 3, 6, 4));
    // The insets are in the order top, left, bottom, right: x = 2, y = 1, width = 10 - 2 - 4,
    // height = 10 - 1 - 3.
    EXPECT_EQ(a.inset({1, 2, 3, 4}), Rect(2, 1, 4, 6));
}
