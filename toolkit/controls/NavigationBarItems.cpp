/*
 * Puts a custom view or a back button at the left of a navigation bar and keeps it matched to the
 * top screen. Settings live in two side tables, one keyed by screen and one by bar, with weak
 * pointers that tell whether a key's object is still alive. Setters store a value and update the
 * bar at once; a frame observer repeats the update for the navigation controllers on the key
 * window's presentation chain, which picks up pushes, pops and title changes. The update may
 * therefore run often and changes views only where something differs.
 */
#include "toolkit/controls/NavigationBarItems.h"

#include <map>
#include <vector>

#include "toolkit/controls/Button.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/Window.h"

namespace tk {

namespace {

constexpr double kRowHeight = 44;
constexpr double kCustomViewMargin = 16;
constexpr double kBackButtonMargin = 8;

double statusBarHeight() {
    return Application::shared().idiom() == UserInterfaceIdiom::Pad ? 24 : 47;
}

// What one screen asks for. The owner pointer validates the raw address used as key, since a new
// controller can be allocated where an old one was.
struct ScreenItems {
    std::weak_ptr<ViewController> owner;
    std::shared_ptr<View> leftView;
    bool hidesBack = false;
};

// What one bar currently has: the view shown, the back button kept for reuse and the title last
// given to it.
struct BarState {
    std::weak_ptr<View> bar;
    std::optional<Color> tint;
    std::shared_ptr<View> shown;
    std::shared_ptr<Button> back;
    std::string backTitle;
    bool styled = false;
};

// A static inside a function is built on first use, so the table is ready even for calls made
// during static initialisation.
std::map<const ViewController*, ScreenItems>& screens() {
    static std::map<const ViewController*, ScreenItems> map;
    return map;
}

std::map<const View*, BarState>& bars() {
    static std::map<const View*, BarState> map;
    return map;
}

// Entries of screens and bars that are gone.
void forgetReleased() {
    std::erase_if(screens(), [](const auto& e) { return e.second.owner.expired(); });
    std::erase_if(bars(), [](const auto& e) { return e.second.bar.expired(); });
}

ScreenItems* itemsOf(const ViewController& vc) {
    auto it = screens().find(&vc);
    if (it == screens().end())
        return nullptr;
    auto owner = it->second.owner.lock();
    // An entry left by a released controller must not pass its settings to a new one at the same
    // address.
    if (!owner || owner.get() != &vc) {
        screens().erase(it);
        return nullptr;
    }
    return &it->second;
}

ScreenItems& itemsFor(ViewController& vc) {
    if (auto* items = itemsOf(vc))
        return *items;
    auto& items = screens()[&vc];
    // The controller must be owned by a shared_ptr; otherwise this pointer is empty and the entry
    // is discarded at the next lookup.
    items.owner = vc.weak_from_this();
    return items;
}

BarState& stateFor(NavigationBar& bar) {
    auto it = bars().find(&bar);
    if (it != bars().end() && it->second.bar.lock().get() == &bar)
        return it->second;
    auto& state = bars()[&bar];
    // Clears whatever an earlier bar at this address left behind, such as its tint and back
    // button.
    state = BarState{};
    state.bar = bar.weak_from_this();
    return state;
}

void collectNavigations(ViewController* vc, std::vector<NavigationController*>& out) {
    for (; vc; vc = vc->presentedViewController()) {
        if (auto* nav = dynamic_cast<NavigationController*>(vc))
            out.push_back(nav);
        // Stops the walk if a controller reports itself as the one it presents, which would loop
        // forever.
        if (vc->presentedViewController() == vc)
            break;
    }
}

void syncAll(double, double) {
    auto window = Application::shared().keyWindow();
    if (!window || !window->rootViewController())
        return;
    std::vector<NavigationController*> navs;
    collectNavigations(window->rootViewController().get(), navs);
    for (auto* nav : navs)
        updateNavigationBarItems(*nav);
}

// Initialised for its side effect: it registers syncAll as a frame observer when the program's
// statics are set up.
const bool observing = [] {
    RunLoop::main().addFrameObserver(RunLoop::kLayoutPhase - 10, syncAll);
    return true;
}();

}  // namespace

void setLeftBarButtonCustomView(ViewController& controller, std::shared_ptr<View> view) {
    forgetReleased();
    // A null view removes the custom one, after which the back button may appear again.
    itemsFor(controller).leftView = std::move(view);
    if (auto* nav = controller.navigationController())
        updateNavigationBarItems(*nav);
}

std::shared_ptr<View> leftBarButtonCustomView(const ViewController& controller) {
    auto* items = itemsOf(controller);
    return items ? items->leftView : nullptr;
}

void setHidesBackButton(ViewController& controller, bool hides) {
    itemsFor(controller).hidesBack = hides;
    if (auto* nav = controller.navigationController())
        updateNavigationBarItems(*nav);
}

bool hidesBackButton(const ViewController& controller) {
    auto* items = itemsOf(controller);
    return items && items->hidesBack;
}

void setNavigationBarTintColor(NavigationController& navigation, std::optional<Color> color) {
    forgetReleased();
    NavigationBar& bar = navigation.navigationBar();
    stateFor(bar).tint = color;
    // An existing back button is recoloured here; one created later reads the stored tint.
    if (auto& back = stateFor(bar).back)
        back->setTintColor(color);
    bar.setNeedsDisplay();
    updateNavigationBarItems(navigation);
}

std::optional<Color> navigationBarTintColor(const NavigationBar& bar) {
    auto it = bars().find(&bar);
    // Looks up without creating an entry, so asking for a bar's tint leaves the table unchanged.
    if (it == bars().end() || it->second.bar.lock().get() != &bar)
        return std::nullopt;
    return it->second.tint;
}

std::string backButtonTitle(const NavigationController& navigation) {
    const auto& stack = navigation.viewControllers();
    if (stack.size() < 2)
        return "";
    // The title comes from the screen below the top one: with List under Detail it is "List". An
    // untitled screen gives the default title.
    const std::string& below = stack[stack.size() - 2]->title();
    return below.empty() ? kDefaultBackButtonTitle : below;
}

void updateNavigationBarItems(NavigationController& navigation) {
    // Leaves a controller whose view is not loaded alone.
    if (!navigation.isViewLoaded())
        return;
    NavigationBar& bar = navigation.navigationBar();
    BarState& state = stateFor(bar);
    // Done once per bar, so a background set later is not overwritten by the next update.
    if (!state.styled) {
        // Over the top of the screen the bar lets the screen show through,
        // as the platform's bar does at the top of its content.
        bar.setBackgroundColor(Color::clear());
        state.styled = true;
    }
    ViewController* top = navigation.topViewController();
    std::shared_ptr<View> wanted;
    bool isBack = false;
    if (top) {
        // A custom view wins. The back button needs a screen below, no request to hide it and no
        // left item on the top screen; failing that, nothing is shown.
        if (auto custom = leftBarButtonCustomView(*top)) {
            wanted = custom;
        } else if (navigation.viewControllers().size() >= 2 && !hidesBackButton(*top) &&
                   !top->navigationItem().leftBarButtonItem) {
            // One button serves the bar for its whole life, and only its title follows the stack.
            if (!state.back) {
                auto back = Button::buttonWithType(ButtonType::System);
                back->setImage(Image::systemImageNamed("chevron.left", 20, SymbolWeight::Semibold),
                               kControlStateNormal);
                back->titleLabel()->setFont(Font::systemFont(17));
                back->setTitleEdgeInsets({0, 6, 0, 0});
                back->setTintColor(state.tint);
                // The button is held in the bar table, so a strong pointer in its action would
                // keep the navigation controller alive.
                std::weak_ptr<ViewController> weakNav = navigation.weak_from_this();
                back->addAction(
                    [weakNav](Control&) {
                        auto nav = std::dynamic_pointer_cast<NavigationController>(weakNav.lock());
                        if (nav)
                            nav->popViewControllerAnimated(true);
                    },
                    kControlEventTouchUpInside);
                state.back = back;
            }
            std::string title = backButtonTitle(navigation);
            // The update runs repeatedly, so the title is set only when it differs.
            if (title != state.backTitle) {
                state.back->setTitle(title, kControlStateNormal);
                state.backTitle = title;
            }
            wanted = state.back;
            isBack = true;
        }
    }
    if (state.shown != wanted) {
        // A view that has since moved to another parent is left where it is.
        if (state.shown && state.shown->superview() == &bar)
            state.shown->removeFromSuperview();
        state.shown = wanted;
    }
    if (!wanted)
        return;
    if (wanted->superview() != &bar)
        bar.addSubview(wanted);
    else
        bar.bringSubviewToFront(wanted.get());
    Size size = wanted->frame().size;
    if (auto* sizing = dynamic_cast<IntrinsicContentSizing*>(wanted.get())) {
        Size natural = sizing->intrinsicContentSize();
        // The back button is measured each time because its title changes; a custom view keeps its
        // own size unless a side is zero. The extra 6 makes room for the title inset, so a natural
        // width of 60 gives 66. Without a positive natural size, 44 is used.
        if (isBack || size.width <= 0 || size.height <= 0)
            size = {natural.width > 0 ? natural.width + (isBack ? 6 : 0) : 44,
                    natural.height > 0 ? natural.height : kRowHeight};
    }
    // Capped at the row height, then centred in the row below the status bar: 30 high where that
    // bar is 47 gives y = 47 + 7 = 54.
    size.height = std::min(size.height, kRowHeight);
    const double x = isBack ? kBackButtonMargin : kCustomViewMargin;
    Rect frame(x, statusBarHeight() + (kRowHeight - size.height) / 2, size.width, size.height);
    // Setting the frame only when it differs spares the view needless work on repeated updates.
    if (!(wanted->frame() == frame))
        wanted->setFrame(frame);
}

}  // namespace tk
