// The three dot games on the view side, on one core, phone at 3x:
// - Collector: a level of N dots, each on its own 100 Hz timer; the run
//   loop's cost for one second of play and composing one frame.
// - Counting: N numbered dots; one frame's update (the frame callback's walk)
//   and composing it, and the first compose of a new screen of 30; and
//   whole frames (composed and drawn on the CPU) of a level of 30 filling in.
// - Confetti: N animating particles composed and tessellated, and the 500
//   cap with three fingers dragging, one move each a frame.
// Every figure must grow linearly in N. A 120 Hz frame is 8.33 ms.
// Also a soak: 300 Collector levels, resident memory sampled as they pass.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "games/CollectorDot.h"
#include "games/CollectorLevelView.h"
#include "games/CountingGameViewController.h"
#include "games/GameViewController.h"
#include "games/RattleGameViewController.h"
#include "platform/sdl/FrameDamage.h"
#include "tests/toolkit/foundation/TempDirectory.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/Compositor.h"
#include "toolkit/ui/Touch.h"
#include "toolkit/ui/TouchDispatcher.h"
#include "toolkit/ui/Window.h"

namespace {

// Puts the process-wide state (run loop, touches, random source, screen, defaults) back to a known
// start, so a benchmark's figures do not depend on which ones ran before it.
std::shared_ptr<tk::Window> freshWindow() {
    static TempDirectory data;
    auto& loop = tk::RunLoop::main();
    loop.reset();
    // On the virtual clock advance() moves simulated time without waiting for it, so the
    // benchmarks measure the work done, not the seconds that pass.
    loop.useVirtualClock(0);
    tk::TouchDispatcher::shared().reset();
    tk::setRandomSource(tk::makeSeededRandom(5));
    tk::Application::shared().setScreen({390, 844}, 3, tk::UserInterfaceIdiom::Phone);
    tk::UserDefaults::setDataDirectory(data.path());
    // The reset comes before the settings below are written, as it would otherwise discard them.
    tk::UserDefaults::resetStandard();
    auto& d = tk::UserDefaults::standard();
    d.setFloat(120, "dotSize");
    d.setFloat(10, "DOT_BORDER_SIZE");
    d.setFloat(3, "dotSpeed");
    d.setFloat(0, "maxLevel");
    d.setBool(false, "dotSound");
    d.setBool(false, "dotPopVibrate");
    d.setBool(true, "dotBorder");
    d.setFloat(1, "COUNT_FROM");
    d.setFloat(1, "COUNT_BY");
    d.setFloat(101, "COUNT_TO");
    auto window = std::make_shared<tk::Window>(tk::Rect(0, 0, 390, 844));
    window->makeKeyAndVisible();
    return window;
}

// One frame's compose each iteration. The screen's first compose (its views
// drawn, their shadows made) is done before: it is no frame of the game's.
void composeEachIteration(benchmark::State& state, tk::Window& window,
                          const std::function<void()>& between) {
    tk::render::DrawList list;
    list.setScale(3);
    tk::Compositor::compose(window.layer(), list);
    between();
    size_t vertices = 0;
    for (auto _ : state) {
        list.clear();
        list.setScale(3);
        tk::Compositor::compose(window.layer(), list);
        benchmark::DoNotOptimize(list);
        state.PauseTiming();
        vertices = list.vertexCount();
        between();
        state.ResumeTiming();
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}

// --- Collector ---

std::shared_ptr<CollectorLevelView> collectorLevel(tk::Window& window, int dots) {
    auto level = CollectorLevelView::create(window.bounds(), dots);
    window.addSubview(level);
    // The wait grows with the level: 10 dots get 2.27 simulated seconds, 80 dots 13.93.
    tk::RunLoop::main().advance(dots / 6.0 + 0.6);  // every dot grown in and moving
    return level;
}

void BM_CollectorRunLoopSecond(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    auto window = freshWindow();
    auto level = collectorLevel(*window, n);
    for (auto _ : state)
        tk::RunLoop::main().advance(1.0);
    // Checked after the timed loop, because dots that had stopped would make the run look cheaper
    // than it is. isMoving() adds 1 for each moving dot, and the sum has to equal N.
    size_t moving = 0;
    for (auto& v : level->subviews())
        if (auto dot = std::dynamic_pointer_cast<CollectorDot>(v))
            moving += dot->isMoving();
    if (moving != static_cast<size_t>(n))
        state.SkipWithError("dots stopped moving");
    state.SetComplexityN(n);
}

void BM_CollectorCompose(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    auto window = freshWindow();
    auto level = collectorLevel(*window, n);
    // One frame passes between composes, so each pass draws the dots in new places; that update is
    // left out of the time.
    composeEachIteration(state, *window,
                         [] { tk::RunLoop::main().advance(tk::RunLoop::kFrameInterval); });
    state.SetComplexityN(n);
}

// --- Counting ---

std::shared_ptr<CountingGameViewController> countingScreen(tk::Window& window, int dots) {
    auto screen = std::make_shared<CountingGameViewController>();
    window.setRootViewController(screen);
    for (int i = 0; i < dots; ++i)
        screen->addDot(i);
    tk::RunLoop::main().advance(0.5);  // level 1's own dot in too; all faded in
    return screen;
}

void BM_CountingFrameUpdate(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    auto window = freshWindow();
    auto screen = countingScreen(*window, n);
    // Here the frame update itself is timed, and nothing is composed.
    for (auto _ : state)
        tk::RunLoop::main().advance(tk::RunLoop::kFrameInterval);
    state.SetComplexityN(n);
}

void BM_CountingCompose(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    auto window = freshWindow();
    auto screen = countingScreen(*window, n);
    composeEachIteration(state, *window,
                         [] { tk::RunLoop::main().advance(tk::RunLoop::kFrameInterval); });
    state.SetComplexityN(n);
}

// The first compose of a new Counting screen of N dots: every label drawn
// and its shadow made. The screens are alike, so what the text rasteriser
// and the shadows keep from the last one serves the next; with
// range(1) = 1 each screen has new sizes, as a new level has, and only
// the numbers' fonts are known.
void BM_CountingFirstCompose(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    const bool newSizes = state.range(1) != 0;
    uint64_t seed = 100;
    tk::render::DrawList list;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = freshWindow();
        if (newSizes)
            tk::setRandomSource(tk::makeSeededRandom(++seed));
        auto screen = countingScreen(*window, n);
        list.clear();
        list.setScale(3);
        state.ResumeTiming();
        tk::Compositor::compose(window->layer(), list);
        benchmark::DoNotOptimize(list);
    }
}

// Whole frames of a Counting level of 30 dots filling in, headless, as the
// window draws them on the CPU at 3x: each frame composed, its damage found
// and only that redrawn (no present). Each round is a fresh screen brought
// straight to its level of 30, its dots arriving one every 1/9 s and fading
// in, then still for a moment. Times are the thread's own CPU time for each
// frame, so other work on a shared machine counts less.
void BM_CountingFillingFrames(benchmark::State& state) {
    constexpr int kDots = 30;
    const int rounds = int(state.range(0));
    std::vector<double> frames;
    size_t storeBytes = 0, storesMost = 0;
    auto threadSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    for (auto _ : state) {
        auto window = freshWindow();
        auto& d = tk::UserDefaults::standard();
        d.setFloat(kDots, "COUNT_TO");
        const tk::Size points = tk::Application::shared().screenBounds().size;
        const int w = int(points.width * 3), h = int(points.height * 3);
        auto renderer = tk::render::Renderer::makeSoftware(w, h);
        tk::platform::FrameDamage damage;
        tk::render::DrawList list;
        auto& loop = tk::RunLoop::main();
        for (int round = 0; round < rounds; ++round) {
            tk::setRandomSource(tk::makeSeededRandom(uint64_t(round) + 1));
            auto screen = std::make_shared<CountingGameViewController>();
            window->setRootViewController(screen);
            while (screen->level() < kDots) {
                loop.cancelPerforms(screen.get());
                screen->nextLevel();
            }
            for (double t = 0; t < kDots / 9.0 + 0.7; t += tk::RunLoop::kFrameInterval) {
                loop.advance(tk::RunLoop::kFrameInterval);
                const double start = threadSeconds();
                tk::Application::shared().compose(list);
                for (const SDL_Rect& r : damage.update(list, w, h)) {
                    renderer->setOutputArea(r.x, r.y, r.w, r.h);
                    renderer->clear(tk::Color::black());
                    renderer->draw(list);
                }
                frames.push_back(1000 * (threadSeconds() - start));
                storesMost = std::max(storesMost, renderer->layerPictures().bytes());
            }
        }
        storeBytes = renderer->layerPictures().bytes();
    }
    std::sort(frames.begin(), frames.end());
    auto at = [&](double q) { return frames[size_t(double(frames.size() - 1) * q)]; };
    state.counters["frame p50 ms"] = at(0.5);
    state.counters["frame p95 ms"] = at(0.95);
    state.counters["frame worst ms"] = frames.back();
    state.counters["stores MB at end"] = double(storeBytes) / 1e6;
    state.counters["stores MB at most"] = double(storesMost) / 1e6;
}

// --- Confetti ---

std::shared_ptr<RattleGameViewController> confettiScreen(tk::Window& window) {
    auto screen = std::make_shared<RattleGameViewController>();
    window.setRootViewController(screen);
    tk::RunLoop::main().advance(0.1);
    return screen;
}

// N particles thrown at once, spread over the screen, mid-drift.
void BM_ConfettiCompose(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    auto window = freshWindow();
    auto screen = confettiScreen(*window);
    // The steps 37 and 53 share no factor with 310 and 700, so positions scatter before they
    // repeat. x stays within 40 to 349 and y within 120 to 819, inside the 390 × 844 screen;
    // particle 9, for example, starts at (63, 597).
    for (int i = 0; i < n; ++i)
        screen->createParticle(tk::Color(0.8, 0.3, 0.5),
                               {40.0 + (i * 37) % 310, 120.0 + (i * 53) % 700});
    tk::RunLoop::main().advance(0.5);
    // Nothing happens between passes: the clock stands still, so the same moment of the drift is
    // composed every time.
    composeEachIteration(state, *window, [] {});
    state.SetComplexityN(n);
}

// Three fingers dragging up and down: the list stays at the cap, each frame
// adding 3 to 9 particles and fading out as many of the oldest.
struct Fingers {
    int frame = 0;
    void move() {
        // y goes from 200 to 676 in steps of 4 over 120 frames, then starts again at 200.
        double y = 200 + (frame++ % 120) * 4;
        std::vector<tk::TouchInput> moves;
        // Fingers 1 to 3 keep to their own columns, at x = 140, 220 and 300. All three moves go in
        // as one batch, as touches of a single frame.
        for (int f = 1; f <= 3; ++f)
            moves.push_back({f, tk::TouchInput::Phase::Moved, {60.0 + f * 80, y}});
        tk::Application::shared().handleTouches(moves);
    }
};

std::shared_ptr<RattleGameViewController> confettiAtTheCap(tk::Window& window, Fingers& fingers) {
    auto screen = confettiScreen(window);
    // The touches must begin before they can move. They start in the same columns and at y = 200,
    // which is also where the first move() puts them, so dragging starts with the second.
    std::vector<tk::TouchInput> downs;
    for (int f = 1; f <= 3; ++f)
        downs.push_back({f, tk::TouchInput::Phase::Began, {60.0 + f * 80, 200}});
    tk::Application::shared().handleTouches(downs);
    // Fills the list by dragging, not by creating particles directly, so measuring starts from the
    // state a real drag leaves, with older particles already under way.
    while (screen->particles().size() < RattleGameViewController::maxParticles) {
        fingers.move();
        tk::RunLoop::main().advance(tk::RunLoop::kFrameInterval);
    }
    return screen;
}

void BM_ConfettiCapFrameUpdate(benchmark::State& state) {
    auto window = freshWindow();
    Fingers fingers;
    auto screen = confettiAtTheCap(*window, fingers);
    for (auto _ : state) {
        // The touch handling is part of the timed work, together with the frame's update.
        fingers.move();
        tk::RunLoop::main().advance(tk::RunLoop::kFrameInterval);
    }
    state.counters["listed"] = static_cast<double>(screen->particles().size());
    // Counts all subviews of the screen, so views that are no longer in the particle list but
    // still on screen show up as a difference from "listed".
    state.counters["views"] = static_cast<double>(screen->view()->subviews().size());
}

void BM_ConfettiCapCompose(benchmark::State& state) {
    auto window = freshWindow();
    Fingers fingers;
    auto screen = confettiAtTheCap(*window, fingers);
    // The drag goes on while the timer is paused, so each compose sees the list at its cap with
    // particles still coming and going.
    composeEachIteration(state, *window, [&] {
        fingers.move();
        tk::RunLoop::main().advance(tk::RunLoop::kFrameInterval);
    });
    state.counters["views"] = static_cast<double>(screen->view()->subviews().size());
}

// --- soak ---

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    // The first two fields of statm are the total and the resident size, both in pages: 25000
    // resident pages of 4096 bytes give 102.4 MB. Where the file cannot be opened both stay 0, and
    // so does the result.
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// 300 levels played to their end, every dot dropped into its hole; levels
// rise to 20 dots ("maxLevel" 21) and then repeat. Resident memory is
// sampled every 50 levels and must stay flat.
void BM_CollectorSoak300Levels(benchmark::State& state) {
    for (auto _ : state) {
        auto window = freshWindow();
        // Replaces the 0 written by freshWindow(), and does so before the game controller is
        // created.
        tk::UserDefaults::standard().setFloat(21, "maxLevel");
        auto game = std::make_shared<GameViewController>();
        window->setRootViewController(game);
        auto& loop = tk::RunLoop::main();
        std::vector<double> samples;
        for (int played = 0; played < 300; ++played) {
            // The level is looked up again for every round, as the last subview but one, because
            // each finished level gives way to a new one.
            auto top = std::dynamic_pointer_cast<CollectorLevelView>(
                game->view()->subviews()[game->view()->subviews().size() - 2]);
            // The wait follows the level's size: 20 dots need 3.93 simulated seconds.
            loop.advance(top->currentLevel() / 6.0 + 0.6);
            // A copy of the list, so the loop stays valid if dropping a dot changes the level's
            // subviews.
            auto children = top->subviews();
            for (auto& v : children)
                if (auto dot = std::dynamic_pointer_cast<CollectorDot>(v))
                    dot->dropInHole();
            loop.advance(1.7);  // drops, hole, fade, the next level opaque
            if ((played + 1) % 50 == 0)
                samples.push_back(residentMegabytes());
        }
        // Guards against a flat memory curve that only means nothing was played. If levels climb
        // from 1 to 20 dots and then stay at 20, 300 of them hold 210 + 280 × 20 = 5810, so 5000
        // leaves some room.
        if (game->dotCount() < 5000)
            state.SkipWithError("levels were not played through");
        for (size_t i = 0; i < samples.size(); ++i)
            state.counters["rss_MB_at_" + std::to_string((i + 1) * 50)] = samples[i];
        // Measured from the sample at 50 levels, so that memory taken while warming up does not
        // count as growth.
        state.counters["rss_growth_MB_50_to_300"] = samples.back() - samples.front();
        state.counters["level_views"] = 0;
        // Adds 1 for each level view still attached to the game; finished levels that were not
        // removed would raise this number.
        for (auto& v : game->view()->subviews())
            state.counters["level_views"] += dynamic_cast<CollectorLevelView*>(v.get()) != nullptr;
    }
}

}  // namespace

BENCHMARK(BM_CollectorRunLoopSecond)
    ->RangeMultiplier(2)
    ->Range(10, 80)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_CollectorCompose)
    ->RangeMultiplier(2)
    ->Range(10, 80)
    ->Arg(50)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_CountingFrameUpdate)
    ->Arg(10)
    ->Arg(30)
    ->Arg(60)
    ->Arg(120)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_CountingCompose)
    ->Arg(10)
    ->Arg(30)
    ->Arg(60)
    ->Arg(120)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_CountingFirstCompose)
    ->Args({30, 0})
    ->Args({30, 1})
    ->ArgNames({"dots", "newSizes"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountingFillingFrames)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ConfettiCompose)
    ->Arg(125)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ConfettiCapFrameUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConfettiCapCompose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectorSoak300Levels)->Iterations(1)->Unit(benchmark::kSecond);
