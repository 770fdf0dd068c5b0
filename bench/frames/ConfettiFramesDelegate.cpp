// Frame times of the Confetti game at its cap of 500 particles with a finger
// dragging up and down, in the window (bench_confetti_frames --frame-stats,
// under a display; bench/window_frames.sh runs it). The platform runs this
// delegate in place of the app's; once the cap is reached it logs
//
//   Confetti frames: 500 particles
//
// and the window's own frame statistics that follow cover a full screen.
#include <memory>
#include <vector>

#include "games/RattleGameViewController.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/Touch.h"
#include "toolkit/ui/Window.h"

namespace {

class ConfettiFramesDelegate : public tk::ApplicationDelegate {
  public:
    bool didFinishLaunchingWithOptions(tk::Application& application) override {
        window_ = std::make_shared<tk::Window>(application.screenBounds());
        screen_ = std::make_shared<RattleGameViewController>();
        window_->setRootViewController(screen_);
        window_->makeKeyAndVisible();
        tk::RunLoop::main().addFrameObserver(
            100, [this](double, double) { frame(); }, [] { return true; });
        return true;
    }

  private:
    // One finger sweeping up and down the screen, a move a frame.
    void frame() {
        using Phase = tk::TouchInput::Phase;
        const double y = 200 + (frames_ % 120) * 4;
        tk::Application::shared().handleTouches(
            {{1, frames_ == 0 ? Phase::Began : Phase::Moved, {195, y}}});
        ++frames_;
        if (!full_ && screen_->particles().size() >= RattleGameViewController::maxParticles) {
            full_ = true;
            tk::log("Confetti frames: 500 particles");
        }
    }

    std::shared_ptr<tk::Window> window_;
    std::shared_ptr<RattleGameViewController> screen_;
    long frames_ = 0;
    bool full_ = false;
};

TK_REGISTER_APPLICATION_DELEGATE(ConfettiFramesDelegate);

}  // namespace

int main(int argc, char* argv[]) {
    return tk::ApplicationMain(argc, argv, nullptr, "ConfettiFramesDelegate");
}
