/*
 * Turns the platform's finger changes into Touch objects and delivers them to gesture recognisers
 * first and to views second. dispatch() records a whole batch in active_, then works through
 * landings, moves, lifts and cancels in that order. A recogniser that claims a finger marks it
 * through cancelTouchesForViews(), and the view's cancel is queued until the recognisers of that
 * pass have run. A finger may also be held back from its view on a timer, and viewHeard_ keeps
 * track of whether the view was told of it. Lifted fingers leave active_ and their recognisers
 * only after delivery.
 */
#include "toolkit/ui/TouchDispatcher.h"

#include <algorithm>

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/GestureRecognizer.h"
#include "toolkit/ui/View.h"
#include "toolkit/ui/Window.h"

namespace tk {

// location_ is kept in window coordinates and converted on each call, so the answer follows the
// view if it moves while the finger is down.
Point Touch::locationInView(const View* view) const {
    return view ? view->convertPointFromView(location_, nullptr) : location_;
}

Point Touch::previousLocationInView(const View* view) const {
    return view ? view->convertPointFromView(previous_, nullptr) : previous_;
}

TouchDispatcher& TouchDispatcher::shared() {
    // Allocated once and never deleted, so it stays usable while other statics are being
    // destroyed. The pointer is static, which lets the reset lambda use it without a capture.
    static TouchDispatcher* dispatcher = new TouchDispatcher();
    [[maybe_unused]] static bool resets = addResetForTesting([] { dispatcher->reset(); });
    return *dispatcher;
}

void TouchDispatcher::reset() {
    // A touch and the recognisers following it hold each other until it
    // lifts; fingers forgotten here never lift, so let go of both sides, and
    // start the recognisers over rather than leave them following fingers
    // that are gone.
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    for (auto& [id, t] : active_) {
        for (auto& r : t->recognizers_)
            if (std::find(recognizers.begin(), recognizers.end(), r) == recognizers.end())
                recognizers.push_back(r);
        t->recognizers_.clear();
    }
    active_.clear();
    pendingCancels_.clear();
    for (auto& r : recognizers) {
        // Emptied before reset() and whatever state the recogniser is in, unlike
        // releaseFromRecognizers(), which restarts only terminal ones.
        r->touches_.clear();
        r->reset();
    }
}

void TouchDispatcher::cancelTouchesForViews(const TouchSet& touches) {
    for (auto& t : touches) {
        if (t->cancelledForView_)
            continue;
        // Set at the first request, so two recognisers claiming the same finger queue one cancel
        // for its view, not two.
        t->cancelledForView_ = true;
        // A view that never heard of the finger is not told it ended.
        if (t->deliverToView_ && t->viewHeard_)
            pendingCancels_.push_back(t);
        // Dropping the hold also disarms its timer: releaseHeld() returns early when the flag is
        // off.
        t->heldFromView_ = false;
    }
    // Outside a delivery nothing would come along to flush the queue, so it goes out at once.
    // Inside one it waits until the current pass of recognisers is finished.
    if (currentEvent_ == nullptr)
        flushCancels(currentOrNewEvent());
}

// Returns the event being delivered, which still lists fingers that lifted in it, or else builds a
// fresh one from the fingers now down.
Event TouchDispatcher::currentOrNewEvent() const {
    if (currentEvent_)
        return *currentEvent_;
    Event event;
    event.timestamp_ = RunLoop::main().now();
    for (auto& [id, t] : active_)
        event.touches_.push_back(t);
    return event;
}

void TouchDispatcher::releaseFromRecognizers(const std::shared_ptr<Touch>& touch) {
    for (auto& r : touch->recognizers_) {
        auto it = std::find(r->touches_.begin(), r->touches_.end(), touch);
        if (it == r->touches_.end())
            continue;
        // Taken before the erase, so the departing finger still counts in the centroid. After the
        // last finger has gone there would be nothing left to average.
        r->lastLocation_ = r->centroid();
        r->touches_.erase(it);
        // A recogniser that isn't terminal keeps its state with no fingers down, as one waiting
        // for the second of two taps must.
        if (r->touches_.empty() && r->isTerminal())
            r->reset();
    }
    touch->recognizers_.clear();
}

void TouchDispatcher::holdFromViewIfAsked(const std::shared_ptr<Touch>& touch) {
    // The longest wait among the active recognisers that accepted this finger wins: delays of 0.1
    // and 0.15 hold it for 0.15. One whose delegate refused the finger has no say.
    double delay = 0;
    for (auto& r : touch->recognizers_)
        if (r->isActive() &&
            std::find(r->touches_.begin(), r->touches_.end(), touch) != r->touches_.end())
            delay = std::max(delay, r->viewTouchDelay_);
    if (!(delay > 0) || !touch->deliverToView_ || touch->cancelledForView_)
        return;
    touch->heldFromView_ = true;
    // The callback holds the touch weakly, so a pending timer's callback doesn't prolong the life
    // of a finger that has gone.
    std::weak_ptr<Touch> weak = touch;
    RunLoop::main().perform(touch, delay, [weak] {
        if (auto t = weak.lock())
            TouchDispatcher::shared().releaseHeld(t);
    });
}

void TouchDispatcher::releaseHeld(const std::shared_ptr<Touch>& touch) {
    // Finger numbers are reused, so finding the id is not enough: the entry must be this very
    // touch, or a late timer could act for a newer finger.
    auto it = active_.find(touch->id_);
    if (!touch->heldFromView_ || it == active_.end() || it->second != touch)
        return;
    touch->heldFromView_ = false;
    // Set before the call, so that if the view's handler leads to a cancel, the view is told of
    // it.
    touch->viewHeard_ = true;
    if (auto v = touch->view())
        v->touchesBegan({touch}, currentOrNewEvent());
}

void TouchDispatcher::cancelTouchesInView(const View& view) {
    // Collected first because the loop below erases from active_, as may the handlers it calls.
    TouchSet doomed;
    for (auto& [id, t] : active_) {
        auto hit = t->view();
        if (hit && hit->isDescendantOfView(&view) && t->phase_ != Touch::Phase::Ended &&
            t->phase_ != Touch::Phase::Cancelled)
            doomed.push_back(t);
    }
    if (doomed.empty())
        return;
    // Made before any erase, so the event still lists the fingers being cancelled.
    const Event event = currentOrNewEvent();
    for (auto& t : doomed) {
        // Taken out before any handler runs, so a nested cancel can't find this finger again.
        active_.erase(t->id_);
        t->phase_ = Touch::Phase::Cancelled;
        t->timestamp_ = event.timestamp_;
        // Copied: a recogniser's action may start another cancel.
        auto recognizers = t->recognizers_;
        for (auto& r : recognizers)
            if (r->view() && r->isActive() &&
                std::find(r->touches_.begin(), r->touches_.end(), t) != r->touches_.end())
                r->touchesCancelled({t}, event);
        releaseFromRecognizers(t);
        // Worked out after the recognisers ran, as one of them may have claimed the finger, and
        // before the flags it reads are overwritten.
        const bool viewHearsIt = t->deliverToView_ && !t->cancelledForView_ && t->viewHeard_;
        t->heldFromView_ = false;
        // Keeps a dispatch() already under way from collecting this finger for its view later in
        // the pass.
        t->cancelledForView_ = true;
        if (auto v = t->view(); v && viewHearsIt)
            v->touchesCancelled({t}, event);
    }
}

namespace {

// Calls `deliver` once per view with that view's touches, in first-touch order.
template <class F>
void byView(const TouchSet& touches, F deliver) {
    // Fingers A and C on one view and B on another give {A, C}, then {B}. The groups own their
    // views, so a handler that removes a view can't destroy it before its turn. Touches whose view
    // is already gone are dropped.
    std::vector<std::pair<std::shared_ptr<View>, TouchSet>> groups;
    for (auto& t : touches) {
        auto v = t->view();
        if (!v)
            continue;
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == v; });
        if (it == groups.end())
            groups.push_back({v, {t}});
        else
            it->second.push_back(t);
    }
    for (auto& [view, set] : groups)
        deliver(*view, set);
}

}  // namespace

void TouchDispatcher::flushCancels(const Event& event) {
    if (pendingCancels_.empty())
        return;
    // Moved to a local first, so cancels requested by a handler go into an empty queue and not
    // into the list being walked.
    TouchSet cancels = std::move(pendingCancels_);
    pendingCancels_.clear();
    byView(cancels, [&](View& v, const TouchSet& set) { v.touchesCancelled(set, event); });
}

void TouchDispatcher::dispatch(const std::shared_ptr<Window>& window,
                               const std::vector<TouchInput>& changes) {
    const double now = RunLoop::main().now();
    // Indexed by delivery order: 0 began, 1 moved, 2 ended, 3 cancelled. A batch listing a lift
    // before a landing still delivers the landing first.
    TouchSet byPhase[4];
    for (const TouchInput& c : changes) {
        auto found = active_.find(c.id);
        if (c.phase == TouchInput::Phase::Began) {
            if (found != active_.end()) {
                // The platform lost this finger's end: close it before the new one.
                log("touch " + std::to_string(c.id) + " began again before it ended");
                // Runs a complete cancel, including removal from active_, before this batch's
                // event exists. It invalidates found, which must not be used afterwards.
                dispatch(window, {{c.id, TouchInput::Phase::Cancelled, found->second->location_}});
            }
            auto touch = std::make_shared<Touch>();
            touch->id_ = c.id;
            touch->timestamp_ = now;
            touch->location_ = touch->previous_ = c.location;
            touch->window_ = window;
            std::shared_ptr<View> hit = window ? window->hitTest(c.location, nullptr) : nullptr;
            touch->view_ = hit;
            // The list is fixed at landing, from the hit view up through its superviews. A
            // recogniser added or enabled later doesn't get this finger.
            for (View* v = hit.get(); v; v = v->superview())
                for (auto& r : v->gestureRecognizers())
                    if (r->isEnabled())
                        touch->recognizers_.push_back(r);
            // Decided once, at landing. If finger 2 lands while finger 1 is on such a view, finger
            // 2 goes to recognisers only, and stays that way even after finger 1 lifts.
            if (hit && !hit->isMultipleTouchEnabled()) {
                for (auto& [id, other] : active_)
                    if (other->view() == hit && other->deliverToView_)
                        touch->deliverToView_ = false;
            }
            active_[c.id] = touch;
            byPhase[0].push_back(touch);
            continue;
        }
        // Changes for a finger no longer tracked, such as one cancelled by cancelTouchesInView(),
        // are ignored.
        if (found == active_.end())
            continue;
        Touch& t = *found->second;
        t.previous_ = t.location_;
        t.location_ = c.location;
        t.timestamp_ = now;
        int slot = 1;
        switch (c.phase) {
            case TouchInput::Phase::Moved:
                t.phase_ = Touch::Phase::Moved;
                slot = 1;
                break;
            case TouchInput::Phase::Ended:
                t.phase_ = Touch::Phase::Ended;
                slot = 2;
                break;
            default:
                t.phase_ = Touch::Phase::Cancelled;
                slot = 3;
                break;
        }
        byPhase[slot].push_back(found->second);
    }

    Event event;
    event.timestamp_ = now;
    for (auto& [id, t] : active_)
        event.touches_.push_back(t);
    // While this is set, cancel requests are queued and currentOrNewEvent() hands out this event.
    // It points to a local, so it must be cleared before returning.
    currentEvent_ = &event;

    for (int slot = 0; slot < 4; ++slot) {
        const TouchSet& set = byPhase[slot];
        if (set.empty())
            continue;
        // Recognisers first, deepest view first.
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        for (auto& t : set)
            for (auto& r : t->recognizers_)
                if (std::find(recognizers.begin(), recognizers.end(), r) == recognizers.end())
                    recognizers.push_back(r);
        for (auto& r : recognizers) {
            // Tested just before each call, since the handler of an earlier recogniser may have
            // changed this one's state.
            if (!r->view() || !r->isEnabled() || !r->isActive())
                continue;
            TouchSet mine;
            for (auto& t : set) {
                if (std::find(t->recognizers_.begin(), t->recognizers_.end(), r) ==
                    t->recognizers_.end())
                    continue;
                // The delegate is asked only at landing. A refused finger never enters touches_,
                // so the test below skips it in the later passes too.
                if (slot == 0) {
                    auto d = r->delegate();
                    if (d && !d->gestureRecognizerShouldReceiveTouch(*r, *t))
                        continue;
                    r->touches_.push_back(t);
                } else if (std::find(r->touches_.begin(), r->touches_.end(), t) ==
                           r->touches_.end()) {
                    continue;
                }
                mine.push_back(t);
            }
            if (mine.empty())
                continue;
            switch (slot) {
                case 0:
                    r->touchesBegan(mine, event);
                    break;
                case 1:
                    r->touchesMoved(mine, event);
                    break;
                case 2:
                    r->touchesEnded(mine, event);
                    break;
                default:
                    r->touchesCancelled(mine, event);
            }
        }
        // Must come between recognisers and views: views hear of the cancel first, and claimed
        // fingers are then left out of forViews.
        flushCancels(event);

        // Waits until the recognisers have run, because only then do their touches_ show who
        // accepted the finger.
        if (slot == 0)
            for (auto& t : set)
                holdFromViewIfAsked(t);
        // A held finger that lifts reaches its view now, landing and lifting
        // in one go; one cancelled before its view heard of it stays unheard.
        TouchSet landing;
        for (auto& t : set) {
            if (!t->heldFromView_ || slot < 2)
                continue;
            t->heldFromView_ = false;
            if (slot == 2 && t->deliverToView_ && !t->cancelledForView_) {
                t->viewHeard_ = true;
                landing.push_back(t);
            } else
                t->cancelledForView_ = true;
        }
        // A tap lifted 0.05 into a hold of 0.15 gets touchesBegan here, with its phase already
        // Ended, and touchesEnded just below.
        byView(landing, [&](View& v, const TouchSet& touches) { v.touchesBegan(touches, event); });

        // Built after the landing calls, so a finger cancelled by one of those handlers is left
        // out. Moves of a finger still held are not passed on.
        TouchSet forViews;
        for (auto& t : set)
            if (t->deliverToView_ && !t->cancelledForView_ && !t->heldFromView_) {
                forViews.push_back(t);
                if (slot == 0)
                    t->viewHeard_ = true;
            }
        byView(forViews, [&](View& v, const TouchSet& touches) {
            switch (slot) {
                case 0:
                    v.touchesBegan(touches, event);
                    break;
                case 1:
                    v.touchesMoved(touches, event);
                    break;
                case 2:
                    v.touchesEnded(touches, event);
                    break;
                default:
                    v.touchesCancelled(touches, event);
            }
        });
    }
    currentEvent_ = nullptr;

    // Lifted fingers leave; recognisers with nothing left to follow start over.
    for (int slot = 2; slot < 4; ++slot) {
        for (auto& t : byPhase[slot]) {
            // A finger cancelled during the delivery has left already.
            if (auto it = active_.find(t->id_); it != active_.end() && it->second == t)
                active_.erase(it);
            // Left until after delivery, so recognisers still have the lifted finger in touches_
            // while handling its end. For one already released the list is empty and this does
            // nothing.
            releaseFromRecognizers(t);
        }
    }
}

}  // namespace tk
