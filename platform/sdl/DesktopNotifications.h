#pragma once

#include <string>

namespace tk::platform {

// Shows one notification through the desktop's notification service
// (libnotify, opened at the first one), with the app's name and an icon
// (a file path or an icon name, "" for none). Blocks on the session bus:
// called on the session worker only. False, with the reason logged, when
// nothing was shown.
bool showDesktopNotification(const std::string& appName, const std::string& title,
                             const std::string& body, const std::string& icon);

}  // namespace tk::platform
