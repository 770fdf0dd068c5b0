/*
 * Runs a dot that drifts by itself until a finger picks it up, then either falls into the hole or
 * drifts on. A repeating timer moves it; a touch stops that timer, and a release on the board
 * starts it again. `held_` and `dropping_` decide which events count, because touches and the pan
 * report the same finger. A drop in the hole is final and ends with the delegate being told.
 * Timer, pan and animation callbacks hold the dot weakly, so none of them keeps it alive.
 */
#include "games/CollectorDot.h"

#include <algorithm>
#include <cmath>

#include "app/Constants.h"
#include "app/DotSetting.h"
#include "classic/DotDrift.h"
#include "games/CollectorDotProtocol.h"
#include "games/DotPlacement.h"
#include "games/Hole.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/render/Path.h"
#include "toolkit/ui/Animation.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/PanGestureRecognizer.h"

namespace {

// Seconds between steps. `ballMovement_` is added whole at each tick, so a change here also
// changes how fast dots travel.
constexpr double kTick = 0.01;

// Callers also set the layer's own shadow opacity to `to`, which is the value that stays once the
// fade is over.
void animateShadowOpacity(tk::Layer& layer, double from, double to) {
    auto fade = tk::BasicAnimation::animationWithKeyPath("shadowOpacity");
    fade->fromValue = from;
    fade->toValue = to;
    fade->duration = 0.2;
    layer.addAnimation(fade, "shadowOpacity");
}

}  // namespace

// Only the size of `frame` matters in the end, since the centre is replaced below. `bounds` is the
// room the dot drifts in, while `field` limits where it starts and where it can be released.
std::shared_ptr<CollectorDot> CollectorDot::create(tk::Rect frame, tk::Rect field,
                                                   tk::Rect bounds) {
    auto dot = std::make_shared<CollectorDot>(frame);
    dot->boundsSize_ = bounds;
    dot->field_ = field;

    dot->setBackgroundColor(tk::Color::clear());
    dot->setOpaque(false);
    dot->setAlpha(0);
    dot->borderSize_ = kDotBorderSize.read();

    double w = frame.width();
    double h = frame.height();
    // With bounds 390 wide and a 40-point dot the room is 390 - 40 - 10 = 340, so an offset of at
    // most 340 puts the centre at 360 or less and the right edge at 380 or less.
    double x = std::trunc(w / 2 + randomOffsetWithinRoom(bounds.width() - w - 10));
    double y = std::trunc(field.y() + h / 2 + randomOffsetWithinRoom(field.height() - h - 10));
    dot->setCenter({x, y});

    dot->bgColor_ = Constants::randomColor();

    dot->setTransform(dot->transform().scaled(0.01, 0.01));
    tk::Layer& layer = dot->layer();
    layer.setShadowRadius(5);
    layer.setShadowOffset({0, 10});
    layer.setShadowColor(tk::Color::black());
    layer.setShadowOpacity(0);

    // The dot owns the pan recognizer, which owns its callback; a strong pointer in there would be
    // a cycle and the dot would never be freed.
    std::weak_ptr<CollectorDot> weak = dot;
    tk::View::animate(
        0.5, 0, tk::kAnimationOptionAllowUserInteraction,
        [&] {
            dot->setAlpha(1);
            dot->setTransform(tk::AffineTransform::identity());
        },
        [weak](bool) {
            // A dot picked up while it grew stays where the finger holds it.
            if (auto d = weak.lock(); d && !d->held_ && !d->dropping_)
                d->initializeTimer();
        });

    // Each component is 0 to 15 and not negative; leftward or upward motion comes from the
    // bounces. It must be set before changeSpeed(), which derives the movement from it.
    dot->originSpeed_ = {static_cast<double>(tk::random32() % 16),
                         static_cast<double>(tk::random32() % 16)};
    dot->changeSpeed();

    dot->pan_ = tk::PanGestureRecognizer::create([weak](tk::GestureRecognizer& r) {
        if (auto d = weak.lock())
            d->move(static_cast<tk::PanGestureRecognizer&>(r));
    });
    dot->pan_->setMaximumNumberOfTouches(2);
    // The dot hears its own touches alongside the pan: a tap releases it
    // through touchesEnded, a drag through the pan's end.
    dot->pan_->setCancelsTouchesInView(false);
    dot->pan_->setDelegate(std::weak_ptr<tk::GestureRecognizerDelegate>(dot));
    dot->addGestureRecognizer(dot->pan_);
    return dot;
}

CollectorDot::~CollectorDot() {
    stopTimer();
}

void CollectorDot::layoutSubviews() {
    tk::View::layoutSubviews();
    setupCircleLayer();
}

// Layout can run many times, but the disc is built only on the first pass, so a later change of
// colour or ring width would not show. For a 40-point dot with a 28-point border the ring becomes
// min(28, 10, 10) = 10: the oval has radius 10, the stroke covers radius 5 to 15, and a coloured
// centre of radius 5 remains.
void CollectorDot::setupCircleLayer() {
    if (!layer().sublayers().empty())
        return;
    setBackgroundColor(tk::Color::clear());
    tk::Rect b = bounds();
    // The ring lies inside the disc, from half its width to one and a half
    // widths in from the edge. Held to half the radius it leaves a coloured
    // centre; a thicker one covers the colour, and from the radius on there
    // is no disc left to draw at all (a 40-point dot with a 28-point ring).
    double ring = std::min({borderSize_, b.width() / 4, b.height() / 4});
    tk::render::Path oval;
    oval.addEllipseInRect(b.insetBy(ring, ring));
    circleLayer_ = std::make_shared<tk::ShapeLayer>();
    circleLayer_->setPath(std::move(oval));
    circleLayer_->setFillColor(bgColor_);
    circleLayer_->setStrokeColor(tk::Color::white());
    circleLayer_->setLineWidth(ring);
    circleLayer_->setMasksToBounds(false);
    layer().addSublayer(circleLayer_);
}

// Points per tick: an origin speed of 8 with a setting of 6 gives 8 * 6 / 12 = 4. The result
// replaces `ballMovement_`, so signs flipped by earlier bounces are lost and the dot takes its
// first heading again.
void CollectorDot::changeSpeed() {
    double s = kDotSpeed.read();
    ballMovement_ = {originSpeed_.x * s / 12, originSpeed_.y * s / 12};
}

// --- movement ---

void CollectorDot::initializeTimer() {
    // Without this a second call would leave two timers running and the dot would move at double
    // speed.
    stopTimer();
    std::weak_ptr<CollectorDot> weak = std::static_pointer_cast<CollectorDot>(shared_from_this());
    animationTimer_ = tk::RunLoop::main().scheduleTimer(kTick, true, [weak](tk::Timer& t) {
        if (auto d = weak.lock())
            d->animateBall();
        else
            t.invalidate();
    });
}

void CollectorDot::stopTimer() {
    if (animationTimer_)
        animationTimer_->invalidate();
    animationTimer_.reset();
}

bool CollectorDot::isMoving() const {
    return animationTimer_ && animationTimer_->isValid();
}

void CollectorDot::animateBall() {
    // The step is passed by value and the movement by reference, so a bounce flips the direction
    // for the next tick and not for this one.
    setCenter(driftStep(center(), frame().size, boundsSize_.size, ballMovement_, ballMovement_));
}

// --- touches ---

void CollectorDot::touchesBegan(const tk::TouchSet&, const tk::Event&) {
    // A second finger on a held dot must not enlarge it again, and a dot on its way into the hole
    // can't be caught.
    if (dropping_ || held_)
        return;
    held_ = true;
    animateShadowOpacity(layer(), 0, 0.5);
    layer().setShadowOpacity(0.5);

    if (auto* level = superview())
        level->bringSubviewToFront(this);

    tk::View::animate(0.2, 0, tk::kAnimationOptionAllowUserInteraction,
                      [&] { setTransform(transform().scaled(1.1, 1.1)); });
    stopTimer();
}

void CollectorDot::move(tk::PanGestureRecognizer& pan) {
    using State = tk::GestureRecognizer::State;
    State state = pan.state();
    if (state == State::Began || state == State::Changed) {
        // The touch may have been released already through touchesEnded; what the pan still
        // reports is then ignored, or it would drag a dot that is drifting again.
        if (!held_)
            return;
        stopTimer();
        const tk::View* level = superview();
        tk::Point c = center();
        if (field_.contains(c)) {
            tk::Point t = pan.translationInView(level);
            setCenter({c.x + t.x, c.y + t.y});
        } else {
            // Once the centre has left the field the finger no longer steers: each pan event
            // shifts the dot 10 points, down if the field starts below y 0 and up otherwise.
            setCenter({c.x, c.y + (field_.y() > 0 ? 10 : -10)});
        }
        // The translation adds up until it is cleared. Two moves of 5 points would otherwise be
        // read as 5 and then 10, taking the dot 15 points.
        pan.setTranslation({0, 0}, level);
    } else if (state == State::Ended || state == State::Cancelled) {
        touchEnded();
    }
}

void CollectorDot::touchesEnded(const tk::TouchSet&, const tk::Event&) {
    touchEnded();
}

void CollectorDot::touchesCancelled(const tk::TouchSet&, const tk::Event&) {
    // A touch taken away counts as a release, or the dot would stay held.
    touchEnded();
}

// One drag can arrive here twice, from the touch and from the pan; `held_` lets the first call do
// the work and turns the second away.
void CollectorDot::touchEnded() {
    if (!held_ || dropping_)
        return;
    held_ = false;

    // A drag out through an edge pushes the dot further away; it comes back
    // with its centre inside the field.
    tk::Point c = center();
    // In a field from (0, 60) to (320, 480) a centre at (-15, 500) becomes (0, 480). The field
    // must not have a negative width or height, as std::clamp needs its lower limit first.
    tk::Point inside{std::clamp(c.x, field_.minX(), field_.maxX()),
                     std::clamp(c.y, field_.minY(), field_.maxY())};
    if (inside != c)
        setCenter(inside);

    auto h = hole_.lock();
    // The centre decides, after it was brought back inside; a dot that merely overlaps the hole
    // stays on the board.
    if (h && h->frame().contains(center()))
        dropInHole();
    else
        dropOnGameBoard();
}

void CollectorDot::dropOnGameBoard() {
    tk::View::animate(0.2, 0, tk::kAnimationOptionAllowUserInteraction,
                      [&] { setTransform(tk::AffineTransform::identity()); });
    // The pick-up raised the dot above its siblings; raising the hole puts it over the dot again.
    if (auto h = hole_.lock(); h && superview())
        superview()->bringSubviewToFront(h.get());
    animateShadowOpacity(layer(), 0.5, 0);
    initializeTimer();
    layer().setShadowOpacity(0);
}

void CollectorDot::dropInHole() {
    // Nothing below clears this flag, so later touches and releases are ignored and the dot can be
    // dropped only once.
    dropping_ = true;
    stopTimer();
    if (auto d = delegate_.lock())
        d->playSound();

    auto h = hole_.lock();
    if (h) {
        std::weak_ptr<Hole> weakHole = h;
        tk::View::animate(
            0.2, 0, tk::kAnimationOptionAllowUserInteraction,
            [&] { h->setTransform(h->transform().scaled(1.1, 1.1)); },
            // A pulse cut off by the next drop's leaves the way back to it.
            [weakHole](bool finished) {
                if (auto hole = weakHole.lock(); hole && finished)
                    tk::View::animate(0.5,
                                      [&] { hole->setTransform(tk::AffineTransform::identity()); });
            });
    }

    std::weak_ptr<CollectorDot> weak = std::static_pointer_cast<CollectorDot>(shared_from_this());
    tk::Point target = h ? h->center() : center();
    tk::View::animate(
        0.5, 0,
        tk::kAnimationOptionAllowUserInteraction | tk::kAnimationOptionBeginFromCurrentState,
        [&] {
            setCenter(target);
            setAlpha(0);
            setTransform(transform().scaled(0.01, 0.01));
        },
        [weak](bool) {
            // This runs whether or not the animation finished, so the delegate still hears of a
            // drop that was cut short. Either object may be gone by then.
            if (auto d = weak.lock())
                if (auto delegate = d->delegate_.lock())
                    delegate->doneMoving(*d);
        });
}

void CollectorDot::willMoveToWindow(tk::Window* newWindow) {
    tk::View::willMoveToWindow(newWindow);
    // A dot taken off screen stops ticking even if something still owns it.
    if (!newWindow)
        stopTimer();
}
