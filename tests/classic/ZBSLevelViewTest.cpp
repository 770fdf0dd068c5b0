/*
 * Follows a level view from its first dot to its removal. Dots arrive a sixth of a second apart,
 * touches pop them, and the first time the list runs empty the level sends one next() and then
 * leaves its parent. Most tests build a level with makeLevel(), let time pass so that the dots
 * exist, and pin them with place() before touching them, because a dot's own position and drift
 * would make hits unpredictable. Results are read from the dot list, the recorded sounds and
 * vibrations, and the times kept by the fixture's screen.
 */
#include <gtest/gtest.h>

#include "ClassicFixture.h"
#include "classic/PopDot.h"
#include "classic/ZBSLevelView.h"
#include "toolkit/ui/Layer.h"

using tk::Point;
using tk::Rect;

namespace {

// Keeps the run-loop time of each next(), so a test can check both how often the level reported
// and when.
class RecordingScreen : public LevelProtocol {
  public:
    void next() override { nextTimes.push_back(tk::RunLoop::main().now()); }
    void dotCollected() override {}
    std::vector<double> nextTimes;
};

class LevelViewTest : public ClassicTest {
  protected:
    // The delegate is set before the view joins the window, so a report sent from then on has a
    // receiver.
    std::shared_ptr<ZBSLevelView> makeLevel(int32_t level, bool fadeIn = false) {
        auto view = ZBSLevelView::create(Rect(0, 0, 390, 844), level, fadeIn);
        view->setDelegate(screen);
        window->addSubview(view);
        return view;
    }
    // Puts the dots, oldest first, at the given centres and holds them still.
    static void place(const ZBSLevelView& view, std::vector<Point> centers) {
        // Guards the indexing below. A mismatch fails the test but returns from place() alone, so
        // the caller carries on with its dots unmoved.
        ASSERT_EQ(view.dots().size(), centers.size());
        for (size_t i = 0; i < centers.size(); ++i) {
            view.dots()[i]->setCenter(centers[i]);
            view.dots()[i]->setBallMovement({0, 0});
        }
    }
    size_t popSounds() const { return soundsPlayed().size(); }

    // Owned by the fixture, so the recorded times can still be read after a level is gone.
    std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
};

}  // namespace

TEST_F(LevelViewTest, SpawnsOneDotEverySixthOfASecond) {
    auto level = makeLevel(12);
    // Runs what is due without moving the clock, which shows that the first dot does not wait a
    // sixth of a second.
    tk::RunLoop::main().runDue();
    ASSERT_EQ(level->dots().size(), 1u);
    // Dot n is due at (n - 1) / 6 s, so the twelfth comes at 1.833 s. This stops at 1.823 s with
    // eleven, and the next step crosses to 1.843 s.
    advance(11.0 / 6 - 0.01);
    EXPECT_EQ(level->dots().size(), 11u);
    advance(0.02);
    ASSERT_EQ(level->dots().size(), 12u);
    // Long enough for six more dots if spawning failed to stop at the level's number.
    advance(1);
    EXPECT_EQ(level->dots().size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        // Subviews and dots share one order from index 0, because the gradient is a plain sublayer
        // and takes no place among the subviews.
        EXPECT_EQ(level->subviews()[i], level->dots()[i]);
        EXPECT_EQ(level->dots()[i]->delegate().get(), level.get());
        EXPECT_EQ(level->dots()[i]->bounds().width(), 120);
    }

    EXPECT_TRUE(makeLevel(0)->dots().empty() && makeLevel(-3)->dots().empty());
    advance(1);
}

TEST_F(LevelViewTest, AFadingLevelMakesItsDotsOnceVisible) {
    auto level = makeLevel(2, true);
    EXPECT_EQ(level->layer().presentation().opacity, 0);
    // The fade ends between 0.45 and 0.55 s, and the first dot waits for it.
    advance(0.45);
    EXPECT_TRUE(level->dots().empty());
    advance(0.1);
    EXPECT_EQ(level->dots().size(), 1u);
    EXPECT_EQ(level->layer().presentation().opacity, 1);
    advance(1.0 / 6);
    EXPECT_EQ(level->dots().size(), 2u);
}

TEST_F(LevelViewTest, ATapPopsEveryDotWithinItsRadiusWithASoundAndAVibrationEach) {
    auto level = makeLevel(3);
    // Three dots are due at 0, 0.17 and 0.33 s, so all have come by 0.6 s, as place() requires.
    advance(0.6);
    place(*level, {{100, 100}, {130, 100}, {300, 600}});
    // Held by pointer because its index changes from 2 to 0 once the other two are popped.
    auto third = level->dots()[2];

    // A distance equal to the radius still counts as a hit, and one tap takes both overlapping
    // dots.
    tap({160, 100});  // 60 from the first dot (its radius), 30 from the second
    ASSERT_EQ(level->dots().size(), 1u);
    EXPECT_EQ(level->dots()[0], third);
    EXPECT_EQ(popSounds(), 2u);
    EXPECT_EQ(eventsOfType("vibrate").size(), 2u);
    for (const auto& file : soundsPlayed())
        EXPECT_TRUE(file == "pop2.caf" || file == "pop3.caf" || file == "pop4.caf" ||
                    file == "pop5.caf")
            << file;

    tap({300, 661});  // one point beyond the radius
    EXPECT_EQ(level->dots().size(), 1u);
    // A touch left active after the lift would go on popping dots that drift under the old spot.
    EXPECT_FALSE(level->touchActive());
}

TEST_F(LevelViewTest, RandomSoundNameIsTheDrawModuloFour) {
    const char* names[] = {"pop2", "pop3", "pop4", "pop5", "pop4", "pop5"};
    // 6 % 4 = 2 gives pop4 and 4000000003 % 4 = 3 gives pop5. The last draw is above the signed
    // 32-bit range, where a signed remainder would come out negative.
    script({0, 1, 2, 3, 6, 4000000003u});
    for (const char* name : names)
        EXPECT_EQ(ZBSLevelView::randomSoundName(), name);
}

TEST_F(LevelViewTest, ADragAcrossPopsEveryDotOnItsWay) {
    auto level = makeLevel(3);
    advance(0.6);
    place(*level, {{80, 300}, {200, 330}, {320, 270}});
    // 70 points from the nearest dot, so the touch-down itself pops nothing.
    down({10, 300});
    EXPECT_TRUE(level->isDragging());
    // The finger stays at y = 300, within 30 points of each dot's height. With steps of 20 it
    // comes within 60 points of the three at x = 20, 160 and 280.
    for (double x = 20; x <= 380; x += 20) {
        move({x, 300});
        tk::RunLoop::main().runFrame(tk::RunLoop::kFrameInterval);
    }
    up({380, 300});
    EXPECT_TRUE(level->dots().empty());
    EXPECT_EQ(popSounds(), 3u);
    EXPECT_FALSE(level->isDragging());
}

TEST_F(LevelViewTest, AFingerHeldStillPopsTheDotsThatDriftUnderIt) {
    auto level = makeLevel(2);
    advance(0.6);
    place(*level, {{100, 400}, {100, 700}});
    level->dots()[0]->setBallMovement({3, 0});  // 150 points a second
    down({250, 400});
    EXPECT_EQ(level->dots().size(), 2u);

    // 150 points away, popped once within its 60-point radius: 0.6 s.
    advance(0.55);
    EXPECT_EQ(level->dots().size(), 2u);
    // At 0.55 s the dot has gone 82.5 points and is 67.5 away; at 0.65 s it is 52.5 away. No move
    // event arrives, so the pop has to come from the frame step.
    advance(0.1);
    EXPECT_EQ(level->dots().size(), 1u);

    up({250, 400});
    // The second dot is put where the finger was, and must survive because the lift ended the
    // touch.
    level->dots()[0]->setCenter({250, 400});
    advance(0.1);
    EXPECT_EQ(level->dots().size(), 1u);
}

TEST_F(LevelViewTest, EveryDotUnderARestingFingerPopsInTheSameFrame) {
    auto level = makeLevel(4);
    advance(0.6);
    place(*level, {{50, 50}, {300, 300}, {300, 600}, {100, 700}});
    // The nearest dot is about 141 points away, so all four survive the touch-down.
    down({200, 500});
    // Three dots drift under the finger together, the first of them last in
    // the list's order of removal.
    for (size_t i : {1u, 2u, 3u})
        level->dots()[i]->setCenter({210, 500});
    // One frame only: a loop that skipped a neighbour after a removal would catch it in the next
    // frame and hide the mistake.
    tk::RunLoop::main().runFrame(tk::RunLoop::kFrameInterval);
    ASSERT_EQ(level->dots().size(), 1u);
    EXPECT_EQ(level->dots()[0]->center(), Point(50, 50));
    EXPECT_EQ(popSounds(), 3u);
}

TEST_F(LevelViewTest, SendsNextHalfASecondAfterTheLastPopAndLeavesHalfASecondLater) {
    auto level = makeLevel(1);
    advance(0.6);
    place(*level, {{200, 400}});
    down({200, 400});
    // Taken before the lift, because the pop happens on touch-down and the half second counts from
    // there.
    double poppedAt = tk::RunLoop::main().now();
    up({200, 400});
    ASSERT_TRUE(level->dots().empty());

    advance(0.45);
    EXPECT_TRUE(screen->nextTimes.empty());
    advance(0.1);
    ASSERT_EQ(screen->nextTimes.size(), 1u);
    // The tight tolerance checks the time at which the step itself ran, not the end of the
    // advance() around it.
    EXPECT_NEAR(screen->nextTimes[0] - poppedAt, 0.5, 1e-9);
    EXPECT_EQ(level->superview(), window.get());
    EXPECT_TRUE(level->isDisplayLinkRunning());

    advance(0.4);  // 0.95 s after the pop
    EXPECT_EQ(level->superview(), window.get());
    advance(0.1);
    EXPECT_EQ(level->superview(), nullptr);
    EXPECT_FALSE(level->isDisplayLinkRunning());
    advance(2);
    EXPECT_EQ(screen->nextTimes.size(), 1u);
}

TEST_F(LevelViewTest, EmptyingTheListEndsTheLevelWhileDotsAreStillDue) {
    auto level = makeLevel(3);
    tk::RunLoop::main().runDue();
    place(*level, {{200, 400}});
    tap({200, 400});
    // The late dots come at 0.17 and 0.33 s, and next() falls exactly at the end of this step,
    // which still runs it.
    advance(0.5);
    EXPECT_EQ(screen->nextTimes.size(), 1u);
    EXPECT_EQ(level->dots().size(), 2u);  // the late ones came into a finished level
    // 1.05 s after the pop: the two dots still in the list do not hold up the removal.
    advance(0.55);
    EXPECT_EQ(level->superview(), nullptr);
    EXPECT_EQ(screen->nextTimes.size(), 1u);
}

TEST_F(LevelViewTest, PoppingEachDotAsItAppearsStillSendsOneNext) {
    // Each pop empties the list again; only the first emptying ends the level.
    auto level = makeLevel(3);
    for (int i = 0; i < 3; ++i) {
        tk::RunLoop::main().runDue();
        place(*level, {{200, 400}});
        tap({200, 400});
        ASSERT_TRUE(level->dots().empty());
        // Moves on to the moment the next dot is due, so each pass finds exactly one dot.
        advance(1.0 / 6);
    }
    advance(2);
    EXPECT_EQ(screen->nextTimes.size(), 1u);
    EXPECT_EQ(level->superview(), nullptr);
}

TEST_F(LevelViewTest, SoundAndVibrationAreTheSettingsAtTheLevelsBirth) {
    auto loud = makeLevel(1);
    advance(0.6);
    place(*loud, {{100, 200}});
    // Changed between the level's creation and its pop, so a level that read the settings at each
    // pop would stay silent here.
    defaults().setBool(false, "dotPopSound");
    defaults().setBool(false, "dotPopVibrate");
    tap({100, 200});
    EXPECT_EQ(popSounds(), 1u);
    EXPECT_EQ(eventsOfType("vibrate").size(), 1u);
    loud->removeFromSuperview();

    auto quiet = makeLevel(1);
    advance(0.6);
    place(*quiet, {{300, 600}});
    tap({300, 600});
    EXPECT_TRUE(quiet->dots().empty());
    // The counts run on from the first level, so an unchanged 1 means the quiet pop added nothing.
    EXPECT_EQ(popSounds(), 1u);
    EXPECT_EQ(eventsOfType("vibrate").size(), 1u);
}

TEST_F(LevelViewTest, GradientAndFlatBackgroundComeFromOneBaseColour) {
    script({30, 50, 70});  // red, blue, green of the dark base colour
    // Level 0 makes no dots, so the three scripted draws all go to the colour.
    auto level = makeLevel(0);
    tk::setRandomSource(tk::makeSeededRandom(1));
    const tk::Color base(0.3, 0.7, 0.5);
    EXPECT_EQ(level->baseColor(), base);
    auto gradient = level->bgGradient();
    ASSERT_EQ(level->layer().sublayers().at(0), gradient);
    ASSERT_EQ(gradient->colors().size(), 2u);
    // The first colour is the base plus 0.1 (0.3 to 0.4, 0.7 to 0.8) and the second is the base
    // minus 0.1 (blue 0.5 to 0.4).
    EXPECT_NEAR(gradient->colors()[0].red(), 0.4, 1e-9);
    EXPECT_NEAR(gradient->colors()[0].green(), 0.8, 1e-9);
    EXPECT_NEAR(gradient->colors()[1].blue(), 0.4, 1e-9);
    EXPECT_EQ(gradient->startPoint(), Point(0, 0));
    EXPECT_EQ(gradient->endPoint(), Point(1, 1));
    EXPECT_EQ(gradient->frame(), level->bounds());

    defaults().setFloat(0, "DOT_BACKGROUND_GRADIENT");
    level->showGradient();
    EXPECT_EQ(gradient->superlayer(), nullptr);
    EXPECT_EQ(level->backgroundColor(), base);

    defaults().setFloat(1, "DOT_BACKGROUND_GRADIENT");
    level->showGradient();
    // Turning the gradient back on puts the same layer at the bottom again instead of making a new
    // one.
    EXPECT_EQ(level->layer().sublayers().at(0), gradient);
    EXPECT_EQ(level->bgGradient(), gradient);
}

TEST_F(LevelViewTest, GradientLiesUnderTheDots) {
    auto level = makeLevel(2);
    advance(0.5);
    // Called again with dots present: the gradient must go to index 0, not on top of them, and
    // must not be added twice. Three sublayers are the gradient and two dots.
    level->showGradient();
    EXPECT_EQ(level->layer().sublayers().at(0), level->bgGradient());
    EXPECT_EQ(level->layer().sublayers().size(), 3u);
}

TEST_F(LevelViewTest, SetNeedsDisplayResizesEveryLiveDotAboutItsCentre) {
    auto level = makeLevel(2);
    advance(0.5);
    place(*level, {{100, 100}, {250, 500}});
    defaults().setFloat(60, "dotSize");
    level->setNeedsDisplay();
    // The centre stays and the origin moves by half the new size: 100 - 30 = 70, and 250 - 30 =
    // 220.
    EXPECT_EQ(level->dots()[0]->frame(), Rect(70, 70, 60, 60));
    EXPECT_EQ(level->dots()[1]->frame(), Rect(220, 470, 60, 60));
}

TEST_F(LevelViewTest, StepsStillPendingWhenTheLevelIsDiscardedDoNothing) {
    auto level = makeLevel(3);
    tk::RunLoop::main().runDue();
    place(*level, {{200, 400}});
    tap({200, 400});
    std::weak_ptr<ZBSLevelView> weak = level;
    level->removeFromSuperview();
    level.reset();
    // Two dots and the next() are still pending here, so expiry proves that those steps do not
    // keep the level alive.
    EXPECT_TRUE(weak.expired());
    advance(2);
    EXPECT_TRUE(screen->nextTimes.empty());
}

TEST_F(LevelViewTest, DotsStopWhenTheViewLeavesItsParent) {
    auto level = makeLevel(1);
    advance(0.6);
    auto dot = level->dots()[0];
    dot->setBallMovement({1, 1});
    level->removeFromSuperview();
    EXPECT_FALSE(level->isDisplayLinkRunning());
    Point c = dot->center();
    advance(0.5);
    EXPECT_EQ(dot->center(), c);
}

// A level under a screen that covers it (the home screen's background while
// the picker shows) holds still, and moves on when it shows again.
TEST_F(LevelViewTest, ALevelOutOfTheWindowHoldsStillUntilItShowsAgain) {
    // Standing between window and level, the holder can take the level off screen without changing
    // the level's own superview.
    auto holder = std::make_shared<tk::View>(Rect(0, 0, 390, 844));
    window->addSubview(holder);
    auto level = ZBSLevelView::create(Rect(0, 0, 390, 844), 3, false);
    holder->addSubview(level);
    advance(0.5);
    ASSERT_FALSE(level->dots().empty());
    auto& dot = *level->dots()[0];
    dot.setBallMovement({1, 1});

    holder->removeFromSuperview();
    Point still = dot.center();
    advance(1);
    EXPECT_EQ(dot.center(), still);
    // A level out of the window must not ask for frames, or the run loop would keep working for
    // nothing visible.
    EXPECT_FALSE(tk::RunLoop::main().needsFrames());

    window->addSubview(holder);
    advance(0.1);
    EXPECT_NE(dot.center(), still);
}
