#pragma once

#include "toolkit/services/UserNotificationCenter.h"

namespace tk::platform {

// Local notifications in the browser: the permission question is the
// browser's own, and a request that falls due while the page is open is
// shown as a browser notification. A closed page shows none (that would
// take a push server).
class BrowserNotifications {
  public:
    // The notification centre's prompt and presenter.
    static UserNotificationCenter::AuthorizationPrompt prompt();
    static UserNotificationCenter::Presenter presenter();
};

}  // namespace tk::platform
