#pragma once

#include <functional>
#include <memory>

namespace tk {

class Timer;

// Accelerometer readings in g. The platform delivers readings as they come;
// while updates run, the handler gets the latest one at every update
// interval on the main run loop. A still device lying face up reads
// (0, 0, -1), which is also the reading before any was delivered. Main
// thread only: a platform whose sensor reads elsewhere posts its readings.
class Accelerometer {
  public:
    using Handler = std::function<void(double x, double y, double z)>;

    static Accelerometer& shared();

    bool isAvailable() const { return available_; }
    bool isActive() const { return timer_ != nullptr; }
    // Replaces a running update; does nothing when there is no sensor.
    void startUpdates(double interval, Handler handler);
    void stopUpdates();

    // --- the platform's side ---
    void setAvailable(bool available);
    // Told when updates start (true) and stop (false), so that a platform
    // reads its sensor only while someone listens.
    void setListeningHandler(std::function<void(bool listening)> handler) {
        listening_ = std::move(handler);
    }
    // A spike is seen only if it is still the latest reading at the next
    // interval, so a platform holds it for one interval before going still.
    void deliverReading(double x, double y, double z);
    // A shake of `g` along x, as a key or a script gives it: held for a
    // tenth of a second (an update interval), then still again.
    void deliverShake(double g);

  private:
    Accelerometer() = default;
    void halt();
    bool available_ = true;
    double x_ = 0, y_ = 0, z_ = -1;
    Handler handler_;
    std::function<void(bool)> listening_;
    std::shared_ptr<Timer> timer_;
};

}  // namespace tk
