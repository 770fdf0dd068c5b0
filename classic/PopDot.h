#pragma once

#include <memory>

#include "classic/DotDelegate.h"
#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/View.h"

namespace tk {
class ShapeLayer;
}

// The coloured disc with a white ring of the Classic game, the settings
// preview and the home background. It fades in, drifts in a straight line,
// bounces off the edges of its area and, when told to pop, hands itself to
// the pop animation of the side that was hit. Touches are found by its
// level view; the dot itself takes none.
class PopDot : public tk::View {
  public:
    // An invisible dot, not yet moving, placed at random wholly inside
    // `bounds` (the area in its level view's coordinates). The caller adds it
    // to its level view.
    static std::shared_ptr<PopDot> create(tk::Rect bounds, double size);
    explicit PopDot(tk::Rect bounds);

    // Resizes to a size x size square around the current centre.
    void setSize(double size);
    double size() const { return size_; }
    void setSpeed(double speed);
    double speed() const { return speed_; }
    void setBorderSize(double borderSize);
    double borderSize() const { return borderSize_; }

    // Velocity from the current "dotSpeed" setting.
    void dotChanged();
    // Redraws the disc and the ring from the bounds, colour and ring width.
    void updateLayerAppearance();
    void layoutSubviews() override;

    // One step of motion, `dt` seconds after the previous one.
    void animateBall(double dt);
    // `point` is in the dot's own coordinates.
    void popWithAnimationForPoint(tk::Point point);
    // Which of the six 60-degree sectors, clockwise from the right of the
    // centre, holds `point` (dot coordinates).
    int sectorForPoint(tk::Point point) const;

    bool isAnimating() const { return isAnimating_; }
    void setIsAnimating(bool animating) { isAnimating_ = animating; }
    tk::Color bgColor() const { return bgColor_; }
    tk::Point ballMovement() const { return ballMovement_; }
    void setBallMovement(tk::Point movement) { ballMovement_ = movement; }
    tk::Rect boundsSize() const { return boundsSize_; }
    double randX() const { return randX_; }
    double randY() const { return randY_; }

    std::shared_ptr<DotDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DotDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<tk::ShapeLayer>& circleLayer() const { return circleLayer_; }
    const std::shared_ptr<tk::ShapeLayer>& borderLayer() const { return borderLayer_; }

  private:
    bool isAnimating_ = false;
    // Set at the pop, so the end of the fade-in cannot set the dot moving.
    bool popped_ = false;
    tk::Color bgColor_;
    double borderSize_ = 0;
    double size_ = 0;
    double speed_ = 0;
    std::weak_ptr<DotDelegate> delegate_;
    double randY_ = 0;
    double randX_ = 0;
    std::shared_ptr<tk::ShapeLayer> circleLayer_;
    std::shared_ptr<tk::ShapeLayer> borderLayer_;
    // Points per fiftieth of a second.
    tk::Point ballMovement_;
    tk::Rect boundsSize_;
};
