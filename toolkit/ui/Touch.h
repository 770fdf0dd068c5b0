#pragma once

#include <memory>
#include <vector>

#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/Responder.h"

namespace tk {

class View;
class Window;
class GestureRecognizer;

// One finger, from its first contact until it lifts or is cancelled.
class Touch {
  public:
    enum class Phase { Began, Moved, Stationary, Ended, Cancelled };

    Phase phase() const { return phase_; }
    // The platform's finger number.
    int identifier() const { return id_; }
    // The run loop's clock at the last change.
    double timestamp() const { return timestamp_; }
    // In a view's coordinates; nullptr means the window's.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    // The view hit at first contact, for as long as it lives.
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<Window> window() const { return window_.lock(); }
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return recognizers_;
    }

  private:
    friend class TouchDispatcher;
    int id_ = 0;
    Phase phase_ = Phase::Began;
    double timestamp_ = 0;
    Point location_;  // window
    Point previous_;
    std::weak_ptr<View> view_;
    std::weak_ptr<Window> window_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    bool cancelledForView_ = false;
    bool deliverToView_ = true;
    // A recogniser holds it back from its view for now.
    bool heldFromView_ = false;
    // Its view was told it began (so it is told how it ends).
    bool viewHeard_ = false;
};

// The touches of one delivery: every finger currently down, with the ones
// that changed.
class Event {
  public:
    double timestamp() const { return timestamp_; }
    const TouchSet& allTouches() const { return touches_; }

  private:
    friend class TouchDispatcher;
    double timestamp_ = 0;
    TouchSet touches_;
};

}  // namespace tk
