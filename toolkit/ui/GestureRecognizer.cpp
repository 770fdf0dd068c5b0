/*
 * Runs the state rules shared by gesture recognisers. Subclasses read the followed touches and
 * call setState, which on the way out of Possible asks the delegate, the views and the rival
 * recognisers before it lets the gesture start, then runs the actions through fire. The touch set
 * is shared by the location, rival and precedence checks, and a remembered centroid stands in for
 * it once it is empty.
 */
#include "toolkit/ui/GestureRecognizer.h"

#include <algorithm>

#include "toolkit/ui/TouchDispatcher.h"
#include "toolkit/ui/View.h"

namespace tk {

GestureRecognizer::GestureRecognizer(Action action) {
    if (action)
        actions_.push_back(std::move(action));
}

void GestureRecognizer::addTarget(Action action) {
    if (action)
        actions_.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (!enabled) {
        // A gesture under way ends through setState so its actions hear of the cancellation; one
        // still Possible fails silently.
        if (state_ == State::Began || state_ == State::Changed)
            setState(State::Cancelled);
        else if (state_ == State::Possible)
            state_ = State::Failed;
    }
}

Point GestureRecognizer::centroid() const {
    // Touches at (10, 20) and (30, 40) give (20, 30); with none, the remembered point also avoids
    // dividing by zero.
    if (touches_.empty())
        return lastLocation_;
    Point sum;
    for (auto& t : touches_)
        sum = sum + t->locationInView(nullptr);
    return sum * (1.0 / static_cast<double>(touches_.size()));
}

Point GestureRecognizer::locationInView(const View* view) const {
    Point p = centroid();
    return view ? view->convertPointFromView(p, nullptr) : p;
}

void GestureRecognizer::touchesBegan(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {}

void GestureRecognizer::reset() {
    state_ = State::Possible;
}

void GestureRecognizer::ignoreTouch(const std::shared_ptr<Touch>& touch) {
    // Saved before the erase, so dropping the last touch still leaves a location to report.
    lastLocation_ = centroid();
    auto it = std::find(touches_.begin(), touches_.end(), touch);
    if (it != touches_.end())
        touches_.erase(it);
}

bool GestureRecognizer::allowsSimultaneous(GestureRecognizer& other) {
    auto mine = delegate();
    auto theirs = other.delegate();
    // One consenting delegate is enough, and a missing delegate counts as a no.
    return (mine && mine->gestureRecognizerShouldRecognizeSimultaneously(*this, other)) ||
           (theirs && theirs->gestureRecognizerShouldRecognizeSimultaneously(other, *this));
}

std::vector<GestureRecognizer*> GestureRecognizer::rivals() {
    std::vector<GestureRecognizer*> out;
    for (auto& touch : touches_)
        for (auto& r : touch->gestureRecognizers())
            if (r.get() != this && std::find(out.begin(), out.end(), r.get()) == out.end())
                out.push_back(r.get());
    return out;
}

bool GestureRecognizer::yieldsToTouchedView() const {
    for (auto& touch : touches_) {
        auto hit = touch->view();
        // The walk stops short of view_, so a touch directly on the recogniser's own view never
        // blocks it.
        for (const View* v = hit.get(); v && v != view_; v = v->superview())
            if (v->takesPrecedenceOverGestureRecognizer(*this))
                return true;
    }
    return false;
}

void GestureRecognizer::fire() {
    lastLocation_ = centroid();
    // An action may release this recogniser or add a target, so both the object and a copy of the
    // list are held during the loop.
    auto self = weak_from_this().lock();
    auto actions = actions_;
    for (auto& a : actions)
        a(*this);
}

void GestureRecognizer::setState(State state) {
    if (state_ == State::Possible && (state == State::Began || state == State::Ended)) {
        auto d = delegate();
        if ((d && !d->gestureRecognizerShouldBegin(*this)) ||
            (view_ && !view_->gestureRecognizerShouldBegin(*this))) {
            state_ = State::Failed;
            return;
        }
        if (yieldsToTouchedView()) {
            state_ = State::Failed;
            return;
        }
        auto others = rivals();
        for (GestureRecognizer* o : others) {
            // This pass changes no rival, so a refusal here leaves the others as they were.
            if ((o->state_ == State::Began || o->state_ == State::Changed) &&
                !allowsSimultaneous(*o)) {
                state_ = State::Failed;
                return;
            }
        }
        for (GestureRecognizer* o : others)
            if (o->state_ == State::Possible && !allowsSimultaneous(*o))
                o->state_ = State::Failed;
        state_ = state;
        if (cancelsTouchesInView_)
            TouchDispatcher::shared().cancelTouchesForViews(touches_);
        fire();
        return;
    }
    // Failure counts only from Possible; a gesture that has begun ignores it and must end or be
    // cancelled.
    if (state == State::Failed) {
        if (state_ == State::Possible)
            state_ = State::Failed;
        return;
    }
    if (state_ == State::Began || state_ == State::Changed) {
        state_ = state;
        fire();
    }
}

}  // namespace tk
