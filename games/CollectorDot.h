#pragma once

#include <memory>

#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/GestureRecognizer.h"
#include "toolkit/ui/View.h"

namespace tk {
class PanGestureRecognizer;
class ShapeLayer;
class Timer;
}  // namespace tk

class CollectorDotProtocol;
class Hole;

// A Collector dot: a ring-edged disc that grows in at a random place, then
// drifts on a 100 Hz timer and bounces off the edges of its bounds. A finger
// picks it up and drags it; released over the hole it drops in, elsewhere
// it drifts on.
class CollectorDot : public tk::View, public tk::GestureRecognizerDelegate {
  public:
    static std::shared_ptr<CollectorDot> create(tk::Rect frame, tk::Rect field, tk::Rect bounds);
    explicit CollectorDot(tk::Rect frame) : tk::View(frame) {}
    ~CollectorDot() override;

    std::shared_ptr<CollectorDotProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CollectorDotProtocol> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<Hole> hole() const { return hole_.lock(); }
    void setHole(std::weak_ptr<Hole> hole) { hole_ = std::move(hole); }

    void layoutSubviews() override;
    void setupCircleLayer();

    // Base velocity scaled by the current "dotSpeed".
    void changeSpeed();
    void initializeTimer();
    // One movement tick.
    void animateBall();
    // The pan's handler.
    void move(tk::PanGestureRecognizer& pan);

    void touchesBegan(const tk::TouchSet& touches, const tk::Event& event) override;
    void touchesEnded(const tk::TouchSet& touches, const tk::Event& event) override;
    void touchesCancelled(const tk::TouchSet& touches, const tk::Event& event) override;
    // A release by the touch or the pan, whichever comes first.
    void touchEnded();
    void dropInHole();
    void dropOnGameBoard();

    void willMoveToWindow(tk::Window* newWindow) override;

    tk::Point ballMovement() const { return ballMovement_; }
    void setBallMovement(tk::Point movement) { ballMovement_ = movement; }
    tk::Point originSpeed() const { return originSpeed_; }
    tk::Rect boundsSize() const { return boundsSize_; }
    tk::Rect field() const { return field_; }
    double borderSize() const { return borderSize_; }
    tk::Color bgColor() const { return bgColor_; }
    bool isMoving() const;
    bool isHeld() const { return held_; }
    bool isDropping() const { return dropping_; }

  private:
    void stopTimer();

    tk::Point ballMovement_;
    tk::Point originSpeed_;
    tk::Rect boundsSize_;
    tk::Rect field_;
    std::shared_ptr<tk::Timer> animationTimer_;
    std::weak_ptr<CollectorDotProtocol> delegate_;
    std::weak_ptr<Hole> hole_;
    double borderSize_ = 0;
    tk::Color bgColor_ = tk::Color(0, 0, 1, 1);
    // Picked up and not yet released; set on the way into the hole.
    bool held_ = false;
    bool dropping_ = false;
    std::shared_ptr<tk::PanGestureRecognizer> pan_;
    std::shared_ptr<tk::ShapeLayer> circleLayer_;
};
