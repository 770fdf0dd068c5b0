// Latency and cost of sound effects on the SDL_mixer back end (run with
// SDL_AUDIODRIVER=dummy where there is no sound card).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "MixerProbe.h"
#include "audio/QGSoundEngine.h"
#include "audio/SoundManager.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/AudioSystem.h"

namespace {

bool setUp() {
    // The static runs the set-up once and remembers the result, so a failure makes every benchmark
    // here skip.
    static bool ready = mixer_probe::setUp({"pop2.caf"});
    return ready;
}

void quieten() {
    SoundManager::sharedManager().stopAllSounds(false);
    // Runs whatever the stops left due on the main run loop, so it does not fall into the next
    // measurement.
    tk::RunLoop::main().runDue();
}

// From the call to the first buffer the mixer fills with the pop in it.
void BM_PopToFirstMixedSample(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no audio output or no pop2.caf (run tools/make-sounds.sh)");
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        // Silence must come before arm(), or the tail of the previous pop would count as the new
        // one. Arming in turn comes before the clock and the call, so that the first mixed buffer
        // is not missed.
        quieten();
        mixer_probe::arm();
        auto start = std::chrono::steady_clock::now();
        QGSoundEngine::shared().playAudeioWithFilename("pop2", "caf");
        // Yielding instead of sleeping keeps the wait from adding a sleep's granularity to the
        // measured latency.
        while (!mixer_probe::heard())
            std::this_thread::yield();
        auto end = std::chrono::steady_clock::now();
        double seconds = std::chrono::duration<double>(end - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    quieten();
    state.counters["worst_ms"] = 1000.0 * worst;
    // The length of one output buffer, a yardstick for the latency: 512 frames at 44100 Hz would
    // give 11.6 ms.
    state.counters["buffer_ms"] =
        1000.0 * tk::AudioSystem::outputBufferFrames() / tk::AudioSystem::outputSampleRate();
}
BENCHMARK(BM_PopToFirstMixedSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_StartTwentyOverlappingPops(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no audio output or no pop2.caf (run tools/make-sounds.sh)");
        return;
    }
    const char* pops[] = {"pop2", "pop3", "pop4", "pop5"};
    for (auto _ : state) {
        // Each of the four files is started five times, with no stop in between, so the effects
        // overlap.
        for (int i = 0; i < 20; ++i)
            QGSoundEngine::shared().playAudeioWithFilename(pops[i % 4], "caf");
        state.PauseTiming();
        quieten();
        state.ResumeTiming();
    }
    // The inverted rate is time / (20 × iterations): an iteration of 100 µs shows as 5 µs per
    // effect.
    state.counters["per_effect_us"] = benchmark::Counter(
        20, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StartTwentyOverlappingPops)->Unit(benchmark::kMicrosecond);

}  // namespace
