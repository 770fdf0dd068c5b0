/*
 * Keeps a stack of screens inside one container view, with a bar lying over them, and swaps the
 * top screen by sliding. Pushes and pops change the stack first and then hand the outgoing and
 * incoming screens to one routine, which places the views, starts the slide and keeps a record of
 * it in running_. Finishing uses that record to put back shadows, frames, parent links and
 * appearance state. It is reached from the slide's end, at once for a change without animation, or
 * from the next push or pop, so one slide runs at a time. Until the view is loaded only the stack
 * changes, and loading places whatever is then on top.
 */
#include "toolkit/ui/NavigationController.h"

#include "toolkit/foundation/Bundle.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/View.h"

namespace tk {

namespace {
// How far the screen underneath moves while the top one slides over it.
constexpr double kParallax = 0.3;
// How dark the screen underneath gets, and the soft shadow of the sliding
// screen's edge over it.
constexpr double kDimAlpha = 0.1;
constexpr double kEdgeShadowOpacity = 0.25;
constexpr double kEdgeShadowRadius = 10;
}  // namespace

NavigationController::NavigationController() = default;

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (root) {
        // Set before the move, which leaves root empty.
        root->parent_ = this;
        stack_.push_back(std::move(root));
    }
}

// Screens are shared and may outlive this controller, while parent_ is a plain pointer to it, so
// the links still pointing here are cleared.
NavigationController::~NavigationController() {
    for (auto& vc : stack_)
        if (vc->parent_ == this)
            vc->parent_ = nullptr;
    // A screen being popped has left stack_ but keeps its parent until the slide ends, so it is
    // reached through running_.
    if (running_ && running_->from && running_->from->parent_ == this)
        running_->from->parent_ = nullptr;
}

NavigationBar& NavigationController::navigationBar() {
    if (!bar_)
        bar_ = std::make_shared<NavigationBar>();
    return *bar_;
}

void NavigationController::updateNavigationBar() {
    if (stack_.empty() || !isViewLoaded())
        return;
    std::shared_ptr<BarButtonItem> back;
    // With one screen back stays null, which leaves the bar without a way back. With Home below
    // List, the item reads "Home".
    if (stack_.size() >= 2) {
        if (!backItem_) {
            backItem_ = std::make_shared<BarButtonItem>();
            // The controller owns the item and the item owns this action, so a strong reference
            // here would keep the controller alive for good.
            std::weak_ptr<ViewController> weak = weak_from_this();
            backItem_->action = [weak] {
                if (auto me = std::static_pointer_cast<NavigationController>(weak.lock()))
                    me->popViewControllerAnimated(true);
            };
        }
        const std::string& below = stack_[stack_.size() - 2]->title();
        // Below a screen without a title the way back is named in the user's language.
        backItem_->title = below.empty() ? localized("Back") : below;
        back = backItem_;
    }
    navigationBar().setItem(stack_.back()->navigationItem(), back);
}

void NavigationController::loadView() {
    auto view = std::make_shared<View>(Application::shared().screenBounds());
    // The view is set before the bar is filled, as updateNavigationBar returns early while no view
    // is loaded.
    setView(view);
    if (!stack_.empty()) {
        auto top = stack_.back()->view();
        top->setFrame(view->bounds());
        view->addSubview(top);
        updateNavigationBar();
    }
    // Also creates the bar when the stack is empty, so bar_ is not null on the next line. Added
    // last, it lies over the screen.
    navigationBar().setHidden(barHidden_);
    view->addSubview(bar_);
}

void NavigationController::viewDidLayoutSubviews() {
    View& v = *view();
    Rect b = v.bounds();
    // A hidden bar is parked by its full height, so a bar 96 high sits at y -96. Its own height
    // follows the large title, which may be partly collapsed.
    if (bar_)
        bar_->setFrame(
            Rect(0, barHidden_ ? -bar_->barHeight() : 0, b.width(), bar_->currentHeight()));
    // Sliding screens keep their places until the slide is over.
    if (!running_ && !stack_.empty() && stack_.back()->isViewLoaded())
        stack_.back()->view()->setFrame(b);
}

unsigned NavigationController::supportedInterfaceOrientations() const {
    if (ViewController* top = topViewController())
        return top->supportedInterfaceOrientations();
    return ViewController::supportedInterfaceOrientations();
}

std::vector<ViewController*> NavigationController::visibleChildren() const {
    if (ViewController* top = topViewController())
        return {top};
    return {};
}

// Decides whether a transition animates, makes appearance calls and sends the screen event. Being
// loaded is not enough; the view must be in a window.
bool NavigationController::isVisible() const {
    return isViewLoaded() && view_->window() != nullptr;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    // Stored even before the view is loaded; loadView then applies it.
    barHidden_ = hidden;
    if (!isViewLoaded())
        return;
    NavigationBar& bar = navigationBar();
    double width = view_->bounds().width();
    Rect shown(0, 0, width, bar.barHeight());
    Rect gone(0, -bar.barHeight(), width, bar.barHeight());
    if (!animated) {
        bar.setHidden(hidden);
        bar.setFrame(hidden ? gone : shown);
        return;
    }
    // Shown for the length of the slide in both directions, since a hidden bar could not be seen
    // moving out. The completion hides it afterwards if need be.
    bar.setHidden(false);
    std::weak_ptr<NavigationBar> weak = bar_;
    View::animate(
        0.25, 0, kAnimationOptionNone, [&] { bar.setFrame(hidden ? gone : shown); },
        [this, weak, hidden](bool) {
            auto b = weak.lock();
            // A later call may have changed its mind during the slide. Without this test, hiding
            // and then quickly showing the bar would end with it hidden.
            if (b && barHidden_ == hidden)
                b->setHidden(hidden);
        });
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller,
                                              bool animated) {
    // A screen that has a parent is refused, which includes one still sliding out of this stack,
    // as its parent is cleared when that slide finishes.
    if (!controller || controller->parent_)
        return;
    // Settles the running slide before the stack changes, since running_ holds a single record.
    finishTransition();
    auto from = stack_.empty() ? nullptr : stack_.back();
    controller->parent_ = this;
    controller->movingToParent_ = true;
    stack_.push_back(controller);
    transition(from, controller, true, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    if (stack_.size() < 2)
        return nullptr;
    finishTransition();
    auto from = stack_.back();
    stack_.pop_back();
    // Stays set until finishTransition, so the appearance calls in between can tell a pop from
    // being covered by a push.
    from->movingFromParent_ = true;
    transition(from, stack_.back(), false, animated);
    return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(
    bool animated) {
    if (stack_.size() < 2)
        return {};
    finishTransition();
    // From a stack of A, B, C this takes B and C. B loses its parent at once, while C, the one on
    // show, slides out over A and loses it at the end.
    std::vector<std::shared_ptr<ViewController>> popped(stack_.begin() + 1, stack_.end());
    auto from = stack_.back();
    stack_.resize(1);
    // The screens in between were not showing: they just leave.
    for (size_t i = 0; i + 1 < popped.size(); ++i)
        popped[i]->parent_ = nullptr;
    from->movingFromParent_ = true;
    transition(from, stack_.back(), false, animated);
    return popped;
}

void NavigationController::transition(std::shared_ptr<ViewController> from,
                                      std::shared_ptr<ViewController> to, bool push,
                                      bool animated) {
    if (!isViewLoaded()) {
        // Nothing shows yet: the new top is placed when the view loads.
        if (from && !push)
            from->parent_ = nullptr;
        if (from)
            from->movingFromParent_ = false;
        to->movingToParent_ = false;
        return;
    }
    const bool visible = isVisible();
    // Outside a window nobody would see the slide, so the change is made at once.
    animated = animated && visible;
    View& container = *view_;
    Rect b = container.bounds();
    auto toView = to->view();
    updateNavigationBar();
    // The new top screen starts at the top of its content.
    navigationBar().setContentScrollDistance(0);
    if (visible && from)
        from->beginAppearanceTransition(false, animated);
    // The new screen has its final size before its appearance begins, and the change stays out of
    // an animation the caller may be running.
    View::performWithoutAnimation([&] { toView->setFrame(b); });
    if (visible)
        to->beginAppearanceTransition(true, animated);
    // A pushed screen goes above the old one and a popped-to screen beneath the one leaving, both
    // under the bar.
    if (push || !from || !from->isViewLoaded())
        container.insertSubviewBelow(toView, bar_.get());
    else
        container.insertSubviewBelow(toView, from->view().get());

    // Recorded even for a change without animation, so that finishTransition does the closing work
    // for both cases.
    running_ = std::make_unique<Transition>();
    running_->from = from;
    running_->to = to;
    running_->push = push;
    running_->animated = animated;
    if (!animated || !from) {
        finishTransition();
        return;
    }
    auto fromView = from->view();
    double w = b.width();
    Point c = b.center();
    // With a width of 400, a pushed screen starts 400 to the right while the old one drifts 120
    // left. A pop runs the same path backwards.
    View::performWithoutAnimation([&] {
        if (push)
            toView->setCenter({c.x + w, c.y});
        else
            toView->setCenter({c.x - w * kParallax, c.y});
    });
    // The completion compares this pointer with running_ and does not follow it, because the
    // record may be gone by then.
    Transition* mine = running_.get();
    View& top = push ? *toView : *fromView;
    View& under = push ? *fromView : *toView;
    Layer& edge = top.layer();
    mine->shadowColor = edge.shadowColor();
    mine->shadowOpacity = edge.shadowOpacity();
    mine->shadowRadius = edge.shadowRadius();
    mine->shadowOffset = edge.shadowOffset();
    mine->dim = std::make_shared<Layer>();
    View::performWithoutAnimation([&] {
        edge.setShadowColor(Color::black());
        edge.setShadowOpacity(kEdgeShadowOpacity);
        edge.setShadowRadius(kEdgeShadowRadius);
        edge.setShadowOffset({0, 0});
        mine->dim->setFrame(b);
        mine->dim->setBackgroundColor(Color::black());
        mine->dim->setOpacity(push ? 0 : kDimAlpha);
    });
    container.layer().insertSublayerAbove(mine->dim, &under.layer());
    std::weak_ptr<ViewController> self = weak_from_this();
    View::animate(
        kTransitionDuration, 0, kAnimationOptionCurveEaseInOut,
        [&] {
            toView->setCenter(c);
            fromView->setCenter(push ? Point{c.x - w * kParallax, c.y} : Point{c.x + w, c.y});
            mine->dim->setOpacity(push ? kDimAlpha : 0);
        },
        [self, mine](bool) {
            auto me = std::static_pointer_cast<NavigationController>(self.lock());
            if (me && me->running_.get() == mine)
                me->finishTransition();
        });
}

void NavigationController::finishTransition() {
    if (!running_)
        return;
    // Taken out of running_ before the calls below, so a push or pop made from one of them starts
    // its own transition, and the slide's completion finds nothing left to do.
    auto t = std::move(running_);
    running_.reset();
    const bool visible = isVisible();
    Rect b = view_->bounds();
    if (t->dim) {
        t->dim->removeFromSuperlayer();
        View& top = t->push ? *t->to->view() : *t->from->view();
        Layer& edge = top.layer();
        View::performWithoutAnimation([&] {
            edge.setShadowColor(t->shadowColor);
            edge.setShadowOpacity(t->shadowOpacity);
            edge.setShadowRadius(t->shadowRadius);
            edge.setShadowOffset(t->shadowOffset);
        });
    }
    if (t->from && t->from->isViewLoaded()) {
        auto fromView = t->from->view();
        // The covered screen was left shifted to the side. Its frame is put back so that it is in
        // place when it is shown again.
        fromView->layer().removeAllAnimations();
        fromView->removeFromSuperview();
        View::performWithoutAnimation([&] { fromView->setFrame(b); });
    }
    if (t->to->isViewLoaded()) {
        t->to->view()->layer().removeAllAnimations();
        View::performWithoutAnimation([&] { t->to->view()->setFrame(b); });
    }
    if (t->from) {
        if (visible)
            t->from->endAppearanceTransition();
        else
            t->from->appearance_ = Appearance::Disappeared;
        t->from->movingFromParent_ = false;
        // Cleared after the last appearance call, during which the screen can still reach this
        // controller. A screen covered by a push stays in the stack and keeps its parent.
        if (!t->push)
            t->from->parent_ = nullptr;
    }
    if (visible)
        t->to->endAppearanceTransition();
    t->to->movingToParent_ = false;
    if (visible)
        emitScreenEvent();
}

}  // namespace tk
