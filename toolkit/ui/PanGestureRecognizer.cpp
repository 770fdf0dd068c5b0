#include "toolkit/ui/PanGestureRecognizer.h"

#include "toolkit/ui/View.h"

#include <algorithm>

namespace tk {

namespace {
// A vector of the window's space in a view's space.
Point vectorInView(Point from, Point to, const View* view) {
    if (!view)
        return to - from;
    // Converting both ends before subtracting cancels the view's own position and leaves just the
    // effect of its scale or rotation.
    return view->convertPointFromView(to, nullptr) - view->convertPointFromView(from, nullptr);
}
}  // namespace

Point PanGestureRecognizer::translationInView(const View* view) const {
    return vectorInView(origin_, current_, view);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
    // Works backwards from the finger: origin_ is placed so that current_ minus origin_ gives the
    // wanted translation. A zero translation puts origin_ on current_, so later readings count
    // from here.
    if (!view) {
        origin_ = current_ - translation;
        return;
    }
    Point here = view->convertPointFromView(current_, nullptr);
    origin_ = view->convertPointToView(here - translation, nullptr);
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
    if (samples_.size() < 2)
        return {};
    // From the first sample within the window; but events bunched close in
    // time (a busy page delivers those that waited at once) count from the
    // one before them, and over a frame at least: never over the
    // millisecond between two.
    const Sample& b = samples_.back();
    size_t first = samples_[0].time < b.time - kVelocityWindow ? 1 : 0;
    if (b.time - samples_[first].time < kShortestVelocitySpan)
        first = 0;
    const Sample& a = samples_[first];
    const double dt = std::max(b.time - a.time, kShortestVelocitySpan);
    return vectorInView(a.point, b.point, view) * (1.0 / dt);
}

void PanGestureRecognizer::sample(double time) {
    samples_.push_back({time, current_});
    // Keeps the last sample from before the window.
    while (samples_.size() > 2 && samples_[1].time < time - kVelocityWindow)
        samples_.pop_front();
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
    Point before = current_;
    // The new touches are already in touches(), so equal counts mean that no finger was down
    // before.
    bool first = this->touches().size() == touches.size();
    for (auto& t : touches)
        if (this->touches().size() > maximum_)
            ignoreTouch(t);
    Point now = centroid();
    // A finger joining moves the centroid; the translation must not jump.
    origin_ = first ? now : origin_ + (now - before);
    current_ = now;
    if (first)
        samples_.clear();
    sample(event.timestamp());
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    current_ = centroid();
    sample(event.timestamp());
    if (state() == State::Possible) {
        if (touches().size() >= minimum_ && (current_ - origin_).length() > kHysteresis)
            setState(State::Began);
    } else {
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
    current_ = centroid();
    sample(event.timestamp());
    if (touches.size() < this->touches().size()) {
        // Some fingers stay: carry on from their centroid.
        Point before = current_;
        for (auto& t : touches)
            ignoreTouch(t);
        Point after = centroid();
        origin_ = origin_ + (after - before);
        current_ = after;
        return;
    }
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else
        setState(State::Failed);
}

void PanGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    if (state() == State::Began || state() == State::Changed)
        setState(State::Cancelled);
    else
        setState(State::Failed);
}

void PanGestureRecognizer::reset() {
    GestureRecognizer::reset();
    samples_.clear();
}

}  // namespace tk
