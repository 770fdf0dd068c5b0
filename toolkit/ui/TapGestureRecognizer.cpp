/*
 * Counts taps across several landings and lifts while the state stays Possible, and sets Ended at
 * the lift that completes the last one. down_ and mostDown_ follow the fingers of one tap, taps_
 * and firstTap_ the series. Between taps a timed call on the main run loop is pending, marked by
 * waiting_, and clears the count unless a new finger lands first.
 */
#include "toolkit/ui/TapGestureRecognizer.h"

#include "toolkit/foundation/RunLoop.h"

namespace tk {

void TapGestureRecognizer::fail() {
    setState(State::Failed);
    if (waiting_)
        RunLoop::main().cancelPerforms(this);
    waiting_ = false;
    // With no finger down, there is no later release that would make the dispatcher reset this
    // recogniser.
    if (touches().empty())
        reset();
}

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    if (waiting_) {
        RunLoop::main().cancelPerforms(this);
        waiting_ = false;
    }
    if (down_ == 0) {
        pressStart_ = event.timestamp();
        mostDown_ = 0;
        if (taps_ > 0 && event.timestamp() - lastLift_ > kMaximumTapInterval)
            return fail();
    }
    for (auto& t : touches) {
        Point p = t->locationInView(nullptr);
        if (taps_ > 0 && (p - firstTap_).length() > kMaximumTapDistance)
            return fail();
        starts_[t.get()] = p;
        ++down_;
    }
    mostDown_ = std::max(mostDown_, down_);
    if (down_ > static_cast<size_t>(touchesRequired_))
        fail();
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    for (auto& t : touches) {
        auto it = starts_.find(t.get());
        if (it != starts_.end() &&
            (t->locationInView(nullptr) - it->second).length() > kAllowableMovement)
            return fail();
    }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    // The lift may carry a new position, so the movement limit is checked once more and may fail
    // the tap here.
    touchesMoved(touches, event);
    if (state() != State::Possible)
        return;
    for (auto& t : touches)
        if (starts_.erase(t.get()) && down_ > 0)
            --down_;
    if (down_ > 0)
        return;
    // mostDown_ keeps the peak because down_ is zero by now: two fingers lifting one after the
    // other still count as a two-finger tap.
    if (mostDown_ != static_cast<size_t>(touchesRequired_) ||
        event.timestamp() - pressStart_ > kMaximumPressDuration)
        return fail();
    // The lifting fingers are still in touches(), as the dispatcher releases them after the
    // delivery.
    if (taps_ == 0)
        firstTap_ = centroid();
    ++taps_;
    lastLift_ = event.timestamp();
    if (taps_ >= tapsRequired_) {
        setState(State::Ended);
        return;
    }
    // Wait for the next tap, failing if it is late.
    waiting_ = true;
    auto self = std::static_pointer_cast<TapGestureRecognizer>(shared_from_this());
    RunLoop::main().perform(std::weak_ptr<TapGestureRecognizer>(self), kMaximumTapInterval, [this] {
        waiting_ = false;
        if (state() == State::Possible && down_ == 0)
            reset();
    });
}

void TapGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    fail();
}

void TapGestureRecognizer::reset() {
    GestureRecognizer::reset();
    if (waiting_)
        RunLoop::main().cancelPerforms(this);
    waiting_ = false;
    taps_ = 0;
    down_ = 0;
    mostDown_ = 0;
    starts_.clear();
}

}  // namespace tk
