#include "toolkit/media/AudioSystem.h"

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/AudioFile.h"
#include "toolkit/media/AudioPlayer.h"
#include "toolkit/media/MixerOutput.h"

namespace tk {

namespace {

AudioSystem::Backend& currentBackend() {
    static AudioSystem::Backend backend = AudioSystem::Backend::Recording;
    // The output an earlier test opened closes with its decoder.
    [[maybe_unused]] static bool resets = addResetForTesting([] {
        mixer::shutdown();
        backend = AudioSystem::Backend::Recording;
    });
    return backend;
}

// Plays for the file's real length on the run loop's clock, and makes no
// sound.
class RecordingAudioPlayer final : public AudioPlayer {
  public:
    RecordingAudioPlayer(std::string path, double duration)
        : AudioPlayer(std::move(path), duration) {}
    ~RecordingAudioPlayer() override { cancelEnd(); }

  protected:
    bool startOutput(double fromSeconds) override {
        if (isLooping())
            return true;
        std::weak_ptr<AudioPlayer> weak = weak_from_this();
        end_ = RunLoop::main().scheduleTimer(duration() - fromSeconds, false, [weak, this](Timer&) {
            if (!weak.lock())
                return;
            end_.reset();
            finishedNaturally(true);
        });
        return true;
    }
    void stopOutput() override { cancelEnd(); }

  private:
    void cancelEnd() {
        if (end_)
            end_->invalidate();
        end_.reset();
    }
    std::shared_ptr<Timer> end_;
};

}  // namespace

void AudioSystem::useRecordingBackend() {
    currentBackend() = Backend::Recording;
}

void AudioSystem::useMixerBackend() {
    currentBackend() = Backend::Mixer;
}

AudioSystem::Backend AudioSystem::backend() {
    return currentBackend();
}

void AudioSystem::prime() {
    if (currentBackend() == Backend::Mixer)
        mixer::ensureOpen();
}

void AudioSystem::outputDeviceAdded() {
    if (currentBackend() == Backend::Mixer && mixer::deviceAdded())
        NotificationCenter::defaultCenter().post(kAudioOutputDidReturnNotification);
}

void AudioSystem::outputDeviceRemoved() {
    if (currentBackend() == Backend::Mixer)
        mixer::deviceRemoved();
}

void AudioSystem::shutdown() {
    mixer::shutdown();
}

bool AudioSystem::isOutputOpen() {
    return mixer::isOpen();
}

int AudioSystem::outputBufferFrames() {
    return mixer::bufferFrames();
}

int AudioSystem::outputSampleRate() {
    return mixer::sampleRate();
}

std::shared_ptr<AudioPlayer> AudioSystem::openPlayer(const std::string& path) {
    if (path.empty())
        return nullptr;
    // The mixer checks a song's frames when it decodes it, away from the
    // main thread, so opening one reads its header only.
    bool mixer = currentBackend() == Backend::Mixer;
    auto info = probeAudioFile(path, mixer ? ProbeDepth::Header : ProbeDepth::WholeStream);
    if (!info) {
        logOnce("sound file:" + path, "The sound file " + path + " cannot be read");
        return nullptr;
    }
    if (mixer)
        return mixer::openPlayer(path, *info);
    return std::make_shared<RecordingAudioPlayer>(path, info->duration);
}

}  // namespace tk
