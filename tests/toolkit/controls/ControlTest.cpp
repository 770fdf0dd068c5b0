/*
 * Checks how a Control follows a finger and which events it sends, along with its targets, actions
 * and inherited tint. Most touch tests place a control at (100, 100) with a size of 100 by 50,
 * attach an EventLog, play touches in window coordinates and compare the logged names in order.
 * The log's actions hold its address, so it must be attached before the touches and stay in place
 * while they run.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "toolkit/controls/Button.h"
#include "toolkit/ui/TapGestureRecognizer.h"

using tk::Control;
using tk::Point;
using tk::Rect;

namespace {

// One case of the parameterised test: where the finger ends, the events expected in order, and
// whether the control is still highlighted just before the lift.
struct Path {
    const char* name;
    Point end;
    std::vector<std::string> events;
    bool highlightedBeforeLift;
};

class ControlTracking : public ControlsTest, public ::testing::WithParamInterface<Path> {};

}  // namespace

// The control sits at (100, 100, 100, 50); the finger lands in its middle.
TEST_P(ControlTracking, ReportsWhereTheFingerEnds) {
    auto control = place(std::make_shared<Control>(Rect(100, 100, 100, 50)));
    EventLog log;
    log.attach(*control);
    // The lift is left to the up() below, so that the highlight can be read while the finger is
    // still down.
    drag({150, 125}, GetParam().end, 0.2, false);
    EXPECT_EQ(control->isHighlighted(), GetParam().highlightedBeforeLift);
    up(1, GetParam().end.x, GetParam().end.y);
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_FALSE(control->isTracking());
    EXPECT_EQ(log.names, GetParam().events);
}

// The control's bottom edge is at y = 150, so the finger ends 60 points below it at 210, which
// still counts as inside, and 150 points below it at 300, which does not. The last argument names
// each test after its path, so those names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Paths, ControlTracking,
    ::testing::Values(Path{"StaysInside", {160, 130}, {"down", "upInside"}, true},
                      // Within the slop a finger still counts as inside.
                      Path{"StraysWithinSlop", {150, 210}, {"down", "upInside"}, true},
                      Path{"LeavesBeyondSlop", {150, 300}, {"down", "exit", "upOutside"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlsTest, AFingerThatLeavesAndReturnsIsInsideAgain) {
    auto control = place(std::make_shared<Control>(Rect(100, 100, 100, 50)));
    EventLog log;
    log.attach(*control);
    down(1, 150, 125);
    move(1, 150, 400);
    EXPECT_FALSE(control->isHighlighted());
    move(1, 150, 130);
    EXPECT_TRUE(control->isHighlighted());
    up(1, 150, 130);
    EXPECT_EQ(log.names, (std::vector<std::string>{"down", "exit", "enter", "upInside"}));
}

TEST_F(ControlsTest, AGestureThatTakesTheTouchCancelsTracking) {
    auto control = place(std::make_shared<Control>(Rect(100, 100, 100, 50)));
    int taps = 0;
    control->addGestureRecognizer(tk::TapGestureRecognizer::create([&](auto&) { ++taps; }));
    EventLog log;
    log.attach(*control);
    tap(150, 125);
    EXPECT_EQ(taps, 1);
    // The control hears the touch go down before the recognizer claims it, so "cancel" takes the
    // place of "upInside".
    EXPECT_EQ(log.names, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_FALSE(control->isHighlighted());
}

TEST_F(ControlsTest, DisabledControlsIgnoreFingers) {
    auto control = place(std::make_shared<Control>(Rect(100, 100, 100, 50)));
    control->setEnabled(false);
    EventLog log;
    log.attach(*control);
    tap(150, 125);
    EXPECT_TRUE(log.names.empty());
    EXPECT_EQ(control->state(), tk::kControlStateDisabled);
}

namespace {
struct Target {
    int hits = 0;
    void hit() { ++hits; }
};
}  // namespace

TEST_F(ControlsTest, TargetsAreNotOwnedAndCanBeRemoved) {
    auto control = place(std::make_shared<Control>(Rect(100, 100, 100, 50)));
    auto kept = std::make_shared<Target>();
    auto dropped = std::make_shared<Target>();
    control->addTarget(kept, &Target::hit, tk::kControlEventTouchUpInside);
    control->addTarget(dropped, &Target::hit, tk::kControlEventTouchUpInside);
    std::weak_ptr<Target> gone = dropped;
    dropped.reset();
    // Registration must not keep a target alive. The tap that follows also shows that an expired
    // target does not stop the remaining one from being called.
    EXPECT_TRUE(gone.expired());
    tap(150, 125);
    EXPECT_EQ(kept->hits, 1);

    control->removeTarget(kept.get(), tk::kControlEventTouchUpInside);
    tap(150, 125);
    EXPECT_EQ(kept->hits, 1);
    // The dropped target was not removed by hand, so zero here also means that an expired target
    // no longer counts.
    EXPECT_EQ(control->allControlEvents(), 0u);
}

TEST_F(ControlsTest, AnActionMayReleaseItsControl) {
    auto control = std::make_shared<Control>(Rect(100, 100, 100, 50));
    window->addSubview(control);
    std::weak_ptr<Control> weak = control;
    control->addAction([](Control& c) { c.removeFromSuperview(); }, tk::kControlEventTouchUpInside);
    // This leaves the window as the control's owner, so the removal inside the action gives up the
    // last lasting reference. The action takes the control as its parameter, as capturing the
    // shared_ptr would keep it alive.
    control.reset();
    tap(150, 125);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ControlsTest, TintIsInheritedFromTheNearestAncestorWithOne) {
    auto outer = place(std::make_shared<Control>(Rect(0, 0, 300, 300)));
    auto inner = std::make_shared<tk::Button>();
    outer->addSubview(inner);
    // With no tint set on either view, the system blue is the fallback. The later changes must
    // show without adding the button again.
    EXPECT_EQ(inner->effectiveTintColor(), tk::kSystemBlue);
    outer->setTintColor(tk::Color(1, 0, 0));
    EXPECT_EQ(inner->effectiveTintColor(), tk::Color(1, 0, 0));
    inner->setTintColor(tk::Color::white());
    EXPECT_EQ(inner->effectiveTintColor(), tk::Color::white());
}
