#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/foundation/Geometry.h"
#include "toolkit/foundation/URL.h"
#include "toolkit/ui/Application.h"

namespace tk {

// A page shown by the platform's own HTML engine, on a surface of its own
// over the app's drawing (the browser's <iframe>), for a platform that has
// one. The web view still fetches the page and decides every navigation;
// the host shows the HTML it is given where the web view places it each
// frame, and tells what happens in it. The page itself never navigates.
// Main thread only.
class NativePageHost {
  public:
    struct Events {
        // The page and what it needs (style sheets, images) have loaded.
        std::function<void()> finished;
        // A link of the page was tapped: its address, read against the page's.
        std::function<void(const std::string& href)> linkActivated;
        // The page was tapped beside its links, at a point of its box.
        std::function<void(Point)> tapped;
        // The page's title, as its engine reads its <title>.
        std::function<void(const std::string& title)> titled;
        // A finger pulling the page down from its top (the page scrolled to
        // its top, the stroke going down), which the page leaves to what
        // holds it (a sheet's swipe down): each step of the stroke, at a
        // point of the page's box.
        std::function<void(TouchInput::Phase, Point)> pulled;
    };
    // Where the page shows, in window points.
    struct Placement {
        // The web view's box.
        Rect frame;
        // What of the box shows: cut by the views that clip it and by the
        // window; empty when nothing does (off screen, out of the window,
        // hidden, or wholly under what the app draws over it).
        Rect clip;
        // How far each corner of the clip is rounded (top left, top right,
        // bottom right, bottom left): by the page's own corners and by those
        // of the views that clip it (a sheet's), where they meet the clip's.
        std::array<double, 4> cornerRadii{};
        // A part of the clip under a view the app draws over the page,
        // rounded as that view is (a round close button).
        struct Cover {
            Rect box;
            double cornerRadius = 0;
            bool operator==(const Cover&) const = default;
        };
        std::vector<Cover> covered;
        bool operator==(const Placement&) const = default;
    };
    using Factory = std::function<std::unique_ptr<NativePageHost>(Events)>;

    // The platform's host; null when it has none (the web view then lays the
    // page out itself).
    static std::unique_ptr<NativePageHost> make(Events events);
    static void setFactory(Factory factory);

    // The page goes with its host.
    virtual ~NativePageHost() = default;
    // Shows the HTML as if fetched from `base`, in place of any page before.
    // A page that does not `scroll` stays at its top.
    virtual void load(const std::string& html, const URL& base, bool scrolls) = 0;
    virtual void place(const Placement& placement) = 0;
};

}  // namespace tk
