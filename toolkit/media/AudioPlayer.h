#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tk {

// One open audio file (WAV, MP3 or CAF with linear PCM) and its playback:
// start, stop, volume, pan, position, looping and the natural end. Each
// player plays on an output of its own, so players overlap freely.
//
// The back end is chosen once per process through AudioSystem. Every start,
// stop and fade is reported as a "sound" event, tagged with the mixer the
// player belongs to. Main thread only.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
  public:
    // The player of a readable file, or nullptr: a missing, damaged or
    // truncated file has no player. On the mixer an MP3 whose encoder
    // header declares its stream opens on that header alone; damage past it
    // shows when the file is decoded, and ends the play unsuccessfully.
    static std::shared_ptr<AudioPlayer> open(const std::string& path);

    virtual ~AudioPlayer() = default;
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    const std::string& path() const { return path_; }
    // The file name with its extension.
    std::string fileName() const;

    // "effects" or "music": the mixer named in the events.
    void setMixerName(std::string name) { mixerName_ = std::move(name); }
    const std::string& mixerName() const { return mixerName_; }
    // Off for a player that plays inside another, which reports for it.
    void setReportsEvents(bool reports) { reportsEvents_ = reports; }

    // Decodes ahead of the first play (not while the output waits for the
    // user's first gesture). False when the audio cannot be had.
    bool prepareToPlay();
    // Starts from currentTime(); false when it cannot start (already
    // playing, or the audio could not be decoded).
    bool play();
    // Stops without a natural end; the position is kept.
    void stop();
    bool isPlaying() const { return playing_; }
    // A play under way that is not heard yet: its file has still to come
    // (OnDemandResources).
    virtual bool isWaitingForFile() const { return false; }

    float volume() const { return volume_; }
    void setVolume(float volume);  // clamped to [0, 1]
    float pan() const { return pan_; }
    void setPan(float pan);  // -1 left … 1 right
    // -1 loops for ever; anything else plays once.
    int numberOfLoops() const { return loops_; }
    void setNumberOfLoops(int loops) { loops_ = loops < 0 ? -1 : 0; }
    bool isLooping() const { return loops_ == -1; }

    double duration() const { return duration_; }
    double currentTime() const;
    void setCurrentTime(double seconds);

    // Reports that a fade towards `targetVolume` began.
    void reportFade(float targetVolume);

    // Called on the main run loop when the file has played to its end (never
    // for a looping player, nor after stop()). The flag is false when the
    // output failed on the way, looping or not: a player that stops by any
    // means but stop() reports its end.
    void setFinishHandler(std::function<void(bool successfully)> handler) {
        finishHandler_ = std::move(handler);
    }

    // Called on the main run loop when a play that waited for its file
    // begins to be heard.
    void setHeardHandler(std::function<void()> handler) { heardHandler_ = std::move(handler); }

  protected:
    AudioPlayer(std::string path, double duration);

    virtual bool prepareOutput() { return true; }
    virtual bool startOutput(double fromSeconds) = 0;
    virtual void stopOutput() = 0;
    virtual void applyVolume() {}
    virtual void applyPan() {}

    // For the back end, on the main run loop.
    void finishedNaturally(bool successfully);
    // For the back end: the output went away while playing (it could not
    // start or restart), which ends the play unsuccessfully.
    void outputLost();
    // For the back end: the output really began at `fromSeconds` just now.
    void restartClock(double fromSeconds);
    // For the back end: a play that waited for its file is heard now.
    void heard() {
        if (heardHandler_)
            heardHandler_();
    }
    // For a back end that learns the length only once its file is read.
    void setDuration(double seconds) { duration_ = seconds; }

  private:
    void emitSoundEvent(const char* action, float volume) const;

    std::string path_;
    std::string mixerName_ = "effects";
    double duration_ = 0;
    float volume_ = 1;
    float pan_ = 0;
    int loops_ = 0;
    bool playing_ = false;
    bool reportsEvents_ = true;
    double startOffset_ = 0;
    double startedAt_ = 0;
    std::function<void(bool)> finishHandler_;
    std::function<void()> heardHandler_;
};

}  // namespace tk
