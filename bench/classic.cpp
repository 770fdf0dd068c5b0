// A Classic level on the view side: one frame's update (animations and the
// level's per-frame walk over its dots) and composing the tree into a draw
// list, with N live dots drifting and 30 pops in flight, for N from 10 to
// 100. Both must grow linearly in N.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/ClassicBenchSettings.h"
#include "classic/PopDot.h"
#include "classic/ZBSLevelView.h"
#include "tests/toolkit/foundation/TempDirectory.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/Compositor.h"
#include "toolkit/ui/Window.h"

namespace {

constexpr size_t kPopsInFlight = 30;

struct Level {
    std::shared_ptr<tk::Window> window;
    std::shared_ptr<ZBSLevelView> view;
    std::vector<std::weak_ptr<PopDot>> popping;
    int nextSector = 0;

    // Keeps 30 pops running, cycling through the six animations.
    void topUpPops() {
        std::erase_if(popping, [](const auto& d) { return d.expired(); });
        while (popping.size() < kPopsInFlight) {
            auto dot = PopDot::create(view->frame(), 120);
            view->addSubview(dot);
            int sector = nextSector++ % 6;
            double a = (sector * 60 + 30) * 3.14159265358979 / 180;
            dot->popWithAnimationForPoint({60 + 40 * std::cos(a), 60 + 40 * std::sin(a)});
            popping.push_back(dot);
        }
    }
};

std::unique_ptr<Level> makeLevel(int dots) {
    static TempDirectory data;
    auto& loop = tk::RunLoop::main();
    loop.reset();
    loop.useVirtualClock(0);
    tk::setRandomSource(tk::makeSeededRandom(9));
    tk::Application::shared().setScreen({390, 844}, 3, tk::UserInterfaceIdiom::Phone);
    tk::UserDefaults::setDataDirectory(data.path());
    writeClassicBenchSettings();

    auto level = std::make_unique<Level>();
    level->window = std::make_shared<tk::Window>(tk::Rect(0, 0, 390, 844));
    level->window->makeKeyAndVisible();
    level->view = ZBSLevelView::create(level->window->bounds(), dots, false);
    level->window->addSubview(level->view);
    loop.advance(dots / 6.0 + 0.6);  // every dot made, faded in and moving
    level->topUpPops();
    loop.advance(0.5);  // pops at every stage of their animations
    return level;
}

void BM_ClassicFrameUpdate(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    auto level = makeLevel(n);
    auto& loop = tk::RunLoop::main();
    for (auto _ : state) {
        loop.advance(tk::RunLoop::kFrameInterval);
        state.PauseTiming();
        level->topUpPops();
        state.ResumeTiming();
    }
    if (level->view->dots().size() != static_cast<size_t>(n))
        state.SkipWithError("live dots were lost");
    state.SetComplexityN(n);
}

void BM_ClassicCompose(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    auto level = makeLevel(n);
    auto& loop = tk::RunLoop::main();
    tk::render::DrawList list;
    size_t vertices = 0;
    for (auto _ : state) {
        list.clear();
        list.setScale(3);
        tk::Compositor::compose(level->window->layer(), list);
        benchmark::DoNotOptimize(list);
        state.PauseTiming();
        vertices = list.vertexCount();
        loop.advance(tk::RunLoop::kFrameInterval);
        level->topUpPops();
        state.ResumeTiming();
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_ClassicFrameUpdate)
    ->Arg(10)
    ->Arg(25)
    ->Arg(50)
    ->Arg(75)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ClassicCompose)
    ->Arg(10)
    ->Arg(25)
    ->Arg(50)
    ->Arg(75)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
