/*
 * Loads a controller's view on first use, links it into the responder chain and carries appearance
 * changes down to visible children. Parent links lead to the navigation controller and to the
 * root, where presentation is looked up. Appearance runs in two steps, begin and then end, over a
 * four-state machine that drops repeated calls. The file also reports the current screens as an
 * event, built from the key window's root controller.
 */
#include "toolkit/ui/ViewController.h"

#include <nlohmann/json.hpp>

#include "toolkit/foundation/Events.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/TouchDispatcher.h"
#include "toolkit/ui/View.h"
#include "toolkit/ui/Window.h"

namespace tk {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title,
                                                        std::function<void()> action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title = std::move(title);
    item->action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView = std::move(view);
    return item;
}

ViewController::ViewController() = default;

// The title lives in the navigation item, so an enclosing navigation controller is told to refresh
// its bar.
void ViewController::setTitle(const std::string& title) {
    navigationItem_.title = title;
    if (auto* nav = navigationController())
        nav->updateNavigationBar();
}

// The back pointers are cleared only if they still name this controller, since the view or the
// presented controller may have been taken over by another.
ViewController::~ViewController() {
    if (view_ && view_->controller_ == this)
        view_->controller_ = nullptr;
    if (presented_ && presented_->presenting_ == this)
        presented_->presenting_ = nullptr;
}

// The loading flag keeps a loadView that calls view() from recursing; such a call gets whatever is
// set so far, possibly null. If an override sets no view, a plain screen-sized one is used. A view
// given through setView beforehand is returned without loadView or viewDidLoad.
const std::shared_ptr<View>& ViewController::view() {
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        if (!view_)
            setView(std::make_shared<View>(Application::shared().screenBounds()));
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

// The old view is released from this controller first, so it stops routing events and layout calls
// here.
void ViewController::setView(std::shared_ptr<View> view) {
    if (view_ && view_->controller_ == this)
        view_->controller_ = nullptr;
    view_ = std::move(view);
    if (view_)
        view_->controller_ = this;
}

void ViewController::loadView() {
    setView(std::make_shared<View>(Application::shared().screenBounds()));
}

unsigned ViewController::supportedInterfaceOrientations() const {
    return Application::shared().idiom() == UserInterfaceIdiom::Pad
               ? kInterfaceOrientationMaskAll
               : kInterfaceOrientationMaskAllButUpsideDown;
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const {
    return o == InterfaceOrientation::Portrait;
}

// Starts at the parent, so a navigation controller does not find itself; the nearest enclosing one
// wins.
NavigationController* ViewController::navigationController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return nav;
    return nullptr;
}

ViewController* ViewController::root() {
    ViewController* v = this;
    while (v->parent_)
        v = v->parent_;
    return v;
}

// Presentation is read from the root of the parent chain, so a child deep in a container gets the
// same answer as the container.
ViewController* ViewController::presentedViewController() const {
    return const_cast<ViewController*>(this)->root()->presented_.get();
}

ViewController* ViewController::presentingViewController() const {
    return const_cast<ViewController*>(this)->root()->presenting_;
}

// Takes up the chain where the view handed it over. It reads view_ directly, so asking does not
// load the view.
Responder* ViewController::nextResponder() const {
    if (view_ && view_->superview())
        return view_->superview();
    return nullptr;
}

std::string ViewController::className() const {
    return demangledClassName(typeid(*this));
}

// --- appearance -------------------------------------------------------------

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    // Repeated calls in the same direction return early, but a transition may reverse midway: from
    // Appearing it can go to Disappearing, and the end call then runs only viewDidDisappear.
    if (appearing) {
        if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing)
            return;
        appearance_ = Appearance::Appearing;
    } else {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing)
            return;
        appearance_ = Appearance::Disappearing;
        // A screen going away, covered or taken out, lets go of its fingers.
        if (view_)
            TouchDispatcher::shared().cancelTouchesInView(*view_);
    }
    // Kept for the end call, which takes no argument.
    appearanceAnimated_ = animated;
    // A hook may drop the last reference to this controller.
    auto keep = weak_from_this().lock();
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
    // Asked for after the controller's own hook, so children it added there are included.
    for (ViewController* child : visibleChildren())
        child->beginAppearanceTransition(appearing, animated);
}

// Settles the state before its hook runs. Without a transition under way it returns early and
// leaves the children alone.
void ViewController::endAppearanceTransition() {
    auto keep = weak_from_this().lock();
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (ViewController* child : visibleChildren())
        child->endAppearanceTransition();
}

// --- the screen event -------------------------------------------------------

namespace {
// A navigation controller is named by its top controller, or by its own class when it has none.
std::string contentName(ViewController* vc) {
    if (auto* nav = dynamic_cast<NavigationController*>(vc))
        if (ViewController* top = nav->topViewController())
            return top->className();
    return vc->className();
}
}  // namespace

// Emits the event even without a root, with both lists empty. A root stack of Home and Detail
// presenting a navigation controller that shows Login gives stack ["Home", "Detail"] and presented
// ["Login"].
void emitScreenEvent() {
    auto window = Application::shared().keyWindow();
    nlohmann::json stack = nlohmann::json::array();
    nlohmann::json presented = nlohmann::json::array();
    ViewController* root = window ? window->rootViewController().get() : nullptr;
    if (root) {
        if (auto* nav = dynamic_cast<NavigationController*>(root)) {
            for (auto& vc : nav->viewControllers())
                stack.push_back(vc->className());
        } else {
            stack.push_back(root->className());
        }
        // Follows the presentations outward, so the list runs from the lowest to the topmost.
        for (ViewController* p = root->presentedViewController(); p;
             p = p->presentedViewController())
            presented.push_back(contentName(p));
    }
    emitEvent("screen", {{"stack", stack}, {"presented", presented}});
}

}  // namespace tk
