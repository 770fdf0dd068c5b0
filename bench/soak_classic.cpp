// Long sessions as the window draws them on the CPU (390 x 844 at 1x):
// frames composed, their damage found and redrawn with the layers' pictures,
// as DesktopWindow does, only not shown.
// - Classic: 2,000 levels of up to 24 dots, each dot tapped, its pop played
//   out, the level left.
// - Counting: levels of up to 12 numbered dots, each tapped in order, the
//   next level coming as the game brings it.
// Each reports the resident memory of the process after the first tenth of
// its levels, halfway and at the end, and the most the pictures held in
// those levels: both must stay flat (nothing kept per level).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/LevelProtocol.h"
#include "classic/PopDot.h"
#include "classic/ZBSLevelView.h"
#include "games/CountingDot.h"
#include "games/CountingGameViewController.h"
#include "platform/sdl/FrameDamage.h"
#include "tests/toolkit/foundation/TempDirectory.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/Compositor.h"
#include "toolkit/ui/TouchDispatcher.h"
#include "toolkit/ui/Window.h"

namespace {

// Reads the second field of Linux's statm, the resident size in pages, and scales it by the page
// size: 25,600 pages of 4,096 bytes give 100. If the file can't be opened or parsed, the result is
// 0, which the growth counter below treats as no reading.
double residentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// The window's drawing on the CPU, frame by frame, and the figures taken
// as the levels pass.
struct CPUWindow {
    static constexpr int kWidth = 390, kHeight = 844;
    std::unique_ptr<tk::render::Renderer> renderer =
        tk::render::Renderer::makeSoftware(kWidth, kHeight);
    tk::platform::FrameDamage damage;
    tk::render::DrawList list;
    int frames = 0;
    size_t pictures = 0;  // the most the pictures held in the level

    // Every frame is composed, every fourth drawn, so that the soak takes
    // a minute or two: pictures are made and freed all the same.
    static constexpr int kDrawEvery = 4;

    void frame() {
        tk::RunLoop::main().advance(tk::RunLoop::kFrameInterval);
        tk::Application::shared().compose(list);
        if (++frames % kDrawEvery)
            return;
        for (const SDL_Rect& r : damage.update(list, kWidth, kHeight)) {
            renderer->setOutputArea(r.x, r.y, r.w, r.h);
            renderer->clear(tk::Color::black());
            renderer->draw(list);
        }
        pictures = std::max(pictures, renderer->layerPictures().bytes());
    }

    struct Sample {
        double process = 0, pictures = 0;
    } samples[3];
    // After level `level` of `levels`: the first tenth, halfway, the end.
    void note(int level, int levels) {
        const int at[3] = {levels / 10, levels / 2, levels};
        for (int i = 0; i < 3; ++i)
            if (level == at[i])
                samples[i] = {residentMegabytes(), double(pictures) / (1024 * 1024)};
        pictures = 0;
    }
    void report(benchmark::State& state) const {
        const char* names[3] = {"tenth", "half", "end"};
        for (int i = 0; i < 3; ++i) {
            state.counters[std::string("MB ") + names[i]] = samples[i].process;
            state.counters[std::string("pictures MB ") + names[i]] = samples[i].pictures;
        }
        state.counters["growth"] =
            samples[1].process > 0 ? samples[2].process / samples[1].process : 0;
        state.counters["frames"] = frames;
    }
};

std::shared_ptr<tk::Window> soakWindow() {
    static TempDirectory data;
    auto& loop = tk::RunLoop::main();
    loop.reset();
    loop.useVirtualClock(0);
    tk::TouchDispatcher::shared().reset();
    tk::setRandomSource(tk::makeSeededRandom(5));
    auto& app = tk::Application::shared();
    app.setScreen({390, 844}, 1, tk::UserInterfaceIdiom::Phone);
    tk::UserDefaults::setDataDirectory(data.path());
    auto& d = tk::UserDefaults::standard();
    d.setBool(false, "dotPopSound");
    d.setBool(false, "dotPopVibrate");
    auto window = std::make_shared<tk::Window>(tk::Rect(0, 0, 390, 844));
    window->makeKeyAndVisible();
    return window;
}

struct Screen : LevelProtocol {
    int finished = 0;
    void next() override { ++finished; }
    void dotCollected() override {}
};

void BM_ClassicSoak(benchmark::State& state) {
    auto window = soakWindow();
    auto& app = tk::Application::shared();
    auto screen = std::make_shared<Screen>();
    CPUWindow cpu;
    const int levels = int(state.range(0));
    for (auto _ : state) {
        for (int level = 1; level <= levels; ++level) {
            int dots = 1 + level % 24;
            auto view = ZBSLevelView::create(window->bounds(), dots, level % 2 == 0);
            view->setDelegate(screen);
            window->addSubview(view);
            for (int i = 0; i < 30 && int(view->dots().size()) < dots; ++i)
                for (int f = 0; f < 10; ++f)
                    cpu.frame();
            int id = 1;
            while (!view->dots().empty()) {
                tk::Point at = view->dots().front()->center();
                app.handleTouches({{id, tk::TouchInput::Phase::Began, at}});
                app.handleTouches({{id, tk::TouchInput::Phase::Ended, at}});
                ++id;
                cpu.frame();
                if (id > 200)
                    break;  // a dot out of reach: the level is left as it is
            }
            for (int f = 0; f < 90; ++f)
                cpu.frame();
            view->removeFromSuperview();
            cpu.note(level, levels);
        }
    }
    state.counters["levels finished"] = screen->finished;
    cpu.report(state);
}

void BM_CountingSoak(benchmark::State& state) {
    auto window = soakWindow();
    auto& d = tk::UserDefaults::standard();
    d.setFloat(1, "COUNT_FROM");
    d.setFloat(1, "COUNT_BY");
    d.setFloat(12, "COUNT_TO");
    auto screen = std::make_shared<CountingGameViewController>();
    window->setRootViewController(screen);
    CPUWindow cpu;
    const int levels = int(state.range(0));
    int finished = 0;
    for (auto _ : state) {
        for (int level = 1; level <= levels; ++level) {
            const int dots = screen->level();
            // Every dot in and faded in, at most 3 s.
            for (int f = 0; f < 180 && int(screen->dots().size()) < dots; ++f)
                cpu.frame();
            for (int f = 0; f < 20; ++f)
                cpu.frame();
            // Tapped in counting order, a frame apart.
            while (!screen->dots().empty()) {
                std::shared_ptr<CountingDot> next = screen->dots().front();
                for (const auto& dot : screen->dots())
                    if (dot->number() < next->number())
                        next = dot;
                screen->dotTapped(*next);
                cpu.frame();
            }
            // The pops play out and the next level begins.
            for (int f = 0; f < 60 && screen->dots().empty(); ++f)
                cpu.frame();
            ++finished;
            cpu.note(level, levels);
        }
    }
    state.counters["levels"] = finished;
    cpu.report(state);
}

}  // namespace

BENCHMARK(BM_ClassicSoak)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CountingSoak)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);
