#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/QGHomeButton.h"
#include "games/CollectorDot.h"
#include "games/CollectorLevelView.h"
#include "games/GameViewController.h"
#include "games/GamesFixture.h"
#include "games/Hole.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/Compositor.h"
#include "toolkit/ui/Window.h"

namespace {

// Stands in for the game screen: counts what a level tells it.
struct FakeScreen : LevelProtocol {
    void next() override { ++nexts; }
    void dotCollected() override { ++collected; }
    int nexts = 0;
    int collected = 0;
};

class CollectorTest : public GamesTest {
  protected:
    // A level of `n` dots straight in the window, told to a fake screen.
    std::shared_ptr<CollectorLevelView> level(int n) {
        auto v = CollectorLevelView::create(window->bounds(), n);
        v->setDelegate(screen);
        window->addSubview(v);
        return v;
    }
    static std::vector<std::shared_ptr<CollectorDot>> dots(const tk::View& level) {
        return childrenOf<CollectorDot>(level);
    }
    size_t dropSounds() const {
        size_t n = 0;
        for (char c = 'a'; c <= 'k'; ++c)
            n += played(std::string(1, c) + ".mp3");
        return n;
    }
    // One finger from `from` to `to` in ten moves, a frame apart.
    void drag(tk::Point from, tk::Point to, bool lift = true) {
        down(1, from.x, from.y);
        for (int i = 1; i <= 10; ++i) {
            frame();
            move(1, from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10);
        }
        if (lift)
            up(1, to.x, to.y);
    }

    std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
};

}  // namespace

// Placement: centre = size / 2 + r mod (room), room = bounds - size - 10;
// a hole is 5 points larger than "dotSize". Room below one point (a large
// dot on a phone) puts the piece at the edge instead of dividing by zero.
TEST_F(CollectorTest, PlacementFollowsTheFormulaAndSitsAtTheEdgeWithoutRoom) {
    struct Case {
        double size;
        bool hole;
        uint32_t r1, r2;
        double x, y;
    };
    const tk::Rect bounds(0, 0, 390, 844);
    for (const Case& c : std::vector<Case>{
             {120, true, 300, 1000, 107, 353},   // 62.5 + 300 % 255, 62.5 + 1000 % 709
             {120, false, 300, 1000, 100, 346},  // 60 + 300 % 260, 60 + 1000 % 714
             {400, true, 300, 1000, 202, 344},   // no room across: 202.5 + 0
             {380, false, 7, 9, 190, 199},       // room 0 across: 190 + 0; 190 + 9
             {400, false, 7, 9, 200, 209},       // room negative across
             {900, false, 7, 9, 450, 450},       // no room either way
         }) {
        script({c.r1, c.r2, 0, 0, 0, 0, 0});
        tk::Point centre;
        if (c.hole)
            centre = Hole::create(tk::Rect(0, 0, c.size, c.size), bounds)->center();
        else
            centre = CollectorDot::create(tk::Rect(0, 0, c.size, c.size), bounds, bounds)->center();
        EXPECT_EQ(centre.x, c.x) << c.size << (c.hole ? " hole" : " dot");
        EXPECT_EQ(centre.y, c.y) << c.size << (c.hole ? " hole" : " dot");
    }
}

TEST_F(CollectorTest, SpeedIsTheDrawnBaseScaledByDotSpeed) {
    const tk::Rect bounds(0, 0, 390, 844);
    // Placement, colour, then the base speed (0 ... 15 on each axis).
    script({0, 0, 0, 0, 0, 15, 16 + 4});
    auto dot = CollectorDot::create(tk::Rect(0, 0, 120, 120), bounds, bounds);
    EXPECT_EQ(dot->originSpeed(), (tk::Point{15, 4}));
    EXPECT_EQ(dot->ballMovement(), (tk::Point{15 * 3 / 12.0, 4 * 3 / 12.0}));
    defaults().setFloat(-5, "dotSpeed");
    dot->changeSpeed();
    EXPECT_EQ(dot->ballMovement(), (tk::Point{0, 0}));
}

// The ring lies inside the disc, and as thick as the disc's radius it left
// nothing to draw: a 40-point dot with the slider's 28-point ring was
// invisible, and so was every dot with a border from a damaged store.
TEST_F(CollectorTest, ADotShowsItsColourInsideItsRingWhateverTheBorder) {
    struct Case {
        double size;
        float border;
        double ringAt;  // points in from the edge: the middle of the ring
    } cases[] = {{120, 10, 10}, {40, 28, 10}, {120, 1e6, 28}};
    defaults().setFloat(0, "dotSpeed");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.border);
        defaults().setFloat(c.border, "DOT_BORDER_SIZE");
        auto dot = CollectorDot::create(tk::Rect(0, 0, c.size, c.size), window->bounds(),
                                        window->bounds());
        window->addSubview(dot);
        dot->setCenter({195, 400});
        advance(0.6);
        tk::render::DrawList list;
        tk::Compositor::compose(window->layer(), list);
        auto renderer = tk::render::Renderer::makeSoftware(390, 844);
        renderer->clear(tk::Color::black());
        renderer->draw(list);
        auto pixels = renderer->readPixels();
        auto at = [&](double x, double y) {
            const uint8_t* p = pixels->rgba.data() + (size_t(y) * pixels->width + size_t(x)) * 4;
            return tk::Color(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
        };
        tk::Color centre = at(195, 400), ring = at(195 - c.size / 2 + c.ringAt, 400);
        EXPECT_NEAR(centre.red(), dot->bgColor().red(), 0.02);
        EXPECT_NEAR(centre.green(), dot->bgColor().green(), 0.02);
        EXPECT_NEAR(centre.blue(), dot->bgColor().blue(), 0.02);
        EXPECT_GT(ring.red() + ring.green() + ring.blue(), 2.9) << "white ring";
        dot->removeFromSuperview();
    }
}

// Each rule applies only to a dot moving out through its edge. As first
// written, a dot past the left edge with no speed across kept matching the
// left rule, so the bottom rule never ran and it sank off the screen.
TEST_F(CollectorTest, BouncesOnlyOffTheEdgeItIsMovingOutThrough) {
    struct Case {
        const char* what;
        tk::Point centre, movement, after;
    };
    const tk::Rect bounds(0, 0, 390, 844);
    for (const Case& c : std::vector<Case>{
             {"left, moving out", {40, 400}, {-2, 1}, {2, 1}},
             {"top, moving out", {200, 40}, {1, -2}, {1, 2}},
             {"right, moving out", {350, 400}, {2, 1}, {-2, 1}},
             {"bottom, moving out", {200, 800}, {1, 2}, {1, -2}},
             {"past left, still across, sinking", {30, 800}, {0, 3}, {0, -3}},
             {"past right, coming back, sinking", {360, 800}, {-1, 3}, {-1, -3}},
             {"past top, coming back, right edge", {350, 20}, {2, 1}, {-2, 1}},
             {"inside", {200, 400}, {3, 3}, {3, 3}},
             {"still", {200, 400}, {0, 0}, {0, 0}},
         }) {
        auto dot = CollectorDot::create(tk::Rect(0, 0, 100, 100), bounds, bounds);
        dot->setCenter(c.centre);
        dot->setBallMovement(c.movement);
        dot->animateBall();
        EXPECT_EQ(dot->ballMovement(), c.after) << c.what;
    }
}

TEST_F(CollectorTest, LevelKShowsKDotsASixthOfASecondApartEachMovingOnceGrownIn) {
    auto v = level(4);
    ASSERT_TRUE(v->hole());
    frame();
    EXPECT_EQ(dots(*v).size(), 1u) << "the first at once";
    advance(0.17);
    EXPECT_EQ(dots(*v).size(), 2u);
    EXPECT_FALSE(dots(*v)[0]->isMoving()) << "still growing in";
    advance(0.34);
    EXPECT_EQ(dots(*v).size(), 4u);
    EXPECT_TRUE(dots(*v)[0]->isMoving());
    EXPECT_EQ(v->subviews().back().get(), v->hole().get()) << "dots go in under the hole";
}

// A drag ends through the pan and through the touch's own end; a dot must
// drop, sound, count and end its level once.
TEST_F(CollectorTest, ADotDraggedIntoTheHoleIsCollectedOnceAndTheLevelEndsOnce) {
    auto v = level(1);
    advance(0.6);
    auto dot = dots(*v).at(0);
    drag(dot->center(), v->hole()->center());
    EXPECT_TRUE(dot->isDropping());
    EXPECT_EQ(dropSounds(), 1u);
    EXPECT_EQ(eventsOfType("vibrate").size(), 1u);
    advance(0.6);
    EXPECT_EQ(dot->superview(), nullptr);
    EXPECT_EQ(screen->collected, 1);
    v->doneMoving(*dot);  // a late second report changes nothing
    EXPECT_EQ(screen->collected, 1);
    advance(2.5);  // the fade-out, then the fallback timer on an empty level
    EXPECT_EQ(screen->nexts, 1);
}

// Each drop pulses the hole: it grows, then goes back. A second drop during
// the first's growth cut that growth off, and its completion started the
// way back over the second pulse.
TEST_F(CollectorTest, ASecondDropDuringTheHolesPulseGetsAWholePulse) {
    auto v = level(3);  // one left over, so the level goes on
    advance(1);
    auto both = dots(*v);
    ASSERT_EQ(both.size(), 3u);
    both[0]->dropInHole();
    advance(0.1);
    both[1]->dropInHole();
    advance(0.19);
    EXPECT_GT(v->hole()->layer().presentation().transform.a, 1.15) << "grown by the second drop";
    advance(0.6);
    EXPECT_EQ(v->hole()->transform(), tk::AffineTransform::identity());
}

TEST_F(CollectorTest, DropSoundAndVibrationFollowTheirSettingsAtTheMoment) {
    defaults().setBool(false, "dotSound");
    auto v = level(1);
    advance(0.6);
    auto dot = dots(*v).at(0);
    dot->setCenter(v->hole()->center());
    down(1, dot->center().x, dot->center().y);  // a mere tap over the hole collects
    up(1, dot->center().x, dot->center().y);
    EXPECT_TRUE(dot->isDropping());
    EXPECT_EQ(dropSounds(), 0u);
    EXPECT_EQ(eventsOfType("vibrate").size(), 1u);
}

TEST_F(CollectorTest, ADotDroppedElsewhereGrowsBackAndDriftsOnWithItsVelocity) {
    auto v = level(1);
    advance(0.6);
    auto dot = dots(*v).at(0);
    dot->setBallMovement({1, 1});
    tk::Point hole = v->hole()->center();
    tk::Point away{hole.x < 195 ? 300.0 : 90.0, hole.y < 422 ? 700.0 : 150.0};
    drag(dot->center(), away, false);
    EXPECT_TRUE(dot->isHeld());
    EXPECT_FALSE(dot->isMoving()) << "held still";
    EXPECT_NEAR(dot->center().x, away.x, 0.01);
    EXPECT_NEAR(dot->center().y, away.y, 0.01);
    up(1, away.x, away.y);
    advance(0.3);
    EXPECT_FALSE(dot->isDropping());
    EXPECT_EQ(dot->transform(), tk::AffineTransform::identity());
    EXPECT_EQ(dot->layer().shadowOpacity(), 0);
    EXPECT_TRUE(dot->isMoving());
    EXPECT_EQ(dot->ballMovement(), (tk::Point{1, 1}));
    EXPECT_EQ(dropSounds(), 0u);
}

// As first written, a dot whose centre left the field was pushed further
// out on every move and stayed there when let go.
TEST_F(CollectorTest, ADotDraggedOutThroughTheTopComesBackInsideOnRelease) {
    auto v = level(1);
    advance(0.6);
    auto dot = dots(*v).at(0);
    tk::Point start = dot->center();
    drag(start, {start.x, -60}, false);
    for (int i = 0; i < 5; ++i) {
        frame();
        move(1, start.x, -60 - i);
    }
    EXPECT_LT(dot->center().y, -10) << "pushed away while outside";
    up(1, start.x, -65);
    EXPECT_GE(dot->center().y, 0);
    EXPECT_TRUE(v->bounds().contains(dot->center()));
}

// A touch taken away (the screen covered, the view gone) counts as a
// release; otherwise the dot stayed held at 1.1 times its size.
TEST_F(CollectorTest, ACancelledTouchOrPanCountsAsARelease) {
    for (bool dragged : {false, true}) {
        auto v = level(1);
        advance(0.6);
        auto dot = dots(*v).at(0);
        dot->setCenter({300, 700});
        v->hole()->setCenter({80, 150});
        if (dragged)
            drag({300, 700}, {250, 600}, false);
        else
            down(1, 300, 700);
        ASSERT_TRUE(dot->isHeld());
        touch(1, tk::TouchInput::Phase::Cancelled, {250, 600});
        advance(0.3);
        EXPECT_FALSE(dot->isHeld()) << dragged;
        EXPECT_TRUE(dot->isMoving()) << dragged;
        EXPECT_EQ(dot->transform(), tk::AffineTransform::identity()) << dragged;
        v->removeFromSuperview();
    }
}

// With a whole-number cap m the level stops rising at m - 1; a cap of 1
// held the first version at a level of no dots for ever.
TEST_F(CollectorTest, MaxLevelCapsTheLevelWhichNeverGoesBelowOne) {
    struct Case {
        float maxLevel;
        std::vector<int32_t> levels;
    };
    for (const Case& c : std::vector<Case>{
             {0, {1, 2, 3, 4, 5}},
             {0.5f, {1, 2, 3, 4, 5}},
             {5, {1, 2, 3, 4, 4, 4}},
             {3.9f, {1, 2, 3, 3}},
             {2, {1, 1, 1}},
             {1, {1, 1, 1}},
             {std::numeric_limits<float>::quiet_NaN(), {1, 1}},
             {std::numeric_limits<float>::infinity(), {1, 2, 3}},
         }) {
        defaults().setFloat(c.maxLevel, "maxLevel");
        auto game = show<GameViewController>();
        std::vector<int32_t> seen{game->currentLevel()};
        while (seen.size() < c.levels.size()) {
            game->next();
            seen.push_back(game->currentLevel());
        }
        EXPECT_EQ(seen, c.levels) << c.maxLevel;
        auto top = childrenOf<CollectorLevelView>(*game->view()).back();
        EXPECT_EQ(top->currentLevel(), c.levels.back());
        leave();
    }
}

// Covered levels keep nothing running: once the new level is opaque the old
// ones go, with their timers and any dots still due, so memory stays flat.
TEST_F(CollectorTest, CoveredLevelsGoOnceTheNewOneIsOpaque) {
    auto game = show<GameViewController>();
    std::weak_ptr<CollectorLevelView> first = childrenOf<CollectorLevelView>(*game->view()).at(0);
    for (int i = 0; i < 3; ++i) {
        game->next();
        advance(0.2);
        EXPECT_EQ(childrenOf<CollectorLevelView>(*game->view()).size(), 2u) << "while it fades in";
        advance(0.4);
        EXPECT_EQ(childrenOf<CollectorLevelView>(*game->view()).size(), 1u);
    }
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(game->view()->subviews().back().get(), game->homeButton().get())
        << "the button stays on top";
}

TEST_F(CollectorTest, LeavingStopsEveryTimerAndDotsStillDueNeverCome) {
    defaults().setFloat(10, "maxLevel");
    auto game = show<GameViewController>();
    for (int i = 0; i < 4; ++i)
        game->next();
    advance(0.6);
    auto v = childrenOf<CollectorLevelView>(*game->view()).back();
    ASSERT_EQ(v->currentLevel(), 5);
    auto before = dots(*v);
    ASSERT_EQ(before.size(), 4u);
    ASSERT_TRUE(before[0]->isMoving());
    ASSERT_TRUE(v->isTimerRunning());

    leave();
    EXPECT_FALSE(v->isTimerRunning());
    for (auto& d : before)
        EXPECT_FALSE(d->isMoving());
    advance(2);
    EXPECT_EQ(dots(*v).size(), 4u) << "the fifth dot was still due";
}

TEST_F(CollectorTest, LeavingStoresThisVisitsCount) {
    defaults().setInteger(99, "dotCount");
    auto game = show<GameViewController>();
    game->dotCollected();
    game->dotCollected();
    leave();
    EXPECT_EQ(defaults().integerForKey("dotCount"), 2);
    show<GameViewController>();
    leave();
    EXPECT_EQ(defaults().integerForKey("dotCount"), 0) << "a new visit counts anew";
}
