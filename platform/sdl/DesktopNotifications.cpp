#include "platform/sdl/DesktopNotifications.h"

#include <libnotify/notify.h>

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/SharedLibrary.h"

namespace tk::platform {

namespace {

// The launcher entry's name: the desktop shows the notification as the app's
// and lets the user turn the app's notifications off.
constexpr const char* kDesktopEntry = "example.quibbo.zimble";

// libnotify's functions, from the library opened at the first notification:
// most runs show none, and libnotify brings the pixbuf library and loaders.
struct Notify {
    decltype(&notify_is_initted) is_initted = nullptr;
    decltype(&notify_init) init = nullptr;
    decltype(&notify_notification_new) notification_new = nullptr;
    decltype(&notify_notification_show) notification_show = nullptr;
    decltype(&notify_notification_set_hint) set_hint = nullptr;
    bool ready = false;
    std::string error;  // why it is not ready
};

const Notify& notify() {
    static const Notify loaded = [] {
        static SharedLibrary library({"libnotify.so.4"});
        Notify n;
        n.ready = library.bind(n.is_initted, "notify_is_initted") &&
                  library.bind(n.init, "notify_init") &&
                  library.bind(n.notification_new, "notify_notification_new") &&
                  library.bind(n.notification_show, "notify_notification_show") &&
                  library.bind(n.set_hint, "notify_notification_set_hint");
        n.error = library.error();
        return n;
    }();
    return loaded;
}

}  // namespace

bool showDesktopNotification(const std::string& appName, const std::string& title,
                             const std::string& body, const std::string& icon) {
    const Notify& n = notify();
    if (!n.ready) {
        log("Desktop notifications are not available (" + n.error + ")");
        return false;
    }
    if (!n.is_initted() && !n.init(appName.c_str())) {
        log("Desktop notifications are not available");
        return false;
    }
    NotifyNotification* notification =
        n.notification_new(title.c_str(), body.c_str(), icon.empty() ? nullptr : icon.c_str());
    n.set_hint(notification, "desktop-entry", g_variant_new_string(kDesktopEntry));
    GError* error = nullptr;
    bool shown = n.notification_show(notification, &error);
    if (!shown) {
        log("Desktop notification not shown (" +
            std::string(error ? error->message : "no service") + ")");
        if (error)
            g_error_free(error);
    }
    g_object_unref(notification);
    return shown;
}

}  // namespace tk::platform
