#include "toolkit/services/DesktopNotifications.h"

#include <libnotify/notify.h>

#include <mutex>
#include <thread>

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/services/UserNotificationCenter.h"

namespace tk {

namespace {

void show(std::string appName, std::string title, std::string body, std::string icon) {
    // The service is reached over the session bus, which may be slow or
    // absent: never on the main thread.
    std::thread([=] {
        static std::mutex lock;
        std::lock_guard<std::mutex> guard(lock);
        if (!notify_is_initted() && !notify_init(appName.c_str())) {
            log("Desktop notifications are not available");
            return;
        }
        NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(),
                                                        icon.empty() ? nullptr : icon.c_str());
        GError* error = nullptr;
        if (!notify_notification_show(n, &error)) {
            log("Desktop notification not shown (" +
                std::string(error ? error->message : "no service") + ")");
            if (error)
                g_error_free(error);
        }
        g_object_unref(G_OBJECT(n));
    }).detach();
}

}  // namespace

void DesktopNotifications::install() {
    UserNotificationCenter::current().setPresenter([](const NotificationRequest& request) {
        std::string icon;
        for (const auto& a : request.content.attachments)
            icon = a.path;
        show(Bundle::main().infoValue("CFBundleDisplayName").value_or("Zimble"),
             request.content.title, request.content.body, icon);
    });
}

}  // namespace tk
