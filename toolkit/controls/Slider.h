#pragma once

#include <memory>
#include <optional>

#include "toolkit/controls/Control.h"

namespace tk {

// A value between a minimum and a maximum, chosen by dragging a round thumb
// along a track. The value is kept within the range (a later change of the
// range clamps it again). A drag must start on the thumb (a finger-sized
// area around it); the thumb then follows the finger's horizontal motion,
// and a continuous slider reports value-changed at every step.
class Slider : public Control {
  public:
    static constexpr double kThumbDiameter = 28;
    static constexpr double kTrackHeight = 4;
    // How far around the thumb a finger may land and still hold it.
    static constexpr double kThumbTouchMargin = 12;

    Slider();
    explicit Slider(const Rect& frame);

    double value() const { return value_; }
    void setValue(double value, bool animated = false);
    double minimumValue() const { return minimum_; }
    void setMinimumValue(double minimum);
    double maximumValue() const { return maximum_; }
    void setMaximumValue(double maximum);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    // Where the thumb is for the current value, in bounds space.
    Rect thumbRect() const;
    Rect trackRect() const;

    bool beginTrackingWithTouch(const Touch& touch, const Event* event) override;
    bool continueTrackingWithTouch(const Touch& touch, const Event* event) override;
    void endTrackingWithTouch(const Touch* touch, const Event* event) override;

    // A drag that holds the thumb stays the slider's: an ancestor's
    // one-finger pan or sideways swipe does not take it.
    bool takesPrecedenceOverGestureRecognizer(const GestureRecognizer& recognizer) const override;

    Size intrinsicContentSize() const override { return {kViewNoIntrinsicMetric, 31}; }
    bool pointInside(Point p, const Event* event) const override;
    void layoutSubviews() override;

  protected:
    void tintColorDidChange() override;

  private:
    void build();
    void place();
    void recolor();
    double valueForThumbCenter(double x) const;

    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 1;
    bool continuous_ = true;
    std::shared_ptr<View> maximumTrack_;
    std::shared_ptr<View> minimumTrack_;
    std::shared_ptr<View> thumb_;
    // The finger's offset from the thumb's centre, kept through a drag.
    double grabOffset_ = 0;
    double valueAtTouchDown_ = 0;
};

}  // namespace tk
