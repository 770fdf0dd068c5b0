#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/FrameDamage.h"
#include "toolkit/Platform.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/ui/Application.h"

namespace tk {
class ViewController;
}
namespace tk::render {
class Renderer;
}

namespace tk::platform {

// The app in a web page: it draws into the page's canvas, which fills the
// page (upright and centred where the page is turned or wide, the rest
// black), at the device's pixel ratio (capped lower for a screen that
// moves as a whole, a game), and runs one frame at each of the
// browser's animation frames (through WebGL, or on the CPU where the
// browser's WebGL is software itself). A hidden page is silent. The browser's touches arrive with
// their own identities, the mouse is one finger, the device's motion is the accelerometer. The
// first touch unlocks audio (browsers keep it silent until then), asks for the motion sensor where
// the browser wants permission, and makes the page full screen where the browser allows it.
class BrowserPlatform {
  public:
    explicit BrowserPlatform(std::string delegateClassName);
    ~BrowserPlatform();
    BrowserPlatform(const BrowserPlatform&) = delete;
    BrowserPlatform& operator=(const BrowserPlatform&) = delete;

    // Opens the canvas and returns; its renderer is made in the page's next
    // task, the app launched in the one after and the frames handed to the
    // browser. False when the canvas cannot be drawn in (an unknown
    // delegate is logged at launch).
    bool start(const Platform& pieces);

    // --- the browser's side: events, in CSS pixels of the page ---
    void touches(const std::vector<std::pair<long, TouchInput>>& changes);
    void mouse(TouchInput::Phase phase, Point at);
    void motion(double x, double y, double z);
    void userGesture();
    void pageResized();
    void pageHidden();
    void pageShown();
    // The browser's back: closes the top presented screen or goes back one
    // screen; false where there is nowhere to go back to (the home screen).
    bool goBack();
    // One of the browser's animation frames: the run loop's pass, then the
    // drawing (on the CPU, its first pieces).
    void frame();
    // The page's next task after a part of a frame was drawn (drawBoxes).
    void drawOn();

    // The canvas's WebGL context was lost and a fresh canvas put in its
    // place: the app draws on in it, on the CPU.
    void contextLost();

  private:
    void openRenderer();
    void launch();
    // The input that comes from the canvas itself, which a lost context
    // replaces.
    void listenToCanvas();
    void updateScreen();
    // Draws on the boxes of the frame until the slice begun at `sliceStart`
    // is spent, going on in the page's next task if some are left; the
    // canvas shows the frame once all are drawn.
    void drawBoxes(double sliceStart);
    // The page has the frame: the loading message goes after the first.
    void frameShown();
    static ViewController* rootScreen();
    // The screen presented last (the root when none is).
    static ViewController* topPresentedScreen();
    // Whether the screen on top moves as a whole (it is then drawn at fewer
    // pixels a point).
    static bool showsAnimatedScreen();
    // From CSS pixels of the page to the app's points.
    Point toScreen(Point page) const;

    std::string delegate_;
    Platform pieces_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    // On the CPU (where the browser's WebGL is software): no SDL renderer,
    // the picture put into the canvas's 2D context where it changed.
    std::unique_ptr<render::Renderer> renderer_;
    FrameDamage damage_;
    // The boxes of the frame on the CPU, and where the next band begins.
    std::vector<SDL_Rect> boxes_;
    size_t nextBox_ = 0;
    int nextRow_ = 0;
    double msPerPixel_ = 1e-4;                // the pace of the last band drawn
    int canvasWidth_ = 0, canvasHeight_ = 0;  // in pixels
    render::DrawList list_;
    Size points_;
    double scale_ = 1;        // canvas pixels per point
    double cssPerPoint_ = 1;  // less than 1 where the app is letterboxed
    Point origin_;            // the canvas's top left on the page
    double lastFrame_ = 0;
    bool unlocked_ = false;
    bool drawn_ = false;
    bool animatedScreen_ = false;

    // The browser's touch identifiers, given small ids of our own.
    std::map<long, int> fingers_;
    int nextFinger_ = 1;
    bool mouseDown_ = false;
};

}  // namespace tk::platform
