/*
 * Counts launches in the user defaults and, on the second one, leads from the permission request
 * to a repeating local reminder. The permission answer arrives later in a callback, which goes
 * through the shared instance. The counter is saved before the request, so the question is not
 * repeated on later launches, whatever the answer.
 */
#include "Shared/NotificationManager.h"

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Numeric.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/services/UserNotificationCenter.h"

namespace {

constexpr double kReminderInterval = 1209600;  // 14 days

// The app's own icon file, or "" when the bundle names none.
std::string appIconPath() {
    auto& bundle = tk::Bundle::main();
    auto name = bundle.infoValue("CFBundleIconFile");
    if (!name || name->empty())
        return "";
    std::string path = bundle.pathForResource(*name, "png");
    return path.empty() ? bundle.pathForResource(*name, "svg") : path;
}

}  // namespace

NotificationManager& NotificationManager::shared() {
    static NotificationManager manager;
    return manager;
}

void NotificationManager::setupNotifications() {
    auto& defaults = tk::UserDefaults::standard();
    // Holds the count before this launch: the first launch reads 0 and stores 1, the second reads
    // 1 and asks.
    int64_t launches = defaults.integerForKey(userDefaultsKey);
    defaults.setInteger(tk::saturatingIncrement(launches), userDefaultsKey);
    if (launches != 1)
        return;
    tk::UserNotificationCenter::current().requestAuthorization(
        tk::kNotificationAuthorizationAlert | tk::kNotificationAuthorizationSound |
            tk::kNotificationAuthorizationBadge,
        [](bool granted) {
            if (granted)
                NotificationManager::shared().scheduleBiweeklyReminder();
        });
}

void NotificationManager::scheduleBiweeklyReminder() {
    tk::NotificationRequest request;
    request.identifier = "ZimbleReminder";
    request.content.title = tk::localized("Take a break?");
    request.content.body = tk::localized("Relax and play some Zimble");
    request.content.sound = true;
    // The icon is optional; without a usable file the reminder goes out as text and sound.
    if (auto icon = tk::NotificationAttachment::make("appIcon", appIconPath()))
        request.content.attachments.push_back(*icon);
    request.trigger = {kReminderInterval, true};
    tk::UserNotificationCenter::current().addNotificationRequest(request);
}
