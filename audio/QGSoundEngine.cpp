#include "audio/QGSoundEngine.h"

#include <new>

#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/media/Vibration.h"

QGSoundEngine& QGSoundEngine::shared() {
    // A function-local static is made once, under the language's own guard.
    static QGSoundEngine* engine = new QGSoundEngine;  // lives for the process
    // Made anew in its place, so that those holding it hold the new one.
    [[maybe_unused]] static bool resets = tk::addResetForTesting([] {
        engine->~QGSoundEngine();
        new (engine) QGSoundEngine;
    });
    return *engine;
}

QGSoundEngine::QGSoundEngine() : SoundManager("music") {
    // Readies the effects mixer, not this one, so creating the engine early prepares effects too.
    SoundManager::sharedManager().prepareToPlay();
}

void QGSoundEngine::playAudeioWithFilename(const std::string& filename,
                                           const std::string& extention) {
    // The dot is added here: "home1" and "wav" become "home1.wav".
    SoundManager::sharedManager().playSound(filename + "." + extention);
}

void QGSoundEngine::vibrate() {
    tk::vibrate();
}

void QGSoundEngine::playConfirmed() {
    shared().playAudeioWithFilename("confirm", "wav");
}

void QGSoundEngine::playSwishSound() {
    shared().playAudeioWithFilename("swish", "wav");
}
