// The play reminder across launches of the app, each launch a run of its
// own on the same data folder.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/Scenario.h"

using nlohmann::json;
using zimble::testing::Scenario;
using zimble::testing::ScenarioResult;

namespace {

// Follows a launch counter and a reminder over several runs of one Scenario, whose data folder
// carries the state from launch to launch. The order of the runs therefore matters: the first only
// counts, the second brings the question and its answer, and the third moves the clock to see what
// was kept. notificationActions reduces a run to the order of its notification events.
std::vector<std::string> notificationActions(const ScenarioResult& r) {
    std::vector<std::string> out;
    for (const auto& e : r.eventsOfType("notification"))
        out.push_back(e.value("action", ""));
    return out;
}

// Gives -1 when the value is missing or no integer, which no expected count equals.
int64_t launchCount(const ScenarioResult& r) {
    auto v = r.lastValue("appLaunchCount");
    return v && v->is_number_integer() ? v->get<int64_t>() : -1;
}

const std::string kCount = "wait 0.5\nget appLaunchCount int\n";

}  // namespace

TEST(RemindersFlow, SecondLaunchAsksAndAllowedSchedulesOneRepeatingReminder) {
    Scenario s;
    auto first = s.run(kCount);
    EXPECT_EQ(launchCount(first), 1);
    EXPECT_TRUE(notificationActions(first).empty());

    // The question waits for the answer the script gives.
    auto second = s.run("wait 0.5\ngrant-notifications yes\n" + kCount);
    EXPECT_EQ(launchCount(second), 2);
    // "add" comes after "authorization": the reminder is scheduled only once the answer is yes.
    EXPECT_EQ(notificationActions(second), (std::vector<std::string>{"authorization", "add"}));
    auto add = second.eventsOfType("notification").back();
    EXPECT_EQ(add["id"], "ZimbleReminder");
    EXPECT_EQ(add["title"], "Take a break?");
    EXPECT_EQ(add["body"], "Relax and play some Zimble");
    // 14 days of 86400 seconds.
    EXPECT_EQ(add["interval"], 1209600.0);
    EXPECT_EQ(add["repeats"], true);

    // The third launch only counts; the kept request falls due 14 days after
    // it was added, and again 14 days later.
    auto third = s.run(kCount + "advance-wall-clock 1209590\nadvance-wall-clock 20\n" +
                       "advance-wall-clock 1209600\n");
    EXPECT_EQ(launchCount(third), 3);
    // 1209590 + 20 = 1209610 passes the first due time, 1209600, by 10 seconds; another 1209600
    // passes the second, 2419200. That makes two deliveries.
    EXPECT_EQ(notificationActions(third), (std::vector<std::string>{"deliver", "deliver"}));
    EXPECT_EQ(third.eventsOfType("notification")[0]["id"], "ZimbleReminder");
}

TEST(RemindersFlow, RefusedMeansNoReminderAndNoSecondQuestion) {
    Scenario s;
    s.run(kCount);
    auto second = s.run("grant-notifications no\n" + kCount);
    EXPECT_EQ(notificationActions(second), (std::vector<std::string>{"authorization"}));
    // Twice 14 days, enough for two deliveries if a reminder had been kept.
    auto third = s.run(kCount + "advance-wall-clock 2419200\n");
    EXPECT_TRUE(notificationActions(third).empty());
}

TEST(RemindersFlow, LaunchCountersStayAtTheTopOnceThere) {
    Scenario s;
    // The largest int64_t, 2^63 - 1; one more would overflow.
    const std::string top = "9223372036854775807";
    for (const char* key : {"appLaunchCount", "RatingPrompt.1586204937.UseCount"}) {
        // The relaunch is the step that would count up, so the value is read after it.
        auto r = s.run(std::string("set ") + key + " int " + top + "\nrelaunch\nwait 0.5\nget " +
                       key + " int\n");
        auto v = r.lastValue(key);
        ASSERT_TRUE(v && v->is_number_integer()) << key;
        EXPECT_EQ(v->get<int64_t>(), std::numeric_limits<int64_t>::max()) << key;
    }
}
