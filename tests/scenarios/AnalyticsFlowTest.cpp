// Screens report themselves to usage analytics as the child moves through
// the app.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LocalHTTPServer.h"
#include "support/Scenario.h"

using nlohmann::json;
using zimble::testing::LocalHTTPServer;
using zimble::testing::Scenario;
using zimble::testing::ScenarioResult;

namespace {

// The screens of every batch the server answered with 200, in order.
std::vector<std::string> screensReceived(const LocalHTTPServer& server, size_t from) {
    std::vector<std::string> out;
    auto requests = server.requests();
    for (size_t i = from; i < requests.size(); ++i) {
        json body = json::parse(requests[i].body, nullptr, false);
        if (!body.is_object())
            continue;
        for (const auto& signal : body["signals"])
            out.push_back(signal["parameters"].value("screen", ""));
    }
    return out;
}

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

TEST(AnalyticsFlow, SignalsTheServiceMissedArriveAfterARelaunch) {
    LocalHTTPServer server;
    server.route("/v1/signals", {503, {}, "", 0, false});
    Scenario s;
    s.argument("--config-value").argument("analyticsEndpoint=" + server.url("/v1/signals"));
    const std::string picker = "wait 1\ntap 195 422\nwait 1\n";
    auto down = s.run(picker);
    ASSERT_EQ(down.exitCode, 0);
    size_t refused = server.requests().size();
    ASSERT_GE(refused, 1u);

    server.route("/v1/signals", {200, {}, "", 0, false});
    auto up = s.run(picker + "tap 195 200\nwait 1\n");
    ASSERT_EQ(up.exitCode, 0);
    EXPECT_EQ(screensReceived(server, refused),
              (std::vector<std::string>{"Game Picker Screen", "Game Picker Screen",
                                        "Classic Game Screen"}));
}
