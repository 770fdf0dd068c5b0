#pragma once

namespace tk::platform {

// What the app asks of the outside world, done by the browser: links open
// in a new tab, mail drafts in the visitor's mail program (a mailto: link).
// Every toolkit event is also told to the page as a "zimble-event" DOM event
// ({type, fields}), for the page's own scripts and the browser test.
class BrowserServices {
  public:
    // Listens to the toolkit's events. Before launch.
    static void install();
};

}  // namespace tk::platform
