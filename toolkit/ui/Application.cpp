/*
 * Holds the one app object that stands between the platform layer and the view code. Delegate
 * factories collect in a map by name; launch looks one up and keeps the delegate it makes, and the
 * app counts as running until terminate lets that delegate go. Touches, frames and tree dumps go
 * through the key window, which is held weakly and may be gone. The screen scale stored here sets
 * both the curve flatness and the pixel viewport.
 */
#include "toolkit/ui/Application.h"

#include <cctype>
#include <cmath>
#include <map>

#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/SystemServices.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/Path.h"
#include "toolkit/ui/Animation.h"
#include "toolkit/ui/Compositor.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/TouchDispatcher.h"
#include "toolkit/ui/View.h"
#include "toolkit/ui/ViewController.h"
#include "toolkit/ui/Window.h"

namespace tk {

namespace {

std::map<std::string, Application::DelegateFactory>& registry() {
    // Local to the function, so the map is built on first use and the static initialisers of
    // TK_REGISTER_APPLICATION_DELEGATE can register from other source files in any order.
    static std::map<std::string, Application::DelegateFactory> factories;
    return factories;
}

// Three decimals are finer than any pixel and keep the dump free of float noise.
double tidy(double v) {
    double r = std::round(v * 1000) / 1000;
    // Turns negative zero into plain zero: -0.0004 rounds to -0.0, which compares equal to 0.
    return r == 0 ? 0.0 : r;
}

// Where a view is shown now, in window points.
Rect presentedFrame(const View& view) {
    AffineTransform t;
    // Stops at the topmost view without applying its own transform, so the result stays in that
    // view's coordinates.
    for (const View* v = &view; v->superview(); v = v->superview())
        t = t.concat(v->layer().presentationTransformToSuperlayer());
    return t.apply(view.layer().presentation().bounds);
}

nlohmann::json describe(const View& view, bool presentation) {
    Rect f = view.convertRectToView(view.bounds(), nullptr);
    // The root has no superview to be placed in, so it reports its own frame in both modes.
    if (view.superview() == nullptr)
        f = view.frame();
    else if (presentation)
        f = presentedFrame(view);
    double alpha = presentation ? view.layer().presentation().opacity : view.alpha();
    nlohmann::json node = {
        {"class", view.className()},
        {"frame", {tidy(f.x()), tidy(f.y()), tidy(f.width()), tidy(f.height())}},
        {"alpha", tidy(alpha)},
        {"hidden", view.isHidden()},
        {"interactive", view.isUserInteractionEnabled()},
    };
    if (auto text = view.displayedText()) {
        node["text"] = *text;
        if (view.isTextTruncated())
            node["truncated"] = true;
    }
    if (auto image = view.displayedImageName())
        node["image"] = *image;
    nlohmann::json children = nlohmann::json::array();
    for (auto& child : view.subviews())
        children.push_back(describe(*child, presentation));
    node["children"] = std::move(children);
    return node;
}

}  // namespace

Application& Application::shared() {
    static Application* app = new Application();
    // A reset assigns into the same object, so references obtained from shared() stay valid while
    // its state returns to the defaults.
    [[maybe_unused]] static bool resets = addResetForTesting([] { *app = Application(); });
    return *app;
}

void Application::registerDelegateClass(const std::string& name, DelegateFactory factory) {
    registry()[name] = std::move(factory);
}

void Application::setScreen(Size pointSize, double scale, UserInterfaceIdiom idiom) {
    screenSize_ = pointSize;
    screenScale_ = scale > 0 ? scale : 1;
    Layer::noteChange();
    idiom_ = idiom;
    // Replaces insets set earlier through setSafeAreaInsets, and comes before the relayout below
    // so that layout reading them sees the new ones.
    safeArea_ =
        idiom == UserInterfaceIdiom::Pad ? EdgeInsets{24, 0, 20, 0} : EdgeInsets{47, 0, 34, 0};
    // The tolerance is 0.3 pixels divided by the scale, so 0.1 points at scale 3.
    render::Path::setFlatness(Compositor::flatnessForScale(screenScale_));
    if (auto window = keyWindow(); window && window->frame().size != pointSize) {
        window->setFrame(screenBounds());
        window->setNeedsLayout();
        if (auto root = window->rootViewController())
            PresentationController::layout(*root, screenBounds());
    }
}

void Application::requestParentalCheck(std::function<void()> passed) {
    // Without a delegate, `passed` is dropped uncalled.
    if (delegate_)
        delegate_->applicationRequestsParentalCheck(*this, std::move(passed));
}

bool Application::launch(const std::string& delegateClassName) {
    auto it = registry().find(delegateClassName);
    // An empty factory counts as unknown, since calling it would throw.
    if (it == registry().end() || !it->second) {
        log("no application delegate class named " + delegateClassName);
        return false;
    }
    render::Path::setFlatness(Compositor::flatnessForScale(screenScale_));
    (void)Animator::shared();
    // Stored before the launch callback, so delegate() and isRunning() already answer for it
    // there.
    delegate_ = it->second();
    if (!delegate_)
        return false;
    delegate_->didFinishLaunchingWithOptions(*this);
    NotificationCenter::defaultCenter().post(kApplicationDidFinishLaunchingNotification, this);
    return true;
}

void Application::willEnterForeground() {
    if (isRunning())
        NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification, this);
}

void Application::terminate() {
    // Anything else that keeps state can save it on this.
    NotificationCenter::defaultCenter().post(kApplicationWillTerminateNotification, this);
    // Follows the notification so that settings its observers write during the post are flushed
    // too.
    UserDefaults::standard().synchronize();
    TouchDispatcher::shared().reset();
    // An ending app's animations end with it, their completions unrun, as
    // when its process goes: the windows let go of below would end them.
    Animator::shared().reset();
    keyWindow_.reset();
    delegate_.reset();
    // What the teardown made due now (a stopped sound letting go of itself)
    // still runs; everything later is dropped.
    RunLoop::main().runDue();
    RunLoop::main().reset();
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
    keyWindow_ = window;
    Layer::noteChange();
}

void Application::handleTouches(const std::vector<TouchInput>& changes) {
    TouchDispatcher::shared().dispatch(keyWindow(), changes);
}

void Application::compose(render::DrawList& out) {
    out.clear();
    // The compositor reads this scale back, so it is set before composing. The viewport is in
    // pixels: 390 by 844 points at scale 3 gives 1170 by 2532.
    out.setScale(screenScale_);
    out.setViewport(
        Rect(0, 0, screenSize_.width * screenScale_, screenSize_.height * screenScale_));
    if (auto window = keyWindow())
        Compositor::compose(window->layer(), out);
}

nlohmann::json Application::viewTree(bool presentation) const {
    auto window = keyWindow();
    if (!window)
        return nullptr;
    return describe(*window, presentation);
}

bool Application::leavesTheApp(const std::string& url) {
    auto colon = url.find(':');
    // Refuses text with nothing before or after the first colon, such as ":a" or "mailto:".
    if (colon == std::string::npos || colon == 0 || colon + 1 == url.size())
        return false;
    std::string scheme = url.substr(0, colon);
    // Lets "HTTPS" match; the unsigned char cast is needed because tolower is undefined for most
    // negative values.
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool hierarchical = scheme == "http" || scheme == "https";
    if (hierarchical)
        return url.compare(colon, 3, "://") == 0 && url.size() > colon + 3;
    return scheme == "mailto";
}

void Application::openURL(const std::string& url, std::function<void(bool)> completion) {
    bool opened = false;
    if (leavesTheApp(url)) {
        // Emitted before the system is asked, so it reports the attempt, not the outcome.
        emitEvent("open-url", {{"url", url}});
        opened = SystemServices::shared().openURL(url);
    } else {
        log("Application: not opening a URL that is not http, https or mailto");
    }
    // A refused URL also gets its completion, with false.
    if (completion)
        RunLoop::main().async([completion, opened] { completion(opened); });
}

}  // namespace tk
