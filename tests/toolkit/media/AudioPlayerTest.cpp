#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/AudioFixtures.h"
#include "toolkit/media/AudioPlayer.h"
#include "toolkit/media/AudioSystem.h"
#include "toolkit/media/MixerOutput.h"

namespace {

class RecordingPlayerTest : public testing::Test {
  protected:
    void SetUp() override {
        tk::RunLoop::main().useVirtualClock(0);
        dir_ = fixtures::freshFolder("player");
        fixtures::write(dir_ / "half.wav", fixtures::wav(0.5));
        sink_ = tk::addEventSink([this](const std::string& type, const nlohmann::json& f) {
            if (type == "sound")
                events_.push_back(f);
        });
    }
    void TearDown() override { tk::removeEventSink(sink_); }

    std::filesystem::path dir_;
    int sink_ = 0;
    std::vector<nlohmann::json> events_;
};

TEST_F(RecordingPlayerTest, PlaysForTheFilesLengthAndReportsItsEvents) {
    auto player = tk::AudioPlayer::open((dir_ / "half.wav").string());
    ASSERT_TRUE(player);
    EXPECT_NEAR(player->duration(), 0.5, 1e-9);
    int ends = 0;
    bool success = false;
    player->setFinishHandler([&](bool ok) {
        ++ends;
        success = ok;
    });
    player->setMixerName("music");
    player->setVolume(0.25f);
    ASSERT_TRUE(player->play());
    EXPECT_FALSE(player->play()) << "already playing";
    tk::RunLoop::main().advance(0.3);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 0.3, 1e-9);
    tk::RunLoop::main().advance(0.25);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(success);
    EXPECT_EQ(player->currentTime(), 0);

    // Played, then ended by itself.
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0], (nlohmann::json{{"file", "half.wav"},
                                          {"mixer", "music"},
                                          {"action", "play"},
                                          {"volume", 0.25},
                                          {"looping", false}}));
    nlohmann::json end = events_[0];
    end["action"] = "end";
    EXPECT_EQ(events_[1], end);
}

TEST_F(RecordingPlayerTest, StopKeepsThePlaceAndNeverEnds) {
    auto player = tk::AudioPlayer::open((dir_ / "half.wav").string());
    int ends = 0;
    player->setFinishHandler([&](bool) { ++ends; });
    player->play();
    tk::RunLoop::main().advance(0.2);
    player->stop();
    tk::RunLoop::main().advance(1);
    EXPECT_EQ(ends, 0);
    EXPECT_NEAR(player->currentTime(), 0.2, 1e-9);
    // Resumed, it plays the rest only.
    player->play();
    tk::RunLoop::main().advance(0.31);
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(events_.size(), 4u);
    EXPECT_EQ(events_[1]["action"], "stop");
    EXPECT_EQ(events_[3]["action"], "end");
}

TEST_F(RecordingPlayerTest, ALoopingPlayerNeverEnds) {
    auto player = tk::AudioPlayer::open((dir_ / "half.wav").string());
    int ends = 0;
    player->setFinishHandler([&](bool) { ++ends; });
    player->setNumberOfLoops(-1);
    player->play();
    tk::RunLoop::main().advance(5.2);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(ends, 0);
    EXPECT_NEAR(player->currentTime(), 0.2, 1e-6);
    EXPECT_EQ(events_.at(0)["looping"], true);
}

TEST_F(RecordingPlayerTest, ADroppedPlayerEndsNothing) {
    int ends = 0;
    {
        auto player = tk::AudioPlayer::open((dir_ / "half.wav").string());
        player->setFinishHandler([&](bool) { ++ends; });
        player->play();
    }
    tk::RunLoop::main().advance(1);
    EXPECT_EQ(ends, 0);
}

// An output that starts once and refuses every later start, as a device
// that went away under a playing file would.
class OneStartPlayer final : public tk::AudioPlayer {
  public:
    OneStartPlayer() : AudioPlayer("/sounds/once.wav", 2.0) {}
    int starts = 0;

  protected:
    bool startOutput(double) override { return ++starts == 1; }
    void stopOutput() override {}
};

TEST_F(RecordingPlayerTest, AFailedRestartEndsThePlayUnsuccessfully) {
    for (int loops : {0, -1}) {
        SCOPED_TRACE(loops);
        events_.clear();
        auto player = std::make_shared<OneStartPlayer>();
        player->setNumberOfLoops(loops);
        std::vector<bool> ends;
        player->setFinishHandler([&](bool ok) { ends.push_back(ok); });
        ASSERT_TRUE(player->play());
        tk::RunLoop::main().advance(0.5);
        player->setCurrentTime(1.5);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(ends, std::vector<bool>{false});
        ASSERT_EQ(events_.size(), 2u);
        EXPECT_EQ(events_[1]["action"], "stop");
        // A later stop() is not a second end.
        player->stop();
        EXPECT_EQ(ends.size(), 1u);
    }
}

TEST_F(RecordingPlayerTest, UnreadableFilesHaveNoPlayer) {
    auto caf = fixtures::caf(0.2);
    caf.resize(40);
    fixtures::write(dir_ / "cut.caf", caf);
    for (const char* name : {"missing.wav", "cut.caf", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(tk::AudioPlayer::open(*name ? (dir_ / name).string() : ""));
    }
}

// Real files through SDL_mixer on the dummy audio driver, which runs in real
// time: the natural end comes from the audio thread and must arrive on the
// main run loop.
TEST(MixerPlayer, RealFilesEndOnTheMainRunLoop) {
    tk::RunLoop::main().useVirtualClock(0);
    auto dir = fixtures::freshFolder("mixer");
    std::vector<std::filesystem::path> files{dir / "short.wav", dir / "short.caf",
                                             dir / "short.mp3"};
    fixtures::write(files[0], fixtures::wav(0.08));
    fixtures::write(files[1], fixtures::caf(0.08));
    fixtures::write(files[2], fixtures::mp3Frames(3));
    auto sounds = std::filesystem::path(ZIMBLE_SOURCE_DIR) / "resources" / "sounds";
    for (const char* name : {"pop3.caf", "home1.wav", "a.mp3"}) {
        if (std::filesystem::exists(sounds / name))
            files.push_back(sounds / name);
    }

    tk::AudioSystem::useMixerBackend();
    tk::AudioSystem::prime();
    ASSERT_TRUE(tk::AudioSystem::isOutputOpen()) << "SDL_AUDIODRIVER=dummy expected";
    std::vector<std::shared_ptr<tk::AudioPlayer>> players;
    std::vector<int> ends(files.size(), 0);
    std::thread::id mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    for (size_t i = 0; i < files.size(); ++i) {
        auto player = tk::AudioPlayer::open(files[i].string());
        ASSERT_TRUE(player) << files[i];
        player->setFinishHandler([&, i](bool ok) {
            ends[i] += ok ? 1 : 100;
            allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
        });
        player->setVolume(0.1f);
        ASSERT_TRUE(player->play()) << files[i];
        players.push_back(player);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto done = [&] { return std::all_of(ends.begin(), ends.end(), [](int e) { return e; }); };
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        tk::RunLoop::main().runDue();
        std::this_thread::yield();
    }
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(ends[i], 1) << files[i];
        EXPECT_FALSE(players[i]->isPlaying());
    }
    EXPECT_TRUE(allOnMain);
}

TEST(MixerPlayer, AStoppedPlayerReportsNoEnd) {
    tk::RunLoop::main().useVirtualClock(0);
    auto dir = fixtures::freshFolder("mixer-stop");
    fixtures::write(dir / "tick.wav", fixtures::wav(0.05));
    tk::AudioSystem::useMixerBackend();
    auto player = tk::AudioPlayer::open((dir / "tick.wav").string());
    auto other = tk::AudioPlayer::open((dir / "tick.wav").string());
    tk::AudioSystem::useRecordingBackend();
    int stoppedEnds = 0, otherEnds = 0;
    player->setFinishHandler([&](bool) { ++stoppedEnds; });
    other->setFinishHandler([&](bool) { ++otherEnds; });
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(other->play());
    player->stop();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!otherEnds && std::chrono::steady_clock::now() < deadline) {
        tk::RunLoop::main().runDue();
        std::this_thread::yield();
    }
    tk::RunLoop::main().runDue();
    EXPECT_EQ(otherEnds, 1);
    EXPECT_EQ(stoppedEnds, 0);
    // The channel is free again and the player can start over.
    EXPECT_TRUE(player->play());
    player->stop();
}

// Where the platform waits for a gesture (the browser), priming opens
// nothing until then; a sound played opens the output all the same.
TEST(MixerOutput, PrimingWaitsForTheFirstGestureButASoundDoesNot) {
    tk::RunLoop::main().useVirtualClock(0);
    auto dir = fixtures::freshFolder("mixer-gesture");
    fixtures::write(dir / "tick.wav", fixtures::wav(0.05));
    tk::AudioSystem::useMixerBackend();
    tk::AudioSystem::waitForGestureBeforePriming();
    auto player = tk::AudioPlayer::open((dir / "tick.wav").string());
    ASSERT_TRUE(player);
    tk::AudioSystem::prime();
    EXPECT_TRUE(player->prepareToPlay());
    EXPECT_FALSE(tk::AudioSystem::isOutputOpen());
    tk::AudioSystem::gestureSeen();
    EXPECT_TRUE(tk::AudioSystem::isOutputOpen()) << "SDL_AUDIODRIVER=dummy expected";

    tk::AudioSystem::shutdown();
    tk::AudioSystem::waitForGestureBeforePriming();
    EXPECT_TRUE(player->play());
    EXPECT_TRUE(tk::AudioSystem::isOutputOpen());
    player->stop();
}

}  // namespace

namespace {

// The threads of this process.
size_t threadCount() {
    auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return size_t(std::distance(begin(tasks), end(tasks)));
}

// Pumps the main run loop until `done`, for at most ten seconds of real
// time: the decode runs on a worker thread.
template <class F>
bool pumpUntil(F&& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        tk::RunLoop::main().runDue();
        std::this_thread::yield();
    }
    return done();
}

// A song decodes away from the main thread: play returns at once, and the
// channel starts when the decode lands. One stopped before that never starts.
TEST(MixerPlayer, LongFilesDecodeOffTheMainThread) {
    tk::RunLoop::main().useVirtualClock(0);
    auto dir = fixtures::freshFolder("mixer-long");
    fixtures::write(dir / "first.wav", fixtures::wav(8));
    fixtures::write(dir / "second.wav", fixtures::wav(8));
    tk::AudioSystem::useMixerBackend();
    tk::AudioSystem::prime();
    ASSERT_TRUE(tk::AudioSystem::isOutputOpen()) << "SDL_AUDIODRIVER=dummy expected";
    auto stopped = tk::AudioPlayer::open((dir / "first.wav").string());
    auto song = tk::AudioPlayer::open((dir / "second.wav").string());
    tk::AudioSystem::useRecordingBackend();
    int stoppedEnds = 0;
    stopped->setFinishHandler([&](bool) { ++stoppedEnds; });
    song->setNumberOfLoops(-1);

    ASSERT_TRUE(stopped->play());
    stopped->stop();
    ASSERT_TRUE(song->play());
    EXPECT_TRUE(song->isPlaying()) << "under way at once";
    EXPECT_EQ(Mix_Playing(-1), 0) << "not decoded in the call";
    // Decodes land in order, so the stopped one has landed when the song
    // is heard.
    EXPECT_TRUE(pumpUntil([] { return Mix_Playing(-1) > 0; }));
    tk::RunLoop::main().runDue();
    EXPECT_EQ(Mix_Playing(-1), 1) << "only the song";
    EXPECT_EQ(stoppedEnds, 0);
    EXPECT_FALSE(stopped->isPlaying());
    song->stop();
    EXPECT_EQ(Mix_Playing(-1), 0);
}

// A song opens on its header's word; damage further in is found by the
// decode, and ends the play as any failed output does.
TEST(MixerPlayer, ASongDamagedPastItsHeaderEndsItsPlayWhenDecoded) {
    tk::RunLoop::main().useVirtualClock(0);
    auto dir = fixtures::freshFolder("mixer-damaged");
    auto song = fixtures::mp3Frames(200);  // 5.2 s: decoded in the background
    song[30 + 417 * 150 + 2] = 0xF0;       // a bad bitrate, deep in the stream
    // A new name each run: a file's fault is logged once per process.
    static int run = 0;
    auto path = (dir / ("damaged-" + std::to_string(++run) + ".mp3")).string();
    fixtures::write(path, song);
    std::vector<std::string> logged;
    tk::setLogSink([&](const std::string& line) { logged.push_back(line); });
    tk::AudioSystem::useMixerBackend();
    tk::AudioSystem::prime();
    ASSERT_TRUE(tk::AudioSystem::isOutputOpen()) << "SDL_AUDIODRIVER=dummy expected";
    auto player = tk::AudioPlayer::open(path);
    tk::AudioSystem::useRecordingBackend();
    ASSERT_TRUE(player) << "opened from its header";
    std::vector<bool> ends;
    player->setFinishHandler([&](bool ok) { ends.push_back(ok); });
    player->setNumberOfLoops(-1);
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(pumpUntil([&] { return !ends.empty(); }));
    tk::setLogSink(nullptr);
    EXPECT_EQ(ends, std::vector<bool>{false});
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(logged, std::vector<std::string>{"The sound file " + path + " cannot be decoded"});
}

// The app ends while a song decodes: the decoder gives the file up, its
// thread is joined and the play ends as on a lost output; a later sound,
// that song's own player too, opens it all again.
TEST(MixerOutput, AnEndingAppStopsTheDecoderAndJoinsIt) {
    tk::RunLoop::main().useVirtualClock(0);
    auto dir = fixtures::freshFolder("mixer-shutdown");
    // 313 s, whose decode takes far longer than the step from play to the end.
    fixtures::write(dir / "long.mp3", fixtures::mp3Frames(12000));
    tk::AudioSystem::useMixerBackend();
    tk::AudioSystem::prime();
    ASSERT_TRUE(tk::AudioSystem::isOutputOpen()) << "SDL_AUDIODRIVER=dummy expected";
    auto song = tk::AudioPlayer::open((dir / "long.mp3").string());
    ASSERT_TRUE(song);
    std::vector<bool> ends;
    song->setFinishHandler([&](bool ok) { ends.push_back(ok); });
    ASSERT_TRUE(song->play());

    EXPECT_TRUE(tk::mixer::shutdown()) << "joined";
    EXPECT_FALSE(tk::AudioSystem::isOutputOpen());
    // Another sound opens the output again before the given-up decode
    // (posted before the worker was joined) lands: that is still no fault
    // of the file's.
    auto other = tk::AudioPlayer::open((dir / "long.mp3").string());
    ASSERT_TRUE(other->play());
    tk::RunLoop::main().runDue();
    EXPECT_EQ(ends, std::vector<bool>{false}) << "the play ended, heard or not";
    EXPECT_FALSE(song->isPlaying());
    EXPECT_TRUE(pumpUntil([] { return Mix_Playing(-1) > 0; })) << "decoded on a new worker";
    other->stop();

    ASSERT_TRUE(song->play()) << "free to decode again";
    EXPECT_TRUE(pumpUntil([] { return Mix_Playing(-1) > 0; }));
    song->stop();

    // Songs let go after the end are freed in place, not on a thread
    // started for it.
    EXPECT_TRUE(tk::mixer::shutdown());
    auto threads = threadCount();
    song.reset();
    other.reset();
    EXPECT_EQ(threadCount(), threads);
}

// A decoder that does not stop in time is left behind; a song played while
// it gives up ends unheard, and once it has gone a song decodes on a new one.
TEST(MixerOutput, SongsDecodeAgainOnceADecoderLeftBehindHasGone) {
    tk::RunLoop::main().useVirtualClock(0);
    auto dir = fixtures::freshFolder("mixer-left-behind");
    fixtures::write(dir / "short.wav", fixtures::wav(6));
    fixtures::write(dir / "long.mp3", fixtures::mp3Frames(12000));  // 313 s
    tk::AudioSystem::useMixerBackend();
    tk::AudioSystem::prime();
    ASSERT_TRUE(tk::AudioSystem::isOutputOpen()) << "SDL_AUDIODRIVER=dummy expected";
    auto first = tk::AudioPlayer::open((dir / "short.wav").string());
    auto song = tk::AudioPlayer::open((dir / "long.mp3").string());
    ASSERT_TRUE(first->play());
    ASSERT_TRUE(song->play());
    // The song's decode is taken up as soon as the first one's lands.
    EXPECT_TRUE(pumpUntil([] { return Mix_Playing(-1) > 0; }));
    // No wait at all: the decode in hand has rarely given up yet (about one
    // run in fifteen it has, and is joined; what follows holds then too).
    tk::mixer::shutdown(std::chrono::milliseconds(0));

    EXPECT_TRUE(pumpUntil([&] {
        if (!song->isPlaying()) {
            EXPECT_TRUE(song->play());
        }
        return tk::AudioSystem::isOutputOpen() && Mix_Playing(-1) > 0;
    })) << "decoded on a new worker";
    song->stop();
}

}  // namespace

namespace {

// A headset pulled mid-game: the sounds end, the game goes on silently, and
// the next sound after a device returns opens it again.
TEST(MixerOutput, ALostDeviceEndsItsSoundsAndAReturningOneIsOpenedByTheNextSound) {
    auto dir = fixtures::freshFolder("mixer-hotplug");
    fixtures::write(dir / "hum.wav", fixtures::wav(2));
    tk::AudioSystem::useMixerBackend();
    tk::AudioSystem::prime();
    ASSERT_TRUE(tk::AudioSystem::isOutputOpen()) << "SDL_AUDIODRIVER=dummy expected";
    auto player = tk::AudioPlayer::open((dir / "hum.wav").string());
    ASSERT_TRUE(player);
    int ends = 0;
    player->setFinishHandler([&](bool) { ++ends; });
    player->setNumberOfLoops(-1);
    ASSERT_TRUE(player->play());

    tk::AudioSystem::outputDeviceRemoved();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ends && std::chrono::steady_clock::now() < deadline) {
        tk::RunLoop::main().runDue();
        std::this_thread::yield();
    }
    EXPECT_FALSE(tk::AudioSystem::isOutputOpen());
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player->play()) << "no device: silence, not a stall or a crash";

    tk::AudioSystem::outputDeviceAdded();
    EXPECT_TRUE(player->play());
    EXPECT_TRUE(tk::AudioSystem::isOutputOpen());
    player->stop();
}

}  // namespace

namespace {

// A headset pulled while the decoder works for the mixer (frees a song let
// go of, decodes the next): the output closes only once the decoder has let
// go of the mixer, the decode in hand gives up, and its play ends.
TEST(MixerOutput, ALostDeviceClosesTheOutputOnlyOnceTheDecoderHasLetGoOfIt) {
    auto dir = fixtures::freshFolder("mixer-lost-while-decoding");
    fixtures::write(dir / "first.wav", fixtures::wav(60));
    fixtures::write(dir / "second.wav", fixtures::wav(60));
    tk::AudioSystem::useMixerBackend();
    tk::AudioSystem::prime();
    ASSERT_TRUE(tk::AudioSystem::isOutputOpen()) << "SDL_AUDIODRIVER=dummy expected";
    auto first = tk::AudioPlayer::open((dir / "first.wav").string());
    auto second = tk::AudioPlayer::open((dir / "second.wav").string());
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->play());
    ASSERT_TRUE(pumpUntil([] { return Mix_Playing(-1) > 0; }));
    int ends = 0;
    second->setFinishHandler([&](bool) { ++ends; });
    first.reset();
    ASSERT_TRUE(second->play());

    tk::AudioSystem::outputDeviceRemoved();
    EXPECT_FALSE(tk::AudioSystem::isOutputOpen());
    EXPECT_TRUE(pumpUntil([&] { return ends == 1; })) << "the play ends with the output";

    tk::AudioSystem::outputDeviceAdded();
    EXPECT_TRUE(second->play()) << "decoded again for the new output";
    EXPECT_TRUE(pumpUntil([] { return Mix_Playing(-1) > 0; }));
}

}  // namespace
