/*
 * Checks the points, bounds and flags a path holds after shapes are added to it. Curves are stored
 * as straight chords, so the tests compare those points with exact geometry, using tighter
 * tolerances at endpoints than along curves. Closing a subpath and remembering an ellipse both
 * depend on the order of calls, so those tests vary what is added before or after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "toolkit/render/Path.h"

using namespace tk;
using namespace tk::render;

TEST(Path, CurvesAreFlattenedWithinTheFlatness) {
    // Flattening happens as the curve is added, so the flatness has to be set before curveTo.
    Path::setFlatness(0.1);
    Path p;
    p.moveTo({0, 0});
    p.curveTo({0, 100}, {100, 100}, {100, 0});
    const auto& pts = p.subPaths().at(0).points;
    ASSERT_GT(pts.size(), 4u);
    EXPECT_EQ(pts.back(), (Point{100, 0}));
    // The curve's top is at t = 0.5: y = 75.
    EXPECT_NEAR(p.bounds().maxY(), 75, 0.1);
    for (size_t i = 1; i < pts.size(); ++i) {
        // Each chord's midpoint lies within the flatness of the curve, found
        // by sampling it finely near that chord.
        Point mid = (pts[i - 1] + pts[i]) * 0.5;
        double best = 1e9;
        for (int k = 0; k <= 4000; ++k) {
            double t = k / 4000.0, u = 1 - t;
            // The cubic Bezier formula written out for these control points; terms multiplied by a
            // zero coordinate are dropped.
            Point c{3 * u * t * t * 100 + t * t * t * 100,
                    3 * u * u * t * 100 + 3 * u * t * t * 100};
            best = std::min(best, (c - mid).length());
        }
        // Samples are at most 300 / 4000 = 0.075 apart, so the nearest is within 0.0375 along the
        // curve. That can stretch a true distance of 0.1 to about 0.107, hence the 0.11.
        EXPECT_LE(best, 0.11);
    }
}

TEST(Path, ArcsSweepClockwiseOnScreenTowardsLargerAngles) {
    Path cw, ccw;
    cw.addArc({0, 0}, 10, 0, std::numbers::pi / 2, true);
    ccw.addArc({0, 0}, 10, 0, std::numbers::pi / 2, false);
    // Clockwise from 3 o'clock to 6 o'clock is a quarter through y > 0; the
    // other way round passes 12 and 9 o'clock.
    EXPECT_NEAR(cw.bounds().minY(), 0, 1e-9);
    EXPECT_NEAR(cw.bounds().minX(), 0, 1e-9);
    // Here the extremes fall in the middle of the sweep, where a flattened point need not land
    // exactly, unlike the endpoints checked above.
    EXPECT_NEAR(ccw.bounds().minY(), -10, 0.05);
    EXPECT_NEAR(ccw.bounds().minX(), -10, 0.05);
    EXPECT_NEAR(cw.subPaths()[0].points.back().y, 10, 1e-9);
}

TEST(Path, RoundedRectClampsItsRadiusAndEllipseFitsItsRect) {
    Path p;
    p.addRoundedRect({0, 0, 40, 20}, 50);
    Rect b = p.bounds();
    EXPECT_NEAR(b.width(), 40, 1e-9);
    EXPECT_NEAR(b.height(), 20, 1e-9);
    // With the radius clamped to 10 the ends are half circles: (20, 0) is on it.
    bool touchesTop = false;
    // The straight top edge runs from x = 10 to x = 30, so its end points count, with a little
    // slack for rounding.
    for (const Point& q : p.subPaths()[0].points)
        touchesTop |= std::abs(q.y) < 1e-9 && q.x > 9.99 && q.x < 30.01;
    EXPECT_TRUE(touchesTop);

    Path e;
    e.addEllipseInRect({10, 20, 30, 10});
    EXPECT_TRUE(e.subPaths()[0].closed);
    EXPECT_NEAR(e.bounds().minX(), 10, 1e-6);
    EXPECT_NEAR(e.bounds().maxY(), 30, 0.01);
}

TEST(Path, LineAfterCloseStartsANewSubPathAtTheClosedStart) {
    Path p;
    p.moveTo({1, 1});
    p.lineTo({5, 1});
    p.lineTo({5, 5});
    p.close();
    p.lineTo({9, 9});
    ASSERT_EQ(p.subPaths().size(), 2u);
    // The new subpath holds (1, 1) and (9, 9), and stays open because close() ended only the first
    // one.
    EXPECT_EQ(p.subPaths()[1].points.front(), (Point{1, 1}));
    EXPECT_FALSE(p.subPaths()[1].closed);

    Path moved = p.applying(AffineTransform::makeTranslation(10, 0));
    EXPECT_EQ(moved.subPaths()[1].points.back(), (Point{19, 9}));
}

TEST(Path, RemembersItIsOneEllipseUntilAnythingElseIsAdded) {
    const Rect oval{10, 20, 40, 30};
    struct Case {
        const char* name;
        Path path;
        bool ellipse;
        Rect rect;
    };
    auto make = [&](auto build) {
        Path p;
        build(p);
        return p;
    };
    Path one = make([&](Path& p) { p.addEllipseInRect(oval); });
    // The scale applies before the translation: x = 10 * 2 + 5 = 25, y = 20 * 3 + 6 = 66, and the
    // size becomes 80 by 90. A rotated oval no longer fits an upright rectangle, so it must report
    // none.
    const Case cases[] = {
        {"one ellipse", one, true, oval},
        {"moved and scaled",
         one.applying(
             AffineTransform::makeScale(2, 3).concat(AffineTransform::makeTranslation(5, 6))),
         true, Rect{25, 66, 80, 90}},
        {"rotated", one.applying(AffineTransform::makeRotation(0.3)), false, {}},
        {"then a line",
         make([&](Path& p) {
             p.addEllipseInRect(oval), p.lineTo({0, 0});
         }),
         false,
         {}},
        {"after a rect",
         make([&](Path& p) { p.addRect(oval), p.addEllipseInRect(oval); }),
         false,
         {}},
        {"two ellipses",
         make([&](Path& p) { p.addEllipseInRect(oval), p.addEllipseInRect(oval); }),
         false,
         {}},
        {"then a rounded rect",
         make([&](Path& p) { p.addEllipseInRect(oval), p.addRoundedRect(oval, 4); }),
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asserting here stops the test before an empty optional could be dereferenced below.
        ASSERT_EQ(c.path.ellipseRect().has_value(), c.ellipse);
        if (c.ellipse) {
            EXPECT_EQ(*c.path.ellipseRect(), c.rect);
        }
    }
}
