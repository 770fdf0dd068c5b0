#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/Responder.h"

namespace tk {

class View;
class NavigationController;
class GestureRecognizer;
class GestureRecognizerDelegate;

enum class InterfaceOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };
enum InterfaceOrientationMask : unsigned {
    kInterfaceOrientationMaskPortrait = 1u << 1,
    kInterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    kInterfaceOrientationMaskLandscapeRight = 1u << 3,
    kInterfaceOrientationMaskLandscapeLeft = 1u << 4,
    kInterfaceOrientationMaskLandscape = (1u << 3) | (1u << 4),
    kInterfaceOrientationMaskAll = 0x1e,
    kInterfaceOrientationMaskAllButUpsideDown = 0x1a,
};

// A button of a navigation bar: a title or a named image, and an action;
// or a view of the caller's (a button with its own action), shown as it is.
struct BarButtonItem {
    std::string title;
    std::string imageName;
    std::function<void()> action;
    std::shared_ptr<View> customView;

    static std::shared_ptr<BarButtonItem> withTitle(std::string title,
                                                    std::function<void()> action);
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
};

enum class LargeTitleDisplayMode { Automatic, Always, Never };

// What a screen shows in its navigation controller's bar.
struct NavigationItem {
    std::string title;
    LargeTitleDisplayMode largeTitleDisplayMode = LargeTitleDisplayMode::Automatic;
    // A left item takes the place of the back item.
    std::shared_ptr<BarButtonItem> leftBarButtonItem;
    std::shared_ptr<BarButtonItem> rightBarButtonItem;
    // No back item, even on top of another screen.
    bool hidesBackButton = false;
};

enum class ModalPresentationStyle {
    // A sheet sliding up over the presenting screen, which stays visible and
    // gets no disappearance calls; a swipe down closes it.
    Automatic,
    PageSheet,
    // Covers the screen; the presenting screen disappears.
    FullScreen,
    // Covers the screen; the presenting screen stays and gets no calls.
    OverFullScreen,
    // On a tablet, a bubble beside popoverSourceView with an arrow pointing
    // at it, kept on the screen; a tap outside closes it. On a phone, or with
    // no source view on the screen, a sheet.
    Popover,
};
enum class ModalTransitionStyle { CoverVertical, CrossDissolve };

// A screen: a lazily loaded view with appearance calls. The order of those
// calls follows the toolkit the app was written for: will-disappear of the
// old screen, will-appear of the new, the transition, did-disappear of the
// old, did-appear of the new.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
  public:
    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // Loads the view on first use: loadView, then viewDidLoad.
    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { view(); }
    void setView(std::shared_ptr<View> view);

    // Makes a plain view of the screen's size.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}

    // Answerable inside the appearance calls.
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isMovingToParentViewController() const { return movingToParent_; }
    bool isMovingFromParentViewController() const { return movingFromParent_; }

    virtual unsigned supportedInterfaceOrientations() const;
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const;

    // A screen whose picture moves as a whole, every frame (a game). Where
    // filling every pixel of the display would make such frames late, the
    // platform may draw it at fewer pixels a point (the browser does).
    bool animatesWholeScreen() const { return animatesWholeScreen_; }
    void setAnimatesWholeScreen(bool on) { animatesWholeScreen_ = on; }

    NavigationItem& navigationItem() { return navigationItem_; }
    const std::string& title() const { return navigationItem_.title; }
    // Also retitles the navigation bar, and the back item of the screen above.
    void setTitle(const std::string& title);
    // The nearest navigation controller above, if any.
    NavigationController* navigationController() const;
    ViewController* parentViewController() const { return parent_; }

    // Presents modally over the screen (or the container it sits in); the
    // completion runs once the presentation has finished.
    void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                               std::function<void()> completion = nullptr);
    // Dismisses what this screen presents, or else this screen itself.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
    // What the screen (or its container) presents, and who presented it.
    ViewController* presentedViewController() const;
    ViewController* presentingViewController() const;
    ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::Automatic;
    // A screen presented over this one, or over one this one presented, has
    // been dismissed. A sheet over a screen brings it no appearance calls, as
    // it never disappeared: a screen showing what was changed up there takes
    // it in here. Containers pass it on to the children they show.
    virtual void didDismissPresentedViewController() {}
    // Whether the screen is shown now as a sheet that a pull down closes.
    bool isPresentedAsSheet() const { return sheetPan_ != nullptr; }
    ModalTransitionStyle modalTransitionStyle = ModalTransitionStyle::CoverVertical;
    // What a popover points at, and the size of its content.
    std::weak_ptr<View> popoverSourceView;
    Size preferredContentSize{320, 400};
    // Whether the screen is shown now as a popover.
    bool isPresentedAsPopover() const { return popoverChrome_ != nullptr; }

    Responder* nextResponder() const override;
    std::string className() const;

    // The screens' own order of visibility; containers forward it to the
    // children they show.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

  protected:
    // The children shown now, which share this screen's appearance calls.
    virtual std::vector<ViewController*> visibleChildren() const { return {}; }

  private:
    friend class NavigationController;
    friend class Window;
    friend class PresentationController;

    ViewController* root();
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    std::shared_ptr<View> view_;
    NavigationItem navigationItem_;
    ViewController* parent_ = nullptr;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool movingToParent_ = false;
    bool movingFromParent_ = false;
    bool loading_ = false;
    bool animatesWholeScreen_ = false;
    // While presented as a sheet: where it rests (kept right as the window
    // changes size), the dimming behind it and its swipe down. A popover's
    // dimming view is the clear one that closes it on a tap outside.
    Rect sheetFrame_;
    std::shared_ptr<View> dimmingView_;
    std::shared_ptr<GestureRecognizer> sheetPan_;
    std::shared_ptr<GestureRecognizerDelegate> sheetPanDelegate_;
    // While presented as a popover: the bubble and arrow around the view.
    std::shared_ptr<View> popoverChrome_;
};

// The modal presentation machinery's access to a screen's private state.
class PresentationController {
  public:
    static void markDismissing(ViewController& controller, bool on);
    static std::shared_ptr<View> dimmingView(ViewController& controller);
    static std::shared_ptr<View> popoverChrome(ViewController& controller);
    // Takes the presented screen's views out of the window and unlinks it.
    static void detach(ViewController& presenter, ViewController& presented);
    // Tells `presenter`, the screens under it and the children they show
    // that a screen over them was dismissed.
    static void notifyDismissal(ViewController& presenter);
    // Fits what `host` presents, and what that presents in turn, to a window
    // that changed size: sheets, dimming, popovers and full-screen screens.
    static void layout(ViewController& host, const Rect& screen);
    // A sheet under another sheet recedes: 1 scales it back a little and
    // lifts it, so its top shows above the sheet in front; 0 brings it
    // forward again. Other screens stay as they are.
    static void recede(ViewController& sheet, double amount);
};

// Reports the "screen" event: the root stack and the presented screens.
void emitScreenEvent();

}  // namespace tk
