/*
 * Takes a web page from request to finished display. Each load, link tap or HTML string becomes a
 * numbered navigation that the delegate may allow; its text, fetched or given, then goes to a
 * platform host if one can be made, or else to the toolkit's own document inside a scroll view.
 * The number lets a decision about an older navigation fall away. A hosted page is followed by a
 * walk over the window's views on every frame, which finds where it shows and what covers it, and
 * its taps and pulls come back as touches of the app.
 */
#include "toolkit/web/WebView.h"

#include <algorithm>
#include <cmath>

#include "toolkit/foundation/RunLoop.h"
#include "toolkit/lists/ScrollView.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/Layer.h"
#include "toolkit/ui/Window.h"
#include "toolkit/web/HTMLLimits.h"
#include "toolkit/web/WebContentView.h"
#include "toolkit/web/WebDocument.h"

namespace tk {

namespace {

// Tells the page what it shows after every move.
class PageScrollView : public ScrollView {
  public:
    PageScrollView(const Rect& frame, std::weak_ptr<WebContentView> content)
        : ScrollView(frame), content_(std::move(content)) {}

  protected:
    // The content view sits at the origin of the scrolled content, so the scroll view's bounds are
    // already in its coordinates.
    void didScroll() override {
        if (auto content = content_.lock())
            content->setVisibleRect(bounds());
    }

  private:
    std::weak_ptr<WebContentView> content_;
};

// Fingers of their own for the taps and pulls a hosted page hands back,
// clear of the platforms' ids (which count up from 1).
constexpr int kPageTapFinger = -1;
constexpr int kPagePullFinger = -2;

bool coversWhole(const Rect& cover, const Rect& r) {
    return cover.minX() <= r.minX() && cover.minY() <= r.minY() && cover.maxX() >= r.maxX() &&
           cover.maxY() >= r.maxY();
}

// Whether a view puts anything on the screen of its own (not only its
// subviews): what it draws over a hosted page hides that part of the page.
bool drawsItself(const View& view) {
    const Layer& layer = view.layer();
    const LayerValues& p = layer.presentation();
    auto shows = [](const Color& c) { return c.alpha() > 0; };
    // A part counts only if it can be seen: a border 2 points wide in a clear colour does not. A
    // plain container is thus no cover, though its subviews may be.
    if (shows(p.backgroundColor) || (p.borderWidth > 0 && shows(p.borderColor)) ||
        (p.shadowOpacity > 0 && shows(p.shadowColor)) || layer.contents() || view.displayedText() ||
        view.displayedImageName())
        return true;
    // The kind is tested before the cast because static_cast checks nothing itself. Any gradient
    // with colours counts, whatever their alpha.
    if (layer.kind() == Layer::Kind::Gradient)
        return !static_cast<const GradientLayer&>(layer).colors().empty();
    if (layer.kind() == Layer::Kind::Shape) {
        const auto& shape = static_cast<const ShapeLayer&>(layer);
        return !shape.path().isEmpty() &&
               (shows(shape.fillColor()) || (shape.lineWidth() > 0 && shows(shape.strokeColor())));
    }
    return false;
}

// Where a page hosted for `page` shows now, from the window's presentation
// tree: the page's box and clip, and the views drawn after it (above it)
// that overlap it. `own` (the page's scroll view) is the page's own drawing.
class PlacementWalk {
  public:
    PlacementWalk(const View& page, const View& own) : page_(page), own_(own) {}

    // Starts from the window's own bounds with full opacity and no transform. If the walk never
    // met the page, or one cover hides the whole clip, the placement says that nothing shows.
    // Covers are judged one by one, so two that hide half each stay in the list.
    NativePageHost::Placement run(const View& window) {
        visit(window, AffineTransform{}, window.layer().presentation().bounds, 1, {});
        if (!found_ ||
            std::any_of(placement_.covered.begin(), placement_.covered.end(),
                        [&](const auto& c) { return coversWhole(c.box, placement_.clip); }))
            placement_.clip = Rect(), placement_.cornerRadii = {}, placement_.covered.clear();
        return placement_;
    }

  private:
    // A box whose corners cut what it holds, in window points.
    struct RoundedBox {
        Rect box;
        double radius;
        unsigned corners;
    };

    static RoundedBox roundedBox(const Layer& layer, const Rect& box, double scale) {
        // The radius is scaled to window points, then held to half the shorter side: 30 on a box
        // of 40 by 100 becomes 20.
        const double radius = layer.presentation().cornerRadius * scale;
        return {box, std::min(radius, std::min(box.width(), box.height()) / 2),
                layer.maskedCorners()};
    }

    // Each corner of the clip takes the roundest of the boxes whose same
    // corner it is.
    static std::array<double, 4> cornerRadii(const Rect& clip,
                                             const std::vector<RoundedBox>& boxes) {
        // The order is that of Placement::cornerRadii, since the index is all that ties a radius
        // to its corner.
        const std::array<std::pair<unsigned, Point>, 4> corners = {{
            {render::kTopLeft, {clip.minX(), clip.minY()}},
            {render::kTopRight, {clip.maxX(), clip.minY()}},
            {render::kBottomRight, {clip.maxX(), clip.maxY()}},
            {render::kBottomLeft, {clip.minX(), clip.maxY()}},
        }};
        std::array<double, 4> radii{};
        if (clip.isEmpty())
            return radii;
        for (size_t i = 0; i < corners.size(); ++i) {
            const auto& [corner, at] = corners[i];
            for (const RoundedBox& b : boxes) {
                const double x =
                    corner & (render::kTopLeft | render::kBottomLeft) ? b.box.minX() : b.box.maxX();
                const double y =
                    corner & (render::kTopLeft | render::kTopRight) ? b.box.minY() : b.box.maxY();
                // A box rounds the clip only where their corners meet, within half a point. If a
                // sheet with radius 16 and a page with radius 0 share a top left corner, the clip
                // gets 16 there; a sheet starting 40 points higher adds nothing.
                if (b.corners & corner && std::abs(at.x - x) < 0.5 && std::abs(at.y - y) < 0.5)
                    radii[i] = std::max(radii[i], b.radius);
            }
        }
        return radii;
    }

    // Visits a view before its subviews, and those in drawing order, so whatever comes after the
    // page lies above it. Clip and opacity are passed by value, which keeps one branch's cuts from
    // reaching its siblings.
    void visit(const View& view, const AffineTransform& toWindow, Rect clip, double opacity,
               const std::vector<RoundedBox>& rounding) {
        const Layer& layer = view.layer();
        const LayerValues& p = layer.presentation();
        // Opacity multiplies down the tree: 0.5 inside 0.5 leaves 0.25. Nothing below a view can
        // be more opaque than it, so an invisible one ends its whole branch; if the page is in
        // there, found_ stays false.
        opacity *= p.opacity;
        if (layer.isHidden() || opacity <= 0.001)
            return;
        Rect box = toWindow.apply(p.bounds);
        // The determinant is the change in area, so its root is the change in length: halving both
        // sides gives 0.25, and radii are scaled by 0.5.
        const RoundedBox rounded =
            roundedBox(layer, box, std::sqrt(std::abs(toWindow.determinant())));
        if (&view == &page_) {
            found_ = true;
            placement_.frame = box;
            placement_.clip = box.intersection(clip);
            // The page's own corners join those of the views that hold it, and cornerRadii() picks
            // the larger where they meet.
            std::vector<RoundedBox> boxes = rounding;
            boxes.push_back(rounded);
            placement_.cornerRadii = cornerRadii(placement_.clip, boxes);
        } else if (found_ && drawsItself(view)) {
            // The cover is cut by its own holders' clip as well as by the page's, so a part that
            // is itself clipped away makes no hole.
            Rect covered = box.intersection(clip).intersection(placement_.clip);
            if (!covered.isEmpty())
                placement_.covered.push_back({covered, rounded.radius});
        }
        // Only views holding the page round it; copied only where one does.
        std::vector<RoundedBox> rounder;
        // Done after the box was used above, because a view's mask cuts its subviews and not the
        // view itself.
        if (layer.masksToBounds()) {
            clip = clip.intersection(box);
            if (p.cornerRadius > 0 && !found_) {
                rounder = rounding;
                rounder.push_back(rounded);
            }
        }
        // Refers to the local copy where there is one, which lives until the recursion below has
        // returned.
        const auto& holders = rounder.empty() ? rounding : rounder;
        // The page's scroll view is skipped because a cover is something drawn over the page, and
        // this is the page's own drawing. Other subviews of the web view do count as covers.
        for (const auto& sub : view.subviews())
            if (sub.get() != &own_)
                visit(*sub, sub->layer().presentationTransformToSuperlayer().concat(toWindow), clip,
                      opacity, holders);
    }

    const View& page_;
    const View& own_;
    bool found_ = false;
    NativePageHost::Placement placement_;
};

}  // namespace

WebView::WebView() : WebView(Rect()) {}

// The scroll view is given the content view when it is made, so the content view has to come
// first.
WebView::WebView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::white());
    contentView_ = std::make_shared<WebContentView>();
    scrollView_ = std::make_shared<PageScrollView>(Rect(Point(), frame.size), contentView_);
    scrollView_->addSubview(contentView_);
    addSubview(scrollView_);
}

// The main run loop outlives this view and would go on calling the observer each frame if it were
// not removed.
WebView::~WebView() {
    if (task_)
        task_->cancel();
    if (placementObserver_)
        RunLoop::main().removeFrameObserver(placementObserver_);
}

void WebView::load(const URLRequest& request) {
    navigate(request, NavigationType::Other);
}

// Takes the same path as a fetch, so the delegate is asked here too. The text travels with the
// navigation and is shown before the test for web addresses, which is why about:blank can serve as
// the base.
void WebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) {
    URL base = baseURL ? *baseURL : *URL::make("about:blank");
    navigate(URLRequest(base), NavigationType::Other, html);
}

// Drops the fetch and the finish report still owed, but leaves the page on screen and the
// navigation number alone, so a decision still awaited stays valid.
void WebView::cancelLoad() {
    if (task_)
        task_->cancel();
    task_.reset();
    loading_ = false;
    finishPending_ = false;
}

// Does nothing after an HTML string was shown, since that clears lastRequest_. A fetch that failed
// can be repeated, because the request is kept when the fetch starts.
void WebView::reload() {
    if (lastRequest_)
        navigate(*lastRequest_, NavigationType::Other);
}

void WebView::navigate(URLRequest request, NavigationType type, std::optional<std::string> html) {
    // A newer navigation drops the decision of an older one; what is loading now goes on
    // until a navigation is allowed.
    uint64_t navigation = ++navigation_;
    // Needs a shared_ptr to own the view already, so no navigation can start from the constructor.
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    // The delegate is asked on a later pass, never inside the call that started it.
    RunLoop::main().async([weak, navigation, request, type, html] {
        auto self = weak.lock();
        if (!self || self->navigation_ != navigation)
            return;
        // Shared, because a std::function may be copied: a second call through another copy must
        // see that the decision was made.
        auto decided = std::make_shared<bool>(false);
        auto handler = [weak, navigation, request, type, html,
                        decided](NavigationActionPolicy policy) {
            if (*decided)
                return;
            *decided = true;
            // Checked again, as the delegate may answer long after the view has gone or a newer
            // navigation has begun.
            auto self = weak.lock();
            if (!self || self->navigation_ != navigation || policy != NavigationActionPolicy::Allow)
                return;
            self->cancelLoad();
            if (html) {
                self->lastRequest_.reset();
                self->url_ = request.url;
                self->loading_ = true;
                if (auto delegate = self->navigationDelegate())
                    delegate->didStartProvisionalNavigation(*self);
                // The delegate may have started another navigation inside the call above; this
                // text is then out of date and is not shown.
                if (self->navigation_ == navigation)
                    self->showDocument(*html, request.url);
                return;
            }
            // A link to a place on the page shown scrolls there instead of fetching it
            // again.
            if (type == NavigationType::LinkActivated && self->scrollToFragment(request.url))
                return;
            // Anything but the web (mailto:, a custom scheme) is the delegate's to handle.
            if (request.url.isWeb())
                self->startFetch(request);
        };
        if (auto delegate = self->navigationDelegate())
            delegate->decidePolicyForNavigationAction(*self, NavigationAction{request, type},
                                                      handler);
        else
            handler(NavigationActionPolicy::Allow);
    });
}

void WebView::startFetch(const URLRequest& request) {
    uint64_t navigation = navigation_;
    lastRequest_ = request;
    url_ = request.url;
    loading_ = true;
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    if (auto delegate = navigationDelegate())
        delegate->didStartProvisionalNavigation(*this);
    // As for HTML strings, the delegate may just have started something newer, and then no task is
    // made.
    if (navigation_ != navigation)
        return;
    // The view holds the task, so a strong reference in the callback could make the two keep each
    // other alive.
    task_ = URLSession::shared().dataTask(request, [weak, request](const URLSessionResult& r) {
        if (auto self = weak.lock())
            self->didReceive(request, r);
    });
    task_->setOwner(weak);
    task_->resume();
}

void WebView::didReceive(const URLRequest& request, const URLSessionResult& result) {
    task_.reset();
    std::optional<URLError> error = result.error;
    std::string html;
    // After a redirect the response's address differs from the request's, and links must be read
    // against the final one.
    URL base = result.response && result.response->url ? *result.response->url : request.url;
    if (!error) {
        // What is not HTML is wrapped in a small page. Plain text is escaped, so a "<b>" in it
        // shows as those three characters; an image becomes a page with one img, which loads it by
        // its address. A missing type is taken as HTML, and any other type becomes an error.
        std::string type = result.response->mimeType();
        if (type.empty() || type == "text/html" || type == "application/xhtml+xml")
            html = result.data;
        else if (type == "text/plain")
            html = "<pre>" + escapeHTML(result.data) + "</pre>";
        else if (type.rfind("image/", 0) == 0)
            html = "<body style=\"margin:0\"><img src=\"" + escapeHTML(base.absoluteString()) +
                   "\"></body>";
        else
            error = URLError{URLErrorCode::CannotDecodeContent, "cannot show " + type};
    }
    // Nothing here touches the document or the host, so the page shown before stays.
    if (error) {
        loading_ = false;
        if (auto delegate = navigationDelegate())
            delegate->didFailProvisionalNavigation(*this, *error);
        return;
    }
    url_ = base;
    showDocument(html, base);
}

void WebView::showDocument(const std::string& html, const URL& base) {
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    // The host is made at the first page and then reused for later ones. The view owns the host,
    // so its events hold the view weakly.
    if (!nativePage_) {
        NativePageHost::Events events;
        events.finished = [weak] {
            if (auto self = weak.lock())
                self->finishIfComplete();
        };
        events.linkActivated = [weak](const std::string& href) {
            if (auto self = weak.lock())
                self->linkActivated(href);
        };
        events.tapped = [weak](Point at) {
            if (auto self = weak.lock())
                self->nativePageTapped(at);
        };
        events.pulled = [weak](TouchInput::Phase phase, Point at) {
            if (auto self = weak.lock())
                self->nativePagePulled(phase, at);
        };
        events.titled = [weak](const std::string& title) {
            if (auto self = weak.lock())
                self->title_ = title;
        };
        nativePage_ = NativePageHost::make(std::move(events));
    }
    if (nativePage_) {
        showNativePage(html, base);
        return;
    }
    WebDocument::Callbacks callbacks;
    callbacks.changed = [weak] {
        if (auto self = weak.lock())
            self->documentChanged();
    };
    callbacks.linkActivated = [weak](const std::string& href) {
        if (auto self = weak.lock())
            self->linkActivated(href);
    };
    document_ = WebDocument::make(html, base, std::move(callbacks));
    if (!document_)
        return;  // a build with no engine shows a blank page
    document_->startLoads();
    contentView_->setDocument(document_);
    scrollView_->setContentOffset(Point());
    // No view is this wide, so the value marks the layout as out of date.
    laidOutWidth_ = -1;
    relayout();
    // Set only now, so that a change reported while loads start or the page is laid out cannot
    // announce the finish early. The call below covers a page with nothing left to fetch, for
    // which no callback would come.
    finishPending_ = true;
    finishIfComplete();
}

void WebView::showNativePage(const std::string& html, const URL& base) {
    title_.clear();  // until the page's engine has read the new one's
    nativePage_->load(html, base, scrollView_->isScrollEnabled());
    finishPending_ = true;
    // One observer serves every later page too; it goes only with the view.
    if (!placementObserver_) {
        std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
        // After layout, so the page is where this frame draws the view.
        placementObserver_ =
            RunLoop::main().addFrameObserver(RunLoop::kLayoutPhase + 50, [weak](double, double) {
                if (auto self = weak.lock())
                    self->placeNativePage();
            });
    }
    placeNativePage();
}

// Runs each frame but tells the host only of changes. Without a window the placement keeps its
// empty clip, which hides the page.
void WebView::placeNativePage() {
    NativePageHost::Placement placement;
    if (Window* window = this->window())
        placement = PlacementWalk(*this, *scrollView_).run(*window);
    if (placement == placed_)
        return;
    placed_ = placement;
    nativePage_->place(placement);
}

bool WebView::nativePageShowsAt(Point at) const {
    // Outside a round cover's corners the page shows, as the hole cut for it.
    auto hides = [&](const NativePageHost::Placement::Cover& c) {
        if (!c.box.contains(at))
            return false;
        const double r = c.cornerRadius;
        // The distances past the centre of the nearest corner circle, 0 along the straight parts.
        // For a cover of 40 by 40 at the origin with radius 20, the point (2, 2) gives 18 and 18:
        // 648 is more than 400, so the page shows there. At (20, 2) it is 0 and 18, 324, and the
        // cover hides it. With radius 0 the whole box hides.
        const double dx = std::max({c.box.minX() + r - at.x, at.x - (c.box.maxX() - r), 0.0});
        const double dy = std::max({c.box.minY() + r - at.y, at.y - (c.box.maxY() - r), 0.0});
        return dx * dx + dy * dy <= r * r;
    };
    return placed_.clip.contains(at) &&
           std::none_of(placed_.covered.begin(), placed_.covered.end(), hides);
}

void WebView::nativePageTapped(Point inPage) {
    // Only where the page shows: a page cannot tap what lies over it.
    Point at{placed_.frame.x() + inPage.x, placed_.frame.y() + inPage.y};
    if (!nativePageShowsAt(at))
        return;
    auto& app = Application::shared();
    // Both phases go in at one point through the app's normal touch handling, so gesture
    // recognizers see a tap like any other.
    app.handleTouches({{kPageTapFinger, TouchInput::Phase::Began, at}});
    app.handleTouches({{kPageTapFinger, TouchInput::Phase::Ended, at}});
}

void WebView::nativePagePulled(TouchInput::Phase phase, Point inPage) {
    // The page moves with what it pulls, and the point with the page: the
    // finger is where the page is placed now, plus the point.
    Point at{placed_.frame.x() + inPage.x, placed_.frame.y() + inPage.y};
    // Begun only where the page shows; the finger may then leave it.
    if (phase == TouchInput::Phase::Began)
        pulling_ = nativePageShowsAt(at);
    // A stroke that began where the page was covered is ignored to its end, even if it moves to
    // where the page shows.
    if (!pulling_)
        return;
    // Only the state ends here; the last phase is still passed on below, so whoever follows the
    // stroke learns that it is over.
    if (phase == TouchInput::Phase::Ended || phase == TouchInput::Phase::Cancelled)
        pulling_ = false;
    Application::shared().handleTouches({{kPagePullFinger, phase, at}});
}

void WebView::documentChanged() {
    // Arrivals within one frame share one layout; the last is laid out at once.
    if (document_ && !document_->isComplete()) {
        // The width alone may be unchanged, and layoutSubviews() would then skip the layout; -1
        // forces it.
        laidOutWidth_ = -1;
        setNeedsLayout();
        return;
    }
    // Laid out before the finish is reported, so the delegate finds the complete page's title and
    // size.
    relayout();
    finishIfComplete();
}

// For a hosted page the call itself is the news that it has loaded; the toolkit's document is
// asked whether anything is still on its way.
void WebView::finishIfComplete() {
    if (!finishPending_ || (!nativePage_ && (!document_ || !document_->isComplete())))
        return;
    // Cleared before the delegate is called, so a further call for the same page reports nothing.
    finishPending_ = false;
    loading_ = false;
    if (auto delegate = navigationDelegate())
        delegate->didFinishNavigation(*this);
}

void WebView::linkActivated(const std::string& href) {
    if (!document_ && !(nativePage_ && url_))
        return;
    // The document knows any <base href>; for a hosted page the address shown is the base.
    auto target = URL::resolve(document_ ? document_->baseURL() : *url_, href);
    if (!target)
        return;
    // The link keeps the timeout of the last request fetched, or 60 after an HTML string.
    URLRequest request(*target, URLRequestCachePolicy::UseProtocolCachePolicy,
                       lastRequest_ ? lastRequest_->timeoutInterval : 60);
    navigate(request, NavigationType::LinkActivated);
}

// True means the link leads to the page already shown, so no fetch follows, even if no element has
// that name and nothing moves. From /a#x a link to /a#y stays here, while /b#y is fetched.
bool WebView::scrollToFragment(const URL& target) {
    if (!document_ || !url_ || target.fragment().empty() ||
        target.withoutFragment() != url_->withoutFragment())
        return false;
    if (auto at = document_->positionOfFragment(target.fragment())) {
        Point limit = scrollView_->maximumContentOffset();
        Point least = scrollView_->minimumContentOffset();
        // A place near the end cannot reach the top of the view: at 1900 with a limit of 1500, the
        // page stops at 1500.
        scrollView_->setContentOffset(
            Point{scrollView_->contentOffset().x, std::clamp(at->y, least.y, limit.y)}, true);
    }
    return true;
}

void WebView::relayout() {
    Rect bounds = this->bounds();
    scrollView_->setFrame(Rect(Point(), bounds.size));
    // Blank or hosted pages have nothing to scroll here, so the content is just as large as the
    // view.
    if (!document_) {
        contentView_->setFrame(Rect(Point(), bounds.size));
        scrollView_->setContentSize(bounds.size);
        return;
    }
    // Must come before the title is read, since the toolkit's engine may parse the page only
    // during layout.
    Size content = document_->layout(bounds.size);
    title_ = document_->title();
    laidOutWidth_ = bounds.width();
    // A short page still fills the view, so its lower part takes taps too: 300 of content in a
    // view of 600 gives a height of 600.
    contentView_->setFrame(Rect(0, 0, content.width, std::max(content.height, bounds.height())));
    contentView_->setNeedsDisplay();
    scrollView_->setContentSize(content);
    // A new layout need not move the scroll view, so the visible part is passed on here without
    // waiting for didScroll().
    contentView_->setVisibleRect(scrollView_->bounds());
    bool lock = document_->disablesScrolling();
    // The app's own setting is saved only when the lock begins. Saving it at every layout would
    // record the false set here, and scrolling would never come back.
    if (lock != pageLocksScrolling_) {
        if (lock) {
            scrollWasEnabled_ = scrollView_->isScrollEnabled();
            scrollView_->setScrollEnabled(false);
        } else {
            scrollView_->setScrollEnabled(scrollWasEnabled_);
        }
        pageLocksScrolling_ = lock;
    }
}

void WebView::layoutSubviews() {
    View::layoutSubviews();
    // The width check also catches the -1 of an outdated layout; the size check catches a change
    // of height alone.
    if (bounds().width() != laidOutWidth_ || scrollView_->frame().size != bounds().size)
        relayout();
}

std::optional<std::string> WebView::displayedText() const {
    // No value instead of an empty string, because drawsItself() takes any value as something
    // drawn.
    if (title_.empty())
        return std::nullopt;
    return title_;
}

}  // namespace tk
