#pragma once

#include <SDL_mixer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/media/SongDecoder.h"

namespace tk {
class Timer;
}

namespace tk::platform {

// A song decoded by the browser, whose decoder runs away from the page's
// one thread, for an output of `rate` Hz stereo. Its samples then come over
// into a chunk a slice at a time, a little each frame: the chunk is handed
// over once its first seconds are in, and the rest follows ahead of the
// play, so neither a frame of the page nor the song's start waits for the
// whole song.
class BrowserSongDecoder : public mixer::SongDecoder {
  public:
    // `done` gets the chunk on a later pass of the main run loop, or null
    // when the browser could not decode the file. Null when this browser
    // decodes nothing itself (the caller decodes the file as before).
    static std::unique_ptr<BrowserSongDecoder> start(const std::string& path, int rate,
                                                     std::function<void(Mix_Chunk*)> done);
    // Gives up a decode under way, or stops filling the chunk handed over.
    ~BrowserSongDecoder() override;
    BrowserSongDecoder(const BrowserSongDecoder&) = delete;
    BrowserSongDecoder& operator=(const BrowserSongDecoder&) = delete;

  private:
    BrowserSongDecoder(int job, int rate, std::function<void(Mix_Chunk*)> done);
    void step();
    // Copies frames up to `until` (at least one slice).
    void copy(int until);
    void handOver(Mix_Chunk* chunk);
    void stop();

    int job_;
    int rate_;
    std::function<void(Mix_Chunk*)> done_;
    std::shared_ptr<Timer> timer_;
    int16_t* samples_ = nullptr;  // owned until the chunk is handed over
    bool handedOver_ = false;
    double handedOverAt_ = 0;  // ms
    int frames_ = 0;
    int copied_ = 0;
};

}  // namespace tk::platform
