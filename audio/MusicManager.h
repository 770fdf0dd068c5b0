#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/Music.h"

namespace tk {
class ViewController;
}

// The background music: the song catalogue, the saved song started at
// launch when music is on (with a one-time notice about new songs), and
// the picker's choice of a song or of none. The music plays on the sound
// engine's mixer, looping, fading over one second. Main thread only, but
// shared() may be called from any thread.
class MusicManager {
  public:
    static constexpr const char* kShowNewMusicAlert = "ShowNewMusicAlert-v5.0.0";
    static constexpr const char* kSavedSongName = "savedSongName";
    static constexpr const char* kNoMusic = "kNoMusic";
    static constexpr const char* kPlayMusic = "playMusic";
    static constexpr const char* kDefaultSong = "two-wooden-buttons.mp3";

    static MusicManager& shared();

    // In catalogue order; the first is the default song.
    const std::vector<std::shared_ptr<Music>>& sounds() const { return sounds_; }

    // At launch: nothing when music is off; otherwise the saved song, and the
    // new-music notice over `controller` if it has never been shown.
    void playMusicIfNeededInController(tk::ViewController& controller);
    // A song, or none (nullptr); stored for the next launch.
    void setCurrentSong(const std::shared_ptr<Music>& song);

  private:
    MusicManager();
    void showNewMusicAlertInController(tk::ViewController& controller);
    void playSavedSong();

    std::vector<std::shared_ptr<Music>> sounds_;
};
