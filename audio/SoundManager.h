#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/Sound.h"
#include "toolkit/foundation/NotificationCenter.h"

// A mixer: at most one current music track and any number of current sound
// effects, with default volumes and fade lengths. A sound is given either as
// a Sound or by name (a new Sound each time). Main thread only.
class SoundManager {
  public:
    static constexpr const char* kPrepareFailedMessage =
        "SoundManager prepareToPlay failed to find sound in application bundle. Use "
        "prepareToPlayWithSound: instead to specify a suitable sound file.";

    // The mixer of every sound effect.
    static SoundManager& sharedManager();

    // `mixerName` tags this mixer's players in sound events.
    explicit SoundManager(std::string mixerName = "effects");
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Primes audio output with the first audio resource found.
    void prepareToPlay();
    void prepareToPlayWithSound(const std::shared_ptr<Sound>& sound);
    void prepareToPlayWithSound(const std::string& name);

    // The same file as the current music does nothing; another one
    // cross-fades over musicFadeDuration. A track whose file has still to
    // come (OnDemandResources) is current at once, but the track heard
    // before it plays on until it is heard, and only then fades out; a
    // track replaced before it was heard is dropped, and never starts.
    void playMusic(const std::shared_ptr<Sound>& music, bool looping = true, bool fadeIn = true);
    void playMusic(const std::string& name, bool looping = true, bool fadeIn = true);
    void stopMusic(bool fadeOut = true);

    void playSound(const std::shared_ptr<Sound>& sound, bool looping = false, bool fadeIn = false);
    void playSound(const std::string& name, bool looping = false, bool fadeIn = false);
    void stopSound(const std::shared_ptr<Sound>& sound, bool fadeOut = true);
    // Every current sound of that file name or path, newest first; a name
    // without an extension means the "caf" file.
    void stopSound(const std::string& name, bool fadeOut = true);
    void stopAllSounds(bool fadeOut = true);

    bool isPlayingMusic() const { return currentMusic_ != nullptr; }

    bool allowsBackgroundMusic() const { return allowsBackgroundMusic_; }
    void setAllowsBackgroundMusic(bool allows) { allowsBackgroundMusic_ = allows; }
    float soundVolume() const { return soundVolume_; }
    void setSoundVolume(float volume) { soundVolume_ = volume; }
    float musicVolume() const { return musicVolume_; }
    void setMusicVolume(float volume) { musicVolume_ = volume; }
    double soundFadeDuration() const { return soundFadeDuration_; }
    void setSoundFadeDuration(double seconds) { soundFadeDuration_ = seconds; }
    double musicFadeDuration() const { return musicFadeDuration_; }
    void setMusicFadeDuration(double seconds) { musicFadeDuration_ = seconds; }

    const std::shared_ptr<Sound>& currentMusic() const { return currentMusic_; }
    // Oldest first.
    const std::vector<std::shared_ptr<Sound>>& currentSounds() const { return currentSounds_; }
    const std::string& mixerName() const { return mixerName_; }

    // Observers of the end notification.
    void soundFinished(const tk::Notification& notification);
    void musicFinished(const tk::Notification& notification);

  private:
    void observe(std::map<const Sound*, tk::NotificationCenter::Token>& tokens, const Sound* sound,
                 void (SoundManager::*handler)(const tk::Notification&));
    void unobserve(std::map<const Sound*, tk::NotificationCenter::Token>& tokens,
                   const void* sound);
    void removeCurrentSound(const Sound* sound);
    void musicHeard();

    bool allowsBackgroundMusic_ = false;
    float soundVolume_ = 1.0f;
    float musicVolume_ = 0.2f;
    double soundFadeDuration_ = 1.0;
    double musicFadeDuration_ = 1.0;
    std::shared_ptr<Sound> currentMusic_;
    // The track still heard while currentMusic_ waits for its file.
    std::shared_ptr<Sound> previousMusic_;
    std::vector<std::shared_ptr<Sound>> currentSounds_;

    std::string mixerName_;
    std::map<const Sound*, tk::NotificationCenter::Token> soundTokens_;
    std::map<const Sound*, tk::NotificationCenter::Token> musicTokens_;
    tk::NotificationCenter::Token terminateToken_ = 0;
};
