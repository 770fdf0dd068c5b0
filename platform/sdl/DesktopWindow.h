#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/Options.h"
#include "platform/sdl/ChildLock.h"
#include "platform/sdl/FrameDamage.h"
#include "platform/sdl/PresentationPath.h"
#include "platform/sdl/ScreenFit.h"
#include "platform/sdl/WindowSurface.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/ui/Application.h"

namespace tk {
namespace render {
class Renderer;
}

namespace platform {

class DesktopSession;

// The app in a resizable, high-DPI-aware SDL window at the display's rate.
// Touch screens give real fingers; the mouse is one finger, or two side by
// side while Shift is held; S shakes, as does a motion sensor's turn. F11 toggles full screen,
// which locks the keys (as --kiosk does anywhere): holding Escape for three seconds then asks for
// the parental check, and passing it unlocks.
class DesktopWindow {
  public:
    explicit DesktopWindow(const Options& options);
    ~DesktopWindow();

    // Opens the window; false (with a message on standard error) when the
    // desktop has none to give.
    bool open();
    // Runs the app by its delegate's class until the window is closed and
    // returns the process's exit status.
    int run(const std::string& delegateClassName);

    // --- one step at a time, for run() and for tests on a virtual clock ---
    void handle(const SDL_Event& event);
    // Runs the app's frame; composes and presents only when something changed or
    // moves. True when it presented.
    bool frame(double duration);
    // Something on the screen moves: a display link runs, or an animation
    // on a layer in the key window.
    bool isMoving() const;
    // Draws the current frame without showing it.
    void draw();
    // The whole window's pixels as last drawn, top row first.
    std::shared_ptr<render::Bitmap> readPixels() const;
    const render::Renderer& renderer() const { return *renderer_; }
    PresentationPath presentationPath() const {
        return surface_ ? PresentationPath::CPU : PresentationPath::GPU;
    }
    // The window's size in pixels.
    Size pixelSize() const;
    bool quitRequested() const { return quit_; }

    bool isFullscreen() const;
    void setFullscreen(bool fullscreen);
    bool isLocked() const { return lock_.isLocked(); }
    const ScreenFit& fit() const { return fit_; }
    SDL_Window* sdlWindow() const { return window_; }

  private:
    bool openRenderer();
    void updateScreen();
    void key(const SDL_KeyboardEvent& event);
    void mouse(TouchInput::Phase phase, double x, double y);
    void finger(const SDL_TouchFingerEvent& event);
    void askToUnlock();
    void unlock();
    double refreshInterval() const;
    void listenToSensor(bool listening);
    // Unhooks the session from the toolkit and ends it.
    void endSession();
    double pixelsPerPoint() const;

    Options options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;   // on the GPU path
    bool presentWaitsForDisplay_ = false;   // its present waits for vsync
    std::optional<WindowSurface> surface_;  // on the CPU path
    FrameDamage damage_;                    // what the CPU draws again
    std::vector<SDL_Rect> shownRects_;      // what it drew, in window pixels
    std::unique_ptr<render::Renderer> renderer_;
    render::DrawList list_;
    ScreenFit fit_;
    bool fitChosen_ = false;
    ChildLock lock_;
    bool quit_ = false;
    Uint32 wakeEvent_ = 0;
    std::unique_ptr<DesktopSession> session_;  // while run() runs
    SDL_Sensor* sdlSensor_ = nullptr;
    // Cleared when the window goes, so a check passed later unlocks nothing.
    std::shared_ptr<DesktopWindow*> self_;

    // Real fingers by SDL's ids, given small ids of our own.
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers_;
    int nextFinger_ = 1;
    int mouseFingers_ = 0;  // 0 while the button is up, else 1 or 2

    void reportFrameStats(double now);
    double statsStart_ = 0, statsWorst_ = 0, statsCPU_ = 0;
    int statsFrames_ = 0;
    std::vector<double> statsWork_;  // seconds each drawn frame took
};

}  // namespace platform
}  // namespace tk
