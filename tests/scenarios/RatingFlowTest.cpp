// The rating prompt as the app hands it its store id at launch.
#include <gtest/gtest.h>

#include "support/Scenario.h"

using zimble::testing::Scenario;

TEST(RatingFlow, TheReviewIsAskedTwoSecondsAfterTheFourthUseOnceThreeDaysHavePassed) {
    Scenario s;
    auto r = s.run(
        "wait 3\nrelaunch\nwait 3\nrelaunch\nwait 3\n"
        "advance-wall-clock 259200\nrelaunch\nwait 1.9\nget RatingPrompt.1586204937.UseCount int\n"
        "wait 0.2\n");
    EXPECT_EQ(r.lastValue("RatingPrompt.1586204937.UseCount"), 4);
    auto reviews = r.eventsOfType("review");
    ASSERT_EQ(reviews.size(), 1u);
    EXPECT_GT(reviews[0]["t"].get<double>(), 10.9);
}
