#include "toolkit/services/UserNotificationCenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "toolkit/controls/AlertController.h"
#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/TempDirectory.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/ViewController.h"
#include "toolkit/ui/Window.h"

namespace {

struct NothingDelegate : tk::ApplicationDelegate {
    bool didFinishLaunchingWithOptions(tk::Application&) override { return true; }
};
const bool registered = [] {
    tk::Application::registerDelegateClass("NothingDelegate",
                                           [] { return std::make_unique<NothingDelegate>(); });
    return true;
}();

constexpr double kWallAtLaunch = 1000;

class NotificationCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tk::RunLoop::main().useVirtualClock(kWallAtLaunch);
        tk::UserDefaults::setDataDirectory(dir.path());
        sink = tk::addEventSink([this](const std::string& type, const nlohmann::json& f) {
            if (type == "notification")
                events.push_back(f);
        });
        center().setAuthorizationPrompt([this](std::function<void(bool)> answer) {
            ++asked;
            answer(grant);
        });
        center().setPresenter([this](const tk::NotificationRequest& r) { shown.push_back(r); });
        center().start();
        ASSERT_TRUE(tk::Application::shared().launch("NothingDelegate"));
    }
    void TearDown() override {
        tk::Application::shared().terminate();
        tk::removeEventSink(sink);
    }

    static tk::UserNotificationCenter& center() { return tk::UserNotificationCenter::current(); }
    void authorize() {
        center().requestAuthorization(tk::kNotificationAuthorizationAlert, nullptr);
        tk::RunLoop::main().runDue();
    }
    static tk::NotificationRequest request(const std::string& id, double interval, bool repeats,
                                           const std::string& title = "Title") {
        tk::NotificationRequest r;
        r.identifier = id;
        r.content.title = title;
        r.trigger = {interval, repeats};
        return r;
    }
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            out.push_back(e.value("action", ""));
        return out;
    }
    void relaunchAfter(double closedSeconds) {
        tk::Application::shared().terminate();
        tk::RunLoop::main().moveWallClock(closedSeconds);
        ASSERT_TRUE(tk::Application::shared().launch("NothingDelegate"));
    }

    TempDirectory dir;
    int sink = 0;
    int asked = 0;
    bool grant = true;
    std::vector<nlohmann::json> events;
    std::vector<tk::NotificationRequest> shown;
};

TEST_F(NotificationCenterTest, AsksOnceAndRemembersTheAnswer) {
    std::vector<bool> answers;
    grant = false;
    for (int i = 0; i < 2; ++i)
        center().requestAuthorization(tk::kNotificationAuthorizationAlert,
                                      [&](bool granted) { answers.push_back(granted); });
    tk::RunLoop::main().runDue();
    grant = true;
    center().requestAuthorization(tk::kNotificationAuthorizationAlert,
                                  [&](bool granted) { answers.push_back(granted); });
    tk::RunLoop::main().runDue();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(actions(), (std::vector<std::string>{"authorization"}));
    EXPECT_NE(dir.read("notifications.json").find("\"authorized\": false"), std::string::npos);

    // Refused: nothing can be added.
    bool added = true;
    center().addNotificationRequest(request("r", 10, true), [&](bool ok) { added = ok; });
    tk::RunLoop::main().runDue();
    EXPECT_FALSE(added);
    EXPECT_TRUE(center().pendingNotificationRequests().empty());
}

TEST_F(NotificationCenterTest, SameIdentifierReplacesThePendingRequest) {
    authorize();
    center().addNotificationRequest(request("r", 10, true, "first"));
    tk::RunLoop::main().advance(4);
    center().addNotificationRequest(request("r", 20, false, "second"));
    center().addNotificationRequest(request("other", 30, true));
    const auto& pending = center().pendingNotificationRequests();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].content.title, "second");
    EXPECT_DOUBLE_EQ(pending[0].nextTriggerDate, tk::RunLoop::main().wallTime() + 20);
}

TEST_F(NotificationCenterTest, DeliversWhileRunningAndRepeats) {
    authorize();
    center().addNotificationRequest(request("r", 10, true));
    center().addNotificationRequest(request("once", 15, false));
    tk::RunLoop::main().advance(9.9);
    EXPECT_TRUE(shown.empty());
    tk::RunLoop::main().advance(21);  // to 30.9: r at 10, 20, 30; once at 15
    std::vector<std::string> ids;
    for (const auto& r : shown)
        ids.push_back(r.identifier);
    EXPECT_EQ(ids, (std::vector<std::string>{"r", "once", "r", "r"}));
    ASSERT_EQ(center().pendingNotificationRequests().size(), 1u);
    EXPECT_DOUBLE_EQ(center().pendingNotificationRequests()[0].nextTriggerDate, kWallAtLaunch + 40);
}

TEST_F(NotificationCenterTest, ARequestDueWhileClosedIsNotShownLateAndKeepsItsRhythm) {
    authorize();
    center().addNotificationRequest(request("r", 10, true));
    center().addNotificationRequest(request("once", 5, false));
    relaunchAfter(35);  // r was due at 10, 20, 30; once at 5
    tk::RunLoop::main().runDue();
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(center().pendingNotificationRequests().size(), 1u);
    EXPECT_DOUBLE_EQ(center().pendingNotificationRequests()[0].nextTriggerDate, kWallAtLaunch + 40);
    // Five seconds later it comes, on its old rhythm.
    tk::RunLoop::main().advance(5.1);
    EXPECT_EQ(shown.size(), 1u);
    // And the moved-on time is what the folder keeps.
    auto saved = nlohmann::json::parse(dir.read("notifications.json"));
    EXPECT_DOUBLE_EQ(saved["pending"][0]["next"].get<double>(), kWallAtLaunch + 50);
}

TEST_F(NotificationCenterTest, AWallClockJumpDeliversOnceAndMovesOn) {
    authorize();
    center().addNotificationRequest(request("r", 1209600, true));
    tk::RunLoop::main().moveWallClock(3 * 1209600 + 5);
    tk::NotificationCenter::defaultCenter().post(tk::kSignificantTimeChangeNotification);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_DOUBLE_EQ(center().pendingNotificationRequests()[0].nextTriggerDate,
                     kWallAtLaunch + 4 * 1209600);
}

TEST_F(NotificationCenterTest, WithoutAPlatformPromptTheToolkitAsksWithItsOwnAlert) {
    auto window = std::make_shared<tk::Window>(tk::Rect(0, 0, 390, 844));
    auto root = std::make_shared<tk::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    center().setAuthorizationPrompt(nullptr);
    std::vector<bool> answers;
    center().requestAuthorization(tk::kNotificationAuthorizationAlert,
                                  [&](bool granted) { answers.push_back(granted); });
    tk::RunLoop::main().advance(1);
    auto* alert = dynamic_cast<tk::AlertController*>(root->presentedViewController());
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "Don't Allow");
    EXPECT_EQ(alert->actions()[1]->title(), "Allow");
    EXPECT_TRUE(answers.empty()) << "nothing is decided before the user answers";
    alert->actions()[1]->perform();
    tk::RunLoop::main().runDue();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(center().authorization(), true);
    tk::Application::shared().setKeyWindow(nullptr);
}

TEST(NotificationAttachmentTest, OnlyAReadableFileMakesAnAttachment) {
    TempDirectory dir;
    dir.write("icon.png", "png");
    EXPECT_TRUE(tk::NotificationAttachment::make("appIcon", dir.file("icon.png")));
    EXPECT_FALSE(tk::NotificationAttachment::make("appIcon", dir.file("missing.png")));
    EXPECT_FALSE(tk::NotificationAttachment::make("appIcon", dir.path()));
    EXPECT_FALSE(tk::NotificationAttachment::make("appIcon", ""));
}

}  // namespace
