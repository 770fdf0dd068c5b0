/*
 * Opens a desktop SDL window, launches the app in it and turns SDL events into touches,
 * accelerometer readings and lifecycle calls. A pass of the loop in run() drains the events,
 * advances the main run loop by the time elapsed, then composes and presents a frame.
 * updateScreen() keeps the window's size and pixel ratio, on which drawing and finger positions
 * depend. A custom SDL event lets the run loop cut short the sleep between frames.
 */
#include "platform/sdl/WindowPlatform.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/media/Accelerometer.h"
#include "toolkit/media/AudioSystem.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/Path.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/services/DesktopNotifications.h"
#include "toolkit/services/UserNotificationCenter.h"
#include "toolkit/ui/Application.h"

namespace tk::platform {

namespace {

// The mouse's fingers, clear of the ids given to real touches.
constexpr int kMouseFinger = 1000;
constexpr double kSecondFingerOffset = 40;  // points to the right
constexpr double kShakeG = 3;
// Seconds the shake reading stands before the reading at rest replaces it.
constexpr double kShakeHold = 0.1;
constexpr double kStatsInterval = 5;

class Window {
  public:
    Window(const Options& options, std::string delegate)
        : options_(options), delegate_(std::move(delegate)) {}
    ~Window() {
        // Taken down in the reverse of the order open() builds them, SDL itself last. The null
        // checks cover an open() that failed halfway.
        renderer_.reset();
        if (sdlRenderer_)
            SDL_DestroyRenderer(sdlRenderer_);
        if (window_)
            SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    int run();

  private:
    bool open();
    void updateScreen();
    void handle(const SDL_Event& e);
    void mouse(TouchInput::Phase phase, double x, double y);
    void drawFrame();
    double refreshInterval() const;

    Options options_;
    std::string delegate_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<render::Renderer> renderer_;
    render::DrawList list_;
    // Also turns SDL's fractional finger positions into points.
    Size points_;
    double scale_ = 1;
    bool quit_ = false;
    Uint32 wakeEvent_ = 0;

    // Real fingers by SDL's ids, given small ids of our own.
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers_;
    int nextFinger_ = 1;
    int mouseFingers_ = 0;  // 0 while the button is up, else 1 or 2

    double statsStart_ = 0, statsWorst_ = 0;
    int statsFrames_ = 0;
};

bool Window::open() {
    // With these two off SDL does not report a touch as a mouse press too, or the reverse, so one
    // contact reaches the app once.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "zimble: cannot start SDL: %s\n", SDL_GetError());
        return false;
    }
    const Device& device = options_.device;
    window_ = SDL_CreateWindow("Zimble", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               int(device.points.width), int(device.points.height),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        std::fprintf(stderr, "zimble: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    // Vsync makes present() wait for the display. The software fallback is asked for without it,
    // and run() then paces the frames itself.
    sdlRenderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) {
        log(std::string("Window: no accelerated renderer (") + SDL_GetError() +
            "); drawing in software");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdlRenderer_) {
        std::fprintf(stderr, "zimble: cannot draw in the window: %s\n", SDL_GetError());
        return false;
    }
    renderer_ = std::make_unique<render::Renderer>(sdlRenderer_);
    wakeEvent_ = SDL_RegisterEvents(1);
    return true;
}

// The screen is the window's size in points at the drawable's pixel ratio.
void Window::updateScreen() {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph);
    // A window with no area keeps the last good size, and the division below never meets a zero
    // width.
    if (w <= 0 || h <= 0)
        return;
    points_ = {double(w), double(h)};
    // A window 400 wide with 800 pixels across has scale 2, and the flatness becomes 0.3 / 2 =
    // 0.15.
    scale_ = pw > 0 ? double(pw) / w : 1;
    render::Path::setFlatness(0.3 / scale_);
    Application::shared().setScreen(points_, scale_, options_.device.idiom);
}

// Seconds per frame on the display that holds the window now, asked for anew so that a move to
// another display is followed. A failed query, or SDL's rate of 0 for unknown, falls back to the
// run loop's interval.
double Window::refreshInterval() const {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return 1.0 / mode.refresh_rate;
    return RunLoop::kFrameInterval;
}

// Sends a change for each finger the press began with, in one call: two fingers at x = 100 are ids
// 1000 and 1001 at 100 and 140.
void Window::mouse(TouchInput::Phase phase, double x, double y) {
    std::vector<TouchInput> changes;
    for (int i = 0; i < mouseFingers_; ++i)
        changes.push_back({kMouseFinger + i, phase, Point{x + kSecondFingerOffset * i, y}});
    Application::shared().handleTouches(changes);
}

void Window::handle(const SDL_Event& e) {
    using Phase = TouchInput::Phase;
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                updateScreen();
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
                Application::shared().willEnterForeground();
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat)
                break;
            if (e.key.keysym.sym == SDLK_ESCAPE) {
                quit_ = true;
            } else if (e.key.keysym.sym == SDLK_s) {
                // The second reading is that of a device at rest, face up. Its timer is on the
                // main run loop, so it comes from a later runFrame().
                Accelerometer::shared().deliverReading(kShakeG, 0, 0);
                RunLoop::main().scheduleTimer(kShakeHold, false, [](Timer&) {
                    Accelerometer::shared().deliverReading(0, 0, -1);
                });
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                mouseFingers_)
                break;
            // Shift counts at the press alone; letting go of it during a drag keeps both fingers.
            // The count must be set before mouse(), which loops over it.
            mouseFingers_ = (SDL_GetModState() & KMOD_SHIFT) ? 2 : 1;
            mouse(Phase::Began, e.button.x, e.button.y);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID && mouseFingers_)
                mouse(Phase::Moved, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                !mouseFingers_)
                break;
            // The lift goes out while the count still stands; cleared first, it would reach no
            // finger and the touch would never end.
            mouse(Phase::Ended, e.button.x, e.button.y);
            mouseFingers_ = 0;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto key = std::make_pair(e.tfinger.touchId, e.tfinger.fingerId);
            // SDL gives positions as fractions of the window: 0.5 across a width of 400 is 200
            // points.
            Point at{e.tfinger.x * points_.width, e.tfinger.y * points_.height};
            Phase phase = e.type == SDL_FINGERDOWN ? Phase::Began
                          : e.type == SDL_FINGERUP ? Phase::Ended
                                                   : Phase::Moved;
            auto it = fingers_.find(key);
            if (phase == Phase::Began) {
                if (it != fingers_.end())
                    break;
                // Ids run from 1 to 999 and then start over, staying below the mouse's 1000.
                it = fingers_.emplace(key, nextFinger_++).first;
                if (nextFinger_ >= kMouseFinger)
                    nextFinger_ = 1;
            } else if (it == fingers_.end()) {
                break;
            }
            // Copied out first, since erasing the entry invalidates the iterator.
            int id = it->second;
            if (phase == Phase::Ended)
                fingers_.erase(it);
            Application::shared().handleTouches({{id, phase, at}});
            break;
        }
        default:
            if (e.type == wakeEvent_) {
                // A post from another thread: the next frame runs it.
            }
            break;
    }
}

void Window::drawFrame() {
    list_.clear();
    list_.setScale(scale_);
    Application::shared().compose(list_);
    renderer_->clear(Color::black());
    renderer_->draw(list_);
    renderer_->present();
}

// Returns 1 when the window cannot open or the delegate cannot launch, and 0 after a normal quit.
int Window::run() {
    if (!open())
        return 1;
    auto& loop = RunLoop::main();
    loop.useRealClock();
    Uint32 wake = wakeEvent_;
    // Captures the event type by value, so the handler holds no pointer to this Window. The pushed
    // event ends the timed wait below early.
    loop.setWakeHandler([wake] {
        SDL_Event e{};
        e.type = wake;
        SDL_PushEvent(&e);
    });
    // Data directory, resources and seed are set before launch(), so the app starts with them in
    // place.
    if (!options_.dataDir.empty())
        UserDefaults::setDataDirectory(options_.dataDir);
    if (!options_.assets.empty())
        Bundle::main().setResourcePath(options_.assets);
    if (options_.seed)
        setRandomSource(makeSeededRandom(*options_.seed));
    AudioSystem::useMixerBackend();
    UserNotificationCenter::current().start();
    DesktopNotifications::install();

    updateScreen();
    auto& app = Application::shared();
    if (!app.launch(delegate_)) {
        std::fprintf(stderr, "zimble: no application delegate class named %s\n", delegate_.c_str());
        loop.setWakeHandler(nullptr);
        return 1;
    }

    double last = loop.now();
    statsStart_ = last;
    while (!quit_) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            handle(e);
        if (quit_)
            break;
        double now = loop.now();
        double duration = std::max(now - last, 0.0);
        last = now;
        loop.runFrame(duration);
        drawFrame();

        if (options_.frameStats) {
            // Counted before the average is taken, so the divisor is at least 1; 300 frames in 5 s
            // give 1000 * 5 / 300 = 16.67 ms.
            ++statsFrames_;
            statsWorst_ = std::max(statsWorst_, duration);
            if (now - statsStart_ >= kStatsInterval) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "Window: %.2f ms a frame on average, %.2f ms at worst",
                              1000 * (now - statsStart_) / statsFrames_, 1000 * statsWorst_);
                log(text);
                statsStart_ = now, statsFrames_ = 0, statsWorst_ = 0;
            }
        }
        // With vsync the present above waited for the display; without it,
        // sleep until the next frame is due or something wakes the loop.
        double next = last + refreshInterval();
        double wait = next - loop.now();
        // At 60 Hz a frame that took 4 ms leaves about 12.7 ms, cut to 12 for SDL; under a
        // millisecond would be cut to 0. The event that ends the wait is already off the queue, so
        // it must be handled here.
        if (wait > 0.001) {
            SDL_Event pending;
            if (SDL_WaitEventTimeout(&pending, int(wait * 1000)))
                handle(pending);
        }
    }
    if (app.isRunning())
        app.terminate();
    // Removed before the Window's destructor shuts SDL down, because the handler pushes SDL
    // events.
    loop.setWakeHandler(nullptr);
    return 0;
}

}  // namespace

int runWindow(const Options& options, const std::string& delegateClassName) {
    Window window(options, delegateClassName);
    return window.run();
}

}  // namespace tk::platform
