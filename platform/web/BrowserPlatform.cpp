#include "platform/web/BrowserPlatform.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Startup.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/media/Accelerometer.h"
#include "toolkit/media/AudioSystem.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/Window.h"

extern "C" void zimbleKeepRuntime();  // library.js

namespace tk::platform {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kStandardGravity = 9.80665;  // m/s² in one g
// A page this wide on its short side is a tablet's.
constexpr double kTabletShortSide = 600;
// Past this ratio a phone's canvas costs more fill than the eye sees.
constexpr double kMaxPixelRatio = 3;
// A frame drawn on the CPU gives the page its thread back once this long
// has gone into it, going on in the page's next task: a frame that drew the
// whole canvas in one go (the first, a new screen) held the page for over
// 100 ms, and a phone's slower CPU holds it several times as long, deaf to
// touches. Its boxes are drawn in bands of rows, as many as fit in the time
// left at the pace of the band before (each band costs a pass over the
// draw list, so none is thinner than this).
constexpr double kDrawingSliceMs = 6;
constexpr int kFewestRows = 8;
// And no band makes more new layer pictures than about this many pixels
// (a dot's, at 120 points and 1.75 pixels a point), nor one over four
// times as large: the home screen's second frame made all its dots'
// pictures and one of the whole window in one band, 90-110 ms.
constexpr size_t kNewPicturePixelsPerBand = 48 * 1024;
// A screen that moves as a whole (a game, the home screen) is drawn at no
// more than this: every frame fills every pixel, and the fill grows with the
// square of the ratio (at 3 its frames took 1.7 to 3 times as long as at 2
// in Chromium). Moving dots and large numbers stay sharp at 2; menus and
// text keep the display's own ratio.
constexpr double kAnimatedScreenPixelRatio = 2;
// The app's screens are portrait, from a tall phone (390 x 844) to a
// squarish tablet (3 : 4). A page wider than that (a phone on its side, a
// desktop browser) shows the app upright in the middle, the rest black.
constexpr double kTallest = 390.0 / 844.0;
constexpr double kSquarest = 3.0 / 4.0;
// The mouse's finger, clear of the ids given to real touches.
constexpr int kMouseFinger = 1000;

// The page's safe-area insets (a notch, the home indicator) as CSS reports
// them when the page covers the whole screen; zero in a browser tab.
// clang-format off
EM_JS(void, readSafeArea, (double* out), {
    var probe = document.createElement('div');
    probe.style.cssText = 'position:fixed;visibility:hidden;' +
                          'padding:env(safe-area-inset-top) env(safe-area-inset-right) ' +
                          'env(safe-area-inset-bottom) env(safe-area-inset-left)';
    document.body.appendChild(probe);
    var s = getComputedStyle(probe);
    var sides = [ s.paddingTop, s.paddingLeft, s.paddingBottom, s.paddingRight ];
    for (var i = 0; i < 4; ++i)
        HEAPF64[(out >> 3) + i] = parseFloat(sides[i]) || 0;
    probe.remove();
});
// clang-format on

// What only a user's gesture may start: audio, the motion sensor's
// permission (iOS asks), full screen (not when the page already runs from
// the home screen, which opens it full screen).
// clang-format off
EM_JS(void, unlockOnGesture, (), {
    var sdl = Module['SDL2'];
    if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running')
        sdl.audioContext.resume();
    if (Module['zimbleGestureSeen'])
        return;
    Module['zimbleGestureSeen'] = true;
    var motion = typeof DeviceMotionEvent !== 'undefined' ? DeviceMotionEvent : null;
    if (motion && typeof motion.requestPermission === 'function')
        motion.requestPermission().catch(function() {});
    var standalone = window.matchMedia && matchMedia('(display-mode: standalone)').matches;
    var root = document.documentElement;
    var noFullScreen = new URLSearchParams(location.search).get('fullscreen') === 'no';
    // The screen turns with the phone only where the page is full screen
    // (or installed); elsewhere a turned page is letterboxed.
    var lockPortrait = function() {
        if (screen.orientation && screen.orientation.lock)
            screen.orientation.lock('portrait').catch(function() {});
    };
    if (!standalone && !noFullScreen && !document.fullscreenElement && root.requestFullscreen)
        root.requestFullscreen({navigationUI : 'hide'}).then(lockPortrait, function() {});
    else
        lockPortrait();
});

// The page's size in CSS pixels, and the canvas placed on it.
EM_JS(void, readPageSize, (double* out), {
    HEAPF64[out >> 3] = window.innerWidth;
    HEAPF64[(out >> 3) + 1] = window.innerHeight;
});
EM_JS(void, placeCanvas, (double x, double y, double w, double h), {
    var style = Module['canvas'].style;
    style.left = x + 'px';
    style.top = y + 'px';
    style.width = w + 'px';
    style.height = h + 'px';
});

// Hidden, the page stays silent (music stops where the phone shows another
// app); shown again, what was playing goes on.
EM_JS(void, setAudioSuspended, (bool suspended), {
    var sdl = Module['SDL2'];
    if (!sdl || !sdl.audioContext)
        return;
    if (suspended && sdl.audioContext.state === 'running')
        sdl.audioContext.suspend();
    else if (!suspended && sdl.audioContext.state === 'suspended')
        sdl.audioContext.resume();
});

// The browser's back (Android's gesture, the back button): the page keeps
// an entry of its own in the history, and each back spent on it goes back
// in the app and puts it again; at the home screen it is left spent, so the
// next back leaves the page. The next touch puts it again: it may lead away
// from the home screen, into a game a back must not leave.
EM_JS(void, takeBackGesture, (), {
    var spent = false;
    var keep = function() {
        spent = false;
        history.pushState({zimble : true}, "");
    };
    keep();
    window.addEventListener('popstate', function() {
        if (Module['_zimbleGoBack']())
            keep();
        else
            spent = true;
    });
    window.addEventListener('pointerdown', function() {
        if (spent)
            keep();
    }, true);
});
// clang-format on

// clang-format off
EM_JS(bool, audioRunning, (), {
    var sdl = Module['SDL2'];
    return !!(sdl && sdl.audioContext && sdl.audioContext.state === 'running');
});
// clang-format on

// Whether the CPU should draw: where the browser's WebGL is a software
// rasteriser (no GPU, or a blocklisted one), every WebGL frame is read back
// on the page's main thread, which costs more than the toolkit's own
// rasteriser drawing only what changed. `?renderer=gpu` or `=cpu` decides
// instead. Asked on a canvas of its own: the page's canvas can hold only one
// kind of context.
// clang-format off
EM_JS(bool, drawsOnCPU, (), {
    var asked = new URLSearchParams(location.search).get('renderer');
    if (asked === 'gpu' || asked === 'cpu')
        return asked === 'cpu';
    if (asked)
        console.log('Window: renderer=' + asked + ' is neither gpu nor cpu; choosing by the browser');
    var gl = document.createElement('canvas').getContext('webgl', { failIfMajorPerformanceCaveat: true });
    if (!gl)
        return true;
    var info = gl.getExtension('WEBGL_debug_renderer_info');
    var name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
    var lose = gl.getExtension('WEBGL_lose_context');
    if (lose)
        lose.loseContext();
    return /swiftshader|llvmpipe|softpipe|software/i.test(name);
});
// clang-format on

// A frame drawn on the CPU reaches the canvas whole: each drawn band of it
// is copied into a picture of the canvas's size (stagePixels), and the
// bands are put into the canvas together once all are drawn (showPixels),
// so the page never shows a frame half drawn. The picture is opaque.
// clang-format off
EM_JS(void, stagePixels, (const uint8_t* rgba, int x, int y, int width, int height,
                          int canvasWidth, int canvasHeight), {
    var put = Module['zimblePut'];
    var canvas = Module['canvas'];
    if (!put || put.canvas !== canvas)
        put = Module['zimblePut'] = { canvas: canvas, context: canvas.getContext('2d', { alpha: false }), boxes: [] };
    if (!put.frame || put.frame.width !== canvasWidth || put.frame.height !== canvasHeight) {
        put.frame = put.context.createImageData(canvasWidth, canvasHeight);
        put.boxes = [];
    }
    var data = put.frame.data, row = width * 4, stride = canvasWidth * 4;
    if (x === 0 && width === canvasWidth) {
        data.set(HEAPU8.subarray(rgba, rgba + row * height), y * stride);
    } else {
        for (var i = 0; i < height; ++i)
            data.set(HEAPU8.subarray(rgba + i * row, rgba + (i + 1) * row), (y + i) * stride + x * 4);
    }
    put.boxes.push([ x, y, width, height ]);
});
EM_JS(void, showPixels, (), {
    var put = Module['zimblePut'];
    if (!put)
        return;
    for (var i = 0; i < put.boxes.length; ++i) {
        var b = put.boxes[i];
        put.context.putImageData(put.frame, 0, 0, b[0], b[1], b[2], b[3]);
    }
    put.boxes = [];
});
EM_JS(void, dropStagedPixels, (), {
    if (Module['zimblePut'])
        Module['zimblePut'].boxes = [];
});

// Goes on drawing the frame in the page's next task: after what the page
// has waiting (a touch), before the next animation frame, without the
// delay the browser adds to a chain of timeouts.
EM_JS(void, drawOnInNextTask, (), {
    var channel = Module['zimbleNextTask'];
    if (!channel) {
        channel = Module['zimbleNextTask'] = new MessageChannel();
        channel.port1.onmessage = function() { Module['_zimbleDrawOn'](); };
    }
    channel.port2.postMessage(0);
});
// clang-format on

// The browser may take the canvas's WebGL context away (a phone's tab in
// the background, a GPU reset). A canvas that has had one can never give a
// 2D context, so a fresh canvas takes its place, and the app draws on in it
// on the CPU (zimbleContextLost).
// clang-format off
EM_JS(void, watchForLostContext, (), {
    var canvas = Module['canvas'];
    canvas.addEventListener('webglcontextlost', function () {
        var fresh = canvas.cloneNode(false);
        canvas.replaceWith(fresh);
        Module['canvas'] = fresh;
        Module['_zimbleContextLost']();
    }, { once: true });
});
// clang-format on

// The page has drawn the app's first frame: the loading message goes.
// clang-format off
EM_JS(void, firstFrameDrawn, (), {
    if (Module['onFirstFrame'])
        Module['onFirstFrame']();
});
// clang-format on

// The CPU's renderer, which makes few new layer pictures a band.
std::unique_ptr<render::Renderer> cpuRenderer() {
    auto renderer = render::Renderer::makeSoftware(1, 1);
    renderer->layerPictures().limitNewPixelsPerFrame(kNewPicturePixelsPerBand);
    return renderer;
}

BrowserPlatform* platformOf(void* data) {
    return static_cast<BrowserPlatform*>(data);
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* data) {
    using Phase = TouchInput::Phase;
    Phase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? Phase::Began
                  : type == EMSCRIPTEN_EVENT_TOUCHEND  ? Phase::Ended
                  : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? Phase::Moved
                                                       : Phase::Cancelled;
    std::vector<std::pair<long, TouchInput>> changes;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (t.isChanged)
            changes.push_back(
                {t.identifier, {0, phase, Point{double(t.clientX), double(t.clientY)}}});
    }
    platformOf(data)->touches(changes);
    if (type == EMSCRIPTEN_EVENT_TOUCHEND)
        platformOf(data)->userGesture();
    // Taken: no scrolling, zooming or emulated mouse events after it.
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* data) {
    using Phase = TouchInput::Phase;
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE)
        return EM_FALSE;
    Phase phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? Phase::Began
                  : type == EMSCRIPTEN_EVENT_MOUSEUP ? Phase::Ended
                                                     : Phase::Moved;
    platformOf(data)->mouse(phase, Point{double(e->clientX), double(e->clientY)});
    if (type == EMSCRIPTEN_EVENT_MOUSEUP)
        platformOf(data)->userGesture();
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN;
}

EM_BOOL onMotion(int, const EmscriptenDeviceMotionEvent* e, void* data) {
    if (!(e->supportedFields &
          EMSCRIPTEN_DEVICE_MOTION_EVENT_SUPPORTS_ACCELERATION_INCLUDING_GRAVITY))
        return EM_FALSE;
    // The browser reports the reaction to gravity (face up: z = +9.8 m/s²);
    // our readings are the device's own convention, face up (0, 0, -1) g.
    platformOf(data)->motion(-e->accelerationIncludingGravityX / kStandardGravity,
                             -e->accelerationIncludingGravityY / kStandardGravity,
                             -e->accelerationIncludingGravityZ / kStandardGravity);
    return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void* data) {
    platformOf(data)->pageResized();
    return EM_FALSE;
}

EM_BOOL onOrientation(int, const EmscriptenOrientationChangeEvent*, void* data) {
    platformOf(data)->pageResized();
    return EM_FALSE;
}

EM_BOOL onFullscreen(int, const EmscriptenFullscreenChangeEvent*, void* data) {
    platformOf(data)->pageResized();
    return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
    if (e->hidden)
        platformOf(data)->pageHidden();
    else
        platformOf(data)->pageShown();
    return EM_FALSE;
}

void runFrame(void* data) {
    platformOf(data)->frame();
}

BrowserPlatform* running = nullptr;

}  // namespace

BrowserPlatform::BrowserPlatform(std::string delegateClassName)
    : delegate_(std::move(delegateClassName)) {
    running = this;
}

// The rest of a frame drawn on the CPU, in a task of its own (drawOnInNextTask).
extern "C" EMSCRIPTEN_KEEPALIVE void zimbleDrawOn() {
    if (running)
        running->drawOn();
}

// The page's back gesture (takeBackGesture): whether the app went back.
extern "C" EMSCRIPTEN_KEEPALIVE int zimbleGoBack() {
    return running && running->goBack() ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void zimbleContextLost() {
    if (running)
        running->contextLost();
}

BrowserPlatform::~BrowserPlatform() {
    renderer_.reset();
    if (sdlRenderer_)
        SDL_DestroyRenderer(sdlRenderer_);
    if (window_)
        SDL_DestroyWindow(window_);
}

bool BrowserPlatform::start(const Platform& pieces) {
    zimbleKeepRuntime();
    // Input comes straight from the page (below), not through SDL's queue.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "zimble: cannot start SDL: %s\n", SDL_GetError());
        return false;
    }
    // The window is the canvas at its size in pixels; the page's style
    // keeps it covering the page, whose size in CSS pixels is our points.
    window_ = SDL_CreateWindow("Zimble", 0, 0, 1, 1, 0);
    if (!window_) {
        std::fprintf(stderr, "zimble: cannot draw in the page: %s\n", SDL_GetError());
        return false;
    }
    // The page, the canvas's context (long to make on a slow phone) and
    // the app each in a task of their own, so that the page answers in
    // between.
    pieces_ = pieces;
    emscripten_async_call([](void* data) { platformOf(data)->openRenderer(); }, this, 0);
    return true;
}

void BrowserPlatform::openRenderer() {
    if (!drawsOnCPU()) {
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!sdlRenderer_)
            log(std::string("Window: no WebGL (") + SDL_GetError() + "); drawing on the CPU");
    }
    if (sdlRenderer_) {
        renderer_ = std::make_unique<render::Renderer>(sdlRenderer_);
    } else {
        log("Window: drawing on the CPU into a 2D canvas");
        renderer_ = cpuRenderer();
    }
    emscripten_async_call([](void* data) { platformOf(data)->launch(); }, this, 0);
}

void BrowserPlatform::launch() {
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_FINGERDOWN,
                        SDL_FINGERUP, SDL_FINGERMOTION, SDL_MOUSEWHEEL})
        SDL_EventState(type, SDL_IGNORE);

    listenToCanvas();
    // Moves and the lift outside the canvas still belong to the press.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
    emscripten_set_devicemotion_callback(this, EM_TRUE, onMotion);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onResize);
    emscripten_set_orientationchange_callback(this, EM_FALSE, onOrientation);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE,
                                             onFullscreen);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, onVisibility);
    if (sdlRenderer_)
        watchForLostContext();

    installPlatform(pieces_);
    updateScreen();
    if (!launchApp(delegate_))
        return;
    takeBackGesture();
    lastFrame_ = RunLoop::main().now();
    // At the browser's animation frames: the display's rate, paused with
    // the page hidden.
    emscripten_set_main_loop_arg(runFrame, this, 0, EM_FALSE);
}

void BrowserPlatform::listenToCanvas() {
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, onMouse);
}

void BrowserPlatform::contextLost() {
    log("Window: the WebGL context was lost; drawing on the CPU into a 2D canvas");
    // The SDL renderer stays: layers' textures made on it are still let go
    // there, and a lost context ignores what it is asked.
    renderer_ = cpuRenderer();
    listenToCanvas();
    // Sizes and places the fresh canvas, and has all of it drawn.
    updateScreen();
    Layer::noteChange();
}

void BrowserPlatform::updateScreen() {
    double page[2] = {};
    readPageSize(page);
    const double w = page[0], h = page[1];
    if (w < 1 || h < 1)
        return;
    // Upright and in proportion, the app is the page; otherwise it is the
    // upright screen of the page's short side, scaled to fit and centred.
    const bool letterboxed = w / h > kSquarest;
    if (letterboxed) {
        double shortSide = std::min(w, h);
        double aspect = std::clamp(shortSide / std::max(w, h), kTallest, kSquarest);
        points_ = {shortSide, std::round(shortSide / aspect)};
    } else {
        points_ = {w, h};
    }
    cssPerPoint_ = std::min(w / points_.width, h / points_.height);
    const double cssWidth = points_.width * cssPerPoint_, cssHeight = points_.height * cssPerPoint_;
    origin_ = {std::round((w - cssWidth) / 2), std::round((h - cssHeight) / 2)};
    placeCanvas(origin_.x, origin_.y, cssWidth, cssHeight);

    double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0,
                              animatedScreen_ ? kAnimatedScreenPixelRatio : kMaxPixelRatio);
    int pw = int(std::lround(cssWidth * ratio)), ph = int(std::lround(cssHeight * ratio));
    SDL_SetWindowSize(window_, pw, ph);
    // Sized again, even to its own size, the canvas starts blank; a frame
    // still being drawn for the old size is dropped.
    canvasWidth_ = pw, canvasHeight_ = ph;
    damage_.invalidate();
    boxes_.clear();
    nextBox_ = 0, nextRow_ = 0;
    dropStagedPixels();
    scale_ = double(pw) / points_.width;
    auto idiom =
        points_.width >= kTabletShortSide ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone;
    auto& app = Application::shared();
    app.setScreen(points_, scale_, idiom);
    // A letterboxed app is clear of the notch and the home indicator.
    double insets[4] = {};
    if (!letterboxed)
        readSafeArea(insets);
    app.setSafeAreaInsets({insets[0], insets[1], insets[2], insets[3]});
}

Point BrowserPlatform::toScreen(Point page) const {
    return {(page.x - origin_.x) / cssPerPoint_, (page.y - origin_.y) / cssPerPoint_};
}

void BrowserPlatform::pageResized() {
    updateScreen();
    // A resized canvas starts blank.
    Layer::noteChange();
}

void BrowserPlatform::pageHidden() {
    // The page may never come back (closed, or killed in the background):
    // what is unsaved is saved now rather than at the coalesced write.
    UserDefaults::standard().synchronize();
    setAudioSuspended(true);
}

void BrowserPlatform::pageShown() {
    setAudioSuspended(false);
    // Back from another tab or app: as an app back from the background.
    Application::shared().willEnterForeground();
}

ViewController* BrowserPlatform::rootScreen() {
    auto window = Application::shared().keyWindow();
    return window ? window->rootViewController().get() : nullptr;
}

ViewController* BrowserPlatform::topPresentedScreen() {
    ViewController* top = rootScreen();
    while (ViewController* presented = top ? top->presentedViewController() : nullptr)
        top = presented;
    return top;
}

bool BrowserPlatform::showsAnimatedScreen() {
    ViewController* top = topPresentedScreen();
    if (auto* nav = dynamic_cast<NavigationController*>(top))
        top = nav->topViewController();
    return top && top->animatesWholeScreen();
}

bool BrowserPlatform::goBack() {
    ViewController* root = rootScreen();
    if (!root)
        return false;
    ViewController* top = topPresentedScreen();
    if (auto* nav = dynamic_cast<NavigationController*>(top);
        nav && nav->viewControllers().size() > 1) {
        nav->popViewControllerAnimated(true);
        return true;
    }
    if (top == root)
        return false;
    top->dismissViewControllerAnimated(true);
    return true;
}

void BrowserPlatform::touches(const std::vector<std::pair<long, TouchInput>>& changes) {
    using Phase = TouchInput::Phase;
    std::vector<TouchInput> inputs;
    for (auto [identifier, input] : changes) {
        auto it = fingers_.find(identifier);
        if (input.phase == Phase::Began) {
            if (it != fingers_.end())
                continue;
            it = fingers_.emplace(identifier, nextFinger_++).first;
            if (nextFinger_ >= kMouseFinger)
                nextFinger_ = 1;
        } else if (it == fingers_.end()) {
            continue;
        }
        input.id = it->second;
        input.location = toScreen(input.location);
        if (input.phase == Phase::Ended || input.phase == Phase::Cancelled)
            fingers_.erase(it);
        inputs.push_back(input);
    }
    if (!inputs.empty())
        Application::shared().handleTouches(inputs);
}

void BrowserPlatform::mouse(TouchInput::Phase phase, Point at) {
    using Phase = TouchInput::Phase;
    if (phase == Phase::Began) {
        if (mouseDown_)
            return;
        mouseDown_ = true;
    } else if (!mouseDown_) {
        return;
    }
    if (phase == Phase::Ended)
        mouseDown_ = false;
    Application::shared().handleTouches({{kMouseFinger, phase, toScreen(at)}});
}

void BrowserPlatform::motion(double x, double y, double z) {
    Accelerometer::shared().deliverReading(x, y, z);
}

void BrowserPlatform::userGesture() {
    if (unlocked_)
        return;
    // The mixer may not be open yet (nothing played); open it inside the
    // gesture, when the browser lets its audio start.
    AudioSystem::gestureSeen();
    unlockOnGesture();
    unlocked_ = audioRunning();
}

void BrowserPlatform::frame() {
    const double frameStart = emscripten_get_now();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Input comes from the page's own events.
    }
    // The last frame is still being drawn, in tasks of its own.
    if (nextBox_ < boxes_.size())
        return;
    auto& loop = RunLoop::main();
    double now = loop.now();
    double duration = std::max(now - lastFrame_, 0.0);
    lastFrame_ = now;
    // A frame that ends an animation shows its last step too.
    const bool moving = loop.needsFrames();
    loop.runFrame(duration);
    if (bool animated = showsAnimatedScreen(); animated != animatedScreen_) {
        animatedScreen_ = animated;
        updateScreen();
    }
    // A still screen is not drawn again: the canvas keeps its picture.
    if (drawn_ && !Layer::takeChange() && !moving && !loop.needsFrames())
        return;

    list_.clear();
    list_.setScale(scale_);
    Application::shared().compose(list_);
    if (renderer_->cpuOutput()) {
        // The CPU draws again only what changed; the canvas keeps the rest.
        boxes_ = damage_.update(list_, canvasWidth_, canvasHeight_);
        nextBox_ = 0, nextRow_ = 0;
        drawBoxes(frameStart);
        return;
    }
    renderer_->clear(Color::black());
    renderer_->draw(list_);
    renderer_->present();
    frameShown();
}

void BrowserPlatform::drawOn() {
    drawBoxes(emscripten_get_now());
}

void BrowserPlatform::drawBoxes(double sliceStart) {
    while (nextBox_ < boxes_.size()) {
        // As many rows of the box as the time left draws, at the pace of the
        // rows drawn last.
        const SDL_Rect& box = boxes_[nextBox_];
        const int top = std::max(nextRow_, box.y), rowsLeft = box.y + box.h - top;
        const double began = emscripten_get_now();
        const double timeLeft =
            std::max(kDrawingSliceMs - (began - sliceStart), kDrawingSliceMs / 4);
        const int rows =
            std::min(rowsLeft, std::max(kFewestRows, int(timeLeft / (msPerPixel_ * box.w))));
        renderer_->setOutputArea(box.x, top, box.w, rows);
        renderer_->clear(Color::black());
        renderer_->draw(list_);
        stagePixels(renderer_->cpuOutput()->rgba().data(), box.x, top, box.w, rows, canvasWidth_,
                    canvasHeight_);
        const double now = emscripten_get_now();
        msPerPixel_ = std::max(now - began, 0.001) / (double(box.w) * rows);
        nextRow_ = top + rows;
        if (rows == rowsLeft)
            ++nextBox_, nextRow_ = 0;
        if (nextBox_ < boxes_.size() && now - sliceStart >= kDrawingSliceMs) {
            drawOnInNextTask();
            return;
        }
    }
    boxes_.clear();
    nextBox_ = 0;
    showPixels();
    frameShown();
}

void BrowserPlatform::frameShown() {
    if (!drawn_) {
        drawn_ = true;
        firstFrameDrawn();
    }
}

}  // namespace tk::platform
