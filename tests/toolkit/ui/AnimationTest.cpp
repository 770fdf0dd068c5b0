/*
 * Checks how animated values move through time: easing curves and interpolation by themselves,
 * view animations started with View::animate, and animations added straight to a layer. The
 * fixture tests typically start an animation, step the time with advance() and compare the model
 * value, read from the view or layer, with the shown value, read from presentation(). Steps add
 * up, so the time at a check is the sum of the advances since the animation began. Completion
 * callbacks write into locals, which tell whether, when and with what flag they ran.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "UiFixture.h"
#include "toolkit/ui/Animation.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/View.h"

using tk::AffineTransform;
using tk::Point;
using tk::Rect;
using tk::TimingFunction;
using tk::View;

namespace {

// One row of the curve table: the curve must turn the time fraction x into the progress expected,
// and name labels the failure message.
struct CurveCase {
    const char* name;
    TimingFunction curve;
    double x, expected;
};

// This helper and the two below read presentation(), the value on show at the current time, so
// that a check cannot pick up the model value by mistake.
double opacityShown(const View& v) {
    return v.layer().presentation().opacity;
}
Point positionShown(const View& v) {
    return v.layer().presentation().position;
}
// The entry a equals the scale as long as the transform holds no rotation; with one it would be
// the scale times the cosine of the angle.
double scaleShown(const View& v) {
    return v.layer().presentation().transform.a;
}

}  // namespace

TEST(TimingFunction, StandardCurvesGiveTheirKnownValues) {
    // The rows mirror each other, which helps when editing them: ease-in at 0.5 and ease-out at
    // 0.5 add up to 1 (0.3154 + 0.6846), and so do ease-in-ease-out at 0.25 and 0.75 (0.1292 +
    // 0.8708).
    const CurveCase cases[] = {
        {"ease-in-ease-out", TimingFunction::easeInEaseOut(), 0.25, 0.1292},
        {"ease-in-ease-out", TimingFunction::easeInEaseOut(), 0.5, 0.5},
        {"ease-in-ease-out", TimingFunction::easeInEaseOut(), 0.75, 0.8708},
        {"ease-in", TimingFunction::easeIn(), 0.5, 0.3154},
        {"ease-in", TimingFunction::easeIn(), 0.25, 0.0935},
        {"ease-out", TimingFunction::easeOut(), 0.5, 0.6846},
        {"ease-out", TimingFunction::easeOut(), 0.75, 0.9065},
        {"linear", TimingFunction::linear(), 0.3, 0.3},
        {"ease-in-ease-out", TimingFunction::easeInEaseOut(), 0, 0},
        {"ease-in-ease-out", TimingFunction::easeInEaseOut(), 1, 1},
    };
    // The tolerance matches the four decimals of the table, and x goes into the message because
    // several rows share a name.
    for (const auto& c : cases)
        EXPECT_NEAR(c.curve.evaluate(c.x), c.expected, 1e-4) << c.name << " at " << c.x;
}

TEST(Interpolate, TransformsInterpolateRigidlyNotEntryByEntry) {
    auto from = AffineTransform::identity();
    auto to = AffineTransform::makeRotation(std::numbers::pi / 2);
    // interpolate() returns a variant; std::get throws if it holds something other than a
    // transform, which fails the test.
    auto half = std::get<AffineTransform>(tk::interpolate(from, to, 0.5));
    // Entry-wise mixing would shrink the rotation to scale 0.707.
    EXPECT_NEAR(std::hypot(half.a, half.b), 1.0, 1e-9);
    // Half of a quarter turn is 45 degrees, so a and b must both be about 0.707, while mixing the
    // entries would give 0.5 and 0.5.
    EXPECT_NEAR(std::atan2(half.b, half.a), std::numbers::pi / 4, 1e-9);

    auto scaled = std::get<AffineTransform>(
        tk::interpolate(AffineTransform::identity(), AffineTransform::makeScale(1.1, 1.1), 0.5));
    EXPECT_NEAR(scaled.a, 1.05, 1e-9);
    EXPECT_NEAR(scaled.d, 1.05, 1e-9);
}

class ViewAnimation : public UiTest {};

TEST_F(ViewAnimation, ModelChangesAtOnceWhilePresentationFollowsTheCurve) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    v->setAlpha(0);
    int calls = 0;
    std::optional<bool> finished;
    View::animate(
        1.0, [&] { v->setAlpha(1); },
        [&](bool f) {
            ++calls;
            finished = f;
        });
    // The block has run by the time animate() returns, so the model is already 1 while the layer
    // still shows the start value 0.
    EXPECT_EQ(v->alpha(), 1);
    EXPECT_EQ(opacityShown(*v), 0);
    advance(0.25);
    EXPECT_NEAR(opacityShown(*v), 0.1292, 2e-3);  // the default is ease-in-ease-out
    advance(0.5);
    EXPECT_NEAR(opacityShown(*v), 0.8708, 2e-3);
    // This makes 0.95 s, just short of the end, so the completion must still be waiting; the next
    // step reaches 1.05 s.
    advance(0.2);
    EXPECT_EQ(calls, 0);
    advance(0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(finished, true);
    EXPECT_EQ(opacityShown(*v), 1);
    // A further second of frames would expose a completion that runs again.
    advance(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(ViewAnimation, CompletionRunsOnAPassAfterTheFrameThatEndedIt) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    bool done = false;
    View::animate(
        0.1,
        [&] {
            v->setCenter({50, 50});
        },
        [&](bool) { done = true; });
    // A frame observer after the animations sees the end before the completion.
    bool sawEndWithoutCompletion = false;
    // The observer must look during the frame itself: after advance() returns, the end and the
    // completion have both happened and their order can no longer be told.
    int id = tk::RunLoop::main().addFrameObserver(tk::RunLoop::kRenderPhase, [&](double, double) {
        if (!v->layer().hasAnimations() && !done)
            sawEndWithoutCompletion = true;
    });
    advance(0.2);
    tk::RunLoop::main().removeFrameObserver(id);
    EXPECT_TRUE(sawEndWithoutCompletion);
    EXPECT_TRUE(done);
}

TEST_F(ViewAnimation, ANewAnimationReplacesTheOldFromWhatIsShown) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    // Set outside an animation, this gives the first run a fixed start at the origin.
    v->setCenter({0, 0});
    std::vector<bool> firstDone, secondDone;
    View::animate(
        1, 0, tk::kAnimationOptionCurveLinear,
        [&] {
            v->setCenter({100, 0});
        },
        [&](bool f) { firstDone.push_back(f); });
    advance(0.5);
    EXPECT_NEAR(positionShown(*v).x, 50, 1e-6);
    // Halfway through the first run the position shown is (50, 0) although the model already says
    // (100, 0). The second run has to start from the shown point.
    View::animate(
        1, 0, tk::kAnimationOptionCurveLinear,
        [&] {
            v->setCenter({100, 100});
        },
        [&](bool f) { secondDone.push_back(f); });
    EXPECT_NEAR(positionShown(*v).x, 50, 1e-6);  // no jump
    // Halfway from (50, 0) to (100, 100) is (75, 50). Starting from the old model value instead
    // would give x = 100.
    advance(0.5);
    EXPECT_EQ(firstDone, std::vector<bool>{false});
    EXPECT_NEAR(positionShown(*v).x, 75, 1e-6);
    EXPECT_NEAR(positionShown(*v).y, 50, 1e-6);
    advance(0.5);
    EXPECT_EQ(secondDone, std::vector<bool>{true});
    // By now 1.5 s have passed, beyond the point where the first run would have ended by itself,
    // so it has not reported a second time.
    EXPECT_EQ(firstDone.size(), 1u);
}

TEST_F(ViewAnimation, SettingAPropertyTwiceInOneCallIsNoInterruption) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    std::vector<bool> done;
    View::animate(
        0.2,
        [&] {
            v->setAlpha(0.5);
            // The second value takes the place of the first within the same call. Had that counted
            // as an interruption, done would hold false; instead the three settings share one
            // completion, which reports true.
            v->setAlpha(0.2);
            v->setCenter({3, 3});
        },
        [&](bool f) { done.push_back(f); });
    advance(0.3);
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_EQ(v->alpha(), 0.2);
}

TEST_F(ViewAnimation, NothingToAnimateStillCompletesOnALaterPass) {
    bool done = false;
    // The callback stores its flag, so the final check proves both that it ran and that an empty
    // animation reports true.
    View::animate(
        0.5, [] {}, [&](bool f) { done = f; });
    EXPECT_FALSE(done);
    tk::RunLoop::main().runDue();
    EXPECT_TRUE(done);
}

TEST_F(ViewAnimation, DelayHoldsTheStartValueAndBlocksTouches) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    v->setAlpha(0.2);
    View::animate(0.5, 0.5, tk::kAnimationOptionCurveLinear, [&] { v->setAlpha(1); });
    // Still inside the delay of 0.5 s: the start value 0.2 is shown and the view cannot be hit,
    // although the model alpha is already 1.
    advance(0.25);
    EXPECT_NEAR(opacityShown(*v), 0.2, 1e-9);
    EXPECT_EQ(v->hitTest({5, 5}, nullptr), nullptr);
    // At 0.75 s the delay is over and 0.25 of the 0.5 s have run, so the linear curve is halfway
    // from 0.2 to 1, at 0.6.
    advance(0.5);
    EXPECT_NEAR(opacityShown(*v), 0.2 + 0.8 * 0.5, 1e-6);
    // At 1.05 s the animation has ended and touches reach the view again.
    advance(0.3);
    EXPECT_EQ(v->hitTest({5, 5}, nullptr), v);
}

TEST_F(ViewAnimation, ForeverPulseRepeatsBothWaysAndStaysTappable) {
    auto button = std::make_shared<View>(Rect(100, 100, 100, 100));
    bool completed = false;
    View::animate(
        1.0, 0,
        tk::kAnimationOptionAllowUserInteraction | tk::kAnimationOptionRepeat |
            tk::kAnimationOptionAutoreverse,
        [&] { button->setTransform(AffineTransform::makeScale(1.1, 1.1)); },
        [&](bool) { completed = true; });
    EXPECT_EQ(button->transform().a, 1.1);
    advance(0.5);
    EXPECT_NEAR(scaleShown(*button), 1.05, 1e-3);
    advance(0.5);
    EXPECT_NEAR(scaleShown(*button), 1.1, 1e-3);
    // One cycle is a second out and a second back, so at 2 s the scale is 1.0 again.
    advance(1.0);
    EXPECT_NEAR(scaleShown(*button), 1.0, 1e-3);
    // The total is 102.25 s. With cycles of 2 s that is 0.25 s into an outward leg, where the
    // default curve stands at 0.1292 of the added 0.1.
    advance(100.25);
    EXPECT_NEAR(scaleShown(*button), 1.0 + 0.1 * 0.1292, 2e-3);
    EXPECT_FALSE(completed);
    // The point is in the button's own coordinates, so (50, 50) is its middle although its frame
    // starts at (100, 100).
    EXPECT_EQ(button->hitTest({50, 50}, nullptr), button);
}

TEST_F(ViewAnimation, FractionalRepeatWithAutoreverseEndsOnTheNewValue) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    v->setAlpha(0);
    std::optional<bool> done;
    View::animate(
        1.0, 0, tk::kAnimationOptionAutoreverse | tk::kAnimationOptionCurveLinear,
        [&] {
            // With autoreverse a repeat covers both legs, so 1.5 repeats of a 1 s animation last 3
            // s: up, down and up again. That last leg ends on the new value, so nothing jumps at
            // the end.
            View::setAnimationRepeatCount(1.5);
            v->setAlpha(1);
        },
        [&](bool f) { done = f; });
    advance(1.0);
    EXPECT_NEAR(opacityShown(*v), 1, 1e-6);
    advance(1.0);
    EXPECT_NEAR(opacityShown(*v), 0, 1e-6);
    advance(0.95);
    EXPECT_NEAR(opacityShown(*v), 0.95, 0.02);
    // This asks whether the optional is still empty, that is, whether the completion has not run
    // yet; a stored false would count as set and fail here.
    EXPECT_FALSE(done);
    advance(0.1);
    EXPECT_EQ(done, true);
    EXPECT_EQ(opacityShown(*v), 1);
}

TEST_F(ViewAnimation, LayerValuesAnimateInsideAViewAnimation) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    v->layer().setShadowRadius(0);
    View::animate(1, 0, tk::kAnimationOptionCurveLinear, [&] {
        v->layer().setShadowRadius(8);
        v->setBackgroundColor(tk::Color(1, 0, 0));
    });
    advance(0.5);
    EXPECT_NEAR(v->layer().presentation().shadowRadius, 4, 1e-6);
    // The view had no background before, so the colour fades in from transparent and its alpha is
    // 0.5 halfway.
    EXPECT_NEAR(v->layer().presentation().backgroundColor.alpha(), 0.5, 1e-6);
}

TEST_F(ViewAnimation, PerformWithoutAnimationChangesAtOnceInsideAnAnimation) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    View::animate(1, [&] { View::performWithoutAnimation([&] { v->setAlpha(0.3); }); });
    EXPECT_FALSE(v->layer().hasAnimations());
    EXPECT_EQ(opacityShown(*v), 0.3);
}

TEST_F(ViewAnimation, DiscardedViewsTakeTheirAnimationsAlong) {
    auto& animator = tk::Animator::shared();
    // The animator is shared, so the counts are compared with what it held before this test.
    size_t before = animator.animatingLayerCount();
    // Declared outside the inner scope because the completions, which write to it by reference,
    // run after the views are gone.
    std::vector<bool> done;
    {
        auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
        window->addSubview(parent);
        for (int i = 0; i < 3; ++i) {
            auto particle = std::make_shared<View>(Rect(0, 0, 5, 5));
            parent->addSubview(particle);
            View::animate(
                5, 0, tk::kAnimationOptionRepeat, [&] { particle->setAlpha(0); },
                [&done](bool f) { done.push_back(f); });
        }
        EXPECT_EQ(animator.animatingLayerCount(), before + 3);
        advance(0.5);
        // Leaving the window drops its hold on the parent, and the end of the scope drops the last
        // one here. The count must fall back at once, before a frame runs, while the completions
        // follow on the next advance, with false.
        parent->removeFromSuperview();
    }
    EXPECT_EQ(animator.animatingLayerCount(), before);
    advance(0.1);
    EXPECT_EQ(done, (std::vector<bool>{false, false, false}));
}

class LayerAnimation : public UiTest {};

TEST_F(LayerAnimation, BasicAnimationRunsItsKeyPathAndLeavesTheModel) {
    auto layer = std::make_shared<tk::Layer>();
    layer->setShadowOpacity(0.5);
    auto a = tk::BasicAnimation::animationWithKeyPath("shadowOpacity");
    a->fromValue = 0.0;
    a->toValue = 0.5;
    a->duration = 0.2;
    std::optional<bool> stopped;
    a->didStop = [&](bool f) { stopped = f; };
    layer->addAnimation(a, "shadowOpacity");
    // Halfway from 0 to 0.5 is 0.25. The model keeps its 0.5 throughout, and that is what shows
    // again once the animation is removed.
    advance(0.1);
    EXPECT_NEAR(layer->presentation().shadowOpacity, 0.25, 1e-6);
    EXPECT_EQ(layer->shadowOpacity(), 0.5);
    advance(0.15);
    EXPECT_EQ(stopped, true);
    EXPECT_FALSE(layer->hasAnimations());
    EXPECT_EQ(layer->presentation().shadowOpacity, 0.5);

    // Adding under a key that is in use replaces that animation.
    layer->addAnimation(a, "shadowOpacity");
    layer->addAnimation(a, "shadowOpacity");
    EXPECT_EQ(layer->animationKeys().size(), 1u);
}

TEST_F(LayerAnimation, KeyframesFollowThePathWhileTheModelPositionStays) {
    auto layer = std::make_shared<tk::Layer>();
    layer->setPosition({100, 100});
    tk::render::Path path;
    // Two legs of 10 points each, so progress 0.5 falls on the corner (110, 100).
    path.moveTo({100, 100});
    path.lineTo({110, 100});
    path.lineTo({110, 110});
    auto spiral = tk::KeyframeAnimation::animationWithKeyPath("position");
    spiral->path = path;
    spiral->duration = 1.0;
    spiral->timingFunction = TimingFunction::easeInEaseOut();
    layer->addAnimation(spiral, "spiral");
    // The key is the name given when adding, not the key path "position".
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"spiral"});
    advance(0.5);
    Point mid = layer->presentation().position;
    EXPECT_NEAR(mid.x, 110, 1e-6);
    EXPECT_NEAR(mid.y, 100, 1e-6);
    // At 0.75 s the curve gives 0.8708, which is 0.7416 of the way along the second leg, so y is
    // about 107.4.
    advance(0.25);
    Point late = layer->presentation().position;
    EXPECT_NEAR(late.x, 110, 1e-6);
    EXPECT_NEAR(late.y, 100 + 10 * (2 * 0.8708 - 1), 0.05);
    EXPECT_EQ(layer->position(), (Point{100, 100}));
    // Past the end the layer falls back to its model position instead of resting at the end of the
    // path.
    advance(0.3);
    EXPECT_EQ(layer->presentation().position, (Point{100, 100}));
}

TEST_F(LayerAnimation, UnknownKeyPathIsIgnored) {
    auto layer = std::make_shared<tk::Layer>();
    auto a = tk::BasicAnimation::animationWithKeyPath("wobble");
    a->toValue = 1.0;
    layer->addAnimation(a, "x");
    EXPECT_FALSE(layer->hasAnimations());
}
