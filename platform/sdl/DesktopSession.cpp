/*
 * Turns notification requests into jobs for one worker: the presenter posts desktop notifications,
 * and the scheduler posts the pending trigger times to the reminder timers. Both closures hold the
 * session's address, so they must be taken out of the notification center before the session ends.
 * The short reminder run uses the same pieces without a window.
 */
#include "platform/sdl/DesktopSession.h"

#include <unistd.h>

#include <filesystem>

#include "platform/sdl/DesktopNotifications.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/UserDefaults.h"

namespace tk::platform {

namespace {

// Long enough for a notification service that answers at all.
constexpr double kFinishTimeout = 5;

}  // namespace

DesktopSession::DesktopSession(std::string program)
    : timers_(std::move(program)), sensor_(worker_) {}

DesktopSession::~DesktopSession() {
    // Finished here, before any member is destroyed, because posted jobs use timers_.
    worker_.finish(kFinishTimeout);
}

UserNotificationCenter::Presenter DesktopSession::notificationPresenter() {
    return [this](const NotificationRequest& request) {
        std::string app = Bundle::main().infoValue("CFBundleDisplayName").value_or("Zimble");
        std::string icon;
        // The last attachment's path wins; with no attachments the icon stays empty.
        for (const auto& a : request.content.attachments)
            icon = a.path;
        worker_.post([app, icon, title = request.content.title, body = request.content.body] {
            showDesktopNotification(app, title, body, icon);
        });
    };
}

UserNotificationCenter::Scheduler DesktopSession::notificationScheduler() {
    return [this](const std::vector<NotificationRequest>& pending) {
        std::vector<double> times;
        for (const auto& r : pending)
            times.push_back(r.nextTriggerDate);
        // Made absolute against this process's working directory, as a timer's run may start in
        // another; a failure leaves it empty.
        std::error_code ec;
        std::string data = std::filesystem::absolute(UserDefaults::dataDirectory(), ec).string();
        worker_.post([this, data, times] { timers_.sync(data, times); });
    };
}

std::string DesktopSession::ownProgram() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "" : path.string();
}

int deliverDueReminders(const Options& options) {
    if (!options.dataDir.empty())
        UserDefaults::setDataDirectory(options.dataDir);
    if (!options.assets.empty())
        Bundle::main().setResourcePath(options.assets);
    DesktopSession session(DesktopSession::ownProgram());
    auto& center = UserNotificationCenter::current();
    center.setPresenter(session.notificationPresenter());
    center.setScheduler(session.notificationScheduler());
    center.deliverDueRequests();
    // Both closures go while the session still exists; its destructor then waits for posted
    // notifications.
    center.setPresenter(nullptr);
    center.setScheduler(nullptr);
    return 0;
}

}  // namespace tk::platform
