/*
 * Drives the rating prompt as an app would, by posting launch and foreground notifications, and
 * counts how often it asks for a review. Time is virtual: later() shifts the date and settle()
 * runs the loop past the prompt's 2 s delay. Counters and dates live in the user defaults, so each
 * test starts from its own empty data directory. The prompt itself is shared, which is why SetUp()
 * hands it a new callback each time.
 */
#include "toolkit/services/RatingPrompt.h"

#include <gtest/gtest.h>

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/TempDirectory.h"
#include "toolkit/foundation/UserDefaults.h"

namespace {

constexpr double kDay = 86400;

class RatingPromptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tk::RunLoop::main().useVirtualClock(1000);
        tk::UserDefaults::setDataDirectory(dir.path());
        prompt().setAppID("1586204937");
        // The callback captures this fixture, so it must be replaced before a later test triggers
        // a request.
        prompt().setReviewRequest([this] { ++requests; });
    }
    static tk::RatingPrompt& prompt() { return tk::RatingPrompt::shared(); }
    static void launch() {
        tk::NotificationCenter::defaultCenter().post(
            tk::kApplicationDidFinishLaunchingNotification);
    }
    static void foreground() {
        tk::NotificationCenter::defaultCenter().post(
            tk::kApplicationWillEnterForegroundNotification);
    }
    static void later(double seconds) { tk::RunLoop::main().moveWallClock(seconds); }
    static void settle() { tk::RunLoop::main().advance(3); }
    static int64_t uses() {
        return tk::UserDefaults::standard().integerForKey(prompt().keyFor("UseCount"));
    }

    TempDirectory dir;
    int requests = 0;
};

TEST_F(RatingPromptTest, AsksAfterThreeDaysAndMoreThanThreeUsesThenWaitsAWeek) {
    launch();
    foreground();
    foreground();
    // Three uses so far; the next foreground is the fourth, and the first to meet both conditions.
    later(3 * kDay);
    foreground();  // 4 uses but the request comes only 2 s after a count
    EXPECT_EQ(uses(), 4);
    // 1.9 s and then 0.2 s more bracket the 2 s delay from both sides.
    tk::RunLoop::main().advance(1.9);
    EXPECT_EQ(requests, 0);
    tk::RunLoop::main().advance(0.2);
    EXPECT_EQ(requests, 1);

    foreground();
    later(6.9 * kDay);
    launch();
    settle();
    EXPECT_EQ(requests, 1);
    // 6.9 + 0.2 = 7.1 days since the request, just over the week.
    later(0.2 * kDay);
    foreground();
    settle();
    EXPECT_EQ(requests, 2);
}

TEST_F(RatingPromptTest, NeedsBothTheDaysAndTheUses) {
    for (int i = 0; i < 10; ++i)
        foreground();
    // Eleven uses in the end, but still short of three days.
    later(2.9 * kDay);
    foreground();
    settle();
    EXPECT_EQ(requests, 0);

    // A fresh install: three days pass with only three uses.
    tk::UserDefaults::resetStandard();
    // A second directory keeps the counts stored in the first from being read back.
    TempDirectory other;
    tk::UserDefaults::setDataDirectory(other.path());
    launch();
    later(5 * kDay);
    launch();
    launch();
    settle();
    EXPECT_EQ(requests, 0);
    launch();
    settle();
    EXPECT_EQ(requests, 1);
}

TEST_F(RatingPromptTest, ANewVersionStartsTheCountersOver) {
    auto& defaults = tk::UserDefaults::standard();
    for (int i = 0; i < 5; ++i)
        launch();
    // Makes the stored version differ from the bundle's, so the next launch looks like the first
    // after an update.
    defaults.setObject("0.9", prompt().keyFor("CurrentVersion"));
    later(4 * kDay);
    launch();
    settle();
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(uses(), 1);
    EXPECT_EQ(defaults.integerForKey(prompt().keyFor("FirstUseDate")), 1000 + 4 * kDay);
    EXPECT_EQ(defaults.stringForKey(prompt().keyFor("CurrentVersion")),
              tk::Bundle::main().infoValue("CFBundleShortVersionString"));
}

TEST_F(RatingPromptTest, AnAppThatEndsBeforeTheDelayIsNotAsked) {
    for (int i = 0; i < 4; ++i)
        launch();
    later(3 * kDay);
    launch();
    tk::RunLoop::main().reset();  // the app ends
    settle();
    EXPECT_EQ(requests, 0);
    // The date is recorded when the request goes out, not when it is scheduled, so an interrupted
    // one does not start the week's wait.
    EXPECT_FALSE(tk::UserDefaults::standard().hasKey(prompt().keyFor("LastRequestDate")));
    launch();  // the next launch asks
    settle();
    EXPECT_EQ(requests, 1);
}

}  // namespace
