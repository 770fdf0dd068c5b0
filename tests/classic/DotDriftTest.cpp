#include <gtest/gtest.h>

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
