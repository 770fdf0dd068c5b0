/*
 * Checks that vibration and impact feedback surface as events, and that accelerometer readings
 * reach their handler on the run loop's clock. The haptic calls run under a temporary event sink
 * that keeps type and fields in order. The accelerometer is driven by hand, with readings
 * delivered between advances of a virtual clock.
 */
#include <gtest/gtest.h>

#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/Accelerometer.h"
#include "toolkit/media/AudioSystem.h"
#include "toolkit/media/ImpactFeedbackGenerator.h"
#include "toolkit/media/Vibration.h"

namespace {

std::vector<std::pair<std::string, nlohmann::json>> recordEvents(const std::function<void()>& fn) {
    std::vector<std::pair<std::string, nlohmann::json>> events;
    int id = tk::addEventSink(
        [&](const std::string& type, const nlohmann::json& f) { events.emplace_back(type, f); });
    fn();
    // The sink refers to the local list, so it must go before the function returns.
    tk::removeEventSink(id);
    return events;
}

TEST(Haptics, VibrationAndImpactsAreReported) {
    using S = tk::ImpactFeedbackStyle;
    auto events = recordEvents([] {
        tk::vibrate();
        for (S style : {S::Light, S::Medium, S::Heavy, S::Soft, S::Rigid}) {
            tk::ImpactFeedbackGenerator generator(style);
            generator.prepare();
            generator.impactOccurred();
        }
    });
    // One vibrate and five impacts: prepare() reports nothing itself.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].first, "vibrate");
    const char* names[] = {"light", "medium", "heavy", "soft", "rigid"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(events[size_t(i) + 1].first, "haptic");
        EXPECT_EQ(events[size_t(i) + 1].second, (nlohmann::json{{"style", names[i]}}));
    }
}

TEST(Accelerometer, HandsTheLatestReadingAtEachInterval) {
    auto& loop = tk::RunLoop::main();
    loop.useVirtualClock(0);
    auto& accelerometer = tk::Accelerometer::shared();
    std::vector<std::array<double, 3>> readings;
    accelerometer.startUpdates(0.1, [&](double x, double y, double z) {
        readings.push_back({x, y, z});
    });
    // Ticks fall at 0.1, 0.2 and 0.3 s; stopping at 0.15, 0.25 and 0.35 keeps each delivery clear
    // of them. The first tick precedes any delivery and hands over {0, 0, -1}.
    loop.advance(0.15);
    accelerometer.deliverReading(3, 0, 0);
    loop.advance(0.1);
    accelerometer.deliverReading(0.1, 0.2, -0.9);
    accelerometer.deliverReading(0, 0, -1);  // only the latest counts
    loop.advance(0.1);
    accelerometer.stopUpdates();
    loop.advance(1);
    using R = std::array<double, 3>;
    EXPECT_EQ(readings, (std::vector<R>{R{0, 0, -1}, R{3, 0, 0}, R{0, 0, -1}}));

    accelerometer.setAvailable(false);
    accelerometer.startUpdates(0.1, [&](double, double, double) { FAIL(); });
    loop.advance(0.5);
    EXPECT_FALSE(accelerometer.isActive());
}

}  // namespace
