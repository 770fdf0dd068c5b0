#pragma once

#include <SDL_mixer.h>

#include <functional>
#include <memory>
#include <string>

namespace tk::mixer {

// A long sound (a song) decoded by the platform instead of on the mixer's
// worker thread: the browser's page has one thread, which a decode would
// hold for a long frame. Which decoder runs is the platform's choice
// (Platform::songDecoder); without one the mixer decodes every file itself.
// Destroying a decoder gives its decode up. A decoder may hand its chunk
// over before the chunk is full, and fill the rest ahead of the play: it is
// kept while its chunk plays and destroyed before the chunk is freed. Main
// thread only.
class SongDecoder {
  public:
    using Done = std::function<void(Mix_Chunk*)>;
    // Starts decoding `path` for an output of `rate` Hz, 16-bit stereo;
    // `done` gets the chunk on a later pass of the main run loop, or null
    // when the decode failed. Returns null when it decodes no such file
    // (the mixer then decodes it itself).
    using Factory =
        std::function<std::unique_ptr<SongDecoder>(const std::string& path, int rate, Done done)>;

    static void setFactory(Factory factory);
    static bool isInstalled();
    // Null without a decoder, or when it takes no such file.
    static std::unique_ptr<SongDecoder> start(const std::string& path, int rate, Done done);

    virtual ~SongDecoder() = default;
};

}  // namespace tk::mixer
