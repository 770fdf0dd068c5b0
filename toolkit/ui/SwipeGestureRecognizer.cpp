/*
 * Judges a stroke by comparing each finger's position with its landing point in starts_, both in
 * window space. touchesMoved decides: it fails the gesture, ends it in success, or leaves it open
 * for the next move. directionOf turns one finger's travel into a direction bit, and reset empties
 * starts_, which makes the next landing start the clock again.
 */
#include "toolkit/ui/SwipeGestureRecognizer.h"

#include <cmath>
#include <numbers>

namespace tk {

unsigned SwipeGestureRecognizer::directionOf(Point travel) const {
    const double cosLimit = std::cos(kAngleTolerance * std::numbers::pi / 180);
    const double length = travel.length();
    // Without this, zero travel would pass the test below, as 0 >= 0, and match the first allowed
    // axis.
    if (length == 0)
        return 0;
    struct Axis {
        unsigned bit;
        Point unit;
    };
    // Screen coordinates: y grows downwards.
    const Axis axes[] = {{SwipeDirection::right, {1, 0}},
                         {SwipeDirection::left, {-1, 0}},
                         {SwipeDirection::up, {0, -1}},
                         {SwipeDirection::down, {0, 1}}};
    for (const Axis& a : axes) {
        // The projection on the axis is the length times the cosine of the angle between them.
        // Travel (60, 20) is 63.2 long and needs 54.8 along the axis, so its 60 counts as right;
        // (50, 50) needs 61.2 and matches nothing.
        double along = travel.x * a.unit.x + travel.y * a.unit.y;
        if ((direction_ & a.bit) && along >= length * cosLimit)
            return a.bit;
    }
    return 0;
}

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    if (starts_.empty())
        start_ = event.timestamp();
    for (auto& t : touches)
        starts_[t.get()] = t->locationInView(nullptr);
    if (starts_.size() > static_cast<size_t>(touchesRequired_))
        setState(State::Failed);
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    if (event.timestamp() - start_ > kMaximumDuration)
        return setState(State::Failed);
    unsigned common = 0;
    bool complete = starts_.size() == static_cast<size_t>(touchesRequired_);
    // Fingers that did not move in this event are looked at too, since one that is still short
    // keeps the stroke incomplete.
    for (auto& t : touches()) {
        auto it = starts_.find(t.get());
        if (it == starts_.end())
            continue;
        Point travel = t->locationInView(nullptr) - it->second;
        if (travel.length() < kMinimumTravel) {
            complete = false;
            continue;
        }
        unsigned d = directionOf(travel);
        // Far enough the wrong way, or before the other fingers came down.
        if (d == 0 || starts_.size() < static_cast<size_t>(touchesRequired_))
            return setState(State::Failed);
        if (common != 0 && d != common)
            return setState(State::Failed);
        common = d;
    }
    if (complete && common != 0)
        setState(State::Ended);
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
    setState(State::Failed);
}

void SwipeGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    setState(State::Failed);
}

void SwipeGestureRecognizer::reset() {
    GestureRecognizer::reset();
    starts_.clear();
}

}  // namespace tk
