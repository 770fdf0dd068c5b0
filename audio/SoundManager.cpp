/*
 * Keeps one current music track and a list of playing effects, and hands over from one track to
 * the next. A play call stores the Sound in its slot or list, observes its end notification where
 * it has a player, then sets the volume and starts it. The end comes back through soundFinished or
 * musicFinished, which drop the Sound and its observer. Stopping can post that notification from
 * inside the call, so music slots are emptied first and loops over effects run on a copy of the
 * list.
 */
#include "audio/SoundManager.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/OnDemandResources.h"
#include "toolkit/foundation/ResetForTesting.h"

namespace fs = std::filesystem;

SoundManager& SoundManager::sharedManager() {
    static SoundManager* manager = new SoundManager("effects");  // lives for the process
    // Made anew in its place, so that those holding it hold the new one.
    [[maybe_unused]] static bool resets = tk::addResetForTesting([] {
        // The destructor takes out the observers that captured this address before the constructor
        // registers a new one; volumes, fade lengths and lists start again from their defaults.
        manager->~SoundManager();
        new (manager) SoundManager("effects");
    });
    return *manager;
}

SoundManager::SoundManager(std::string mixerName) : mixerName_(std::move(mixerName)) {
    // An ending app falls silent at once; nothing it played outlives it.
    terminateToken_ = tk::NotificationCenter::defaultCenter().addObserver(
        tk::kApplicationWillTerminateNotification, nullptr, [this](const tk::Notification&) {
            stopAllSounds(false);
            stopMusic(false);
        });
}

SoundManager::~SoundManager() {
    // A playing Sound holds itself and can outlive this mixer, so the handler that captured this
    // must not stay with it.
    if (currentMusic_)
        currentMusic_->setHeardHandler({});
    auto& center = tk::NotificationCenter::defaultCenter();
    center.removeObserver(terminateToken_);
    for (auto& [sound, token] : soundTokens_)
        center.removeObserver(token);
    for (auto& [sound, token] : musicTokens_)
        center.removeObserver(token);
}

void SoundManager::prepareToPlay() {
    static const char* const kExtensions[] = {"caf", "m4a", "mp4", "mp3", "wav", "aif"};
    const tk::Bundle& bundle = tk::Bundle::main();
    // Resources are sorted into first-level folders (sounds/, numbers/,
    // music/); together they are the top level a name is looked up in.
    std::vector<std::string> folders{""};
    std::error_code ec;
    // The error_code forms keep an unreadable resource directory from throwing; the loop then ends
    // and the search goes on with the folders found so far, at least the top level.
    for (fs::directory_iterator it(bundle.resourcePath(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_directory(ec))
            folders.push_back(it->path().filename().string());
    }
    // Directory order is unspecified, so sorting makes the choice repeatable. The empty first
    // entry, the top level, stays in front.
    std::sort(folders.begin() + 1, folders.end());
    // The extension decides before the folder: a caf in sounds/ is taken ahead of an m4a at the
    // top level.
    for (const char* extension : kExtensions) {
        for (const auto& folder : folders) {
            auto paths = bundle.pathsForResourcesOfType(extension, folder);
            if (!paths.empty()) {
                prepareToPlayWithSound(paths.front());
                return;
            }
        }
    }
    tk::log(kPrepareFailedMessage);
}

void SoundManager::prepareToPlayWithSound(const std::shared_ptr<Sound>& sound) {
    if (sound)
        sound->prepareToPlay();
}

void SoundManager::prepareToPlayWithSound(const std::string& name) {
    prepareToPlayWithSound(Sound::soundNamed(name));
}

void SoundManager::observe(std::map<const Sound*, tk::NotificationCenter::Token>& tokens,
                           const Sound* sound,
                           void (SoundManager::*handler)(const tk::Notification&)) {
    // One observer per sound, however often it is played. A second one would run the handler
    // twice, and overwriting the first token would leave no way to remove it.
    if (tokens.count(sound))
        return;
    tokens[sound] = tk::NotificationCenter::defaultCenter().addObserver(
        Sound::kDidFinishPlayingNotification, sound,
        [this, handler](const tk::Notification& n) { (this->*handler)(n); });
}

void SoundManager::unobserve(std::map<const Sound*, tk::NotificationCenter::Token>& tokens,
                             const void* sound) {
    auto it = tokens.find(static_cast<const Sound*>(sound));
    if (it == tokens.end())
        return;
    tk::NotificationCenter::defaultCenter().removeObserver(it->second);
    tokens.erase(it);
}

void SoundManager::playMusic(const std::string& name, bool looping, bool fadeIn) {
    playMusic(Sound::soundNamed(name), looping, fadeIn);
}

void SoundManager::playMusic(const std::shared_ptr<Sound>& music, bool looping, bool fadeIn) {
    if (!music)
        return;
    // Compared by path, so another Sound of the same file is ignored too, along with its looping
    // and fadeIn arguments.
    if (currentMusic_ && music->URL() == currentMusic_->URL())
        return;
    // Emptied before the stop below: musicFinished would otherwise see the stopped track as
    // current and move previousMusic_ into its place.
    auto outgoing = std::move(currentMusic_);
    if (outgoing && outgoing->isWaitingForFile()) {
        // Replaced before it was heard: it never starts.
        outgoing->setHeardHandler({});
        outgoing->stop();
        // With A heard and B waiting, a request for C stops B and makes A the outgoing track. If C
        // is A's file, A becomes current again; it had not begun to fade, because that waits for B
        // to be heard.
        outgoing = std::move(previousMusic_);
        if (outgoing && music->URL() == outgoing->URL()) {
            // Back to the track still heard, which plays on as it was.
            currentMusic_ = std::move(outgoing);
            return;
        }
    }
    bool waits = tk::OnDemandResources::isAwaited(music->URL());
    // An outgoing track that has already ended needs no fade and is simply released.
    if (outgoing && outgoing->isPlaying()) {
        if (waits)
            previousMusic_ = std::move(outgoing);
        else
            outgoing->fadeOut(musicFadeDuration_);
    }
    currentMusic_ = music;
    music->setMixerName(mixerName_);
    if (music->hasPlayer())
        observe(musicTokens_, music.get(), &SoundManager::musicFinished);
    // Set before play() so that it is in place whenever the file arrives.
    if (previousMusic_)
        music->setHeardHandler([this] { musicHeard(); });
    music->setLooping(looping);
    if (fadeIn) {
        // Silent before it starts, so no moment is heard at full level. With the defaults the fade
        // then climbs from 0 to 0.2 in one second, passing 0.1 halfway.
        music->setVolume(0);
        music->play();
        music->fadeTo(musicVolume_, musicFadeDuration_);
    } else {
        music->setVolume(musicVolume_);
        music->play();
    }
}

void SoundManager::musicHeard() {
    // Does nothing when the earlier track ended by itself during the wait, since musicFinished has
    // emptied the slot by then.
    if (auto previous = std::move(previousMusic_))
        previous->fadeOut(musicFadeDuration_);
}

void SoundManager::stopMusic(bool fadeOut) {
    for (auto* slot : {&currentMusic_, &previousMusic_}) {
        // Taken out of its slot before stopping. Left there, a stopped current track would have
        // musicFinished promote the previous one into a slot this loop has already passed, and it
        // would play on.
        auto music = std::move(*slot);
        if (!music)
            continue;
        music->setHeardHandler({});
        // One not heard yet has nothing to fade; it would only start late.
        if (fadeOut && !music->isWaitingForFile())
            music->fadeOut(musicFadeDuration_);
        else
            music->stop();
    }
}

void SoundManager::playSound(const std::string& name, bool looping, bool fadeIn) {
    playSound(Sound::soundNamed(name), looping, fadeIn);
}

void SoundManager::playSound(const std::shared_ptr<Sound>& sound, bool looping, bool fadeIn) {
    // A file that cannot be read never ends, so it would stay current for
    // ever: it is not kept.
    if (!sound || !sound->hasPlayer())
        return;
    // Playing the same Sound again keeps its place in the list but applies the new looping, volume
    // and fade.
    if (std::find(currentSounds_.begin(), currentSounds_.end(), sound) == currentSounds_.end()) {
        currentSounds_.push_back(sound);
        observe(soundTokens_, sound.get(), &SoundManager::soundFinished);
    }
    sound->setMixerName(mixerName_);
    sound->setLooping(looping);
    if (fadeIn) {
        sound->setVolume(0);
        sound->play();
        sound->fadeTo(soundVolume_, soundFadeDuration_);
    } else {
        sound->setVolume(soundVolume_);
        sound->play();
    }
    if (!sound->isPlaying()) {
        // Undecodable audio never starts and so never ends either.
        removeCurrentSound(sound.get());
        unobserve(soundTokens_, sound.get());
    }
}

void SoundManager::removeCurrentSound(const Sound* sound) {
    // Compares addresses only and does nothing when the sound is no longer listed, so a second
    // removal after the end notification is harmless.
    std::erase_if(currentSounds_, [sound](const auto& s) { return s.get() == sound; });
}

void SoundManager::stopSound(const std::shared_ptr<Sound>& sound, bool fadeOut) {
    if (!sound)
        return;
    if (fadeOut)
        sound->fadeOut(soundFadeDuration_);
    else
        sound->stop();
    // Leaves the list at once, even while it still fades, so a later stopAllSounds does not reach
    // it. Its observer stays until the end notification.
    removeCurrentSound(sound.get());
}

void SoundManager::stopSound(const std::string& name, bool fadeOut) {
    std::string wanted = name;
    // "pop2" becomes "pop2.caf", while "pop2.mp3" is matched as it stands.
    if (fs::path(name).extension().empty())
        wanted += ".caf";
    // Stopping posts the end notification, which edits the list.
    auto sounds = currentSounds_;
    for (auto it = sounds.rbegin(); it != sounds.rend(); ++it) {
        const auto& sound = *it;
        if (sound->name() == wanted || sound->URL() == wanted)
            stopSound(sound, fadeOut);
    }
}

void SoundManager::stopAllSounds(bool fadeOut) {
    // The copy also keeps each Sound alive, and the reference given to stopSound valid, while the
    // list shrinks.
    auto sounds = currentSounds_;
    for (auto it = sounds.rbegin(); it != sounds.rend(); ++it)
        stopSound(*it, fadeOut);
}

void SoundManager::soundFinished(const tk::Notification& notification) {
    removeCurrentSound(static_cast<const Sound*>(notification.object));
    unobserve(soundTokens_, notification.object);
}

// A track already faded out of both slots only loses its observer here. When the current one ends
// with no previous track, the slot becomes null, and playMusic accepts the same file again.
void SoundManager::musicFinished(const tk::Notification& notification) {
    unobserve(musicTokens_, notification.object);
    if (previousMusic_ && previousMusic_.get() == notification.object)
        previousMusic_ = nullptr;
    // A track whose file could not be had leaves the one still heard current.
    if (currentMusic_ && currentMusic_.get() == notification.object)
        currentMusic_ = std::move(previousMusic_);
}
