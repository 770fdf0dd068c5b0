#pragma once

#include <memory>

#include "toolkit/ui/Application.h"

namespace tk {
class Window;
class NavigationController;
}  // namespace tk

// Builds the window and the root navigation stack at launch and starts the
// shared services in their order.
class QGAppDelegate : public tk::ApplicationDelegate {
  public:
    bool didFinishLaunchingWithOptions(tk::Application& application) override;
    void applicationRequestsParentalCheck(tk::Application& application,
                                          std::function<void()> passed) override;

    std::shared_ptr<tk::Window> window;
    std::shared_ptr<tk::NavigationController> rootNav;
};
