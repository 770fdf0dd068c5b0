/*
 * Installs a Platform with its pieces filled in, uses each toolkit seam once and checks that the
 * matching piece answered. The handlers append to one list, so the order of the calls below has to
 * match the expected list. The seams are process-wide, and a second, nearly empty Platform then
 * has to displace the first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Startup.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/OnDemandResources.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/Accelerometer.h"
#include "toolkit/media/AudioSystem.h"

using namespace tk;

namespace {

// Starts nothing and reports itself idle at once; the test only cares that it gets created.
class NoTransport : public HTTPTransport {
  public:
    void start(const URLRequest&, std::shared_ptr<TransferControl>, Deliver) override {}
    void wake() override {}
    bool waitUntilIdle(double) override { return true; }
};

}  // namespace

// Every piece a platform gives reaches the seam the toolkit reads it from,
// and a platform that gives none leaves the toolkit's own defaults.
TEST(Startup, EachPieceOfThePlatformReachesItsSeam) {
    std::vector<std::string> calls;
    Platform pieces;
    // A virtual clock stands still, so the wall time can be compared exactly with 1000.
    pieces.clock = Platform::Clock::Virtual;
    pieces.wallTimeAtZero = 1000;
    pieces.seed = 7;
    pieces.audio = Platform::Audio::Recording;
    auto services = std::make_shared<SystemServices>();
    pieces.systemServices = services;
    // Returning no decoder is enough, as only the call is recorded.
    pieces.songDecoder = [&](const std::string&, int, mixer::SongDecoder::Done) {
        calls.push_back("song decoder");
        return std::unique_ptr<mixer::SongDecoder>();
    };
    // Maps a file to its pack: a request for /late/song.mp3 has to reach fetchOnDemand as "song".
    pieces.onDemandFiles = {{"/late/song.mp3", "song"}};
    pieces.fetchOnDemand = [&](const std::string& pack, OnDemandResources::Done) {
        calls.push_back("fetch " + pack);
    };
    pieces.httpTransport = [&](size_t) {
        calls.push_back("transport");
        return std::make_unique<NoTransport>();
    };
    pieces.nativePageHost = [&](NativePageHost::Events) {
        calls.push_back("page host");
        return std::unique_ptr<NativePageHost>();
    };
    pieces.accelerometerListening = [&](bool on) {
        calls.push_back(on ? "sensor on" : "sensor off");
    };
    pieces.logSink = [&](const std::string& line) { calls.push_back("log: " + line); };
    pieces.logToStandardError = false;
    platform::installPlatform(pieces);

    EXPECT_EQ(RunLoop::main().wallTime(), 1000);
    // Has to be the first draw after the install; an earlier one would move the sequence on from
    // seed 7.
    EXPECT_EQ(random32(), makeSeededRandom(7)->next());
    EXPECT_EQ(AudioSystem::backend(), AudioSystem::Backend::Recording);
    // Compares addresses: the very object given is shared, not a copy.
    EXPECT_EQ(&SystemServices::shared(), services.get());
    mixer::SongDecoder::start("song.mp3", 44100, nullptr);
    OnDemandResources::request("/late/song.mp3");
    HTTPTransport::make(1024);
    NativePageHost::make({});
    Accelerometer::shared().startUpdates(0.1, [](double, double, double) {});
    Accelerometer::shared().stopUpdates();
    log("a line");
    EXPECT_EQ(calls,
              (std::vector<std::string>{"song decoder", "fetch song", "transport", "page host",
                                        "sensor on", "sensor off", "log: a line"}));

    // The handlers above hold a reference to the local list, so they must not stay installed after
    // this test.
    Platform none;
    none.clock = Platform::Clock::Virtual;
    platform::installPlatform(none);
    EXPECT_FALSE(mixer::SongDecoder::isInstalled());
    EXPECT_FALSE(OnDemandResources::isOnDemand("/late/song.mp3"));
    EXPECT_NE(HTTPTransport::make(1024), nullptr);
    EXPECT_EQ(NativePageHost::make({}), nullptr);
    // Still seven entries, so the second round reached none of the old handlers.
    EXPECT_EQ(calls.size(), 7u);
}
