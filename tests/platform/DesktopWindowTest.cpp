/*
 * Runs the desktop window against SDL's own event queue on a virtual clock, and checks its key
 * lock, its fitting of the app's screen into any window shape, its idle frames and its choice
 * between GPU and CPU drawing. The fixture opens the window, launches an application whose
 * delegate fills the screen with a touch recorder, and then steps: queued events, run loop, frame.
 * Two further tests call the layout and drawing-path choices directly, without a window. The last
 * test compares the window's pixels with those of a separate software renderer.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Options.h"
#include "platform/sdl/DesktopWindow.h"
#include "platform/sdl/PresentationPath.h"
#include "platform/sdl/ScreenFit.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/Accelerometer.h"
#include "toolkit/render/Bitmap.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/Touch.h"
#include "toolkit/ui/TouchDispatcher.h"
#include "toolkit/ui/View.h"
#include "toolkit/ui/ViewController.h"
#include "toolkit/ui/Window.h"

using namespace tk;
using namespace tk::platform;

namespace {

// Where each touch landed, in screen points.
class TouchRecorder : public View {
  public:
    std::vector<Point> began;
    // A null view asks for the location in screen points, so what is recorded is the result of the
    // window's mapping from pixels.
    void touchesBegan(const TouchSet& touches, const Event&) override {
        for (const auto& touch : touches)
            began.push_back(touch->locationInView(nullptr));
    }
};

// A screen-filling recorder; the parental check it is asked for waits in
// `pendingCheck` until the test passes it.
class DesktopTestDelegate : public ApplicationDelegate {
  public:
    // The application creates the delegate from its registered name, so the test has no pointer to
    // it; the constructor leaves one here and the destructor takes it away.
    static inline DesktopTestDelegate* current = nullptr;
    std::function<void()> pendingCheck;
    int checksAsked = 0;
    std::shared_ptr<Window> window;
    std::shared_ptr<TouchRecorder> recorder;

    DesktopTestDelegate() { current = this; }
    ~DesktopTestDelegate() override { current = nullptr; }

    // The screen bounds read here come from the desktop window, which the fixture opens before it
    // launches the application.
    bool didFinishLaunchingWithOptions(Application& app) override {
        auto root = std::make_shared<ViewController>();
        // The root's own view follows the window's size.
        recorder = std::make_shared<TouchRecorder>();
        root->setView(recorder);
        window = std::make_shared<Window>(app.screenBounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        return true;
    }
    // Returns without answering, so a test can look at the window between the question and the
    // pass. A second question would replace the callback, while the count still shows it.
    void applicationRequestsParentalCheck(Application&, std::function<void()> passed) override {
        ++checksAsked;
        pendingCheck = std::move(passed);
    }
};
// Makes the class known under the name that `launch` is given in the fixture.
TK_REGISTER_APPLICATION_DELEGATE(DesktopTestDelegate);

// The window on SDL's display-less driver, or on the one the environment
// names (x11 in a virtual X server), stepped on the virtual clock; SDL's own
// queue carries the events, as from the desktop.
class DesktopWindowTest : public ::testing::Test {
  protected:
    // The order matters: the driver is chosen before SDL opens, the clock is virtual before
    // anything is timed, and the window is open before the launch reads the screen's size. A
    // failed assertion in here ends this helper but not the test that called it.
    void start(Options options = {}) {
        // A driver named in the environment wins, so the same tests can run on a real window
        // system.
        if (!SDL_getenv("SDL_VIDEODRIVER"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        RunLoop::main().useVirtualClock(0);
        window = std::make_unique<DesktopWindow>(options);
        ASSERT_TRUE(window->open()) << SDL_GetError();
        ASSERT_TRUE(Application::shared().launch("DesktopTestDelegate"));
        delegate = DesktopTestDelegate::current;
        step();
    }
    // The application ends while its window still exists. A test that failed before the launch has
    // nothing to terminate, hence the check.
    void TearDown() override {
        if (Application::shared().isRunning())
            Application::shared().terminate();
        window.reset();
    }

    // Delivers what SDL has queued, then one 60 Hz frame.
    void step(double seconds = RunLoop::kFrameInterval) {
        SDL_Event e;
        // Runs until the queue is empty, so events pushed together are handled within the same
        // frame, before time moves on.
        while (SDL_PollEvent(&e))
            window->handle(e);
        RunLoop::main().advance(seconds);
        window->frame(seconds);
    }
    // Goes through SDL's queue like a real key. The event is zeroed first, and carries the
    // window's ID and both key codes. Each call also lets one frame pass, so `press` holds its key
    // for a sixtieth of a second.
    void key(SDL_Keycode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = code;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
        e.key.windowID = SDL_GetWindowID(window->sdlWindow());
        SDL_PushEvent(&e);
        step();
    }
    void press(SDL_Keycode code) {
        key(code, true);
        key(code, false);
    }
    // The key is down for one frame more than `seconds`, since `key` itself steps: 2.9 means about
    // 2.917 s, still short of three.
    void holdEscape(double seconds) {
        key(SDLK_ESCAPE, true);
        step(seconds);
        key(SDLK_ESCAPE, false);
    }

    std::unique_ptr<DesktopWindow> window;
    // Not owned here: it is the delegate that the launch created, as found in `current`.
    DesktopTestDelegate* delegate = nullptr;
};

TEST_F(DesktopWindowTest, F11TogglesFullScreenWhichLocksTheKeysAndHidesThePointer) {
    start();
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_FALSE(window->isLocked());
    // The same key that locks the window cannot unlock it: a second press below must leave it in
    // full screen.
    press(SDLK_F11);
    EXPECT_TRUE(window->isFullscreen());
    EXPECT_TRUE(window->isLocked());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // Locked, F11 is a key like any other.
    press(SDLK_F11);
    EXPECT_TRUE(window->isFullscreen());
}

TEST_F(DesktopWindowTest, WhileLockedNoKeyDoesAnything) {
    Options options;
    options.fullscreen = true;
    start(options);
    ASSERT_TRUE(window->isLocked());
    int readings = 0;
    // Counts readings with a sideways part, so a key that made the accelerometer report a shake
    // would be noticed.
    Accelerometer::shared().startUpdates(0.1,
                                         [&](double x, double, double) { readings += x != 0; });

    // A fixed seed gives the same 200 keys in each run, so a failure can be repeated.
    auto random = makeSeededRandom(7);
    const SDL_Keycode special[] = {SDLK_ESCAPE, SDLK_F11, SDLK_s,      SDLK_q,    SDLK_F4,
                                   SDLK_LALT,   SDLK_TAB, SDLK_LCTRL,  SDLK_LGUI, SDLK_RETURN,
                                   SDLK_SPACE,  SDLK_w,   SDLK_DELETE, SDLK_F1,   SDLK_UP};
    for (int i = 0; i < 200; ++i) {
        uint32_t r = random->next();
        // Two times in three a key from the list, otherwise a letter. Dividing by 3 first keeps
        // the index free of the remainder just used: r = 7 gives remainder 1 and index 2, the S
        // key; r = 9 gives 'a' + 9, the J key.
        SDL_Keycode code = r % 3 ? special[r / 3 % std::size(special)] : SDL_Keycode('a' + r % 26);
        key(code, true);
        // Escape too, as long as it is let go well before three seconds.
        if (r % 5 == 0)
            step(1.5);
        key(code, false);
    }
    EXPECT_FALSE(window->quitRequested());
    EXPECT_TRUE(window->isFullscreen());
    EXPECT_TRUE(window->isLocked());
    EXPECT_EQ(readings, 0);
    EXPECT_EQ(delegate->checksAsked, 0);
    // The callback holds a reference to the local `readings`, so it must not outlive this test.
    Accelerometer::shared().stopUpdates();
}

TEST_F(DesktopWindowTest, EscapeHeldThreeSecondsAsksOnceAndOnlyAPassedCheckUnlocks) {
    Options options;
    options.fullscreen = true;
    start(options);
    holdEscape(2.9);
    EXPECT_EQ(delegate->checksAsked, 0);

    // A new press starts the count again: the 2.9 seconds held before do not add to it.
    key(SDLK_ESCAPE, true);
    step(3.1);
    step(5);  // held on: still one question
    key(SDLK_ESCAPE, false);
    // Stops here if nothing was asked, because calling the empty `pendingCheck` below would throw.
    ASSERT_EQ(delegate->checksAsked, 1);
    EXPECT_TRUE(window->isLocked()) << "asking is not passing";

    // Plays the part of a passed check; this, and not the long hold, is what lifts the lock and
    // leaves full screen.
    delegate->pendingCheck();
    step();
    EXPECT_FALSE(window->isLocked());
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // Shows that the keys are back: a short Escape, dead while locked, now asks to quit.
    press(SDLK_ESCAPE);
    EXPECT_TRUE(window->quitRequested());
}

TEST_F(DesktopWindowTest, KioskLocksTheKeysInAWindow) {
    Options options;
    // Kiosk mode locks without full screen, so the lock must not depend on the window's state. The
    // long hold of Escape still works as the way out.
    options.kiosk = true;
    start(options);
    EXPECT_FALSE(window->isFullscreen());
    press(SDLK_ESCAPE);
    press(SDLK_F11);
    EXPECT_FALSE(window->quitRequested());
    EXPECT_FALSE(window->isFullscreen());
    holdEscape(3.2);
    EXPECT_EQ(delegate->checksAsked, 1);
}

TEST_F(DesktopWindowTest, ResizesAndRotationsKeepTheLayoutScaledToFit) {
    start();
    auto& app = Application::shared();
    struct Case {
        int width, height;
        double scale;
        Point origin;
    };
    // The scale is the smaller of width / 390 and height / 844, and what is left over is halved
    // and rounded. For 820 x 1180 that is 1180 / 844 = 1.398; the picture is 545.3 wide, so each
    // side gets (820 - 545.3) / 2, about 137.
    const Case cases[] = {
        {820, 1180, 1180.0 / 844, {137, 0}},  // tablet-shaped: the phone layout, larger
        {844, 390, 390.0 / 844, {332, 0}},    // rotated: upright, bars at the sides
        {390, 1000, 1, {0, 78}},              // taller than a phone: bars above and below
        {390, 844, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SDL_SetWindowSize(window->sdlWindow(), c.width, c.height);
        // Two steps, so that a resize event that comes in during the first is still handled before
        // the checks.
        step();
        step();
        // Even at a tablet's size the app keeps the layout it started with; a resize changes the
        // scale and the origin, not the points the app lays out in.
        EXPECT_EQ(app.idiom(), UserInterfaceIdiom::Phone);
        EXPECT_EQ(app.screenBounds().size, (Size{390, 844}));
        EXPECT_EQ(delegate->window->frame().size, (Size{390, 844}));
        EXPECT_NEAR(window->fit().scale, c.scale, 1e-9);
        EXPECT_EQ(window->fit().origin, c.origin);
    }
}

TEST_F(DesktopWindowTest, StartingFullScreenOnALandscapeDisplayGivesTheTabletLayout) {
    Options options;
    options.fullscreen = true;
    start(options);
    // The test needs a display wider than high. Where the driver leaves the window portrait there
    // is nothing to check, and the test is skipped instead of failed.
    Size pixels = window->pixelSize();
    if (pixels.width <= pixels.height)
        GTEST_SKIP() << "this video driver keeps the window's own size in full screen";
    EXPECT_EQ(Application::shared().idiom(), UserInterfaceIdiom::Pad);
    EXPECT_GT(window->fit().origin.x, 0);
}

TEST_F(DesktopWindowTest, TheAppDrawsAndIsTouchedInItsAreaAndTheBorderIsBlackAndDead) {
    start();
    delegate->recorder->setBackgroundColor(Color{1, 0, 0});
    // The picture keeps its scale of 1 at this height and leaves (1200 - 390) / 2 = 405 pixels on
    // either side.
    SDL_SetWindowSize(window->sdlWindow(), 1200, 844);  // landscape: bars at the sides
    step();
    step();
    const ScreenFit& fit = window->fit();
    // Without a bar on the left, the border checks below would look at the picture itself.
    ASSERT_GT(fit.origin.x, 0);
    window->draw();
    auto pixels = window->readPixels();
    ASSERT_TRUE(pixels);
    auto rgb = [&](int x, int y) {
        // Four bytes a pixel, row after row from the top; alpha is left out of the comparison.
        const uint8_t* p = &pixels->rgba[size_t(y * pixels->width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(rgb(int(fit.origin.x / 2), 400), (std::array<int, 3>{0, 0, 0})) << "the border";
    EXPECT_EQ(rgb(600, 422), (std::array<int, 3>{255, 0, 0})) << "the middle";

    // SDL gives finger positions as fractions of the window, so pixel 600 of 1200 is sent as 0.5.
    // Down and up are queued together and handled in one step, which leaves no finger resting for
    // the next touch.
    auto touchAt = [&](double x, double y, SDL_FingerID id) {
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = float(x / 1200);
        e.tfinger.y = float(y / 844);
        SDL_PushEvent(&e);
        e.type = SDL_FINGERUP;
        SDL_PushEvent(&e);
        step();
    };
    touchAt(fit.origin.x / 2, 400, 1);  // on the border
    touchAt(600, 422, 2);               // the middle
    // Two touches went in and one came out: the one on the border never reached the app. Checking
    // the number first also makes the index below valid.
    ASSERT_EQ(delegate->recorder->began.size(), 1u);
    Point middle = delegate->recorder->began[0];
    EXPECT_NEAR(middle.x, Application::shared().screenBounds().width() / 2, 1.5);
    EXPECT_NEAR(middle.y, Application::shared().screenBounds().height() / 2, 1.5);
}

// A plain calculation from pixels and density, so the shapes can be tried without opening a
// window.
TEST(ScreenFit, ChoosesTheLayoutByShapeAndSizeAndLetterboxes) {
    struct Case {
        Size pixels;
        double pixelsPerPoint;
        UserInterfaceIdiom idiom;
        Size points;
        double scale;
        Point origin;
    };
    using enum UserInterfaceIdiom;
    // Density tells a large screen from a dense one: 1170 x 2532 at 3 pixels a point is a 390 x
    // 844 phone. In the landscape row the 820 x 1093 layout is scaled by 1080 / 1093 to about 810
    // pixels wide, which leaves 555 on each side. 500 x 700 keeps the phone's width of 390, and
    // its height becomes 390 x 700 / 500 = 546.
    const Case cases[] = {
        {{390, 844}, 1, Phone, {390, 844}, 1, {0, 0}},
        {{1170, 2532}, 3, Phone, {390, 844}, 3, {0, 0}},
        {{820, 1180}, 1, Pad, {820, 1180}, 1, {0, 0}},
        // Taller than a phone: bars above and below.
        {{390, 1000}, 1, Phone, {390, 844}, 1, {0, 78}},
        // Landscape: the squarest tablet layout, bars at the sides.
        {{1920, 1080}, 1, Pad, {820, 1093}, 1080.0 / 1093, {(1920 - 820 * 1080.0 / 1093) / 2, 0}},
        // Tablet-shaped but narrower than a tablet: the phone layout.
        {{500, 700}, 1, Phone, {390, 546}, 500.0 / 390, {0, 0}},
        {{1000, 1400}, 2, Phone, {390, 546}, 1000.0 / 390, {0, 0}},
    };
    for (const Case& c : cases) {
        ScreenFit fit = ScreenFit::choose(c.pixels, c.pixelsPerPoint);
        SCOPED_TRACE(testing::Message() << c.pixels.width << " x " << c.pixels.height);
        EXPECT_EQ(fit.idiom, c.idiom);
        EXPECT_EQ(fit.points, c.points);
        EXPECT_NEAR(fit.scale, c.scale, 1e-9);
        // The origin lies on a whole pixel, so the exact half of the leftover is rounded before it
        // is compared.
        EXPECT_NEAR(fit.origin.x, std::round(c.origin.x), 1e-9);
        EXPECT_NEAR(fit.origin.y, std::round(c.origin.y), 1e-9);
        EXPECT_TRUE(fit.contains({c.pixels.width / 2, c.pixels.height / 2}));
    }
}

// A still screen costs nothing: a frame composes and presents only after a
// change, while something moves (an animation, a display link), and for the
// last step of what moved.
TEST_F(DesktopWindowTest, AStillScreenIsNeitherComposedNorPresented) {
    start();
    // Like `step`, but without SDL's queue, so no desktop event can cause a redraw here; it
    // returns whether the frame was presented.
    auto frame = [&] {
        RunLoop::main().advance(RunLoop::kFrameInterval);
        return window->frame(RunLoop::kFrameInterval);
    };
    // Takes up what the launch left to draw, so its result is not checked.
    frame();
    EXPECT_FALSE(frame());
    EXPECT_FALSE(frame());

    View& view = *delegate->recorder;
    view.setBackgroundColor(Color(0, 0, 1));
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());

    // A timer that changes nothing wakes nothing; one that changes a view does.
    RunLoop::main().scheduleTimer(0.05, false, [](Timer&) {});
    // Six frames are 0.1 s, so the timer of 0.05 s has fired within them.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(frame());
    RunLoop::main().scheduleTimer(0.05, false, [&](Timer&) { view.setAlpha(0.5); });
    int presented = 0;
    for (int i = 0; i < 6; ++i)
        presented += frame();
    // Exactly one: the frame in which the alpha changed, not those spent waiting for the timer.
    EXPECT_EQ(presented, 1);

    View::animate(0.2, [&] { view.setAlpha(1); });
    presented = 0;
    for (int i = 0; i < 30; ++i)
        presented += frame();
    // 0.2 s at 60 Hz is 12 frames; the range leaves room for a frame at either end, where the
    // animation starts and settles. The other frames of the 30 must not be presented.
    EXPECT_GE(presented, 11);
    EXPECT_LE(presented, 14);
    EXPECT_FALSE(frame());

    // What animates off the screen needs no picture.
    auto away = std::make_shared<View>(Rect(0, 0, 10, 10));
    // The view has no superview, so its animation changes nothing that could be seen.
    View::animate(0.2, [&] { away->setAlpha(0); });
    frame();
    EXPECT_FALSE(frame());

    // A display link asks for frames by being there, even with an empty callback; once it is
    // invalidated, the window may rest again after one more frame.
    auto link = RunLoop::main().addDisplayLink([](DisplayLink&) {});
    EXPECT_TRUE(frame());
    EXPECT_TRUE(frame());
    link->invalidate();
    frame();
    EXPECT_FALSE(frame());
}

// The answers of the machine and the environment are passed in as values, so each mix can be tried
// on any computer.
TEST(PresentationPath, TheGPUDrawsOnlyWhereItIsHardwareUnlessTheOverrideSays) {
    struct Case {
        // The name is allowed: `override` has its special meaning only after a member function's
        // declarator.
        const char* override;
        const char* alwaysSoftware;
        const char* gallium;
        bool renderNode;
        PresentationPath path;
    };
    using enum PresentationPath;
    // The override is looked at first, and counts only as exactly "gpu" or "cpu": "GPU" is
    // ignored, and that row falls to the CPU for want of a render node. Next, a request for
    // software drawing or a software driver gives the CPU, where "0" and "false" are no request.
    // Otherwise the render node decides.
    const Case cases[] = {
        {"", "", "", true, GPU},
        {"", "", "", false, CPU},  // no GPU to open: GL would be a software one
        {"", "1", "", true, CPU},
        {"", "true", "", true, CPU},
        {"", "0", "", true, GPU},
        {"", "false", "", true, GPU},
        {"", "", "llvmpipe", true, CPU},
        {"", "", "iris", true, GPU},
        {"gpu", "1", "", false, GPU},
        {"cpu", "", "", true, CPU},
        {"vulkan", "", "", true, GPU},  // not a choice: the machine decides
        {"GPU", "", "", false, CPU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "override '" << c.override << "', software '" << c.alwaysSoftware
                     << "', gallium '" << c.gallium << "', render node " << c.renderNode);
        EXPECT_EQ(choosePresentationPath(c.override, c.alwaysSoftware, c.gallium, c.renderNode),
                  c.path);
    }
}

// Drawn on the CPU, the window shows the very pixels of a headless
// screenshot of the same tree, in its own area of a letterboxed window, with
// no GL context or SDL renderer made for it.
TEST_F(DesktopWindowTest, OnTheCPUPathTheWindowShowsTheHeadlessPictureOfTheTree) {
    const char* before = std::getenv("ZIMBLE_RENDERER");
    // Copied at once, because the `setenv` below may make the pointer from `getenv` stale;
    // afterwards `before` is used only to tell set from unset.
    std::string saved = before ? before : "";
    // Set before the window opens, which is when the path is chosen, and put back right after, so
    // later tests find the environment as it was.
    setenv("ZIMBLE_RENDERER", "cpu", 1);
    start();
    if (before)
        setenv("ZIMBLE_RENDERER", saved.c_str(), 1);
    else
        unsetenv("ZIMBLE_RENDERER");
    ASSERT_EQ(window->presentationPath(), PresentationPath::CPU);
    EXPECT_EQ(SDL_GetRenderer(window->sdlWindow()), nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(window->sdlWindow()) & SDL_WINDOW_OPENGL, 0u);

    View& root = *delegate->recorder;
    root.setBackgroundColor(Color{0.2, 0.5, 0.9});
    auto card = std::make_shared<View>(Rect(30, 100, 250, 180));
    card->setBackgroundColor(Color{1, 0.8, 0.1, 0.75});
    card->layer().setCornerRadius(24);
    card->layer().setBorderWidth(3);
    card->layer().setBorderColor(Color{0.1, 0.1, 0.1});
    root.addSubview(card);
    auto faded = std::make_shared<View>(Rect(60, 400, 200, 200));
    faded->setAlpha(0.6);  // a group: drawn apart, then composited
    auto inner = std::make_shared<View>(Rect(20, 20, 120, 120));
    inner->setBackgroundColor(Color{0.9, 0.1, 0.3});
    // Half the side of 120, so the square is drawn as a circle.
    inner->layer().setCornerRadius(60);
    faded->addSubview(inner);
    // Overlaps the circle on purpose. If the alpha of 0.6 were applied to each child instead of
    // the whole group, the circle would show through here and the colours would differ.
    auto overlapping = std::make_shared<View>(Rect(70, 60, 100, 100));
    overlapping->setBackgroundColor(Color{0.1, 0.8, 0.3});
    faded->addSubview(overlapping);
    root.addSubview(faded);
    // Added as a bare layer with no view of its own, so the comparison covers that kind of content
    // as well.
    auto gradient = std::make_shared<GradientLayer>();
    gradient->setFrame(Rect(200, 620, 170, 200));
    gradient->setColors({Color{1, 1, 1}, Color{0, 0.4, 0}});
    root.layer().addSublayer(gradient);

    SDL_SetWindowSize(window->sdlWindow(), 1200, 844);
    step();
    step();
    const ScreenFit& fit = window->fit();
    // The comparison below goes pixel by pixel, which needs a scale of exactly 1 and an origin on
    // a known column.
    ASSERT_EQ(fit.scale, 1);
    ASSERT_EQ(fit.origin, (Point{405, 0}));
    auto expectTheHeadlessPicture = [&] {
        auto shown = window->readPixels();
        ASSERT_EQ(shown->width, 1200);
        ASSERT_EQ(shown->height, 844);
        // A new renderer for each comparison keeps no pictures from earlier frames, so it cannot
        // repeat a stale part that the window might still show.
        auto headless = render::Renderer::makeSoftware(390, 844);
        render::DrawList list;
        Application::shared().compose(list);
        headless->clear(Color::black());
        headless->draw(list);
        auto expected = headless->readPixels();
        int wrong = 0, borderLit = 0;
        for (int y = 0; y < 844; ++y)
            for (int x = 0; x < 1200; ++x) {
                const uint8_t* got = &shown->rgba[size_t(y * 1200 + x) * 4];
                // Columns 405 to 794 belong to the app, and window column x is column x - 405 of
                // the headless picture. The rest is border, where any light at all is counted.
                if (x < 405 || x >= 405 + 390) {
                    borderLit += got[0] || got[1] || got[2];
                    continue;
                }
                // Within a level: the frame that makes a layer's triangles
                // draws them directly, later ones composite their picture,
                // which rounds once more.
                const uint8_t* want = &expected->rgba[size_t(y * 390 + x - 405) * 4];
                wrong += std::abs(got[0] - want[0]) > 1 || std::abs(got[1] - want[1]) > 1 ||
                         std::abs(got[2] - want[2]) > 1;
            }
        EXPECT_EQ(wrong, 0) << "pixels unlike the headless picture";
        EXPECT_EQ(borderLit, 0) << "border pixels not black";
    };
    expectTheHeadlessPicture();

    // Small changes redraw only their parts, which still come out right:
    // shapes moved, a group faded, a gradient recoloured.
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // Each round moves the card 10 right and 5 up, so the strip it leaves has to be redrawn as
        // well as its new place. In the first round it goes from (30, 100) to (40, 95).
        card->setFrame(Rect(30 + 10 * i, 100 - 5 * i, 250, 180));
        faded->setAlpha(0.6 - 0.1 * i);
        inner->setFrame(Rect(20 + 5 * i, 20, 120, 120));
        step();
        expectTheHeadlessPicture();
    }
    gradient->setColors({Color{1, 0, 0}, Color{0, 0, 1}});
    step();
    expectTheHeadlessPicture();
    // The gradient is 200 high and alone has changed, so the part drawn for it must stay under 422
    // rows, half the screen. Correct pixels would not show a full redraw; this does.
    EXPECT_LT(window->renderer().cpuOutput()->height(), 844 / 2) << "drew more than changed";
}

}  // namespace
