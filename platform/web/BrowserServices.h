#pragma once

#include <string>
#include <vector>

#include "toolkit/foundation/SystemServices.h"

namespace tk::platform {

// What leaves the app goes to the browser: web pages open in a new tab,
// mailto: drafts in the visitor's mail program. Every toolkit event is also
// told to the page as a "zimble-event" DOM event ({type, fields}), for the
// page's own scripts and the browser test.
class BrowserServices : public SystemServices {
  public:
    // Tells the page every toolkit event from now on. Before launch.
    static void forwardEvents();
    // The visitor's languages, most wanted first: the page's ?lang=CODE,
    // then the browser's own list (navigator.languages).
    static std::vector<std::string> preferredLanguages();

    // Only http, https and mailto leave: a link of another scheme
    // (javascript:, file:, ...) could act inside this page.
    bool openURL(const std::string& url) override;
    bool hasHandlerForScheme(const std::string& scheme) override;
    bool showsSystemPrompts() const override { return true; }
    // The browser's share sheet (a phone's own) where it has one.
    bool share(const std::string& text, const std::string& url) override;
};

}  // namespace tk::platform
