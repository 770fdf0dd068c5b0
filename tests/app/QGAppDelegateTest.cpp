/*
 * Checks that the app delegate answers a parental check by laying a QGParentGate over the window,
 * and that the unlock callback runs when access is granted but not when the gate is closed.
 */
#include "app/home/QGAppDelegate.h"

#include <gtest/gtest.h>

#include "Shared/QGParentGate.h"
#include "app/AppFixture.h"

namespace {

class QGAppDelegateTest : public AppTest {
  protected:
    // The last subview is the topmost one; the result is null when the window is empty or
    // something else lies on top.
    std::shared_ptr<QGParentGate> gateOnTop() const {
        const auto& views = window->subviews();
        return views.empty() ? nullptr : std::dynamic_pointer_cast<QGParentGate>(views.back());
    }
};

TEST_F(QGAppDelegateTest, TheChildLockAsksThroughTheParentalGateOverEverything) {
    QGAppDelegate delegate;
    delegate.window = window;
    int unlocks = 0;
    delegate.applicationRequestsParentalCheck(tk::Application::shared(), [&] { ++unlocks; });
    auto gate = gateOnTop();
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->frame(), window->bounds());

    gate->closeGate();
    advance(1);
    EXPECT_EQ(unlocks, 0) << "closing the gate keeps the lock";
    EXPECT_FALSE(gateOnTop());

    delegate.applicationRequestsParentalCheck(tk::Application::shared(), [&] { ++unlocks; });
    gateOnTop()->accessGranted();
    advance(1);
    // Both requests share the counter, so 1 also shows that the closed gate's callback was not run
    // late.
    EXPECT_EQ(unlocks, 1);
    EXPECT_FALSE(gateOnTop());
}

}  // namespace
