#pragma once

#include "toolkit/services/UserNotificationCenter.h"

namespace tk {

// Shows delivered local notifications through the desktop's notification
// service: the window platform's presenter for the notification centre.
class DesktopNotifications {
  public:
    static UserNotificationCenter::Presenter presenter();
};

}  // namespace tk
