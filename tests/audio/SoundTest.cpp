/*
 * Checks the sound classes from a single Sound up to the managers and QGSoundEngine, with no real
 * audio and no real waiting. Small generated files of known length are played on a virtual clock,
 * and the tests look at player levels, "sound" events and finish notifications as they advance it.
 * Sound owns the play, the fade and its own lifetime; SoundManager keeps the current music and
 * effects and starts or stops them; the engine plays music itself and passes effects to the shared
 * manager. The second half replaces the platform's fetching of files, so each test decides when a
 * file arrives or fails.
 */
#include <gtest/gtest.h>

#include "audio/QGSoundEngine.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/OnDemandResources.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/AudioFixtures.h"
#include "toolkit/media/AudioPlayer.h"
#include "toolkit/media/AudioSystem.h"

#include <thread>

namespace {

// Fades move once per tick, so a level may lag the exact ramp by one step, and many waits add a
// tick to get past the end.
constexpr double kTick = 1.0 / 60.0;
// The longest fixture lasts 20 seconds, so 30 outlasts any sound that does not loop.
constexpr double kLongerThanAnyFile = 30;

// Every test runs on the recording back end and the virtual clock, over a
// folder of small files of known lengths.
class AudioTest : public testing::Test {
  protected:
    // The names overlap on purpose: pop2 exists as .caf and .wav, while confirm is there only as
    // .wav, which shows how a bare name is resolved. broken.wav has the opening letters of a WAV
    // file but no usable content.
    void SetUp() override {
        loop().useVirtualClock(0);
        dir_ = fixtures::freshFolder("sounds");
        fixtures::write(dir_ / "pop2.caf", fixtures::caf(0.2));
        fixtures::write(dir_ / "pop3.caf", fixtures::caf(0.2));
        fixtures::write(dir_ / "pop2.wav", fixtures::wav(0.2));
        fixtures::write(dir_ / "confirm.wav", fixtures::wav(0.3));
        fixtures::write(dir_ / "swish.wav", fixtures::wav(0.3));
        fixtures::write(dir_ / "song1.mp3", fixtures::mp3(20));
        fixtures::write(dir_ / "song2.mp3", fixtures::mp3(20));
        fixtures::write(dir_ / "broken.wav", fixtures::Bytes{'R', 'I', 'F', 'F', 1, 2});
        tk::Bundle::main().setResourcePath(dir_.string());
        sink_ = tk::addEventSink([this](const std::string& type, const nlohmann::json& f) {
            if (type == "sound")
                events_.push_back(f);
        });
        // The null object subscribes to every sound. Only addresses are stored, and they are
        // compared but not dereferenced.
        finished_ = tk::NotificationCenter::defaultCenter().addObserver(
            Sound::kDidFinishPlayingNotification, nullptr,
            [this](const tk::Notification& n) { finishedSounds_.push_back(n.object); });
    }
    // The sink and the observer capture this fixture, so they go first; what the clean-up below
    // stops is then no longer recorded.
    void TearDown() override {
        tk::removeEventSink(sink_);
        tk::NotificationCenter::defaultCenter().removeObserver(finished_);
        // A sound holds itself while it plays and until a pass after it
        // ends. Let what a test left playing end here, and those releases
        // run, before the next test resets the run loop under them; looping
        // sounds are stopped by their tests.
        SoundManager::sharedManager().stopAllSounds(false);
        loop().advance(kLongerThanAnyFile);
    }
    static tk::RunLoop& loop() { return tk::RunLoop::main(); }
    // Sounds are matched by address, so the caller must still hold the sound. Once it is freed, a
    // new one could take the same address and be counted in its place.
    int finishCount(const std::shared_ptr<Sound>& s) const {
        return int(std::count(finishedSounds_.begin(), finishedSounds_.end(), s.get()));
    }

    std::filesystem::path dir_;
    int sink_ = 0;
    tk::NotificationCenter::Token finished_ = 0;
    std::vector<nlohmann::json> events_;
    std::vector<const void*> finishedSounds_;
};

// --- Sound ---

TEST_F(AudioTest, NamesDefaultToCafAndAbsolutePathsAreTakenAsTheyAre) {
    struct Case {
        std::string name;
        std::string expectedName;
        double duration;
    };
    Case cases[] = {{"pop2", "pop2.caf", 0.2},
                    {"pop2.wav", "pop2.wav", 0.2},
                    {(dir_ / "confirm.wav").string(), "confirm.wav", 0.3},
                    {"confirm", "confirm.caf", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A name without an extension gets .caf and nothing else is tried: "confirm" yields a
        // silent sound of length 0 although confirm.wav exists.
        auto sound = Sound::soundNamed(c.name);
        EXPECT_EQ(sound->hasPlayer(), c.duration > 0);
        if (c.duration > 0) {
            EXPECT_EQ(sound->name(), c.expectedName);
        }
        EXPECT_NEAR(sound->duration(), c.duration, 1e-6);
    }
    EXPECT_NE(Sound::soundNamed("pop2"), Sound::soundNamed("pop2")) << "no cache";
}

TEST_F(AudioTest, APlayingSoundHoldsItselfUntilALaterPassAfterItsEnd) {
    std::vector<bool> completions;
    std::weak_ptr<Sound> weak;
    {
        auto sound = Sound::soundNamed("pop2");
        sound->setCompletionHandler([&](bool done) { completions.push_back(done); });
        sound->play();
        weak = sound;
    }
    // The local pointer is gone by now, so the sound lives only by its own hold. It lasts 0.2 s:
    // still playing at 0.1, ended and released at 0.25.
    loop().advance(0.1);
    ASSERT_FALSE(weak.expired());
    EXPECT_TRUE(weak.lock()->isPlaying());
    loop().advance(0.15);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(finishedSounds_.size(), 1u);
    EXPECT_TRUE(weak.expired());

    // Stopped: the handler hears NO; the notification still comes once.
    auto stopped = Sound::soundNamed("pop3");
    stopped->setCompletionHandler([&](bool done) { completions.push_back(done); });
    stopped->play();
    stopped->stop();
    // The second stop finds the sound already ended, so it adds neither a handler call nor a
    // notification.
    stopped->stop();
    loop().advance(1);
    EXPECT_EQ(completions, (std::vector<bool>{true, false}));
    EXPECT_EQ(finishCount(stopped), 1);
}

// A run loop torn down before that later pass (a test's reset, the app's
// end) must not leave an ended sound holding itself.
TEST_F(AudioTest, AnEndedSoundIsLetGoWhenItsLaterPassIsDropped) {
    std::weak_ptr<Sound> weak;
    {
        auto sound = Sound::soundNamed("pop2");
        sound->play();
        sound->stop();
        weak = sound;
    }
    // The reset discards the queued pass that would have released the sound, so the hold must go
    // with the discarded work.
    loop().reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(AudioTest, ASoundReplayedBeforeItsReleaseKeepsHoldingItself) {
    std::weak_ptr<Sound> weak;
    {
        auto sound = Sound::soundNamed("confirm.wav");
        sound->play();
        sound->stop();
        // The first stop has queued a release. When that pass runs it must notice the new play, or
        // it would free a sound that is being heard.
        sound->play();
        weak = sound;
    }
    loop().advance(0.1);
    ASSERT_FALSE(weak.expired());
    EXPECT_TRUE(weak.lock()->isPlaying());
}

TEST_F(AudioTest, VolumeReadsTheTargetDuringAFadeAndSettingItRetargets) {
    auto sound = Sound::soundNamed("song1.mp3");
    sound->setVolume(0);
    sound->play();
    sound->fadeTo(0.8f, 1.0);
    EXPECT_FLOAT_EQ(sound->volume(), 0.8f);
    loop().advance(0.5);
    EXPECT_TRUE(sound->isFading());
    // Retargeting keeps the start and the end time of the ramp: halfway,
    // 0 -> 0.4 lands on 0.2.
    sound->setVolume(0.4f);
    EXPECT_FLOAT_EQ(sound->volume(), 0.4f);
    loop().advance(kTick);
    // Clock and fade both started at 0, so now() is the time spent in the ramp: one tick after the
    // halfway point the level is 0.4 * 0.517, about 0.207.
    EXPECT_NEAR(sound->player()->volume(), 0.4 * loop().now(), 1e-4);
    // This brings the clock to one tick before 1.0, the original end. Had the retargeting
    // restarted the second, the fade would still be running after the next advance as well.
    loop().advance(0.5 - 2 * kTick);
    EXPECT_TRUE(sound->isFading()) << "ends at the time set when it began";
    loop().advance(2 * kTick + 1e-6);
    EXPECT_FALSE(sound->isFading());
    EXPECT_FLOAT_EQ(sound->volume(), 0.4f);
    EXPECT_TRUE(sound->isPlaying());
}

TEST_F(AudioTest, TheRampIsLinearInTime) {
    auto sound = Sound::soundNamed("song1.mp3");
    sound->setVolume(1);
    sound->play();
    sound->fadeTo(0.0f, 1.0);
    for (double t : {0.25, 0.5, 0.75}) {
        loop().advance(0.25);
        SCOPED_TRACE(t);
        // A fall from 1 to 0 in one second moves 1/60 per tick, which is the lag allowed here.
        EXPECT_NEAR(sound->player()->volume(), 1 - t, kTick + 1e-4);
        EXPECT_FLOAT_EQ(sound->volume(), 0.0f) << "the target, not the level";
    }
    loop().advance(0.25 + kTick);
    EXPECT_FALSE(sound->isPlaying()) << "a fade to 0 stops the sound";
    EXPECT_EQ(finishCount(sound), 1);
}

TEST_F(AudioTest, ANewFadeRestartsTheRampFromTheCurrentLevel) {
    auto sound = Sound::soundNamed("song1.mp3");
    sound->setVolume(0);
    sound->play();
    sound->fadeTo(1.0f, 1.0);
    loop().advance(0.5);
    sound->fadeTo(0.5f, 1.0);  // from about 0.5 to 0.5: ends on its first tick
    loop().advance(kTick + 1e-6);
    EXPECT_FALSE(sound->isFading());
    EXPECT_NEAR(sound->volume(), 0.5f, 1e-6);

    sound->fadeTo(0.1f, 2.0);
    loop().advance(1.0);
    // Halfway from 0.5 to 0.1 the level is 0.3, and the next fade has to start from there.
    // volume() would read the target, so the player is asked.
    EXPECT_NEAR(sound->player()->volume(), 0.3, kTick);
    sound->fadeTo(1.0f, 1.0);  // joins the running fade, restarting from ~0.3
    loop().advance(0.5 + 1e-6);
    // Half a second into the new one-second ramp, the level is 0.3 + 0.7 * 0.5 = 0.65.
    EXPECT_NEAR(sound->player()->volume(), 0.3 + 0.7 * 0.5, kTick);
    EXPECT_TRUE(sound->isFading());
    loop().advance(0.5 + kTick);
    EXPECT_FALSE(sound->isFading());
    EXPECT_FLOAT_EQ(sound->volume(), 1.0f);
}

TEST_F(AudioTest, AFadeToTheCurrentLevelEndsOnItsFirstTick) {
    struct Case {
        float level;
        bool stillPlaying;
    };
    for (Case c : {Case{0.6f, true}, Case{0.0f, false}}) {
        SCOPED_TRACE(c.level);
        auto sound = Sound::soundNamed("song2.mp3");
        sound->setVolume(c.level);
        sound->play();
        // With no distance to cover, the five seconds are not waited out. The stop at level 0
        // still applies, so the silent case ends the sound and posts its notification once.
        sound->fadeTo(c.level, 5.0);
        loop().advance(kTick + 1e-6);
        EXPECT_FALSE(sound->isFading());
        EXPECT_EQ(sound->isPlaying(), c.stillPlaying);
        EXPECT_EQ(finishCount(sound), c.stillPlaying ? 0 : 1);
        sound->stop();
    }
}

TEST_F(AudioTest, AFadeBeyondTheFullLevelStillEnds) {
    auto sound = Sound::soundNamed("song2.mp3");
    sound->setVolume(0.5f);
    sound->play();
    // The target lies above the loudest level, 1.0. It has to be limited, so that the fade reaches
    // its end and volume() reads 1.0 afterwards.
    sound->fadeTo(2.0f, 0.5);
    loop().advance(0.5 + 2 * kTick);
    EXPECT_FALSE(sound->isFading());
    EXPECT_FLOAT_EQ(sound->volume(), 1.0f);
}

// A missing file and a damaged one behave alike: each call is accepted without effect, the volume
// stays 0 even after being set, and neither events nor notifications go out.
TEST_F(AudioTest, ASilentSoundDoesNothing) {
    for (const char* name : {"nothing", "broken.wav"}) {
        SCOPED_TRACE(name);
        auto sound = Sound::soundNamed(name);
        sound->play();
        sound->fadeIn(1);
        sound->setVolume(1);
        loop().advance(1.5);
        EXPECT_FALSE(sound->isPlaying());
        EXPECT_EQ(sound->volume(), 0);
        EXPECT_EQ(sound->duration(), 0);
        EXPECT_EQ(sound->currentTime(), 0);
    }
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(finishedSounds_.empty());
}

// --- SoundManager: music ---

TEST_F(AudioTest, ChangingTheTrackCrossFades) {
    SoundManager mixer("music");
    mixer.playMusic("song1.mp3");
    auto first = mixer.currentMusic();
    EXPECT_TRUE(mixer.isPlayingMusic());
    // Music starts at 0 and rises to 0.2 within one second; the extra tick gets past the last
    // step.
    loop().advance(1.0 + kTick);
    EXPECT_FLOAT_EQ(first->volume(), 0.2f);
    EXPECT_FALSE(first->isFading());

    // The same file again changes nothing: same track, place and level.
    double place = first->currentTime();
    mixer.playMusic("song1.mp3", true, true);
    EXPECT_EQ(mixer.currentMusic(), first);
    EXPECT_FALSE(first->isFading());
    EXPECT_EQ(first->currentTime(), place);

    mixer.playMusic("song2.mp3");
    auto second = mixer.currentMusic();
    EXPECT_NE(second, first);
    loop().advance(0.5);
    EXPECT_TRUE(first->isPlaying());
    EXPECT_TRUE(second->isPlaying());
    loop().advance(0.5 + kTick);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(first->volume(), 0);
    EXPECT_TRUE(second->isPlaying());
    EXPECT_FLOAT_EQ(second->volume(), 0.2f);
    EXPECT_TRUE(second->isLooping());
    EXPECT_EQ(mixer.currentMusic(), second) << "the old track's end leaves the new one";

    std::vector<std::string> summary;
    for (const auto& e : events_)
        summary.push_back(e["file"].get<std::string>() + " " + e["action"].get<std::string>() +
                          " " + e["volume"].dump() + " " + e["mixer"].get<std::string>());
    // A fade reports its target, not the level at that moment. The old track begins to fall before
    // the new one starts, its stop comes when its fade reaches 0, and the repeated request for
    // song1 leaves no event at all.
    EXPECT_EQ(summary,
              (std::vector<std::string>{"song1.mp3 play 0.0 music", "song1.mp3 fade 0.2 music",
                                        "song1.mp3 fade 0.0 music", "song2.mp3 play 0.0 music",
                                        "song2.mp3 fade 0.2 music", "song1.mp3 stop 0.0 music"}));
    // This manager is local and the track loops, so neither the stop of the shared manager in
    // TearDown nor the time that passes there would end it.
    mixer.stopMusic(false);
}

TEST_F(AudioTest, StopMusicAtOnceOrFadingOut) {
    for (bool fade : {false, true}) {
        SCOPED_TRACE(fade);
        // Finished sounds are counted by address, and the second round's track may get the address
        // of the first one, so the list starts empty in each round.
        finishedSounds_.clear();
        SoundManager mixer;
        mixer.playMusic("song1.mp3", true, false);
        auto track = mixer.currentMusic();
        EXPECT_FLOAT_EQ(track->volume(), 0.2f);
        mixer.stopMusic(fade);
        // The manager gives up the track at once in both cases, while a fading track plays on by
        // itself for its second.
        EXPECT_FALSE(mixer.isPlayingMusic());
        EXPECT_EQ(track->isPlaying(), fade);
        loop().advance(0.9);
        EXPECT_EQ(track->isPlaying(), fade);
        loop().advance(0.1 + kTick);
        EXPECT_FALSE(track->isPlaying());
        EXPECT_EQ(finishCount(track), 1);
    }
}

TEST_F(AudioTest, ATrackThatEndsByItselfIsNoLongerCurrent) {
    fixtures::write(dir_ / "jingle.mp3", fixtures::mp3(0.5));
    SoundManager mixer;
    mixer.playMusic("jingle.mp3", false, false);
    // The track lasts 0.5 s and does not loop. The manager has to drop it on its natural end, with
    // no call to stopMusic.
    loop().advance(0.6);
    EXPECT_FALSE(mixer.isPlayingMusic());
}

// --- SoundManager: effects ---

TEST_F(AudioTest, TheSameEffectTwiceOverlapsAndEachLeavesAtItsEnd) {
    SoundManager mixer;
    mixer.playSound("pop2");
    loop().advance(0.1);
    mixer.playSound("pop2");
    ASSERT_EQ(mixer.currentSounds().size(), 2u);
    auto first = mixer.currentSounds()[0], second = mixer.currentSounds()[1];
    EXPECT_TRUE(first->isPlaying());
    EXPECT_TRUE(second->isPlaying());
    EXPECT_FLOAT_EQ(second->volume(), 1.0f);
    // The first effect began at 0 and ends at 0.2, the second began at 0.1 and ends at 0.3. The
    // tiny extra moves the clock just past the end, so exactly one of them has left the list.
    loop().advance(0.1 + 1e-6);
    EXPECT_EQ(mixer.currentSounds(), std::vector<std::shared_ptr<Sound>>{second});
    loop().advance(0.1);
    EXPECT_TRUE(mixer.currentSounds().empty());
    EXPECT_EQ(finishCount(first), 1);
    EXPECT_EQ(finishCount(second), 1);
}

TEST_F(AudioTest, ALoopingEffectStaysCurrentUntilStopped) {
    SoundManager mixer;
    mixer.playSound("pop3", true);
    // Three seconds are fifteen lengths of the 0.2 s file, so the effect has started over many
    // times without leaving the list.
    loop().advance(3);
    ASSERT_EQ(mixer.currentSounds().size(), 1u);
    auto sound = mixer.currentSounds()[0];
    EXPECT_TRUE(sound->isPlaying());
    mixer.stopSound(sound, false);
    EXPECT_TRUE(mixer.currentSounds().empty());
    EXPECT_FALSE(sound->isPlaying());
}

TEST_F(AudioTest, AnEndingAppFallsSilentAndItsSoundsLetGo) {
    SoundManager mixer;
    mixer.playSound("pop3", true);
    mixer.playMusic("pop2", true, false);
    // Weak pointers are taken so that the test itself does not keep the sounds alive; the check
    // below would otherwise fail.
    std::weak_ptr<Sound> effect = mixer.currentSounds().at(0);
    std::weak_ptr<Sound> music = mixer.currentMusic();
    tk::NotificationCenter::defaultCenter().post(tk::kApplicationWillTerminateNotification);
    EXPECT_TRUE(mixer.currentSounds().empty());
    EXPECT_FALSE(mixer.isPlayingMusic());
    // Only work already due is run and the clock stands still: the sounds must let go without any
    // time passing, because an ending app has none to give.
    loop().runDue();
    EXPECT_TRUE(effect.expired());
    EXPECT_TRUE(music.expired());
}

TEST_F(AudioTest, StopSoundByNameMatchesTheFileNameNewestFirst) {
    // A bare name stands for its .caf file and has to match whole: "pop2" stops entries 2 and 0
    // but not pop2.wav, and "pop" stops nothing.
    struct Case {
        const char* name;
        std::vector<int> stopped;  // indexes into the played list, in stop order
    };
    // played: pop2.caf, pop3.caf, pop2.caf, pop2.wav
    Case cases[] = {
        {"pop2", {2, 0}}, {"pop2.caf", {2, 0}}, {"pop2.wav", {3}}, {"pop", {}}, {"pop3.wav", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundManager mixer;
        for (const char* n : {"pop2", "pop3", "pop2", "pop2.wav"})
            mixer.playSound(n, true);
        // The copied list keeps every sound alive, so the addresses compared below stay valid and
        // distinct after the sounds are stopped.
        auto played = mixer.currentSounds();
        finishedSounds_.clear();
        mixer.stopSound(std::string(c.name), false);
        std::vector<const void*> expected;
        for (int i : c.stopped)
            expected.push_back(played[size_t(i)].get());
        EXPECT_EQ(finishedSounds_, expected);
        EXPECT_EQ(mixer.currentSounds().size(), played.size() - c.stopped.size());
        mixer.stopAllSounds(false);
    }
    // By path too.
    SoundManager mixer;
    mixer.playSound("pop3");
    mixer.stopSound((dir_ / "pop3.caf").string(), false);
    EXPECT_TRUE(mixer.currentSounds().empty());
}

TEST_F(AudioTest, StoppingWithAFadeLetsTheEffectFallForOneSecond) {
    SoundManager mixer;
    mixer.playSound("pop2", true);
    mixer.playSound("pop3", true);
    auto sounds = mixer.currentSounds();
    mixer.stopAllSounds();
    // The sounds leave the list at once although they are still audible; the copy taken above is
    // what lets the test follow them through their fade.
    EXPECT_TRUE(mixer.currentSounds().empty());
    loop().advance(0.5);
    EXPECT_TRUE(sounds[0]->isPlaying());
    loop().advance(0.5 + kTick);
    EXPECT_FALSE(sounds[0]->isPlaying());
    EXPECT_FALSE(sounds[1]->isPlaying());
    // Newest first.
    EXPECT_EQ(finishedSounds_, (std::vector<const void*>{sounds[1].get(), sounds[0].get()}));
}

TEST_F(AudioTest, AnUnreadableEffectIsSilentAndNotKept) {
    SoundManager mixer;
    mixer.playSound("nothing");
    mixer.playSound("broken.wav");
    mixer.playSound("pop2", false, true);
    EXPECT_EQ(mixer.currentSounds().size(), 1u);
    EXPECT_EQ(events_.size(), 2u);  // pop2's play and fade
}

// The names appear in no other test, so a line already logged for the same file elsewhere cannot
// hide the ones expected here. Three rounds of both sounds must give two lines in all, one by file
// name for the missing sound and one by full path for the damaged one.
TEST_F(AudioTest, AMissingOrDamagedSoundIsLoggedOnceInPlainWords) {
    fixtures::write(dir_ / "damaged-once.wav", fixtures::Bytes{'R', 'I', 'F', 'F', 9});
    std::vector<std::string> lines;
    tk::setLogToStandardError(false);
    tk::setLogSink([&](const std::string& l) { lines.push_back(l); });
    SoundManager mixer;
    for (int i = 0; i < 3; ++i) {
        mixer.playSound("missing-once");
        mixer.playSound("damaged-once.wav");
    }
    // The sink writes into a local vector, so it is removed before the test returns.
    tk::setLogSink(nullptr);
    tk::setLogToStandardError(true);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "The sound missing-once.caf is missing",
                  "The sound file " + (dir_ / "damaged-once.wav").string() + " cannot be read"}));
}

TEST_F(AudioTest, PrimingLogsWhenThereIsNoAudioFile) {
    std::vector<std::string> lines;
    tk::setLogToStandardError(false);
    tk::setLogSink([&](const std::string& l) { lines.push_back(l); });
    SoundManager mixer;
    mixer.prepareToPlay();
    // The folder from SetUp has sounds, so priming is quiet. The second folder holds just a font,
    // which must not be taken for a sound. The next SetUp sets the resource path again.
    EXPECT_TRUE(lines.empty());
    auto empty = fixtures::freshFolder("no-sounds");
    fixtures::write(empty / "fonts" / "x.woff2", {1, 2, 3});
    tk::Bundle::main().setResourcePath(empty.string());
    mixer.prepareToPlay();
    tk::setLogSink(nullptr);
    tk::setLogToStandardError(true);
    EXPECT_EQ(lines,
              std::vector<std::string>{
                  "SoundManager prepareToPlay failed to find sound in application bundle. Use "
                  "prepareToPlayWithSound: instead to specify a suitable sound file."});
}

// --- the engine ---

TEST_F(AudioTest, TheEnginePlaysEffectsOnTheSharedMixerAndMusicOnItself) {
    QGSoundEngine* seen[2] = {};
    // The first use may come from two threads at the same moment, and both must get the same
    // instance. The join comes before seen[0] is read.
    std::thread other([&] { seen[0] = &QGSoundEngine::shared(); });
    seen[1] = &QGSoundEngine::shared();
    other.join();
    EXPECT_EQ(seen[0], seen[1]);

    auto& engine = QGSoundEngine::shared();
    auto& effects = SoundManager::sharedManager();
    // Both objects live as long as the process, so sounds left over from earlier tests have to be
    // cleared before any are counted.
    effects.stopAllSounds(false);
    events_.clear();
    engine.playAudeioWithFilename("confirm", "wav");
    QGSoundEngine::playSwishSound();
    QGSoundEngine::playConfirmed();
    engine.playMusic("song1.mp3");
    EXPECT_EQ(effects.currentSounds().size(), 3u);
    EXPECT_TRUE(engine.currentSounds().empty());
    EXPECT_TRUE(engine.isPlayingMusic());
    EXPECT_FALSE(effects.isPlayingMusic());

    std::vector<std::string> summary;
    for (const auto& e : events_)
        summary.push_back(e["file"].get<std::string>() + " " + e["mixer"].get<std::string>() + " " +
                          e["action"].get<std::string>() + " " + e["volume"].dump());
    EXPECT_EQ(summary, (std::vector<std::string>{
                           "confirm.wav effects play 1.0", "swish.wav effects play 1.0",
                           "confirm.wav effects play 1.0", "song1.mp3 music play 0.0",
                           "song1.mp3 music fade 0.2"}));
    // The engine outlives the test and its music loops, so the track would go on into the next
    // test.
    engine.stopMusic(false);

    std::vector<std::string> types;
    int id = tk::addEventSink(
        [&](const std::string& type, const nlohmann::json&) { types.push_back(type); });
    engine.vibrate();
    tk::removeEventSink(id);
    EXPECT_EQ(types, std::vector<std::string>{"vibrate"});
}

}  // namespace

// --- sounds the platform fetches when first needed ---

// Songs and numbers that come onto the device only when first asked for:
// the fetch is answered by the test, after writing the file when it
// succeeds.
class OnDemandAudioTest : public AudioTest {
  protected:
    // The folder "later" starts out empty: the paths are registered with their packs, but no file
    // exists until a test answers a fetch.
    void SetUp() override {
        AudioTest::SetUp();
        std::filesystem::create_directories(dir_ / "later");
        installPacks();
        tk::setLogToStandardError(false);
        tk::setLogSink([this](const std::string& l) { lines_.push_back(l); });
    }
    // The log sink and the fetcher both capture this fixture. They are removed before the base
    // class advances the clock, so nothing that runs there can reach them.
    void TearDown() override {
        tk::setLogSink(nullptr);
        tk::setLogToStandardError(true);
        tk::OnDemandResources::install({}, nullptr);
        AudioTest::TearDown();
    }
    // 1.wav and 2.wav share the pack "numbers", so one fetch serves both. Tests that delete a file
    // install the packs again, which makes the next need ask for the pack anew.
    void installPacks() {
        tk::OnDemandResources::install(
            {{late("song.mp3"), "song"},
             {late("other.mp3"), "other"},
             {late("1.wav"), "numbers"},
             {late("2.wav"), "numbers"}},
            [this](const std::string& pack, tk::OnDemandResources::Done done) {
                requests_.push_back(pack);
                answers_.push_back(std::move(done));
            });
    }
    std::string late(const std::string& name) const { return (dir_ / "later" / name).string(); }
    // The level heard now (volume() reads a fade's target).
    static float level(const std::shared_ptr<Sound>& sound) { return sound->player()->volume(); }
    // Answers the oldest fetch, writing its files first when it succeeds.
    void answer(bool here, std::vector<std::pair<std::string, fixtures::Bytes>> files = {}) {
        ASSERT_FALSE(answers_.empty());
        for (const auto& [name, bytes] : files)
            fixtures::write(late(name), bytes);
        // The answer is taken off the list before it is called, so a fetch begun from within the
        // call can add its own answer without disturbing this one. The tick afterwards lets the
        // sound react to the arrival.
        auto done = std::move(answers_.front());
        answers_.erase(answers_.begin());
        done(here);
        loop().advance(kTick);
    }
    std::vector<std::string> actions(const std::string& file) const {
        std::vector<std::string> found;
        for (const auto& e : events_)
            if (e["file"] == file)
                found.push_back(e["action"].get<std::string>());
        return found;
    }

    std::vector<std::string> requests_;
    std::vector<tk::OnDemandResources::Done> answers_;
    std::vector<std::string> lines_;
};

TEST_F(OnDemandAudioTest, ASongIsFetchedAtItsFirstPlayAndStartsWhenItArrives) {
    EXPECT_EQ(tk::Bundle::main().pathForResource("song.mp3", ""), late("song.mp3"))
        << "found by its bare name before it is here";
    EXPECT_TRUE(requests_.empty()) << "nothing fetched before it is needed";
    SoundManager mixer("music");
    mixer.playMusic("song.mp3");
    auto track = mixer.currentMusic();
    // The second request finds the same song current, so it changes nothing, just as for a file
    // already on the device.
    mixer.playMusic("song.mp3");
    EXPECT_EQ(requests_, std::vector<std::string>{"song"}) << "asked for once";
    EXPECT_TRUE(track->isPlaying()) << "the play is under way while the file comes";
    loop().advance(2);
    answer(true, {{"song.mp3", fixtures::mp3(20)}});
    EXPECT_TRUE(track->isPlaying());
    // Two seconds went by before the arrival, and none of them count towards the position in the
    // song.
    EXPECT_NEAR(track->currentTime(), 0, 2 * kTick) << "heard from its start";
    EXPECT_NEAR(track->duration(), 20, 0.1);
    EXPECT_FLOAT_EQ(track->volume(), 0.2f);
    EXPECT_EQ(actions("song.mp3"), (std::vector<std::string>{"play", "fade"})) << "reported once";
    // Its fade in is heard whole, from the moment the song is.
    EXPECT_LT(level(track), 0.01f);
    loop().advance(0.5);
    EXPECT_NEAR(level(track), 0.1f, 0.01f);
    loop().advance(0.5 + kTick);
    EXPECT_FLOAT_EQ(level(track), 0.2f);
    EXPECT_FALSE(track->isFading());

    // Kept: a later play opens the file that is here, with no fetch.
    mixer.stopMusic(false);
    mixer.playMusic("song.mp3");
    EXPECT_EQ(requests_.size(), 1u);
    mixer.stopMusic(false);
    EXPECT_TRUE(lines_.empty()) << lines_.front();
}

TEST_F(OnDemandAudioTest, ANumberFetchedAheadIsThereAtItsFirstPlayAndEndsAfterItsLength) {
    Sound::fetchAhead("1.wav");
    EXPECT_EQ(requests_, std::vector<std::string>{"numbers"});
    SoundManager mixer;
    mixer.playSound("2.wav");  // before the numbers are here: it waits for them
    EXPECT_EQ(requests_.size(), 1u) << "one fetch brings the whole pack";
    answer(true, {{"1.wav", fixtures::wav(0.3)}, {"2.wav", fixtures::wav(0.3)}});
    // One tick has passed inside answer(), so the sound has played about 0.22 of its 0.3 s here
    // and ends during the next advance.
    loop().advance(0.2);
    EXPECT_EQ(actions("2.wav"), std::vector<std::string>{"play"}) << "plays its whole length";
    loop().advance(0.2);
    EXPECT_EQ(actions("2.wav"), (std::vector<std::string>{"play", "end"}));
    mixer.playSound("1.wav");
    loop().advance(0.31);
    EXPECT_EQ(actions("1.wav"), (std::vector<std::string>{"play", "end"}));
    EXPECT_EQ(requests_.size(), 1u);
}

TEST_F(OnDemandAudioTest, AnEffectWhoseFileComesLateIsDroppedAndASongWaits) {
    struct Case {
        double wait;
        bool looping;
        bool heard;
    };
    // A one-time effect is still heard after a wait of 0.1 s, but after 1.0 s it is dropped, since
    // it would come too late for what it belongs to. The same second does not matter to a looping
    // sound, which has no such moment to miss.
    for (auto [wait, looping, heard] :
         {Case{0.1, false, true}, Case{1.0, false, false}, Case{1.0, true, true}}) {
        SCOPED_TRACE(testing::Message() << wait << (looping ? " looping" : " once"));
        // Each round must fetch again, so the file from the round before is deleted and the packs
        // are installed afresh.
        std::filesystem::remove(late("2.wav"));
        installPacks();
        events_.clear();
        SoundManager mixer;
        mixer.playSound("2.wav", looping);
        auto sound = mixer.currentSounds().back();
        loop().advance(wait);
        answer(true, {{"2.wav", fixtures::wav(0.3)}});
        EXPECT_EQ(sound->isPlaying(), heard);
        EXPECT_EQ(mixer.currentSounds().empty(), !heard);
        loop().advance(0.31);
        using Actions = std::vector<std::string>;
        // "play" is reported when the sound is asked for, even if it is not heard later. A dropped
        // effect then reports "stop", a heard one "end", and a looping one nothing more after
        // passing its length.
        Actions expected = looping ? Actions{"play"}
                           : heard ? Actions{"play", "end"}
                                   : Actions{"play", "stop"};
        EXPECT_EQ(actions("2.wav"), expected);
        mixer.stopAllSounds(false);
    }
}

TEST_F(OnDemandAudioTest, AChangeToASongStillComingKeepsTheOneHeardUntilItArrives) {
    SoundManager mixer("music");
    mixer.playMusic("song1.mp3");
    auto first = mixer.currentMusic();
    loop().advance(1.5);

    mixer.playMusic("song.mp3");
    auto coming = mixer.currentMusic();
    EXPECT_NE(coming, first) << "the song asked for last is current";
    // Three seconds are longer than the one-second fade, so a cross-fade begun at the request
    // would have silenced the first song by now.
    loop().advance(3);
    EXPECT_TRUE(first->isPlaying()) << "no silence while it comes";
    EXPECT_FLOAT_EQ(level(first), 0.2f);
    answer(true, {{"song.mp3", fixtures::mp3(20)}});
    loop().advance(0.5);
    // About 0.52 s into the cross-fade the old song is near 0.097 and the new one near 0.103, both
    // within the allowed 0.01 of 0.1.
    EXPECT_NEAR(level(first), 0.1f, 0.01f) << "a cross-fade once it is heard";
    EXPECT_NEAR(level(coming), 0.1f, 0.01f);
    loop().advance(0.5 + kTick);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_FLOAT_EQ(level(coming), 0.2f);

    // Replaced before it is heard, a song never starts: neither by another
    // song that is here (song1 over song), nor by going back to the one
    // heard (song1 again).
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::string instead = "song1.mp3";
        std::filesystem::remove(late("other.mp3"));
        installPacks();
        auto heard = mixer.currentMusic();
        mixer.playMusic("other.mp3");
        auto replaced = mixer.currentMusic();
        loop().advance(1);
        mixer.playMusic(instead);
        EXPECT_FALSE(replaced->isPlaying());
        EXPECT_EQ(mixer.currentMusic()->name(), instead);
        // In the first round song.mp3 is heard, so song1 has to be a new sound. In the second
        // song1 itself is heard, and going back to it must return the very same object.
        EXPECT_EQ(mixer.currentMusic() == heard, heard->name() == instead)
            << "the one heard plays on as it was";
        // The cross-fade of the first round finishes here, before the late answer comes. That
        // answer must not bring the replaced song back.
        loop().advance(1 + kTick);
        answer(true, {{"other.mp3", fixtures::mp3(20)}});
        EXPECT_FALSE(replaced->isPlaying());
        EXPECT_TRUE(mixer.currentMusic()->isPlaying());
    }
    EXPECT_EQ(actions("other.mp3"),
              (std::vector<std::string>{"play", "fade", "stop", "play", "fade", "stop"}));

    // One that cannot be had leaves the song heard current.
    std::filesystem::remove(late("other.mp3"));
    installPacks();
    auto heard = mixer.currentMusic();
    mixer.playMusic("other.mp3");
    // The failed song had already become current, so the manager has to hand that place back to
    // the song still being heard.
    answer(false);
    EXPECT_EQ(mixer.currentMusic(), heard);
    EXPECT_TRUE(heard->isPlaying());
    // Stopping the music must reach the old song, which shows that it is truly the manager's
    // current track again.
    mixer.stopMusic(false);
    EXPECT_FALSE(heard->isPlaying());
}

TEST_F(OnDemandAudioTest, AFailedFetchIsOneLineAndSilenceAndIsTriedAgainAtTheNextNeed) {
    SoundManager mixer("music");
    mixer.playMusic("song.mp3");
    auto track = mixer.currentMusic();
    answer(false);
    EXPECT_FALSE(track->isPlaying());
    EXPECT_FALSE(mixer.isPlayingMusic()) << "the same song may be chosen again";
    // A failed fetch ends the play like any other, with one finish notification, so whoever waits
    // for the end of the sound still hears of it.
    EXPECT_EQ(finishCount(track), 1);
    EXPECT_EQ(
        lines_,
        std::vector<std::string>{
            "The resource pack song could not be fetched; it is tried again when next needed"});

    // The failed track is no longer current, so the same name counts as a new request and leads to
    // a second fetch.
    mixer.playMusic("song.mp3");
    EXPECT_EQ(requests_, (std::vector<std::string>{"song", "song"}));
    answer(true, {{"song.mp3", fixtures::mp3(20)}});
    EXPECT_TRUE(mixer.currentMusic()->isPlaying());
    // The one line is the earlier failure; a fetch that succeeds logs nothing.
    EXPECT_EQ(lines_.size(), 1u);
    mixer.stopMusic(false);
}
