#pragma once

namespace tk {

// Shows delivered local notifications through the desktop's notification
// service. Installed by the window platform as the notification centre's
// presenter.
class DesktopNotifications {
  public:
    static void install();
};

}  // namespace tk
