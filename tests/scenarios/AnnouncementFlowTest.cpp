// The promotion over the home screen, against a promotion server the test
// runs itself on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/LocalHTTPServer.h"
#include "support/Scenario.h"

using nlohmann::json;
using zimble::testing::findNode;
using zimble::testing::findNodes;
using zimble::testing::LocalHTTPServer;
using zimble::testing::Scenario;
using zimble::testing::ScenarioResult;

namespace {

// Each test sets up a Promotion, gives its server the pages or answers it needs, and then plays
// text scripts in the app. What comes back is judged from two sides: the events of the run (log
// lines, view tree, sounds, opened addresses) and the requests the server saw. Pages have to be
// registered before the run that asks for them. One Promotion can serve several runs; each of
// these begins with the teaser again, so a script has to repeat the taps that lead to the state it
// tests.
constexpr const char* kTeaserPath = "/qg-promo-page/v4/small.html";
constexpr const char* kSpecialPath = "/qg-promo-page/v4/full.html";

// Phone: 390 x 844. The teaser rests at y = 844 - 60, the large page in the
// middle (45, 272, 300, 300) with its close control at (305, 282, 30, 30).
constexpr double kTeaserY = 784;
// Half of 390 across and 16 points under the teaser's top edge at 784. The tap on the close
// control below hits its exact centre: 305 + 15 and 282 + 15.
constexpr const char* kTapTeaser = "tap 195 800\n";
constexpr const char* kTapClose = "tap 320 297\n";

// It holds no link, so a tap on it opens the large page; a tap on a teaser's link leads to the
// parents' gate instead.
const std::string kTeaserPage =
    "<html><body style='margin:0;background:#ffcc00'>"
    "<p style='margin:0;font-size:20px'>New: Fizzfin!</p></body></html>";
// A large page whose top half is one link.
std::string linkPage(const std::string& href) {
    // The address goes in unescaped between single quotes, so it must not contain one. The link's
    // 150 points cover y 272 to 422 on the phone.
    return "<html><body style='margin:0;background:#6622aa'>"
           "<a href='" +
           href +
           "' style='display:block;height:150px;color:white'>More games</a>"
           "</body></html>";
}

// The server is declared first because the scenario's arguments need its address; it is also
// destroyed last, after the scenario that talks to it.
struct Promotion {
    LocalHTTPServer server;
    Scenario scenario;

    // The fixed seed makes repeated runs of one Promotion comparable: the gate test reads the
    // direction in one run and swipes it in the next.
    explicit Promotion(const std::string& device = "phone") {
        scenario.device(device).seed(7);
        scenario.argument("--config-value").argument("promotionHost=" + server.url(""));
    }
    ScenarioResult run(const std::string& script) { return scenario.run(script); }
    // Compares paths without their query, so "/a?zimble" counts for "/a"; with no '?', find gives
    // npos and substr keeps the whole path. Nothing here clears the server's list between runs, so
    // a count covers the Promotion's runs so far.
    size_t requestsFor(const std::string& path) const {
        auto all = server.requests();
        return size_t(std::count_if(all.begin(), all.end(), [&](const auto& r) {
            return r.path.substr(0, r.path.find('?')) == path;
        }));
    }
};

std::vector<std::string> logs(const ScenarioResult& r) {
    std::vector<std::string> out;
    for (const auto& e : r.eventsOfType("log"))
        out.push_back(e.value("text", ""));
    return out;
}

// The whole line has to match, not a part of it.
bool logged(const ScenarioResult& r, const std::string& text) {
    auto all = logs(r);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// The announcement view's node and its children (teaser holder, large
// page, then the dim when shown) in the last tree.
const json* announcement(const ScenarioResult& r) {
    auto tree = r.lastTree();
    // findNode returns a pointer into the tree it searches, so the tree has to outlive this call.
    // The next call overwrites it: take the pointer again after each new run and don't keep the
    // old one.
    static json kept;
    if (!tree)
        return nullptr;
    kept = *tree;
    return findNode(kept, "QGAnnouncementView");
}

double frameY(const json& node) {
    // A frame is x, y, width, height; index 1 is the top edge.
    return node["frame"][1].get<double>();
}

}  // namespace

TEST(AnnouncementFlow, NoPromotionShowsNothingAndTouchesReachTheHomeScreen) {
    Promotion p;  // every path answers 404
    auto r = p.run("wait 1\ntree\ntap 195 422\nwait 1\n");
    EXPECT_TRUE(logged(r, "Announcement NOT loaded"));
    EXPECT_FALSE(logged(r, "Announcement loaded"));
    EXPECT_EQ(p.requestsFor(kTeaserPath), 1u);
    const json* view = announcement(r);
    ASSERT_NE(view, nullptr);
    // A top edge past 844 is below the phone's screen: the holder stays in the tree but out of
    // sight.
    EXPECT_GT(frameY(view->at("children")[0]), 844);
    EXPECT_EQ(r.lastStack(),
              (std::vector<std::string>{"QGHomeViewController", "GamePickerViewController"}));
}

TEST(AnnouncementFlow, ATappedTeaserOpensTheLargePageWhichClosesForGood) {
    Promotion p;
    p.server.page(kTeaserPath, kTeaserPage);
    p.server.page(kSpecialPath, linkPage("https://promo.example/more"));
    auto shown = p.run("wait 1\ntree\n");
    EXPECT_TRUE(logged(shown, "Announcement loaded"));
    EXPECT_TRUE(logged(shown, "Did start load"));
    const json* view = announcement(shown);
    ASSERT_NE(view, nullptr);
    EXPECT_DOUBLE_EQ(frameY(view->at("children")[0]), kTeaserY);
    // The query is part of the recorded path, which is why requestsFor cuts it off before
    // comparing.
    EXPECT_EQ(p.server.requests().back().path, std::string(kTeaserPath) + "?zimble");

    auto opened = p.run(std::string("wait 1\n") + kTapTeaser + "wait 1\ntree\n");
    EXPECT_EQ(opened.soundsPlayed(), (std::vector<std::string>{"confirm.wav"}));
    view = announcement(opened);
    ASSERT_NE(view, nullptr);
    const auto& parts = view->at("children");
    ASSERT_EQ(parts.size(), 3u);  // teaser holder, dim, large page
    EXPECT_GT(frameY(parts[0]), 844);
    EXPECT_DOUBLE_EQ(parts[1]["alpha"].get<double>(), 0.5);
    EXPECT_EQ(parts[2]["frame"], json::array({45, 272, 300, 300}));
    // Two runs have passed and only the second tapped the teaser, so the large page is not fetched
    // before the tap.
    EXPECT_EQ(p.requestsFor(kSpecialPath), 1u);

    // The close control and the dim both close it, with the swish; the
    // teaser stays away.
    for (const char* close : {kTapClose, "tap 195 120\n"}) {
        auto closed =
            p.run(std::string("wait 1\n") + kTapTeaser + "wait 1\n" + close + "wait 1\ntree\n");
        auto sounds = closed.soundsPlayed();
        // The first sound is the confirm.wav of the opening. The assertion also guards the index
        // used next.
        ASSERT_EQ(sounds.size(), 2u) << close;
        EXPECT_EQ(sounds[1], "swish.wav") << close;
        view = announcement(closed);
        ASSERT_NE(view, nullptr);
        // With the dim gone, the large page moves from index 2 to index 1.
        ASSERT_EQ(view->at("children").size(), 2u) << close;
        EXPECT_GT(frameY(view->at("children")[0]), 844);
        EXPECT_DOUBLE_EQ(frameY(view->at("children")[1]), 844);
        // Nothing is in the way of the home screen any more.
        auto home = p.run(std::string("wait 1\n") + kTapTeaser + "wait 1\n" + close +
                          "wait 1\ntap 195 422\nwait 1\n");
        // Home screen and game picker: the last tap got through and opened the picker.
        EXPECT_EQ(home.lastStack().size(), 2u) << close;
    }
}

namespace {

std::vector<std::string> openedURLs(const ScenarioResult& r) {
    std::vector<std::string> out;
    for (const auto& e : r.eventsOfType("open-url"))
        out.push_back(e.value("url", ""));
    return out;
}

// Opens the large page and taps its link, in its top half.
const std::string kTapSpecialLink =
    std::string("wait 1\n") + kTapTeaser + "wait 1\ntap 195 330\nwait 1\ntree\n";

}  // namespace

TEST(AnnouncementFlow, ALinkOpensTheGateAndOnlyAPassedGateOpensIt) {
    Promotion p;
    p.server.page(kTeaserPath, kTeaserPage);
    // The target is on the test's own server, so a web view that followed the link would leave a
    // request there.
    std::string target = p.server.url("/elsewhere");
    p.server.page(kSpecialPath, linkPage(target));

    auto asked = p.run(kTapSpecialLink);
    std::string instruction = asked.gateInstruction();
    // Stops here on an empty text, where substr(6) below would throw. For "Swipe left\n..." the
    // line break is at 10, and 10 - 6 = 4 letters give "left".
    ASSERT_FALSE(instruction.empty()) << "the link opens the gate";
    EXPECT_TRUE(openedURLs(asked).empty());
    EXPECT_EQ(p.requestsFor("/elsewhere"), 0u) << "the web view does not navigate";

    // "Swipe WORD\nwith 2 fingers to continue."; the same seed asks the same.
    std::string word = instruction.substr(6, instruction.find('\n') - 6);
    auto passed = p.run(kTapSpecialLink + "swipe " + word + " 2\nwait 1\n");
    EXPECT_EQ(openedURLs(passed), (std::vector<std::string>{target}));
    EXPECT_EQ(p.requestsFor("/elsewhere"), 0u);
}

TEST(AnnouncementFlow, LinksOffTheWebAreRefusedWithoutAGate) {
    for (const std::string href :
         {"javascript:alert(1)", "file:///etc/passwd", "mailto:a@b.example"}) {
        // A fresh server and app for each address, so a refusal logged for one cannot count for
        // another.
        Promotion p;
        p.server.page(kTeaserPath, kTeaserPage);
        p.server.page(kSpecialPath, linkPage(href));
        auto r = p.run(kTapSpecialLink);
        EXPECT_TRUE(r.gateInstruction().empty()) << href;
        EXPECT_TRUE(openedURLs(r).empty()) << href;
        EXPECT_TRUE(logged(r, "Announcement link refused: " + href)) << href;
    }
}

TEST(AnnouncementFlow, APageCannotNavigateItselfByMetaRefresh) {
    Promotion p;
    p.server.page(kTeaserPath,
                  "<html><head><meta http-equiv='refresh' content='0; url=/elsewhere'></head>"
                  "<body><a href='/elsewhere'>New!</a></body></html>");
    // Three seconds leave the refresh, due after 0, ample time to show itself as a request.
    auto r = p.run("wait 3\ntree\n");
    EXPECT_EQ(p.requestsFor("/elsewhere"), 0u);
    const json* view = announcement(r);
    ASSERT_NE(view, nullptr);
    EXPECT_DOUBLE_EQ(frameY(view->at("children")[0]), kTeaserY);
    // Its link, tapped, asks for the gate too.
    auto tapped = p.run(std::string("wait 1\n") + "tap 60 795\nwait 1\ntree\n");
    EXPECT_FALSE(tapped.gateInstruction().empty());
    EXPECT_EQ(p.requestsFor("/elsewhere"), 0u);
}

// Only the check's status decides; a body past the session's cap is not read.
TEST(AnnouncementFlow, TheCheckReadsOnlyTheStatusWhateverTheBodysSize) {
    const std::string large(5 * 1024 * 1024, 'x');
    // A 503 still counts as available; of these three only the 404 means no promotion.
    const std::pair<int, bool> answers[] = {{200, true}, {503, true}, {404, false}};
    for (auto [status, available] : answers) {
        SCOPED_TRACE(status);
        Promotion p;
        p.server.route(kTeaserPath, {status, {{"Content-Type", "text/html"}}, large, 0, false});
        auto r = p.run("wait 1\n");
        EXPECT_EQ(logged(r, "Announcement loaded"), available);
        EXPECT_EQ(logged(r, "Announcement NOT loaded"), !available);
    }
}

TEST(AnnouncementFlow, ASilentServerDoesNotHoldTheHomeScreen) {
    Promotion p;
    p.server.silent(kTeaserPath);
    // The tap comes before any wait, while the check is still unanswered; the 26 seconds after it
    // let the check give up and log its failure.
    auto r = p.run("tap 195 422\nwait 1\nwait 25\n");
    EXPECT_EQ(r.lastStack(),
              (std::vector<std::string>{"QGHomeViewController", "GamePickerViewController"}));
    EXPECT_TRUE(logged(r, "Announcement NOT loaded"));
}
