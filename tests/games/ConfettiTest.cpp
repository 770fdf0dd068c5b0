/*
 * Checks the confetti of the rattle game: what touches, drags and shakes throw, where the pieces
 * go, how long they stay and how the cap of 500 is kept. Each test pushes a fresh screen through
 * the fixture, feeds it touches, accelerometer readings or direct calls, moves the clock on and
 * then reads the controller's particle list, the layers or the recorded events. Counts, places and
 * colours vary from run to run, so the tests check ranges and numbers of distinct colours.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/QGHomeButton.h"
#include "games/GamesFixture.h"
#include "games/RattleGameViewController.h"
#include "toolkit/media/Accelerometer.h"

namespace {

class ConfettiTest : public GamesTest {
  protected:
    // Distinct background colours as "r,g,b" text, which a set can order. Alpha is left out, and a
    // particle without a background counts as clear.
    static std::set<std::string> colours(const RattleGameViewController& game) {
        std::set<std::string> out;
        for (auto& p : game.particles()) {
            auto c = p->backgroundColor().value_or(tk::Color::clear());
            out.insert(std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
                       std::to_string(c.blue()));
        }
        return out;
    }
    // One reading of `g` along x, then, 0.1 s later, a reading of gravity alone, so the next shake
    // starts from rest.
    static void shake(double g) {
        tk::Accelerometer::shared().deliverReading(g, 0, 0);
        advance(0.1);
        tk::Accelerometer::shared().deliverReading(0, 0, -1);
    }
};

}  // namespace

TEST_F(ConfettiTest, OneFingerSpraysOneColourAndTwoTogetherSprayTwo) {
    // The number of particles is random, so one round could pass by luck; twenty fresh screens
    // make a value outside 3 to 8 likely to show.
    for (int i = 0; i < 20; ++i) {
        auto game = show<RattleGameViewController>();
        events.clear();
        down(1, 200, 400);
        size_t n = game->particles().size();
        EXPECT_GE(n, 3u);
        EXPECT_LE(n, 8u);
        EXPECT_EQ(colours(*game).size(), 1u);
        for (auto& p : game->particles()) {
            EXPECT_EQ(p->layer().presentation().position, (tk::Point{200, 400}))
                << "thrown from the finger";
            EXPECT_FALSE(p->isUserInteractionEnabled());
        }
        EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"confirm.wav"});
        up(1, 200, 400);
        leave();
    }
    auto game = show<RattleGameViewController>();
    events.clear();
    // Both fingers go down in one call, so the game sees them together; two calls would be two
    // single touches. Two sprays of 3 to 8 give 6 to 16 particles, with one swish in place of the
    // single finger's sound.
    tk::Application::shared().handleTouches({{1, tk::TouchInput::Phase::Began, {100, 400}},
                                             {2, tk::TouchInput::Phase::Began, {300, 400}}});
    EXPECT_GE(game->particles().size(), 6u);
    EXPECT_LE(game->particles().size(), 16u);
    EXPECT_EQ(colours(*game).size(), 2u);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"swish.wav"});
}

TEST_F(ConfettiTest, ADragLeavesOneToThreeParticlesAMoveInItsFingersColour) {
    auto game = show<RattleGameViewController>();
    down(1, 100, 300);
    auto colour = colours(*game);
    for (int i = 1; i <= 20; ++i) {
        // The twenty frames last a third of a second, far less than a particle's life, so none
        // leaves meanwhile and the unsigned difference below cannot wrap.
        size_t before = game->particles().size();
        frame();
        move(1, 100 + i * 5, 300);
        size_t added = game->particles().size() - before;
        EXPECT_GE(added, 1u);
        EXPECT_LE(added, 3u);
        EXPECT_EQ(game->particles().back()->layer().presentation().position,
                  (tk::Point{100.0 + i * 5, 300}));
    }
    EXPECT_EQ(colours(*game), colour);
    up(1, 200, 300);
    EXPECT_EQ(game->activeTouchCount(), 0u);
}

TEST_F(ConfettiTest, AShakeBurstsConfettiWithAHapticAndASwishButATiltDoesNothing) {
    auto game = show<RattleGameViewController>();
    events.clear();
    // A weak shake comes first on the same screen: it must leave the list empty, so what is
    // counted after the strong one is that burst alone.
    shake(1.5);
    EXPECT_TRUE(game->particles().empty());
    shake(3);
    size_t n = game->particles().size();
    EXPECT_GE(n, 8u);
    EXPECT_LE(n, 15u);
    EXPECT_GT(colours(*game).size(), 1u);
    for (auto& p : game->particles()) {
        tk::Point start = p->layer().presentation().position;
        // On the 390 x 844 phone the burst may start from 100 to 390 - 100 = 290 across and from
        // 150 to 844 - 100 = 744 down.
        EXPECT_GE(start.x, 100);
        EXPECT_LE(start.x, 290);
        EXPECT_GE(start.y, 150);
        EXPECT_LE(start.y, 744);
    }
    auto haptics = eventsOfType("haptic");
    ASSERT_EQ(haptics.size(), 1u);
    EXPECT_EQ(haptics[0]["style"], "medium");
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"swish.wav"});

    leave();
    EXPECT_FALSE(tk::Accelerometer::shared().isActive()) << "updates stop with the screen";
}

// The burst ranges [100, W - 100] and [150, H - 100] turn round on a view
// smaller than 200 x 250; the burst then lands in the middle.
TEST_F(ConfettiTest, OnASmallViewTheBurstLandsAtTheMidpoint) {
    // At 150 x 200 the ranges become [100, 50] and [150, 100], whose midpoints are 75 and 125.
    tk::Application::shared().setScreen({150, 200}, 1, tk::UserInterfaceIdiom::Phone);
    auto game = show<RattleGameViewController>();
    game->burstConfetti();
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(game->particles().empty());
    for (auto& p : game->particles())
        EXPECT_EQ(p->layer().presentation().position, (tk::Point{75, 125}));
}

TEST_F(ConfettiTest, ParticlesDriftToTheMarginsAndLeaveAfterTheirDrift) {
    auto game = show<RattleGameViewController>();
    // Four starts near the corners, outside the margins, and one in the middle; 5 x 40 makes the
    // 200 particles counted below.
    for (tk::Point start : {tk::Point{5, 5}, tk::Point{385, 839}, tk::Point{195, 422},
                            tk::Point{5, 839}, tk::Point{385, 5}})
        for (int i = 0; i < 40; ++i)
            game->createParticle(tk::Color::white(), start);
    // Long enough for the pop-in to end and the drift to begin, which sets the centre to its goal
    // at once while the picture still moves.
    advance(0.2);
    for (auto& p : game->particles()) {
        tk::Point end = p->center();  // the model holds the drift's end
        EXPECT_GE(end.x, 32);
        EXPECT_LE(end.x, 390 - 32);
        EXPECT_GE(end.y, 100);
        EXPECT_LE(end.y, 844 - 32);
    }
    // That makes 3.0 s in all, when every particle must still be there; 0.2 s later none may be.
    advance(2.8);
    EXPECT_EQ(game->particles().size(), 200u);
    advance(0.2);
    EXPECT_TRUE(game->particles().empty());
    EXPECT_EQ(game->view()->subviews().size(), 1u) << "only the home button is left";
}

// The 501st particle fades the oldest out over 0.3 s. As first written the
// oldest's own drift completion fired as soon as the fade replaced it, so it
// vanished at once instead of fading; cut off in its pop-in, the pop-in's
// completion started the slow drift fade over the quick one.
TEST_F(ConfettiTest, TheCapFadesTheOldestOutOnce) {
    // At 0.25 s the oldest is drifting, at 0.05 s still popping in, so the fade interrupts a
    // different animation each time.
    for (double age : {0.25, 0.05}) {
        SCOPED_TRACE(age);
        auto game = show<RattleGameViewController>();
        for (int i = 0; i < 500; ++i)
            game->createParticle(tk::Color::white(), {195, 422});
        // Kept so that its superview can still be asked for after the game has dropped it from the
        // list.
        auto oldest = game->particles().front();
        advance(age);
        game->createParticle(tk::Color::white(), {195, 422});
        // The list lets go of the oldest at once, though its view stays on screen for the fade:
        // hence the new front now and the superview still set 0.2 s later.
        game->trimParticles();
        EXPECT_EQ(game->particles().size(), 500u);
        EXPECT_NE(game->particles().front(), oldest);
        advance(0.2);
        EXPECT_NE(oldest->superview(), nullptr) << "still fading";
        advance(0.15);
        EXPECT_EQ(oldest->superview(), nullptr);
        EXPECT_EQ(game->particles().size(), 500u) << "its drift's end removes no other";
        leave();
    }
}

TEST_F(ConfettiTest, ParticlesNeverBlockTheHomeButton) {
    auto game = show<RattleGameViewController>();
    // The particles start right where the tap lands, so it reaches the button only if they let
    // touches through.
    for (int i = 0; i < 20; ++i)
        game->createParticle(tk::Color::white(), {50, 52});
    advance(0.1);
    auto button = childrenOf<QGHomeButton>(*game->view()).at(0);
    tap(50, 52);
    advance(0.3);
    EXPECT_TRUE(button->active());
}
