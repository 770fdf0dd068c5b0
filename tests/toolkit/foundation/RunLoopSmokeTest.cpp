/*
 * Checks that a call delayed by 0.5 s waits at virtual time 0.4 and has run by 0.6.
 */
#include <gtest/gtest.h>

#include "toolkit/foundation/RunLoop.h"

TEST(RunLoopSmoke, AdvanceRunsDelayedCall) {
    auto& loop = tk::RunLoop::main();
    loop.useVirtualClock(0);
    auto owner = std::make_shared<int>(0);
    loop.perform(owner, 0.5, [owner] { *owner = 1; });
    loop.advance(0.4);
    EXPECT_EQ(*owner, 0);
    loop.advance(0.2);
    EXPECT_EQ(*owner, 1);
}
