/*
 * Sends made-up fingers through the shared Application and checks what the views, a controller and
 * the gesture recognisers make of them. The helpers of UiTest turn down, move and up into
 * TouchInput batches of one finger; tests that need several fingers in one batch call
 * handleTouches themselves. Time is the virtual clock's, so a press, a pause or a velocity has a
 * length only if the test advances the clock between touches. A TouchLog named target sits in the
 * window and records its touch calls, which shows whether a recogniser took a touch (the view sees
 * it cancelled) or left it alone (the view sees it end).
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "toolkit/foundation/SwipeDirection.h"
#include "toolkit/ui/GestureRecognizer.h"
#include "toolkit/ui/PanGestureRecognizer.h"
#include "toolkit/ui/SwipeGestureRecognizer.h"
#include "toolkit/ui/TapGestureRecognizer.h"
#include "toolkit/ui/Touch.h"
#include "toolkit/ui/ViewController.h"

using tk::GestureRecognizer;
using tk::Point;
using tk::Rect;
using tk::TouchInput;
using tk::View;

namespace {

// Writes down every touch call it gets.
class TouchLog : public View {
  public:
    using View::View;
    // The call's name and the finger's id run together, such as "began1". The entries of calls,
    // locations, previous and times share an index, one for each touch.
    std::vector<std::string> calls;
    std::vector<Point> locations, previous;
    // One entry for each call, not for each touch, so its index drifts from that of calls once a
    // call carries two touches.
    std::vector<size_t> eventSizes;
    std::vector<double> times;

    // Locations are taken in this view's own coordinates and while the call runs, so the log keeps
    // the values of that moment.
    void note(const char* what, const tk::TouchSet& touches, const tk::Event& event) {
        for (auto& t : touches) {
            calls.push_back(std::string(what) + std::to_string(t->identifier()));
            locations.push_back(t->locationInView(this));
            previous.push_back(t->previousLocationInView(this));
            times.push_back(t->timestamp());
        }
        eventSizes.push_back(event.allTouches().size());
    }
    void touchesBegan(const tk::TouchSet& t, const tk::Event& e) override { note("began", t, e); }
    void touchesMoved(const tk::TouchSet& t, const tk::Event& e) override { note("moved", t, e); }
    void touchesEnded(const tk::TouchSet& t, const tk::Event& e) override { note("ended", t, e); }
    void touchesCancelled(const tk::TouchSet& t, const tk::Event& e) override {
        note("cancelled", t, e);
    }
};

// Agrees to any pair of recognisers, so a test can lift the rule that one of them wins.
class AllowBoth : public tk::GestureRecognizerDelegate {
  public:
    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&,
                                                        GestureRecognizer&) override {
        return true;
    }
};

}  // namespace

class Touches : public UiTest {
  protected:
    // The base goes first: it makes the window that target is added to. With target's origin at
    // (100, 100), a window point (110, 120) is (10, 20) in the view.
    void SetUp() override {
        UiTest::SetUp();
        target = std::make_shared<TouchLog>(Rect(100, 100, 200, 200));
        window->addSubview(target);
    }
    std::shared_ptr<TouchLog> target;
};

TEST_F(Touches, DeliveredToTheViewHitAtFirstContactWithLocationsInAnyView) {
    down(1, 110, 120);
    advance(0.1);
    move(1, 500, 130);  // off the view: it still gets the touch
    up(1, 500, 130);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"began1", "moved1", "ended1"}));
    EXPECT_EQ(target->locations[0], (Point{10, 20}));
    // 500 - 100 and 130 - 100: the view is 200 wide, so an x of 400 lies outside it and is
    // reported unclamped.
    EXPECT_EQ(target->locations[1], (Point{400, 30}));
    // The previous location of the move is where the finger landed, not where it is now.
    EXPECT_EQ(target->previous[1], (Point{10, 20}));
    EXPECT_NEAR(target->times[1], 0.1, 1e-9);
    // The fixture sets the clock to 0 and nothing advances it before the first touch.
    EXPECT_EQ(target->times[0], 0);
}

TEST_F(Touches, ASecondFingerReachesTheViewOnlyWithMultipleTouch) {
    down(1, 110, 110);
    down(2, 150, 150);
    up(2, 150, 150);
    up(1, 110, 110);
    // Without multiple touch the second finger leaves no trace at all, neither its start nor its
    // lift.
    EXPECT_EQ(target->calls, (std::vector<std::string>{"began1", "ended1"}));

    target->calls.clear();
    target->setMultipleTouchEnabled(true);
    // Both fingers start in one batch, so the event already knows two touches when the view hears
    // of them.
    tk::Application::shared().handleTouches(
        {{1, TouchInput::Phase::Began, {110, 110}}, {2, TouchInput::Phase::Began, {150, 150}}});
    EXPECT_EQ(target->calls, (std::vector<std::string>{"began1", "began2"}));
    EXPECT_EQ(target->eventSizes.back(), 2u);
    // One batch may mix phases: finger 1 lifts while finger 2 is cancelled, and the view must be
    // told of the end before the cancellation for the last entry to match.
    tk::Application::shared().handleTouches(
        {{1, TouchInput::Phase::Ended, {110, 110}}, {2, TouchInput::Phase::Cancelled, {150, 150}}});
    EXPECT_EQ(target->calls.back(), "cancelled2");
}

TEST_F(Touches, UnhandledTouchesGoToTheControllerOfTheView) {
    // The controller overrides the touch call itself; its view is an ordinary one that does not
    // handle touches.
    class Screen : public tk::ViewController {
      public:
        int began = 0;
        void touchesBegan(const tk::TouchSet&, const tk::Event&) override { ++began; }
    };
    auto screen = std::make_shared<Screen>();
    auto plain = std::make_shared<View>(Rect(0, 0, 20, 20));
    screen->view()->setFrame(Rect(0, 400, 100, 100));
    screen->view()->addSubview(plain);
    window->addSubview(screen->view());
    // The screen's view starts at y 400, so this point is (10, 10) in it and lands in plain, the
    // 20 by 20 subview. The touch has to climb from plain through its superview to the controller,
    // and arrive there once.
    down(1, 10, 410);
    EXPECT_EQ(screen->began, 1);
}

TEST_F(Touches, TapRecognisesOnLiftAndCancelsTheViewsTouch) {
    int taps = 0;
    Point where;
    target->addGestureRecognizer(tk::TapGestureRecognizer::create([&](GestureRecognizer& g) {
        ++taps;
        where = g.locationInView(target.get());
    }));
    // The helper holds the finger for 0.05 s. The window point less target's origin gives (50,
    // 60).
    tap(150, 160);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(where, (Point{50, 60}));
    // The recogniser took the touch, so the view is told of a cancellation in place of an end.
    EXPECT_EQ(target->calls, (std::vector<std::string>{"began1", "cancelled1"}));

    // Travel beyond the slop is no tap; the view then sees its touch end.
    target->calls.clear();
    down(1, 150, 150);
    // One point past the limit, whatever its value, so the move alone rules out the tap before the
    // finger lifts.
    move(1, 150 + tk::TapGestureRecognizer::kAllowableMovement + 1, 150);
    up(1, 161, 150);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(target->calls.back(), "ended1");

    // A press held too long is no tap either, and the next tap works again.
    down(1, 150, 150);
    // The finger stays still here, so time is the one thing that can rule out the tap.
    advance(tk::TapGestureRecognizer::kMaximumPressDuration + 0.1);
    up(1, 150, 150);
    EXPECT_EQ(taps, 1);
    tap(150, 150);
    EXPECT_EQ(taps, 2);
}

TEST_F(Touches, DoubleTapNeedsTheSecondTapSoonAndNearby) {
    int taps = 0;
    auto doubleTap = tk::TapGestureRecognizer::create([&](GestureRecognizer&) { ++taps; });
    doubleTap->setNumberOfTapsRequired(2);
    target->addGestureRecognizer(doubleTap);
    tap(150, 150);
    advance(0.1);
    // The second tap starts 0.1 s after the first lift and 5 points away, near enough in both
    // respects to make a pair.
    tap(155, 150);
    EXPECT_EQ(taps, 1);
    // The finished pair must not lend its last tap to this one: it follows at once on the same
    // spot, yet counts as the first of a new pair.
    tap(150, 150);
    // The wait runs from the lift of one tap to the start of the next and is 0.05 s too long, so
    // the two do not pair.
    advance(tk::TapGestureRecognizer::kMaximumTapInterval + 0.05);
    tap(150, 150);
    EXPECT_EQ(taps, 1);
    // Lets the tap before it lapse; otherwise the next one, on the same spot, could complete a
    // pair with it and spoil the distance check.
    advance(1);
    tap(150, 150);
    // No time passes between these two taps, so the distance alone keeps them apart.
    tap(150 + tk::TapGestureRecognizer::kMaximumTapDistance + 5, 150);
    EXPECT_EQ(taps, 1);
}

TEST_F(Touches, TheDeepestRecogniserWinsUnlessBothMayRecognise) {
    // In window coordinates inner covers 110 to 160 both ways, so (120, 120) lands in it while
    // (250, 250) lands in target alone.
    auto inner = std::make_shared<View>(Rect(10, 10, 50, 50));
    target->addSubview(inner);
    int outerTaps = 0, innerTaps = 0;
    auto outerTap = tk::TapGestureRecognizer::create([&](GestureRecognizer&) { ++outerTaps; });
    target->addGestureRecognizer(outerTap);
    inner->addGestureRecognizer(
        tk::TapGestureRecognizer::create([&](GestureRecognizer&) { ++innerTaps; }));
    tap(120, 120);
    EXPECT_EQ(innerTaps, 1);
    EXPECT_EQ(outerTaps, 0);
    tap(250, 250);
    EXPECT_EQ(outerTaps, 1);

    auto both = std::make_shared<AllowBoth>();
    // One consenting delegate is enough: the inner recogniser has none, and still both fire for
    // the same tap.
    outerTap->setDelegate(both);
    tap(120, 120);
    EXPECT_EQ(innerTaps, 2);
    EXPECT_EQ(outerTaps, 2);
}

TEST_F(Touches, TapNeedsItsNumberOfFingers) {
    int taps = 0;
    auto twoFinger = tk::TapGestureRecognizer::create([&](GestureRecognizer&) { ++taps; });
    twoFinger->setNumberOfTouchesRequired(2);
    target->addGestureRecognizer(twoFinger);
    // One finger where two are required must not count, even though its timing and place would do
    // for a tap.
    tap(150, 150);
    EXPECT_EQ(taps, 0);
    tk::Application::shared().handleTouches(
        {{1, TouchInput::Phase::Began, {150, 150}}, {2, TouchInput::Phase::Began, {190, 150}}});
    tk::Application::shared().handleTouches(
        {{1, TouchInput::Phase::Ended, {150, 150}}, {2, TouchInput::Phase::Ended, {190, 150}}});
    EXPECT_EQ(taps, 1);
}

TEST_F(Touches, PanTranslatesFromTheLandingPointAndResets) {
    std::vector<GestureRecognizer::State> states;
    std::vector<Point> translations;
    // The translation is read before it is set back to zero, so what is recorded is the travel
    // since the last callback instead of the total.
    auto pan = tk::PanGestureRecognizer::create([&](GestureRecognizer& g) {
        auto& p = static_cast<tk::PanGestureRecognizer&>(g);
        states.push_back(g.state());
        translations.push_back(p.translationInView(target.get()));
        if (g.state() != GestureRecognizer::State::Ended)
            p.setTranslation({}, target.get());
    });
    target->addGestureRecognizer(pan);
    down(1, 150, 150);
    move(1, 155, 150);
    EXPECT_TRUE(states.empty());  // within the hysteresis
    // The pan begins here with the whole 15 points from the landing at 150, including the 5 that
    // had not yet been enough to start it.
    move(1, 165, 150);
    // Counted from the reset at (165, 150), this is 10 across and 10 down.
    move(1, 175, 160);
    advance(0.05);
    // The finger lifts where it last was, so nothing has been added since the reset and the final
    // translation is zero.
    up(1, 175, 160);
    using S = GestureRecognizer::State;
    EXPECT_EQ(states, (std::vector<S>{S::Began, S::Changed, S::Ended}));
    EXPECT_EQ(translations[0], (Point{15, 0}));
    EXPECT_EQ(translations[1], (Point{10, 10}));
    EXPECT_EQ(translations[2], (Point{0, 0}));
    // The view still gets the small move made before the pan began; the move that starts the pan
    // reaches it as a cancellation.
    EXPECT_EQ(target->calls, (std::vector<std::string>{"began1", "moved1", "cancelled1"}));
}

// A quick flick of 350 points in 66 ms, its events delivered at different
// times: the velocity follows the finger and never blows up.
TEST_F(Touches, PanVelocityFollowsTheFingerHoweverItsEventsBunch) {
    struct Case {
        const char* name;
        // Seconds to wait before each of the moves, which split the path into equal steps. All the
        // cases use 11 moves, so a step is about 31.8 points.
        std::vector<double> gaps;
        double least, most;  // points per second
    };
    // 11 gaps of 6 ms make the 66 ms.
    const std::vector<double> even(11, 0.006);
    // The paired gaps add up to the same time: five times 11 + 1 ms, then 6 ms, is 66 ms.
    std::vector<double> paired, rested = even, heldUp = {0.11};
    for (int i = 0; i < 5; ++i)
        paired.insert(paired.end(), {0.011, 0.001});
    paired.push_back(0.006);
    // The rest falls before the first move. Averaged over the whole touch, 350 points in 0.566 s
    // would give about 618 points per second, far below the flick's real speed.
    rested[0] += 0.5;
    // Keeps the 0.11 s entry and adds ten of 0.1 ms, 0.111 s in all.
    heldUp.resize(11, 0.0001);
    // About 5303 points per second. For the held up events the lower bound is 350 / 0.111, about
    // 3153, less 2 %; in the last case 350 points in 1.1 ms would give some 318,000 if the span
    // had no lower limit.
    const double speed = 350 / 0.066;
    const Case cases[] = {
        {"evenly, 6 ms apart", even, speed * 0.98, speed * 1.02},
        {"in pairs 1 ms apart", paired, speed * 0.98, speed * 1.02},
        {"after resting half a second", rested, speed * 0.98, speed * 1.02},
        // Only the first and last are known to have been 110 ms apart.
        {"held up 110 ms, then all within 1 ms", heldUp, 350 / 0.111 * 0.98, speed},
        {"all within 1 ms", std::vector<double>(11, 0.0001), 0,
         350 / tk::PanGestureRecognizer::kShortestVelocitySpan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point velocity;
        auto pan = tk::PanGestureRecognizer::create([&](GestureRecognizer& g) {
            if (g.state() == GestureRecognizer::State::Ended)
                velocity = static_cast<tk::PanGestureRecognizer&>(g).velocityInView(nullptr);
        });
        target->addGestureRecognizer(pan);
        // The path runs past target's right edge at 300 and off the screen; the pan keeps its
        // finger all the same.
        flick({110, 150}, {460, 150}, c.gaps);
        EXPECT_GE(velocity.x, c.least);
        EXPECT_LE(velocity.x, c.most);
        EXPECT_EQ(velocity.y, 0);
        // The callback refers to this round's velocity, so the pan has to leave the view before
        // that variable goes.
        target->removeGestureRecognizer(pan.get());
        advance(1);
    }
}

TEST_F(Touches, PanIgnoresFingersBeyondItsMaximum) {
    std::vector<size_t> counts;
    auto pan = tk::PanGestureRecognizer::create(
        [&](GestureRecognizer& g) { counts.push_back(g.numberOfTouches()); });
    pan->setMaximumNumberOfTouches(2);
    target->addGestureRecognizer(pan);
    tk::Application::shared().handleTouches({{1, TouchInput::Phase::Began, {150, 150}},
                                             {2, TouchInput::Phase::Began, {160, 150}},
                                             {3, TouchInput::Phase::Began, {170, 150}}});
    // All three fingers move 30 points down, enough for the pan to begin and call back.
    tk::Application::shared().handleTouches({{1, TouchInput::Phase::Moved, {150, 180}},
                                             {2, TouchInput::Phase::Moved, {160, 180}},
                                             {3, TouchInput::Phase::Moved, {170, 180}}});
    // Asserted, since back() on an empty vector is undefined.
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), 2u);
}

// The app ending forgets fingers that are still down: their recognisers
// start over, follow only new fingers, and are no longer held by the old.
TEST_F(Touches, ForgottenFingersLeaveTheirRecognisersFresh) {
    std::weak_ptr<GestureRecognizer> weak;
    {
        auto pan = tk::PanGestureRecognizer::create(nullptr);
        target->addGestureRecognizer(pan);
        // After this block the test holds no strong reference, so the pan lives on through the
        // view it was added to.
        weak = pan;
    }
    down(1, 150, 150);
    move(1, 180, 150);
    auto pan = std::static_pointer_cast<tk::PanGestureRecognizer>(weak.lock());
    ASSERT_EQ(pan->state(), GestureRecognizer::State::Began);

    // Finger 1 is still down at this moment and never gets an up.
    tk::TouchDispatcher::shared().reset();
    EXPECT_EQ(pan->state(), GestureRecognizer::State::Possible);
    EXPECT_EQ(pan->numberOfTouches(), 0u);
    down(2, 200, 200);
    // 15 points from the landing of finger 2. Anything left of finger 1, which had moved 30, would
    // show in the count or in the translation.
    move(2, 215, 200);
    EXPECT_EQ(pan->numberOfTouches(), 1u);
    EXPECT_EQ(pan->translationInView(target.get()), (Point{15, 0}));
    up(2, 215, 200);

    target->removeGestureRecognizer(pan.get());
    pan.reset();
    // The view has let go and the local pointer is dropped, so a reference still kept for finger 1
    // would be the one thing to hold the pan alive.
    EXPECT_TRUE(weak.expired());
}

namespace {
struct SwipeCase {
    const char* name;
    int fingers;
    // The whole distance covered by the time the fingers lift, the same for all of them.
    Point travel;
    double seconds;
    unsigned asked;
    bool recognised;
};
}  // namespace

TEST_F(Touches, TwoFingerSwipeInTheAskedDirectionOnly) {
    using D = tk::SwipeDirection;
    // The slanted case leans about 18 degrees off straight down and passes, while the diagonal one
    // is at 45 degrees and fails. The slow drag covers the same 200 points as the first case, at
    // about 67 points per second against 1333.
    const SwipeCase cases[] = {
        {"two fingers right", 2, {200, 0}, 0.15, D::right, true},
        {"two fingers up", 2, {0, -200}, 0.15, D::up, true},
        {"two fingers down, slightly slanted", 2, {50, 150}, 0.15, D::down, true},
        {"two fingers left", 2, {-200, 0}, 0.15, D::left, true},
        {"one finger right", 1, {200, 0}, 0.15, D::right, false},
        {"three fingers right", 3, {200, 0}, 0.15, D::right, false},
        {"two fingers left when right is asked", 2, {-200, 0}, 0.15, D::right, false},
        {"two fingers up when down is asked", 2, {0, -200}, 0.15, D::down, false},
        {"two fingers diagonal", 2, {150, 150}, 0.15, D::right, false},
        {"two fingers dragged slowly", 2, {200, 0}, 3.0, D::right, false},
        {"two fingers too short", 2, {40, 0}, 0.15, D::right, false},
    };
    for (const auto& c : cases) {
        // A new view over the whole window for each case: it lies on top of target, takes the
        // touches, and starts with recognisers that have seen no earlier fingers.
        auto gate = std::make_shared<View>(Rect(0, 0, 390, 844));
        window->addSubview(gate);
        int passed = 0, closed = 0;
        auto swipe = tk::SwipeGestureRecognizer::create([&](GestureRecognizer&) { ++passed; });
        swipe->setNumberOfTouchesRequired(2);
        swipe->setDirection(c.asked);
        gate->addGestureRecognizer(swipe);
        // A one-finger tap shares the view, and no case may set it off, whether the swipe is
        // recognised or not.
        gate->addGestureRecognizer(
            tk::TapGestureRecognizer::create([&](GestureRecognizer&) { ++closed; }));

        // As the headless runner's swipe: fingers 40 points apart, one move a frame.
        const Point start{195, 422};
        std::vector<TouchInput> changes;
        for (int f = 0; f < c.fingers; ++f)
            changes.push_back({f + 1, TouchInput::Phase::Began, {start.x + 40 * f, start.y}});
        tk::Application::shared().handleTouches(changes);
        // 0.15 s gives 9 moves and 3 s gives 180; at least one is made, so the division below is
        // sound.
        int frames = std::max(1, static_cast<int>(c.seconds * 60));
        for (int i = 1; i <= frames; ++i) {
            advance(1.0 / 60);
            double k = static_cast<double>(i) / frames;
            for (auto& ch : changes) {
                ch.phase = TouchInput::Phase::Moved;
                // Ids start at 1, so id - 1 gives back the finger's 40 point offset. The place is
                // worked out from the start each time, and the last frame, with k at 1, lands
                // exactly on the full travel.
                ch.location = {start.x + 40 * (ch.id - 1) + c.travel.x * k,
                               start.y + c.travel.y * k};
            }
            tk::Application::shared().handleTouches(changes);
        }
        // The locations stay as the last move left them, so the fingers lift without a further
        // jump.
        for (auto& ch : changes)
            ch.phase = TouchInput::Phase::Ended;
        tk::Application::shared().handleTouches(changes);
        EXPECT_EQ(passed, c.recognised ? 1 : 0) << c.name;
        EXPECT_EQ(closed, 0) << c.name;
        // Uncovers the window again, so the gate of one case never lies under that of the next.
        gate->removeFromSuperview();
    }
}

TEST_F(Touches, ATapOnAViewWithASwipeStillReachesTheTap) {
    int passed = 0, closed = 0;
    auto swipe = tk::SwipeGestureRecognizer::create([&](GestureRecognizer&) { ++passed; });
    swipe->setNumberOfTouchesRequired(2);
    target->addGestureRecognizer(swipe);
    target->addGestureRecognizer(
        tk::TapGestureRecognizer::create([&](GestureRecognizer&) { ++closed; }));
    // One finger is too few for the swipe, and its waiting for a second must not hold back or
    // swallow the tap.
    tap(150, 150);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(passed, 0);
}

TEST_F(Touches, RemovedOrDisabledRecognisersStayQuiet) {
    int taps = 0;
    auto t = tk::TapGestureRecognizer::create([&](GestureRecognizer&) { ++taps; });
    target->addGestureRecognizer(t);
    t->setEnabled(false);
    tap(150, 150);
    // Enabled again first, so that the second tap is kept quiet by the removal and not by the
    // switch.
    t->setEnabled(true);
    target->removeGestureRecognizer(t.get());
    tap(150, 150);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(t->view(), nullptr);
    // With no recogniser to take the touch, the view sees it end normally.
    EXPECT_EQ(target->calls.back(), "ended1");
}

namespace {
// A view that keeps every gesture from its ancestors' recognisers.
class Claiming : public TouchLog {
  public:
    using TouchLog::TouchLog;
    // Says yes for any recogniser, its own included; the test below shows that the answer does not
    // stop a recogniser attached to this view.
    bool takesPrecedenceOverGestureRecognizer(const GestureRecognizer&) const override {
        return true;
    }
};
}  // namespace

TEST_F(Touches, AViewMayKeepAGestureFromItsAncestorsButNotFromItsOwnRecognisers) {
    // In the window claiming covers 100 to 150 both ways and inner 100 to 120, so (105, 105) is in
    // inner, (125, 125) in claiming alone and (200, 200) in neither.
    auto claiming = std::make_shared<Claiming>(Rect(0, 0, 50, 50));
    auto inner = std::make_shared<View>(Rect(0, 0, 20, 20));
    claiming->addSubview(inner);
    target->addSubview(claiming);
    int ancestorTaps = 0;
    target->addGestureRecognizer(tk::TapGestureRecognizer::create([&](auto&) { ++ancestorTaps; }));

    // Landing in a subview of the claiming view counts as landing in it.
    tap(105, 105);
    EXPECT_EQ(ancestorTaps, 0);
    // The plain inner view does not handle the touch, so it climbs to claiming, and it ends there
    // uncancelled because no recogniser took it.
    EXPECT_EQ(claiming->calls, (std::vector<std::string>{"began1", "ended1"}));

    // Beside it, the ancestor's tap still recognises.
    tap(200, 200);
    EXPECT_EQ(ancestorTaps, 1);

    int ownTaps = 0;
    claiming->addGestureRecognizer(tk::TapGestureRecognizer::create([&](auto&) { ++ownTaps; }));
    claiming->calls.clear();
    tap(125, 125);
    EXPECT_EQ(ownTaps, 1);
    EXPECT_EQ(ancestorTaps, 1);
    // This time the view's own tap took the touch, hence the cancellation, while the ancestor's
    // count stays where it was.
    EXPECT_EQ(claiming->calls, (std::vector<std::string>{"began1", "cancelled1"}));
}
