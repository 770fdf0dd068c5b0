#pragma once

#include <string>

#include "audio/SoundManager.h"

// The one way a screen makes a sound effect or vibrates. Effects play on the
// shared mixer; the engine is itself a second mixer, for the background
// music, so music and effects never share one. Main thread only, but
// shared() may be called from any thread.
class QGSoundEngine : public SoundManager {
  public:
    // Made on the first call, from any thread.
    static QGSoundEngine& shared();

    // Plays "filename.extention" once on the shared mixer.
    void playAudeioWithFilename(const std::string& filename, const std::string& extention);
    void vibrate();

    static void playConfirmed();
    static void playSwishSound();

  private:
    QGSoundEngine();
};
