/*
 * Runs the six animations handed out by DotAnimationManager on a plain view and checks what each
 * leaves in the view tree, the model values and the presentation. The fixture puts a dot in a
 * parent in the window, run starts an animation by index, and advance moves the run loop's clock
 * on. Later subviews of the parent count as particles, so the dot has to stay its first subview.
 * Tests that need exact random choices queue raw draws with script before the run, in the order
 * the handler takes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <typeinfo>

#include "ClassicFixture.h"
#include "classic/ColorExplosionAnimation.h"
#include "classic/DotAnimationManager.h"
#include "classic/ExplosionAnimation.h"
#include "classic/FallOffScreenAnimation.h"
#include "classic/PopAnimation.h"
#include "classic/SpiralFadeOutAnimation.h"
#include "classic/SplitAnimation.h"
#include "toolkit/ui/Animation.h"
#include "toolkit/ui/Layer.h"

using tk::Point;
using tk::Rect;

namespace {

class PopAnimationTest : public ClassicTest {
  protected:
    void SetUp() override {
        ClassicTest::SetUp();
        parent = std::make_shared<tk::View>(Rect(0, 0, 390, 800));
        window->addSubview(parent);
        dot = std::make_shared<tk::View>(Rect(140, 240, 120, 120));  // centre (200, 300)
        parent->addSubview(dot);
    }
    // Runs handler `index` on the dot, counting its completions.
    void run(int index) {
        DotAnimationManager::animationFor(index)->performAnimationOn(dot, [this] {
            ++completions;
            completedAt = tk::RunLoop::main().now();
        });
    }
    // Copies the subviews after the dot. The parent must still hold the dot, since begin() + 1
    // would pass the end of an empty list. The copied pointers keep removed particles alive while
    // a test holds the vector.
    std::vector<std::shared_ptr<tk::View>> particles() const {
        return {parent->subviews().begin() + 1, parent->subviews().end()};
    }

    std::shared_ptr<tk::View> parent;
    std::shared_ptr<tk::View> dot;
    int completions = 0;
    double completedAt = -1;
};

}  // namespace

TEST_F(PopAnimationTest, TheManagerHandsOutSixHandlersByIndexModuloSix) {
    struct Case {
        int index;
        const std::type_info& type;
    } cases[] = {
        {0, typeid(ColorExplosionAnimation)},
        {1, typeid(SplitAnimation)},
        {2, typeid(ExplosionAnimation)},
        {3, typeid(SpiralFadeOutAnimation)},
        {4, typeid(PopAnimation)},
        {5, typeid(FallOffScreenAnimation)},
        {6, typeid(ColorExplosionAnimation)},
        {7, typeid(SplitAnimation)},
        {17, typeid(FallOffScreenAnimation)},
    };
    for (const auto& c : cases) {
        auto handler = DotAnimationManager::animationFor(c.index);
        const AnimationHandler& chosen = *handler;
        EXPECT_EQ(typeid(chosen), c.type) << c.index;
        // Equal pointers mean that equal remainders share one handler: index 17 gives the same
        // object as index 5.
        EXPECT_EQ(handler, DotAnimationManager::animationFor(c.index % 6));
    }
}

TEST_F(PopAnimationTest, EachCompletesExactlyOnceWhenTheDotsOwnAnimationEnds) {
    dot->setFrame(Rect(140, 0, 120, 120));  // centred 60 below the top
    struct Case {
        int index;
        double seconds;
    } cases[] = {
        {0, 0.1}, {1, 0.1},
        {2, 0.3}, {3, 1.0},
        {4, 0.4}, {5, (800 + 120 - 60) / 600.0},  // the whole remaining fall, about 1.43 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // One dot goes through all six rows, so what the last handler left on it is undone first.
        // The time in the last row holds only if the fall starts from a centre at y = 60.
        dot->layer().removeAllAnimations();
        dot->setFrame(Rect(140, 0, 120, 120));
        dot->setTransform(tk::AffineTransform::identity());
        completions = 0;
        double start = tk::RunLoop::main().now();
        run(c.index);
        advance(c.seconds - 0.05);
        EXPECT_EQ(completions, 0);
        advance(0.1);
        EXPECT_EQ(completions, 1);
        EXPECT_NEAR(completedAt - start, c.seconds, 1.5 / 60);
        // Two more seconds would reveal a second completion. They also let the particles go, which
        // can outlast the dot's own animation: the ring is still there at 0.75 s though the dot is
        // done after 0.1 s.
        advance(2);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(dot->alpha(), 0);
        EXPECT_TRUE(particles().empty());
    }
}

TEST_F(PopAnimationTest, WithoutAParentOnlyTheSpiralAndThePopAnimate) {
    struct Case {
        int index;
        bool animates;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}, {5, false}};
    dot->removeFromSuperview();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        completions = 0;
        // The spiral and the pop leave the model alpha at 0, so it is put back to show whether the
        // next handler touches it.
        dot->setAlpha(1);
        run(c.index);
        // A handler that needs a parent calls back at once, inside run, and leaves the dot
        // visible. The other two set the final alpha straight away and call back later.
        EXPECT_EQ(completions, c.animates ? 0 : 1);
        EXPECT_EQ(dot->layer().hasAnimations(), c.animates);
        EXPECT_EQ(dot->alpha(), c.animates ? 0 : 1);
        advance(1.1);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(PopAnimationTest, ColorExplosionSendsOneWhiteRingThatGrowsTenfold) {
    run(0);
    auto ring = particles();
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0]->center(), Point(200, 300));
    EXPECT_EQ(ring[0]->bounds(), Rect(0, 0, 20, 20));
    EXPECT_EQ(ring[0]->transform(), tk::AffineTransform::makeScale(10, 10));
    EXPECT_EQ(ring[0]->layer().borderWidth(), 2);
    EXPECT_EQ(ring[0]->layer().borderColor(), tk::Color::white());
    EXPECT_EQ(ring[0]->layer().cornerRadius(), 10);
    EXPECT_EQ(dot->transform(), tk::AffineTransform::makeScale(0.1, 0.1));
    advance(0.75);
    EXPECT_EQ(particles().size(), 1u);
    advance(0.1);
    EXPECT_TRUE(particles().empty());
}

TEST_F(PopAnimationTest, SplitSendsTenToThirtyCrumbsUpTo160Away) {
    struct Case {
        std::vector<uint32_t> draws;
        size_t count;
    } cases[] = {
        // 21 is the draw of 0 from 21 values; 20 the largest.
        {{21, 0x40000000u, 0x80000000u}, 10},
        {{20, 0x40000000u, 0x80000000u}, 30},
    };
    for (const auto& c : cases) {
        // The first draw picks the count, 10 plus the draw modulo 21, so 20 gives 30. The next two
        // belong to the first crumb: 0x40000000 is a quarter of the 32-bit range, hence a quarter
        // turn, and 0x80000000 is half, hence 80 of 160 points. The script ends there, so exact
        // positions are checked for crumbs[0] alone.
        script(c.draws);
        run(1);
        auto crumbs = particles();
        ASSERT_EQ(crumbs.size(), c.count);
        EXPECT_EQ(crumbs[0]->bounds(), Rect(0, 0, 14, 14));
        EXPECT_EQ(crumbs[0]->backgroundColor(), tk::Color::white());
        EXPECT_EQ(crumbs[0]->layer().cornerRadius(), 7);
        EXPECT_EQ(crumbs[0]->layer().presentation().position, Point(200, 300));
        // Angle a quarter turn, distance 80: straight down.
        EXPECT_NEAR(crumbs[0]->center().x, 200, 1e-9);
        EXPECT_NEAR(crumbs[0]->center().y, 380, 1e-9);
        EXPECT_EQ(dot->transform(), tk::AffineTransform::makeScale(0.01, 0.01));
        advance(0.7);
        EXPECT_TRUE(particles().empty());
    }

    tk::setRandomSource(tk::makeSeededRandom(11));
    for (int i = 0; i < 40; ++i) {
        run(1);
        auto crumbs = particles();
        EXPECT_GE(crumbs.size(), 10u);
        EXPECT_LE(crumbs.size(), 30u);
        for (const auto& crumb : crumbs)
            EXPECT_LE((crumb->center() - Point(200, 300)).length(), 160 + 1e-9);
        advance(0.7);
    }
}

TEST_F(PopAnimationTest, ExplosionSendsTwentySparksOnTwelveRays) {
    run(2);
    auto sparks = particles();
    ASSERT_EQ(sparks.size(), 20u);
    std::set<std::pair<long, long>> rays;
    for (size_t i = 0; i < sparks.size(); ++i) {
        Point c = sparks[i]->center();
        EXPECT_NEAR((c - Point(200, 300)).length(), 100, 1e-9);
        EXPECT_EQ(sparks[i]->bounds(), Rect(0, 0, 10, 10));
        rays.insert({std::lround(c.x * 1000), std::lround(c.y * 1000)});
        // Rays are 30 degrees apart, so spark 12 comes round to 360 degrees and repeats spark 0.
        // Sparks 12 to 19 double the first eight rays.
        if (i >= 12) {
            EXPECT_NEAR(c.x, sparks[i - 12]->center().x, 1e-9);
            EXPECT_NEAR(c.y, sparks[i - 12]->center().y, 1e-9);
        }
    }
    EXPECT_EQ(rays.size(), 12u);
    EXPECT_NEAR(sparks[3]->center().y, 400, 1e-9);  // 90 degrees: straight down
    advance(0.7);
    EXPECT_TRUE(particles().empty());
}

TEST_F(PopAnimationTest, SpiralFollowsAnArchimedeanPathAndLeavesTheModelInPlace) {
    struct Case {
        uint32_t direction;
        double sign;
    } cases[] = {{0, 1}, {1, -1}};
    for (const auto& c : cases) {
        // Direction, then R = 100, then n = 10 (21 is the draw of 0 from 21
        // values): steps of 10 points.
        script({c.direction, 0x80000000u, 21});
        run(3);
        auto spiral = std::dynamic_pointer_cast<tk::KeyframeAnimation>(
            dot->layer().animationForKey("spiral"));
        ASSERT_TRUE(spiral && spiral->path);
        EXPECT_EQ(spiral->keyPath, "position");
        EXPECT_EQ(spiral->duration, 1.0);
        EXPECT_EQ(spiral->timingFunction, tk::TimingFunction::easeInEaseOut());
        const auto& points = spiral->path->subPaths().at(0).points;
        ASSERT_GE(points.size(), 10u);
        Point last = points.back();
        // Point k lies k steps out and k times 0.2 pi round. The tenth has k = 9: radius 90 and
        // 1.8 pi, or 324 degrees, which is about (272.8, 247.1) for sign +1 and (272.8, 352.9) for
        // -1.
        double t = c.sign * 9 * 0.2 * std::numbers::pi;
        EXPECT_NEAR(last.x, 200 + 90 * std::cos(t), 1e-9);
        EXPECT_NEAR(last.y, 300 + 90 * std::sin(t), 1e-9);
        EXPECT_EQ(dot->center(), Point(200, 300));
        EXPECT_EQ(dot->transform(), tk::AffineTransform::makeScale(0.1, 0.1));
        advance(1.1);
        EXPECT_FALSE(dot->layer().animationForKey("spiral"));
    }
}

TEST_F(PopAnimationTest, PopSwellsFromTheCurrentTransform) {
    dot->setTransform(tk::AffineTransform::makeScale(2, 2));
    run(4);
    // The swell multiplies the scale already there by 1.6: 2 x 1.6 = 3.2.
    EXPECT_EQ(dot->transform(), tk::AffineTransform::makeScale(3.2, 3.2));
    EXPECT_EQ(dot->alpha(), 0);
    EXPECT_TRUE(particles().empty());
}

TEST_F(PopAnimationTest, FallDropsStraightBelowTheParentFromEightyPercent) {
    run(5);
    // The final centre is the parent's height plus the dot's, 920, which puts the dot's top edge
    // at 860, clear of the bottom.
    EXPECT_EQ(dot->center(), Point(200, 800 + 120));
    EXPECT_NEAR(dot->layer().presentation().opacity, 0.8, 1e-9);
    // Linear at 600 points a second: 60 points in the first 0.1 s.
    advance(0.1);
    EXPECT_NEAR(dot->layer().presentation().position.y, 360, 1.5 * 600 / 60);
    EXPECT_EQ(dot->layer().presentation().position.x, 200);
}

TEST_F(PopAnimationTest, AParentReleasedMidFlightTakesItsParticlesAndDotAlong) {
    run(2);
    run(0);
    std::weak_ptr<tk::View> weakParent = parent, weakDot = dot;
    std::weak_ptr<tk::View> weakSpark = particles().at(0);
    // These three lines drop the test's last strong references. An animation or completion that
    // still held one would keep a weak pointer from expiring.
    parent->removeFromSuperview();
    parent.reset();
    dot.reset();
    EXPECT_TRUE(weakParent.expired() && weakDot.expired() && weakSpark.expired());
    advance(1);
    EXPECT_TRUE(window->subviews().empty());
}
