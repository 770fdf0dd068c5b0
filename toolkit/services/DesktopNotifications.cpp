#include "toolkit/services/DesktopNotifications.h"

#include <libnotify/notify.h>

#include <mutex>
#include <thread>

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/SharedLibrary.h"
#include "toolkit/services/UserNotificationCenter.h"

namespace tk {

namespace {

// libnotify's functions, from the library opened at the first notification:
// most runs show none, and libnotify brings GIO and the pixbuf loaders.
struct Notify {
    decltype(&notify_is_initted) is_initted = nullptr;
    decltype(&notify_init) init = nullptr;
    decltype(&notify_notification_new) notification_new = nullptr;
    decltype(&notify_notification_show) notification_show = nullptr;
    decltype(&g_object_unref) object_unref = nullptr;
    decltype(&g_error_free) error_free = nullptr;
    bool ready = false;
    std::string error;  // why it is not ready
};

const Notify& notify() {
    static const Notify loaded = [] {
        static SharedLibrary library({"libnotify.so.4"});
        Notify n;
        // GLib's functions come with libnotify, which needs them.
        n.ready = library.bind(n.is_initted, "notify_is_initted") &&
                  library.bind(n.init, "notify_init") &&
                  library.bind(n.notification_new, "notify_notification_new") &&
                  library.bind(n.notification_show, "notify_notification_show") &&
                  library.bind(n.object_unref, "g_object_unref") &&
                  library.bind(n.error_free, "g_error_free");
        n.error = library.error();
        return n;
    }();
    return loaded;
}

void show(std::string appName, std::string title, std::string body, std::string icon) {
    // The service is reached over the session bus, which may be slow or
    // absent: never on the main thread.
    std::thread([=] {
        static std::mutex lock;
        std::lock_guard<std::mutex> guard(lock);
        const Notify& n = notify();
        if (!n.ready) {
            log("Desktop notifications are not available (" + n.error + ")");
            return;
        }
        if (!n.is_initted() && !n.init(appName.c_str())) {
            log("Desktop notifications are not available");
            return;
        }
        NotifyNotification* notification =
            n.notification_new(title.c_str(), body.c_str(), icon.empty() ? nullptr : icon.c_str());
        GError* error = nullptr;
        if (!n.notification_show(notification, &error)) {
            log("Desktop notification not shown (" +
                std::string(error ? error->message : "no service") + ")");
            if (error)
                n.error_free(error);
        }
        n.object_unref(notification);
    }).detach();
}

}  // namespace

UserNotificationCenter::Presenter DesktopNotifications::presenter() {
    return [](const NotificationRequest& request) {
        std::string icon;
        for (const auto& a : request.content.attachments)
            icon = a.path;
        show(Bundle::main().infoValue("CFBundleDisplayName").value_or("Zimble"),
             request.content.title, request.content.body, icon);
    };
}

}  // namespace tk
