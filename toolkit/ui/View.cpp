/*
 * Keeps the view tree and its layers in step and runs layout, hit-testing, coordinate conversion
 * and animation blocks on that tree. A parent owns its subviews through shared pointers, while
 * superview, controller, layer and recogniser links back are raw pointers that must be cleared
 * when an end goes away. Adding and inserting go through attach, which pairs the "will" hooks, the
 * relinking and the "did" hooks in a fixed order. Layout works on two flags: one for the view
 * itself and one saying that something below needs work, which lets a pass skip settled branches.
 */
#include "toolkit/ui/View.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "toolkit/foundation/Check.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/GestureRecognizer.h"
#include "toolkit/ui/TouchDispatcher.h"
#include "toolkit/ui/ViewController.h"
#include "toolkit/ui/Window.h"

namespace tk {

// Falls back to the raw type name when demangling fails. The demangler's buffer comes from malloc,
// so it is copied into the string and then freed; freeing null is harmless.
std::string demangledClassName(const std::type_info& type) {
    int status = 0;
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : type.name();
    std::free(raw);
    // The prefix goes only when it leads the name, and before the loop below: "tk::(anonymous
    // namespace)::Foo" becomes "(anonymous namespace)::Foo", then "Foo".
    if (name.rfind("tk::", 0) == 0)
        name = name.substr(4);
    // A class of one file's own is still known by its own name.
    static const std::string kAnonymous = "(anonymous namespace)::";
    for (size_t at; (at = name.find(kAnonymous)) != std::string::npos;)
        name.erase(at, kAnonymous.size());
    return name;
}

// The layer keeps a raw pointer back to its view, which the destructor clears because the layer is
// shared and may outlive the view.
View::View() : layer_(std::make_shared<Layer>()) {
    layer_->view_ = this;
}

// Delegates first, so that layer_ exists by the time setFrame writes to it.
View::View(const Rect& frame) : View() {
    setFrame(frame);
}

// Subviews, recognisers and the layer may have other owners and live on, so their raw pointers to
// this view are cleared here; otherwise a later walk up the tree would follow a dangling pointer.
View::~View() {
    for (auto& sub : subviews_)
        sub->superview_ = nullptr;
    for (auto& r : recognizers_)
        r->view_ = nullptr;
    layer_->view_ = nullptr;
}

// Only a change of size asks for layout. With bounds of 100x50, a frame of (20, 0, 100, 50) just
// moves the view, while (20, 0, 120, 50) marks it. The old size must be read before the layer is
// changed.
void View::setFrame(const Rect& frame) {
    Size old = bounds().size;
    layer_->setFrame(frame);
    if (!(old == frame.size))
        setNeedsLayout();
}

// A new origin with the same size shifts the content without asking for layout.
void View::setBounds(const Rect& bounds) {
    Size old = this->bounds().size;
    layer_->setBounds(bounds);
    if (!(old == bounds.size))
        setNeedsLayout();
}

// The optional is kept beside the layer's colour so that "no colour" can still be told from an
// explicit clear one, which look the same to the layer.
void View::setBackgroundColor(std::optional<Color> color) {
    backgroundColor_ = color;
    layer_->setBackgroundColor(color ? *color : Color::clear());
}

// --- touches ----------------------------------------------------------------

bool View::pointInside(Point p, const Event*) const {
    return bounds().contains(p);
}

// A view that refuses touches refuses them for its whole subtree, as the search returns before
// reaching the subviews. The same goes for a point outside it: a part of a subview sticking out of
// its parent takes no touch there unless pointInside is overridden.
std::shared_ptr<View> View::hitTest(Point p, const Event* event) {
    if (isHidden() || !userInteraction_ || alpha() < 0.01 || isAnimatingWithoutInteraction())
        return nullptr;
    if (!pointInside(p, event))
        return nullptr;
    // Later subviews lie in front, so the search runs from the back of the list and the first hit
    // wins.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View& child = **it;
        // The child's transform leads from its bounds space to ours, so its inverse takes p into
        // the space the child's hitTest expects.
        Point q = child.layer_->transformToSuperlayer().inverted().apply(p);
        if (auto hit = child.hitTest(q, event))
            return hit;
    }
    // Yields null for a view that no shared_ptr owns, where shared_from_this would throw.
    return weak_from_this().lock();
}

// A recogniser belongs to one view at a time, so it leaves its former view first. The by-value
// shared_ptr keeps it alive while that view's list drops it. Null and repeated additions are
// ignored.
void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    if (!recognizer)
        return;
    if (recognizer->view_ && recognizer->view_ != this)
        recognizer->view_->removeGestureRecognizer(recognizer.get());
    if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end())
        return;
    recognizer->view_ = this;
    recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                           [recognizer](const auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end())
        return;
    (*it)->view_ = nullptr;
    (*it)->reset();
    // Erased last, since the list may hold the last reference to the recogniser just unlinked and
    // reset.
    recognizers_.erase(it);
}

// A controller sits between its view and that view's superview: its own nextResponder goes on to
// the superview, so no step of the chain is lost.
Responder* View::nextResponder() const {
    if (controller_)
        return controller_;
    return superview_;
}

// --- tree -------------------------------------------------------------------

Window* View::window() const {
    const View* v = this;
    while (v->superview_)
        v = v->superview_;
    // The flag is what makes the static_cast valid; a detached tree ends at a plain view and gives
    // null.
    return v->isWindow_ ? static_cast<Window*>(const_cast<View*>(v)) : nullptr;
}

void View::notifyWindowChange(Window* newWindow, bool did) {
    if (did)
        didMoveToWindow();
    else
        willMoveToWindow(newWindow);
    // The hooks may add or remove subviews, so the loop runs over a copy, which also keeps those
    // subviews alive until it is done.
    auto subs = subviews_;
    for (auto& s : subs)
        s->notifyWindowChange(newWindow, did);
}

// Shared by the insert methods. A view from elsewhere hears willMoveToSuperview, then
// willMoveToWindow if the window changes, and is then taken from its old parent; the "did" hooks
// follow once it is linked here. An index past the end means the front.
void View::attach(std::shared_ptr<View> view, size_t index, const Layer* belowLayer) {
    TK_CHECK_MAIN_THREAD("the view tree");
    if (!view || !TK_CHECK(view.get() != this && !isDescendantOfView(view.get()),
                           "a view cannot become a subview of itself or of its own subview"))
        return;
    bool sameParent = view->superview_ == this;
    Window* oldWindow = view->window();
    Window* newWindow = window();
    if (sameParent) {
        // A move among siblings: no hooks run.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        if (it != subviews_.end())
            subviews_.erase(it);
    } else {
        view->willMoveToSuperview(this);
        if (oldWindow && oldWindow != newWindow)
            TouchDispatcher::shared().cancelTouchesInView(*view);
        if (oldWindow != newWindow)
            view->notifyWindowChange(newWindow, false);
        if (view->superview_)
            view->superview_->detach(view.get());
    }
    // Clamped after the removal above, when the list may be one shorter. Moving A to index 2 in
    // [A, B, C] leaves [B, C], so A goes to the end.
    index = std::min(index, subviews_.size());
    view->superview_ = this;
    // The layer goes below the layer of the subview it is placed under, so
    // free sublayers keep their places.
    if (!belowLayer && index < subviews_.size())
        belowLayer = subviews_[index]->layer_.get();
    if (belowLayer)
        layer_->insertSublayerBelow(view->layer_, belowLayer);
    else
        layer_->addSublayer(view->layer_);
    subviews_.insert(subviews_.begin() + static_cast<long>(index), view);
    if (sameParent)
        return;
    // Must follow the setting of superview_, or the walk up would miss the new ancestors.
    view->needsLayout_ = true;
    view->markAncestorsForLayout();
    setNeedsLayout();
    if (oldWindow != newWindow)
        view->notifyWindowChange(newWindow, true);
    view->didMoveToSuperview();
    didAddSubview(view.get());
}

// Runs no window or superview hooks and cancels no touches; the callers do that. The caller must
// also hold a reference to the view, as the erase may drop the parent's.
void View::detach(View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [view](const auto& v) { return v.get() == view; });
    if (it == subviews_.end())
        return;
    willRemoveSubview(view);
    view->layer_->removeFromSuperlayer();
    view->superview_ = nullptr;
    subviews_.erase(it);
}

void View::addSubview(std::shared_ptr<View> view) {
    attach(std::move(view), SIZE_MAX, nullptr);
}

void View::insertSubview(std::shared_ptr<View> view, size_t index) {
    attach(std::move(view), index, nullptr);
}

size_t View::siblingIndexWithout(const std::shared_ptr<View>& view, const View* sibling) {
    // A subview being moved leaves the list first, so the sibling's index is
    // where it goes; attach then treats it as a move among siblings.
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        if (it != subviews_.end())
            subviews_.erase(it);
    }
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [sibling](const auto& v) { return v.get() == sibling; });
    return it == subviews_.end() ? SIZE_MAX : static_cast<size_t>(it - subviews_.begin());
}

// In [A, B, C], placing A below C first leaves [B, C], where C has index 1, giving [B, A, C]. If
// the sibling is not a subview here, the view goes to the front.
void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
    if (!view || view.get() == sibling)
        return;
    size_t index = siblingIndexWithout(view, sibling);
    if (index == SIZE_MAX)
        attach(std::move(view), SIZE_MAX, nullptr);
    else
        attach(std::move(view), index, sibling->layer_.get());
}

// In [A, B, C], placing A above B leaves [B, C] with B at 0, so A goes in at 1. Above the last
// sibling it is simply appended.
void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling) {
    if (!view || view.get() == sibling)
        return;
    size_t index = siblingIndexWithout(view, sibling);
    if (index == SIZE_MAX || index + 1 == subviews_.size())
        attach(std::move(view), SIZE_MAX, nullptr);
    else
        attach(std::move(view), index + 1, nullptr);
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [view](const auto& v) { return v.get() == view; });
    if (it == subviews_.end())
        return;
    // Holds the subview while it is out of the list.
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
    layer_->addSublayer(keep->layer_);
}

void View::removeFromSuperview() {
    if (!superview_)
        return;
    // The parent's list may hold the last reference, and hooks still have to run after detach.
    auto keep = shared_from_this();
    // Read before detaching, since window() finds nothing once the link is cut.
    Window* oldWindow = window();
    willMoveToSuperview(nullptr);
    // A view out of the window hears no more of the fingers on it.
    if (oldWindow) {
        TouchDispatcher::shared().cancelTouchesInView(*this);
        notifyWindowChange(nullptr, false);
    }
    superview_->detach(this);
    if (oldWindow)
        notifyWindowChange(nullptr, true);
    didMoveToSuperview();
}

// A view counts as its own descendant, which attach relies on in its cycle check; null gives
// false.
bool View::isDescendantOfView(const View* view) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == view)
            return true;
    return false;
}

// --- coordinates ------------------------------------------------------------

AffineTransform View::transformToRoot() const {
    // Each step appends the parent's mapping, innermost first, and the window's own transform is
    // left out. With unscrolled, untransformed views, a view at (10, 20) in one at (100, 0) maps
    // (1, 1) to (11, 21) and then to (111, 21).
    AffineTransform t;
    for (const View* v = this; v && !v->isWindow_; v = v->superview_)
        t = t.concat(v->layer_->transformToSuperlayer());
    return t;
}

// Goes through the root, so both views must be in the same tree for the result to mean anything.
Point View::convertPointToView(Point p, const View* view) const {
    Point inRoot = transformToRoot().apply(p);
    return view ? view->transformToRoot().inverted().apply(inRoot) : inRoot;
}

Point View::convertPointFromView(Point p, const View* view) const {
    Point inRoot = view ? view->transformToRoot().apply(p) : p;
    return transformToRoot().inverted().apply(inRoot);
}

Rect View::convertRectToView(const Rect& r, const View* view) const {
    // The two transforms are joined before they touch the rectangle: a Rect cannot hold a rotated
    // shape, so storing a halfway result in root space could lose it.
    AffineTransform t = transformToRoot();
    if (view)
        t = t.concat(view->transformToRoot().inverted());
    return t.apply(r);
}

// --- layout and drawing -----------------------------------------------------

void View::layoutSubviews() {}

// Stops at the first ancestor already marked, counting on the walk that marked it to have gone on
// upwards.
void View::markAncestorsForLayout() {
    for (View* v = superview_; v && !v->descendantNeedsLayout_; v = v->superview_)
        v->descendantNeedsLayout_ = true;
}

void View::setNeedsLayout() {
    needsLayout_ = true;
    markAncestorsForLayout();
}

namespace {
// A static inside a function is built on first use, so the hook can be installed during another
// library's static initialisation.
View::LayoutHook& layoutHook() {
    static View::LayoutHook hook;
    return hook;
}
}  // namespace

int View::layoutDepth_ = 0;

void View::setLayoutHook(LayoutHook hook) {
    layoutHook() = std::move(hook);
}

void View::layoutIfNeeded() {
    // Layout code may remove this view from its parent and drop the last reference.
    auto keep = weak_from_this().lock();
    ++layoutDepth_;
    layoutSubtree();
    --layoutDepth_;
    // Only the outermost call: layout run by the hook itself, or by a
    // layoutSubviews, is part of this one.
    if (layoutDepth_ == 0 && layoutHook()) {
        // Copied so that the function stays alive if the call replaces the installed hook.
        auto hook = layoutHook();
        hook(*this);
    }
}

void View::layoutSubtree() {
    if (needsLayout_) {
        // Cleared before layoutSubviews, so a setNeedsLayout made during it stays recorded for a
        // later pass.
        needsLayout_ = false;
        if (controller_)
            controller_->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller_)
            controller_->viewDidLayoutSubviews();
    }
    // Checked after this view's own layout, so subviews it has just resized are laid out in the
    // same pass.
    if (descendantNeedsLayout_) {
        descendantNeedsLayout_ = false;
        // Layout may change the list, so a copy is walked, and the superview check skips subviews
        // that were moved away meanwhile.
        auto subs = subviews_;
        for (auto& s : subs)
            if (s->superview_ == this && (s->needsLayout_ || s->descendantNeedsLayout_))
                s->layoutSubtree();
    }
}

void View::drawRect(GraphicsContext&, const Rect&) {}

std::string View::className() const {
    return demangledClassName(typeid(*this));
}

// --- animations -------------------------------------------------------------

void View::animate(double duration, double delay, AnimationOptions options,
                   const std::function<void()>& animations, std::function<void(bool)> completion) {
    // With nothing to wait for, the changes apply at once, but the completion is still queued on
    // the main run loop instead of being called from inside this function. A zero duration with a
    // delay takes the animated path.
    if (duration <= 0 && delay <= 0) {
        performWithoutAnimation(animations);
        if (completion)
            RunLoop::main().async([completion] { completion(true); });
        return;
    }
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    auto& animator = Animator::shared();
    // Property changes made inside the block find their timing in this context, so it must be
    // popped once the block returns or later changes would animate too.
    animator.pushContext({duration, delay, options, 0, group, false});
    if (animations)
        animations();
    animator.popContext();
}

void View::animate(double duration, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
    animate(duration, 0, kAnimationOptionNone, animations, std::move(completion));
}

// Has no effect outside an animation context.
void View::setAnimationRepeatCount(double count) {
    if (auto* context = Animator::shared().currentContext())
        context->repeatCount = count;
}

// Pushes a disabled context, so changes made here apply at once even inside an animate block.
void View::performWithoutAnimation(const std::function<void()>& changes) {
    auto& animator = Animator::shared();
    Animator::Context off;
    off.disabled = true;
    animator.pushContext(off);
    if (changes)
        changes();
    animator.popContext();
}

}  // namespace tk
