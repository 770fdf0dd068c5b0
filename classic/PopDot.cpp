/*
 * Creates, moves and pops a dot. The end of the fade-in started by create sets isAnimating_, and
 * until then animateBall does nothing; after that each step sends position and velocity through
 * driftStep. A pop stops the motion, tells the delegate and starts the handler for the touched
 * sector, whose completion takes the dot out of its parent.
 */
#include "classic/PopDot.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "app/Constants.h"
#include "app/DotSetting.h"
#include "classic/DotAnimationManager.h"
#include "classic/DotDrift.h"
#include "toolkit/foundation/Numeric.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/render/Path.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/Layer.h"

// The view starts empty and gets its size from create; `bounds` is only kept as the area to drift
// in.
PopDot::PopDot(tk::Rect bounds) : tk::View(tk::Rect()), boundsSize_(bounds) {}

std::shared_ptr<PopDot> PopDot::create(tk::Rect bounds, double size) {
    auto dot = std::make_shared<PopDot>(bounds);
    dot->setAlpha(0);

    // Held weakly, so the pending fade does not keep a discarded dot alive.
    std::weak_ptr<PopDot> weak = dot;
    tk::View::animate(
        0.5, 0,
        tk::kAnimationOptionBeginFromCurrentState | tk::kAnimationOptionAllowAnimatedContent,
        [&] { dot->setAlpha(1); },
        [weak](bool) {
            if (auto d = weak.lock(); d && !d->popped_)
                d->isAnimating_ = true;
        });

    // Drawn before dotChanged below, which multiplies these two by the speed setting.
    dot->randX_ = Constants::randomNumberBetweenMin(-1, 1);
    dot->randY_ = Constants::randomNumberBetweenMin(-1, 1);

    // A background would fill the whole square around the disc, so the colour goes to the circle
    // layer instead.
    dot->setBackgroundColor(tk::Color::clear());
    dot->bgColor_ = Constants::randomColor();
    dot->updateLayerAppearance();

    // The random range collapses to one value when the area leaves less
    // than 12 points around the dot (or the stored size is not a number).
    int w = tk::clampedInt(bounds.width() - size - 10, 1, INT_MAX);
    int h = tk::clampedInt(bounds.height() - size - 10, 1, INT_MAX);
    uint32_t r1 = tk::random32();
    uint32_t r2 = tk::random32();
    // For an area 390 wide and a size of 120, w is 260, so x runs from 60 to 319 and the right
    // edge stays at or below 379. The lower limit of 1 on w keeps the modulus from being zero.
    double x = std::trunc(size * 0.5 + static_cast<double>(r1 % static_cast<uint32_t>(w)));
    double y = std::trunc(size * 0.5 + static_cast<double>(r2 % static_cast<uint32_t>(h)));

    dot->setSize(size);
    dot->setCenter({x, y});
    dot->setBorderSize(kDotBorderSize.read());

    dot->setUserInteractionEnabled(false);
    dot->dotChanged();
    return dot;
}

// Leaves the layer paths as they are; updateLayerAppearance, reached through layout or
// setBorderSize, fits them to the new bounds.
void PopDot::setSize(double size) {
    size_ = size;
    tk::Point c = center();
    setBounds(tk::Rect(0, 0, size, size));
    setCenter(c);
}

void PopDot::setSpeed(double speed) {
    speed_ = speed;
    dotChanged();
}

void PopDot::setBorderSize(double borderSize) {
    borderSize_ = borderSize;
    updateLayerAppearance();
}

void PopDot::dotChanged() {
    double s = kDotSpeed.read();
    // Starts again from the direction drawn in create, so a component flipped by a bounce gets its
    // first sign back.
    ballMovement_ = {randX_ * s, randY_ * s};
    if (tk::Application::shared().idiom() == tk::UserInterfaceIdiom::Pad)
        ballMovement_ = ballMovement_ * 2;
}

void PopDot::updateLayerAppearance() {
    // The layers are made once and reused on later calls, with the circle added first so that the
    // ring lies on top.
    if (!circleLayer_) {
        circleLayer_ = std::make_shared<tk::ShapeLayer>();
        layer().addSublayer(circleLayer_);
    }
    if (!borderLayer_) {
        borderLayer_ = std::make_shared<tk::ShapeLayer>();
        layer().addSublayer(borderLayer_);
    }
    tk::render::Path oval;
    oval.addEllipseInRect(bounds());

    circleLayer_->setPath(oval);
    circleLayer_->setFillColor(bgColor_);
    circleLayer_->setStrokeColor(tk::Color::clear());
    circleLayer_->setLineWidth(0);

    borderLayer_->setPath(std::move(oval));
    borderLayer_->setFillColor(tk::Color::clear());
    borderLayer_->setStrokeColor(tk::Color::white());
    borderLayer_->setLineWidth(borderSize_);
}

void PopDot::layoutSubviews() {
    tk::View::layoutSubviews();
    updateLayerAppearance();
}

void PopDot::animateBall(double dt) {
    if (!isAnimating_)
        return;
    // Scaling by dt keeps the speed independent of the frame rate: 0.02 seconds moves the dot by
    // one ballMovement_, 0.04 by two.
    tk::Point step{ballMovement_.x * (dt * 50), ballMovement_.y * (dt * 50)};
    // driftStep may flip ballMovement_ through its reference; the step was computed before, so a
    // bounce shows from the next call on.
    setCenter(driftStep(center(), frame().size, boundsSize_.size, step, ballMovement_));
}

int PopDot::sectorForPoint(tk::Point point) const {
    tk::Rect b = bounds();
    // y grows downwards, so angles run clockwise: straight below the centre is pi / 2, or 1.5
    // sectors, giving 1; straight above becomes 3 pi / 2, giving 4.
    double angle = std::atan2(point.y - b.height() * 0.5, point.x - b.width() * 0.5);
    if (angle < 0)
        angle += 2 * std::numbers::pi;
    // A tiny negative angle can round up to exactly 2 pi: that is sector 0.
    // A dot of no finite size has no angle (NaN): sector 0 then.
    return tk::clampedInt(std::floor(angle / (std::numbers::pi / 3)), 0, 6) % 6;
}

void PopDot::popWithAnimationForPoint(tk::Point point) {
    int sector = sectorForPoint(point);
    // Both flags change before the delegate is called, so it already sees a dot at rest.
    isAnimating_ = false;
    popped_ = true;
    // The delegate may drop its reference to the dot; the parent and this
    // call keep it alive through the animation's start.
    auto self = std::static_pointer_cast<PopDot>(shared_from_this());
    if (auto d = delegate_.lock())
        d->dotPopped(*this);
    // The completion holds the dot weakly; if the dot is gone by then, there is nothing to remove.
    std::weak_ptr<PopDot> weak = self;
    DotAnimationManager::animationFor(sector)->performAnimationOn(self, [weak] {
        if (auto d = weak.lock())
            d->removeFromSuperview();
    });
}
