#include "platform/web/BrowserAutomation.h"
#include "platform/web/BrowserNotifications.h"
#include "platform/web/BrowserPlatform.h"
#include "platform/web/BrowserServices.h"
#include "platform/web/BrowserStorage.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/services/UserNotificationCenter.h"
#include "toolkit/ui/Application.h"

namespace tk {

// In the browser main() sets the app up and returns; the page's animation
// frames run it from then on, so the platform outlives this call.
int ApplicationMain(int, char**, const char*, const char* delegateClassName) {
    // The packed resources (resources.data) are mounted here.
    Bundle::main().setResourcePath("/resources");
    platform::BrowserStorage::install();
    platform::BrowserServices::install();
    UserNotificationCenter::current().start();
    platform::BrowserNotifications::install();
    platform::BrowserAutomation::install();
    static platform::BrowserPlatform browser(delegateClassName ? delegateClassName : "");
    return browser.start() ? 0 : 1;
}

}  // namespace tk
