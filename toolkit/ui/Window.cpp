/*
 * Keeps one root screen filling the window and drives its appearance calls. Until
 * makeKeyAndVisible runs, a root controller is only stored and its view is not loaded here; after
 * that, setRootViewController swaps screens at once. Constructing a window also sets up the
 * per-frame layout pass, which serves whichever window is key.
 */
#include "toolkit/ui/Window.h"

#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/ViewController.h"

namespace tk {

// The frame's own layout, without the layout hook: the constraint solver
// runs once a frame after it anyway.
class LayoutPass {
  public:
    static void run(View& root) {
        auto keep = root.shared_from_this();
        ++View::layoutDepth_;
        root.layoutSubtree();
        --View::layoutDepth_;
    }
};

namespace {
// Views that need layout are laid out once a frame, after the display links.
void installLayoutPass() {
    // The static initializer runs once per process, so further windows add no second observer.
    static const bool installed = [] {
        RunLoop::main().addFrameObserver(RunLoop::kLayoutPhase, [](double, double) {
            if (auto window = Application::shared().keyWindow())
                LayoutPass::run(*window);
        });
        return true;
    }();
    (void)installed;
}
}  // namespace

Window::Window() : Window(Application::shared().screenBounds()) {}

Window::Window(const Rect& frame) : View(frame) {
    isWindow_ = true;
    installLayoutPass();
    // Animations must tick even before anything animates.
    (void)Animator::shared();
}

Window::~Window() = default;

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == root_)
        return;
    if (root_) {
        if (visible_)
            root_->beginAppearanceTransition(false, false);
        // view() would load a view just to remove it, hence the check first.
        if (root_->isViewLoaded())
            root_->view()->removeFromSuperview();
        if (visible_)
            root_->endAppearanceTransition();
    }
    root_ = std::move(controller);
    if (visible_)
        showRoot();
}

void Window::showRoot() {
    if (!root_)
        return;
    auto view = root_->view();
    // A repeated makeKeyAndVisible stops here and sends no second round of appearance calls.
    if (view->superview() == this)
        return;
    View::performWithoutAnimation([&] { view->setFrame(bounds()); });
    root_->beginAppearanceTransition(true, false);
    insertSubview(view, 0);
    std::weak_ptr<ViewController> weak = root_;
    // The appearance ends in a later run loop task, after the caller has returned; the weak
    // pointer lets the screen be freed before then.
    RunLoop::main().async([weak] {
        if (auto vc = weak.lock())
            vc->endAppearanceTransition();
    });
}

void Window::makeKeyAndVisible() {
    // shared_from_this needs a window already owned by a shared_ptr.
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Application::shared().setKeyWindow(self);
    visible_ = true;
    showRoot();
}

void Window::layoutSubviews() {
    if (root_ && root_->isViewLoaded() && root_->view()->superview() == this)
        root_->view()->setFrame(bounds());
}

}  // namespace tk
