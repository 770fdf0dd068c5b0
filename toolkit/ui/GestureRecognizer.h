#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/Touch.h"

namespace tk {

class View;
class GestureRecognizer;

class GestureRecognizerDelegate {
  public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& recognizer,
                                                                GestureRecognizer& other) {
        (void)recognizer, (void)other;
        return false;
    }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& recognizer,
                                                     const Touch& touch) {
        (void)recognizer, (void)touch;
        return true;
    }
};

// Watches the touches that land in its view (or the view's subviews) before
// the view hears of them. Touches reach recognisers of the deepest view
// first. A view a touch landed in may keep a gesture from its ancestors'
// recognisers (View::takesPrecedenceOverGestureRecognizer). When one
// recognises, every other recogniser on those touches that
// is not allowed to recognise simultaneously fails, and (unless
// cancelsTouchesInView is off) the view gets touchesCancelled and nothing
// more of those touches.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
  public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    static constexpr State Recognized = State::Ended;
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = nullptr);
    virtual ~GestureRecognizer() = default;

    void addTarget(Action action);
    State state() const { return state_; }
    View* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
    // A finger this recogniser follows reaches the view it landed on only
    // this many seconds after it lands, or as it lifts if sooner; a finger
    // the recogniser takes in the meantime never reaches the view at all.
    double viewTouchDelay() const { return viewTouchDelay_; }
    void setViewTouchDelay(double seconds) { viewTouchDelay_ = seconds; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }

    // The centroid of its touches (the last one, once they lifted).
    Point locationInView(const View* view) const;
    size_t numberOfTouches() const { return touches_.size(); }

  protected:
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    // Back to Possible with no memory of past touches.
    virtual void reset();

    // Moves the state on, running the rules above and the actions.
    void setState(State state);
    // Stops following a touch (a pan ignores fingers beyond its maximum).
    void ignoreTouch(const std::shared_ptr<Touch>& touch);
    // The touches followed now, still down or lifting in this delivery.
    const TouchSet& touches() const { return touches_; }
    // The centroid of the followed touches in window coordinates.
    Point centroid() const;

  private:
    friend class TouchDispatcher;
    friend class View;

    bool isActive() const {
        return state_ == State::Possible || state_ == State::Began || state_ == State::Changed;
    }
    bool isTerminal() const {
        return state_ == State::Ended || state_ == State::Cancelled || state_ == State::Failed;
    }
    bool allowsSimultaneous(GestureRecognizer& other);
    std::vector<GestureRecognizer*> rivals();
    // Whether a view between a touch's view and this recogniser's view
    // keeps the gesture for itself.
    bool yieldsToTouchedView() const;
    void fire();

    View* view_ = nullptr;
    State state_ = State::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    double viewTouchDelay_ = 0;
    std::vector<Action> actions_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    TouchSet touches_;
    Point lastLocation_;
};

}  // namespace tk
