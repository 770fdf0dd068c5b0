#pragma once

#include <functional>

#include "toolkit/foundation/URLRequest.h"

namespace tk {

class WebView;

enum class NavigationType {
    // A tap on a link of the page.
    LinkActivated,
    // A load the app asked for (load, loadHTMLString, reload).
    Other,
};

// A navigation about to happen: what would be fetched, and why.
struct NavigationAction {
    URLRequest request;
    NavigationType navigationType;
};

enum class NavigationActionPolicy { Cancel, Allow };

// What a web view tells its delegate about its navigations. Every method has a default:
// allow every navigation, ignore every event.
class WebViewNavigationDelegate {
  public:
    virtual ~WebViewNavigationDelegate() = default;
    // Asked before every navigation. The handler is called once, now or later; until it
    // is, nothing is fetched. A navigation to anything but http or https is never
    // loaded, whatever the answer.
    virtual void decidePolicyForNavigationAction(
        WebView& webView, const NavigationAction& action,
        std::function<void(NavigationActionPolicy)> decisionHandler) {
        (void)webView, (void)action;
        decisionHandler(NavigationActionPolicy::Allow);
    }
    // The page's request has gone out.
    virtual void didStartProvisionalNavigation(WebView& webView) { (void)webView; }
    // The page and what it needs (style sheets, images) have loaded and it is shown.
    virtual void didFinishNavigation(WebView& webView) { (void)webView; }
    // The page could not be fetched (no connection, timed out, too large, a redirect
    // off the web, content that cannot be shown); what was shown stays.
    virtual void didFailProvisionalNavigation(WebView& webView, const URLError& error) {
        (void)webView, (void)error;
    }
};

}  // namespace tk
