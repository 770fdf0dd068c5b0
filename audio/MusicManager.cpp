#include "audio/MusicManager.h"

#include <new>

#include "audio/QGSoundEngine.h"
#include "toolkit/controls/AlertController.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"

namespace {

tk::UserDefaults& store() {
    return tk::UserDefaults::standard();
}

}  // namespace

MusicManager& MusicManager::shared() {
    static MusicManager* manager = new MusicManager;  // lives as long as the process
    // Made anew in its place, so that those holding it hold the new one.
    [[maybe_unused]] static bool resets = tk::addResetForTesting([] {
        manager->~MusicManager();
        new (manager) MusicManager;
    });
    return *manager;
}

// The file name of the first entry has to stay equal to kDefaultSong, which playSavedSong() uses
// when nothing is stored.
MusicManager::MusicManager() {
    const char* catalogue[][2] = {
        {"Two Wooden Buttons", "two-wooden-buttons.mp3"},
        {"City Lights", "CityLights.mp3"},
        {"Double Violin Selvane", "DoubleViolinSelvane.mp3"},
        {"Tarrowind", "Tarrowind.mp3"},
        {"The Calling", "TheCalling.mp3"},
        {"The Discovery", "TheDiscovery.mp3"},
        {"Beautiful Sunset", "BeautifulSunset.mp3"},
    };
    for (const auto& [title, file] : catalogue)
        sounds_.push_back(std::make_shared<Music>(title, "", file));
    // A headset plugged back in: the song that stopped with the old output
    // (or never started without one) plays on the new one.
    tk::NotificationCenter::defaultCenter().addObserver(tk::kAudioOutputDidReturnNotification,
                                                        nullptr, [this](const tk::Notification&) {
                                                            // Read when the output returns, not when the
                                                            // observer is added, so music switched off since
                                                            // then stays off. The raw this is valid because the
                                                            // manager is never destroyed.
                                                            if (store().boolForKey(kPlayMusic))
                                                                playSavedSong();
                                                        });
}

void MusicManager::playMusicIfNeededInController(tk::ViewController& controller) {
    if (!store().boolForKey(kPlayMusic))
        return;
    if (!store().boolForKey(kShowNewMusicAlert))
        showNewMusicAlertInController(controller);
    // The music starts at once, before the notice is on screen.
    playSavedSong();
}

void MusicManager::showNewMusicAlertInController(tk::ViewController& controller) {
    auto alert = tk::AlertController::alertControllerWithTitle(
        tk::localized("New Music!"),
        tk::localized("Looks like you have music turned on!  This update includes some great new "
                      "tunes. Check out the Setting screen to select different songs"),
        tk::AlertControllerStyle::Alert);
    alert->addAction(
        tk::AlertAction::actionWithTitle(tk::localized("Okay"), tk::AlertActionStyle::Default));
    std::weak_ptr<tk::ViewController> weak = controller.shared_from_this();
    tk::RunLoop::main().async([weak, alert] {
        auto screen = weak.lock();
        if (!screen)
            return;
        // Marked shown only once it is really on screen: a launch that never
        // gets that far shows it next time.
        screen->presentViewController(alert, true,
                                      [] { store().setBool(true, kShowNewMusicAlert); });
    });
}

void MusicManager::playSavedSong() {
    // A missing key means the default song, while the kNoMusic marker means a deliberate choice of
    // silence, so the two must stay distinct.
    std::string song = store().stringForKey(kSavedSongName).value_or(kDefaultSong);
    if (song == kNoMusic)
        return;
    QGSoundEngine::shared().playMusic(song, true, true);
}

// Stores the file name, not the title, since that is what playSavedSong() hands to the engine. For
// no song it stops playback, stores the marker and clears the flag, so neither a launch nor a
// returning output starts music.
void MusicManager::setCurrentSong(const std::shared_ptr<Music>& song) {
    auto& engine = QGSoundEngine::shared();
    if (song) {
        engine.playMusic(song->fileName(), true, true);
        store().setObject(song->fileName(), kSavedSongName);
        store().setBool(true, kPlayMusic);
    } else {
        engine.stopMusic();
        store().setObject(kNoMusic, kSavedSongName);
        store().setBool(false, kPlayMusic);
    }
}
