#pragma once

#include <deque>
#include <limits>

#include "toolkit/ui/GestureRecognizer.h"

namespace tk {

// Follows fingers dragging across its view.
//
// It begins once the centroid of at least minimumNumberOfTouches fingers has
// moved more than kHysteresis points from where they landed; fingers beyond
// maximumNumberOfTouches are ignored. The translation counts from the
// landing point, so a view moved by it stays under the finger, and does not
// jump when fingers are added or lifted. It ends when the last finger lifts.
class PanGestureRecognizer : public GestureRecognizer {
  public:
    static constexpr double kHysteresis = 10;
    // The velocity is the finger's movement over about the last this long,
    // and over at least a frame, however close in time its events came.
    static constexpr double kVelocityWindow = 0.1;
    static constexpr double kShortestVelocitySpan = 1.0 / 60;

    using GestureRecognizer::GestureRecognizer;
    static std::shared_ptr<PanGestureRecognizer> create(Action action) {
        return std::make_shared<PanGestureRecognizer>(std::move(action));
    }

    size_t minimumNumberOfTouches() const { return minimum_; }
    size_t maximumNumberOfTouches() const { return maximum_; }
    void setMaximumNumberOfTouches(size_t n) { maximum_ = n < 1 ? 1 : n; }

    // In the coordinate space of `view` (nullptr: the window).
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Points per second over the last kVelocityWindow.
    Point velocityInView(const View* view) const;

  protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

  private:
    void sample(double time);

    size_t minimum_ = 1;
    size_t maximum_ = std::numeric_limits<size_t>::max();
    Point origin_;   // window
    Point current_;  // window
    struct Sample {
        double time;
        Point point;
    };
    std::deque<Sample> samples_;
};

}  // namespace tk
