#pragma once

#include <memory>

#include "app/QGHomeButtonDelegate.h"
#include "toolkit/controls/Button.h"
#include "toolkit/foundation/Geometry.h"

namespace tk {
class TapGestureRecognizer;
}

// The in-game way home, in the top left corner of every game screen. A first
// tap arms it for three seconds; a second tap within them goes home, so a
// child's stray tap never ends a game.
class QGHomeButton : public tk::Button {
  public:
    // The frame is ignored: the button always sits at restingFrame().
    explicit QGHomeButton(tk::Rect frame = {});
    // (20, 20, 60, 64) in its parent; armed, it grows by 1.3 about its centre.
    static tk::Rect restingFrame() { return {20, 20, 60, 64}; }
    ~QGHomeButton() override;

    // First tap: arms the button and schedules deactivate() after 3 s.
    void activate();
    // Back to idle when nothing happened within the 3 s.
    void deactivate();
    // A tap while armed: tells the delegate.
    void goHome();

    std::shared_ptr<QGHomeButtonDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QGHomeButtonDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    bool active() const { return active_; }

    bool gestureRecognizerShouldBegin(tk::GestureRecognizer& recognizer) override;

  private:
    bool active_ = false;
    std::shared_ptr<tk::TapGestureRecognizer> activateGesture_;
    std::shared_ptr<tk::TapGestureRecognizer> goHomeGesture_;
    std::weak_ptr<QGHomeButtonDelegate> delegate_;
};
