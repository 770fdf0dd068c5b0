/*
 * Drives the notification center through its public calls and checks what it shows, keeps pending,
 * reports as events and writes to notifications.json. The fixture swaps real time, the platform
 * prompt and the presenter for a virtual clock and lambdas, so a test adds requests, moves the
 * clock and then reads the recorded results. Two clock moves matter: advance() runs the loop
 * through the time that passes, while moveWallClock() only shifts the wall time. The center, the
 * application, the run loop and the data directory are shared by the whole process, so each test
 * has to set them up before launch and put back what it changes.
 */
#include "toolkit/services/UserNotificationCenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
// Initialising this constant runs the registration before any test body, so
// launch("NothingDelegate") can find the class by name.
const bool registered = [] {
    tk::Application::registerDelegateClass("NothingDelegate",
                                           [] { return std::make_unique<NothingDelegate>(); });
    return true;
}();

// Expected trigger dates are written as offsets from this start: a 10 second repeat is due at
// 1010, 1020, 1030 and so on.
constexpr double kWallAtLaunch = 1000;

class NotificationCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock and the data directory are set before start() and launch(), so the center
        // begins at wall time 1000 with this test's own folder.
        tk::RunLoop::main().useVirtualClock(kWallAtLaunch);
        tk::UserDefaults::setDataDirectory(dir.path());
        sink = tk::addEventSink([this](const std::string& type, const nlohmann::json& f) {
            if (type == "notification")
                events.push_back(f);
        });
        // Answers at once with the value grant has when the prompt is called, so a test can change
        // grant between requests.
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
        // The sink's lambda holds this, so it must be removed before the fixture is destroyed.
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
    // An event without an action gives an empty string instead of being skipped, so the result has
    // one entry for each recorded event.
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            out.push_back(e.value("action", ""));
        return out;
    }
    // The wall clock moves between terminate and launch, so the center meets the passed time as a
    // gap in which the app was closed.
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
    // A second prompt would now answer true, so the third false can only be the remembered answer.
    grant = true;
    center().requestAuthorization(tk::kNotificationAuthorizationAlert,
                                  [&](bool granted) { answers.push_back(granted); });
    tk::RunLoop::main().runDue();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(actions(), (std::vector<std::string>{"authorization"}));
    // The searched text includes the space after the colon, so this depends on how the file is
    // laid out as well as on the value.
    EXPECT_NE(dir.read("notifications.json").find("\"authorized\": false"), std::string::npos);

    // Refused: nothing can be added.
    bool added = true;
    // added starts as true, so the false expected below must come from the callback.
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
    // The wait counts from the replacement: 4 seconds after launch plus 20 gives 1024, not the
    // first request's 1010. The new request also keeps the old one's place ahead of "other".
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
    // Deliveries follow due time across requests, so "once" at 15 falls between the first two of
    // "r".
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
    // Wall time is 1035 here. The next date stays on the grid laid when the request was added,
    // 1040, and is not counted anew from the relaunch, which would give 1045.
    EXPECT_DOUBLE_EQ(center().pendingNotificationRequests()[0].nextTriggerDate, kWallAtLaunch + 40);
    // Five seconds later it comes, on its old rhythm.
    tk::RunLoop::main().advance(5.1);
    EXPECT_EQ(shown.size(), 1u);
    // And the moved-on time is what the folder keeps.
    auto saved = nlohmann::json::parse(dir.read("notifications.json"));
    // The delivery at 1040 has already moved the date on by one interval, to 1050.
    EXPECT_DOUBLE_EQ(saved["pending"][0]["next"].get<double>(), kWallAtLaunch + 50);
}

TEST_F(NotificationCenterTest, AWallClockJumpDeliversOnceAndMovesOn) {
    authorize();
    center().addNotificationRequest(request("r", 1209600, true));
    // Three due times pass in one jump while the app is running. Unlike those missed while closed,
    // they lead to one delivery, and the next date is the fourth multiple.
    tk::RunLoop::main().moveWallClock(3 * 1209600 + 5);
    // The loop is not run after this, so the delivery must be done by the time post() returns.
    tk::NotificationCenter::defaultCenter().post(tk::kSignificantTimeChangeNotification);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_DOUBLE_EQ(center().pendingNotificationRequests()[0].nextTriggerDate,
                     kWallAtLaunch + 4 * 1209600);
}

TEST_F(NotificationCenterTest, WithoutAPlatformPromptTheToolkitAsksWithItsOwnAlert) {
    // The toolkit's alert is presented by the root view controller of the key window, so the test
    // has to supply both.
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
    // The application outlives this test, so its window must not stay the key window for later
    // ones.
    tk::Application::shared().setKeyWindow(nullptr);
}

// Each kind of damage, beside a sound request that must survive it.
TEST_F(NotificationCenterTest, ADamagedStateKeepsWhatIsSoundAndSetsTheRestAsideInOneLine) {
    // A complete, valid record. The damaged ones are copies of it with a single fault, so a
    // failure points to one field.
    const nlohmann::json keep = {{"identifier", "Keep"},
                                 {"title", "T"},
                                 {"body", "B"},
                                 {"sound", true},
                                 {"attachments", nlohmann::json::array()},
                                 {"interval", 60},
                                 {"repeats", true},
                                 {"next", 5000}};
    // Renaming the copy lets the checks tell the sound request from the damaged one by identifier.
    auto changed = [&](const char* field, nlohmann::json value) {
        nlohmann::json r = keep;
        r["identifier"] = "Damaged";
        r[field] = std::move(value);
        return r;
    };
    auto without = [&](const char* field) {
        // Setting the title to the value it already has changes nothing; it only yields the
        // renamed copy to erase from.
        nlohmann::json r = changed("title", "T");
        r.erase(field);
        return r;
    };
    struct Case {
        const char* what;
        nlohmann::json state;
        // False where the damage is in what encloses the requests, so that even the sound one is
        // lost with it.
        bool keepsTheSoundRequest;
    };
    auto pending = [&](nlohmann::json damaged) {
        // Inner braces that begin with an object make a JSON array; a pair that begins with a
        // string would become a key and its value.
        return nlohmann::json{{"pending", {keep, std::move(damaged)}}};
    };
    std::vector<Case> cases = {
        {"a title that is a number", pending(changed("title", 5)), true},
        {"repeats as a text", pending(changed("repeats", "yes")), true},
        {"an attachment numbered",
         pending(changed("attachments", {{{"identifier", 1}, {"path", "/i"}}})), true},
        {"attachments that are no list", pending(changed("attachments", nlohmann::json::object())),
         true},
        {"an interval as a text", pending(changed("interval", "60")), true},
        {"a negative interval", pending(changed("interval", -1)), true},
        {"no next time", pending(changed("next", nullptr)), true},
        {"no identifier", pending(without("identifier")), true},
        {"no sound", pending(without("sound")), true},
        {"a request that is a number", pending(7), true},
        {"authorized as a text", {{"authorized", "yes"}, {"pending", {keep}}}, true},
        {"pending that is no list", {{"pending", {{"Keep", keep}}}}, false},
        {"a list in place of the object", nlohmann::json::array({keep}), false},
    };
    size_t tried = 0;
    // Takes a function that puts the state in place, not a text, so the odd files can be created
    // in their own way. An ASSERT leaves only this lambda, and the remaining cases still run.
    auto check = [&](const std::string& what, const std::function<void(const std::string&)>& place,
                     bool keeps) {
        ++tried;
        // A new folder for each case, so the count of files set aside starts from zero.
        TempDirectory data;
        place(data.file("notifications.json"));
        std::vector<std::string> lines;
        // The sink is in place before the directory changes, so a line logged on switching or on
        // reading is caught. It refers to the local lines, so it is taken out before the first
        // ASSERT can return.
        tk::setLogSink([&](const std::string& line) { lines.push_back(line); });
        tk::setLogToStandardError(false);
        tk::UserDefaults::setDataDirectory(data.path());
        auto requests = center().pendingNotificationRequests();
        tk::setLogSink(nullptr);
        tk::setLogToStandardError(true);
        ASSERT_EQ(requests.size(), keeps ? 1u : 0u) << what;
        if (keeps) {
            EXPECT_EQ(requests[0].identifier, "Keep") << what;
        }
        ASSERT_EQ(lines.size(), 1u) << what;
        // rfind with position 0 matches only at the start, so this tests for a prefix.
        EXPECT_EQ(lines[0].rfind("Notification state " + data.file("notifications.json"), 0), 0u)
            << lines[0];
        size_t aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(data.path()))
            aside += entry.path().filename().string().rfind("notifications.json.damaged-", 0) == 0;
        EXPECT_EQ(aside, 1u) << what;
        // What was kept is written back whole; nothing stays in the way.
        auto again = nlohmann::json::parse(data.read("notifications.json"), nullptr, false);
        // Text that fails to parse gives a discarded value instead of an exception. That, or
        // anything else that is no object, counts as nothing written, since value() would throw on
        // it.
        size_t written = again.is_object() ? again.value("pending", nlohmann::json()).size() : 0;
        EXPECT_EQ(written, keeps ? 1u : 0u) << what;
    };
    for (const auto& c : cases)
        check(
            c.what, [&](const std::string& path) { std::ofstream(path) << c.state.dump(); },
            c.keepsTheSoundRequest);
    check(
        "text that is no JSON", [](const std::string& path) { std::ofstream(path) << "{"; }, false);
    for (const auto& odd : oddFiles())
        check(odd.name, odd.place, false);
    // 13 listed cases, one broken text and five from oddFiles() make 19. This guards against a
    // list that silently shrinks, and must be raised when a case is added.
    EXPECT_EQ(tried, 19u);
    // Each case's folder is gone by now, so the center is pointed back at the fixture's before
    // TearDown terminates the application.
    tk::UserDefaults::setDataDirectory(dir.path());
}

TEST(NotificationAttachmentTest, OnlyAReadableFileMakesAnAttachment) {
    TempDirectory dir;
    // The content is no real image: the file only has to be readable. A missing file, a folder and
    // an empty path are each refused.
    dir.write("icon.png", "png");
    EXPECT_TRUE(tk::NotificationAttachment::make("appIcon", dir.file("icon.png")));
    EXPECT_FALSE(tk::NotificationAttachment::make("appIcon", dir.file("missing.png")));
    EXPECT_FALSE(tk::NotificationAttachment::make("appIcon", dir.path()));
    EXPECT_FALSE(tk::NotificationAttachment::make("appIcon", ""));
}

}  // namespace
