#include "platform/web/BrowserAutomation.h"
#include "platform/web/BrowserMedia.h"
#include "platform/web/BrowserNotifications.h"
#include "platform/web/BrowserPageHost.h"
#include "platform/web/BrowserPlatform.h"
#include "platform/web/BrowserServices.h"
#include "platform/web/BrowserSongDecoder.h"
#include "platform/web/BrowserStorage.h"
#include "platform/web/BrowserTransport.h"
#include "toolkit/Platform.h"
#include "toolkit/ui/Application.h"

namespace tk {

// In the browser main() sets the app up and returns; the page's animation
// frames run it from then on, so the platform outlives this call.
int ApplicationMain(int, char**, const char*, const char* delegateClassName) {
    using namespace platform;
    Platform pieces;
    pieces.dataDirectory = BrowserStorage::kDataDirectory;
    pieces.persist = BrowserStorage::persist;
    // The packed resources (resources.data) are mounted here; the songs and
    // spoken numbers join them when first needed.
    pieces.resourcePath = "/resources";
    pieces.onDemandFiles = BrowserMedia::files(pieces.resourcePath);
    pieces.fetchOnDemand = [root = pieces.resourcePath](const std::string& pack,
                                                        OnDemandResources::Done done) {
        BrowserMedia::fetch(root, pack, std::move(done));
    };
    pieces.preferredLanguages = BrowserServices::preferredLanguages();
    pieces.seed = BrowserAutomation::seedInQuery();
    pieces.systemServices = std::make_shared<BrowserServices>();
    pieces.notificationPrompt = BrowserNotifications::prompt();
    pieces.notificationPresenter = BrowserNotifications::presenter();
    pieces.audioWaitsForGesture = true;
    pieces.songDecoder = [](const std::string& path, int rate, mixer::SongDecoder::Done done) {
        return BrowserSongDecoder::start(path, rate, std::move(done));
    };
    pieces.httpTransport = [](size_t maxResponseBytes) {
        return std::make_unique<BrowserTransport>(maxResponseBytes);
    };
    pieces.signalDelivery = SignalClient::Delivery::MainLoop;
    BrowserAutomation::applyQueryConfiguration();
    // Pages in the browser's own engine, over the canvas.
    pieces.nativePageHost = [](NativePageHost::Events events) {
        return std::make_unique<BrowserPageHost>(std::move(events));
    };
    BrowserServices::forwardEvents();
    static BrowserPlatform browser(delegateClassName ? delegateClassName : "");
    return browser.start(pieces) ? 0 : 1;
}

}  // namespace tk
