/*
 * Turns changes of the device's orientation, reported by the sensor proxy on the system bus, into
 * shakes for the app. listen() posts claim() or release() to the session worker; claim()
 * subscribes to property changes, claims the accelerometer and reads the starting orientation.
 * From then on propertiesChanged() hands each new orientation to orientationIs(), which posts a
 * shake to the main run loop if it is a turn. A non-zero subscription_ marks listening, so
 * repeating either request does nothing.
 */
#include "platform/sdl/SensorProxy.h"

#include "platform/sdl/SessionWorker.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/media/Accelerometer.h"

namespace tk::platform {

namespace {

constexpr const char* kProxy = "net.hadess.SensorProxy";
constexpr const char* kPath = "/net/hadess/SensorProxy";
constexpr int kCallTimeoutMs = 5000;

GVariant* call(GDBusConnection* bus, const char* interface, const char* method,
               GVariant* parameters) {
    return g_dbus_connection_call_sync(bus, kProxy, kPath, interface, method, parameters, nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
}

// A property of the proxy, or nothing.
GVariant* property(GDBusConnection* bus, const char* name) {
    GVariant* reply =
        call(bus, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kProxy, name));
    if (!reply)
        return nullptr;
    GVariant* value = nullptr;
    // The value carries its own reference, so it outlives the reply and the caller must unref it.
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

bool isTurn(const std::string& from, const std::string& to) {
    return !from.empty() && from != "undefined" && to != "undefined" && from != to;
}

}  // namespace

SensorProxy::SensorProxy(SessionWorker& worker) : worker_(worker) {}

void SensorProxy::listen(bool listening) {
    // The task holds a bare `this`, so the object must outlive what it has posted.
    worker_.post([this, listening] { listening ? claim() : release(); });
}

void SensorProxy::claim() {
    if (subscription_)
        return;
    bus_ = SessionWorker::bus(G_BUS_TYPE_SYSTEM);
    if (!bus_)
        return;
    GVariant* has = property(bus_, "HasAccelerometer");
    bool present =
        has && g_variant_is_of_type(has, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(has);
    if (has)
        g_variant_unref(has);
    if (!present)
        return;
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, kProxy, "org.freedesktop.DBus.Properties", "PropertiesChanged", kPath, kProxy,
        G_DBUS_SIGNAL_FLAGS_NONE, propertiesChanged, this, nullptr);
    GVariant* claimed = call(bus_, kProxy, "ClaimAccelerometer", nullptr);
    if (!claimed) {
        log("Motion sensor: the sensor proxy did not give its accelerometer");
        // Clears subscription_ as well; otherwise a later claim() would return at once.
        release();
        return;
    }
    g_variant_unref(claimed);
    // Forgets the orientation from an earlier claim, so a turn made while not listening does not
    // count as a shake.
    orientation_.clear();
    if (GVariant* now = property(bus_, "AccelerometerOrientation")) {
        if (g_variant_is_of_type(now, G_VARIANT_TYPE_STRING))
            orientation_ = g_variant_get_string(now, nullptr);
        g_variant_unref(now);
    }
}

void SensorProxy::release() {
    if (!subscription_)
        return;
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    subscription_ = 0;
    if (GVariant* reply = call(bus_, kProxy, "ReleaseAccelerometer", nullptr))
        g_variant_unref(reply);
}

void SensorProxy::orientationIs(const std::string& orientation) {
    if (isTurn(orientation_, orientation))
        RunLoop::main().post([] { Accelerometer::shared().deliverShake(kShakeG); });
    // Stored even when undefined, so going from normal through undefined to left-up gives no
    // shake.
    orientation_ = orientation;
}

void SensorProxy::propertiesChanged(GDBusConnection*, const char*, const char*, const char*,
                                    const char*, GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)")))
        return;
    const char* interface = nullptr;
    GVariant* changed = nullptr;
    // `interface` points into `parameters`, while `changed` is a reference of its own, released
    // below. `orientation` points into `changed`, so it is used before that release.
    g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, nullptr);
    const char* orientation = nullptr;
    if (std::string(interface) == kProxy &&
        g_variant_lookup(changed, "AccelerometerOrientation", "&s", &orientation))
        static_cast<SensorProxy*>(self)->orientationIs(orientation);
    g_variant_unref(changed);
}

}  // namespace tk::platform
