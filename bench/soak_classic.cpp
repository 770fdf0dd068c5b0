// A long Classic session on the view side: 2,000 levels of up to 24 dots,
// each dot tapped, its pop played out, the level left and composed every
// frame. Reports the resident memory after the first 100 levels and at the
// end; it must stay flat (nothing kept per level).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/LevelProtocol.h"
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

struct Screen : LevelProtocol {
    int finished = 0;
    void next() override { ++finished; }
    void dotCollected() override {}
};

void BM_ClassicSoak(benchmark::State& state) {
    static TempDirectory data;
    auto& loop = tk::RunLoop::main();
    // The run loop is shared by the whole process, so it is reset first. From here its time moves
    // only through loop.advance, and the seeded random source makes runs repeatable.
    loop.reset();
    loop.useVirtualClock(0);
    tk::setRandomSource(tk::makeSeededRandom(5));
    auto& app = tk::Application::shared();
    app.setScreen({390, 844}, 3, tk::UserInterfaceIdiom::Phone);
    tk::UserDefaults::setDataDirectory(data.path());
    auto& d = tk::UserDefaults::standard();
    d.setBool(false, "dotPopSound");
    d.setBool(false, "dotPopVibrate");
    auto window = std::make_shared<tk::Window>(tk::Rect(0, 0, 390, 844));
    window->makeKeyAndVisible();
    auto screen = std::make_shared<Screen>();
    tk::render::DrawList list;
    const int levels = int(state.range(0));
    double warm = 0, end = 0;
    for (auto _ : state) {
        for (int level = 1; level <= levels; ++level) {
            // Cycles through 1 to 24 dots: level 23 has 24, level 24 is back to 1.
            int dots = 1 + level % 24;
            auto view = ZBSLevelView::create(window->bounds(), dots, level % 2 == 0);
            view->setDelegate(screen);
            window->addSubview(view);
            auto frame = [&] {
                loop.advance(tk::RunLoop::kFrameInterval);
                app.compose(list);
            };
            // Waits for all the dots to appear, looking every ten frames and giving up after 300
            // so that a short level can't hang the run.
            for (int i = 0; i < 30 && int(view->dots().size()) < dots; ++i)
                for (int f = 0; f < 10; ++f)
                    frame();
            int id = 1;
            while (!view->dots().empty()) {
                // Looked up afresh for each tap, and copied so that both phases land on the same
                // point even if the first one changes the list of dots.
                tk::Point at = view->dots().front()->center();
                app.handleTouches({{id, tk::TouchInput::Phase::Began, at}});
                app.handleTouches({{id, tk::TouchInput::Phase::Ended, at}});
                ++id;
                frame();
                if (id > 200)
                    break;  // a dot out of reach: the level is left as it is
            }
            for (int f = 0; f < 90; ++f)
                frame();
            view->removeFromSuperview();
            if (level == 100)
                warm = residentMegabytes();
        }
        end = residentMegabytes();
    }
    state.counters["levels finished"] = screen->finished;
    state.counters["MB after 100"] = warm;
    state.counters["MB at end"] = end;
    // 80 MB growing to 84 MB gives 1.05. It stays 0 when there is no warm reading, as with fewer
    // than 100 levels.
    state.counters["growth"] = warm > 0 ? end / warm : 0;
}

}  // namespace

// One iteration is the whole session. A second would overwrite the warm reading with one taken
// after 2,000 levels, hiding earlier growth.
BENCHMARK(BM_ClassicSoak)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);
