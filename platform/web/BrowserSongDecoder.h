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
// into a chunk a slice at a time, a share of each frame, so no frame of
// the page is held for the whole song.
class BrowserSongDecoder : public mixer::SongDecoder {
  public:
    // `done` gets the chunk on a later pass of the main run loop, or null
    // when the browser could not decode the file. Null when this browser
    // decodes nothing itself (the caller decodes the file as before).
    static std::unique_ptr<BrowserSongDecoder> start(const std::string& path, int rate,
                                                     std::function<void(Mix_Chunk*)> done);
    // Gives up a decode under way.
    ~BrowserSongDecoder() override;
    BrowserSongDecoder(const BrowserSongDecoder&) = delete;
    BrowserSongDecoder& operator=(const BrowserSongDecoder&) = delete;

  private:
    BrowserSongDecoder(int job, std::function<void(Mix_Chunk*)> done);
    void step();
    void finish(Mix_Chunk* chunk);

    int job_;
    std::function<void(Mix_Chunk*)> done_;
    std::shared_ptr<Timer> timer_;
    int16_t* samples_ = nullptr;
    int frames_ = 0;
    int copied_ = 0;
    double lastStep_;  // when the last frame's step ran (ms)
};

}  // namespace tk::platform
