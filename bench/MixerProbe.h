#pragma once

#include <SDL_mixer.h>

#include <atomic>
#include <cstdlib>
#include <initializer_list>

#include "audio/QGSoundEngine.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/media/AudioSystem.h"

// Tells when sound first reaches the mixer's output: arm() before starting
// it, then wait for heard(). Shared by the audio benchmarks.
namespace mixer_probe {

inline std::atomic<bool> armed{false};
inline std::atomic<bool> heardSound{false};

inline void postMix(void*, Uint8* stream, int length) {
    if (!armed.load())
        return;
    for (int i = 0; i < length; ++i) {
        if (stream[i]) {
            heardSound.store(true);
            armed.store(false);
            return;
        }
    }
}

inline void arm() {
    heardSound = false;
    armed = true;
}

inline bool heard() {
    return heardSound.load();
}

// The mixer on SDL's dummy driver with the app's resources and sound engine,
// as at launch; false when there is no output or one of `files` is missing.
inline bool setUp(std::initializer_list<const char*> files) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    tk::AudioSystem::useMixerBackend();
    tk::Bundle::main().setResourcePath(ZIMBLE_SOURCE_DIR "/resources");
    QGSoundEngine::shared();  // primes the output, as the app does at launch
    tk::AudioSystem::prime();
    if (!tk::AudioSystem::isOutputOpen())
        return false;
    Mix_SetPostMix(postMix, nullptr);
    for (const char* file : files)
        if (tk::Bundle::main().pathForResource(file, "").empty())
            return false;
    return true;
}

}  // namespace mixer_probe
