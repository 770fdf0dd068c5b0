/*
 * Turns a horizontal drag into a number and draws that number as a thumb over two track views.
 * setValue is where value_ changes: it clamps and then calls place, which derives the frames from
 * the value and bounds. Touches run the other way, through valueForThumbCenter, which inverts the
 * geometry of thumbRect, so the two must change together. beginTrackingWithTouch records the grab
 * offset and starting value that the later tracking steps rely on.
 */
#include "toolkit/controls/Slider.h"

#include <algorithm>
#include <cmath>

#include "toolkit/foundation/SwipeDirection.h"
#include "toolkit/ui/PanGestureRecognizer.h"
#include "toolkit/ui/SwipeGestureRecognizer.h"

namespace tk {

namespace {
constexpr Color kTrackGray{0.47, 0.47, 0.5, 0.2};
}  // namespace

Slider::Slider() : Slider(Rect()) {}

Slider::Slider(const Rect& frame) : Control(frame) {
    setBackgroundColor(Color::clear());
    build();
}

void Slider::build() {
    maximumTrack_ = std::make_shared<View>();
    minimumTrack_ = std::make_shared<View>();
    thumb_ = std::make_shared<View>();
    // Order matters: the coloured track covers the grey one and the thumb lies on both. With
    // interaction off, touches go to the slider rather than to these parts.
    for (auto& v : {maximumTrack_, minimumTrack_, thumb_}) {
        v->setUserInteractionEnabled(false);
        addSubview(v);
    }
    maximumTrack_->layer().setCornerRadius(kTrackHeight / 2);
    minimumTrack_->layer().setCornerRadius(kTrackHeight / 2);
    Layer& t = thumb_->layer();
    t.setCornerRadius(kThumbDiameter / 2);
    t.setShadowColor(Color::black());
    t.setShadowOpacity(0.22);
    t.setShadowRadius(3);
    t.setShadowOffset({0, 2});
    t.setBorderWidth(0.5);
    t.setBorderColor(Color(0, 0, 0, 0.06));
    recolor();
    place();
}

void Slider::recolor() {
    maximumTrack_->setBackgroundColor(kTrackGray);
    minimumTrack_->setBackgroundColor(effectiveTintColor());
    thumb_->setBackgroundColor(Color::white());
}

void Slider::tintColorDidChange() {
    recolor();
}

void Slider::setValue(double value, bool animated) {
    // NaN would pass through std::clamp and end up in the thumb's frame, so the old value is kept.
    if (std::isnan(value))
        return;
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    if (animated)
        View::animate(0.2, 0, kAnimationOptionBeginFromCurrentState, [this] { place(); });
    else
        View::performWithoutAnimation([this] { place(); });
}

void Slider::setMinimumValue(double minimum) {
    minimum_ = minimum;
    // The limit set last wins and pushes the other along: a minimum of 5 on a 0 to 1 range gives 5
    // to 5, and the value becomes 5.
    if (maximum_ < minimum_)
        maximum_ = minimum_;
    setValue(value_);
}

void Slider::setMaximumValue(double maximum) {
    maximum_ = maximum;
    if (minimum_ > maximum_)
        minimum_ = maximum_;
    setValue(value_);
}

Rect Slider::trackRect() const {
    Rect b = bounds();
    return Rect(b.x(), b.midY() - kTrackHeight / 2, b.width(), kTrackHeight);
}

bool Slider::takesPrecedenceOverGestureRecognizer(const GestureRecognizer& recognizer) const {
    if (!isEnabled() || !isTracking())
        return false;
    // Only gestures that one finger could trigger compete with the drag; a two-finger pan is not
    // held back.
    if (auto* pan = dynamic_cast<const PanGestureRecognizer*>(&recognizer))
        return pan->minimumNumberOfTouches() == 1;
    if (auto* swipe = dynamic_cast<const SwipeGestureRecognizer*>(&recognizer))
        return swipe->numberOfTouchesRequired() == 1 &&
               (swipe->direction() &
                static_cast<unsigned>(SwipeDirection::left | SwipeDirection::right)) != 0;
    return false;
}

Rect Slider::thumbRect() const {
    Rect b = bounds();
    // The thumb stays wholly inside the bounds, so its left edge travels the width less one
    // diameter. At width 200 the span is 172, and 0.25 of a 0 to 1 range puts the edge at 43 and
    // the centre at 57.
    double span = std::max(0.0, b.width() - kThumbDiameter);
    double range = maximum_ - minimum_;
    double f = range > 0 ? (value_ - minimum_) / range : 0;
    return Rect(b.x() + span * f, b.midY() - kThumbDiameter / 2, kThumbDiameter, kThumbDiameter);
}

void Slider::place() {
    Rect track = trackRect();
    Rect thumb = thumbRect();
    maximumTrack_->setFrame(track);
    // The coloured part ends under the thumb's centre, where the thumb hides its end.
    minimumTrack_->setFrame(Rect(track.x(), track.y(), thumb.midX() - track.x(), track.height()));
    thumb_->setFrame(thumb);
}

void Slider::layoutSubviews() {
    Control::layoutSubviews();
    View::performWithoutAnimation([this] { place(); });
}

bool Slider::pointInside(Point p, const Event* event) const {
    // The thumb may be held a little beyond a thin slider's bounds.
    if (thumbRect().insetBy(-kThumbTouchMargin, -kThumbTouchMargin).contains(p))
        return true;
    return Control::pointInside(p, event);
}

double Slider::valueForThumbCenter(double x) const {
    Rect b = bounds();
    double span = b.width() - kThumbDiameter;
    if (span <= 0)
        return minimum_;
    // Undoes thumbRect: with width 200, a centre at 57 gives (57 - 14) / 172 = 0.25. Positions
    // beyond either end clamp to the limits.
    double f = std::clamp((x - b.x() - kThumbDiameter / 2) / span, 0.0, 1.0);
    return minimum_ + f * (maximum_ - minimum_);
}

bool Slider::beginTrackingWithTouch(const Touch& touch, const Event*) {
    Point p = touch.locationInView(this);
    Rect grab = thumbRect().insetBy(-kThumbTouchMargin, -kThumbTouchMargin);
    if (!grab.contains(p))
        return false;
    // Without this offset, a thumb gripped off centre would jump to the finger on the first move.
    grabOffset_ = p.x - thumbRect().midX();
    valueAtTouchDown_ = value_;
    return true;
}

bool Slider::continueTrackingWithTouch(const Touch& touch, const Event*) {
    Point p = touch.locationInView(this);
    double before = value_;
    setValue(valueForThumbCenter(p.x - grabOffset_));
    // The comparison uses the clamped value, so dragging on past an end sends nothing more.
    if (continuous_ && value_ != before)
        sendActionsForControlEvents(kControlEventValueChanged);
    return true;
}

void Slider::endTrackingWithTouch(const Touch* touch, const Event*) {
    // With no touch there is no final position, and the value from the last move stands.
    if (touch) {
        double before = value_;
        setValue(valueForThumbCenter(touch->locationInView(this).x - grabOffset_));
        if (continuous_ && value_ != before)
            sendActionsForControlEvents(kControlEventValueChanged);
    }
    // A slider that is not continuous reports once, on release, and stays silent if the thumb came
    // back to its starting value.
    if (!continuous_ && value_ != valueAtTouchDown_)
        sendActionsForControlEvents(kControlEventValueChanged);
}

}  // namespace tk
