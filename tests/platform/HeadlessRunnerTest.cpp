/*
 * Runs short text scripts through the headless runner and checks its exit status, its error text
 * and the JSON events it writes, one to a line. Two small applications, chosen by name, report
 * what reaches them with emitEvent. The fixture's run() gives a script to a new runner, parses the
 * output into events, and the tests pick these by type or position. The launch counters are static
 * and set to zero before each test, while the data folder lasts through all runs of one test.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/headless/HeadlessRunner.h"
#include "platform/headless/ScriptedServices.h"
#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/Accelerometer.h"
#include "toolkit/services/UserNotificationCenter.h"
#include "toolkit/ui/Touch.h"
#include "toolkit/ui/View.h"
#include "toolkit/ui/ViewController.h"
#include "toolkit/ui/Window.h"

using namespace tk;
using namespace tk::platform;
namespace fs = std::filesystem;

namespace {

// Reports every touch it gets, with the toolkit's own finger ids.
class TouchReporter : public View {
  public:
    void touchesBegan(const TouchSet& t, const Event&) override { report("began", t); }
    void touchesMoved(const TouchSet& t, const Event&) override { report("moved", t); }
    void touchesEnded(const TouchSet& t, const Event&) override { report("ended", t); }
    void touchesCancelled(const TouchSet& t, const Event&) override { report("cancelled", t); }

  private:
    // Touches delivered in one call become one event, so the number of points tells how many
    // fingers arrived together.
    void report(const char* phase, const TouchSet& touches) {
        nlohmann::json points = nlohmann::json::array();
        for (const auto& touch : touches) {
            // The tests compare these with the script's own numbers: "tap 100 200" must report
            // 100, 200.
            Point p = touch->locationInView(nullptr);
            points.push_back({p.x, p.y});
        }
        emitEvent("touch", {{"phase", phase}, {"points", points}});
    }
};

// A red screen that takes touches, counts its launches, says "tick" at
// 0.5 s and reports accelerometer readings away from still.
class RunnerTestDelegate : public ApplicationDelegate {
  public:
    bool didFinishLaunchingWithOptions(Application& app) override {
        emitEvent("launched", {{"count", ++launches}});
        auto root = std::make_shared<ViewController>();
        auto reporter = std::make_shared<TouchReporter>();
        reporter->setFrame(app.screenBounds());
        // The two-finger drag and the raw finger test expect the points of both fingers from this
        // one view.
        reporter->setMultipleTouchEnabled(true);
        reporter->setBackgroundColor(Color{1, 0, 0});
        root->view()->addSubview(reporter);
        window = std::make_shared<Window>(app.screenBounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // A script has to pass 0.5 s on the virtual clock to see the tick, so the tests also use
        // it as a sign of how far a run went.
        RunLoop::main().perform(window, 0.5, [] { emitEvent("tick"); });
        // Updates come every 0.1 s. A still device reads 0 for x and is left out, so that just
        // shakes and sideways tilts reach the output.
        Accelerometer::shared().startUpdates(0.1, [](double x, double, double) {
            if (x != 0)
                emitEvent("reading", {{"x", x}});
        });
        return true;
    }
    // The accelerometer is shared and not owned by the delegate, so the updates begun at launch
    // are stopped by hand.
    ~RunnerTestDelegate() override { Accelerometer::shared().stopUpdates(); }
    std::shared_ptr<Window> window;
    // Static, so the count goes on over a relaunch within one run: the second launch reports 2.
    static inline int launches = 0;
};
TK_REGISTER_APPLICATION_DELEGATE(RunnerTestDelegate);

// At each launch: a view that fades for a second, and the question whether
// notifications may be sent; each answer and each completion is reported
// with the launch it belongs to.
class RelaunchTestDelegate : public ApplicationDelegate {
  public:
    bool didFinishLaunchingWithOptions(Application& app) override {
        // Copied into both callbacks below, so that a late one would report the launch that
        // started it and not the counter's newest value.
        int launch = ++launches;
        window = std::make_shared<Window>(app.screenBounds());
        window->setRootViewController(std::make_shared<ViewController>());
        window->makeKeyAndVisible();
        auto fading = window->rootViewController()->view();
        View::animate(
            1, [fading] { fading->setAlpha(0); },
            [launch](bool) {
                emitEvent("faded", {{"launch", launch}});
            });
        UserNotificationCenter::current().requestAuthorization(
            kNotificationAuthorizationAlert, [launch](bool) {
                emitEvent("answered", {{"launch", launch}});
            });
        return true;
    }
    std::shared_ptr<Window> window;
    static inline int launches = 0;
};
TK_REGISTER_APPLICATION_DELEGATE(RelaunchTestDelegate);

struct RunOutput {
    // Stays -1 unless the runner returns a status.
    int status = -1;
    std::vector<nlohmann::json> events;
    std::string errors;

    // Copies the matching events in output order; a type that did not occur gives an empty list.
    std::vector<nlohmann::json> ofType(const std::string& type) const {
        std::vector<nlohmann::json> out;
        for (const auto& e : events)
            if (e["type"] == type)
                out.push_back(e);
        return out;
    }
};

class HeadlessRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folders. Ids
        // are used again, so whatever an earlier process left there is removed first.
        root = fs::temp_directory_path() / ("zimble-runner-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data");
        options.headless = true;
        options.dataDir = (root / "data").string();
        options.shots = (root / "shots").string();
        // The counters outlive a test, and a count left over would break the tests that expect
        // launch 2 after one relaunch.
        RunnerTestDelegate::launches = 0;
        RelaunchTestDelegate::launches = 0;
    }
    void TearDown() override { fs::remove_all(root); }

    RunOutput run(const std::string& script, const std::string& delegate = "RunnerTestDelegate") {
        std::istringstream in(script);
        std::ostringstream out, err;
        RunOutput r;
        {
            // The runner is gone before the output is read, so events sent while it shuts down are
            // checked too.
            HeadlessRunner runner(options, delegate, out, err);
            r.status = runner.run(in);
        }
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            // With exceptions off, a line that is not JSON gives a discarded value, and the test
            // fails showing that line instead of throwing.
            auto event = nlohmann::json::parse(line, nullptr, false);
            EXPECT_FALSE(event.is_discarded()) << line;
            EXPECT_TRUE(event.contains("type") && event.contains("t")) << line;
            r.events.push_back(event);
        }
        r.errors = err.str();
        return r;
    }

    fs::path root;
    Options options;
};

}  // namespace

TEST_F(HeadlessRunnerTest, AnswersEachCommandAfterItsEventsOnTheVirtualClock) {
    // The comment and the blank line get no answer. The first wait ends at 0.25; the second runs
    // to 0.75 and passes the tick at 0.5, which therefore comes before its "ok".
    RunOutput r = run("# warm up\n\nwait 0.25\nwait 0.5\ntree\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    std::vector<std::string> types;
    for (const auto& e : r.events)
        types.push_back(e["type"]);
    EXPECT_EQ(types, (std::vector<std::string>{"launched", "ok", "tick", "ok", "tree", "ok"}));
    EXPECT_EQ(r.events[0]["t"], 0.0);
    EXPECT_EQ(r.events[1]["t"], 0.25);
    EXPECT_EQ(r.events[2]["t"], 0.5);
    EXPECT_EQ(r.events[3]["t"], 0.75);
    EXPECT_EQ(r.ofType("tree").at(0)["root"]["class"], "Window");
}

TEST_F(HeadlessRunnerTest, TapDragAndSwipeBecomeFingersOverTime) {
    RunOutput r = run("tap 100 200\ndrag 10 20 70 20 0.1 2\nswipe right\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    auto touches = r.ofType("touch");
    ASSERT_GE(touches.size(), 4u);
    EXPECT_EQ(touches[0]["phase"], "began");
    EXPECT_EQ(touches[0]["points"][0], nlohmann::json({100, 200}));
    EXPECT_EQ(touches[1]["phase"], "ended");
    EXPECT_NEAR(touches[1]["t"].get<double>() - touches[0]["t"].get<double>(), 0.05, 1e-9);

    // The drag: two fingers 40 points apart, one move a frame for 0.1 s.
    EXPECT_EQ(touches[2]["phase"], "began");
    EXPECT_EQ(touches[2]["points"], nlohmann::json({{10, 20}, {50, 20}}));
    int moves = 0;
    // Touches 0 and 1 are the tap and 2 is the drag's start. The loop leaves i at the drag's end,
    // so the swipe starts at i + 1.
    size_t i = 3;
    for (; i < touches.size() && touches[i]["phase"] == "moved"; ++i)
        ++moves;
    // At 60 frames a second, 0.1 s is 6 frames.
    EXPECT_EQ(moves, 6);
    EXPECT_EQ(touches[i - 1]["points"], nlohmann::json({{70, 20}, {110, 20}}));
    EXPECT_EQ(touches[i]["phase"], "ended");

    // The swipe: 200 points across the centre (195, 422) in 0.15 s.
    auto began = touches[i + 1], ended = touches.back();
    EXPECT_EQ(began["points"][0], nlohmann::json({95, 422}));
    EXPECT_EQ(ended["points"][0], nlohmann::json({295, 422}));
    EXPECT_NEAR(ended["t"].get<double>() - began["t"].get<double>(), 0.15, 1e-9);
}

TEST_F(HeadlessRunnerTest, RawFingersJoinedBySemicolonsArriveTogether) {
    // Each joined pair must give one event with two points, while the lone move reports just
    // finger 2. Finger 3 was not put down, yet the run goes on to the last wait and ends with
    // status 0.
    RunOutput r = run("down 1 10 10; down 2 60 10\nmove 2 70 10\nup 1; up 2\nup 3\nwait 0.1\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    auto touches = r.ofType("touch");
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_EQ(touches[0]["points"].size(), 2u);
    EXPECT_EQ(touches[1]["points"], nlohmann::json({{70, 10}}));
    EXPECT_EQ(touches[2]["phase"], "ended");
    EXPECT_EQ(touches[2]["points"].size(), 2u);
    // A finger that is not down is an error of that command only.
    auto errors = r.ofType("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0]["message"].get<std::string>().find("line 4"), std::string::npos);
    EXPECT_EQ(r.events.back()["type"], "ok");
}

TEST_F(HeadlessRunnerTest, AMalformedLineStopsTheRunNamingTheLine) {
    // The last wait would carry the clock from 0.1 to 1.1, past the tick at 0.5, so a missing tick
    // shows that it did not run.
    RunOutput r = run("wait 0.1\ntap here\nwait 1\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.errors.find("line 2"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("tap here"), std::string::npos) << r.errors;
    EXPECT_TRUE(r.ofType("tick").empty()) << "nothing after the bad line runs";
}

TEST_F(HeadlessRunnerTest, ErrorsQuoteOnlyTheStartOfAHugeLine) {
    // 524288 characters, half of the 1 MB at which a line is refused unread, so the fault is found
    // in the command itself. The first line is malformed and the second has a bad value; both must
    // give one short error.
    const std::string huge(1 << 19, 'x');
    for (const std::string& line : {"tap " + huge, "set key float " + huge}) {
        RunOutput r = run(line + "\n");
        auto errors = r.ofType("error");
        ASSERT_EQ(errors.size(), 1u);
        std::string message = errors[0]["message"];
        // Searching backwards from position 0 can match just at the start, so this tests the
        // prefix.
        EXPECT_EQ(message.rfind("line 1: ", 0), 0u) << message;
        EXPECT_LT(message.size(), 600u);
        EXPECT_LT(r.errors.size(), 600u);
    }
}

// `first`, then bytes without a line end for ever, as /dev/zero gives.
class EndlessLine : public std::streambuf {
  public:
    explicit EndlessLine(std::string first) : first_(std::move(first)) {
        // The read area points into the member, not the argument, so the text lives as long as the
        // stream reads it.
        setg(first_.data(), first_.data(), first_.data() + first_.size());
    }

  protected:
    // Called whenever the read area is used up, first after the opening text and then after every
    // 4096 zeros. It returns the first of the new bytes and never end of file, so a reader must
    // stop by itself.
    int_type underflow() override {
        setg(zeros_, zeros_, zeros_ + sizeof zeros_);
        return 0;
    }

  private:
    std::string first_;
    char zeros_[4096] = {};
};

TEST_F(HeadlessRunnerTest, ALineOverTheCapIsRefusedUnbufferedNamingItsNumber) {
    EndlessLine source("wait 0.1\n");
    std::istream in(&source);
    std::ostringstream out, err;
    int status;
    {
        HeadlessRunner runner(options, "RunnerTestDelegate", out, err);
        status = runner.run(in);
    }
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.str().find("line 2: longer than 1 MB"), std::string::npos) << err.str();
    EXPECT_LT(err.str().size(), 600u);
}

TEST_F(HeadlessRunnerTest, AnUnknownDelegateFailsToStart) {
    RunOutput r = run("wait 1\n", "NoSuchDelegate");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.errors.find("NoSuchDelegate"), std::string::npos);
}

// A relaunch is a new process: nothing of the old launch runs in the new
// one, nor as it ends, and its unanswered question is not the new one's.
TEST_F(HeadlessRunnerTest, ARelaunchEndsEverythingOfTheOldLaunch) {
    // The relaunch comes at 0.1, so the new fade ends at 1.1 and the old one would have ended at
    // 1.0, well inside the 1.7 s of the run. The one answer, given at 0.2, must go to launch 2.
    RunOutput r = run("wait 0.1\nrelaunch\nwait 0.1\ngrant-notifications yes\nwait 1.5\n",
                      "RelaunchTestDelegate");
    ASSERT_EQ(r.status, 0) << r.errors;
    auto faded = r.ofType("faded");
    ASSERT_EQ(faded.size(), 1u);
    EXPECT_EQ(faded[0]["launch"], 2);
    EXPECT_NEAR(faded[0]["t"].get<double>(), 1.1, 0.05);
    auto answered = r.ofType("answered");
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0]["launch"], 2);
    auto asked = r.ofType("notification");
    EXPECT_EQ(asked.size(), 2u) << "each launch asks";
}

TEST_F(HeadlessRunnerTest, StoreValuesSurviveARelaunchAtTheSameTime) {
    RunOutput r =
        run("set dotSpeed int 5\nset name string Ada Lovelace\nset dotSize float x\nwait 0.2\n"
            "relaunch\nget dotSpeed int\nget dotSpeed bool\nget name string\nunset name\n"
            "get name string\n");
    // The bad float is an error of its own command and leaves the status at 0.
    ASSERT_EQ(r.status, 0) << r.errors;
    auto launched = r.ofType("launched");
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[1]["count"], 2);
    EXPECT_EQ(launched[1]["t"], 0.2);
    EXPECT_EQ(r.ofType("error").size(), 1u) << "x is not a float";
    auto values = r.ofType("value");
    // In script order: the int, the same 5 read as a bool, the name with its space kept, and null
    // once the name is unset.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0]["value"], 5);
    EXPECT_EQ(values[1]["value"], true);
    EXPECT_EQ(values[2]["value"], "Ada Lovelace");
    EXPECT_TRUE(values[3]["value"].is_null());
    // The delayed tick of the first launch was dropped with it.
    EXPECT_TRUE(r.ofType("tick").empty());

    // The folder keeps the store for the next run too.
    RunOutput again = run("get dotSpeed int\n");
    // This is a new runner on the same folder, which is emptied just in SetUp and TearDown.
    EXPECT_EQ(again.ofType("value").at(0)["value"], 5);
}

TEST_F(HeadlessRunnerTest, ScreenshotIsTheWholeScreenInDevicePixels) {
    for (const char* device : {"phone", "tablet"}) {
        // Set on the fixture because run() builds its runner from these options.
        options.device = *Device::named(device);
        RunOutput r = run(std::string("screenshot shot-") + device + "\n");
        ASSERT_EQ(r.status, 0) << r.errors;
        auto shot = r.ofType("screenshot");
        ASSERT_EQ(shot.size(), 1u);
        std::string path = shot[0]["path"];
        EXPECT_EQ(fs::path(path), root / "shots" / (std::string("shot-") + device + ".png"));
        SDL_Surface* image = IMG_Load(path.c_str());
        ASSERT_NE(image, nullptr) << path;
        // The file's own pixel layout may vary; after this the bytes of a pixel are red, green,
        // blue, alpha in memory order.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGBA32, 0);
        EXPECT_EQ(rgba->w, int(options.device.points.width * options.device.scale));
        EXPECT_EQ(rgba->h, int(options.device.points.height * options.device.scale));
        // Rows are stepped by pitch, since a surface may pad them beyond width * 4 bytes.
        const uint8_t* middle =
            static_cast<uint8_t*>(rgba->pixels) + (rgba->h / 2) * rgba->pitch + rgba->w / 2 * 4;
        EXPECT_EQ(middle[0], 255) << "the red view";
        EXPECT_EQ(middle[1], 0);
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(image);
    }
}

TEST_F(HeadlessRunnerTest, AShakeIsSeenOnceThenTheDeviceIsStill) {
    // Readings fall on multiples of 0.1 s. The one at 0.1 sees the shake, those up to 1.0 are
    // still, and the tilt set at 1.05 is seen once, at 1.1, before the run ends at 1.15.
    RunOutput r = run("wait 0.05\nshake\nwait 1\ntilt 0.5 0 -1\nwait 0.1\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    auto readings = r.ofType("reading");
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0]["x"], 3.0);
    EXPECT_EQ(readings[1]["x"], 0.5);
}

TEST_F(HeadlessRunnerTest, ServiceAnswersAreKeptForTheServices) {
    RunOutput r = run("grant-notifications no\ncan-send-mail yes\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    // The services object is shared by the whole process, so it can be asked after the runner is
    // gone. This delegate does not request notifications, so the answer is still waiting.
    auto& services = ScriptedServices::shared();
    EXPECT_TRUE(services.canSendMail);
    // The result is optional: false is a given "no", and nullopt means that there is no answer.
    EXPECT_EQ(services.takeNotificationAnswer(), false);
    EXPECT_EQ(services.takeNotificationAnswer(), std::nullopt) << "an answer is used once";

    run("wait 0\n");
    EXPECT_FALSE(services.canSendMail) << "each run starts with the defaults";
}
