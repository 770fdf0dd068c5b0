#include <gtest/gtest.h>

#include <algorithm>

#include "classic/DotDrift.h"

// A dot wider than the room (the largest size on a phone) used to flip its
// sideways speed every step, so the bottom edge was never checked and it
// drifted away downwards.
TEST(DotDrift, ADotWiderThanTheRoomStaysCentredAcrossAndBouncesUpAndDown) {
    const tk::Size room{390, 844};
    tk::Point centre{195, 300};
    tk::Point movement{6, 9};
    double lowest = centre.y, highest = centre.y;
    for (int i = 0; i < 2000; ++i) {
        centre = driftStep(centre, {400, 400}, room, movement, movement);
        EXPECT_EQ(centre.x, 195);
        lowest = std::min(lowest, centre.y);
        highest = std::max(highest, centre.y);
    }
    EXPECT_GE(lowest, 200 - 9);
    EXPECT_LE(highest, 644 + 9);
    EXPECT_LT(lowest, 220) << "it still travels the whole height";
    EXPECT_GT(highest, 620);
}

// The bounce only flipped the speed, so a step longer than the room (a
// stored speed far past the slider's, a long frame) carried the dot beyond
// the far wall the next step and on off the screen for good.
TEST(DotDrift, AStepLongerThanTheRoomStillKeepsTheDotInside) {
    const tk::Size room{390, 844};
    const tk::Size dot{120, 120};
    for (tk::Point start : {tk::Point{833, 700}, tk::Point{-1e6, 3e5}, tk::Point{0, -5000}}) {
        SCOPED_TRACE(start.x);
        tk::Point centre{200, 300};
        tk::Point movement = start;
        for (int i = 0; i < 600; ++i) {
            centre = driftStep(centre, dot, room, movement, movement);
            ASSERT_GE(centre.x, 60) << "step " << i;
            ASSERT_LE(centre.x, 330) << "step " << i;
            ASSERT_GE(centre.y, 60) << "step " << i;
            ASSERT_LE(centre.y, 784) << "step " << i;
        }
    }
}
