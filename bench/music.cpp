// How long the main thread is held when a background song starts, and
// through a cross-fade from one song to another, on the SDL_mixer back end
// (SDL_AUDIODRIVER=dummy where there is no sound card). Every call the main
// loop makes is timed. Each iteration is one song change; the counters give
// the distribution of each change's longest call (median, 90th percentile,
// worst), since a stall that shows once in twenty changes is still heard.
#include <benchmark/benchmark.h>

#include <time.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "MixerProbe.h"
#include "audio/QGSoundEngine.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/AudioSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kSongs[] = {"CityLights.mp3", "TheCalling.mp3", "Tarrowind.mp3"};

bool setUp() {
    static bool ready = mixer_probe::setUp({kSongs[0], kSongs[1], kSongs[2]});
    return ready;
}

// The main thread's own time: on a busy machine the wall clock also counts
// the moments the thread waited for a core, which is no stall of ours.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The longest call of one song change, in thread time and in wall time.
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

// One value per song change.
class Distribution {
  public:
    void add(double seconds) { values_.push_back(seconds); }
    void report(benchmark::State& state, const std::string& name) {
        if (values_.empty())
            return;
        std::sort(values_.begin(), values_.end());
        auto at = [this](double q) {
            return 1000.0 * values_[size_t(q * double(values_.size() - 1) + 0.5)];
        };
        state.counters[name + "_p50_ms"] = at(0.5);
        state.counters[name + "_p90_ms"] = at(0.9);
        state.counters[name + "_max_ms"] = at(1.0);
    }

  private:
    std::vector<double> values_;
};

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
    Distribution call, callWall, pass, heard;
    for (auto _ : state) {
        silence();
        mixer_probe::arm();
        Longest thisCall, passes;
        auto start = Clock::now();
        timed(thisCall, [] { QGSoundEngine::shared().playMusic(kSongs[0], true, true); });
        while (!mixer_probe::heard() && Clock::now() - start < std::chrono::seconds(5)) {
            timed(passes, [] { tk::RunLoop::main().runDue(); });
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        heard.add(std::chrono::duration<double>(Clock::now() - start).count());
        call.add(thisCall.thread);
        callWall.add(thisCall.wall);
        pass.add(passes.thread);
    }
    silence();
    call.report(state, "play_call");
    callWall.report(state, "play_call_wall");
    pass.report(state, "longest_pass");
    heard.report(state, "until_heard");
}
BENCHMARK(BM_MusicStartLongestMainThreadStall)->Unit(benchmark::kMillisecond)->Iterations(30);

// One song playing, another chosen: both fade over one second, the old one
// stops and is let go. Songs take turns, so every change opens a song that
// is not playing.
void BM_MusicCrossFadeLongestMainThreadStall(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no audio output or no songs (run tools/make-music.sh)");
        return;
    }
    silence();
    Longest ignored;
    QGSoundEngine::shared().playMusic(kSongs[0], true, true);
    runLoopFor(1.5, ignored);
    Distribution call, pass, change, changeWall;
    size_t next = 1;
    for (auto _ : state) {
        Longest thisCall, passes;
        const char* song = kSongs[next++ % std::size(kSongs)];
        timed(thisCall, [song] { QGSoundEngine::shared().playMusic(song, true, true); });
        runLoopFor(1.4, passes);
        call.add(thisCall.thread);
        pass.add(passes.thread);
        change.add(std::max(thisCall.thread, passes.thread));
        changeWall.add(std::max(thisCall.wall, passes.wall));
    }
    silence();
    call.report(state, "play_call");
    pass.report(state, "longest_pass");
    change.report(state, "longest_stall");
    changeWall.report(state, "longest_stall_wall");
}
BENCHMARK(BM_MusicCrossFadeLongestMainThreadStall)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

namespace {

// The app ends while a song decodes: how long the end waits for the decoder
// to give the song up, its thread to be joined and the output to close. The
// same end with nothing decoding is the yardstick: closing the output alone
// waits for the audio thread. Last here, since it closes the output (the next
// sound opens it again).
void BM_QuitWhileASongDecodes(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no audio output or no songs (run tools/make-music.sh)");
        return;
    }
    Distribution decoding, idle;
    size_t next = 0;
    auto quit = [](Distribution& into) {
        auto start = Clock::now();
        tk::AudioSystem::shutdown();
        into.add(std::chrono::duration<double>(Clock::now() - start).count());
        tk::AudioSystem::prime();
    };
    for (auto _ : state) {
        silence();
        QGSoundEngine::shared().playMusic(kSongs[next++ % std::size(kSongs)], true, true);
        // Well into the decode (a song takes some 100 ms).
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        quit(decoding);
        silence();
        quit(idle);
    }
    silence();
    decoding.report(state, "quit_decoding_wall");
    idle.report(state, "quit_idle_wall");
}
BENCHMARK(BM_QuitWhileASongDecodes)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
