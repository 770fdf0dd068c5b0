/*
 * Shows web pages in the browser's own engine by passing commands to JavaScript and events back.
 * Each host has a number that stands for it on the script side, and a shared table leads from the
 * number to the live object. Commands go out through the zimblePage functions; events come in
 * through the exported ones, are queued on the main run loop, and reach the owner's callbacks
 * through the deliver methods. Because queued events carry the number and not a pointer, those for
 * a host already destroyed find nothing and are dropped.
 */
#include "platform/web/BrowserPageHost.h"

#include <emscripten.h>

#include <map>
#include <vector>

#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/Application.h"

// library.js
extern "C" {
void zimblePageCreate(int id);
void zimblePageLoad(int id, const char* html, const char* base, bool scrolls);
void zimblePagePlace(int id, const double* values, int holes);
void zimblePageRemove(int id);
}

namespace tk::platform {

namespace {

// Live hosts by id; the pointers are not owned. The constructor adds an entry and the destructor
// takes it out.
std::map<int, BrowserPageHost*>& hosts() {
    static std::map<int, BrowserPageHost*> live;
    return live;
}

// Counts up and is not reset, so a late event for a removed page cannot reach a newer one.
int nextId = 1;

}  // namespace

// The page's script, through library.js. Each event runs on a later pass,
// never inside the browser's event: what it starts may remove the page.
extern "C" {
EMSCRIPTEN_KEEPALIVE void zimblePageLoaded(int id) {
    RunLoop::main().async([id] { BrowserPageHost::deliverLoaded(id); });
}
EMSCRIPTEN_KEEPALIVE void zimblePageLink(int id, const char* href) {
    // The text is copied into the closure, since the script's buffer need not last until the later
    // pass.
    RunLoop::main().async(
        [id, href = std::string(href)] { BrowserPageHost::deliverLink(id, href); });
}
EMSCRIPTEN_KEEPALIVE void zimblePageTapped(int id, double x, double y) {
    RunLoop::main().async([id, x, y] { BrowserPageHost::deliverTap(id, {x, y}); });
}
// phase: 0 began, 1 moved, 2 ended, 3 cancelled.
EMSCRIPTEN_KEEPALIVE void zimblePagePulled(int id, int phase, double x, double y) {
    using Phase = TouchInput::Phase;
    static constexpr Phase kPhases[] = {Phase::Began, Phase::Moved, Phase::Ended, Phase::Cancelled};
    // The phase is an index into the table above, so a number outside 0 to 3 is dropped before it
    // is used.
    if (phase < 0 || phase > 3)
        return;
    RunLoop::main().async([id, phase = kPhases[phase], x, y] {
        BrowserPageHost::deliverPull(id, phase, {x, y});
    });
}
EMSCRIPTEN_KEEPALIVE void zimblePageTitled(int id, const char* title) {
    RunLoop::main().async(
        [id, title = std::string(title)] { BrowserPageHost::deliverTitle(id, title); });
}
}

BrowserPageHost::BrowserPageHost(Events events) : id_(nextId++), events_(std::move(events)) {
    // Registered before the page is created, so the id can be found as soon as the script side
    // knows it.
    hosts()[id_] = this;
    zimblePageCreate(id_);
}

BrowserPageHost::~BrowserPageHost() {
    zimblePageRemove(id_);
    hosts().erase(id_);
}

void BrowserPageHost::load(const std::string& html, const URL& base, bool scrolls) {
    zimblePageLoad(id_, html.c_str(), base.absoluteString().c_str(), scrolls);
}

// Flattens the placement into one array of doubles, in an order the script must share: screen
// width, frame, clip, corner radii, then five numbers for each covered area (x, y, width, height,
// radius). Changing the order or a count here means changing the reader too.
void BrowserPageHost::place(const Placement& placement) {
    std::vector<double> values = {Application::shared().screenBounds().width()};
    for (const Rect& r : {placement.frame, placement.clip})
        values.insert(values.end(), {r.x(), r.y(), r.width(), r.height()});
    values.insert(values.end(), placement.cornerRadii.begin(), placement.cornerRadii.end());
    for (const auto& [r, radius] : placement.covered)
        values.insert(values.end(), {r.x(), r.y(), r.width(), r.height(), radius});
    // The count passed is of areas, not numbers: 2 covered areas add 10 doubles to the array and
    // pass 2.
    zimblePagePlace(id_, values.data(), int(placement.covered.size()));
}

// Null for an id whose host is gone; the deliver methods rely on this.
BrowserPageHost* BrowserPageHost::find(int id) {
    auto it = hosts().find(id);
    return it == hosts().end() ? nullptr : it->second;
}

void BrowserPageHost::deliverLoaded(int id) {
    // Each callback is optional: an event whose callback was left empty is dropped, as calling an
    // empty std::function would throw.
    if (auto* host = find(id); host && host->events_.finished)
        host->events_.finished();
}

void BrowserPageHost::deliverLink(int id, const std::string& href) {
    if (auto* host = find(id); host && host->events_.linkActivated)
        host->events_.linkActivated(href);
}

void BrowserPageHost::deliverTap(int id, Point at) {
    if (auto* host = find(id); host && host->events_.tapped)
        host->events_.tapped(at);
}

void BrowserPageHost::deliverPull(int id, TouchInput::Phase phase, Point at) {
    if (auto* host = find(id); host && host->events_.pulled)
        host->events_.pulled(phase, at);
}

void BrowserPageHost::deliverTitle(int id, const std::string& title) {
    if (auto* host = find(id); host && host->events_.titled)
        host->events_.titled(title);
}

}  // namespace tk::platform
