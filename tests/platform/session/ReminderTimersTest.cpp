/*
 * Checks how pending reminders become a systemd user timer, and how a short run of the program
 * delivers them while the app is closed. The first tests look only at the generated unit text; the
 * others need a private session bus, where mocks play systemd and the notification daemon. The
 * app's side runs inside the test on a virtual clock, while the short run is a real process on
 * real time, and the two meet in notifications.json in the data folder. The desktop session works
 * through a worker, so a test waits for it before reading unit files or mock logs.
 */
#include "platform/sdl/ReminderTimers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "platform/sdl/DesktopSession.h"
#include "platform/session/SessionBus.h"
#include "toolkit/foundation/AtomicFile.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/TempDirectory.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/services/UserNotificationCenter.h"

namespace {

using tk::platform::DesktopSession;

constexpr double kDay = 86400;
// 1209600 seconds, a whole number of days, so a repeat keeps its time of day in UTC.
constexpr double kInterval = 14 * kDay;
// 2026-12-23 03:46:40 UTC, in seconds since the run loop's reference date.
constexpr double kNow = 1797997600.0 - tk::RunLoop::kReferenceDateOffset;
// The program as built, because the short run really starts it and the units name it.
const std::string kZimble = ZIMBLE_BINARY_DIR "/zimble";
const std::string kIcon = ZIMBLE_SOURCE_DIR "/resources/icons/zimble.svg";

TEST(ReminderUnitsTest, EveryWordOfTheCommandReadsBackAsItIs) {
    // Quotes and backslashes get a backslash. Percent and dollar signs are doubled, since systemd
    // would otherwise expand them in a command line. The semicolon needs nothing inside the
    // quotes.
    struct Case {
        std::string word, quoted;
    } cases[] = {
        {"/usr/bin/zimble", "\"/usr/bin/zimble\""}, {"/home/a b/data", "\"/home/a b/data\""},
        {"/x/\"quoted\"", "\"/x/\\\"quoted\\\"\""}, {"/x\\y", "\"/x\\\\y\""},
        {"/100%/$HOME;ls", "\"/100%%/$$HOME;ls\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tk::platform::systemdQuoted(c.word), c.quoted) << c.word;
    // A line break would end the directive in the unit file, so such a word has no quoted form and
    // the units are refused as a whole.
    EXPECT_FALSE(tk::platform::systemdQuoted("/x\ny"));
    EXPECT_FALSE(tk::platform::reminderUnits({kNow}, "/x\ny/zimble", "/data"));
    EXPECT_FALSE(tk::platform::reminderUnits({kNow}, "zimble", "/data")) << "a path of our own";
}

TEST(ReminderUnitsTest, TheTimerFiresAtTheFirstWholeSecondOfEachDateAndIsNamedAfterItsFolder) {
    EXPECT_EQ(tk::platform::systemdCalendarTime(kNow), "2026-12-23 03:46:40 UTC");
    // Rounds up: a date at 40.2 seconds gives 41, because a timer firing at 40 would find the
    // reminder not yet due.
    EXPECT_EQ(tk::platform::systemdCalendarTime(kNow + 0.2), "2026-12-23 03:46:41 UTC");
    // Three dates, out of order and with one twice, have to come out as two lines in ascending
    // order.
    auto units = tk::platform::reminderUnits({kNow + kDay, kNow, kNow}, "/usr/bin/zimble", "/d");
    ASSERT_TRUE(units);
    EXPECT_NE(units->timer.find("OnCalendar=2026-12-23 03:46:40 UTC\n"
                                "OnCalendar=2026-12-24 03:46:40 UTC\nPersistent=true\n"),
              std::string::npos)
        << units->timer;
    EXPECT_NE(units->timer.find("WantedBy=timers.target"), std::string::npos);
    EXPECT_NE(units->timer.find("Unit=" + units->serviceName), std::string::npos);
    EXPECT_NE(units->service.find("ConditionFileIsExecutable=/usr/bin/zimble\n"), std::string::npos)
        << "gone with the program";
    // The same program with another data folder needs another timer name, or the two would
    // overwrite each other's units.
    EXPECT_NE(units->timerName,
              tk::platform::reminderUnits({kNow}, "/usr/bin/zimble", "/e")->timerName);
}

// A data folder, the user's unit folder and the notification centre on a
// virtual clock at kNow, on the private bus of dbus-run-session.
class ReminderSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::getenv("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
        // Sends the unit files to a temporary folder; without it the tests would write into the
        // real user's systemd configuration.
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        tk::RunLoop::main().reset();
        tk::RunLoop::main().useVirtualClock(kNow);
        tk::UserDefaults::setDataDirectory(data.path());
        // No dates are needed here: the tests use this only for the unit names, which depend on
        // the data folder.
        units = *tk::platform::reminderUnits({}, kZimble, data.path());
        tk::setLogToStandardError(false);
        tk::setLogSink([this](const std::string& line) {
            // Lines may come from another thread than the test's, so readers of logged take this
            // lock too.
            std::lock_guard<std::mutex> lock(logMutex);
            logged.push_back(line);
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so it has to go before the fixture does.
        tk::setLogSink(nullptr);
        tk::setLogToStandardError(true);
        // The centre is shared by the whole process; hooks left in it would reach into the next
        // test.
        auto& center = tk::UserNotificationCenter::current();
        center.setPresenter(nullptr);
        center.setScheduler(nullptr);
        tk::UserDefaults::resetStandard();
        unsetenv("XDG_CONFIG_HOME");
    }

    // The user manager's calls that the template lacks, and the timer as a
    // unit it knows (for StopUnit).
    void addManagerCalls(session::Mock& systemd) {
        const char* manager = "org.freedesktop.systemd1.Manager";
        systemd.addMethod("/org/freedesktop/systemd1", manager, "Reload", "", "", "");
        // The strings are D-Bus signatures: a list of unit names and two flags go in, a flag and a
        // list of changes come out. An empty list is a sufficient answer.
        systemd.addMethod("/org/freedesktop/systemd1", manager, "EnableUnitFiles", "asbb",
                          "ba(sss)", "ret = (False, [])");
        systemd.addMethod("/org/freedesktop/systemd1", manager, "DisableUnitFiles", "asb", "a(sss)",
                          "ret = []");
        systemd.addMethod("/org/freedesktop/systemd1", manager, "RestartUnit", "ss", "o",
                          "ret = '/org/freedesktop/systemd1/job/1'");
        if (GVariant* r = session::call("org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                        "org.freedesktop.DBus.Mock", "AddMockUnit",
                                        g_variant_new("(s)", units.timerName.c_str())))
            g_variant_unref(r);
    }

    // The state a running app left: permission given and these requests.
    void writeState(const std::vector<std::pair<std::string, double>>& pending) {
        // Written straight to the file, so that whoever reads it next starts from it as after a
        // restart. Every request repeats after kInterval, and next is its due date in seconds
        // since the reference date.
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [id, next] : pending)
            list.push_back({{"identifier", id},
                            {"title", "Take a break?"},
                            {"body", "Relax and play some Zimble"},
                            {"sound", true},
                            {"attachments", {{{"identifier", "appIcon"}, {"path", kIcon}}}},
                            {"interval", kInterval},
                            {"repeats", true},
                            {"next", next}});
        data.write("notifications.json",
                   nlohmann::json{{"authorized", true}, {"pending", list}}.dump());
    }
    // Maps each pending identifier to its next date. The state file has to exist already.
    std::map<std::string, double> nextDates() const {
        std::map<std::string, double> out;
        auto json = nlohmann::json::parse(*tk::readTextFile(data.file("notifications.json")));
        for (const auto& r : json["pending"])
            out[r["identifier"]] = r["next"];
        return out;
    }
    // The short run, at the real time: the state is written around now.
    int shortRun() {
        return session::run({kZimble, "--deliver-due-reminders", "--data-dir", data.path()});
    }
    // A missing file reads as an empty string, which is how the tests see that a unit was removed.
    std::string unitFile(const std::string& name) const {
        return tk::readTextFile(tk::platform::ReminderTimers::unitDirectory() + "/" + name)
            .value_or("");
    }
    // In whole seconds, so the calendar time made from it needs no rounding.
    static double wallNow() { return double(time(nullptr)) - tk::RunLoop::kReferenceDateOffset; }

    TempDirectory data, config, temp;
    tk::platform::ReminderUnits units;
    std::mutex logMutex;
    std::vector<std::string> logged;
};

TEST_F(ReminderSessionTest, AnAddedReminderBecomesATimerAtItsDateAndGoesWhenNoneIsLeft) {
    // Has to be up before the session looks for a user manager; the constructor waits until the
    // name is on the bus.
    session::Mock systemd(temp.path(), "systemd", "org.freedesktop.systemd1");
    addManagerCalls(systemd);
    DesktopSession desktop(kZimble);
    auto& center = tk::UserNotificationCenter::current();
    center.setScheduler(desktop.notificationScheduler());
    // Answers yes at once, so the request below is added with permission given.
    center.setAuthorizationPrompt([](auto answer) { answer(true); });
    center.requestAuthorization(tk::kNotificationAuthorizationAlert, nullptr);
    tk::NotificationRequest request;
    request.identifier = "ZimbleReminder";
    request.content.title = "Take a break?";
    request.trigger = {kInterval, false};
    center.addNotificationRequest(request);
    // The unit files and the bus calls come from the worker; reading earlier would race with it.
    desktop.worker().wait();

    // 14 days after 23 December: eight to the 31st and six more give 6 January, at the same time
    // of day.
    std::string timer = unitFile(units.timerName);
    EXPECT_NE(timer.find("OnCalendar=2027-01-06 03:46:40 UTC\nPersistent=true\n"),
              std::string::npos)
        << timer;
    EXPECT_NE(unitFile(units.serviceName)
                  .find("ExecStart=\"" + kZimble + "\" --deliver-due-reminders --data-dir \"" +
                        data.path() + "\"\n"),
              std::string::npos)
        << unitFile(units.serviceName);
    // As the user manager would load them (offline, with our program).
    EXPECT_EQ(session::run({"/usr/bin/systemd-analyze", "verify", "--man=no",
                            config.file("systemd/user/" + units.timerName),
                            config.file("systemd/user/" + units.serviceName)}),
              0);
    // One added request should cost one reload, one enable and one restart, not several rounds.
    EXPECT_EQ(systemd.calls("Reload").size(), 1u);
    EXPECT_EQ(systemd.calls("EnableUnitFiles").size(), 1u);
    ASSERT_EQ(systemd.calls("RestartUnit").size(), 1u);
    EXPECT_NE(systemd.calls("RestartUnit")[0].find(units.timerName), std::string::npos);

    // Delivered, the one-off request is no longer pending: no timer either.
    tk::RunLoop::main().useVirtualClock(kNow + kInterval);
    // The clock stands exactly on the due date, which already counts as due.
    center.deliverDueRequests();
    desktop.worker().wait();
    EXPECT_TRUE(center.pendingNotificationRequests().empty());
    EXPECT_EQ(unitFile(units.timerName), "");
    EXPECT_EQ(unitFile(units.serviceName), "");
    EXPECT_EQ(systemd.calls("StopUnit").size(), 1u);
    EXPECT_EQ(systemd.calls("DisableUnitFiles").size(), 1u);
    // TearDown does not clear the prompt, so it is done here.
    center.setAuthorizationPrompt(nullptr);
}

// One due an hour ago, one missed twice over while the computer was off,
// one not due until tomorrow.
TEST_F(ReminderSessionTest, TheShortRunShowsWhatIsDueOnceEachAndMovesItOn) {
    session::Mock systemd(temp.path(), "systemd", "org.freedesktop.systemd1");
    addManagerCalls(systemd);
    session::Mock notifications(temp.path(), "notification_daemon",
                                "org.freedesktop.Notifications");
    // The short run is a process of its own and cannot see the virtual clock.
    double now = wallNow();
    writeState(
        {{"due", now - 3600}, {"missed", now - 2 * kInterval - kDay}, {"later", now + kDay}});

    ASSERT_EQ(shortRun(), 0);
    // The spaces make the search match the method name as a whole word in the mock's log.
    auto shown = notifications.calls(" Notify ");
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& line : shown)
        EXPECT_NE(line.find("\"Zimble\" 0 \"" + kIcon +
                            "\" \"Take a break?\" \"Relax and play some Zimble\""),
                  std::string::npos)
            << line;
    EXPECT_NE(shown[0].find(R"("desktop-entry": "example.quibbo.zimble")"), std::string::npos)
        << shown[0];
    auto next = nextDates();
    // Counted from the old due date, not from the delivery, so a late showing does not shift the
    // schedule.
    EXPECT_DOUBLE_EQ(next["due"], now - 3600 + kInterval);
    // Due 29 days ago: one interval leads to 15 days ago, two to yesterday and three to 13 days
    // ahead. The first date still to come is taken, and the missed ones collapse into a single
    // notification.
    EXPECT_DOUBLE_EQ(next["missed"], now - 2 * kInterval - kDay + 3 * kInterval);
    EXPECT_DOUBLE_EQ(next["later"], now + kDay);
    std::string timer = unitFile(units.timerName);
    for (const auto& [id, date] : next)
        EXPECT_NE(timer.find("OnCalendar=" + tk::platform::systemdCalendarTime(date)),
                  std::string::npos)
            << id;

    // All dates now lie ahead, so a second run has nothing due.
    ASSERT_EQ(shortRun(), 0);
    EXPECT_EQ(notifications.calls(" Notify ").size(), 2u) << "nothing is shown twice";
}

// The app holds the state file's lock while it delivers; the short run waits
// and then finds nothing left to show.
TEST_F(ReminderSessionTest, TheShortRunWaitsForTheAppAndShowsNothingTheAppShowed) {
    session::Mock notifications(temp.path(), "notification_daemon",
                                "org.freedesktop.Notifications");
    double now = wallNow();
    writeState({{"due", now - 60}});
    int status = -1;
    // The lock is a file beside the state, and the optional lets the test release it at a chosen
    // moment.
    std::optional<tk::FileLock> app(data.file("notifications.json.lock"));
    ASSERT_TRUE(app->isHeld());
    // Needs its own thread, because shortRun blocks until the process ends, and that process is
    // waiting for the lock held here.
    std::thread run([&] { status = shortRun(); });
    // Gives the process time to start and reach the lock. The state is then rewritten while the
    // lock is still held, as the app would do after showing the reminder.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    writeState({{"due", now - 60 + kInterval}});
    app.reset();
    run.join();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(notifications.calls(" Notify ").empty());
}

TEST_F(ReminderSessionTest, WithoutAUserManagerTheAppSaysSoOnceAndShowsRemindersItself) {
    session::Mock notifications(temp.path(), "notification_daemon",
                                "org.freedesktop.Notifications");
    // Nothing plays systemd in this test, so the session finds no user manager on the bus.
    DesktopSession desktop(kZimble);
    auto& center = tk::UserNotificationCenter::current();
    center.setScheduler(desktop.notificationScheduler());
    center.setPresenter(desktop.notificationPresenter());
    writeState({{"a", kNow + 10}, {"b", kNow + 20}});
    center.deliverDueRequests();
    // At 15 seconds the request due at 10 is shown and the one due at 20 is not, hence one
    // notification below.
    tk::RunLoop::main().advance(15);
    center.deliverDueRequests();
    desktop.worker().wait();

    std::lock_guard<std::mutex> lock(logMutex);
    EXPECT_EQ(std::count(logged.begin(), logged.end(),
                         "Reminders: no systemd user manager answers; they are shown only while "
                         "Zimble runs"),
              1);
    // No unit is left behind where no manager could load it.
    EXPECT_EQ(unitFile(units.timerName), "");
    EXPECT_EQ(notifications.calls(" Notify ").size(), 1u);
}

}  // namespace
