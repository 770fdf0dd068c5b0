#pragma once

#include "toolkit/web/NativePageHost.h"

namespace tk::platform {

// A web view's page in the browser's own engine: a sandboxed <iframe> over
// the canvas, where the web view places it. The page is given as srcdoc,
// read against a <base href> of its address, with a small script of ours
// that hands its taps back to the app (a link's address, or the point
// tapped), and a finger pulling the page down from its top, and tells its
// title. Sandboxed with scripts only, the page is of no origin: it cannot
// reach the app's page, its storage or cookies, navigate the window, open
// windows or send forms; a page that navigates itself is emptied, and a
// message is taken only from the frame's own window. What it can still
// say (a link, a tap) goes through the app's rules as a real tap does.
class BrowserPageHost : public NativePageHost {
  public:
    explicit BrowserPageHost(Events events);
    ~BrowserPageHost() override;
    BrowserPageHost(const BrowserPageHost&) = delete;
    BrowserPageHost& operator=(const BrowserPageHost&) = delete;

    void load(const std::string& html, const URL& base, bool scrolls) override;
    void place(const Placement& placement) override;

    // From the page's script, by the frame's number.
    static void deliverLoaded(int id);
    static void deliverLink(int id, const std::string& href);
    static void deliverTap(int id, Point at);
    static void deliverPull(int id, TouchInput::Phase phase, Point at);
    static void deliverTitle(int id, const std::string& title);

  private:
    static BrowserPageHost* find(int id);

    int id_;
    Events events_;
};

}  // namespace tk::platform
