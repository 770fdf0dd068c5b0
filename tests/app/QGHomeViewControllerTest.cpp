/*
 * Drives the home screen in a real window on the test clock: its layout, the way to the parents'
 * menu through the gate, the refresh of the background dots and the push of the game picker.
 * QGHomeViewController builds its view when it is created, so layout can be checked without
 * showing it. The menu button is on top once the screen has appeared, so tests that tap go through
 * show() first. Settings are changed in the shared defaults, and the dots are expected to follow
 * when home appears again or a screen over it closes.
 */
#include "app/home/QGHomeViewController.h"

#include <gtest/gtest.h>

#include "Shared/QGAnnouncementView.h"
#include "Shared/QGParentGate.h"
#include "app/AppFixture.h"
#include "app/home/MenuBackground.h"
#include "app/home/QGPlayButton.h"
#include "classic/PopDot.h"
#include "classic/ZBSLevelView.h"
#include "toolkit/controls/Button.h"
#include "toolkit/ui/NavigationController.h"

namespace {

class QGHomeViewControllerTest : public AppTest {
  protected:
    // Home becomes the root of a navigation stack with its bar hidden, and the short advance lets
    // the appearance work finish. The stack is kept in nav so that tests can see what was pushed
    // onto it.
    void show(const std::shared_ptr<QGHomeViewController>& home) {
        nav = std::make_shared<tk::NavigationController>(home);
        nav->setNavigationBarHidden(true);
        window->setRootViewController(nav);
        advance(0.1);
    }
    std::shared_ptr<tk::NavigationController> nav;
};

}  // namespace

TEST_F(QGHomeViewControllerTest, PlayButtonIsAQuarterOfTheShorterSideInTheMiddle) {
    struct Case {
        tk::Size screen;
        double side;
    };
    // The side is rounded down to whole points: 390 / 4 is 97.5 and gives 97, 821 / 4 is 205.25
    // and gives 205. The screen has to be set before the controller is created, since the button
    // is measured without any later layout.
    for (auto c : {Case{{390, 844}, 97}, Case{{1000, 600}, 150}, Case{{821, 1180}, 205}}) {
        SCOPED_TRACE(c.screen.width);
        tk::Application::shared().setScreen(c.screen, 1, tk::UserInterfaceIdiom::Phone);
        auto home = QGHomeViewController::create();
        const auto& play = home->playButton();
        ASSERT_TRUE(play);
        EXPECT_DOUBLE_EQ(play->bounds().width(), c.side);
        EXPECT_DOUBLE_EQ(play->bounds().height(), c.side);
        EXPECT_EQ(play->center(), tk::Point(c.screen.width / 2, c.screen.height / 2));
        EXPECT_EQ(play->buttonColor(), home->primaryColor());
    }
}

TEST_F(QGHomeViewControllerTest, TheViewIsBuiltWhenTheScreenIsMade) {
    auto home = QGHomeViewController::create();
    ASSERT_TRUE(home->isViewLoaded());
    auto background = home->menuBackground();
    ASSERT_TRUE(background);
    auto level = background->levelView();
    EXPECT_EQ(level->currentLevel(), 5);
    EXPECT_FALSE(level->isUserInteractionEnabled());
    // Background first, play button over it, the announcement view on top.
    const auto& subviews = home->view()->subviews();
    // The count is asserted because the indexing below relies on it. The menu button is not among
    // the three; it comes when the screen appears.
    ASSERT_EQ(subviews.size(), 3u);
    EXPECT_EQ(subviews[0], home->backgroundView());
    EXPECT_EQ(subviews[1], home->playButton());
    EXPECT_EQ(subviews[2], home->announcementView());
    EXPECT_EQ(subviews[2]->frame(), home->view()->frame());
}

TEST_F(QGHomeViewControllerTest, TheMenuButtonLiesOnTopAndKeepsOneActionOverManyAppearances) {
    auto home = QGHomeViewController::create();
    show(home);
    home->viewWillAppear(false);
    home->viewWillAppear(false);
    advance(0.1);
    auto menu = home->menuButton();
    EXPECT_EQ(home->view()->subviews().back(), menu);
    // On a screen 390 points wide the button spans 310 to 370, leaving a margin of 20 on the
    // right.
    EXPECT_EQ(menu->frame(), tk::Rect(390 - 80, 20, 60, 66));
    // Home has appeared three times by now. An action added at each appearance would build several
    // gates and repeat the sounds from a single tap.
    tap(menu->center());
    // The gate's swish as it is built, then the button's own sound.
    EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"swish.wav", "home1.wav"}));
    EXPECT_EQ(home->view()->subviews().back()->className(), "QGParentGate");
}

TEST_F(QGHomeViewControllerTest, PassingTheGatePresentsTheMenuInANavigationStackOfItsOwn) {
    auto home = QGHomeViewController::create();
    show(home);
    tap(home->menuButton()->center());
    auto gate = std::dynamic_pointer_cast<QGParentGate>(home->view()->subviews().back());
    ASSERT_TRUE(gate);
    advance(0.4);
    gate->accessGranted();
    auto* presented = home->presentedViewController();
    ASSERT_TRUE(presented);
    auto* menuNav = dynamic_cast<tk::NavigationController*>(presented);
    ASSERT_TRUE(menuNav);
    // The menu is the root of the presented stack, so it has nothing to go back to there; leaving
    // it means dismissing the whole stack.
    ASSERT_EQ(menuNav->viewControllers().size(), 1u);
    EXPECT_EQ(menuNav->topViewController()->className(), "MenuViewController");
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "the home stack is left as it is";
}

TEST_F(QGHomeViewControllerTest, ReturningHomeBringsTheDotsToTheCurrentSettings) {
    auto home = QGHomeViewController::create();
    show(home);
    advance(2);
    auto level = home->menuBackground()->levelView();
    // Asserting five dots, one for each step of level 5, keeps the loop below from passing over an
    // empty list.
    ASSERT_EQ(level->dots().size(), 5u);

    defaults().setFloat(80, "dotSize");
    defaults().setFloat(4, "DOT_BORDER_SIZE");
    defaults().setFloat(0, "dotSpeed");
    home->viewWillAppear(false);
    // The dots are read with no time passing after viewWillAppear, so the existing ones must be
    // updated within that call. A speed of 0 shows as a zero movement vector.
    for (const auto& dot : level->dots()) {
        EXPECT_DOUBLE_EQ(dot->size(), 80);
        EXPECT_DOUBLE_EQ(dot->borderSize(), 4);
        EXPECT_EQ(dot->ballMovement(), tk::Point());
    }
}

// The parents' area comes as sheets, which bring the home screen no
// appearance calls: closing any of them must still bring the dots up to date.
TEST_F(QGHomeViewControllerTest, ClosingAScreenPresentedOverHomeBringsTheDotsToTheCurrentSettings) {
    auto home = QGHomeViewController::create();
    show(home);
    advance(2);
    auto level = home->menuBackground()->levelView();
    ASSERT_EQ(level->dots().size(), 5u);
    // Plain controllers stand in for the menu and the settings: the refresh must depend on the
    // closing alone, not on which screen closes.
    auto menu = std::make_shared<tk::NavigationController>(std::make_shared<tk::ViewController>());
    home->presentViewController(menu, true);
    advance(1);
    auto settings =
        std::make_shared<tk::NavigationController>(std::make_shared<tk::ViewController>());
    // The settings are presented by the menu, not by home, so their closing reaches home only
    // through the chain of presented screens.
    menu->presentViewController(settings, true);
    advance(1);

    auto expectDots = [&](const char* when, double size, double border, bool still) {
        SCOPED_TRACE(when);
        for (const auto& dot : level->dots()) {
            EXPECT_DOUBLE_EQ(dot->size(), size);
            EXPECT_DOUBLE_EQ(dot->borderSize(), border);
            EXPECT_EQ(dot->ballMovement() == tk::Point(), still);
        }
    };
    defaults().setFloat(80, "dotSize");
    defaults().setFloat(4, "DOT_BORDER_SIZE");
    defaults().setFloat(0, "dotSpeed");
    settings->dismissViewControllerAnimated(true);
    advance(1);
    ASSERT_EQ(home->presentedViewController(), menu.get());
    expectDots("the settings closed, the menu still over home", 80, 4, true);

    // These values differ from the first set, so dots left over from the earlier refresh cannot
    // pass. The speed of 30 also shows that stopped dots start moving again.
    defaults().setFloat(150, "dotSize");
    defaults().setFloat(12, "DOT_BORDER_SIZE");
    defaults().setFloat(30, "dotSpeed");
    menu->dismissViewControllerAnimated(true);
    advance(1);
    ASSERT_EQ(home->presentedViewController(), nullptr);
    expectDots("the menu closed", 150, 12, false);
}

TEST_F(QGHomeViewControllerTest, PlayPushesThePickerWithTheConfirmSound) {
    auto home = QGHomeViewController::create();
    show(home);
    tap(home->playButton()->center());
    // Half a second lets the push finish before the stack is examined.
    advance(0.5);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController()->className(), "GamePickerViewController");
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"confirm.wav"});
}
