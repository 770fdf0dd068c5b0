#pragma once

#include <map>

#include "toolkit/foundation/SwipeDirection.h"
#include "toolkit/ui/GestureRecognizer.h"

namespace tk {

// Recognises a quick straight stroke of a number of fingers in one of the
// directions of its mask (SwipeDirection bits).
//
// Exactly numberOfTouchesRequired fingers must come down (one more fails
// it), and every one of them must travel at least kMinimumTravel points from
// where it landed, within kMaximumDuration seconds of the first landing, in
// the same one of the allowed directions, no more than kAngleTolerance
// degrees off its axis. A finger lifting first, a stroke too slow, or a
// finger that travels far enough the wrong way fails it. It recognises on
// the move that completes the stroke, so a tap on the same view never
// reaches it and fails over to the tap recognisers.
class SwipeGestureRecognizer : public GestureRecognizer {
  public:
    static constexpr double kMinimumTravel = 50;
    static constexpr double kMaximumDuration = 0.5;
    static constexpr double kAngleTolerance = 30;

    using GestureRecognizer::GestureRecognizer;
    static std::shared_ptr<SwipeGestureRecognizer> create(Action action) {
        return std::make_shared<SwipeGestureRecognizer>(std::move(action));
    }

    unsigned direction() const { return direction_; }
    void setDirection(unsigned direction) { direction_ = direction; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }

  protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

  private:
    // The allowed direction of a stroke, or 0.
    unsigned directionOf(Point travel) const;

    unsigned direction_ = SwipeDirection::right;
    int touchesRequired_ = 1;
    double start_ = 0;
    std::map<const Touch*, Point> starts_;
};

}  // namespace tk
