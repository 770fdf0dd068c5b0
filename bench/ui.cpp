// The cost of a frame on the view side: the animation step plus composing
// the presentation tree into a draw list, for the Classic game's dots and
// the Confetti game's particles.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/View.h"
#include "toolkit/ui/Window.h"

namespace {

// One benchmark run's window and the draw list its frames are composed into. The list outlives the
// single frame, so each compose works on the same object instead of a new one.
struct Scene {
    std::shared_ptr<tk::Window> window;
    tk::render::DrawList list;
};

// Builds a dot from two shape layers that share one circle. The path is made from the view's
// bounds, not its frame, so x and y place the view without shifting the circle inside it.
std::shared_ptr<tk::View> makeDot(double x, double y) {
    auto dot = std::make_shared<tk::View>(tk::Rect(x, y, 120, 120));
    tk::render::Path circle;
    circle.addEllipseInRect(dot->bounds());
    auto fill = std::make_shared<tk::ShapeLayer>();
    fill->setPath(circle);
    fill->setFillColor(tk::Color(0.9, 0.3, 0.2));
    auto ring = std::make_shared<tk::ShapeLayer>();
    ring->setPath(circle);
    // The ring lies over the fill, so its own inside must be clear for the disc to show through.
    ring->setFillColor(tk::Color::clear());
    ring->setStrokeColor(tk::Color::white());
    ring->setLineWidth(10);
    dot->layer().addSublayer(fill);
    dot->layer().addSublayer(ring);
    return dot;
}

// Builds the same scene for a given pair of counts each time. The main loop, random source and
// application are process-wide, and the library may call a benchmark several times while it
// settles on an iteration count, so all three are set again first. Seeding must come before the
// first random position is drawn.
std::unique_ptr<Scene> makeScene(int dots, int particles) {
    auto& loop = tk::RunLoop::main();
    loop.reset();
    loop.useVirtualClock(0);
    tk::setRandomSource(tk::makeSeededRandom(7));
    tk::Application::shared().setScreen({390, 844}, 3, tk::UserInterfaceIdiom::Phone);
    auto scene = std::make_unique<Scene>();
    scene->window = std::make_shared<tk::Window>(tk::Rect(0, 0, 390, 844));
    scene->window->setBackgroundColor(tk::Color(0.1, 0.1, 0.2));
    scene->window->makeKeyAndVisible();
    auto gradient = std::make_shared<tk::GradientLayer>();
    gradient->setFrame(scene->window->bounds());
    gradient->setColors({tk::Color(0.3, 0.2, 0.5), tk::Color(0.1, 0.05, 0.2)});
    // Index 0 keeps the gradient behind the dots and particles added below.
    scene->window->layer().insertSublayer(gradient, 0);
    // A dot is 120 points wide, so x stops at 390 - 120 = 270 and y at 844 - 120 = 724: each dot
    // lies wholly on the screen.
    for (int i = 0; i < dots; ++i)
        scene->window->addSubview(makeDot(tk::randomDouble(0, 270), tk::randomDouble(0, 724)));
    for (int i = 0; i < particles; ++i) {
        double s = tk::randomDouble(12, 32);
        auto p = std::make_shared<tk::View>(
            tk::Rect(tk::randomDouble(0, 370), tk::randomDouble(0, 820), s, s));
        p->setBackgroundColor(tk::Color(tk::randomDouble(0, 1), tk::randomDouble(0, 1), 0.5));
        // Odd particles are circles and even ones squares with slightly rounded corners, so a
        // frame holds both kinds of outline.
        p->layer().setCornerRadius(i % 2 ? s / 2 : 2);
        p->setUserInteractionEnabled(false);
        scene->window->addSubview(p);
        // The animation repeats, so later iterations still have moving particles however many are
        // run. The block captures the loop's local `p` by reference, so it has to run before this
        // call returns.
        tk::View::animate(3.0, 0.1, tk::kAnimationOptionCurveEaseOut | tk::kAnimationOptionRepeat,
                          [&] {
                              p->setCenter({tk::randomDouble(32, 358), tk::randomDouble(100, 812)});
                              p->setAlpha(0);
                              p->setTransform(tk::AffineTransform::makeScale(0.5, 0.5));
                          });
    }
    // Half a virtual second passes before timing starts, so the first measured frame finds the
    // animations already set up.
    loop.advance(0.5);
    return scene;
}

// Times whole frames; building the scene stays outside the loop and is not counted.
void frame(benchmark::State& state, int dots, int particles) {
    auto scene = makeScene(dots, particles);
    auto& loop = tk::RunLoop::main();
    double vertices = 0;
    for (auto _ : state) {
        // One display frame: animations, layout, then composing.
        loop.advance(tk::RunLoop::kFrameInterval);
        tk::Application::shared().compose(scene->list);
        // Summed over the frames because the count can change from one to the next; the counter
        // below divides the sum by the iterations.
        vertices += double(scene->list.vertexCount());
    }
    // The frames' average: particles fade out and in again as they repeat.
    state.counters["vertices"] = benchmark::Counter(vertices, benchmark::Counter::kAvgIterations);
    // Dots plus particles, 600 for 100 and 500. The gradient is a layer, not a subview, and is not
    // counted.
    state.counters["views"] = static_cast<double>(scene->window->subviews().size());
    // Undoes makeKeyAndVisible before the scene is freed, so the application is not left with this
    // window as its key one.
    tk::Application::shared().setKeyWindow(nullptr);
}

// The two halves of a frame apart, each timed in the frames of a whole one
// (the other half untimed), so that they add up to it: the animation step,
// and composing what it moved.
void half(benchmark::State& state, bool animate) {
    // The same scene as BM_Frame500Particles, which is the whole these halves are compared with.
    auto scene = makeScene(0, 500);
    auto& loop = tk::RunLoop::main();
    for (auto _ : state) {
        // When composing is measured the clock stops before the step and restarts after it; when
        // the step is measured it stops after the step and restarts after composing. Either way an
        // iteration must begin and end with the clock running.
        if (!animate)
            state.PauseTiming();
        loop.advance(tk::RunLoop::kFrameInterval);
        if (animate)
            state.PauseTiming();
        else
            state.ResumeTiming();
        tk::Application::shared().compose(scene->list);
        benchmark::DoNotOptimize(scene->list.vertexCount());
        if (animate)
            state.ResumeTiming();
    }
    tk::Application::shared().setKeyWindow(nullptr);
}
void BM_AnimateOnly500Particles(benchmark::State& state) {
    half(state, true);
}
void BM_ComposeOnly500Particles(benchmark::State& state) {
    half(state, false);
}

void BM_Frame100Dots(benchmark::State& state) {
    frame(state, 100, 0);
}
void BM_Frame500Particles(benchmark::State& state) {
    frame(state, 0, 500);
}
void BM_Frame100Dots500Particles(benchmark::State& state) {
    frame(state, 100, 500);
}
// The cost per shape must stay flat as their number grows.
void BM_FrameParticlesScaling(benchmark::State& state) {
    frame(state, 0, static_cast<int>(state.range(0)));
    // Gives the fit below its N, the number of particles.
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_AnimateOnly500Particles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeOnly500Particles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame100Dots)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame500Particles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame100Dots500Particles)->Unit(benchmark::kMicrosecond);
// The range yields 125, the powers of two between the ends (128, 256, 512) and 1000. The times are
// fitted to a straight line in N, whose coefficient is the cost per particle; a poor fit means
// that cost is not flat.
BENCHMARK(BM_FrameParticlesScaling)
    ->RangeMultiplier(2)
    ->Range(125, 1000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
