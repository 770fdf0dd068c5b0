/*
 * Drives navigation and modal presentation against a simulated clock and checks what a user or
 * listener would notice. Screens write their appearance calls through a shared journal pointer
 * into the fixture's list, while the app's "screen" events are read back as JSON text naming the
 * stack and what is presented over it. A typical test starts a transition, checks the calls made
 * at once, advances the clock past the animation and then checks the later calls, the view
 * hierarchy and the reported screens. The fixture must aim the journal at its list before it
 * builds a screen, and it empties both logs once launch has settled. Layout tests compare frames
 * with those of a fresh presentation, and one test renders pixels to see shading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "toolkit/render/Canvas.h"
#include "toolkit/ui/Compositor.h"
#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/ViewController.h"

using tk::NavigationController;
using tk::ViewController;

namespace {
// Points at the running test's `calls` between SetUp and TearDown and is null otherwise, which
// `say` relies on to drop calls made outside a test.
std::vector<std::string>* journal = nullptr;
}

// Writes its appearance calls into the journal; subclasses give it a name.
class LoggedScreen : public ViewController {
  public:
    // The prefix is the runtime class name, so the empty subclasses below produce entries such as
    // "HomeScreen.didAppear" without code of their own.
    void say(const std::string& what) {
        if (journal)
            journal->push_back(className() + "." + what);
    }
    void viewDidLoad() override { say("viewDidLoad"); }
    void viewWillAppear(bool a) override {
        // The suffix packs the flags into one string: "+" for animated, "M" for entering a parent,
        // "P" for being presented. An animated push gives "willAppear+M", an unanimated appearance
        // with neither flag plain "willAppear".
        say(std::string("willAppear") + (a ? "+" : "") +
            (isMovingToParentViewController() ? "M" : "") + (isBeingPresented() ? "P" : ""));
    }
    void viewDidAppear(bool) override { say("didAppear"); }
    void viewWillDisappear(bool a) override {
        // Same scheme for leaving: "M" means the screen is being taken out of its parent, "D" that
        // it is being dismissed. A screen merely covered by a push gets neither letter.
        say(std::string("willDisappear") + (a ? "+" : "") +
            (isMovingFromParentViewController() ? "M" : "") + (isBeingDismissed() ? "D" : ""));
    }
    void viewDidDisappear(bool) override { say("didDisappear"); }
};
class HomeScreen : public LoggedScreen {};
class PickerScreen : public LoggedScreen {};
class GameScreen : public LoggedScreen {};
class MenuScreen : public LoggedScreen {};

// Starts each test with a visible window whose root is a navigation controller holding one
// HomeScreen, with the bar hidden and both logs empty.
class Navigation : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // Must come before the window is shown, since appearance calls start there and `say`
        // discards them while the pointer is null.
        journal = &calls;
        home = std::make_shared<HomeScreen>();
        nav = std::make_shared<NavigationController>(home);
        nav->setNavigationBarHidden(true);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // Launch finishes on a later tick, when didAppear arrives. Without this wait that entry
        // would land in the log after the clear and upset the exact comparisons in the tests.
        advance(0.1);
        calls.clear();
        events.clear();
    }
    void TearDown() override {
        // Cleared before the base teardown, so calls set off by dismantling the window, or by
        // releasing the controllers later, write nothing.
        journal = nullptr;
        UiTest::TearDown();
    }
    // Turns each screen event into one string, the stack's JSON followed directly by the presented
    // list's. Home with a menu sheet over it reads ["HomeScreen"]["MenuScreen"], and with nothing
    // presented the second part is [].
    std::vector<std::string> screens() const {
        std::vector<std::string> out;
        for (auto& e : eventsOfType("screen"))
            out.push_back(e["stack"].dump() + e["presented"].dump());
        return out;
    }

    std::vector<std::string> calls;
    std::shared_ptr<HomeScreen> home;
    std::shared_ptr<NavigationController> nav;
};

TEST_F(Navigation, LaunchShowsTheRootScreen) {
    // A second window is used because the fixture's own has already launched and its log was
    // cleared. The journal is shared, so the new screen's calls land in the same list.
    auto fresh = std::make_shared<tk::Window>(tk::Rect(0, 0, 390, 844));
    auto screen = std::make_shared<HomeScreen>();
    fresh->setRootViewController(std::make_shared<NavigationController>(screen));
    fresh->makeKeyAndVisible();
    // Loading and willAppear happen inside makeKeyAndVisible, while didAppear waits for the clock
    // to move. The missing "+" shows that a launch isn't animated.
    EXPECT_EQ(calls, (std::vector<std::string>{"HomeScreen.viewDidLoad", "HomeScreen.willAppear"}));
    advance(0.02);
    EXPECT_EQ(calls.back(), "HomeScreen.didAppear");
    EXPECT_EQ(screen->view()->window(), fresh.get());
    // Hands key status back to the fixture's window, since `fresh` lives only as long as this test
    // body.
    tk::Application::shared().setKeyWindow(window);
}

TEST_F(Navigation, PushSlidesInWithAppearanceCallsInOrder) {
    auto picker = std::make_shared<PickerScreen>();
    nav->pushViewController(picker, true);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    // These three calls come before any time passes. The new view is loaded first, then the old
    // screen is told it will go, then the new one that it will come.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"PickerScreen.viewDidLoad", "HomeScreen.willDisappear+",
                                        "PickerScreen.willAppear+M"}));
    // The screen event is held back until the slide is over, so listeners don't hear of a screen
    // that is still arriving.
    EXPECT_TRUE(screens().empty());
    advance(NavigationController::kTransitionDuration / 2);
    // The position is the layer's centre. In a 390 wide window it rests at 195 and starts one full
    // width to the right at 585, so a value strictly between them means the slide is under way.
    double x = picker->view()->layer().presentation().position.x;
    EXPECT_GT(x, 195);
    EXPECT_LT(x, 195 + 390);
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(calls.size(), 5u);
    // On completion the old screen's didDisappear precedes the new one's didAppear.
    EXPECT_EQ(calls[3], "HomeScreen.didDisappear");
    EXPECT_EQ(calls[4], "PickerScreen.didAppear");
    EXPECT_EQ(screens(), (std::vector<std::string>{R"(["HomeScreen","PickerScreen"][])"}));
    // A covered screen stays on the stack, but its view leaves the hierarchy once the slide is
    // over.
    EXPECT_EQ(home->view()->superview(), nullptr);
    EXPECT_EQ(picker->view()->frame(), tk::Rect(0, 0, 390, 844));
    EXPECT_EQ(picker->navigationController(), nav.get());
}

// Mid-slide the screen underneath is shaded and the sliding screen's edge
// casts a soft shadow over it, both gone once the slide is over; a pop is
// the mirror.
TEST_F(Navigation, ASlideDimsTheScreenUnderneathAndShadowsTheTopScreensEdge) {
    // With both screens and the canvas white, a red value below 255 can only come from the dimming
    // or the shadow.
    const tk::Color white = tk::Color::white();
    home->view()->setBackgroundColor(white);
    auto picker = std::make_shared<PickerScreen>();
    picker->view()->setBackgroundColor(white);
    // Composes the window's layer tree as it is shown at this moment, draws it on a fresh canvas
    // and reads the red channel in row 400 at the given column.
    auto redOf = [&](int x) {
        tk::render::DrawList list;
        tk::Compositor::compose(window->layer(), list);
        Canvas canvas(390, 844, white);
        canvas.render(list);
        return canvas.red(x, 400);
    };
    // The sliding screen's left edge, its shown centre minus half of 390. A centre at 300 puts the
    // edge at 105.
    auto edge = [&] { return int(picker->view()->layer().presentation().position.x - 195); };
    for (bool push : {true, false}) {
        SCOPED_TRACE(push);
        if (push)
            nav->pushViewController(picker, true);
        else
            nav->popViewControllerAnimated(true);
        advance(NavigationController::kTransitionDuration / 2);
        int x = edge();
        // The samples below need room to the left of the edge. With x above 60 the column x - 40
        // stays above 20 and x / 3 is at least 20, so they all fall inside the window.
        ASSERT_GT(x, 60);
        EXPECT_LT(redOf(x / 3), 250);                 // shaded underneath
        // Both columns lie on the dimmed screen, so a difference of more than 10 levels must come
        // from the shadow, which fades with distance from the edge.
        EXPECT_LT(redOf(x - 3), redOf(x - 40) - 10);  // darker next to the edge
        EXPECT_EQ(redOf(x + 20), 255);                // the top screen itself is untouched
        advance(NavigationController::kTransitionDuration);
        // Column 100 shows the picker after the push and home after the pop. Both are white, so
        // one check serves both passes.
        EXPECT_EQ(redOf(100), 255);
        EXPECT_EQ(picker->view()->layer().shadowOpacity(), 0);
    }
}

TEST_F(Navigation, PopToRootSkipsTheScreensBetweenAndReleasesThem) {
    auto picker = std::make_shared<PickerScreen>();
    auto game = std::make_shared<GameScreen>();
    nav->pushViewController(picker, false);
    nav->pushViewController(game, false);
    // The test's own strong references are dropped next, leaving the navigation controller as the
    // owner. The weak pointers then show when it lets go.
    std::weak_ptr<ViewController> gone = game, between = picker;
    picker.reset();
    game.reset();
    calls.clear();
    events.clear();
    auto popped = nav->popToRootViewControllerAnimated(true);
    EXPECT_EQ(popped.size(), 2u);
    // The returned list owns the popped screens too. Unless it is emptied, both weak pointers
    // would still be alive at the end.
    popped.clear();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // The picker gets no calls, because it was covered and never came into view on the way back.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"GameScreen.willDisappear+M", "HomeScreen.willAppear+"}));
    advance(0.5);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"GameScreen.willDisappear+M", "HomeScreen.willAppear+",
                                        "GameScreen.didDisappear", "HomeScreen.didAppear"}));
    EXPECT_EQ(screens(), (std::vector<std::string>{R"(["HomeScreen"][])"}));
    // Checked only after the animation, since the game is still needed while it slides out and
    // receives didDisappear at the end.
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(between.expired());
    EXPECT_EQ(home->view()->superview(), nav->view().get());
}

TEST_F(Navigation, PopIsTheMirrorOfPush) {
    nav->pushViewController(std::make_shared<PickerScreen>(), false);
    calls.clear();
    auto popped = nav->popViewControllerAnimated(true);
    // Holding the returned pointer keeps the picker alive, so its parent can be checked once the
    // pop is over.
    EXPECT_EQ(popped->className(), "PickerScreen");
    EXPECT_EQ(calls,
              (std::vector<std::string>{"PickerScreen.willDisappear+M", "HomeScreen.willAppear+"}));
    advance(0.5);
    EXPECT_EQ(calls.back(), "HomeScreen.didAppear");
    EXPECT_EQ(popped->parentViewController(), nullptr);
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);  // the root stays
}

TEST_F(Navigation, ATransitionAskedForDuringAnotherFinishesTheFirst) {
    auto picker = std::make_shared<PickerScreen>();
    nav->pushViewController(picker, true);
    // Leaves the first slide unfinished when the second push arrives.
    advance(0.1);
    nav->pushViewController(std::make_shared<GameScreen>(), true);
    // No time has passed since the second push, so this one event shows that the first transition
    // was completed on the spot, not dropped. The picker's view is in place for the next slide to
    // start from.
    EXPECT_EQ(screens().size(), 1u);
    EXPECT_EQ(picker->view()->superview(), nav->view().get());
    advance(0.5);
    EXPECT_EQ(screens().back(), R"(["HomeScreen","PickerScreen","GameScreen"][])");
    EXPECT_EQ(picker->view()->superview(), nullptr);
    // The bar is counted even though SetUp hid it: hiding doesn't take it out of the view.
    EXPECT_EQ(nav->view()->subviews().size(), 2u);  // the game and the bar
}

TEST_F(Navigation, SheetLeavesThePresentingScreenAloneAndNamesTheContent) {
    auto menu = std::make_shared<MenuScreen>();
    auto menuNav = std::make_shared<NavigationController>(menu);
    bool presented = false;
    home->presentViewController(menuNav, true, [&] { presented = true; });
    // Home has no entry, since a sheet leaves it visible. The menu's entry lacks "P" because the
    // controller being presented is the navigation controller around it, not the menu itself.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"MenuScreen.viewDidLoad", "MenuScreen.willAppear+"}));
    advance(0.5);
    EXPECT_TRUE(presented);
    EXPECT_EQ(calls.back(), "MenuScreen.didAppear");
    EXPECT_EQ(screens(), (std::vector<std::string>{R"(["HomeScreen"]["MenuScreen"])"}));
    EXPECT_EQ(home->view()->window(), window.get());
    // Home asked for the presentation, but its container carries it out. Looking up the presenter
    // from the menu likewise passes through the menu's own container to `nav`.
    EXPECT_EQ(nav->presentedViewController(), menuNav.get());
    EXPECT_EQ(menu->presentingViewController(), nav.get());
    // The sheet stops short of the window's top, which leaves a strip of the presenting screen in
    // sight.
    EXPECT_LT(menuNav->view()->frame().y(), 100);
    EXPECT_GT(menuNav->view()->frame().y(), 0);

    // Presenting twice from the same screen is refused.
    home->presentViewController(std::make_shared<GameScreen>(), false);
    EXPECT_EQ(nav->presentedViewController(), menuNav.get());

    calls.clear();
    bool dismissed = false;
    // The request comes from the sheet's content and still closes the whole sheet, container
    // included.
    menu->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    EXPECT_EQ(calls, (std::vector<std::string>{"MenuScreen.willDisappear+"}));
    advance(0.5);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(calls.back(), "MenuScreen.didDisappear");
    EXPECT_EQ(screens().back(), R"(["HomeScreen"][])");
    EXPECT_EQ(menuNav->view()->superview(), nullptr);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

// The presented list runs from the lowest sheet to the topmost. Dismissing from the controller at
// the bottom of the chain removes both sheets and leaves one final screen event.
TEST_F(Navigation, PresentedOverPresentedAndDismissedTogether) {
    auto menuNav = std::make_shared<NavigationController>(std::make_shared<MenuScreen>());
    auto settingsNav = std::make_shared<NavigationController>(std::make_shared<GameScreen>());
    home->presentViewController(menuNav, false);
    menuNav->topViewController()->presentViewController(settingsNav, false);
    EXPECT_EQ(screens().back(), R"(["HomeScreen"]["MenuScreen","GameScreen"])");
    nav->dismissViewControllerAnimated(false);
    EXPECT_EQ(screens().back(), R"(["HomeScreen"][])");
    EXPECT_EQ(settingsNav->view()->superview(), nullptr);
}

TEST_F(Navigation, SwipingTheSheetDownClosesIt) {
    auto menuNav = std::make_shared<NavigationController>(std::make_shared<MenuScreen>());
    home->presentViewController(menuNav, false);
    // A short pull springs back.
    down(1, 195, 400);
    for (int y = 410; y <= 460; y += 10)
        move(1, 195, y);
    // The finger rests before it lifts, so the release comes from a standstill after a pull of
    // only 60 points.
    advance(0.2);
    up(1, 195, 460);
    advance(0.5);
    EXPECT_EQ(nav->presentedViewController(), menuNav.get());
    // A long one closes.
    down(1, 195, 400);
    // Fifteen moves of 20 points, one a frame, make 300 points in a quarter of a second, or 1200
    // points per second, and the lift follows without a pause.
    for (int y = 420; y <= 700; y += 20) {
        advance(1.0 / 60);
        move(1, 195, y);
    }
    up(1, 195, 700);
    advance(0.5);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(screens().back(), R"(["HomeScreen"][])");
}

// A sheet over a sheet sets the lower one back, in sight above it, and
// brings it forward again as it is pulled away and when it has gone; on a
// phone and on a tablet, whose sheets float in the middle.
TEST_F(Navigation, ASheetOverASheetSetsTheLowerOneBackInSight) {
    for (auto idiom : {tk::UserInterfaceIdiom::Phone, tk::UserInterfaceIdiom::Pad}) {
        SCOPED_TRACE(idiom == tk::UserInterfaceIdiom::Pad ? "tablet" : "phone");
        // The size is the same in both passes, so only the idiom differs in how the sheets are
        // placed.
        tk::Application::shared().setScreen({390, 844}, 1, idiom);
        auto menuNav = std::make_shared<NavigationController>(std::make_shared<MenuScreen>());
        auto settingsNav = std::make_shared<NavigationController>(std::make_shared<GameScreen>());
        home->presentViewController(menuNav, true);
        advance(0.5);
        // The menu's frame with nothing over it is the reference for the rest of the pass.
        const tk::Rect alone = menuNav->view()->frame();
        menuNav->topViewController()->presentViewController(settingsNav, true);
        advance(0.5);

        const tk::Rect back = menuNav->view()->frame();  // after its transform
        const tk::Rect front = settingsNav->view()->frame();
        EXPECT_EQ(menuNav->view()->superview(), window.get());
        // Set back means scaled down about the same vertical axis and moved up: narrower, same
        // middle, higher top edge.
        EXPECT_LT(back.width(), alone.width());
        EXPECT_NEAR(back.midX(), alone.midX(), 0.01);
        EXPECT_LT(back.y(), alone.y());
        EXPECT_GT(front.y(), alone.y()) << "the lower sheet's top shows above the top one";
        EXPECT_EQ(front.width(), alone.width());
        EXPECT_LE(front.maxY(), 844);

        // Pulled halfway down, the lower sheet is on its way forward.
        down(1, 195, front.y() + 100);
        for (double y = front.y() + 120; y <= front.y() + 100 + front.height() / 2; y += 20) {
            advance(1.0 / 60);
            move(1, 195, y);
        }
        const tk::Rect halfway = menuNav->view()->frame();
        EXPECT_GT(halfway.width(), back.width());
        EXPECT_LT(halfway.width(), alone.width());
        up(1, 195, front.y() + 100 + front.height() / 2);
        advance(0.6);
        EXPECT_EQ(menuNav->presentedViewController(), nullptr);
        // Exact equality, so no trace of the scaling may remain after the pull has closed the
        // upper sheet.
        EXPECT_EQ(menuNav->view()->frame(), alone);

        // Gone at once with the sheet below it, nothing stays set back.
        menuNav->topViewController()->presentViewController(settingsNav, false);
        EXPECT_LT(menuNav->view()->frame().width(), alone.width());
        // Takes both sheets away in one step, without the upper one running its own return. It
        // also frees home for the next pass, since presenting from a screen that already presents
        // is refused.
        nav->dismissViewControllerAnimated(false);
        EXPECT_EQ(menuNav->view()->transform(), tk::AffineTransform::identity());
        EXPECT_EQ(settingsNav->view()->superview(), nullptr);
    }
}

// Every style that stacks over a sheet sets it back as it comes in and
// brings it forward as it goes, in step with its own animation (not with a
// jump at the first pull or at the end). A popover on a tablet leaves it
// alone: its arrow points at a control on that sheet.
TEST_F(Navigation, TheSheetBelowRecedesAndComesBackInStepWithEveryStackingStyle) {
    // One way of stacking something over a sheet. `recedes` says whether the sheet below is
    // expected to shrink while it is there.
    struct Case {
        const char* name;
        tk::UserInterfaceIdiom idiom;
        tk::ModalPresentationStyle style;
        tk::ModalTransitionStyle transition;
        bool recedes;
    };
    using Style = tk::ModalPresentationStyle;
    using Transition = tk::ModalTransitionStyle;
    const auto phone = tk::UserInterfaceIdiom::Phone, tablet = tk::UserInterfaceIdiom::Pad;
    for (const Case& c : {
             Case{"sheet sliding up", phone, Style::Automatic, Transition::CoverVertical, true},
             Case{"sheet fading in", phone, Style::PageSheet, Transition::CrossDissolve, true},
             Case{"sheet fading in, tablet", tablet, Style::Automatic, Transition::CrossDissolve,
                  true},
             Case{"popover adapted to a sheet", phone, Style::Popover, Transition::CoverVertical,
                  true},
             Case{"popover", tablet, Style::Popover, Transition::CoverVertical, false},
         }) {
        SCOPED_TRACE(c.name);
        tk::Application::shared().setScreen({390, 844}, 1, c.idiom);
        auto menuNav = std::make_shared<NavigationController>(std::make_shared<MenuScreen>());
        home->presentViewController(menuNav, false);
        auto source = std::make_shared<tk::View>(tk::Rect(20, 40, 100, 44));
        menuNav->topViewController()->view()->addSubview(source);
        auto top = std::make_shared<GameScreen>();
        top->modalPresentationStyle = c.style;
        top->modalTransitionStyle = c.transition;
        top->popoverSourceView = source;

        // The lower sheet's scale as shown.
        auto shownScale = [&] {
            // Reads the value on screen during an animation, not the one it is heading for. `a` is
            // the matrix's horizontal scale, so 1 means not set back.
            auto value = menuNav->view()->layer().presentationValue(tk::LayerProperty::Transform);
            return std::get<tk::AffineTransform>(value).a;
        };
        menuNav->topViewController()->presentViewController(top, true);
        advance(0.1);
        // Sampled 0.1 s into the animation. If the sheet came to rest at 0.9, a value such as 0.95
        // would pass, while 1 would mean it hadn't started and 0.9 that it had jumped.
        const double comingIn = shownScale();
        advance(0.5);
        const double presented = shownScale();
        auto dim = tk::PresentationController::dimmingView(*top);
        // Read before the dismissal, while the presentation still stands. The view may be null,
        // and the value counts only in the receding cases.
        const double dimmed = dim && c.recedes ? dim->alpha() : 0;
        top->dismissViewControllerAnimated(true);
        advance(0.1);
        const double goingOut = shownScale();
        advance(0.5);
        // Stops here if the dismissal hasn't finished, since the scale compared next would then
        // still be moving.
        ASSERT_EQ(menuNav->presentedViewController(), nullptr);
        EXPECT_EQ(shownScale(), 1);
        if (c.recedes) {
            EXPECT_LT(comingIn, 1);
            EXPECT_GT(comingIn, presented);
            EXPECT_LT(presented, 1);
            EXPECT_GT(goingOut, presented);
            EXPECT_LT(goingOut, 1);
            EXPECT_GT(dimmed, 0) << "the dimming between the sheets comes in with it";
        } else {
            for (double scale : {comingIn, presented, goingOut})
                EXPECT_EQ(scale, 1);
        }
        // Removes the menu as well, so the next case can present from home again.
        nav->dismissViewControllerAnimated(false);
    }
}

// A window that changes size (a desktop window resized) takes its sheets
// along: they rest, stack and recede as if presented at the new size, and
// come forward to that place.
TEST_F(Navigation, StackedSheetsFollowTheWindowWhenItChangesSize) {
    auto menuNav = std::make_shared<NavigationController>(std::make_shared<MenuScreen>());
    auto settingsNav = std::make_shared<NavigationController>(std::make_shared<GameScreen>());
    auto presentBoth = [&] {
        home->presentViewController(menuNav, false);
        menuNav->topViewController()->presentViewController(settingsNav, false);
    };
    const tk::Size tablet{820, 1180};
    tk::Application::shared().setScreen(tablet, 1, tk::UserInterfaceIdiom::Pad);
    home->presentViewController(menuNav, false);
    // Records three reference frames by presenting directly at tablet size: the menu alone, the
    // menu set back, and the sheet in front.
    const tk::Rect alone = menuNav->view()->frame();
    menuNav->topViewController()->presentViewController(settingsNav, false);
    const tk::Rect back = menuNav->view()->frame(), front = settingsNav->view()->frame();
    nav->dismissViewControllerAnimated(false);

    tk::Application::shared().setScreen({390, 844}, 1, tk::UserInterfaceIdiom::Phone);
    // Both sheets are now laid out for the phone, so after the resize they can match the tablet
    // frames only by being placed anew.
    presentBoth();
    tk::Application::shared().setScreen(tablet, 1, tk::UserInterfaceIdiom::Pad);
    advance(0.1);
    EXPECT_EQ(menuNav->view()->frame(), back);
    EXPECT_EQ(settingsNav->view()->frame(), front);
    EXPECT_EQ(tk::PresentationController::dimmingView(*settingsNav)->frame(), window->bounds());
    settingsNav->dismissViewControllerAnimated(true);
    advance(0.5);
    // The lower sheet returns to its resting place in the resized window, not to the one it had
    // when it was presented.
    EXPECT_EQ(menuNav->view()->frame(), alone);

    // A popover keeps pointing at its source where the sheet under it now
    // puts it.
    auto source = std::make_shared<tk::View>(tk::Rect(400, 300, 100, 44));
    menuNav->topViewController()->view()->addSubview(source);
    auto popover = std::make_shared<GameScreen>();
    popover->modalPresentationStyle = tk::ModalPresentationStyle::Popover;
    popover->popoverSourceView = source;
    // Gives the popover's frame when freshly presented at a size, then dismisses it so that the
    // same controller can be presented again.
    auto bubbleAt = [&](tk::Size size) {
        tk::Application::shared().setScreen(size, 1, tk::UserInterfaceIdiom::Pad);
        menuNav->topViewController()->presentViewController(popover, false);
        const tk::Rect bubble = tk::PresentationController::popoverChrome(*popover)->frame();
        popover->dismissViewControllerAnimated(false);
        return bubble;
    };
    const tk::Rect wide = bubbleAt({1366, 1024});
    // If both sizes put the bubble in the same place, a popover that ignored the resize would pass
    // the check below. This call comes second so that the window is left at tablet size for the
    // next presentation.
    ASSERT_NE(bubbleAt(tablet), wide);
    menuNav->topViewController()->presentViewController(popover, false);
    tk::Application::shared().setScreen({1366, 1024}, 1, tk::UserInterfaceIdiom::Pad);
    EXPECT_EQ(tk::PresentationController::popoverChrome(*popover)->frame(), wide);
    nav->dismissViewControllerAnimated(false);
}

TEST_F(Navigation, FullScreenPresentationMakesThePresenterDisappear) {
    auto game = std::make_shared<GameScreen>();
    game->modalPresentationStyle = tk::ModalPresentationStyle::FullScreen;
    home->presentViewController(game, true);
    advance(0.5);
    // Unlike a sheet, a full-screen presentation covers the presenter, so home gets both
    // disappearance calls. "P" appears here because the game itself is presented, without a
    // container.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"GameScreen.viewDidLoad", "HomeScreen.willDisappear+",
                                        "GameScreen.willAppear+P", "HomeScreen.didDisappear",
                                        "GameScreen.didAppear"}));
    EXPECT_EQ(nav->view()->superview(), nullptr);
    calls.clear();
    game->dismissViewControllerAnimated(false);
    // Without animation all four calls arrive inside the dismissal, with no clock advance, and the
    // presenter's view is already back in the window.
    EXPECT_EQ(calls, (std::vector<std::string>{"GameScreen.willDisappearD", "HomeScreen.willAppear",
                                               "GameScreen.didDisappear", "HomeScreen.didAppear"}));
    EXPECT_EQ(nav->view()->superview(), window.get());
}

TEST_F(Navigation, OpenURLReportsAndCompletesLater) {
    // Empty until the completion runs, so "not called yet" can be told apart from "called with
    // false".
    std::optional<bool> opened;
    tk::Application::shared().openURL("https://example.org/x", [&](bool ok) { opened = ok; });
    EXPECT_FALSE(opened);
    ASSERT_EQ(eventsOfType("open-url").size(), 1u);
    EXPECT_EQ(eventsOfType("open-url")[0]["url"], "https://example.org/x");
    // The event is recorded at once, but the completion waits in the main run loop until due work
    // is run.
    tk::RunLoop::main().runDue();
    EXPECT_EQ(opened, true);
}

namespace {
// Null when the slot is empty or holds a view that isn't a bar button. The pointer doesn't own the
// button, so the tests fetch it anew after changing titles or colours.
tk::BarButtonView* barButton(const std::shared_ptr<tk::View>& view) {
    return dynamic_cast<tk::BarButtonView*>(view.get());
}
}  // namespace

TEST_F(Navigation, APushedScreenGetsABackItemTitledAfterTheScreenBelowThatPops) {
    nav->setNavigationBarHidden(false);
    tk::NavigationBar& bar = nav->navigationBar();
    EXPECT_FALSE(bar.leftItemView());

    nav->pushViewController(std::make_shared<PickerScreen>(), false);
    auto* back = barButton(bar.leftItemView());
    ASSERT_TRUE(back && back->isBackItem());
    // Home has no title yet, so the generic text stands in for it.
    EXPECT_EQ(back->displayedText(), "Back");
    // Retitling the screen below retitles the back item at once.
    home->setTitle("Home");
    EXPECT_EQ(barButton(bar.leftItemView())->displayedText(), "Home");
    bar.setTintColor(tk::Color::white());
    EXPECT_EQ(barButton(bar.leftItemView())->titleColor(), tk::Color::white());

    advance(0.1);
    // A null target view means window coordinates, which is what `tap` takes.
    tk::Point c =
        bar.leftItemView()->convertPointToView(bar.leftItemView()->bounds().center(), nullptr);
    tap(c.x, c.y);
    advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // Only the root is left, and with nothing below it there is nothing to go back to.
    EXPECT_FALSE(bar.leftItemView());
}

TEST_F(Navigation, ALeftItemOrHidingTakesThePlaceOfTheBackItem) {
    nav->setNavigationBarHidden(false);
    tk::NavigationBar& bar = nav->navigationBar();
    auto hiding = std::make_shared<PickerScreen>();
    // Hiding the back button leaves the left side empty even though there is a screen below to
    // return to.
    hiding->navigationItem().hidesBackButton = true;
    nav->pushViewController(hiding, false);
    EXPECT_FALSE(bar.leftItemView());
    EXPECT_FALSE(bar.backItem());

    int closes = 0;
    // 60 points high on purpose, more than a bar row, so that the height limit shows in the frame
    // checked below.
    auto custom = std::make_shared<tk::View>(tk::Rect(0, 0, 30, 60));
    auto game = std::make_shared<GameScreen>();
    game->navigationItem().leftBarButtonItem =
        tk::BarButtonItem::withTitle("Close", [&] { ++closes; });
    game->navigationItem().rightBarButtonItem = tk::BarButtonItem::withCustomView(custom);
    nav->pushViewController(game, false);
    ASSERT_TRUE(barButton(bar.leftItemView()));
    EXPECT_FALSE(barButton(bar.leftItemView())->isBackItem());
    EXPECT_FALSE(bar.backItem());
    // A custom view sits in the bar as it is, at most a bar row high, centred in the row.
    EXPECT_EQ(bar.rightItemView(), custom);
    window->layoutIfNeeded();
    // The left edge is 390 - 16 - 30 = 344, which leaves 16 points to the window's right edge. The
    // width stays 30, and the height is cut from 60 to 44.
    EXPECT_EQ(custom->frame(), tk::Rect(390 - 16 - 30, 47, 30, 44));

    // Popping back to the hiding screen takes the custom view out of the bar.
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(custom->superview(), nullptr);
    EXPECT_EQ(closes, 0);
}
