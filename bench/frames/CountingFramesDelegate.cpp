// Frame times of a Counting level of 30 dots filling in, in the window
// (bench_counting_frames --frame-stats, under a display; bench/window_frames.sh
// runs it, SCALES="3" for a phone at 3x). The platform runs this delegate in
// place of the app's. Each round is a fresh Counting screen brought straight
// to its level of 30, whose dots arrive one every 1/9 s and fade in, as the
// game brings them; once they are all in and still, the next round starts.
// The window's own frame statistics, after the first line
//
//   Counting frames: level 30 filling in
//
// cover nothing but rounds.
#include <memory>

#include "games/CountingGameViewController.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/Window.h"

namespace {

constexpr int kDots = 30;
// 30 arrivals 1/9 s apart, the last one's fade, and a moment still.
constexpr double kRound = kDots / 9.0 + 0.3 + 0.4;

class CountingFramesDelegate : public tk::ApplicationDelegate {
  public:
    bool didFinishLaunchingWithOptions(tk::Application& application) override {
        auto& d = tk::UserDefaults::standard();
        d.setFloat(1, "COUNT_FROM");
        d.setFloat(1, "COUNT_BY");
        d.setFloat(kDots, "COUNT_TO");
        d.setBool(false, "dotPopVibrate");
        window_ = std::make_shared<tk::Window>(application.screenBounds());
        window_->makeKeyAndVisible();
        round();
        return true;
    }

  private:
    void round() {
        auto screen = std::make_shared<CountingGameViewController>();
        window_->setRootViewController(screen);
        // Levels 1 to 29 are skipped before any of their dots is due.
        auto& loop = tk::RunLoop::main();
        while (screen->level() < kDots) {
            loop.cancelPerforms(screen.get());
            screen->nextLevel();
        }
        if (rounds_++ == 1)
            tk::log("Counting frames: level 30 filling in");
        screen_ = screen;
        loop.perform(window_, kRound, [this] { round(); });
    }

    std::shared_ptr<tk::Window> window_;
    std::shared_ptr<CountingGameViewController> screen_;
    int rounds_ = 0;
};

TK_REGISTER_APPLICATION_DELEGATE(CountingFramesDelegate);

}  // namespace

int main(int argc, char* argv[]) {
    return tk::ApplicationMain(argc, argv, nullptr, "CountingFramesDelegate");
}
