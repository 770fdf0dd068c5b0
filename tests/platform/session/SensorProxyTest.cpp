/*
 * Runs the confetti game against a mocked iio-sensor-proxy and checks the way from a turn of the
 * device to a burst on screen. The accelerometer's listening handler passes start and stop to the
 * desktop session, which claims or releases the sensor over D-Bus. Claims and readings arrive
 * asynchronously, so the tests poll or wait for the worker before they look. The tests need a
 * private session bus.
 */
#include "platform/sdl/SensorProxy.h"

#include <gtest/gtest.h>

#include "games/GamesFixture.h"
#include "games/RattleGameViewController.h"
#include "platform/sdl/DesktopSession.h"
#include "platform/session/SessionBus.h"
#include "toolkit/media/Accelerometer.h"

namespace {

constexpr const char* kProxy = "net.hadess.SensorProxy";
constexpr const char* kPath = "/net/hadess/SensorProxy";

// The Confetti game with the desktop session's sensor, and iio-sensor-proxy
// played by python-dbusmock on the test's bus, given out as the system bus.
class SensorProxyTest : public GamesTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::getenv("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
        // Has to be set before anything connects to the system bus, or the session would talk to
        // the machine's real sensor service.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS"), 1);
        GamesTest::SetUp();
        tk::Accelerometer::shared().setListeningHandler(
            [this](bool listening) { desktop.listenToSensor(listening); });
    }
    void TearDown() override {
        // The handler uses the desktop member, so it is removed while that still exists.
        tk::Accelerometer::shared().setListeningHandler(nullptr);
        GamesTest::TearDown();
    }

    static std::vector<std::string> owners() {
        std::vector<std::string> out;
        GVariant* reply =
            session::call(kProxy, kPath, "org.freedesktop.DBus.Mock", "GetInternalProperty",
                          g_variant_new("(s)", "AccelerometerOwners"));
        // The failed call has already been recorded as a test failure.
        if (!reply)
            return out;
        GVariant* value = g_variant_get_child_value(reply, 0);  // as
        // Only the array is ours to free; the strings belong to value, so they are copied before
        // it is released.
        const char** names = g_variant_get_strv(value, nullptr);
        for (const char** n = names; n && *n; ++n)
            out.push_back(*n);
        g_free(names);
        g_variant_unref(value);
        g_variant_unref(reply);
        return out;
    }
    static void turnTo(const char* orientation) {
        if (GVariant* r =
                session::call(kProxy, kPath, "org.freedesktop.DBus.Mock", "SetInternalProperty",
                              g_variant_new("(ssv)", kProxy, "AccelerometerOrientation",
                                            g_variant_new_string(orientation))))
            g_variant_unref(r);
    }

    TempDirectory temp;
    tk::platform::DesktopSession desktop{"/usr/bin/zimble"};
};

TEST_F(SensorProxyTest, ATurnOfTheDeviceBurstsConfettiAndLeavingLetsTheSensorGo) {
    session::Mock proxy(temp.path(), "iio-sensors-proxy", kProxy, R"({"has_accelerometer": true})");
    auto game = show<RattleGameViewController>();
    ASSERT_TRUE(session::waitUntil([] { return owners().size() == 1; }, [] {}));
    desktop.worker().wait();  // the claim has read the orientation
    // Drops what opening the game recorded, so the counts below belong to the turn alone.
    events.clear();

    turnTo("normal");  // the first reading after "undefined" is no turn
    turnTo("left-up");
    // Frames have to run between looks, or the game would never get to act on the reading.
    ASSERT_TRUE(session::waitUntil([&] { return !game->particles().empty(); }, [] { frame(); }));
    frame();
    advance(0.1);
    size_t n = game->particles().size();
    // A burst makes 8 to 15 particles, so a second one would bring at least 16.
    EXPECT_GE(n, 8u);
    EXPECT_LE(n, 15u) << "one burst";
    EXPECT_EQ(eventsOfType("haptic").size(), 1u);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"swish.wav"});

    leave();
    EXPECT_TRUE(session::waitUntil([] { return owners().empty(); }, [] {}))
        << "the claim ends with the game";
}

TEST_F(SensorProxyTest, WithoutASensorTheGameKeepsTheKey) {
    // Without parameters the mock reports no accelerometer.
    session::Mock proxy(temp.path(), "iio-sensors-proxy", kProxy);
    auto game = show<RattleGameViewController>();
    desktop.worker().wait();
    EXPECT_TRUE(owners().empty()) << "nothing to claim";
    // Delivers a shake directly, without the sensor, and the game still has to respond.
    tk::Accelerometer::shared().deliverShake(tk::platform::kShakeG);
    advance(0.1);
    EXPECT_FALSE(game->particles().empty());
    leave();
}

}  // namespace
