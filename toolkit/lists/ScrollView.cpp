// A scrolling view.
//   content       size, insets, offsets, the bar above and where it settles
//   dragging      the pan, the rubber band at the edges
//   motion        coasting after a flick and the bounce back
//   indicators    showing, flashing and fading the bars
#include "toolkit/lists/ScrollView.h"

#include "toolkit/ui/ViewController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/controls/Control.h"
#include "toolkit/foundation/Numeric.h"
#include "toolkit/ui/GestureRecognizer.h"
#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/TouchDispatcher.h"

namespace tk {

namespace {

constexpr double kIndicatorThickness = 3;
constexpr double kIndicatorMargin = 3;
constexpr double kIndicatorMinimumLength = 36;
// Below this speed (points per second) a coasting axis stops.
constexpr double kRestSpeed = 8;
constexpr double kScrollAnimationDuration = 0.3;
// The spring that pulls overscrolled content back: critically damped, so
// it settles without swinging past the edge.
constexpr double kSpringOmega = 13.5;
// The furthest a flick carries content past its edge.
constexpr double kMostBounce = 120;

// Axis 0 is x and anything else is y, so step can run the same arithmetic on both.
double get(Point p, int axis) {
    return axis == 0 ? p.x : p.y;
}
void set(Point& p, int axis, double v) {
    (axis == 0 ? p.x : p.y) = v;
}

}  // namespace

// Lets a drag take only touches the scroll view may cancel.
class ScrollView::PanDelegate : public GestureRecognizerDelegate {
  public:
    explicit PanDelegate(ScrollView* owner) : owner_(owner) {}
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch& touch) override {
        auto view = touch.view();
        return !(view && view.get() != owner_ &&
                 !owner_->touchesShouldCancelInContentView(view.get()));
    }
    ScrollView* owner_;
};

// A finger landing on coasting content stops it, and that touch is no tap:
// the content under it never hears of it.
class ScrollView::Pan : public PanGestureRecognizer {
  public:
    Pan(ScrollView* owner, Action action)
        : PanGestureRecognizer(std::move(action)), owner_(owner) {}

  protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override {
        // touchLanded is true when it stopped a motion. A touch on content already at rest goes on
        // to the views as usual.
        if (owner_->touchLanded())
            TouchDispatcher::shared().cancelTouchesForViews(touches);
        PanGestureRecognizer::touchesBegan(touches, event);
    }
    // A finger that stopped the content and lifted without dragging leaves
    // it where it is, unless that is half way through a large title.
    void touchesEnded(const TouchSet& touches, const Event& event) override {
        PanGestureRecognizer::touchesEnded(touches, event);
        // If the drag's end has already started a motion, link_ is set and settle does nothing, so
        // this matters for touches that never became a drag.
        owner_->settle();
    }
    void touchesCancelled(const TouchSet& touches, const Event& event) override {
        PanGestureRecognizer::touchesCancelled(touches, event);
        owner_->settle();
    }

  private:
    ScrollView* owner_;
};

ScrollView::ScrollView() : ScrollView(Rect{}) {}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
    panDelegate_ = std::make_shared<PanDelegate>(this);
    pan_ = std::make_shared<Pan>(this, [this](GestureRecognizer&) { handlePan(*pan_); });
    // One finger drives the offset, so a second finger cannot shift the translation that handlePan
    // reads.
    pan_->setMaximumNumberOfTouches(1);
    pan_->setViewTouchDelay(kContentTouchDelay);
    pan_->setDelegate(panDelegate_);
    addGestureRecognizer(pan_);
}

ScrollView::~ScrollView() {
    // The run loop must stop ticking for a view that is gone; the weak pointer in the callback
    // covers a tick that still arrives.
    if (link_)
        link_->invalidate();
}

bool ScrollView::touchesShouldCancelInContentView(View* view) {
    // The walk starts at the touched view and climbs, so a label inside a button counts as the
    // button. It stops at this view, so a control that encloses the scroll view has no say.
    for (View* v = view; v && v != this; v = v->superview())
        if (dynamic_cast<Control*>(v))
            return false;
    return true;
}

void ScrollView::setContentSize(Size size) {
    if (size == contentSize_)
        return;
    // The offset is left alone, so content that shrinks can leave it beyond maximumContentOffset.
    contentSize_ = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
    if (insets == contentInset_)
        return;
    // The content stays where it is on screen relative to the new top.
    Point offset = contentOffset();
    // With the top inset going from 0 to 64, an offset of 0 becomes -64, the new minimum, and an
    // offset of 100 becomes 36.
    offset.x -= insets.left - contentInset_.left;
    offset.y -= insets.top - contentInset_.top;
    // Stored before the offset moves, because tellTheBarAbove adds the inset to the offset: -64 +
    // 64 still reports a scroll distance of 0.
    contentInset_ = insets;
    setContentOffset(offset);
    // A change to the right or bottom inset leaves the offset equal, and setContentOffset then
    // returns early, so the indicators need this layout request of their own.
    setNeedsLayout();
}

void ScrollView::setScrollEnabled(bool on) {
    scrollEnabled_ = on;
    pan_->setEnabled(on);
}

Point ScrollView::minimumContentOffset() const {
    return {-contentInset_.left, -contentInset_.top};
}

Point ScrollView::maximumContentOffset() const {
    Size b = bounds().size;
    Point lo = minimumContentOffset();
    // Content shorter than the view would give a maximum below the minimum. With height 300, a top
    // inset of 64 and a view 600 high, 300 - 600 = -300 is raised to -64, so the content has a
    // single resting place at its top.
    return {std::max(lo.x, contentSize_.width + contentInset_.right - b.width),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height)};
}

bool ScrollView::canScrollHorizontally() const {
    return contentSize_.width + contentInset_.left + contentInset_.right > bounds().width();
}

bool ScrollView::canScrollVertically() const {
    return alwaysBounceVertical_ ||
           contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height();
}

// A list that reaches up under its screen's navigation bar tells the bar how
// far it has scrolled (which collapses a large title and shows the bar's
// backdrop), and notes how much of its top the bar covers now.
NavigationBar* ScrollView::barAbove() const {
    // The nearest view controller up the tree decides; controllers further out are not tried when
    // it yields no bar.
    for (const View* v = this; v; v = v->superview()) {
        ViewController* screen = v->viewController();
        if (!screen)
            continue;
        NavigationController* nav = screen->navigationController();
        // A screen covered by another on the stack must not move the bar that now belongs to the
        // top one.
        if (!nav || nav->topViewController() != screen || nav->isNavigationBarHidden())
            return nullptr;
        return &nav->navigationBar();
    }
    return nullptr;
}

void ScrollView::tellTheBarAbove() {
    // Cleared first, so every early return below leaves it empty, which settledOffsetY reads as
    // not lying under a bar.
    barCoverage_.reset();
    NavigationBar* bar = barAbove();
    if (!bar)
        return;
    const double barTop = bar->convertPointToView({0, 0}, nullptr).y;
    const double myTop = convertRectToView(bounds(), nullptr).minY();
    // A scroll view lower on the screen (a carousel, a page's own scroller)
    // is not what the bar shows over: it leaves the bar alone. A new top
    // screen starts the bar afresh.
    if (myTop >= barTop + bar->barHeight())
        return;
    // Adding the inset makes the distance 0 at the top: with an inset of 64, offset -64 gives 0
    // and offset -20 gives 44.
    bar->setContentScrollDistance(contentOffset().y + adjustedContentInset().top);
    // Measured after the bar has heard the new distance, since that can change the bar's height.
    barCoverage_ = barTop + bar->bounds().height() - myTop;
}

double ScrollView::settledOffsetY(double y) const {
    NavigationBar* bar = barAbove();
    if (!bar || !barCoverage_)
        return y;
    const double top = adjustedContentInset().top;
    const double distance = y + top;
    const double settled = bar->settledScrollDistance(distance, maximumContentOffset().y + top);
    // Unchanged means y itself: (y + top) - top can miss y by a rounding, and
    // a flick headed past the end would then be eased there and left there.
    return settled == distance ? y : settled - top;
}

void ScrollView::settle() {
    // A running motion does its own settling when it ends, and a finger still dragging decides the
    // offset itself.
    if (link_ || dragging_)
        return;
    const double y = contentOffset().y;
    if (const double settled = settledOffsetY(y); settled != y)
        settleTo(settled);
}

// Eases there as the end of the motion a drag or flick began: the delegate
// hears of it as a deceleration.
void ScrollView::settleTo(double y) {
    // Comes before the flags are set, because stopMotion clears both of them.
    stopMotion();
    animFrom_ = contentOffset();
    // Clamping x brings sideways overscroll back in during the same ease.
    animTo_ = {std::clamp(animFrom_.x, minimumContentOffset().x, maximumContentOffset().x), y};
    animElapsed_ = 0;
    animatingTo_ = decelerating_ = true;
    startMotion();
}

void ScrollView::setContentOffset(Point offset) {
    Rect b = bounds();
    // An unchanged offset raises no callbacks, so a delegate that sets the same offset again does
    // not recurse.
    if (b.origin == offset)
        return;
    b.origin = offset;
    setBounds(b);
    setNeedsLayout();
    // Goes before didScroll so that a subclass reading barCoverage() there sees the value for the
    // new offset.
    tellTheBarAbove();
    didScroll();
    if (auto d = scrollDelegate())
        d->scrollViewDidScroll(*this);
    // A plain jump made while nothing moves leaves the indicators hidden.
    if (dragging_ || decelerating_ || animatingTo_)
        flashIndicators();
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    // Needed for the unanimated case too, or the next tick of a coast would overwrite the new
    // offset. The delegate hears nothing of the motion cut short.
    stopMotion();
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    animFrom_ = contentOffset();
    // The target is not clamped, and a target equal to the current offset still runs its full time
    // and reports its end.
    animTo_ = offset;
    animElapsed_ = 0;
    animatingTo_ = true;
    startMotion();
}

// --- dragging ---------------------------------------------------------------

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    if (&recognizer != pan_.get())
        return View::gestureRecognizerShouldBegin(recognizer);
    if (!scrollEnabled_)
        return false;
    // Measured in the superview because scrolling shifts this view's own coordinates under the
    // finger.
    Point t = pan_->translationInView(superview());
    // The larger component picks the axis and a tie counts as vertical. A translation of (10, 4)
    // is horizontal, so the drag does not begin if the content cannot scroll that way.
    bool horizontal = std::fabs(t.x) > std::fabs(t.y);
    // Pulled down from its top, a list in a sheet hands the pull to the
    // sheet, which follows the finger and closes.
    if (!horizontal && t.y > 0 && contentOffset().y <= minimumContentOffset().y && isInSheet())
        return false;
    return horizontal ? canScrollHorizontally() : canScrollVertically();
}

bool ScrollView::isInSheet() const {
    // Unlike barAbove, this keeps climbing past controllers that are not sheets, so a screen
    // nested inside a sheet counts.
    for (const View* v = this; v; v = v->superview())
        if (ViewController* controller = v->viewController())
            if (controller->isPresentedAsSheet())
                return true;
    return false;
}

bool ScrollView::touchLanded() {
    if (!decelerating_ && !animatingTo_)
        return false;
    // Read before stopMotion clears it.
    bool wasDecelerating = decelerating_;
    stopMotion();
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    Point o = contentOffset();
    // Content caught while overscrolled jumps straight to its edge instead of springing there.
    setContentOffset({std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)});
    fadeIndicators();
    // A stopped coast is reported as ended; a stopped setContentOffset animation is not reported.
    if (wasDecelerating)
        if (auto d = scrollDelegate())
            d->scrollViewDidEndDecelerating(*this);
    return true;
}

double ScrollView::rubberBand(double offset, double min, double max, double dimension) const {
    if (offset >= min && offset <= max)
        return offset;
    // The dimension check also keeps the division below from dividing by zero.
    if (!bounces_ || dimension <= 0)
        return std::clamp(offset, min, max);
    auto stretch = [dimension](double d) {
        // Resistance grows with the pull and the result stays below the dimension. In a view 600
        // high, a pull of 100 gives (1 - 1 / 1.0917) * 600, about 50 points, and a pull of 300
        // gives about 129.
        return (1 - 1 / (d * 0.55 / dimension + 1)) * dimension;
    };
    return offset < min ? min - stretch(min - offset) : max + stretch(offset - max);
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    const View* space = superview();
    switch (pan.state()) {
        case GestureRecognizer::State::Began: {
            stopMotion();
            dragging_ = tracking_ = true;
            dragStart_ = contentOffset();
            if (auto d = scrollDelegate())
                d->scrollViewWillBeginDragging(*this);
            [[fallthrough]];
        }
        case GestureRecognizer::State::Changed: {
            Point t = pan.translationInView(space);
            Point lo = minimumContentOffset(), hi = maximumContentOffset();
            Point o = contentOffset();
            Size b = bounds().size;
            if (canScrollHorizontally())
                o.x = rubberBand(dragStart_.x - t.x, lo.x, hi.x, b.width);
            if (canScrollVertically())
                o.y = rubberBand(dragStart_.y - t.y, lo.y, hi.y, b.height);
            setContentOffset(o);
            break;
        }
        case GestureRecognizer::State::Ended:
        case GestureRecognizer::State::Cancelled: {
            dragging_ = tracking_ = false;
            Point v = pan.velocityInView(space) * -1.0;
            if (pan.state() == GestureRecognizer::State::Cancelled)
                v = {};
            if (!canScrollHorizontally())
                v.x = 0;
            if (!canScrollVertically())
                v.y = 0;
            velocity_ = v;
            Point lo = minimumContentOffset(), hi = maximumContentOffset();
            Point o = contentOffset();
            bool outside = o.x < lo.x || o.x > hi.x || o.y < lo.y || o.y > hi.y;
            bool coast = outside || std::fabs(v.x) > kRestSpeed || std::fabs(v.y) > kRestSpeed;
            // Where the flick would come to rest (the velocity decays by the
            // rate each millisecond), and where that settles.
            const double rest =
                o.y +
                (std::fabs(v.y) > kRestSpeed ? v.y * 0.001 / (1 - kDecelerationRateNormal) : 0);
            const double settled = outside ? rest : settledOffsetY(rest);
            if (auto d = scrollDelegate())
                d->scrollViewDidEndDragging(*this, coast || settled != rest);
            if (settled != rest) {
                settleTo(settled);
            } else if (coast) {
                decelerating_ = true;
                startMotion();
            } else {
                fadeIndicators();
            }
            break;
        }
        default:
            break;
    }
}

// --- motion -----------------------------------------------------------------

void ScrollView::startMotion() {
    if (link_)
        return;
    // The link must not keep the view alive. A view that no shared_ptr owns gives an empty pointer
    // here, and its first tick ends the link without moving anything.
    std::weak_ptr<View> weak = weak_from_this();
    link_ = RunLoop::main().addDisplayLink([weak](DisplayLink& link) {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self) {
            link.invalidate();
            return;
        }
        // After a stall, one tick counts as at most a tenth of a second, so the content does not
        // leap.
        self->step(std::clamp(link.duration(), 0.0, 0.1));
    });
}

// Ends either motion silently. Callers that report to the delegate must do so themselves, and must
// read decelerating_ beforehand if they need it.
void ScrollView::stopMotion() {
    if (link_) {
        link_->invalidate();
        link_.reset();
    }
    decelerating_ = false;
    animatingTo_ = false;
    velocity_ = {};
}

void ScrollView::step(double dt) {
    if (animatingTo_) {
        animElapsed_ += dt;
        double p = std::min(1.0, animElapsed_ / kScrollAnimationDuration);
        double eased = 1 - std::pow(1 - p, 3);
        setContentOffset(animFrom_ + (animTo_ - animFrom_) * eased);
        if (p >= 1) {
            const bool wasDecelerating = decelerating_;
            stopMotion();
            fadeIndicators();
            if (auto d = scrollDelegate()) {
                if (wasDecelerating)
                    d->scrollViewDidEndDecelerating(*this);
                else
                    d->scrollViewDidEndScrollingAnimation(*this);
            }
        }
        return;
    }
    if (!decelerating_)
        return;
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    Point o = contentOffset();
    bool moving = false;
    for (int axis = 0; axis < 2; ++axis) {
        double x = get(o, axis), v = get(velocity_, axis);
        double min = get(lo, axis), max = get(hi, axis);
        double springTime = 0;  // of this frame, spent past an edge
        if (x < min || x > max) {
            springTime = dt;
        } else {
            v *= std::pow(kDecelerationRateNormal, dt * 1000);
            const double next = x + v * dt;
            const double edge = std::clamp(next, min, max);
            if (next != edge && bounces_)
                springTime = dt * (next - edge) / (next - x);
            else if (next != edge)
                v = 0;
            x = edge;
            if (std::fabs(v) < kRestSpeed && springTime == 0)
                v = 0;
        }
        if (springTime > 0) {
            const double target = std::clamp(x, min, max);
            double d = x - target;
            // However fast it came, content goes only so far past its edge:
            // from d the spring peaks at most |v| / (omega e) further out.
            if (d * v >= 0) {
                const double most =
                    std::max(0.0, kMostBounce - std::fabs(d)) * kSpringOmega * std::numbers::e;
                v = std::clamp(v, -most, most);
            }
            // Small steps keep the spring stable whatever the frame rate.
            int steps = clampedInt(std::ceil(springTime / 0.001), 1, 1000);
            double h = springTime / steps;
            for (int i = 0; i < steps; ++i) {
                double a = -kSpringOmega * kSpringOmega * d - 2 * kSpringOmega * v;
                v += a * h;
                d += v * h;
            }
            x = target + d;
            if (std::fabs(d) < 0.5 && std::fabs(v) < kRestSpeed * 2) {
                x = target;
                v = 0;
            }
        }
        set(o, axis, x);
        set(velocity_, axis, v);
        moving = moving || v != 0 || x < min || x > max;
    }
    setContentOffset(o);
    if (!moving) {
        // A flick that slowed to a stop short of where it was headed.
        const double settled = settledOffsetY(o.y);
        if (settled != o.y) {
            settleTo(settled);
            return;
        }
        stopMotion();
        fadeIndicators();
        if (auto d = scrollDelegate())
            d->scrollViewDidEndDecelerating(*this);
    }
}

// --- indicators -------------------------------------------------------------

void ScrollView::layoutSubviews() {
    updateIndicators();
}

void ScrollView::flashIndicators() {
    // Makes the completion of a fade already under way stale, so it will not remove a bar shown
    // again here.
    ++indicatorGeneration_;
    auto make = [this](std::shared_ptr<View>& bar) {
        if (!bar) {
            bar = std::make_shared<View>();
            bar->setUserInteractionEnabled(false);
            bar->setBackgroundColor(Color(0, 0, 0, 0.35));
            bar->layer().setCornerRadius(kIndicatorThickness / 2);
        }
        // A finished fade takes the bar out of the tree but keeps the object, which is put back
        // here.
        if (bar->superview() != this)
            addSubview(bar);
        bar->layer().removeAllAnimations();
        bar->setAlpha(1);
    };
    // Short content that merely bounces gets no bar, as there is nothing further to show.
    if (showsVertical_ && canScrollVertically() && contentSize_.height > bounds().height())
        make(vertical_);
    if (showsHorizontal_ && canScrollHorizontally() && contentSize_.width > bounds().width())
        make(horizontal_);
    updateIndicators();
}

void ScrollView::updateIndicators() {
    // The bounds origin is the offset, so the frames below are in content coordinates and must be
    // recomputed as the content scrolls for the bars to appear still.
    Rect b = bounds();
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    auto place = [&](View* bar, bool vertical) {
        if (!bar || bar->superview() != this)
            return;
        bringSubviewToFront(bar);
        double track = vertical ? b.height() - indicatorInsets_.top - indicatorInsets_.bottom
                                : b.width() - indicatorInsets_.left - indicatorInsets_.right;
        track -= 2 * kIndicatorMargin;
        double visible = vertical ? b.height() : b.width();
        double total = vertical ? contentSize_.height + contentInset_.top + contentInset_.bottom
                                : contentSize_.width + contentInset_.left + contentInset_.right;
        // A view 600 high without indicator insets has a track of 594, and content 2400 high then
        // gives a bar of 594 * 0.25 = 148.5.
        double length = total > 0 ? track * std::min(1.0, visible / total) : track;
        double o = vertical ? b.y() : b.x();
        double min = vertical ? lo.y : lo.x, max = vertical ? hi.y : hi.x;
        // Overscrolled content squeezes the bar.
        double over = o < min ? min - o : (o > max ? o - max : 0);
        // An overscroll of 30 shortens that bar to 118.5; however far the pull, 6 points remain.
        length =
            std::max(kIndicatorThickness * 2, std::max(kIndicatorMinimumLength, length) - over);
        // Content with a single resting place has equal limits, which would otherwise divide by
        // zero.
        double progress = max > min ? std::clamp((o - min) / (max - min), 0.0, 1.0) : 0;
        double along = progress * (track - length) + kIndicatorMargin;
        // Keeps a surrounding animation from making the bar trail behind the content.
        View::performWithoutAnimation([&] {
            if (vertical)
                bar->setFrame(
                    {b.maxX() - kIndicatorThickness - kIndicatorMargin - indicatorInsets_.right,
                     b.y() + indicatorInsets_.top + along, kIndicatorThickness, length});
            else
                bar->setFrame(
                    {b.x() + indicatorInsets_.left + along,
                     b.maxY() - kIndicatorThickness - kIndicatorMargin - indicatorInsets_.bottom,
                     length, kIndicatorThickness});
        });
    };
    place(vertical_.get(), true);
    place(horizontal_.get(), false);
}

void ScrollView::fadeIndicators() {
    int generation = ++indicatorGeneration_;
    std::weak_ptr<View> weak = weak_from_this();
    for (auto* bar : {vertical_.get(), horizontal_.get()}) {
        if (!bar || bar->superview() != this)
            continue;
        View::animate(
            0.25, 0.4, kAnimationOptionNone, [bar] { bar->setAlpha(0); },
            [weak, generation, bar](bool) {
                auto self = std::static_pointer_cast<ScrollView>(weak.lock());
                // The view is checked before the bar is touched, because the raw bar pointer
                // relies on the view that owns it. A flash or a newer fade has changed the
                // generation, and then this completion leaves the bar in place.
                if (self && self->indicatorGeneration_ == generation &&
                    bar->superview() == self.get())
                    bar->removeFromSuperview();
            });
    }
}

}  // namespace tk
