#pragma once

#include <memory>
#include <optional>

#include "toolkit/controls/Control.h"

namespace tk {

// An on/off control of a fixed size. A tap flips it; a finger may also
// slide the thumb, and the side it is let go on decides. Either way
// value-changed is sent once, and only when the state really changed.
class Switch : public Control {
  public:
    static constexpr double kWidth = 51;
    static constexpr double kHeight = 31;
    static constexpr double kAnimationDuration = 0.25;

    Switch();
    // Only the origin is used: a switch keeps its own size.
    explicit Switch(const Rect& frame);

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);

    // Keeps its tap, and the slide of its thumb, from an ancestor's
    // one-finger pan.
    bool takesPrecedenceOverGestureRecognizer(const GestureRecognizer& recognizer) const override;

    Size intrinsicContentSize() const override { return {kWidth, kHeight}; }
    bool beginTrackingWithTouch(const Touch& touch, const Event* event) override;
    bool continueTrackingWithTouch(const Touch& touch, const Event* event) override;
    void endTrackingWithTouch(const Touch* touch, const Event* event) override;
    void cancelTrackingWithEvent(const Event* event) override;
    void layoutSubviews() override;

  protected:
    void stateDidChange() override;

  private:
    void show(bool on, bool pressed);

    bool on_ = false;
    std::shared_ptr<View> track_;
    std::shared_ptr<View> thumb_;
    double startX_ = 0;
    bool slid_ = false;
    bool showingOn_ = false;
};

}  // namespace tk
