#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "app/QGHomeButton.h"
#include "games/CountingDot.h"
#include "games/CountingGameViewController.h"
#include "games/GamesFixture.h"
#include "toolkit/controls/Label.h"
#include "toolkit/ui/GraphicsContext.h"
#include "toolkit/ui/Layer.h"

namespace {

class CountingTest : public GamesTest {
  protected:
    static std::vector<int32_t> numbers(const CountingGameViewController& game) {
        std::vector<int32_t> out;
        for (auto& d : game.dots())
            out.push_back(d->number());
        return out;
    }
    // Taps every dot of the level in counting order, then waits for the
    // colour change and the next level.
    void solve(CountingGameViewController& game) {
        auto dots = game.dots();
        std::sort(dots.begin(), dots.end(),
                  [](const auto& a, const auto& b) { return a->number() < b->number(); });
        for (auto& d : dots)
            game.dotTapped(*d);
        advance(0.85);
    }
    // Waits until every dot of the level has arrived.
    static void arrive(const CountingGameViewController& game) {
        advance(game.level() / 9.0 + 0.02);
    }
    // A new game played to level 2, whose dots are "2" then "1".
    std::shared_ptr<CountingGameViewController> showLevelTwo() {
        auto game = show<CountingGameViewController>();
        arrive(*game);
        solve(*game);
        arrive(*game);
        EXPECT_EQ(numbers(*game), (std::vector<int32_t>{2, 1}));
        return game;
    }
};

}  // namespace

TEST_F(CountingTest, LevelsFollowTheCountingSettings) {
    struct Case {
        float from, by, to;
        std::vector<std::vector<int32_t>> levels;  // numbers in order of arrival
    };
    for (const Case& c : std::vector<Case>{
             {1, 1, 101, {{1}, {2, 1}, {3, 2, 1}, {4, 3, 2, 1}}},
             {2, 2, 10, {{2}, {4, 2}, {6, 4, 2}, {8, 6, 4, 2}, {10, 8, 6, 4, 2}, {10, 8, 6, 4, 2}}},
             {0, 0, 3, {{1}, {2, 1}, {3, 2, 1}, {3, 2, 1}}},  // 0 starts at 1 and steps by 1
             {5, 3, 1, {{5}, {5}}},  // the end is reached at once: level 1 for ever
         }) {
        defaults().setFloat(c.from, "COUNT_FROM");
        defaults().setFloat(c.by, "COUNT_BY");
        defaults().setFloat(c.to, "COUNT_TO");
        auto game = show<CountingGameViewController>();
        for (const auto& expected : c.levels) {
            arrive(*game);
            EXPECT_EQ(numbers(*game), expected) << c.from << " by " << c.by << " to " << c.to;
            solve(*game);
        }
        leave();
    }
}

TEST_F(CountingTest, TheDotToTapFirstArrivesLast) {
    auto game = show<CountingGameViewController>();
    solve(*game);  // level 1 has not arrived: nothing to tap yet
    arrive(*game);
    solve(*game);
    ASSERT_EQ(game->level(), 2);
    advance(1 / 9.0 + 0.01);
    EXPECT_EQ(numbers(*game), (std::vector<int32_t>{2}));
    advance(1 / 9.0);
    EXPECT_EQ(numbers(*game), (std::vector<int32_t>{2, 1}));
}

// Size 80 + r mod 140 on a phone, 120 + r mod 380 on a tablet; each centre
// coordinate r mod extent, kept half a dot inside the screen.
TEST_F(CountingTest, DotSizeAndPlacementFollowTheFormula) {
    struct Case {
        bool tablet;
        uint32_t r, rx, ry;
        double size, x, y;
    };
    for (const Case& c : std::vector<Case>{
             {false, 200, 10, 800, 140, 70, 774},  // raised to half, lowered to H - half
             {false, 139, 1000, 1000, 219, 220, 156},
             {false, 140, 389, 0, 80, 350, 40},
             {true, 379, 5, 1179, 499, 249, 931},
             {true, 380, 400, 600, 120, 400, 600},
         }) {
        if (c.tablet)
            tk::Application::shared().setScreen({820, 1180}, 1, tk::UserInterfaceIdiom::Pad);
        auto game = show<CountingGameViewController>();
        advance(0.2);  // level 1's dot
        script({c.r, c.rx, c.ry, 0, 0, 0, 0, 0});
        game->addDot(0);
        auto dot = game->dots().back();
        EXPECT_EQ(dot->frame().width(), c.size) << c.r;
        EXPECT_EQ(dot->center(), (tk::Point{c.x, c.y})) << c.r;
        tk::setRandomSource(nullptr);
        leave();
        tk::Application::shared().setScreen({390, 844}, 1, tk::UserInterfaceIdiom::Phone);
    }
}

// A dot under the home button can only be tapped through it, and a second
// tap there leaves the game: every dot lies clear of the button, armed
// (grown by 1.3) as well, and still wholly on the screen.
TEST_F(CountingTest, NoDotLiesUnderTheHomeButton) {
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        if (tablet)
            tk::Application::shared().setScreen({820, 1180}, 1, tk::UserInterfaceIdiom::Pad);
        auto game = show<CountingGameViewController>();
        advance(0.2);
        const tk::Rect screen = game->view()->bounds();
        const tk::Rect button = game->homeButton()->frame();
        const tk::Rect armed = button.insetBy(-button.width() * 0.15, -button.height() * 0.15);
        auto check = [&](const CountingDot& dot) {
            EXPECT_FALSE(dot.frame().intersects(armed))
                << dot.frame().origin.x << "," << dot.frame().origin.y;
            // Half an odd size is rounded down: such a dot may reach half
            // a point past the edge.
            const tk::Rect f = dot.frame().insetBy(0.5, 0.5);
            EXPECT_TRUE(f.minX() >= 0 && f.minY() >= 0 && f.maxX() <= screen.maxX() &&
                        f.maxY() <= screen.maxY())
                << f.minX() << "," << f.minY();
        };
        // The corner itself (seed 30's level 2 put "1" at (1.5, 1.5)), just
        // beside and just below the button, and the largest dot.
        for (std::vector<uint32_t> r : std::vector<std::vector<uint32_t>>{
                 {0, 0, 0}, {0, 100, 30}, {0, 30, 120}, {139, 0, 0}, {379, 0, 0}}) {
            script({r[0], r[1], r[2], 0, 0, 0, 0, 0});
            game->addDot(0);
            check(*game->dots().back());
        }
        tk::setRandomSource(tk::makeSeededRandom(30));
        for (int i = 0; i < 300; ++i) {
            game->addDot(0);
            check(*game->dots().back());
        }
        tk::setRandomSource(nullptr);
        leave();
        tk::Application::shared().setScreen({390, 844}, 1, tk::UserInterfaceIdiom::Phone);
    }
}

// Each component is ((r mod s) + 1 - s / 2) / 100 for s the whole speed;
// the first version took the modulo of a negative speed.
TEST_F(CountingTest, DirectionFromTheSpeedWithNoMotionBelowOne) {
    struct Case {
        float speed;
        tk::Point movement;
    };
    for (const Case& c : std::vector<Case>{
             {3, {-0.005, 0.015}},
             {3.9f, {-0.005, 0.015}},
             {10, {-0.04, -0.02}},
             {0.5f, {0, 0}},
             {-3, {0, 0}},
             {-100, {0, 0}},
             // Not a number: the first-run speed, 3.
             {std::numeric_limits<float>::quiet_NaN(), {-0.005, 0.015}},
         }) {
        defaults().setFloat(c.speed, "dotSpeed");
        script({0, 0, 0, 0, 2});  // colour, then x and y
        auto dot = CountingDot::create({200, 400}, 100, "1", tk::Rect(0, 0, 390, 844));
        EXPECT_NEAR(dot->ballMovement().x, c.movement.x, 1e-12) << c.speed;
        EXPECT_NEAR(dot->ballMovement().y, c.movement.y, 1e-12) << c.speed;
        tk::Point before = dot->center();
        dot->animateBall(1.0 / 60);
        EXPECT_EQ(dot->center() == before, c.movement == tk::Point{}) << c.speed;
    }
}

// A number of any length shows whole on the smallest dot: its font
// shrinks to fit the label's width instead of ending in "…".
TEST_F(CountingTest, ANumberShowsWholeOnTheSmallestDot) {
    for (const char* number : {"7", "10", "101", "2147483647", "-2147483648"}) {
        SCOPED_TRACE(number);
        auto dot = CountingDot::create({200, 400}, 80, number, tk::Rect(0, 0, 390, 844));
        const auto& label = dot->label();
        tk::TextLayout shown = label->currentLayout();
        EXPECT_FALSE(shown.isTruncated());
        EXPECT_EQ(shown.text(), number);
        EXPECT_LE(shown.size().width, label->bounds().width());
        if (std::string(number).size() == 1) {
            EXPECT_EQ(label->currentFontScale(), 1) << "a short number keeps its size";
        }
    }
}

// Drawn at each redraw in the first version, so any redraw changed it.
TEST_F(CountingTest, ADotKeepsItsColourAcrossRedraws) {
    auto dot = CountingDot::create({200, 400}, 100, "1", tk::Rect(0, 0, 390, 844));
    auto fillOf = [&] {
        tk::DisplayList list;
        tk::GraphicsContext context(list, dot->bounds(), 1);
        dot->drawRect(context, dot->bounds());
        for (auto& command : list.commands())
            if (auto* fill = std::get_if<tk::DisplayList::FillEllipse>(&command))
                return fill->color;
        return tk::Color::clear();
    };
    tk::Color first = fillOf();
    EXPECT_EQ(first, dot->color());
    for (int i = 0; i < 3; ++i) {
        tk::random32();
        EXPECT_EQ(fillOf(), first);
    }
}

TEST_F(CountingTest, BorderIsATwentiethOfTheDotWhenOn) {
    for (bool border : {true, false}) {
        defaults().setBool(border, "dotBorder");
        auto dot = CountingDot::create({200, 400}, 130, "7", tk::Rect(0, 0, 390, 844));
        tk::DisplayList list;
        tk::GraphicsContext context(list, dot->bounds(), 1);
        dot->drawRect(context, dot->bounds());
        const tk::Rect inset(6, 6, 118, 118);  // trunc(130 / 20) = 6
        bool stroked = false;
        for (auto& command : list.commands()) {
            if (auto* fill = std::get_if<tk::DisplayList::FillEllipse>(&command)) {
                EXPECT_EQ(fill->rect, border ? inset : dot->bounds());
            }
            if (auto* ring = std::get_if<tk::DisplayList::StrokeEllipse>(&command)) {
                stroked = true;
                EXPECT_EQ(ring->width, 6);
                EXPECT_EQ(ring->color, tk::Color::white());
            }
        }
        EXPECT_EQ(stroked, border);
    }
}

TEST_F(CountingTest, ARightTapSpeaksTheNumberAndAWrongOneShakesOnlyThatDot) {
    auto game = showLevelTwo();
    ASSERT_EQ(game->dots().size(), 2u);
    auto two = game->dots()[0];
    auto one = game->dots()[1];
    events.clear();

    game->dotTapped(*two);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"error-2.wav"});
    frame();
    EXPECT_NE(two->layer().presentation().transform, tk::AffineTransform::identity()) << "shaking";
    EXPECT_EQ(one->layer().presentation().transform, tk::AffineTransform::identity());
    EXPECT_EQ(game->currentDotNumber(), 0);
    advance(0.4);
    EXPECT_EQ(two->transform(), tk::AffineTransform::identity()) << "back in place";

    game->dotTapped(*one);
    game->dotTapped(*two);
    EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"error-2.wav", "1.wav", "2.wav"}));
    EXPECT_EQ(eventsOfType("vibrate").size(), 2u);
    EXPECT_EQ(game->dotsPopped(), 2);
    advance(0.5);
    EXPECT_EQ(one->alpha(), 0);
    advance(2.1);
    EXPECT_EQ(one->superview(), nullptr) << "gone 2 s after it faded";
    EXPECT_EQ(game->level(), 3);
}

// A right tap during the shake of a wrong one: the shake's later steps
// must not start from its interrupted ones and take the growth's place.
TEST_F(CountingTest, ARightTapDuringTheShakeStillGrowsTheDotAsItFades) {
    for (double delay : {0.02, 0.1, 0.2, 0.3}) {
        SCOPED_TRACE(delay);
        auto game = showLevelTwo();
        ASSERT_EQ(game->dots().size(), 2u);
        auto two = game->dots()[0];
        auto one = game->dots()[1];
        game->dotTapped(*two);  // wrong: "1" comes first
        game->dotTapped(*one);
        advance(delay);
        game->dotTapped(*two);  // right now, mid-shake
        advance(0.25);
        EXPECT_GT(two->layer().presentation().transform.a, 1.3) << "growing halfway";
        advance(0.4);
        EXPECT_DOUBLE_EQ(two->transform().a, 2);
        EXPECT_DOUBLE_EQ(two->layer().presentation().transform.a, 2);
        EXPECT_EQ(two->alpha(), 0);
        leave();
    }
}

// The frame callback and the dots still due must not outlive the screen.
TEST_F(CountingTest, LeavingStopsTheFrameCallbackAndDotsStillDue) {
    auto game = show<CountingGameViewController>();
    arrive(*game);
    solve(*game);
    advance(0.12);  // level 2: "2" is in, "1" is still due
    ASSERT_TRUE(game->isFrameCallbackRunning());
    ASSERT_EQ(game->dots().size(), 1u);
    leave();
    EXPECT_FALSE(game->isFrameCallbackRunning());
    advance(1);
    EXPECT_EQ(game->dots().size(), 1u);
}
