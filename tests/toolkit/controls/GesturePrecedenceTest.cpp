/*
 * Checks who wins when a touch on a control could also feed a gesture recogniser on that control
 * or on a view around it. Touches go in at window points, through the tap and drag helpers or as a
 * raw two-finger batch, and the outcome is read from counters that the callbacks raise. The
 * counters run on within a test, so later expectations build on earlier taps. Two of the tests
 * repeat the gesture on a plain view, which shows that the recogniser behind is live and that a
 * count of zero means something.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Slider.h"
#include "toolkit/controls/Switch.h"
#include "toolkit/ui/PanGestureRecognizer.h"
#include "toolkit/ui/TapGestureRecognizer.h"

using tk::Control;
using tk::Rect;
using tk::View;

namespace {

// A screen-sized view with a tap recogniser, holding a button, a switch and
// a plain view, as a game screen holds its home button.
class GesturePrecedence : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        screen = place(std::make_shared<View>(Rect(0, 0, 390, 844)));
        screen->addGestureRecognizer(
            tk::TapGestureRecognizer::create([this](auto&) { ++screenTaps; }));
        button = std::make_shared<tk::Button>();
        button->setFrame(Rect(20, 20, 60, 64));
        button->addAction([this](Control&) { ++buttonTaps; }, tk::kControlEventTouchUpInside);
        toggle = std::make_shared<tk::Switch>(Rect(200, 20, 0, 0));
        plain = std::make_shared<View>(Rect(20, 200, 100, 100));
        for (auto& v : std::vector<std::shared_ptr<View>>{button, toggle, plain})
            screen->addSubview(v);
        window->layoutIfNeeded();
    }
    void tapCentre(const View& v) {
        // Reading the bounds at the time of the tap lets the switch be hit although it was created
        // with a zero size.
        tk::Point c = v.convertPointToView(v.bounds().center(), nullptr);
        tap(c.x, c.y);
    }

    std::shared_ptr<View> screen, plain;
    std::shared_ptr<tk::Button> button;
    std::shared_ptr<tk::Switch> toggle;
    int screenTaps = 0, buttonTaps = 0;
};

}  // namespace

TEST_F(GesturePrecedence, AControlsTapBeatsTheTapOfTheViewBehindIt) {
    tapCentre(*button);
    EXPECT_EQ(buttonTaps, 1);
    tapCentre(*toggle);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(screenTaps, 0);

    tapCentre(*plain);
    EXPECT_EQ(screenTaps, 1);

    // A disabled button has no tap of its own to keep.
    button->setEnabled(false);
    tapCentre(*button);
    // The count carries over from the tap on the plain view, so one more tap reaching the screen
    // makes 2.
    EXPECT_EQ(screenTaps, 2);
    EXPECT_EQ(buttonTaps, 1);
}

TEST_F(GesturePrecedence, RecognisersOnTheControlItselfStillTakeItsTap) {
    int ownTaps = 0;
    button->addGestureRecognizer(tk::TapGestureRecognizer::create([&](auto&) { ++ownTaps; }));
    tapCentre(*button);
    EXPECT_EQ(ownTaps, 1);
    EXPECT_EQ(buttonTaps, 0);
    EXPECT_EQ(screenTaps, 0);
}

TEST_F(GesturePrecedence, AnAncestorsTwoFingerTapIsNotTheControlsGesture) {
    auto twoFinger = tk::TapGestureRecognizer::create([this](auto&) { ++screenTaps; });
    // With two touches required, this recogniser is no rival for a button's one-finger tap, so the
    // button need not shut it out.
    twoFinger->setNumberOfTouchesRequired(2);
    plain->addGestureRecognizer(twoFinger);
    auto inner = std::make_shared<tk::Button>();
    inner->setFrame(Rect(10, 10, 80, 80));
    inner->setMultipleTouchEnabled(true);
    plain->addSubview(inner);
    // The inner button covers (30, 210) to (110, 290) on the screen, so both fingers land on it
    // and not on the plain view around it.
    tk::Application::shared().handleTouches({{1, tk::TouchInput::Phase::Began, {40, 240}},
                                             {2, tk::TouchInput::Phase::Began, {60, 240}}});
    advance(0.05);
    tk::Application::shared().handleTouches({{1, tk::TouchInput::Phase::Ended, {40, 240}},
                                             {2, tk::TouchInput::Phase::Ended, {60, 240}}});
    // Both the screen's one-finger tap and the two-finger tap raise this counter, so 1 means that
    // just one of them fired.
    EXPECT_EQ(screenTaps, 1);
}

TEST_F(GesturePrecedence, ASliderKeepsItsDragFromAnAncestorsPan) {
    int pans = 0;
    screen->addGestureRecognizer(tk::PanGestureRecognizer::create([&](auto&) { ++pans; }));
    auto slider = std::make_shared<tk::Slider>(Rect(50, 400, 200, 50));
    screen->addSubview(slider);
    window->layoutIfNeeded();
    tk::Point thumb = slider->convertPointToView(slider->thumbRect().center(), nullptr);
    // The 300 points are more than the slider's 200 point width, so the value has to stop at its
    // maximum of 1.
    drag(thumb, {thumb.x + 300, thumb.y}, 0.5);
    EXPECT_DOUBLE_EQ(slider->value(), 1);
    EXPECT_EQ(pans, 0);

    // Slid, a switch stays a switch too.
    tk::Point knob = toggle->convertPointToView({8, 15}, nullptr);
    drag(knob, {knob.x + 40, knob.y}, 0.3);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(pans, 0);

    // The same kind of drag away from a control must pan, or the zeros above would prove nothing.
    tk::Point c = plain->convertPointToView(plain->bounds().center(), nullptr);
    drag(c, {c.x + 100, c.y}, 0.3);
    EXPECT_GT(pans, 0);
}
