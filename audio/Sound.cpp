/*
 * Wraps an audio player as a sound that can fade, report its end and keep itself alive while it
 * plays. play() takes a strong reference to the sound itself; stop() and the player's finish
 * handler both lead to ended(), which gives it up on a later run loop pass. A fade is a repeating
 * timer whose tick() derives the volume from elapsed time. While timer_ exists, volume() and
 * setVolume() deal with the fade's target instead of the player. Sounds must be owned by a
 * shared_ptr, since play() and fadeTo() depend on weak_from_this().
 */
#include "audio/Sound.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/OnDemandResources.h"
#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/AudioPlayer.h"
#include "toolkit/media/AudioSystem.h"

namespace {
constexpr double kFadeTickInterval = 1.0 / 60.0;

// The resource's name with its extension ("caf" where it has none).
std::string fullName(const std::string& name) {
    // Whatever follows the last dot counts as an extension, so "click" becomes "click.caf" but
    // "v1.5" stays as it is.
    return std::filesystem::path(name).extension().empty() ? name + ".caf" : name;
}
}  // namespace

std::shared_ptr<Sound> Sound::soundNamed(const std::string& name) {
    std::string path;
    // A leading slash marks a full path, which bypasses the bundle.
    if (!name.empty() && name.front() == '/') {
        path = name;
    } else {
        std::string full = fullName(name);
        path = tk::Bundle::main().pathForResource(full, "");
        // A missing resource is logged, yet the caller still gets a Sound, made from the empty
        // path.
        if (path.empty())
            tk::logOnce("sound:" + full, "The sound " + full + " is missing");
    }
    return soundWithContentsOfFile(path);
}

void Sound::fetchAhead(const std::string& name) {
    // Resolves a bundle name as soundNamed() does, so the file requested is the one opened later.
    tk::OnDemandResources::request(tk::Bundle::main().pathForResource(fullName(name), ""));
}

std::shared_ptr<Sound> Sound::soundWithContentsOfFile(const std::string& path) {
    return std::make_shared<Sound>(path);
}

std::shared_ptr<Sound> Sound::soundWithContentsOfURL(const std::string& url) {
    return std::make_shared<Sound>(url);
}

Sound::Sound(const std::string& url) : url_(url) {
    baseVolume_ = 1.0f;
    sound_ = tk::AudioPlayer::open(url);
    setVolume(1.0f);
}

Sound::~Sound() {
    endFadeTimer();
}

void Sound::prepareToPlay() {
    // One flag for all sounds: the first call primes the audio system and prepares its own player,
    // and later calls on other sounds return at once.
    static bool primed = false;
    [[maybe_unused]] static bool resets = tk::addResetForTesting([] { primed = false; });
    if (primed)
        return;
    primed = true;
    tk::AudioSystem::prime();
    if (sound_)
        sound_->prepareToPlay();
}

void Sound::setMixerName(const std::string& name) {
    if (sound_)
        sound_->setMixerName(name);
}

void Sound::play() {
    if (!sound_ || sound_->isPlaying())
        return;
    // Without this hold, a caller that drops its pointer after play() would destroy the sound
    // while it is being heard.
    selfReference_ = weak_from_this().lock();
    std::weak_ptr<Sound> weak = weak_from_this();
    // The player belongs to this sound, so its handlers capture it weakly; a strong capture would
    // be a cycle.
    sound_->setFinishHandler([weak](bool successfully) {
        if (auto self = weak.lock())
            self->audioPlayerDidFinishPlaying(successfully);
    });
    sound_->setHeardHandler([weak] {
        if (auto self = weak.lock())
            self->heard();
    });
    if (!sound_->play()) {
        // Undecodable audio: nothing plays, so nothing may hold the sound.
        releaseSelfLater();
    }
}

void Sound::stop() {
    // A sound that is not playing has no end to report, so its completion handler is not called.
    if (!sound_ || !sound_->isPlaying())
        return;
    sound_->stop();
    ended(false);
}

void Sound::audioPlayerDidFinishPlaying(bool successfully) {
    ended(successfully);
}

void Sound::ended(bool successfully) {
    // Observers may drop the last outside reference.
    auto keep = weak_from_this().lock();
    // Goes first, so that a fade started by the completion handler or an observer is not cancelled
    // here.
    endFadeTimer();
    if (completionHandler_)
        completionHandler_(successfully);
    tk::NotificationCenter::defaultCenter().post(kDidFinishPlayingNotification, this);
    releaseSelfLater();
}

void Sound::releaseSelfLater() {
    // The hold moves into the later pass, so a run loop that drops the pass
    // (reset, or the app's end) lets the sound go with it instead of leaving
    // it holding itself for ever. A sound played again before then holds
    // itself anew in play().
    tk::RunLoop::main().async([hold = std::move(selfReference_)] {});
}

float Sound::volume() const {
    if (!sound_)
        return 0;
    if (timer_)
        return targetVolume_ / baseVolume_;
    return sound_->volume() / baseVolume_;
}

void Sound::setVolume(float volume) {
    if (!sound_)
        return;
    float v = std::clamp(volume, 0.0f, 1.0f);
    // During a fade the next tick() would overwrite a volume set on the player, so the target
    // moves instead.
    if (timer_)
        targetVolume_ = v * baseVolume_;
    else
        sound_->setVolume(v * baseVolume_);
}

void Sound::fadeTo(float volume, double duration) {
    if (!sound_)
        return;
    // Starting from the player's present volume lets a new fade take over from a running one
    // without a jump; the running timer is reused.
    startVolume_ = sound_->volume();
    targetVolume_ = baseVolume_ * volume;
    fadeTime_ = duration;
    fadeStart_ = tk::RunLoop::main().wallTime();
    if (!timer_) {
        std::weak_ptr<Sound> weak = weak_from_this();
        timer_ = tk::RunLoop::main().scheduleTimer(kFadeTickInterval, true, [weak](tk::Timer&) {
            if (auto self = weak.lock())
                self->tick();
        });
    }
    sound_->reportFade(targetVolume_);
}

void Sound::fadeIn(double duration) {
    if (!sound_)
        return;
    // Must come before fadeTo(), which takes the player's present volume as its starting point.
    sound_->setVolume(0);
    fadeTo(1.0f, duration);
}

void Sound::fadeOut(double duration) {
    // On reaching zero, tick() calls stop(), so a fade-out also ends the playback and reports it
    // as unsuccessful.
    fadeTo(0.0f, duration);
}

void Sound::heard() {
    // The fade's time runs from here: the sound starts from its beginning.
    if (timer_)
        fadeStart_ = tk::RunLoop::main().wallTime();
    // Emptied before the call, so the handler runs once and may install a new one.
    if (auto handler = std::exchange(heardHandler_, {}))
        handler();
}

void Sound::tick() {
    if (sound_->isWaitingForFile()) {
        // Nothing is heard to fade out; it would only start late.
        if (targetVolume_ == 0.0f)
            stop();
        return;
    }
    double now = tk::RunLoop::main().wallTime();
    // Measured from the clock and not by counting ticks, so late ticks do not lengthen the fade.
    double elapsed = now - fadeStart_;
    // With a base volume of 1, fading from 1 to 0 over 2 s gives a delta of -0.25 after half a
    // second, so the volume is 0.75. A duration of zero takes the whole step at once.
    float delta = fadeTime_ > 0
                      ? float(elapsed / fadeTime_ * (double(targetVolume_) - startVolume_))
                      : targetVolume_ - startVolume_;
    sound_->setVolume(baseVolume_ * (startVolume_ + delta));
    float current = sound_->volume();
    // Equal start and target give a delta of 0, which neither direction test catches, so they are
    // compared outright.
    bool reached = (delta > 0 && current >= targetVolume_) ||
                   (delta < 0 && current <= targetVolume_) || startVolume_ == targetVolume_ ||
                   // A target beyond the player's range is never reached;
                   // the ramp's time still ends the fade.
                   elapsed >= fadeTime_;
    if (!reached)
        return;
    sound_->setVolume(targetVolume_ * baseVolume_);
    endFadeTimer();
    if (sound_->volume() == 0.0f)
        stop();
}

void Sound::endFadeTimer() {
    if (timer_)
        timer_->invalidate();
    // Clearing the pointer also switches volume() and setVolume() back to the player.
    timer_.reset();
}

float Sound::pan() const {
    return sound_ ? sound_->pan() : 0.0f;
}

void Sound::setPan(float pan) {
    if (sound_)
        sound_->setPan(pan);
}

double Sound::currentTime() const {
    return sound_ ? sound_->currentTime() : 0.0;
}

void Sound::setCurrentTime(double seconds) {
    if (sound_)
        sound_->setCurrentTime(seconds);
}

double Sound::duration() const {
    return sound_ ? sound_->duration() : 0.0;
}

bool Sound::isLooping() const {
    return sound_ && sound_->numberOfLoops() == -1;
}

void Sound::setLooping(bool looping) {
    // A loop count of -1 repeats without end; 0 plays the sound through once.
    if (sound_)
        sound_->setNumberOfLoops(looping ? -1 : 0);
}

bool Sound::isPlaying() const {
    return sound_ && sound_->isPlaying();
}

bool Sound::isWaitingForFile() const {
    return sound_ && sound_->isWaitingForFile();
}

std::string Sound::name() const {
    // Keeps the extension: "/sounds/click.wav" gives "click.wav".
    return std::filesystem::path(url_).filename().string();
}
