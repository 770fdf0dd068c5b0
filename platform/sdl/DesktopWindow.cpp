#include "platform/sdl/DesktopWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/Startup.h"
#include "platform/sdl/DesktopSession.h"
#include "platform/sdl/DesktopSystemServices.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/Numeric.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/Accelerometer.h"
#include "toolkit/media/AudioSystem.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/Animation.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/Window.h"

namespace tk::platform {

namespace {

// The mouse's fingers, clear of the ids given to real touches.
constexpr int kMouseFinger = 1000;
constexpr double kSecondFingerOffset = 40;  // points to the right
constexpr double kStatsInterval = 5;
// A still screen wakes at least this often, in case a wake-up was missed.
constexpr double kLongestSleep = 1;
// How much sooner than a refresh after its start a frame on a display that
// waits for vsync is due: more than the error of a refresh rate in whole
// hertz, less than a refresh.
constexpr double kVsyncAllowance = 0.002;

}  // namespace

DesktopWindow::DesktopWindow(const Options& options)
    : options_(options),
      lock_([this] { askToUnlock(); }),
      self_(std::make_shared<DesktopWindow*>(this)) {}

DesktopWindow::~DesktopWindow() {
    *self_ = nullptr;
    renderer_.reset();
    if (sdlRenderer_)
        SDL_DestroyRenderer(sdlRenderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool DesktopWindow::open() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A locked window keeps the desktop's own shortcuts too, where the
    // window system lets it.
    SDL_SetHint(SDL_HINT_ALLOW_ALT_TAB_WHILE_GRABBED, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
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
    if (!openRenderer()) {
        std::fprintf(stderr, "zimble: cannot draw in the window: %s\n", SDL_GetError());
        return false;
    }
    wakeEvent_ = SDL_RegisterEvents(1);
    if (options_.kiosk) {
        lock_.lock();
        SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
    }
    if (options_.fullscreen)
        setFullscreen(true);
    updateScreen();
    return true;
}

bool DesktopWindow::openRenderer() {
    if (presentationPathHere() == PresentationPath::CPU) {
        // Created before any GL renderer could claim the window.
        surface_.emplace(window_);
        if (surface_->open()) {
            renderer_ = render::Renderer::makeSoftware(surface_->width(), surface_->height());
            return true;
        }
        log(std::string("Window: no window surface (") + SDL_GetError() + "); drawing through GL");
        surface_.reset();
    }
    sdlRenderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) {
        log(std::string("Window: no accelerated renderer (") + SDL_GetError() +
            "); drawing in software");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdlRenderer_)
        return false;
    SDL_RendererInfo info;
    presentWaitsForDisplay_ =
        SDL_GetRendererInfo(sdlRenderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    renderer_ = std::make_unique<render::Renderer>(sdlRenderer_);
    return true;
}

Size DesktopWindow::pixelSize() const {
    if (surface_)
        return {double(surface_->width()), double(surface_->height())};
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    return {double(w), double(h)};
}

double DesktopWindow::pixelsPerPoint() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    double pw = pixelSize().width;
    return w > 0 && pw > 0 ? pw / w : 1;
}

// The layout (phone or tablet) is chosen once, from the window's shape when
// the app starts: its screens are laid out by frame as they are made, so a
// new layout under live screens would leave them half re-laid. Later sizes,
// rotations and full screen scale that layout to fit.
void DesktopWindow::updateScreen() {
    Size pixels = pixelSize();
    if (pixels.width <= 0 || pixels.height <= 0)
        return;
    fit_ = fitChosen_ ? fit_.refit(pixels) : ScreenFit::choose(pixels, pixelsPerPoint());
    fitChosen_ = true;
    damage_.invalidate();
    Application::shared().setScreen(fit_.points, fit_.scale, fit_.idiom);
    Layer::noteChange();
}

bool DesktopWindow::isFullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void DesktopWindow::setFullscreen(bool fullscreen) {
    if (!window_)
        return;
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        log(std::string("Window: full screen is not available here (") + SDL_GetError() + ")");
    // Full screen is where a child plays alone: the keys lock with it.
    if (fullscreen)
        lock_.lock();
    SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
    SDL_SetWindowKeyboardGrab(window_, lock_.isLocked() ? SDL_TRUE : SDL_FALSE);
    updateScreen();
}

void DesktopWindow::unlock() {
    lock_.unlock();
    SDL_SetWindowKeyboardGrab(window_, SDL_FALSE);
    if (isFullscreen())
        setFullscreen(false);
}

double DesktopWindow::refreshInterval() const {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return 1.0 / mode.refresh_rate;
    return RunLoop::kFrameInterval;
}

void DesktopWindow::mouse(TouchInput::Phase phase, double x, double y) {
    double ppp = pixelsPerPoint();
    Point at = fit_.toScreen({x * ppp, y * ppp});
    std::vector<TouchInput> changes;
    for (int i = 0; i < mouseFingers_; ++i)
        changes.push_back({kMouseFinger + i, phase, Point{at.x + kSecondFingerOffset * i, at.y}});
    Application::shared().handleTouches(changes);
}

void DesktopWindow::finger(const SDL_TouchFingerEvent& e) {
    using Phase = TouchInput::Phase;
    Size pixels = pixelSize();
    Point pixel{e.x * pixels.width, e.y * pixels.height};
    Phase phase = e.type == SDL_FINGERDOWN ? Phase::Began
                  : e.type == SDL_FINGERUP ? Phase::Ended
                                           : Phase::Moved;
    auto key = std::make_pair(e.touchId, e.fingerId);
    auto it = fingers_.find(key);
    if (phase == Phase::Began) {
        // A finger landing on the black border around the app is no touch.
        if (it != fingers_.end() || !fit_.contains(pixel))
            return;
        it = fingers_.emplace(key, nextFinger_++).first;
        if (nextFinger_ >= kMouseFinger)
            nextFinger_ = 1;
    } else if (it == fingers_.end()) {
        return;
    }
    int id = it->second;
    if (phase == Phase::Ended)
        fingers_.erase(it);
    Application::shared().handleTouches({{id, phase, fit_.toScreen(pixel)}});
}

void DesktopWindow::key(const SDL_KeyboardEvent& e) {
    SDL_Keycode code = e.keysym.sym;
    if (e.repeat)
        return;
    if (lock_.isLocked()) {
        // Every key is ignored; Escape held long enough asks for an adult.
        if (code == SDLK_ESCAPE) {
            if (e.type == SDL_KEYDOWN)
                lock_.escapeDown();
            else
                lock_.escapeUp();
        }
        return;
    }
    if (e.type != SDL_KEYDOWN)
        return;
    if (code == SDLK_ESCAPE) {
        quit_ = true;
    } else if (code == SDLK_F11) {
        setFullscreen(!isFullscreen());
    } else if (code == SDLK_s) {
        Accelerometer::shared().deliverShake(kShakeG);
    }
}

void DesktopWindow::askToUnlock() {
    std::weak_ptr<DesktopWindow*> self = self_;
    Application::shared().requestParentalCheck([self] {
        if (auto window = self.lock(); window && *window)
            (*window)->unlock();
    });
}

void DesktopWindow::handle(const SDL_Event& e) {
    using Phase = TouchInput::Phase;
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            // Whatever uncovers or resizes the window needs its picture again.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SHOWN) {
                Layer::noteChange();
                damage_.invalidate();
            }
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                updateScreen();
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
                Application::shared().willEnterForeground();
            break;
        case SDL_RENDER_DEVICE_RESET:
            // The GPU's textures are lost: made again as they are drawn.
            if (sdlRenderer_)
                renderer_->rendererReset();
            [[fallthrough]];
        case SDL_RENDER_TARGETS_RESET:
            Layer::noteChange();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(e.key);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                mouseFingers_)
                break;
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
            mouse(Phase::Ended, e.button.x, e.button.y);
            mouseFingers_ = 0;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            finger(e.tfinger);
            break;
        case SDL_SENSORUPDATE:
            if (sdlSensor_ && e.sensor.which == SDL_SensorGetInstanceID(sdlSensor_))
                Accelerometer::shared().deliverReading(e.sensor.data[0] / SDL_STANDARD_GRAVITY,
                                                       e.sensor.data[1] / SDL_STANDARD_GRAVITY,
                                                       e.sensor.data[2] / SDL_STANDARD_GRAVITY);
            break;
        case SDL_AUDIODEVICEADDED:
            if (!e.adevice.iscapture)
                AudioSystem::outputDeviceAdded();
            break;
        case SDL_AUDIODEVICEREMOVED:
            if (!e.adevice.iscapture)
                AudioSystem::outputDeviceRemoved();
            break;
        default:
            // A post from another thread (wakeEvent_): the next frame runs it.
            break;
    }
}

bool DesktopWindow::isMoving() const {
    // A display link may draw anything; animations count where they show.
    if (RunLoop::main().hasRunningDisplayLinks())
        return true;
    auto window = Application::shared().keyWindow();
    return window && Animator::shared().animatesUnder(window->layer());
}

bool DesktopWindow::frame(double duration) {
    auto& loop = RunLoop::main();
    const bool moving = isMoving();
    loop.runFrame(duration);
    // Taken after layout, which ran in the frame, so its changes count.
    if (!Layer::takeChange() && !moving && !isMoving())
        return false;
    draw();
    if (surface_)
        surface_->present(shownRects_);
    else
        renderer_->present();
    return true;
}

void DesktopWindow::draw() {
    Application::shared().compose(list_);
    SDL_Rect area{int(fit_.origin.x), int(fit_.origin.y),
                  int(std::ceil(fit_.points.width * fit_.scale)),
                  int(std::ceil(fit_.points.height * fit_.scale))};
    if (surface_) {
        // The CPU draws again only what changed in the app's area; the
        // window's surface keeps the rest and the black border around it.
        const auto& rects = damage_.update(list_, area.w, area.h);
        const bool whole = rects.size() == 1 && rects[0].w == area.w && rects[0].h == area.h;
        shownRects_.clear();
        if (whole) {
            surface_->fillOutside(area);
            Size window = pixelSize();
            shownRects_.push_back({0, 0, int(window.width), int(window.height)});
        }
        for (const SDL_Rect& r : rects) {
            renderer_->setOutputArea(r.x, r.y, r.w, r.h);
            renderer_->clear(Color::black());
            renderer_->draw(list_);
            surface_->put(*renderer_->cpuOutput(), area.x + r.x, area.y + r.y);
            if (!whole)
                shownRects_.push_back({area.x + r.x, area.y + r.y, r.w, r.h});
        }
        return;
    }
    // The whole window goes black; the app draws in its own area of it.
    renderer_->clear(Color::black());
    SDL_RenderSetViewport(sdlRenderer_, &area);
    renderer_->draw(list_);
    SDL_RenderSetViewport(sdlRenderer_, nullptr);
}

void DesktopWindow::reportFrameStats(double now) {
    const double cpu = double(std::clock()) / CLOCKS_PER_SEC;
    const double span = now - statsStart_;
    std::sort(statsWork_.begin(), statsWork_.end());
    auto at = [this](double q) {
        return statsWork_.empty() ? 0.0
                                  : 1000 * statsWork_[size_t(double(statsWork_.size() - 1) * q)];
    };
    char text[300];
    std::snprintf(text, sizeof text,
                  "Window: %.2f ms a frame on average, %.2f ms at worst; %zu drawn at %.0f x "
                  "%.0f pixels: work p50 %.2f ms, p95 %.2f ms, worst %.2f ms; CPU %.0f%% of a "
                  "core; layer pictures %zu, %.1f MB",
                  1000 * span / statsFrames_, 1000 * statsWorst_, statsWork_.size(),
                  pixelSize().width, pixelSize().height, at(0.5), at(0.95), at(1),
                  span > 0 && statsCPU_ > 0 ? 100 * (cpu - statsCPU_) / span : 0.0,
                  renderer_->layerPictures().count(),
                  double(renderer_->layerPictures().bytes()) / 1e6);
    log(text);
    statsStart_ = now, statsFrames_ = 0, statsWorst_ = 0, statsCPU_ = cpu;
    statsWork_.clear();
}

std::shared_ptr<render::Bitmap> DesktopWindow::readPixels() const {
    return surface_ ? surface_->readPixels() : renderer_->readPixels();
}

int DesktopWindow::run(const std::string& delegateClassName) {
    if (!open())
        return 1;
    Platform pieces;
    Uint32 wake = wakeEvent_;
    pieces.wake = [wake] {
        SDL_Event e{};
        e.type = wake;
        SDL_PushEvent(&e);
    };
    pieces.dataDirectory = options_.dataDir;
    pieces.resourcePath = options_.assets;
    pieces.preferredLanguages = options_.preferredLanguages();
    pieces.seed = options_.seed;
    pieces.systemServices = std::make_shared<DesktopSystemServices>();
    session_ = std::make_unique<DesktopSession>(DesktopSession::ownProgram());
    pieces.notificationPresenter = session_->notificationPresenter();
    pieces.notificationScheduler = session_->notificationScheduler();
    pieces.accelerometerListening = [this](bool listening) { listenToSensor(listening); };
    installPlatform(pieces);
    if (!launchApp(delegateClassName)) {
        endSession();
        return 1;
    }

    auto& loop = RunLoop::main();
    double last = loop.now();
    double due = last;  // when the frame that just ran was due
    bool presented = true;
    statsStart_ = last;
    statsCPU_ = double(std::clock()) / CLOCKS_PER_SEC;
    while (!quit_) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            handle(e);
        if (quit_)
            break;
        double now = loop.now();
        // After a still spell the first frame is one refresh long, so
        // nothing started by it jumps by the time spent asleep.
        double duration = presented ? std::max(now - last, 0.0) : refreshInterval();
        last = now;
        presented = frame(duration);

        if (options_.frameStats) {
            ++statsFrames_;
            statsWorst_ = std::max(statsWorst_, duration);
            // The frame's own work: composing, rasterising and presenting.
            if (presented)
                statsWork_.push_back(loop.now() - now);
            if (now - statsStart_ >= kStatsInterval)
                reportFrameStats(now);
        }
        // With vsync the present above waited for the display, so this
        // frame started at the last refresh and the display keeps the beat:
        // the next frame is due a little less than a refresh after this
        // one's start. (A beat of our own, from the refresh rate the display
        // reports in whole hertz, would drift against the display and drop
        // a frame now and then; the allowance still paces a driver that
        // ignores vsync.) Without vsync, sleep until the next frame is due
        // or something wakes the loop: frames are due a refresh apart from
        // when the last was due, not from when it woke, so waking a little
        // late (sleeps are in whole milliseconds) does not slow every frame;
        // one late by more than that starts the beat again from now. A
        // still screen sleeps until an event (a post from another thread
        // sends one) or the next due timer.
        if (presented && presentWaitsForDisplay_)
            due = now + refreshInterval() - kVsyncAllowance;
        else
            due = std::max(due + refreshInterval(), loop.now());
        double next = due;
        if (!presented && !isMoving())
            next = std::max(next, std::min({loop.nextDueTime(), Animator::shared().nextEndTime(),
                                            loop.now() + kLongestSleep}));
        double wait = next - loop.now();
        if (wait >= 0.0005) {
            SDL_Event pending;
            if (SDL_WaitEventTimeout(&pending, clampedInt(std::lround(wait * 1000), 1, 1000000)))
                handle(pending);
        }
    }
    // Closing the window, as any way out, saves the settings.
    if (Application::shared().isRunning())
        Application::shared().terminate();
    // Before SDL closes: a song still decoding is given up and its thread
    // joined, so no decode runs on into the library's shutdown.
    AudioSystem::shutdown();
    endSession();
    return 0;
}

void DesktopWindow::endSession() {
    RunLoop::main().setWakeHandler(nullptr);
    auto& notifications = UserNotificationCenter::current();
    notifications.setPresenter(nullptr);
    notifications.setScheduler(nullptr);
    Accelerometer::shared().setListeningHandler(nullptr);
    listenToSensor(false);
    session_.reset();
}

// SDL's own sensor where it finds an accelerometer (it reports m/s²),
// otherwise the session's sensor proxy.
void DesktopWindow::listenToSensor(bool listening) {
    if (!listening) {
        if (sdlSensor_)
            SDL_SensorClose(sdlSensor_);
        sdlSensor_ = nullptr;
        session_->listenToSensor(false);
        return;
    }
    if (SDL_WasInit(SDL_INIT_SENSOR) || SDL_InitSubSystem(SDL_INIT_SENSOR) == 0)
        for (int i = 0; i < SDL_NumSensors() && !sdlSensor_; ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
                sdlSensor_ = SDL_SensorOpen(i);
    if (!sdlSensor_)
        session_->listenToSensor(true);
}

}  // namespace tk::platform
