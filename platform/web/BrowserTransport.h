#pragma once

#include "toolkit/foundation/HTTPTransport.h"

namespace tk::platform {

// The browser's HTTP transport: every transfer is one of the page's fetch()
// calls. The browser does the work off the main thread and answers on it,
// so there is no worker here; the answers reach `deliver` on the main
// thread, which URLSession hands on through the run loop as before.
//
// What the browser decides for itself: it follows up to 20 redirects (and
// only to http and https), and an address on another host answers only if
// its server allows this page's origin (CORS).
class BrowserTransport : public HTTPTransport {
  public:
    explicit BrowserTransport(size_t maxResponseBytes);
    ~BrowserTransport() override;
    BrowserTransport(const BrowserTransport&) = delete;
    BrowserTransport& operator=(const BrowserTransport&) = delete;

    void start(const URLRequest& request, std::shared_ptr<TransferControl> control,
               Deliver deliver) override;
    void wake() override;
    // The page cannot wait: its fetches answer only once this returns.
    bool waitUntilIdle(double seconds) override;

    struct Transfer;

  private:
    const size_t maxResponseBytes_;
};

}  // namespace tk::platform
