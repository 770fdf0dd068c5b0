#pragma once

#include <memory>
#include <string>

namespace tk {

class AudioPlayer;

// The process-wide choice of audio back end, made by the platform before
// launch, and the one-time priming of audio output. Main thread only (the
// mixer's own decoder and callback threads stay inside MixerOutput).
class AudioSystem {
  public:
    enum class Backend { Recording, Mixer };

    // Headless and tests: no sound card; players run on the run loop's clock
    // for the real length of their files.
    static void useRecordingBackend();
    // The device: SDL_mixer, its audio device opened on the first play or
    // prime.
    static void useMixerBackend();
    static Backend backend();

    // Opens the audio output if the back end has one. Safe to call often.
    static void prime();
    // From now until gestureSeen, prime and a player's prepareToPlay leave
    // the output closed (a sound played still opens it).
    static void waitForGestureBeforePriming();
    static bool primingWaitsForGesture();
    // The user's first gesture: the wait ends and the output is primed.
    static void gestureSeen();
    // The desktop's output devices changed (a headset plugged or pulled).
    // A lost device closes the output, so the app goes on silently; once
    // one is there again the next sound opens it, and
    // kAudioOutputDidReturnNotification tells what should be playing.
    static void outputDeviceAdded();
    static void outputDeviceRemoved();
    // The app's end, before the platform closes SDL: a song being decoded
    // is given up at the decoder's next read and the decoding thread is
    // joined (waiting a second at most), then the output closes. A later
    // sound opens it all again.
    static void shutdown();
    // Whether the mixer's audio device is open.
    static bool isOutputOpen();
    // The output's buffer length in sample frames and its rate (0 before it
    // is open).
    static int outputBufferFrames();
    static int outputSampleRate();

    // A player for `path` on the current back end; nullptr for an
    // unreadable file.
    static std::shared_ptr<AudioPlayer> openPlayer(const std::string& path);
};

}  // namespace tk
