/*
 * Pushes a ZBGameViewController onto a navigation controller with a plain root and follows its
 * levels from there. The screen starts at level one; next, or popping the last dot, adds a further
 * level view under the home button, and after a pop the older view leaves as the clock is
 * advanced. One controller on the stack means the player is home, two that the game is showing.
 * The cap in maxLevel is stored before push.
 */
#include <gtest/gtest.h>

#include "ClassicFixture.h"
#include "app/QGHomeButton.h"
#include "classic/PopDot.h"
#include "classic/ZBGameViewController.h"
#include "classic/ZBSLevelView.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/ViewController.h"

namespace {

class GameScreenTest : public ClassicTest {
  protected:
    void SetUp() override {
        ClassicTest::SetUp();
        nav = std::make_shared<tk::NavigationController>(std::make_shared<tk::ViewController>());
        nav->setNavigationBarHidden(true);
        window->setRootViewController(nav);
        advance(0.1);
    }
    void TearDown() override {
        game.reset();
        nav.reset();
        ClassicTest::TearDown();
    }
    void push() {
        game = std::make_shared<ZBGameViewController>();
        nav->pushViewController(game, false);
        tk::RunLoop::main().runDue();
    }
    // The level views on the screen, oldest first.
    std::vector<std::shared_ptr<ZBSLevelView>> levels() const {
        std::vector<std::shared_ptr<ZBSLevelView>> out;
        for (const auto& v : game->view()->subviews())
            if (auto level = std::dynamic_pointer_cast<ZBSLevelView>(v))
                out.push_back(level);
        return out;
    }

    // Taps the level's one dot, held still in the middle of the screen: where
    // it was placed it may lie under the home button, which takes the tap.
    void popOnlyDot(ZBSLevelView& level) {
        // This refers into the level's own list, from which the pop takes the dot, so it is not
        // for use after the tap. The centre passed to tap is read before that happens.
        auto& dot = level.dots().at(0);
        dot->setBallMovement({0, 0});
        dot->setCenter(game->view()->bounds().center());
        tap(dot->center());
    }

    std::shared_ptr<tk::NavigationController> nav;
    std::shared_ptr<ZBGameViewController> game;
};

}  // namespace

TEST_F(GameScreenTest, MaxLevelCapsTheDotsOfEachLevel) {
    struct Case {
        const char* type;
        const char* value;
        std::vector<int32_t> levels;
    } cases[] = {
        {"int", "0", {1, 2, 3, 4, 5}},
        {"float", "3", {1, 2, 3, 3, 3}},
        {"float", "3.9", {1, 2, 3, 3, 3}},  // the slider's value, truncated
        {"float", "0.5", {1, 2, 3, 4, 5}},  // below 1: no cap
        {"float", "1", {1, 1, 1, 1, 1}},
        {"int", "-2", {1, 2, 3, 4, 5}},  // below 1 too, not a level of no dots
        // Stored extremes: no cap, or one beyond reach.
        {"float", "nan", {1, 2, 3, 4, 5}},
        {"float", "-inf", {1, 2, 3, 4, 5}},
        {"float", "3.4e38", {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        defaults().setValueFromText("maxLevel", *tk::UserDefaults::typeNamed(c.type), c.value);
        push();
        std::vector<int32_t> seen{game->currentLevel()};
        // Level one and four steps make five levels. No time is advanced in between, and the older
        // views are still there to be counted below.
        for (int i = 0; i < 4; ++i) {
            game->next();
            seen.push_back(game->currentLevel());
        }
        EXPECT_EQ(seen, c.levels);
        auto all = levels();
        ASSERT_EQ(all.size(), 5u);
        EXPECT_EQ(all.back()->currentLevel(), c.levels.back());
        nav->popToRootViewControllerAnimated(false);
        advance(0.1);
    }
}

TEST_F(GameScreenTest, LevelsGoUnderTheHomeButtonAndFadeInFromTheSecond) {
    push();
    game->next();
    game->next();
    const auto& subviews = game->view()->subviews();
    ASSERT_EQ(subviews.size(), 4u);
    EXPECT_EQ(subviews.back(), game->homebutton());
    EXPECT_EQ(game->homebutton()->frame(), tk::Rect(20, 20, 60, 64));
    auto all = levels();
    EXPECT_EQ(all[0]->layer().presentation().opacity, 1);
    EXPECT_EQ(all[1]->layer().presentation().opacity, 0);
    EXPECT_EQ(all[2]->layer().presentation().opacity, 0);
    for (const auto& level : all) {
        EXPECT_EQ(level->frame(), game->view()->frame());
        // The cast gives the address of the controller's LevelProtocol part, which may differ from
        // that of the whole object, so both sides compare the same base.
        EXPECT_EQ(level->delegate().get(), static_cast<LevelProtocol*>(game.get()));
    }
    EXPECT_TRUE(game->shouldFadeIn());
}

TEST_F(GameScreenTest, PoppingTheLastDotBringsTheNextLevelOverTheOldOne) {
    push();
    advance(0.6);
    auto first = levels().at(0);
    ASSERT_EQ(first->dots().size(), 1u);
    popOnlyDot(*first);
    EXPECT_TRUE(first->dots().empty());

    // Half a second after the tap both views exist, the old one earlier in the list and so behind
    // the new. After a full second the old one is gone.
    advance(0.5);
    auto all = levels();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[1]->currentLevel(), 2);

    advance(0.5);
    ASSERT_EQ(levels().size(), 1u);
    EXPECT_EQ(first->superview(), nullptr);
    advance(0.2);
    EXPECT_EQ(levels()[0]->dots().size(), 2u);
}

TEST_F(GameScreenTest, TwoTapsOnTheHomeButtonGoHomeWithASwish) {
    push();
    // (50, 50) is inside the button's frame, 20 to 80 across and 20 to 84 down. One tap leaves the
    // stack at two; a second, 0.3 s later, goes home.
    tap({50, 50});
    advance(0.3);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    tap({50, 50});
    advance(0.5);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    auto played = soundsPlayed();
    EXPECT_NE(std::find(played.begin(), played.end(), "swish.wav"), played.end());
}

TEST_F(GameScreenTest, AClosedScreenTakesItsLevelsAndPendingStepsWithIt) {
    push();
    advance(0.6);
    auto first = levels().at(0);
    popOnlyDot(*first);
    std::weak_ptr<ZBGameViewController> weakGame = game;
    std::weak_ptr<ZBSLevelView> weakLevel = first;
    // The test's own strong references have to go as well, or the weak pointers could not expire.
    // The dot has just been popped, so the move to the next level is still pending when the screen
    // closes.
    first.reset();
    game->goHome();
    game.reset();
    advance(0.5);  // the slide home, and the moment the level would have ended
    EXPECT_TRUE(weakGame.expired());
    EXPECT_TRUE(weakLevel.expired());
    advance(2);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(GameScreenTest, AnAppearanceStartsAgainAtLevelOne) {
    push();
    game->next();
    game->next();
    // Called directly, without leaving the screen, after two steps up. The newest level view is
    // the one that has to show level one.
    game->viewWillAppear(false);
    EXPECT_EQ(game->currentLevel(), 1);
    EXPECT_EQ(levels().back()->currentLevel(), 1);
}
