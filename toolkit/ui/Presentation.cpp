// Modal presentation, for ViewController.
//   helpers       sheet frames, stacked and receded sheets, the popover's
//                 placement and chrome, the sheet's pull-down
//   presenting    presentViewController and each style's way in
//   dismissing    dismissPresented, dismissViewControllerAnimated
//   PresentationController   the dimming, chrome and layout it keeps per
//                 presented screen
#include "toolkit/ui/ViewController.h"

#include <algorithm>
#include <cmath>

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/GraphicsContext.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/PanGestureRecognizer.h"
#include "toolkit/ui/TapGestureRecognizer.h"
#include "toolkit/ui/TouchDispatcher.h"
#include "toolkit/ui/View.h"
#include "toolkit/ui/Window.h"

namespace tk {

namespace {
constexpr double kPresentDuration = 0.35;
constexpr double kDismissDuration = 0.3;
constexpr double kPopoverFadeDuration = 0.2;
constexpr double kDimmingAlpha = 0.4;
// A sheet over a sheet: it rests this much lower than the one it covers,
// which scales back and rises a little so that its top stays in sight, and
// the dimming between them is lighter, as the first already dims the screen.
constexpr double kStackedSheetDrop = 10;
constexpr double kRecededScale = 0.92;
constexpr double kRecededLift = 8;
constexpr double kStackedDimmingAlpha = 0.25;
constexpr double kSheetCornerRadius = 10;
// A sheet closes when let go after being pulled down this share of its
// height, or flicked down faster than this (points per second).
constexpr double kSheetCloseFraction = 0.25;
constexpr double kSheetCloseSpeed = 1000;

// Automatic counts as a sheet. A popover that has to fall back to a sheet is not covered here;
// presentViewController decides that.
bool isSheet(ModalPresentationStyle s) {
    return s == ModalPresentationStyle::Automatic || s == ModalPresentationStyle::PageSheet;
}

// On a tablet the sheet is centred, at most 704 wide, and keeps 20 clear at each side and 64 above
// and below: a 1024 by 1366 screen gives x 160, width 704, height 1238. Elsewhere it runs from 54
// down to the bottom edge, so a screen 844 high gives a height of 790.
Rect sheetFrame(const Rect& screen) {
    if (Application::shared().idiom() == UserInterfaceIdiom::Pad) {
        double w = std::min(screen.width() - 40, 704.0);
        return {(screen.width() - w) / 2, 64, w, screen.height() - 128};
    }
    constexpr double top = 54;
    return {0, top, screen.width(), screen.height() - top};
}

Rect stackedSheetFrame(const Rect& below, const Rect& screen) {
    Rect frame = below;
    frame.origin.y += kStackedSheetDrop;
    // Lowering a sheet that reaches the bottom edge would push it off the screen, so it is
    // shortened: 790 at y 54 on an 844 screen becomes 780 at y 64. A tablet's floating sheet has
    // room below and keeps its height.
    frame.size.height = std::min(below.height(), screen.maxY() - frame.y());
    return frame;
}

// Scales a sheet about its centre and lifts it so that its top edge rises
// by kRecededLift; `amount` 0 is no change.
AffineTransform recededTransform(const Rect& sheet, double amount) {
    const double scale = 1 - (1 - kRecededScale) * amount;
    // Scaling about the centre lowers the top edge by half the height lost, so the lift first
    // makes up for that and then adds its own. For a height of 790 and amount 1 it is -(31.6 + 8)
    // = -39.6, which takes a top edge from 54 to 46.
    const double lift = -((1 - scale) * sheet.height() / 2 + kRecededLift * amount);
    return {scale, 0, 0, scale, 0, lift};
}

// A popover: its bubble and arrow (in the window), the content inside it and
// the arrow's tip along the bubble's top (pointing up) or bottom edge.
constexpr double kPopoverArrowHeight = 13;
constexpr double kPopoverArrowHalfWidth = 13;
constexpr double kPopoverMargin = 16;
constexpr double kPopoverCornerRadius = 13;

struct PopoverPlacement {
    Rect chrome;
    Rect content;  // in the chrome's space
    // Measured from the chrome's left edge, not the window's.
    double arrowX = 0;
    bool arrowUp = true;
};

// Below the source when the content fits there or there is more room below
// than above, else above it; as wide as asked, moved sideways to stay on the
// screen, and shortened to the room there is.
PopoverPlacement placePopover(const Rect& source, Size size, const Rect& screen,
                              const EdgeInsets& safe) {
    // For a source at y 600 to 644 with its middle at x 980, a 320 by 400 popover on a 1024 by 768
    // screen with safe insets 24 and 20 finds 91 below and 563 above. It goes above, with its
    // chrome from y 187 to 600 and x held at 688, and the arrow at 292.
    PopoverPlacement p;
    size.width = std::min(size.width, screen.width() - 2 * kPopoverMargin);
    const double top = screen.minY() + std::max(kPopoverMargin, safe.top);
    const double bottom = screen.maxY() - std::max(kPopoverMargin, safe.bottom);
    const double below = bottom - (source.maxY() + kPopoverArrowHeight);
    const double above = source.minY() - kPopoverArrowHeight - top;
    p.arrowUp = below >= size.height || below >= above;
    // The room is negative when the source reaches past the usable area; the height then stops at
    // zero.
    size.height = std::max(0.0, std::min(size.height, p.arrowUp ? below : above));
    // The width was capped to the screen less both margins above, which keeps the upper bound from
    // falling below the lower one, as std::clamp requires.
    const double x = std::clamp(source.midX() - size.width / 2, screen.minX() + kPopoverMargin,
                                screen.maxX() - kPopoverMargin - size.width);
    const double y = p.arrowUp ? source.maxY() : source.minY() - kPopoverArrowHeight - size.height;
    p.chrome = Rect(x, y, size.width, size.height + kPopoverArrowHeight);
    p.content = Rect(0, p.arrowUp ? kPopoverArrowHeight : 0, size.width, size.height);
    const double edge = kPopoverCornerRadius + kPopoverArrowHalfWidth;
    // Keeps the arrow's base off the rounded corners: 13 for the corner and 13 for half the arrow
    // make 26. The inner max keeps the bounds in order for a bubble narrower than 52.
    p.arrowX = std::clamp(source.midX() - x, edge, std::max(edge, size.width - edge));
    return p;
}

// Draws the bubble in the colour of the content it holds, and its shadow.
class PopoverChrome : public View {
  public:
    explicit PopoverChrome(const PopoverPlacement& place) : View(place.chrome), place_(place) {
        // The view itself stays clear, so the strip beside the arrow shows what is behind it; the
        // bubble is filled in drawRect.
        setBackgroundColor(Color::clear());
        layer().setShadowColor(Color::black());
        layer().setShadowOpacity(0.2);
        layer().setShadowRadius(14);
        layer().setShadowOffset({0, 4});
    }
    void drawRect(GraphicsContext& context, const Rect&) override {
        Color fill = Color::white();
        // The arrow takes the colour of the content so the two look like one shape. Content with
        // no background, or a fully transparent one, gets white.
        if (!subviews().empty())
            if (auto c = subviews().front()->backgroundColor(); c && c->alpha() > 0)
                fill = *c;
        const Rect& r = place_.content;
        render::Path path;
        path.addRoundedRect(r, kPopoverCornerRadius);
        const double x = place_.arrowX, base = place_.arrowUp ? r.minY() : r.maxY();
        const double tip = place_.arrowUp ? 0 : r.maxY() + kPopoverArrowHeight;
        path.moveTo({x - kPopoverArrowHalfWidth, base});
        path.lineTo({x, tip});
        path.lineTo({x + kPopoverArrowHalfWidth, base});
        path.close();
        context.setFillColor(fill);
        context.fillPath(path);
    }

    void place(const PopoverPlacement& place) {
        place_ = place;
        setFrame(place.chrome);
        if (!subviews().empty())
            subviews().front()->setFrame(place.content);
        // The arrow can move along the edge while the chrome keeps its size, so the path is
        // redrawn each time.
        setNeedsDisplay();
    }

  private:
    PopoverPlacement place_;
};

// Lets the sheet's pan start only on a downward pull.
class SheetPanDelegate : public GestureRecognizerDelegate {
  public:
    bool gestureRecognizerShouldBegin(GestureRecognizer& r) override {
        // The cast holds because this delegate is set on the sheet's pan alone. A movement of (6,
        // 8) starts the pull, while (8, 6) or anything upward is left alone.
        Point t = static_cast<PanGestureRecognizer&>(r).translationInView(nullptr);
        return t.y > 0 && t.y >= std::fabs(t.x);
    }
};

void dismissPresented(ViewController* presenter, std::shared_ptr<ViewController> target,
                      bool animated, std::function<void()> completion, bool report);

}  // namespace

// --- modal presentation -----------------------------------------------------

void ViewController::presentViewController(std::shared_ptr<ViewController> controller,
                                           bool animated, std::function<void()> completion) {
    if (!controller)
        return;
    // The presentation is recorded on what root() returns, not on this screen, and dismissal looks
    // there too. It holds one presented screen at a time; a further one has to be presented from
    // the screen on top.
    ViewController* host = root();
    if (host->presented_) {
        log("cannot present " + controller->className() + ": " + host->className() +
            " is already presenting " + host->presented_->className());
        return;
    }
    if (controller->presenting_ || controller->parent_) {
        log("cannot present " + controller->className() + ": it is already on screen");
        return;
    }
    Window* window = host->isViewLoaded() ? host->view_->window() : nullptr;
    if (!window)
        window = Application::shared().keyWindow().get();
    if (!window) {
        log("cannot present " + controller->className() + ": no window");
        return;
    }
    // The covered screen lets go of its fingers, even where it stays visible.
    if (host->view_)
        TouchDispatcher::shared().cancelTouchesInView(*host->view_);
    auto self = host->shared_from_this();
    // The host holds the presented screen, and the link back is a plain pointer. Both are undone
    // in detach.
    host->presented_ = controller;
    controller->presenting_ = host;
    controller->beingPresented_ = true;

    const Rect screen = window->bounds();
    auto source = controller->popoverSourceView.lock();
    // A popover needs a tablet and a source view in this same window for its arrow to point at.
    // Failing either, it is shown as a sheet.
    const bool popover = controller->modalPresentationStyle == ModalPresentationStyle::Popover &&
                         Application::shared().idiom() == UserInterfaceIdiom::Pad && source &&
                         source->window() == window;
    const bool sheet =
        isSheet(controller->modalPresentationStyle) ||
        (controller->modalPresentationStyle == ModalPresentationStyle::Popover && !popover);
    // Full screen is the one style that takes the host's view away and gives the host appearance
    // calls. Under the others the host stays where it is.
    const bool covers = controller->modalPresentationStyle == ModalPresentationStyle::FullScreen;
    auto view = controller->view();
    // A sheet over a sheet sets the one below back rather than hiding it.
    ViewController* under = sheet && host->isPresentedAsSheet() ? host : nullptr;
    Rect target = !sheet  ? screen
                  : under ? stackedSheetFrame(under->sheetFrame_, screen)
                          : sheetFrame(screen);
    const double dimAlpha = under ? kStackedDimmingAlpha : kDimmingAlpha;
    View::performWithoutAnimation([&] { view->setFrame(target); });
    if (sheet)
        controller->sheetFrame_ = target;
    if (popover) {
        auto place = placePopover(source->convertRectToView(source->bounds(), nullptr),
                                  controller->preferredContentSize, screen,
                                  Application::shared().safeAreaInsets());
        auto chrome = std::make_shared<PopoverChrome>(place);
        View::performWithoutAnimation([&] { view->setFrame(place.content); });
        view->layer().setCornerRadius(kPopoverCornerRadius);
        view->layer().setMaskedCorners(render::kAllCorners);
        view->setClipsToBounds(true);
        chrome->addSubview(view);
        controller->popoverChrome_ = chrome;
        // A tap anywhere outside the bubble closes it.
        auto outside = std::make_shared<View>(screen);
        outside->setBackgroundColor(Color::clear());
        // The controller holds this view and through it the action, so a strong reference would be
        // a cycle. Taps during the fade in or out are ignored.
        std::weak_ptr<ViewController> weak = controller;
        outside->addGestureRecognizer(TapGestureRecognizer::create([weak](GestureRecognizer&) {
            if (auto vc = weak.lock(); vc && !vc->beingDismissed_ && !vc->beingPresented_)
                vc->dismissViewControllerAnimated(true);
        }));
        // Kept in the dimming slot although it is clear, so that layout resizes it and detach
        // removes it just like a sheet's dimming.
        controller->dimmingView_ = outside;
        window->addSubview(outside);
    }
    if (sheet) {
        view->layer().setCornerRadius(kSheetCornerRadius);
        // A tablet's sheet floats clear of the bottom edge.
        view->layer().setMaskedCorners(Application::shared().idiom() == UserInterfaceIdiom::Pad
                                           ? render::kAllCorners
                                           : render::kTopLeft | render::kTopRight);
        view->setClipsToBounds(true);
        auto dim = std::make_shared<View>(screen);
        dim->setBackgroundColor(Color::black());
        dim->setAlpha(animated ? 0 : dimAlpha);
        controller->dimmingView_ = dim;
        // Goes into the window before the sheet does, so it lies over the screens behind and under
        // the sheet itself.
        window->addSubview(dim);

        std::weak_ptr<ViewController> weak = controller;
        auto pan = PanGestureRecognizer::create([weak, dimAlpha](GestureRecognizer& r) {
            auto vc = weak.lock();
            if (!vc || vc->beingDismissed_ || !vc->presenting_)
                return;
            const Rect target = vc->sheetFrame_;
            auto& p = static_cast<PanGestureRecognizer&>(r);
            // An upward drag counts as no pull, so the sheet does not rise above its resting
            // place.
            double dy = std::max(0.0, p.translationInView(nullptr).y);
            View& v = *vc->view();
            // The screens behind come forward as the sheet is pulled away.
            auto follow = [&](double pulled) {
                PresentationController::recede(*vc->presenting_, 1 - pulled);
                if (vc->dimmingView_)
                    vc->dimmingView_->setAlpha(dimAlpha * (1 - pulled));
            };
            switch (r.state()) {
                case GestureRecognizer::State::Began:
                case GestureRecognizer::State::Changed:
                    v.setCenter({target.midX(), target.midY() + dy});
                    follow(std::min(1.0, dy / target.height()));
                    break;
                case GestureRecognizer::State::Ended:
                    // A sheet 790 high closes when let go more than 197.5 down, or at any distance
                    // when the finger is moving down fast enough.
                    if (dy > target.height() * kSheetCloseFraction ||
                        p.velocityInView(nullptr).y > kSheetCloseSpeed) {
                        vc->dismissViewControllerAnimated(true);
                        break;
                    }
                    // Let go too early, the sheet returns to rest, as it does when the touch is
                    // cancelled.
                    [[fallthrough]];
                default:
                    View::animate(0.25, 0, kAnimationOptionCurveEaseOut, [&] {
                        v.setCenter(target.center());
                        follow(0);
                    });
            }
        });
        controller->sheetPanDelegate_ = std::make_shared<SheetPanDelegate>();
        pan->setDelegate(controller->sheetPanDelegate_);
        controller->sheetPan_ = pan;
        view->addGestureRecognizer(pan);
    }
    if (covers)
        host->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    // The popover's view is already inside its chrome, so the chrome is what joins the window.
    window->addSubview(popover ? controller->popoverChrome_ : view);

    std::weak_ptr<ViewController> weakHost = self;
    // The controller is held strongly so that it lasts until the animation ends; the host is held
    // weakly and skipped if it has gone.
    auto finish = [weakHost, controller, covers, completion](bool) {
        auto host = weakHost.lock();
        if (covers && host && host->isViewLoaded())
            host->view_->removeFromSuperview();
        if (covers && host)
            host->endAppearanceTransition();
        controller->endAppearanceTransition();
        // Cleared before the event and the completion, so a completion that presents or dismisses
        // finds this presentation finished.
        controller->beingPresented_ = false;
        emitScreenEvent();
        if (completion)
            completion();
    };
    // Whatever the style, a sheet's dimming comes in and the sheet below
    // (if any) recedes along with it. A popover leaves the screen under it
    // as it is: its arrow points at a control there.
    auto surroundings = [&] {
        if (sheet)
            controller->dimmingView_->setAlpha(dimAlpha);
        if (under)
            PresentationController::recede(*under, 1);
    };
    // Without animation everything, the completion included, has run by the time this method
    // returns. With it, the completion comes after the animation.
    if (!animated) {
        surroundings();
        finish(true);
        return;
    }
    double duration = kPresentDuration;
    AnimationOptions curve = kAnimationOptionCurveEaseOut;
    std::function<void()> bringIn;
    if (popover) {
        auto chrome = controller->popoverChrome_;
        View::performWithoutAnimation([&] { chrome->setAlpha(0); });
        duration = kPopoverFadeDuration;
        bringIn = [chrome] { chrome->setAlpha(1); };
    } else if (controller->modalTransitionStyle == ModalTransitionStyle::CrossDissolve) {
        View::performWithoutAnimation([&] { view->setAlpha(0); });
        curve = kAnimationOptionNone;
        bringIn = [view] { view->setAlpha(1); };
    } else {
        View::performWithoutAnimation([&] {
            // Starts with its top edge on the screen's bottom edge: a sheet 790 high on an 844
            // screen goes from centre y 1239 up to 449.
            view->setCenter({target.midX(), screen.maxY() + target.height() / 2});
        });
        bringIn = [view, target] { view->setCenter(target.center()); };
    }
    View::animate(
        duration, 0, curve,
        [&] {
            bringIn();
            surroundings();
        },
        finish);
}

namespace {

void dismissPresented(ViewController* presenter, std::shared_ptr<ViewController> target,
                      bool animated, std::function<void()> completion, bool report) {
    // Whatever the target presents goes with it, at once.
    if (ViewController* above = target->presentedViewController())
        dismissPresented(target.get(), above->shared_from_this(), false, nullptr, false);
    // A request that comes while the target is already leaving is dropped, along with its
    // completion.
    if (target->isBeingDismissed())
        return;
    PresentationController::markDismissing(*target, true);
    auto presenterRef = presenter->shared_from_this();
    const bool covers = target->modalPresentationStyle == ModalPresentationStyle::FullScreen;
    auto view = target->view();
    Window* window = view->window();
    target->beginAppearanceTransition(false, animated);
    if (covers && window) {
        auto presenterView = presenter->view();
        // The presenter's view was taken out of the window when it was covered, and the window may
        // have changed size since, so it is sized again before it goes back beneath the leaving
        // screen.
        View::performWithoutAnimation([&] { presenterView->setFrame(window->bounds()); });
        window->insertSubviewBelow(presenterView, view.get());
        presenter->beginAppearanceTransition(true, animated);
    }

    auto finish = [presenterRef, target, covers, completion, report](bool) {
        // This drops the presenter's hold on the target; the reference captured here keeps it
        // alive for the calls that follow.
        PresentationController::detach(*presenterRef, *target);
        target->endAppearanceTransition();
        if (covers)
            presenterRef->endAppearanceTransition();
        // Cleared after the appearance call, so that call can still tell that the screen is being
        // dismissed.
        PresentationController::markDismissing(*target, false);
        if (report) {
            PresentationController::notifyDismissal(*presenterRef);
            emitScreenEvent();
        }
        if (completion)
            completion();
    };
    if (!animated || !window) {
        finish(true);
        return;
    }
    double duration = kDismissDuration;
    AnimationOptions curve = kAnimationOptionCurveEaseIn;
    std::function<void()> takeAway;
    // Asks for the chrome rather than the style, because a popover style may have been shown as a
    // sheet, which has to slide away.
    if (auto chrome = PresentationController::popoverChrome(*target)) {
        duration = kPopoverFadeDuration;
        takeAway = [chrome] { chrome->setAlpha(0); };
    } else if (target->modalTransitionStyle == ModalTransitionStyle::CrossDissolve) {
        curve = kAnimationOptionNone;
        takeAway = [view] { view->setAlpha(0); };
    } else {
        // The view moves from where it is now, so a sheet let go after a pull carries on down from
        // there. The end point puts its top edge on the window's bottom edge.
        const Point below{view->center().x, window->bounds().maxY() + view->bounds().height() / 2};
        takeAway = [view, below] { view->setCenter(below); };
    }
    // The mirror of the presentation: the dimming goes and a sheet set back
    // behind this one comes forward, in step with it.
    auto dim = PresentationController::dimmingView(*target);
    View::animate(
        duration, 0, curve,
        [&] {
            takeAway();
            if (dim)
                dim->setAlpha(0);
            PresentationController::recede(*presenter, 0);
        },
        finish);
}

}  // namespace

// The free function dismissPresented reaches a controller's state through this and the small
// accessors below.
void PresentationController::markDismissing(ViewController& vc, bool on) {
    vc.beingDismissed_ = on;
}

std::shared_ptr<View> PresentationController::dimmingView(ViewController& vc) {
    return vc.dimmingView_;
}

std::shared_ptr<View> PresentationController::popoverChrome(ViewController& vc) {
    return vc.popoverChrome_;
}

// Undoes what presenting set up, so the same controller can be presented again in another style.
// The caller must hold its own reference to the target, as this may drop the last other one.
void PresentationController::detach(ViewController& presenter, ViewController& target) {
    if (target.view_)
        target.view_->removeFromSuperview();
    if (target.dimmingView_)
        target.dimmingView_->removeFromSuperview();
    if (target.popoverChrome_)
        target.popoverChrome_->removeFromSuperview();
    target.popoverChrome_.reset();
    if (target.sheetPan_ && target.view_)
        target.view_->removeGestureRecognizer(target.sheetPan_.get());
    target.dimmingView_.reset();
    target.sheetPan_.reset();
    target.sheetPanDelegate_.reset();
    if (target.view_) {
        target.view_->setClipsToBounds(false);
        target.view_->layer().setCornerRadius(0);
        // A cross dissolve leaves the view at alpha 0, and it would stay invisible the next time
        // it is shown.
        target.view_->setAlpha(1);
    }
    target.presenting_ = nullptr;
    if (presenter.presented_.get() == &target)
        presenter.presented_.reset();
    // Brings a sheet set back behind the target to the front even when nothing was animated. For
    // other presenters it does nothing.
    recede(presenter, 0);
}

void PresentationController::notifyDismissal(ViewController& presenter) {
    // A lambda cannot name itself, so it is passed in as an argument to walk down the visible
    // children.
    auto tell = [](ViewController& vc, auto& self) -> void {
        vc.didDismissPresentedViewController();
        for (ViewController* child : vc.visibleChildren())
            self(*child, self);
    };
    // Goes on through the screens that presented the presenter. For a navigation controller, both
    // it and its top screen are told at each step.
    for (ViewController* vc = &presenter; vc; vc = vc->presenting_)
        tell(*vc, tell);
}

// Walks up the chain of presented screens from the host, one call for each, and stops where
// nothing is presented or its view is not loaded.
void PresentationController::layout(ViewController& host, const Rect& screen) {
    ViewController* vc = host.presented_.get();
    if (!vc || !vc->view_)
        return;
    View::performWithoutAnimation([&] {
        if (vc->dimmingView_)
            vc->dimmingView_->setFrame(screen);
        // The cast gives null for a screen without a popover bubble. A popover whose source has
        // gone, or left its window, keeps its old place.
        if (auto chrome = std::dynamic_pointer_cast<PopoverChrome>(vc->popoverChrome_)) {
            // Points at the source where the screen under it now puts it.
            if (auto source = vc->popoverSourceView.lock(); source && source->window()) {
                // The source may not have been laid out for the new size yet, and the arrow would
                // point at its old position.
                source->window()->layoutIfNeeded();
                chrome->place(placePopover(source->convertRectToView(source->bounds(), nullptr),
                                           vc->preferredContentSize, screen,
                                           Application::shared().safeAreaInsets()));
            }
        } else if (vc->isPresentedAsSheet()) {
            // The host's own sheet frame is already up to date here, because the chain is laid out
            // from the bottom upwards.
            vc->sheetFrame_ = host.isPresentedAsSheet()
                                  ? stackedSheetFrame(host.sheetFrame_, screen)
                                  : sheetFrame(screen);
            // Bounds and centre, as a receded sheet's frame includes its transform.
            vc->view_->setBounds({{0, 0}, vc->sheetFrame_.size});
            vc->view_->setCenter(vc->sheetFrame_.center());
        } else {
            vc->view_->setFrame(screen);
        }
    });
    layout(*vc, screen);
    // The lift depends on the sheet's height, which may just have changed, so a sheet with another
    // on top is set back afresh.
    if (vc->presented_ && vc->presented_->isPresentedAsSheet())
        View::performWithoutAnimation([&] { recede(*vc, 1); });
}

// Amount 1 sets the sheet fully back and 0 brings it to the front. Screens not shown as sheets are
// left alone, so callers need not check first.
void PresentationController::recede(ViewController& sheet, double amount) {
    if (!sheet.isPresentedAsSheet() || !sheet.view_)
        return;
    sheet.view_->setTransform(recededTransform(sheet.sheetFrame_, amount));
}

void ViewController::dismissViewControllerAnimated(bool animated,
                                                   std::function<void()> completion) {
    ViewController* host = root();
    // What the host presents goes first; with nothing above it, the host itself is dismissed from
    // its presenter. Called on a screen in the middle of a chain, this removes the ones above and
    // leaves that screen showing.
    if (host->presented_) {
        dismissPresented(host, host->presented_, animated, std::move(completion), true);
        return;
    }
    if (host->presenting_) {
        dismissPresented(host->presenting_, host->shared_from_this(), animated,
                         std::move(completion), true);
        return;
    }
    // Nothing was there to dismiss, but the completion still runs, later from the main run loop
    // rather than inside this call.
    if (completion)
        RunLoop::main().async(std::move(completion));
}

}  // namespace tk
