#include "toolkit/media/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/AudioSystem.h"

namespace tk {

std::shared_ptr<AudioPlayer> AudioPlayer::open(const std::string& path) {
    return AudioSystem::openPlayer(path);
}

AudioPlayer::AudioPlayer(std::string path, double duration)
    : path_(std::move(path)), duration_(duration) {}

std::string AudioPlayer::fileName() const {
    return std::filesystem::path(path_).filename().string();
}

bool AudioPlayer::prepareToPlay() {
    // Preparing opens the output, which waits for the gesture; the play
    // prepares instead.
    if (AudioSystem::primingWaitsForGesture())
        return true;
    return prepareOutput();
}

bool AudioPlayer::play() {
    if (playing_)
        return false;
    double from = startOffset_ >= duration_ ? 0 : startOffset_;
    if (!startOutput(from))
        return false;
    startOffset_ = from;
    startedAt_ = RunLoop::main().now();
    playing_ = true;
    emitSoundEvent("play", volume_);
    return true;
}

void AudioPlayer::stop() {
    if (!playing_)
        return;
    startOffset_ = currentTime();
    playing_ = false;
    stopOutput();
    emitSoundEvent("stop", volume_);
}

void AudioPlayer::finishedNaturally(bool successfully) {
    if (!playing_)
        return;
    playing_ = false;
    startOffset_ = 0;
    // A play cut short has reported its stop already.
    if (successfully)
        emitSoundEvent("end", volume_);
    // The handler may drop the last reference to this player.
    auto keep = shared_from_this();
    if (finishHandler_)
        finishHandler_(successfully);
}

void AudioPlayer::setVolume(float volume) {
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    applyVolume();
}

void AudioPlayer::setPan(float pan) {
    pan_ = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    applyPan();
}

double AudioPlayer::currentTime() const {
    if (!playing_)
        return startOffset_;
    double t = startOffset_ + (RunLoop::main().now() - startedAt_);
    if (duration_ <= 0)
        return 0;
    return isLooping() ? std::fmod(t, duration_) : std::min(t, duration_);
}

void AudioPlayer::setCurrentTime(double seconds) {
    double t = std::isfinite(seconds) ? std::clamp(seconds, 0.0, duration_) : 0.0;
    if (!playing_) {
        startOffset_ = t;
        return;
    }
    // Restart the output at the new place, quietly: no stop or play event.
    stopOutput();
    startOffset_ = t;
    startedAt_ = RunLoop::main().now();
    if (!startOutput(t))
        outputLost();
}

void AudioPlayer::outputLost() {
    if (!playing_)
        return;
    // This is the play's end: whoever waits for it (a sound holding itself)
    // must hear of it.
    emitSoundEvent("stop", volume_);
    finishedNaturally(false);
}

void AudioPlayer::restartClock(double fromSeconds) {
    startOffset_ = fromSeconds;
    startedAt_ = RunLoop::main().now();
}

void AudioPlayer::reportFade(float targetVolume) {
    emitSoundEvent("fade", std::clamp(targetVolume, 0.0f, 1.0f));
}

void AudioPlayer::emitSoundEvent(const char* action, float volume) const {
    // Nobody listens on a device: a song change need not build the fields.
    if (!reportsEvents_ || !hasEventSinks())
        return;
    // Four decimals keep 0.2f from printing as 0.20000000298.
    double rounded = std::round(double(volume) * 10000.0) / 10000.0;
    emitEvent("sound", {{"file", fileName()},
                        {"mixer", mixerName_},
                        {"action", action},
                        {"volume", rounded},
                        {"looping", isLooping()}});
}

}  // namespace tk
