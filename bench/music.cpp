// How long the main thread is held when a background song starts, and
// through a cross-fade from one song to another, on the SDL_mixer back end
// (SDL_AUDIODRIVER=dummy where there is no sound card). Every call the main
// loop makes is timed; the counters give the longest one.
#include <benchmark/benchmark.h>

#include <time.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "MixerProbe.h"
#include "audio/QGSoundEngine.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/AudioSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

bool setUp() {
    static bool ready = mixer_probe::setUp({"CityLights.mp3", "TheCalling.mp3"});
    return ready;
}

// The main thread's own time: on a busy machine the wall clock also counts
// the moments the thread waited for a core, which is no stall of ours.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The longest call, in thread time and in wall time.
struct Longest {
    double thread = 0;
    double wall = 0;
};

template <class F>
void timed(Longest& worst, F&& fn) {
    double cpu = threadSeconds();
    auto start = Clock::now();
    fn();
    worst.wall = std::max(worst.wall, std::chrono::duration<double>(Clock::now() - start).count());
    worst.thread = std::max(worst.thread, threadSeconds() - cpu);
}

void report(benchmark::State& state, const std::string& name, const Longest& worst) {
    state.counters[name + "_ms"] = 1000.0 * worst.thread;
    state.counters[name + "_wall_ms"] = 1000.0 * worst.wall;
}

// Runs the main loop for `seconds` of real time, timing each pass.
void runLoopFor(double seconds, Longest& worst) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        timed(worst, [] { tk::RunLoop::main().runDue(); });
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void silence() {
    QGSoundEngine::shared().stopMusic(false);
    Longest ignored;
    runLoopFor(0.1, ignored);
}

// From playMusic until the song is heard: the call itself, then every pass
// of the main loop while it decodes and starts.
void BM_MusicStartLongestMainThreadStall(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no audio output or no songs (run tools/make-music.sh)");
        return;
    }
    Longest call, passes;
    double toHeard = 0;
    for (auto _ : state) {
        silence();
        mixer_probe::arm();
        auto start = Clock::now();
        timed(call, [] { QGSoundEngine::shared().playMusic("CityLights.mp3", true, true); });
        while (!mixer_probe::heard() && Clock::now() - start < std::chrono::seconds(5)) {
            timed(passes, [] { tk::RunLoop::main().runDue(); });
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        toHeard = std::max(toHeard, std::chrono::duration<double>(Clock::now() - start).count());
    }
    silence();
    report(state, "play_call", call);
    report(state, "longest_pass", passes);
    state.counters["until_heard_ms"] = 1000.0 * toHeard;
}
BENCHMARK(BM_MusicStartLongestMainThreadStall)->Unit(benchmark::kMillisecond)->Iterations(5);

// One song playing, another chosen: both fade over one second, the old one
// stops and is let go.
void BM_MusicCrossFadeLongestMainThreadStall(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no audio output or no songs (run tools/make-music.sh)");
        return;
    }
    Longest worst;
    for (auto _ : state) {
        silence();
        Longest ignored;
        QGSoundEngine::shared().playMusic("CityLights.mp3", true, true);
        runLoopFor(1.5, ignored);
        timed(worst, [] { QGSoundEngine::shared().playMusic("TheCalling.mp3", true, true); });
        runLoopFor(1.5, worst);
    }
    silence();
    report(state, "longest_stall", worst);
}
BENCHMARK(BM_MusicCrossFadeLongestMainThreadStall)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
