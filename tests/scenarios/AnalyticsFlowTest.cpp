// Screens report themselves to usage analytics as the child moves through
// the app.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Scenario.h"

using zimble::testing::Scenario;
using zimble::testing::ScenarioResult;

namespace {

std::vector<std::string> screensViewed(const ScenarioResult& r) {
    std::vector<std::string> out;
    for (const auto& e : r.eventsOfType("signal")) {
        EXPECT_EQ(e.value("name", ""), "ScreenViewed");
        out.push_back(e["params"].value("screen", ""));
    }
    return out;
}

}  // namespace

TEST(AnalyticsFlow, PickerAndClassicReportEachVisit) {
    Scenario s;
    // Home -> picker -> Classic -> home (two taps) -> picker -> Classic.
    const std::string visit =
        "tap 195 422\nwait 0.6\ntap 195 200\nwait 0.6\n"
        "tap 50 52\nwait 0.5\ntap 50 52\nwait 1\n";
    auto r = s.run("wait 1.5\n" + visit + visit);
    EXPECT_EQ(screensViewed(r),
              (std::vector<std::string>{"Game Picker Screen", "Classic Game Screen",
                                        "Game Picker Screen", "Classic Game Screen"}));
}
