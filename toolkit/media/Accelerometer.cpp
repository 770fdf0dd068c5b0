#include "toolkit/media/Accelerometer.h"

#include <algorithm>

#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"

namespace tk {

namespace {

// A shake stays the latest reading this long: one update interval of the
// games that watch for it.
constexpr double kShakeHold = 0.1;

}  // namespace

Accelerometer& Accelerometer::shared() {
    static Accelerometer accelerometer;
    [[maybe_unused]] static bool resets = addResetForTesting([] {
        accelerometer.stopUpdates();
        accelerometer = Accelerometer();
    });
    return accelerometer;
}

void Accelerometer::startUpdates(double interval, Handler handler) {
    bool wasListening = isActive();
    halt();
    if (available_ && handler) {
        handler_ = std::move(handler);
        // The timer holds no reference: the accelerometer lives for the process.
        timer_ = RunLoop::main().scheduleTimer(std::max(interval, 0.01), true, [this](Timer&) {
            auto handler = handler_;  // the handler may stop or restart updates
            handler(x_, y_, z_);
        });
    }
    if (wasListening != isActive() && listening_)
        listening_(isActive());
}

void Accelerometer::stopUpdates() {
    bool wasListening = isActive();
    halt();
    if (wasListening && listening_)
        listening_(false);
}

void Accelerometer::halt() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    handler_ = nullptr;
}

void Accelerometer::setAvailable(bool available) {
    available_ = available;
    if (!available)
        stopUpdates();
}

void Accelerometer::deliverShake(double g) {
    deliverReading(g, 0, 0);
    RunLoop::main().scheduleTimer(kShakeHold, false,
                                  [](Timer&) { Accelerometer::shared().deliverReading(0, 0, -1); });
}

void Accelerometer::deliverReading(double x, double y, double z) {
    x_ = x;
    y_ = y;
    z_ = z;
}

}  // namespace tk
