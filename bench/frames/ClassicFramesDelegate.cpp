// Frame times of a Classic level of 100 dots with 30 pops in flight, on a
// real platform: the window (bench_classic_frames --frame-stats, under a
// display) or the browser (classic-frames.html of the web build). The
// platform runs this delegate in place of the app's; once every dot is in,
// it logs one line of figures every few seconds:
//
//   Classic frames: 100 dots, 30 pops, 300 frames, mean 16.71 ms, p95 17.20 ms, worst 18.03 ms
//
// The times are from one frame to the next as the platform paces them (the
// display's rate while the work fits in a frame).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/ClassicBenchSettings.h"
#include "classic/PopDot.h"
#include "classic/ZBSLevelView.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/ViewController.h"
#include "toolkit/ui/Window.h"

namespace {

constexpr int kDots = 100;
constexpr size_t kPopsInFlight = 30;
constexpr double kReportInterval = 5;

class ClassicFramesDelegate : public tk::ApplicationDelegate {
  public:
    bool didFinishLaunchingWithOptions(tk::Application& application) override {
        writeClassicBenchSettings();

        window_ = std::make_shared<tk::Window>(application.screenBounds());
        auto screen = std::make_shared<tk::ViewController>();
        // As the Classic screen is: a platform may draw it at fewer pixels.
        screen->setAnimatesWholeScreen(true);
        window_->setRootViewController(screen);
        window_->makeKeyAndVisible();
        level_ = ZBSLevelView::create(window_->bounds(), kDots, false);
        window_->rootViewController()->view()->addSubview(level_);
        tk::RunLoop::main().addFrameObserver(
            100, [this](double timestamp, double duration) { frame(timestamp, duration); },
            [] { return true; });
        return true;
    }

  private:
    size_t liveDots() const {
        size_t n = 0;
        for (const auto& v : level_->subviews())
            if (dynamic_cast<PopDot*>(v.get()))
                ++n;
        return n - std::min(n, popping_.size());
    }

    // Keeps 30 pops running beside the level's own dots, cycling through
    // the six animations.
    void topUpPops() {
        std::erase_if(popping_, [](const auto& d) { return d.expired(); });
        while (popping_.size() < kPopsInFlight) {
            auto dot = PopDot::create(level_->frame(), 120);
            // Popped as a child pops them, once they have faded in: popped
            // during their fade-in they would fade from nothing and never show.
            dot->layer().removeAllAnimations();
            level_->addSubview(dot);
            int sector = nextSector_++ % 6;
            double a = (sector * 60 + 30) * std::numbers::pi / 180;
            dot->popWithAnimationForPoint({60 + 40 * std::cos(a), 60 + 40 * std::sin(a)});
            popping_.push_back(dot);
        }
    }

    void frame(double timestamp, double duration) {
        topUpPops();
        if (liveDots() < size_t(kDots)) {
            reportStart_ = timestamp;
            return;  // the level still brings its dots in
        }
        if (durations_.empty() && timestamp - reportStart_ < 1)
            return;  // settling
        durations_.push_back(duration * 1000);
        if (timestamp - reportStart_ < kReportInterval + 1)
            return;
        std::vector<double> sorted = durations_;
        std::sort(sorted.begin(), sorted.end());
        double mean = 0;
        for (double t : sorted)
            mean += t / double(sorted.size());
        char line[200];
        std::snprintf(line, sizeof line,
                      "Classic frames: %d dots, %zu pops, %zu frames, mean %.2f ms, p95 %.2f ms, "
                      "worst %.2f ms",
                      kDots, kPopsInFlight, sorted.size(), mean,
                      sorted[size_t(double(sorted.size() - 1) * 0.95)], sorted.back());
        tk::log(line);
        durations_.clear();
        reportStart_ = timestamp - 1;
    }

    std::shared_ptr<tk::Window> window_;
    std::shared_ptr<ZBSLevelView> level_;
    std::vector<std::weak_ptr<PopDot>> popping_;
    int nextSector_ = 0;
    double reportStart_ = 0;
    std::vector<double> durations_;
};

TK_REGISTER_APPLICATION_DELEGATE(ClassicFramesDelegate);

}  // namespace

int main(int argc, char* argv[]) {
    return tk::ApplicationMain(argc, argv, nullptr, "ClassicFramesDelegate");
}
