/*
 * Checks a PopDot from creation to removal: where the draws place it, how it fades in, moves,
 * bounces and redraws, and how the hit point picks its pop animation. makeDot scripts the seven
 * draws a new dot takes and then installs a seeded source, so its start is exact and later draws
 * are repeatable. A dot moves once its fade-in has ended and isAnimating is true, so a test
 * advances past that or sets the flag, then calls animateBall with a frame time. A pop clears the
 * flag, tells the delegate and removes the dot after the animation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "ClassicFixture.h"
#include "classic/PopDot.h"
#include "toolkit/render/Path.h"
#include "toolkit/ui/Layer.h"

using tk::Point;
using tk::Rect;
using tk::Size;

namespace {

// Raw draws that randomNumberBetweenMin(-1, 1) turns into -0.5 and 0.5.
constexpr uint32_t kMinusHalf = 0x40000000u;
// A draw counts as a fraction of the 32-bit range: 0xC0000000 is three quarters of it, and -1 + 2
// x 0.75 = 0.5.
constexpr uint32_t kPlusHalf = 0xC0000000u;

class Delegate : public DotDelegate {
  public:
    void dotPopped(PopDot& dot) override { popped.push_back(&dot); }
    std::vector<PopDot*> popped;
};

class PopDotTest : public ClassicTest {
  protected:
    // A dot in a 400 x 300 area with direction (-0.5, 0.5), colour (0.12,
    // 0.56, 0.34) and its centre at (180, 170) for size 100.
    std::shared_ptr<PopDot> makeDot(double size = 100, Rect area = Rect(0, 0, 400, 300)) {
        // The order is the one in which the dot draws: two for direction, three for colour, two
        // for the centre. The second and third colour draws land in the third and second
        // components, so 12, 34, 56 gives (0.12, 0.56, 0.34).
        script({kMinusHalf, kPlusHalf, 12, 34, 56, 1000, 500});
        auto dot = PopDot::create(area, size);
        tk::setRandomSource(tk::makeSeededRandom(3));
        return dot;
    }
};

}  // namespace

TEST_F(PopDotTest, PlacementFollowsTheDrawsAndCollapsesInTightAreas) {
    struct Case {
        Size area;
        double size;
        uint32_t r1, r2;
        Point center;
    } cases[] = {
        {{400, 300}, 100, 1000, 500, {180, 170}},
        // The largest draw still leaves the dot 10 points short of the edge.
        {{400, 300}, 100, 289, 189, {339, 239}},
        // Half an odd size is truncated to a whole point.
        {{400, 400}, 55, 0, 3, {27, 30}},
        // Less than 12 points of play: the range is one value.
        {{111, 300}, 100, 777, 0, {50, 50}},
        {{100, 50}, 120, 12345, 678, {60, 60}},
    };
    for (const auto& c : cases) {
        // The rows fit one rule for each axis: half the size, truncated, plus the draw modulo
        // (side - size - 10). For 400 and 100 that is 290 values, so 1000 leaves 130 and the
        // centre is 180. For 111 it is a single value, so 777 leaves 0.
        script({kMinusHalf, kPlusHalf, 12, 34, 56, c.r1, c.r2});
        auto dot = PopDot::create(Rect({0, 0}, c.area), c.size);
        EXPECT_EQ(dot->center(), c.center) << c.area.width << "x" << c.area.height;
        EXPECT_EQ(dot->bounds(), Rect(0, 0, c.size, c.size));
    }
}

// A stored "dotSize" can be anything; no value may reach an undefined
// conversion (the asan build checks float-to-int casts).
TEST_F(PopDotTest, ADotOfAnyStoredSizeIsMadeAndPops) {
    const double inf = std::numeric_limits<double>::infinity();
    // 3.4e38 still fits in a float but is far beyond any int, and NaN compares false with both
    // ends of a range check.
    for (double size : {std::nan(""), inf, -inf, 3.4e38, -3.4e38, 1e6}) {
        SCOPED_TRACE(size);
        auto dot = makeDot(size);
        int sector = dot->sectorForPoint({1, 1});
        EXPECT_GE(sector, 0);
        EXPECT_LT(sector, 6);
        dot->popWithAnimationForPoint({1, 1});
        advance(1);
    }
}

TEST_F(PopDotTest, StartsInvisibleWithItsDrawnColourDirectionAndRing) {
    defaults().setFloat(7, "DOT_BORDER_SIZE");
    auto dot = makeDot();
    EXPECT_DOUBLE_EQ(dot->randX(), -0.5);
    EXPECT_DOUBLE_EQ(dot->randY(), 0.5);
    EXPECT_EQ(dot->bgColor(), tk::Color(0.12, 0.56, 0.34));
    EXPECT_EQ(dot->borderSize(), 7);
    EXPECT_EQ(dot->alpha(), 1);  // the model; what shows is the fade-in
    EXPECT_EQ(dot->layer().presentation().opacity, 0);
    EXPECT_FALSE(dot->isUserInteractionEnabled());
    EXPECT_FALSE(dot->isAnimating());
    EXPECT_EQ(dot->backgroundColor(), tk::Color::clear());
}

TEST_F(PopDotTest, VelocityComesFromTheSpeedSettingAndTheIdiom) {
    struct Case {
        float speed;
        tk::UserInterfaceIdiom idiom;
        Point movement;
    } cases[] = {
        {3, tk::UserInterfaceIdiom::Phone, {-1.5, 1.5}},
        {3, tk::UserInterfaceIdiom::Pad, {-3, 3}},
        {0, tk::UserInterfaceIdiom::Phone, {0, 0}},
        {-4, tk::UserInterfaceIdiom::Pad, {0, 0}},
    };
    for (const auto& c : cases) {
        defaults().setFloat(c.speed, "dotSpeed");
        tk::Application::shared().setScreen({390, 844}, 1, c.idiom);
        // The velocity is the direction times the speed, doubled on a Pad: -0.5 x 3 = -1.5, or -3.
        // A speed below zero counts as zero.
        auto dot = makeDot();
        EXPECT_EQ(dot->ballMovement(), c.movement) << c.speed;
    }
}

TEST_F(PopDotTest, SetSpeedStoresTheValueButMovesByTheSetting) {
    auto dot = makeDot();
    defaults().setFloat(10, "dotSpeed");
    dot->setSpeed(99);
    EXPECT_EQ(dot->speed(), 99);
    EXPECT_EQ(dot->ballMovement(), Point(-5, 5));
}

TEST_F(PopDotTest, MovesOnlyAfterTheFadeInAndScalesTheStepByTheFrameTime) {
    auto dot = makeDot();
    dot->animateBall(0.1);
    EXPECT_EQ(dot->center(), Point(180, 170));

    advance(0.45);
    EXPECT_FALSE(dot->isAnimating());
    advance(0.1);
    ASSERT_TRUE(dot->isAnimating());

    dot->animateBall(0.02);  // one fiftieth: exactly one velocity step
    EXPECT_EQ(dot->center(), Point(178.5, 171.5));
    // The frame time is scaled by 50, so 0.1 s makes five steps of 1.5: 178.5 - 7.5 = 171 and
    // 171.5 + 7.5 = 179.
    dot->animateBall(0.1);
    EXPECT_NEAR(dot->center().x, 171, 1e-9);
    EXPECT_NEAR(dot->center().y, 179, 1e-9);
}

TEST_F(PopDotTest, BouncesByTheFirstRuleThatHolds) {
    // A 100-point dot in a 400 x 300 area; a step of no time only tests.
    struct Case {
        Point center, before, after;
    } cases[] = {
        {{40, 150}, {-1, 1}, {1, 1}},     // left wall, moving left
        {{40, 150}, {1, 1}, {1, 1}},      // left wall, already leaving
        {{200, 40}, {1, -1}, {1, 1}},     // top wall
        {{360, 150}, {1, 1}, {-1, 1}},    // right wall
        {{200, 260}, {1, 1}, {1, -1}},    // bottom wall
        {{40, 40}, {-1, -1}, {1, -1}},    // top-left corner: x first, y waits
        {{360, 260}, {1, 1}, {-1, 1}},    // bottom-right corner: x first
        {{50, 150}, {-1, 1}, {-1, 1}},    // touching the wall is not beyond it
        {{360, 260}, {-1, 1}, {-1, -1}},  // right wall but moving away: bottom
    };
    auto dot = makeDot();
    // A new dot is still fading in and animateBall would leave it where it is, so the flag is set
    // by hand.
    dot->setIsAnimating(true);
    // The centre has room from 50 to 350 across and 50 to 250 down. One rule applies per step,
    // with left tried before top and right before bottom. A rule asks that the dot be beyond the
    // wall and still moving towards it; without the second condition a dot on its way back would
    // be turned round again.
    for (const auto& c : cases) {
        dot->setCenter(c.center);
        dot->setBallMovement(c.before);
        dot->animateBall(0);
        EXPECT_EQ(dot->ballMovement(), c.after) << c.center.x << "," << c.center.y;
    }
    // The bounce brings the dot back against both walls; the corner's second
    // component flips on the following step.
    dot->setCenter({40, 40});
    dot->setBallMovement({-1, -1});
    dot->animateBall(0);
    EXPECT_EQ(dot->center(), Point(50, 50));
    // The step moves first and tests afterwards: (50, 50) with velocity (1, -1) becomes (51, 49),
    // one point beyond the top, so the second component flips.
    dot->animateBall(0.02);
    EXPECT_EQ(dot->ballMovement(), Point(1, 1));
}

TEST_F(PopDotTest, KeepsItsTwoShapeLayersAndRedrawsThem) {
    auto dot = makeDot();
    auto circle = dot->circleLayer();
    auto border = dot->borderLayer();
    ASSERT_TRUE(circle && border);
    ASSERT_EQ(dot->layer().sublayers().size(), 2u);
    EXPECT_EQ(dot->layer().sublayers()[0], circle);
    EXPECT_EQ(dot->layer().sublayers()[1], border);
    EXPECT_EQ(circle->fillColor(), dot->bgColor());
    EXPECT_EQ(circle->lineWidth(), 0);
    EXPECT_EQ(border->fillColor(), tk::Color::clear());
    EXPECT_EQ(border->strokeColor(), tk::Color::white());

    dot->setBorderSize(4);
    EXPECT_EQ(border->lineWidth(), 4);

    dot->setSize(200);
    // Runs any pending layout before the paths are read. Resizing keeps the centre, which puts the
    // origin at 180 - 100 = 80 and 170 - 100 = 70.
    dot->layoutIfNeeded();
    EXPECT_EQ(dot->center(), Point(180, 170));
    EXPECT_EQ(dot->frame(), Rect(80, 70, 200, 200));
    // Flattened into segments, so within a fraction of a point.
    EXPECT_NEAR(border->path().bounds().width(), 200, 0.5);
    EXPECT_NEAR(circle->path().bounds().midX(), 100, 0.5);
    EXPECT_EQ(dot->layer().sublayers().size(), 2u);
    EXPECT_EQ(dot->circleLayer(), circle);
    EXPECT_EQ(dot->borderLayer(), border);
}

TEST_F(PopDotTest, SectorsRunClockwiseOnScreenFromTheRight) {
    auto dot = makeDot();
    // Gives a point 40 from the centre of a 100-point dot. A sector spans 60 degrees and y grows
    // downwards, so angles run clockwise: 150 / 60 = 2.5 falls in sector 2, and 59 and 61 degrees
    // lie on either side of a border.
    auto at = [](double degrees) {
        double a = degrees * std::numbers::pi / 180;
        return Point{50 + 40 * std::cos(a), 50 + 40 * std::sin(a)};
    };
    struct Case {
        Point p;
        int sector;
    } cases[] = {
        {{100, 50}, 0},  // right
        {{50, 100}, 1},  // below
        {{0, 50}, 3},    // left
        {{50, 0}, 4},    // above
        {at(30), 0},    {at(59), 0},  {at(61), 1},  {at(150), 2},
        {at(210), 3},   {at(270), 4}, {at(330), 5}, {at(359.9), 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dot->sectorForPoint(c.p), c.sector) << c.p.x << "," << c.p.y;
}

TEST_F(PopDotTest, PopStopsTellsTheDelegateOnceAndLeavesAfterItsAnimation) {
    auto parent = std::make_shared<tk::View>(Rect(0, 0, 400, 300));
    window->addSubview(parent);
    auto delegate = std::make_shared<Delegate>();
    auto dot = makeDot();
    dot->setDelegate(delegate);
    parent->addSubview(dot);
    advance(0.6);
    ASSERT_TRUE(dot->isAnimating());

    dot->popWithAnimationForPoint({50, 0});  // above: the swelling pop
    // The flag and the delegate are checked before any time passes. The dot itself stays in its
    // parent until the 0.4 s animation ends, which falls between the two advances below.
    EXPECT_FALSE(dot->isAnimating());
    ASSERT_EQ(delegate->popped.size(), 1u);
    EXPECT_EQ(delegate->popped[0], dot.get());

    advance(0.3);
    EXPECT_EQ(dot->superview(), parent.get());
    advance(0.2);
    EXPECT_EQ(dot->superview(), nullptr);
    EXPECT_EQ(delegate->popped.size(), 1u);
}

TEST_F(PopDotTest, PoppedDuringTheFadeInNeverStartsMoving) {
    auto parent = std::make_shared<tk::View>(Rect(0, 0, 400, 300));
    window->addSubview(parent);
    auto dot = makeDot();
    parent->addSubview(dot);
    advance(0.1);
    dot->popWithAnimationForPoint({50, 0});
    advance(0.3);
    EXPECT_FALSE(dot->isAnimating());
    Point c = dot->center();
    // A dot that had started would cover five velocity steps here. The swelling pop changes the
    // transform and not the centre, so it cannot hide or cause a shift.
    dot->animateBall(0.1);
    EXPECT_EQ(dot->center(), c);
}

TEST_F(PopDotTest, TheSideThatWasHitPicksTheAnimation) {
    // What each animation leaves behind a moment after the pop.
    enum Effect { Ring, Crumbs, Sparks, Spiral, Swell, Fall };
    struct Case {
        double degrees;
        Effect effect;
    } cases[] = {{0, Ring}, {90, Crumbs}, {150, Sparks}, {180, Spiral}, {270, Swell}, {330, Fall}};
    for (const auto& c : cases) {
        auto parent = std::make_shared<tk::View>(Rect(0, 0, 400, 300));
        window->addSubview(parent);
        auto dot = makeDot();
        parent->addSubview(dot);
        double a = c.degrees * std::numbers::pi / 180;
        dot->popWithAnimationForPoint({50 + 30 * std::cos(a), 50 + 30 * std::sin(a)});
        // The shortest of the dot's animations lasts 0.1 s, so after 0.05 s each effect is still
        // under way and can be read from the live views.
        advance(0.05);
        size_t extra = parent->subviews().size() - 1;
        SCOPED_TRACE(c.degrees);
        switch (c.effect) {
            case Ring:
                ASSERT_EQ(extra, 1u);
                EXPECT_EQ(parent->subviews()[1]->layer().borderWidth(), 2);
                break;
            case Crumbs:
                EXPECT_GE(extra, 10u);
                EXPECT_LE(extra, 30u);
                EXPECT_EQ(parent->subviews()[1]->bounds().width(), 14);
                break;
            case Sparks:
                EXPECT_EQ(extra, 20u);
                break;
            case Spiral:
                EXPECT_EQ(extra, 0u);
                EXPECT_TRUE(dot->layer().animationForKey("spiral"));
                break;
            case Swell:
                EXPECT_EQ(extra, 0u);
                EXPECT_EQ(dot->transform(), tk::AffineTransform::makeScale(1.6, 1.6));
                break;
            case Fall:
                EXPECT_EQ(extra, 0u);
                EXPECT_EQ(dot->center(), Point(180, 400));
                break;
        }
        parent->removeFromSuperview();
    }
}
