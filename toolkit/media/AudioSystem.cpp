#include "toolkit/media/AudioSystem.h"

#include <utility>

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/OnDemandResources.h"
#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/AudioFile.h"
#include "toolkit/media/AudioPlayer.h"
#include "toolkit/media/MixerOutput.h"

namespace tk {

namespace {

bool waitingForGesture = false;

AudioSystem::Backend& currentBackend() {
    static AudioSystem::Backend backend = AudioSystem::Backend::Recording;
    // The output an earlier test opened closes with its decoder.
    [[maybe_unused]] static bool resets = addResetForTesting([] {
        mixer::shutdown();
        backend = AudioSystem::Backend::Recording;
        waitingForGesture = false;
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
        // With no timer set, a looping play goes on until it is stopped.
        if (isLooping())
            return true;
        std::weak_ptr<AudioPlayer> weak = weak_from_this();
        // Only the rest of the file is waited for: a 10-second file started at 4 ends after 6
        // seconds.
        end_ = RunLoop::main().scheduleTimer(duration() - fromSeconds, false, [weak, this](Timer&) {
            if (!weak.lock())
                return;
            // Cleared before the end is reported, as the finish handler may call play() and so
            // store a new timer here.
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

// A player of a file the platform has yet to bring in (OnDemandResources).
// It asks for the file at once; once the file is here it opens the real
// player and hands it what was asked meanwhile (volume, pan, loops). What
// becomes of a play asked for meanwhile depends on what it is:
// - a looping play (a song) waits however long the file takes, and starts
//   from the beginning when it comes;
// - a play heard once (an effect, a spoken number) belongs to the moment it
//   was asked for: it starts when the file comes within kFreshFor of that
//   moment, and is dropped (it ends unsuccessfully, never heard) when the
//   file comes later, out of step with what caused it.
// A file that cannot be had leaves the player silent and ends a play under
// way unsuccessfully; the next player of that file asks for it again.
class AwaitedAudioPlayer final : public AudioPlayer {
  public:
    // A tap's sound heard this much later still seems to answer the tap.
    static constexpr double kFreshFor = 0.25;

    explicit AwaitedAudioPlayer(std::string path) : AudioPlayer(std::move(path), 0) {}

    void request() {
        std::weak_ptr<AudioPlayer> weak = weak_from_this();
        OnDemandResources::request(path(), [weak](bool here) {
            if (auto self = weak.lock())
                static_cast<AwaitedAudioPlayer&>(*self).arrived(here);
        });
    }

  protected:
    bool prepareOutput() override { return !failed_ && (!inner_ || inner_->prepareToPlay()); }

    bool startOutput(double fromSeconds) override {
        if (failed_)
            return false;
        if (!inner_) {
            waitingToPlay_ = true;
            askedAt_ = RunLoop::main().now();
            return true;
        }
        return startInner(fromSeconds);
    }

    void stopOutput() override {
        waitingToPlay_ = false;
        if (inner_)
            inner_->stop();
    }

    bool isWaitingForFile() const override { return waitingToPlay_; }

    void applyVolume() override {
        if (inner_)
            inner_->setVolume(volume());
    }

    void applyPan() override {
        if (inner_)
            inner_->setPan(pan());
    }

  private:
    bool startInner(double fromSeconds) {
        inner_->setNumberOfLoops(numberOfLoops());
        inner_->setCurrentTime(fromSeconds);
        return inner_->play();
    }

    void arrived(bool here) {
        if (here)
            inner_ = AudioSystem::openPlayer(path());
        failed_ = !inner_;
        if (inner_) {
            setDuration(inner_->duration());
            inner_->setMixerName(mixerName());
            inner_->setReportsEvents(false);
            inner_->setVolume(volume());
            inner_->setPan(pan());
            std::weak_ptr<AudioPlayer> weak = weak_from_this();
            inner_->setFinishHandler([weak](bool successfully) {
                auto self = weak.lock();
                if (!self)
                    return;
                auto& player = static_cast<AwaitedAudioPlayer&>(*self);
                if (successfully)
                    player.finishedNaturally(true);
                else
                    player.outputLost();
            });
        }
        if (!std::exchange(waitingToPlay_, false))
            return;
        bool stale = !isLooping() && RunLoop::main().now() - askedAt_ > kFreshFor;
        if (inner_ && !stale && startInner(0)) {
            restartClock(0);
            heard();
        } else {
            outputLost();
        }
    }

    std::shared_ptr<AudioPlayer> inner_;
    bool waitingToPlay_ = false;
    double askedAt_ = 0;
    bool failed_ = false;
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
    if (currentBackend() == Backend::Mixer && !waitingForGesture)
        mixer::ensureOpen();
}

void AudioSystem::waitForGestureBeforePriming() {
    waitingForGesture = true;
}

bool AudioSystem::primingWaitsForGesture() {
    return waitingForGesture;
}

void AudioSystem::gestureSeen() {
    waitingForGesture = false;
    prime();
}

void AudioSystem::outputDeviceAdded() {
    // True only when opening was tried before and no output is open now, so a device added beside
    // a working one posts nothing.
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
    if (OnDemandResources::isAwaited(path)) {
        auto player = std::make_shared<AwaitedAudioPlayer>(path);
        player->request();
        return player;
    }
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
