#pragma once

#include <map>

#include "toolkit/ui/GestureRecognizer.h"

namespace tk {

// Recognises a number of taps with a number of fingers.
//
// A tap is every required finger down (never more at once), each staying
// within kAllowableMovement points of where it landed, and all lifted within
// kMaximumPressDuration of the first landing. For several taps, each next
// tap must land within kMaximumTapInterval of the last lift and within
// kMaximumTapDistance of the first tap. Anything else fails, so a tap
// recogniser never fires for a swipe or a drag.
class TapGestureRecognizer : public GestureRecognizer {
  public:
    static constexpr double kAllowableMovement = 10;
    static constexpr double kMaximumPressDuration = 1.5;
    static constexpr double kMaximumTapInterval = 0.35;
    static constexpr double kMaximumTapDistance = 40;

    using GestureRecognizer::GestureRecognizer;
    static std::shared_ptr<TapGestureRecognizer> create(Action action) {
        return std::make_shared<TapGestureRecognizer>(std::move(action));
    }

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int n) { tapsRequired_ = n < 1 ? 1 : n; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }

  protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

  private:
    void fail();

    int tapsRequired_ = 1;
    int touchesRequired_ = 1;
    int taps_ = 0;
    size_t down_ = 0;
    size_t mostDown_ = 0;
    double pressStart_ = 0;
    double lastLift_ = 0;
    Point firstTap_;
    std::map<const Touch*, Point> starts_;
    bool waiting_ = false;
};

}  // namespace tk
