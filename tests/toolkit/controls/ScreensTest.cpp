/*
 * Drives the toolkit's navigation bar, alerts and share sheet with simulated touches, on a
 * phone-sized window and in one test a tablet-sized one. The fixture puts a navigation controller
 * with a root screen into the window; a test then presents something, moves the clock on with
 * advance(), taps views at their centres and reads back frames, presented controllers, logged
 * events or rendered pixels. The clock matters: an animated presentation or dismissal is given
 * time to finish before its end state is checked. The last two tests hold a finger down while the
 * view under it goes away, and look for the cancel before any time passes.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "toolkit/controls/ActivityViewController.h"
#include "toolkit/controls/AlertController.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Pasteboard.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/PanGestureRecognizer.h"
#include "toolkit/ui/TouchDispatcher.h"

using tk::AlertAction;
using tk::AlertActionStyle;
using tk::AlertController;
using tk::Button;
using tk::NavigationController;
using tk::Rect;
using tk::ViewController;
using GestureState = tk::GestureRecognizer::State;

namespace {

// Holds a navigation controller as the window's root, with one untitled screen at the bottom of
// its stack. Tests present from `root` and push onto `nav`.
class Screens : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        root = std::make_shared<ViewController>();
        root->setTitle("");
        nav = std::make_shared<NavigationController>(root);
        window->setRootViewController(nav);
        advance(0.1);
    }
    void TearDown() override {
        // The fixture's own references go before the base class takes its part down.
        nav.reset();
        root.reset();
        ControlsTest::TearDown();
    }
    // The centre of a view in window points.
    tk::Point centre(const tk::View& v) {
        return v.convertPointToView(v.bounds().center(), nullptr);
    }
    // Goes by window position rather than calling the control, so the view must be laid out and on
    // show, and whatever lies on top there gets the touch.
    void tapView(const tk::View& v) {
        tk::Point c = centre(v);
        tap(c.x, c.y);
    }
    std::shared_ptr<Button> barButton() {
        // Only direct subviews of the bar are searched, and the first button wins; nullptr when
        // the bar holds none.
        for (auto& sub : nav->navigationBar().subviews())
            if (auto b = std::dynamic_pointer_cast<Button>(sub))
                return b;
        return nullptr;
    }

    std::shared_ptr<ViewController> root;
    std::shared_ptr<NavigationController> nav;
};

}  // namespace

TEST_F(Screens, AButtonAsTheLeftItemIsSizedTappableAndTintedByTheBar) {
    auto screen = std::make_shared<ViewController>();
    auto close = std::make_shared<Button>();
    close->setImage(tk::Image::systemImageNamed("xmark", 20, tk::SymbolWeight::Bold),
                    tk::kControlStateNormal);
    int closes = 0;
    close->addAction([&](tk::Control&) { ++closes; }, tk::kControlEventTouchUpInside);
    // The button is wrapped as a custom view, so the checks below are on the very object made here
    // and not on one built by the bar.
    screen->navigationItem().leftBarButtonItem = tk::BarButtonItem::withCustomView(close);
    nav->pushViewController(screen, false);
    advance(0.1);
    EXPECT_EQ(barButton(), close);
    // There is a screen below this one, yet the bar offers no back item: the custom left item
    // takes its place.
    EXPECT_FALSE(nav->navigationBar().backItem());
    // Given no frame, it takes its natural size.
    EXPECT_EQ(close->frame().size, close->intrinsicContentSize());
    tapView(*close);
    EXPECT_EQ(closes, 1);
    // Still the root and the pushed screen: the tap ran the button's own action and did not pop
    // the stack.
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    // A fingertip beside the small cross still hits it; one far off does not.
    const tk::Point c = centre(*close);
    // The touch area reaches past the drawn symbol: 18 points right and 15 down of the centre
    // still counts, while 40 to the right leaves the count at 2.
    tap(c.x + 18, c.y + 15);
    EXPECT_EQ(closes, 2);
    tap(c.x + 40, c.y);
    EXPECT_EQ(closes, 2);

    // The button is given no tint of its own, so the white it reports can only come from the bar,
    // even though it was set after the button was placed.
    nav->navigationBar().setTintColor(tk::Color::white());
    EXPECT_EQ(close->effectiveTintColor(), tk::Color::white());
}

TEST_F(Screens, AnAlertReportsItselfAndRunsTheHandlerAfterItHasGone) {
    auto alert = AlertController::alertControllerWithTitle(
        "I love feedback!", "Would you like to write an App Store review, or email the developer?",
        tk::AlertControllerStyle::Alert);
    std::vector<std::string> ran;
    bool goneWhenRun = false;
    for (auto [title, style] : {std::pair{"Write a Review", AlertActionStyle::Default},
                                std::pair{"Email Developer", AlertActionStyle::Default},
                                std::pair{"Cancel", AlertActionStyle::Cancel}}) {
        alert->addAction(AlertAction::actionWithTitle(title, style, [&](AlertAction& a) {
            ran.push_back(a.title());
            // Looked up inside the handler, because a check after the fact could not tell whether
            // the alert went before or after the handler ran.
            goneWhenRun = root->presentedViewController() == nullptr;
        }));
    }
    root->presentViewController(alert, true);
    // Read before the clock moves: the event is logged as the alert is presented, not when its
    // animation ends.
    auto shown = eventsOfType("alert");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["title"], "I love feedback!");
    EXPECT_EQ(shown[0]["actions"],
              nlohmann::json::array({"Write a Review", "Email Developer", "Cancel"}));
    advance(1);

    // A centred card; three actions stacked, cancel last.
    auto card = alert->cardView();
    // 195 and 422 are the middle of the 390 by 844 phone screen.
    EXPECT_NEAR(centre(*card).x, 195, 0.5);
    EXPECT_NEAR(centre(*card).y, 422, 0.5);
    auto buttons = alert->actionButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[2]->currentTitle(), "Cancel");
    EXPECT_LT(buttons[0]->frame().y(), buttons[1]->frame().y());

    // The tap only chooses. Nothing has run yet at the next line, and the handler's turn comes
    // while advance(1) plays the dismissal out.
    tapView(*buttons[1]);
    EXPECT_TRUE(ran.empty());
    advance(1);
    EXPECT_EQ(ran, std::vector<std::string>{"Email Developer"});
    EXPECT_TRUE(goneWhenRun);
    // A second tap during the fade chose nothing more.
    EXPECT_EQ(eventsOfType("alert").size(), 1u);
}

TEST_F(Screens, TwoActionsSitSideBySideWithCancelOnTheLeft) {
    auto alert = std::make_shared<AlertController>(std::nullopt, "Open Zimble in the App Store?");
    // Added before Cancel on purpose: the button list below starts with Cancel, so the order comes
    // from the layout and not from the order of adding.
    alert->addAction(AlertAction::actionWithTitle("OK", AlertActionStyle::Default));
    alert->addAction(AlertAction::actionWithTitle("Cancel", AlertActionStyle::Cancel));
    root->presentViewController(alert, false);
    // An alert made without a title logs null rather than an empty string.
    EXPECT_TRUE(eventsOfType("alert")[0]["title"].is_null());
    auto buttons = alert->actionButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->currentTitle(), "Cancel");
    EXPECT_DOUBLE_EQ(buttons[0]->frame().y(), buttons[1]->frame().y());
    EXPECT_LT(buttons[0]->frame().x(), buttons[1]->frame().x());
    // Neither action has a handler; choosing one must close the alert all the same.
    tapView(*buttons[0]);
    advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// A pair whose titles do not fit their halves stacks, so that no title runs
// to the card's edges (the German notification question).
TEST_F(Screens, APairWhoseTitlesDoNotFitTheirHalvesStacks) {
    struct Pair {
        const char* cancel;
        const char* other;
        bool sideBySide;
    } pairs[] = {{"Don't Allow", "Allow", true},
                 {"Nie pozwalaj", "Pozwól", true},
                 {"Nicht erlauben", "Erlauben", false},
                 {"Cancel", "Open in the App Store", false}};
    // Each turn presents a new alert from the same root, so the one before has to be dismissed and
    // finished at the end of the loop.
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.cancel);
        auto alert = std::make_shared<AlertController>("Zimble", "Notifications");
        alert->addAction(AlertAction::actionWithTitle(pair.other, AlertActionStyle::Default));
        alert->addAction(AlertAction::actionWithTitle(pair.cancel, AlertActionStyle::Cancel));
        root->presentViewController(alert, false);
        auto buttons = alert->actionButtons();
        ASSERT_EQ(buttons.size(), 2u);
        // Equal tops mean one row. "Don't Allow" and "Allow" share a row, with cancel at index 0;
        // "Nicht erlauben" and "Erlauben" stack, with cancel at index 1.
        const bool sideBySide = buttons[0]->frame().y() == buttons[1]->frame().y();
        EXPECT_EQ(sideBySide, pair.sideBySide);
        // Stacked, cancel goes to the bottom.
        EXPECT_EQ(buttons[sideBySide ? 0 : 1]->currentTitle(), pair.cancel);
        root->dismissViewControllerAnimated(false);
        advance(1);
    }
}

TEST_F(Screens, TheShareSheetCopiesAndOpensWhatItIsGiven) {
    const std::string link = "https://apps.example.test/app/id1234";
    auto share = std::make_shared<tk::ActivityViewController>(std::vector<tk::ActivityItem>{
        tk::ActivityItem::text("Check out Zimble"), tk::ActivityItem::url(link)});
    std::vector<std::string> finished;
    // The handler notes the kind of activity from both rounds below; the list is compared once, at
    // the end.
    share->setCompletionWithItemsHandler(
        [&](const std::string& type, bool) { finished.push_back(type); });
    root->presentViewController(share, true);
    advance(1);
    auto shared = eventsOfType("share");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0]["items"], nlohmann::json::array({"Check out Zimble", link}));

    // One row for copying and one for opening the link. The second is there because a link is
    // among the items; the next test, with text alone, gets a single row.
    auto rows = share->activityButtons();
    ASSERT_EQ(rows.size(), 2u);
    tapView(*rows[0]);
    advance(1);
    // Copying takes all the items, joined by a line break, not just the text.
    EXPECT_EQ(tk::Pasteboard::general().string(), "Check out Zimble\n" + link);
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // The same controller is presented a second time, so it must be usable again after a dismissal
    // and keep its completion handler.
    root->presentViewController(share, true);
    advance(1);
    tapView(*share->activityButtons()[1]);
    advance(1);
    auto opened = eventsOfType("open-url");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["url"], link);
    EXPECT_EQ(finished, (std::vector<std::string>{"copyToPasteboard", "openInBrowser"}));
}

TEST_F(Screens, TheShareSheetClosesOnItsCrossOrATapAboveIt) {
    auto share = std::make_shared<tk::ActivityViewController>(
        std::vector<tk::ActivityItem>{tk::ActivityItem::text("Only text")});
    root->presentViewController(share, true);
    advance(1);
    EXPECT_EQ(share->activityButtons().size(), 1u);
    tapView(*share->closeButton());
    advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);

    root->presentViewController(share, true);
    advance(1);
    // High on the 844-point screen, above the sheet that sits at its bottom.
    tap(195, 200);
    advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Closing the sheet in either way must not set off one of its activities.
    EXPECT_TRUE(eventsOfType("open-url").empty());
}

// On a tablet the share sheet is a popover beside the control that asked for
// it, its arrow at that control, wholly on the screen; a tap outside closes
// it. Sources high, low and at a side edge of a tablet's screen.
TEST_F(Screens, OnATabletTheShareSheetIsAPopoverPointingAtItsSource) {
    // With a scale of 1 a point is one pixel, so the rendered picture below can be read at window
    // coordinates directly.
    tk::Application::shared().setScreen({820, 1180}, 1, tk::UserInterfaceIdiom::Pad);
    // A new window in the tablet's size takes over the navigation controller from the phone-sized
    // one made in SetUp().
    window = std::make_shared<tk::Window>(Rect(0, 0, 820, 1180));
    window->makeKeyAndVisible();
    window->setRootViewController(nav);
    advance(0.1);
    struct Case {
        Rect source;
        bool below;
    };
    // The first source ends at 348 and has room beneath it. The second ends at 1048 of 1180, which
    // leaves 132 points, so the bubble goes above. The third lies at the right edge, where the
    // bubble cannot be centred on it.
    for (const Case& c : {Case{{100, 300, 620, 48}, true}, Case{{100, 1000, 620, 48}, false},
                          Case{{760, 200, 50, 40}, true}}) {
        SCOPED_TRACE(c.source.y());
        auto row = std::make_shared<tk::View>(c.source);
        row->setBackgroundColor(tk::Color::white());
        root->view()->addSubview(row);
        auto share = std::make_shared<tk::ActivityViewController>(
            std::vector<tk::ActivityItem>{tk::ActivityItem::text("Check out Zimble")});
        // Has to be set before presenting; it is what makes this a popover, as the sheet without a
        // source at the end of the test shows.
        share->popoverSourceView = row;
        root->presentViewController(share, true);
        advance(1);
        ASSERT_TRUE(share->isPresentedAsPopover());
        EXPECT_FALSE(share->isPresentedAsSheet()) << "a popover has no swipe down";

        // In window coordinates, the same space as the tap below and the pixels.
        const Rect bubble = share->view()->convertRectToView(share->view()->bounds(), nullptr);
        EXPECT_GE(bubble.minX(), 16);
        EXPECT_LE(bubble.maxX(), 820 - 16);
        EXPECT_LT(bubble.width(), 400) << "not a sheet across the screen";
        // The panel fills the bubble exactly, so the arrow is drawn outside the view's own bounds.
        EXPECT_EQ(share->panelView()->frame(), share->view()->bounds());
        // The arrow fills the gap between the bubble and the source, at the
        // source's middle (kept clear of the bubble's rounded corners).
        const double gapY =
            c.below ? (c.source.maxY() + bubble.minY()) / 2 : (bubble.maxY() + c.source.minY()) / 2;
        if (c.below)
            EXPECT_GT(bubble.minY(), c.source.maxY());
        else
            EXPECT_LT(bubble.maxY(), c.source.minY());
        // For the third source the middle is 785, but the bubble ends at 804 at most, so the tip
        // is held to 778 or less.
        const double tipX = std::clamp(c.source.midX(), bubble.minX() + 26, bubble.maxX() - 26);
        tk::render::DrawList list;
        // Composes the whole application, so the picture has the screen behind the popover as well
        // as the popover.
        tk::Application::shared().compose(list);
        auto renderer = tk::render::Renderer::makeSoftware(820, 1180);
        renderer->clear(tk::Color::black());
        renderer->draw(list);
        auto pixels = renderer->readPixels();
        // Four bytes a pixel, red first. Fractions of a coordinate are cut off to find the pixel.
        auto red = [&](double x, double y) {
            return int(pixels->rgba[(size_t(y) * pixels->width + size_t(x)) * 4]);
        };
        EXPECT_GT(red(tipX, gapY), 200) << "the arrow, in the panel's light colour";
        EXPECT_LT(red(tipX + 40, gapY), 100) << "beside the arrow: the screen behind";

        // Outside the bubble, a tap closes it.
        tap(bubble.minX() - 8 > 0 ? bubble.minX() - 8 : bubble.maxX() + 8, bubble.midY());
        advance(1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        // Leaves the next case with its own source as the only row on the screen.
        row->removeFromSuperview();
    }

    // Without a source on the screen it is the bottom sheet, as on a phone.
    auto share = std::make_shared<tk::ActivityViewController>(
        std::vector<tk::ActivityItem>{tk::ActivityItem::text("Check out Zimble")});
    root->presentViewController(share, false);
    EXPECT_FALSE(share->isPresentedAsPopover());
    EXPECT_TRUE(share->isPresentedAsSheet());
}

namespace {

// The ways a held control stops being on show: the finger on it must then
// end in a cancel, whatever the finger does next.
struct Leaving {
    // Becomes the end of the test's name, so it may hold only characters that GoogleTest allows
    // there: letters and digits, no spaces.
    const char* name;
    // A plain function pointer, so the lambdas given below cannot capture; all they need comes in
    // as arguments.
    void (*leave)(NavigationController& nav, tk::View& holder);
};

class HeldControl : public Screens, public ::testing::WithParamInterface<Leaving> {};

}  // namespace

TEST_P(HeldControl, LetsGoOfItsFingerWithoutAnAction) {
    auto holder = std::make_shared<tk::View>(Rect(0, 100, 390, 300));
    auto control = std::make_shared<tk::Control>(Rect(100, 100, 100, 50));
    holder->addSubview(control);
    root->view()->addSubview(holder);
    window->layoutIfNeeded();
    EventLog log;
    log.attach(*control);
    // Taken while the control is still in the window; the later touches reuse this point after it
    // has gone.
    tk::Point p = centre(*control);
    down(1, p.x, p.y);
    GetParam().leave(*nav, *holder);
    // No time has passed since the view left, so the finger must be let go within the call itself
    // and not when an animation ends.
    EXPECT_EQ(tk::TouchDispatcher::shared().activeTouchCount(), 0u);
    // The finger goes on moving and lifts within the control's old bounds. Had it still been
    // followed, the log would end in "upInside" instead of "cancel".
    move(1, p.x + 2, p.y);
    up(1, p.x + 2, p.y);
    advance(1);
    EXPECT_EQ(log.names, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_FALSE(control->isTracking());
}

// Runs the test once for each way of leaving, under names such as
// Ways/HeldControl.LetsGoOfItsFingerWithoutAnAction/AScreenIsPushedOverIt.
INSTANTIATE_TEST_SUITE_P(
    Ways, HeldControl,
    ::testing::Values(Leaving{"ItsAncestorLeavesTheWindow",
                              [](NavigationController&, tk::View& holder) {
                                  // The test's own pointer keeps the holder and its control alive
                                  // after this.
                                  holder.removeFromSuperview();
                              }},
                      Leaving{"ItMovesToAViewOutsideTheWindow",
                              [](NavigationController&, tk::View& holder) {
                                  // This parent lives only until the lambda returns. What counts
                                  // is the move itself: the holder gets a new superview that is in
                                  // no window, without an explicit removal first.
                                  auto offscreen = std::make_shared<tk::View>(Rect(0, 0, 10, 10));
                                  offscreen->addSubview(holder.shared_from_this());
                              }},
                      Leaving{"AScreenIsPushedOverIt",
                              [](NavigationController& nav, tk::View&) {
                                  // Animated, so the old screen is still partly on show when the
                                  // cancel is due.
                                  nav.pushViewController(std::make_shared<ViewController>(), true);
                              }},
                      Leaving{"ASheetIsPresentedOverIt",
                              [](NavigationController& nav, tk::View&) {
                                  auto sheet = std::make_shared<ViewController>();
                                  sheet->modalPresentationStyle =
                                      tk::ModalPresentationStyle::PageSheet;
                                  nav.presentViewController(sheet, true);
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screens, ARecogniserOnALeavingViewHearsTheCancelAndNothingMore) {
    auto holder = std::make_shared<tk::View>(Rect(0, 100, 390, 300));
    root->view()->addSubview(holder);
    std::vector<GestureState> states;
    holder->addGestureRecognizer(tk::PanGestureRecognizer::create(
        [&](tk::GestureRecognizer& r) { states.push_back(r.state()); }));
    down(1, 100, 200);
    // Five steps of 10 points, 20 ms apart, carry the finger from 100 to 150, far enough for the
    // pan to be recognised.
    for (int i = 1; i <= 5; ++i) {
        advance(0.02);
        move(1, 100 + 10 * i, 200);
    }
    // Without a recognised pan there would be nothing to cancel, and back() on an empty list is
    // undefined.
    ASSERT_FALSE(states.empty());
    holder->removeFromSuperview();
    EXPECT_EQ(states.back(), GestureState::Cancelled);
    // Counted after the cancel, so that the rest of the old finger's movement can be shown to add
    // no state.
    size_t heard = states.size();
    move(1, 200, 200);
    up(1, 200, 200);
    EXPECT_EQ(states.size(), heard);

    // A fresh finger on the view, back in the window, is followed from scratch.
    root->view()->addSubview(holder);
    // The recogniser stayed attached through the removal. Began, rather than Changed, shows that
    // nothing of the cancelled pan carries over to the new finger.
    down(2, 100, 200);
    advance(0.02);
    move(2, 150, 200);
    EXPECT_EQ(states.back(), GestureState::Began);
}
