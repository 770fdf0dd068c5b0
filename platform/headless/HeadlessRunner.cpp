/*
 * Plays a text script against the app on a virtual clock and reports what happens as one JSON
 * object a line. Starting installs the headless platform and launches the app; then each line is
 * parsed, executed and answered with "ok" or "error", after the events the app raised meanwhile.
 * The commands share the map of fingers that are down and a budget of real time for the network.
 * Stopping takes the runner's hooks out of the toolkit's shared objects again, and can be
 * repeated.
 */
#include "platform/headless/HeadlessRunner.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <ostream>

#include "platform/Startup.h"
#include "platform/headless/HeadlessSystemServices.h"
#include "platform/headless/ScriptParser.h"
#include "platform/headless/ScriptedServices.h"
#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/URLSession.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/media/Accelerometer.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/Path.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/Application.h"

namespace tk::platform {

namespace {

// Headless runs start at a fixed wall time (2025-01-01 00:00 UTC) so that
// dates in a run repeat too.
constexpr double kWallTimeAtZero = 757382400.0;
// Synthetic fingers (tap, drag, swipe) use ids a script's own fingers do
// not.
constexpr int kFirstSyntheticFinger = 1000;
// Durations are in seconds of virtual time, lengths in points.
constexpr double kTapDuration = 0.05;
constexpr double kSwipeDuration = 0.15;
constexpr double kSwipeLength = 200;
constexpr double kExtraFingerSpacing = 40;
// In real seconds, unlike the durations above.
constexpr double kNetworkWaitPerCommand = 2;
// How much of a script's own text an error quotes.
constexpr size_t kQuotedLength = 200;

// At most kQuotedLength bytes of `text`, cut before a character, with a
// mark when something was left out.
std::string clipped(const std::string& text) {
    if (text.size() <= kQuotedLength)
        return text;
    // A byte of the form 10xxxxxx continues a UTF-8 character. If a two-byte character fills bytes
    // 199 and 200, text[200] is such a byte, so the end moves back to 199 and the character is
    // left out whole.
    size_t end = kQuotedLength;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "…";
}

}  // namespace

// The options are copied, but the streams are only referred to: they must outlive the runner,
// whose destructor may still write events.
HeadlessRunner::HeadlessRunner(const Options& options, std::string delegateClassName,
                               std::ostream& out, std::ostream& err)
    : options_(options), delegate_(std::move(delegateClassName)), out_(out), err_(err) {}

// Covers a runner destroyed before run() came to its end. After a finished run the handles are
// already zero and little is left to do.
HeadlessRunner::~HeadlessRunner() {
    stop();
}

// The ordered object keeps "type" and "t" at the front of the line; a field of either name in
// `fields` is dropped so that it cannot replace them.
void HeadlessRunner::emit(const std::string& type, const nlohmann::json& fields) {
    nlohmann::ordered_json line;
    line["type"] = type;
    // Rounded to microseconds, so a sum such as 0.30000000000000004 is written as 0.3.
    line["t"] = std::round(RunLoop::main().now() * 1e6) / 1e6;
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (it.key() != "type" && it.key() != "t")
                line[it.key()] = it.value();
    // Text from the app may not be valid UTF-8; it is written, not refused.
    out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    // A program reading through a pipe sees each event at once and can react before it sends the
    // next command.
    out_.flush();
}

// May fail halfway, with hooks already installed; run() then calls stop() to undo them.
bool HeadlessRunner::start() {
    Platform pieces;
    pieces.clock = Platform::Clock::Virtual;
    pieces.wallTimeAtZero = kWallTimeAtZero;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (options_.dataDir.empty()) {
        // Without a folder every run is a fresh install that leaves nothing.
        std::string pattern = (fs::temp_directory_path(ec) / "zimble-data-XXXXXX").string();
        // mkdtemp writes the chosen name into the pattern's own buffer. On failure it returns
        // null, dataDir_ stays empty and the check below ends the start.
        if (char* made = ::mkdtemp(pattern.data())) {
            dataDir_ = made;
            ownsDataDir_ = true;
        }
    } else {
        dataDir_ = options_.dataDir;
        fs::create_directories(dataDir_, ec);
    }
    if (dataDir_.empty()) {
        err_ << "zimble: cannot make a data folder\n";
        return false;
    }
    pieces.dataDirectory = dataDir_;
    pieces.resourcePath = options_.assets;
    pieces.preferredLanguages = options_.preferredLanguages();
    pieces.seed = options_.seed;
    pieces.audio = Platform::Audio::Recording;
    ScriptedServices::shared().reset();
    // The question is not answered here: the callback is handed to ScriptedServices, where the
    // grant-notifications command gives the answer.
    pieces.notificationPrompt = [](std::function<void(bool)> answer) {
        ScriptedServices::shared().askNotificationPermission(std::move(answer));
    };
    pieces.systemServices = std::make_shared<HeadlessSystemServices>();
    // Log lines join the other events in `out`, in the order they occur. The sink holds `this`, so
    // stop() has to remove it before the runner goes.
    pieces.logSink = [this](const std::string& text) { emit("log", {{"text", text}}); };
    pieces.logToStandardError = false;
    installPlatform(pieces);

    // The virtual clock waits for the network a frame at a time, so a page
    // or an answer from a local server arrives within the wait that asked
    // for it; a silent server costs each command at most the budget.
    auto& loop = RunLoop::main();
    // The budget is still 0 while the app launches, so the frame run by start() does not wait for
    // the network; run() fills it before each command. The last function tests the same condition
    // as the first.
    networkObserver_ = loop.addFrameObserver(
        RunLoop::kRenderPhase + 100,
        [this](double, double) {
            if (networkBudget_ <= 0 || !URLSession::shared().hasTransfers())
                return;
            // Measured on the real clock, because the wait takes real time. If a wait takes 0.5 of
            // the 2 seconds, 1.5 remain for later frames of the same command; an overrun leaves a
            // negative budget, which counts as spent.
            auto start = std::chrono::steady_clock::now();
            URLSession::shared().waitUntilTransfersIdle(networkBudget_);
            networkBudget_ -=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        },
        [this] { return networkBudget_ > 0 && URLSession::shared().hasTransfers(); });
    // Added before the launch, so that events raised while the app starts are written too.
    sink_ = addEventSink(
        [this](const std::string& type, const nlohmann::json& fields) { emit(type, fields); });

    // The flatness is 0.3 of a pixel expressed in points: at scale 2 it is 0.15.
    const Device& device = options_.device;
    render::Path::setFlatness(0.3 / device.scale);
    Application::shared().setScreen(device.points, device.scale, device.idiom);
    if (!launchApp(delegate_, err_))
        return false;
    // Work already due runs first, then one frame, so the first command meets an app that has been
    // through a frame.
    loop.runDue();
    loop.runFrame(RunLoop::kFrameInterval);
    return true;
}

// The app is terminated first, while the event sink and the data folder are still there for
// whatever it reports or stores on its way out.
void HeadlessRunner::stop() {
    if (Application::shared().isRunning())
        Application::shared().terminate();
    if (networkObserver_) {
        RunLoop::main().removeFrameObserver(networkObserver_);
        networkObserver_ = 0;
    }
    SystemServices::setShared(nullptr);
    // The log sink is given back together with the event sink, as both call into this runner.
    if (sink_) {
        removeEventSink(sink_);
        sink_ = 0;
        setLogSink(nullptr);
        setLogToStandardError(true);
    }
    // Only a folder made by start() is deleted; one named in the options stays for the next run.
    // The defaults are reset before the folder under them goes.
    if (ownsDataDir_) {
        UserDefaults::resetStandard();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
        ownsDataDir_ = false;
    }
    down_.clear();
}

// A command that fails is reported and the script goes on; a line that does not parse ends the
// run.
int HeadlessRunner::run(std::istream& in) {
    if (!start()) {
        stop();
        return 2;
    }
    std::string line;
    // Blank lines and comments count as well, so the number in a message matches the one an editor
    // shows.
    for (int number = 1;; ++number) {
        LineRead read = readScriptLine(in, line);
        if (read == LineRead::End)
            break;
        ParsedLine parsed;
        // The shift by 20 turns bytes into megabytes: 1048576 becomes 1.
        if (read == LineRead::TooLong)
            parsed.error = "longer than " + std::to_string(kMaxScriptLineBytes >> 20) + " MB";
        else
            parsed = parseScriptLine(line);
        // Has to come before the next test, since a blank line has no command either.
        if (parsed.isBlank())
            continue;
        if (!parsed.command) {
            std::string message = "line " + std::to_string(number) + ": " + clipped(parsed.error) +
                                  ": " + clipped(line);
            err_ << "zimble: " << message << "\n";
            emit("error", {{"message", message}});
            stop();
            return 2;
        }
        std::string problem;
        // Set anew rather than added to, so what one command leaves unspent does not pass to the
        // next.
        networkBudget_ = kNetworkWaitPerCommand;
        if (execute(*parsed.command, problem))
            emit("ok", nlohmann::json::object());
        else
            emit("error",
                 {{"message", "line " + std::to_string(number) + ": " + clipped(problem)}});
        // Tested after the answer is written, so quit gets its "ok" like other commands.
        if (parsed.command->kind == ScriptCommand::Kind::Quit)
            break;
    }
    stop();
    return 0;
}

// Touches are dropped when no app is running, as after a relaunch that failed.
void HeadlessRunner::touches(const std::vector<TouchInput>& changes) {
    if (!changes.empty() && Application::shared().isRunning())
        Application::shared().handleTouches(changes);
}

void HeadlessRunner::advance(double seconds) {
    RunLoop::main().advance(seconds);
}

// Carries out one parsed command. Those that take time run the clock inside this call, so what the
// app does meanwhile is reported before the command's own answer.
bool HeadlessRunner::execute(const ScriptCommand& c, std::string& problem) {
    using Kind = ScriptCommand::Kind;
    using Phase = TouchInput::Phase;
    auto& app = Application::shared();
    // Skips ids the script holds down: with finger 1000 down, a tap uses 1001.
    auto freeFinger = [this](int from) {
        while (down_.count(from))
            ++from;
        return from;
    };
    // Fingers down at `from`, one move a frame to `to` over `seconds`, up.
    auto stroke = [&](Point from, Point to, double seconds, int fingers) {
        std::vector<int> ids;
        std::vector<TouchInput> changes;
        for (int i = 0; i < fingers; ++i) {
            // The search goes on after the last id taken. Synthetic fingers are not entered in
            // down_, so starting from the same number would give two fingers one id.
            int id = freeFinger(ids.empty() ? kFirstSyntheticFinger : ids.back() + 1);
            ids.push_back(id);
            Point offset{kExtraFingerSpacing * i, 0};
            changes.push_back({id, Phase::Began, from + offset});
        }
        touches(changes);
        // At least one step, so a drag of 0 seconds still moves to its end and nothing is divided
        // by zero. If a frame were 1/60 s, 0.15 s would make 9 moves.
        int frames = std::max(1, int(std::lround(seconds / RunLoop::kFrameInterval)));
        for (int f = 1; f <= frames; ++f) {
            advance(seconds / frames);
            // With 4 frames this runs 0.25, 0.5, 0.75, 1, so the last move lands on `to`.
            double k = double(f) / frames;
            for (int i = 0; i < fingers; ++i)
                changes[i] = {ids[i], Phase::Moved,
                              from + (to - from) * k + Point{kExtraFingerSpacing * i, 0}};
            touches(changes);
        }
        // The changes still hold the points of the last move, so the fingers lift where they
        // stopped.
        for (auto& change : changes)
            change.phase = Phase::Ended;
        touches(changes);
    };

    switch (c.kind) {
        // Idle frames may be skipped here; strokes use the plain advance() between their moves.
        case Kind::Wait:
            RunLoop::main().advanceSkippingIdleFrames(c.seconds);
            return true;
        case Kind::Tap: {
            int id = freeFinger(kFirstSyntheticFinger);
            touches({{id, Phase::Began, c.from}});
            advance(kTapDuration);
            touches({{id, Phase::Ended, c.from}});
            return true;
        }
        case Kind::Touches: {
            std::vector<TouchInput> changes;
            // The whole line is checked before down_ changes, so a refused line leaves no finger
            // half recorded. The parser allows a finger once a line, so checking against the state
            // before the line is enough.
            for (const auto& t : c.touches) {
                bool isDown = down_.count(t.finger) > 0;
                if (t.phase == Phase::Began && isDown) {
                    problem = "finger " + std::to_string(t.finger) + " is already down";
                    return false;
                }
                if (t.phase != Phase::Began && !isDown) {
                    problem = "finger " + std::to_string(t.finger) + " is not down";
                    return false;
                }
            }
            for (const auto& t : c.touches) {
                Point at = t.location;
                if (t.phase == Phase::Ended || t.phase == Phase::Cancelled) {
                    // Up and cancel carry no point of their own; the finger's last one is used,
                    // and must be read before the entry is erased.
                    at = down_[t.finger];
                    down_.erase(t.finger);
                } else {
                    down_[t.finger] = at;
                }
                changes.push_back({t.finger, t.phase, at});
            }
            // Sent in one call, so the app gets the changes of one line together.
            touches(changes);
            return true;
        }
        case Kind::Drag:
            stroke(c.from, c.to, c.seconds, c.fingers);
            return true;
        case Kind::Swipe: {
            // A swipe right about a centre of (160, 240) runs from (60, 240) to (260, 240).
            Point centre = app.screenBounds().center();
            Point half = c.direction * (kSwipeLength / 2);
            stroke(centre - half, centre + half, kSwipeDuration, c.fingers);
            return true;
        }
        case Kind::Shake: {
            Accelerometer::shared().deliverShake(c.x);
            return true;
        }
        case Kind::Tilt:
            Accelerometer::shared().deliverReading(c.x, c.y, c.z);
            return true;
        case Kind::Set: {
            // The parser has checked the type's name, but whether the text fits the type is only
            // found out here.
            auto type = UserDefaults::typeNamed(c.type);
            if (!type || !UserDefaults::standard().setValueFromText(c.key, *type, c.value)) {
                problem = "'" + c.value + "' is not a " + c.type;
                return false;
            }
            return true;
        }
        case Kind::Unset:
            UserDefaults::standard().removeObjectForKey(c.key);
            return true;
        case Kind::Get: {
            auto type = UserDefaults::typeNamed(c.type);
            if (!type) {
                problem = "no store type " + c.type;
                return false;
            }
            emit("value", {{"key", c.key},
                           {"value", UserDefaults::standard().jsonValueForKey(c.key, *type)}});
            return true;
        }
        case Kind::GrantNotifications:
            ScriptedServices::shared().answerNotificationPermission(c.yes);
            return true;
        case Kind::AdvanceWallClock:
            RunLoop::main().moveWallClock(c.seconds);
            // Observers hear of the jump first; then whatever has become due is run.
            NotificationCenter::defaultCenter().post(kSignificantTimeChangeNotification);
            RunLoop::main().runDue();
            return true;
        case Kind::CanSendMail:
            ScriptedServices::shared().canSendMail = c.yes;
            return true;
        case Kind::Screenshot:
            return screenshot(c.name, problem);
        case Kind::Tree:
            emit("tree", {{"root", app.viewTree(c.presentation)}});
            return true;
        case Kind::Relaunch: {
            // The user's fingers do not survive the app, nor a question it
            // asked.
            down_.clear();
            ScriptedServices::shared().notificationQuestion = nullptr;
            // The old app ends before the loop and the defaults are reset beneath it. The data
            // folder is kept, so the new app starts from what the old one stored.
            if (app.isRunning())
                app.terminate();
            RunLoop::main().reset();
            UserDefaults::resetStandard();
            const Device& device = options_.device;
            app.setScreen(device.points, device.scale, device.idiom);
            // A failure here does not end the run: later commands are still executed, without an
            // app to take their touches.
            if (!app.launch(delegate_)) {
                problem = "the app did not launch again";
                return false;
            }
            RunLoop::main().runDue();
            RunLoop::main().runFrame(RunLoop::kFrameInterval);
            return true;
        }
        // Nothing to do here; run() leaves its loop after the answer.
        case Kind::Quit:
            return true;
    }
    return true;
}

bool HeadlessRunner::screenshot(const std::string& name, std::string& problem) {
    const Device& device = options_.device;
    // The picture is in pixels: 320 by 480 points at scale 2 gives 640 by 960.
    int w = int(std::lround(device.points.width * device.scale));
    int h = int(std::lround(device.points.height * device.scale));
    // The renderer is kept from one screenshot to the next, which is why it is cleared before
    // drawing.
    if (!renderer_ || renderer_->width() != w || renderer_->height() != h)
        renderer_ = render::Renderer::makeSoftware(w, h);
    render::DrawList list;
    list.setScale(device.scale);
    Application::shared().compose(list);
    renderer_->clear(Color::black());
    renderer_->draw(list);

    namespace fs = std::filesystem;
    // The name may hold folders, as in "menu/first", which are made when needed. The parser
    // refuses a leading '/', because joining an absolute path would discard the shots folder.
    fs::path path = fs::path(options_.shots.empty() ? "." : options_.shots) / (name + ".png");
    std::error_code ec;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    // An error from making the folder is not looked at above; it shows here as a failed write.
    if (!renderer_->writePNG(path.string())) {
        problem = "cannot write " + path.string();
        return false;
    }
    emit("screenshot", {{"path", path.string()}});
    return true;
}

}  // namespace tk::platform
