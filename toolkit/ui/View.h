#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/Animation.h"
#include "toolkit/ui/GraphicsContext.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/Responder.h"

namespace tk {

class Window;
class ViewController;
class GestureRecognizer;
class LayoutXAxisAnchor;
class LayoutYAxisAnchor;
class LayoutDimension;
struct LayoutAnchors;

// A rectangle of the screen backed by a layer: geometry, appearance, owned
// subviews, touches, custom drawing and layout. Geometry reads are model
// values; what is on screen may be mid-animation. Views, layers, view
// controllers and the window are the main thread's, like the run loop.
class View : public Responder, public std::enable_shared_from_this<View> {
  public:
    View();
    explicit View(const Rect& frame);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // --- geometry ---
    Rect frame() const { return layer_->frame(); }
    void setFrame(const Rect& frame);
    Rect bounds() const { return layer_->bounds(); }
    void setBounds(const Rect& bounds);
    Point center() const { return layer_->position(); }
    void setCenter(Point center) { layer_->setPosition(center); }
    // Applied about the centre.
    const AffineTransform& transform() const { return layer_->affineTransform(); }
    void setTransform(const AffineTransform& t) { layer_->setAffineTransform(t); }

    // --- appearance ---
    double alpha() const { return layer_->opacity(); }
    void setAlpha(double alpha) { layer_->setOpacity(alpha); }
    bool isHidden() const { return layer_->isHidden(); }
    void setHidden(bool hidden) { layer_->setHidden(hidden); }
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    Layer& layer() const { return *layer_; }

    // --- touches ---
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool on) { userInteraction_ = on; }
    // Off by default: the view then hears of only one finger at a time.
    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool on) { multipleTouch_ = on; }
    // Whether a point of the bounds space is inside the view.
    virtual bool pointInside(Point p, const Event* event) const;
    // The deepest visible, interactive view at p (bounds space), front to back.
    // Hidden views, views with alpha below 0.01, views with interaction off
    // and views in an animation that does not allow interaction take none.
    virtual std::shared_ptr<View> hitTest(Point p, const Event* event);

    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return recognizers_;
    }
    // Asked before a recogniser attached to this view begins.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }
    // Asked, for a touch that landed in this view, before a recogniser of
    // one of its ancestors recognises it: true makes that recogniser fail,
    // so the view's own response to the gesture wins (a button keeps its
    // tap from a tap recogniser on the screen behind it). Recognisers
    // attached to the view itself are not asked about.
    virtual bool takesPrecedenceOverGestureRecognizer(const GestureRecognizer& recognizer) const {
        (void)recognizer;
        return false;
    }

    Responder* nextResponder() const override;

    // --- the tree ---
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, size_t index);
    void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
    void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void removeFromSuperview();
    bool isDescendantOfView(const View* view) const;
    // The window this view is in, if any.
    Window* window() const;
    // The controller whose view this is.
    ViewController* viewController() const { return controller_; }

    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) { (void)subview; }
    virtual void willRemoveSubview(View* subview) { (void)subview; }

    // --- coordinates (model values; nullptr is the window) ---
    Point convertPointToView(Point p, const View* view) const;
    Point convertPointFromView(Point p, const View* view) const;
    Rect convertRectToView(const Rect& r, const View* view) const;
    // From the bounds space to the root of the tree (the window).
    AffineTransform transformToRoot() const;

    // --- layout and drawing ---
    virtual void layoutSubviews();
    void setNeedsLayout();
    // Lays out what needs it, here and below, then runs the layout hook.
    void layoutIfNeeded();
    bool needsLayout() const { return needsLayout_; }
    // Runs after an explicit layoutIfNeeded (not the frame's own pass),
    // with the view it was called on: the constraint solver, which lives in
    // a library above this one, installs itself here.
    using LayoutHook = std::function<void(View& view)>;
    static void setLayoutHook(LayoutHook hook);

    // --- layout anchors ---
    // Defined by the constraint library beside its anchor types
    // (toolkit/lists/LayoutAnchor.h); include that header to use them.
    LayoutXAxisAnchor leadingAnchor();
    LayoutXAxisAnchor leftAnchor();
    LayoutXAxisAnchor rightAnchor();
    LayoutYAxisAnchor topAnchor();
    LayoutYAxisAnchor bottomAnchor();
    LayoutYAxisAnchor centerYAnchor();
    LayoutDimension widthAnchor();
    LayoutDimension heightAnchor();
    // The anchors of the part of the view clear of the screen's safe-area
    // insets.
    LayoutAnchors safeAreaLayoutGuide();
    // Draws the view's content; recorded once, replayed every frame until
    // setNeedsDisplay. Draws nothing unless overridden.
    virtual void drawRect(GraphicsContext& context, const Rect& rect);
    virtual void setNeedsDisplay() { layer_->setNeedsDisplay(); }

    // --- what the view tree dump shows ---
    virtual std::optional<std::string> displayedText() const { return std::nullopt; }
    // Whether the shown text is cut short (an ellipsis, or lines left out).
    virtual bool isTextTruncated() const { return false; }
    virtual std::optional<std::string> displayedImageName() const { return std::nullopt; }
    // The most derived class name, as written in the code.
    std::string className() const;

    // --- animations ---
    // Property changes made in `animations` animate from what is shown now to
    // the new values; the completion runs once, on a later pass after the
    // frame in which the last of them ended, with whether all ran to the end.
    static void animate(double duration, double delay, AnimationOptions options,
                        const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = nullptr);
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = nullptr);
    // Inside an animations block: how many times it runs (fractions allowed).
    static void setAnimationRepeatCount(double count);
    static void performWithoutAnimation(const std::function<void()>& changes);
    // Hit testing skips views in an animation without allow-user-interaction.
    bool isAnimatingWithoutInteraction() const { return layer_->blocksInteraction(); }

  private:
    friend class ViewController;
    friend class Compositor;
    friend class LayoutPass;

    void attach(std::shared_ptr<View> view, size_t index, const Layer* belowLayer);
    void detach(View* view);
    // Takes `view` out of the subviews if it is one and returns the index of
    // `sibling`, or SIZE_MAX when it is not a subview.
    size_t siblingIndexWithout(const std::shared_ptr<View>& view, const View* sibling);
    void notifyWindowChange(Window* newWindow, bool did);
    void markAncestorsForLayout();
    void layoutSubtree();
    // How many layouts are running, so that only the outermost runs the hook.
    static int layoutDepth_;

    std::shared_ptr<Layer> layer_;
    View* superview_ = nullptr;
    ViewController* controller_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::optional<Color> backgroundColor_;
    bool userInteraction_ = true;
    bool multipleTouch_ = false;
    bool opaque_ = true;
    bool needsLayout_ = true;
    bool descendantNeedsLayout_ = true;

  protected:
    // Windows answer for themselves.
    bool isWindow_ = false;
};

// The class name of an object as written in the code, without a leading tk::.
std::string demangledClassName(const std::type_info& type);

}  // namespace tk
