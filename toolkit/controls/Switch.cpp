/*
 * Tracks a finger as either a tap or a slide and settles on a state when it lifts. on_ is the
 * settled state and stays put during a drag, while showingOn_ is the side currently drawn. All
 * drawing goes through show, which updates showingOn_ along with the frames and colours. Beginning
 * a touch resets slid_, moving may set it, and ending reads it to choose between flipping and
 * keeping the side shown.
 */
#include "toolkit/controls/Switch.h"

#include <cmath>

#include "toolkit/ui/PanGestureRecognizer.h"

namespace tk {

namespace {
constexpr Color kSystemGreen{0.204, 0.78, 0.349};
// Off, the track is a light veil with a dark rim: the veil shows on dark
// backgrounds, the rim on light ones, so it reads on any.
constexpr Color kOffTrack{1, 1, 1, 0.3};
constexpr Color kOffTrackRim{0, 0, 0, 0.35};
constexpr double kOffTrackRimWidth = 1;
constexpr double kInset = 2;
// 31 less 2 above and below leaves a thumb of 27.
constexpr double kThumb = Switch::kHeight - 2 * kInset;
// A pressed thumb widens, as the platform's does.
constexpr double kPressedStretch = 7;
// A finger must move this far before a touch counts as a slide.
constexpr double kSlideThreshold = 6;
}  // namespace

Switch::Switch() : Switch(Rect()) {}

bool Switch::takesPrecedenceOverGestureRecognizer(const GestureRecognizer& recognizer) const {
    if (Control::takesPrecedenceOverGestureRecognizer(recognizer))
        return true;
    auto* pan = dynamic_cast<const PanGestureRecognizer*>(&recognizer);
    // This holds whenever the switch is enabled, without waiting for tracking to begin.
    return isEnabled() && pan && pan->minimumNumberOfTouches() == 1;
}

Switch::Switch(const Rect& frame) : Control(Rect(frame.origin, Size{kWidth, kHeight})) {
    setBackgroundColor(Color::clear());
    track_ = std::make_shared<View>(Rect(0, 0, kWidth, kHeight));
    track_->layer().setCornerRadius(kHeight / 2);
    track_->setUserInteractionEnabled(false);
    addSubview(track_);
    thumb_ = std::make_shared<View>();
    thumb_->setUserInteractionEnabled(false);
    Layer& t = thumb_->layer();
    t.setCornerRadius(kThumb / 2);
    t.setShadowColor(Color::black());
    t.setShadowOpacity(0.2);
    t.setShadowRadius(2.5);
    t.setShadowOffset({0, 2});
    addSubview(thumb_);
    View::performWithoutAnimation([this] { show(false, false); });
}

void Switch::show(bool on, bool pressed) {
    showingOn_ = on;
    track_->setFrame(Rect(0, 0, kWidth, kHeight));
    track_->setBackgroundColor(on ? kSystemGreen : kOffTrack);
    track_->layer().setBorderColor(kOffTrackRim);
    track_->layer().setBorderWidth(on ? 0 : kOffTrackRimWidth);
    double w = kThumb + (pressed ? kPressedStretch : 0);
    // A pressed thumb grows inward, keeping its outer edge 2 from the track's end: when on, x is
    // 51 - 2 - 27 = 22 at rest and 51 - 2 - 34 = 15 when pressed.
    double x = on ? kWidth - kInset - w : kInset;
    thumb_->setFrame(Rect(x, kInset, w, kThumb));
    thumb_->setBackgroundColor(Color::white());
}

// Sends no value-changed; only a finished touch does. If a finger is down, the thumb stays
// widened.
void Switch::setOn(bool on, bool animated) {
    on_ = on;
    if (animated)
        View::animate(kAnimationDuration, 0,
                      kAnimationOptionBeginFromCurrentState | kAnimationOptionAllowUserInteraction,
                      [this] { show(on_, isTracking()); });
    else
        View::performWithoutAnimation([this] { show(on_, isTracking()); });
}

void Switch::layoutSubviews() {
    Control::layoutSubviews();
    // Someone else's frame does not change the switch's size.
    if (bounds().size.width != kWidth || bounds().size.height != kHeight)
        View::performWithoutAnimation([this] {
            // The size check above stops this from repeating: once the frame has the fixed size,
            // another layout pass leaves it alone.
            setFrame(Rect(frame().origin, Size{kWidth, kHeight}));
        });
}

void Switch::stateDidChange() {
    setAlpha(isEnabled() ? 1 : 0.5);
}

bool Switch::beginTrackingWithTouch(const Touch& touch, const Event*) {
    startX_ = touch.locationInView(this).x;
    slid_ = false;
    View::animate(0.15, 0, kAnimationOptionBeginFromCurrentState, [this] { show(on_, true); });
    return true;
}

bool Switch::continueTrackingWithTouch(const Touch& touch, const Event*) {
    double x = touch.locationInView(this).x;
    // Once set, this lasts until the next touch, so a finger that returns to its starting point
    // still ends as a slide, not a tap.
    if (std::fabs(x - startX_) > kSlideThreshold)
        slid_ = true;
    if (slid_) {
        bool side = x > kWidth / 2;
        // Animates only on crossing the middle, 25.5, rather than restarting the animation at
        // every move.
        if (side != showingOn_)
            View::animate(0.15, 0, kAnimationOptionBeginFromCurrentState,
                          [this, side] { show(side, true); });
    }
    return true;
}

void Switch::endTrackingWithTouch(const Touch* touch, const Event*) {
    bool next = on_;
    // A slide takes the side shown even when there is no touch to locate. Sliding across and back
    // therefore leaves the state unchanged and sends nothing.
    if (slid_)
        next = showingOn_;
    else if (touch && isPointWithinSlop(touch->locationInView(this)))
        next = !on_;
    bool changed = next != on_;
    // Stored before the event goes out, so a handler that calls isOn sees the new state.
    on_ = next;
    View::animate(kAnimationDuration, 0,
                  kAnimationOptionBeginFromCurrentState | kAnimationOptionAllowUserInteraction,
                  [this] { show(on_, false); });
    if (changed)
        sendActionsForControlEvents(kControlEventValueChanged);
}

void Switch::cancelTrackingWithEvent(const Event*) {
    // on_ was never altered by the drag, so drawing it again undoes any side shown meanwhile, and
    // no event is due.
    View::animate(kAnimationDuration, 0, kAnimationOptionBeginFromCurrentState,
                  [this] { show(on_, false); });
}

}  // namespace tk
