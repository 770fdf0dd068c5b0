#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tk {
class AudioPlayer;
class Timer;
}  // namespace tk

// One playable audio file: a player with a relative volume, looping, a
// linear fade on its own 1/60 s timer, a completion handler and the
// "SoundDidFinishPlayingNotification" when it ends. While it plays it holds
// itself, so a caller may let go of it. Main thread only.
class Sound : public std::enable_shared_from_this<Sound> {
  public:
    static constexpr const char* kDidFinishPlayingNotification =
        "SoundDidFinishPlayingNotification";

    // A resource by name ("pop2" is "pop2.caf"), or an absolute path.
    static std::shared_ptr<Sound> soundNamed(const std::string& name);
    static std::shared_ptr<Sound> soundWithContentsOfFile(const std::string& path);
    static std::shared_ptr<Sound> soundWithContentsOfURL(const std::string& url);
    // Brings in a resource the platform fetches only when first needed
    // (OnDemandResources), ahead of its first play, so that play is heard
    // at once. Nothing for a sound that is here.
    static void fetchAhead(const std::string& name);

    // Prefer the factories: a sound that is not shared cannot hold itself
    // while it plays. An empty or unreadable path gives a silent sound.
    explicit Sound(const std::string& url);
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Primes the audio output, once per process.
    void prepareToPlay();
    void play();
    void stop();

    void fadeTo(float volume, double duration);
    void fadeIn(double duration);
    void fadeOut(double duration);

    // The relative volume; during a fade, the fade's target.
    float volume() const;
    void setVolume(float volume);
    float pan() const;
    void setPan(float pan);
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;
    bool isLooping() const;
    void setLooping(bool looping);
    bool isPlaying() const;
    // Playing, but not heard yet: its file has still to come. A fade waits
    // with it, so the fade is heard whole from the moment the sound is.
    bool isWaitingForFile() const;
    // Called once, when a play that waited for its file is heard.
    void setHeardHandler(std::function<void()> handler) { heardHandler_ = std::move(handler); }
    // The file name with its extension.
    std::string name() const;
    // The file's path; empty when the sound was made from nothing.
    const std::string& URL() const { return url_; }

    using CompletionHandler = std::function<void(bool didFinish)>;
    const CompletionHandler& completionHandler() const { return completionHandler_; }
    void setCompletionHandler(CompletionHandler handler) {
        completionHandler_ = std::move(handler);
    }

    // The mixer this sound is played on, as reported in sound events.
    void setMixerName(const std::string& name);

    // The player's natural end.
    void audioPlayerDidFinishPlaying(bool successfully);

    float baseVolume() const { return baseVolume_; }
    // The level heard now, also in the middle of a fade; null for a silent
    // sound.
    const std::shared_ptr<tk::AudioPlayer>& player() const { return sound_; }
    bool isFading() const { return timer_ != nullptr; }
    bool hasPlayer() const { return sound_ != nullptr; }

  private:
    void tick();
    void heard();
    void endFadeTimer();
    void ended(bool successfully);
    void releaseSelfLater();

    float baseVolume_ = 1.0f;
    float startVolume_ = 0;
    float targetVolume_ = 0;
    std::string url_;
    CompletionHandler completionHandler_;
    std::function<void()> heardHandler_;
    double fadeTime_ = 0;
    double fadeStart_ = 0;
    std::shared_ptr<tk::Timer> timer_;
    std::shared_ptr<Sound> selfReference_;
    std::shared_ptr<tk::AudioPlayer> sound_;
};
