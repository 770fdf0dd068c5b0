// Screens report themselves to usage analytics as the child moves through
// the app.
#include <gtest/gtest.h>

#include <cmath>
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
    // Only requests from index "from" on are read, so a caller can note server.requests().size()
    // and later look at what came after it.
    std::vector<std::string> out;
    auto requests = server.requests();
    for (size_t i = from; i < requests.size(); ++i) {
        // A body that is not a JSON object is passed over instead of throwing.
        json body = json::parse(requests[i].body, nullptr, false);
        if (!body.is_object())
            continue;
        // One request can carry several signals, so the result counts signals and not requests.
        for (const auto& signal : body["signals"])
            out.push_back(signal["parameters"].value("screen", ""));
    }
    return out;
}

// Reads the program's own events, where screensReceived above reads what reached the server. It
// also checks that each signal has the expected name, so another kind of signal fails the test
// instead of being counted as a screen.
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
    // The same visit twice must give the same pair twice: going back to a screen counts again, and
    // home itself reports nothing.
    auto r = s.run("wait 1.5\n" + visit + visit);
    EXPECT_EQ(screensViewed(r),
              (std::vector<std::string>{"Game Picker Screen", "Classic Game Screen",
                                        "Game Picker Screen", "Classic Game Screen"}));
}

TEST(AnalyticsFlow, SignalsTheServiceMissedArriveAfterARelaunch) {
    LocalHTTPServer server;
    // The service is there but answers 503, so a signal is sent and not accepted.
    server.route("/v1/signals", {503, {}, "", 0, false});
    Scenario s;
    // Points the program at the local server for the runs of this scenario.
    s.argument("--config-value").argument("analyticsEndpoint=" + server.url("/v1/signals"));
    const std::string picker = "wait 1\ntap 195 422\nwait 1\n";
    auto down = s.run(picker);
    ASSERT_EQ(down.exitCode, 0);
    // Marks where the refused requests end. At least one is needed, otherwise the second half
    // would prove nothing about signals being kept.
    size_t refused = server.requests().size();
    ASSERT_GE(refused, 1u);

    server.route("/v1/signals", {200, {}, "", 0, false});
    // Runs on the same scenario, and so on the same stored data, which is where the missed signal
    // has to come from.
    auto up = s.run(picker + "tap 195 200\nwait 1\n");
    ASSERT_EQ(up.exitCode, 0);
    // The first picker visit is the one missed earlier; the other two belong to this run. Older
    // signals come first, and each arrives once.
    EXPECT_EQ(screensReceived(server, refused),
              (std::vector<std::string>{"Game Picker Screen", "Game Picker Screen",
                                        "Classic Game Screen"}));
}

namespace {

// The centre of a node's frame as "X Y".
std::string centreOf(const json& node) {
    // A frame is x, y, width, height, so the centre is x + width / 2 and y + height / 2, rounded
    // to whole points for a tap command.
    const auto& f = node["frame"];
    return std::to_string(std::lround(f[0].get<double>() + f[2].get<double>() / 2)) + " " +
           std::to_string(std::lround(f[1].get<double>() + f[3].get<double>() / 2));
}

// Searches depth first and returns the first node whose text starts with the prefix, or null. The
// pointer leads into the given tree, so the tree has to be kept in a variable for as long as the
// result is used.
const json* nodeShowing(const json& tree, const std::string& prefix) {
    if (tree.value("text", "").rfind(prefix, 0) == 0)
        return &tree;
    for (const auto& child : tree["children"])
        if (const json* found = nodeShowing(child, prefix))
            return found;
    return nullptr;
}

}  // namespace

TEST(AnalyticsFlow, EveryScreenArrivesAtTheServiceInOrderAndClosingSettingsSendsNothing) {
    LocalHTTPServer server;
    server.route("/v1/signals", {200, {}, "", 0, false});
    // Each run a fresh install with the same seed, so the gate asks the same.
    auto run = [&](const std::string& script) {
        // Made inside the lambda, so nothing stored by one run reaches the next. The server stays
        // outside and collects the requests of them all.
        Scenario s;
        s.seed(7)
            .argument("--config-value")
            .argument("analyticsEndpoint=" + server.url("/v1/signals"));
        return s.run(script);
    };
    // The games, each from the picker and home again by the two-tap button.
    std::string games = "wait 1.5\n";
    // The heights of the four game cards on the picker, in the order of the expected list below.
    for (int card : {200, 430, 660, 820})
        games += "tap 195 422\nwait 0.6\ntap 195 " + std::to_string(card) +
                 "\nwait 0.6\ntap 50 52\nwait 0.5\ntap 50 52\nwait 1\n";
    ASSERT_EQ(run(games).exitCode, 0);

    // The parents' menu through the gate (the seed fixes the direction it
    // asks), then its settings sheet, closed again.
    std::string open = "wait 1.5\ntap 340 53\nwait 0.4\n";
    auto gate = run(open + "tree\n");
    // The empty children array lets the search end in null, and so in a failed assertion, when no
    // tree was printed.
    json gateTree = gate.lastTree().value_or(json::object({{"children", json::array()}}));
    const json* instruction = nodeShowing(gateTree, "Swipe ");
    ASSERT_NE(instruction, nullptr);
    // Takes the word between "Swipe " and the line break. For "Swipe WORD\n" the break is at 10,
    // so 10 - 6 = 4 characters are taken from position 6.
    std::string text = (*instruction)["text"];
    // The script grows step by step: each run repeats the path so far from a new start, prints the
    // tree, and the next tap is worked out from that. This depends on the seed giving the same
    // gate every time.
    open += "swipe " + text.substr(6, text.find('\n') - 6) + " 2\nwait 1.5\n";
    auto menu = run(open + "tree\n");
    json menuTree = menu.lastTree().value_or(json::object({{"children", json::array()}}));
    const json* row = nodeShowing(menuTree, "Zimble Settings");
    ASSERT_NE(row, nullptr);
    open += "tap " + centreOf(*row) + "\nwait 1.5\n";
    auto settings = run(open + "tree\n");
    json settingsTree = settings.lastTree().value_or(json::object());
    auto bars = zimble::testing::findNodes(settingsTree, "NavigationBar");
    ASSERT_FALSE(bars.empty());
    // Uses the last navigation bar found and its first button, which is the control that closes
    // the sheet.
    const json* close = zimble::testing::findNode(*bars.back(), "Button");
    ASSERT_NE(close, nullptr);

    // The exploring runs above have sent signals too, so only requests after this point belong to
    // the final run.
    size_t before = server.requests().size();
    auto closed = run(open + "tap " + centreOf(*close) + "\nwait 1.5\n");
    // The settings sheet is gone and the menu is still presented, so the tap did close it.
    EXPECT_EQ(closed.lastScreen().value_or(json{})["presented"],
              json::array({"MenuViewController"}));
    EXPECT_EQ(screensViewed(closed), (std::vector<std::string>{"Menu Screen", "Settings Screen"}));

    std::vector<std::string> got = screensReceived(server, 0);
    std::vector<std::string> expected = {"Game Picker Screen", "Classic Game Screen",
                                         "Game Picker Screen", "Collector Game Screen",
                                         "Game Picker Screen", "Counting Game Screen",
                                         "Game Picker Screen", "Conffetti Game Screen"};
    // The server has also heard from the menu runs by now, so only the first eight entries are
    // compared, and the length is checked before the range is built.
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + long(expected.size())), expected);
    // Closing the sheet uncovers the menu again, but that must not count as another view of it.
    EXPECT_EQ(screensReceived(server, before),
              (std::vector<std::string>{"Menu Screen", "Settings Screen"}));
}
