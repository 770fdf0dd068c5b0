#pragma once

#include <gio/gio.h>

#include <string>

namespace tk::platform {

class SessionWorker;

// How hard a shake is felt, from the S key or a turn of the device.
constexpr double kShakeG = 3;

// The motion sensor of a 2-in-1 or tablet, through iio-sensor-proxy on the
// system bus (net.hadess.SensorProxy), claimed only while the games listen.
// The proxy tells orientations (normal, bottom-up, left-up, right-up), not
// accelerations: each turn from one to another is felt as a shake. The
// proxy's signals count only from its own bus name. Without a proxy or a
// sensor nothing changes.
class SensorProxy {
  public:
    explicit SensorProxy(SessionWorker& worker);
    // From the main thread; the claim and the release go through the worker.
    void listen(bool listening);

  private:
    // On the worker.
    void claim();
    void release();
    void orientationIs(const std::string& orientation);
    static void propertiesChanged(GDBusConnection*, const char*, const char*, const char*,
                                  const char*, GVariant* parameters, gpointer self);

    SessionWorker& worker_;
    GDBusConnection* bus_ = nullptr;
    unsigned subscription_ = 0;
    std::string orientation_;
};

}  // namespace tk::platform
