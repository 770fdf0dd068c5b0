#pragma once

#include <memory>
#include <optional>

#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/PanGestureRecognizer.h"
#include "toolkit/ui/View.h"

namespace tk {

class NavigationBar;
class ScrollView;

class ScrollViewDelegate {
  public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {
        (void)scrollView, (void)willDecelerate;
    }
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) { (void)scrollView; }
};

enum class ScrollViewContentInsetAdjustmentBehavior { Automatic, ScrollableAxes, Never, Always };

// A view whose bounds origin is the content offset: a finger drags the
// content, a flick carries on with momentum and slows down, and content
// pulled past its edges stretches back with a spring.
//
// A drag starts through the view's own pan recogniser; as it starts, the
// content view the finger landed on gets touchesCancelled (so a cell under
// it drops its highlight). Touches in controls are left to the control
// unless touchesShouldCancelInContentView says otherwise.
class ScrollView : public View {
  public:
    // Velocity kept per millisecond of a flick.
    static constexpr double kDecelerationRateNormal = 0.998;

    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    // Animated: eases there over 0.3 s, then tells the delegate.
    void setContentOffset(Point offset, bool animated);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& insets);
    // The inset scrolling honours; the safe area is never added here.
    EdgeInsets adjustedContentInset() const { return contentInset_; }
    EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(const EdgeInsets& insets) { indicatorInsets_ = insets; }
    ScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const {
        return adjustment_;
    }
    void setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior b) {
        adjustment_ = b;
    }

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on);
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool on) { showsVertical_ = on; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool on) { showsHorizontal_ = on; }
    // A finger on the content reaches it only this long after landing, or
    // as it lifts: a drag that starts sooner scrolls without ever pressing
    // what lay under the finger.
    static constexpr double kContentTouchDelay = 0.15;

    // A finger is on the content / has moved it / it coasts after a flick.
    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }

    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) {
        scrollDelegate_ = std::move(delegate);
    }
    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return scrollDelegate_.lock(); }

    // Whether a drag may take a touch that began in `view`. Controls keep
    // theirs.
    virtual bool touchesShouldCancelInContentView(View* view);

    // The offsets the content can rest at.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // The indicator bars, while shown (for tests and the tree dump).
    View* verticalScrollIndicator() const { return vertical_.get(); }

    void layoutSubviews() override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

  protected:
    // Called whenever the offset changed, before the delegate hears of it.
    virtual void didScroll() {}
    // How much of the view's top a navigation bar covers now, once a scroll
    // has told the bar (a collapsing title covers less than the inset).
    std::optional<double> barCoverage() const { return barCoverage_; }

  private:
    // The navigation bar this list reaches up under, if any.
    NavigationBar* barAbove() const;
    void tellTheBarAbove();
    // Where content coming to rest at this vertical offset settles: never
    // with the bar's large title part collapsed.
    double settledOffsetY(double y) const;
    // Content at rest with the title part collapsed eases to the nearer end.
    void settle();
    void settleTo(double y);
    std::optional<double> barCoverage_;
    bool isInSheet() const;
    class PanDelegate;
    class Pan;
    void handlePan(PanGestureRecognizer& pan);
    // Stops coasting content; true when there was any.
    bool touchLanded();
    void startMotion();
    void stopMotion();
    void step(double dt);
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    double rubberBand(double offset, double min, double max, double dimension) const;
    void flashIndicators();
    void updateIndicators();
    void fadeIndicators();

    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets indicatorInsets_;
    ScrollViewContentInsetAdjustmentBehavior adjustment_ =
        ScrollViewContentInsetAdjustmentBehavior::Automatic;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;

    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool animatingTo_ = false;
    Point dragStart_;
    Point velocity_;  // of the offset, points per second
    Point animFrom_, animTo_;
    double animElapsed_ = 0;

    std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PanDelegate> panDelegate_;
    std::shared_ptr<DisplayLink> link_;
    std::shared_ptr<View> vertical_;
    std::shared_ptr<View> horizontal_;
    int indicatorGeneration_ = 0;
};

}  // namespace tk
