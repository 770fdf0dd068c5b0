/*
 * Drives a promotion through a chain of callbacks: an availability check, the teaser's load, a
 * tap, the large page's load, and closing. Both web views are created off screen and move in when
 * `didFinishNavigation` reports their page, so a page that fails to load stays hidden. Activated
 * links are cancelled in the web view and handed to `requestAccessToURL`, which puts the parental
 * gate before the browser. Callbacks that may outlive the view hold it weakly, and animations
 * capture the subviews they move.
 */
#include "Shared/QGAnnouncementView.h"

#include "Shared/QGParentGate.h"
#include "audio/QGSoundEngine.h"
#include "toolkit/controls/Image.h"
#include "toolkit/controls/ImageView.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/URLSession.h"
#include "toolkit/lists/ScrollView.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/TapGestureRecognizer.h"
#include "toolkit/web/WebView.h"

namespace {

constexpr const char* kTeaserPath = "/qg-promo-page/v4/small.html";
constexpr const char* kSpecialPath = "/qg-promo-page/v4/full.html";
constexpr const char* kAppQuery = "?zimble";
constexpr double kCornerRadius = 20;
constexpr double kCloseSide = 30;
// The white disc of the close picture (resources/close.svg), in its middle.
constexpr double kCloseDiscRadius = 13.5;

// The promotion host is a host name served over https, or an address with
// its own scheme (a test server).
std::string promotionAddress(const std::string& path) {
    // An empty setting switches the promotion off, since no usable address results. A bare host
    // gets https in front, and one that names a scheme keeps it. Trailing slashes are dropped
    // because the paths begin with one.
    std::string host = tk::Bundle::main().configurationValue("promotionHost").value_or("");
    if (host.empty())
        return "";
    if (host.find("://") == std::string::npos)
        host = "https://" + host;
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host + path;
}

void quietWebView(tk::WebView& webView) {
    webView.layer().setCornerRadius(kCornerRadius);
    // The corner radius shapes the page itself only when the contents are clipped to it.
    webView.setClipsToBounds(true);
    const auto& scroll = webView.scrollView();
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setScrollEnabled(false);
}

}  // namespace

// Construction and building are two steps because `build` calls `shared_from_this()`, which works
// only once a `shared_ptr` owns the object. A view made directly through the constructor stays
// empty.
std::shared_ptr<QGAnnouncementView> QGAnnouncementView::create(tk::Rect parentFrame) {
    auto view = std::make_shared<QGAnnouncementView>(parentFrame);
    view->build();
    return view;
}

QGAnnouncementView::QGAnnouncementView(tk::Rect parentFrame)
    : QGPassThroughView(parentFrame), parentFrame_(parentFrame) {}

std::weak_ptr<QGAnnouncementView> QGAnnouncementView::weakSelf() {
    return std::static_pointer_cast<QGAnnouncementView>(shared_from_this());
}

std::shared_ptr<tk::TapGestureRecognizer> QGAnnouncementView::tapCalling(
    void (QGAnnouncementView::*action)()) {
    // The view owns the subviews that carry these recognisers, so a strong pointer here would form
    // a cycle and keep the view alive.
    std::weak_ptr<QGAnnouncementView> weak = weakSelf();
    return tk::TapGestureRecognizer::create([weak, action](auto&) {
        // `get()` is needed because `shared_ptr` has no operator for calling through a member
        // pointer.
        if (auto view = weak.lock())
            (view.get()->*action)();
    });
}

std::string QGAnnouncementView::teaserAddress() {
    return promotionAddress(kTeaserPath);
}

std::string QGAnnouncementView::specialAddress() {
    return promotionAddress(kSpecialPath);
}

void QGAnnouncementView::build() {
    const double w = parentFrame_.width();
    const double h = parentFrame_.height();
    auto self = std::static_pointer_cast<QGAnnouncementView>(shared_from_this());

    teaserView_ = std::make_shared<tk::View>(tk::Rect(0, 0, kTeaserWidth, kTeaserHolderHeight));
    // Centred at twice the height, the holder starts well below the visible area. In a parent 800
    // high its centre lies at 1600.
    teaserView_->setCenter({w * 0.5, h * 2});
    teaserView_->setBackgroundColor(tk::Color::clear());
    addSubview(teaserView_);

    teaser_ = std::make_shared<tk::WebView>(tk::Rect(0, 0, kTeaserWidth, kTeaserHeight));
    teaser_->setNavigationDelegate(self);
    quietWebView(*teaser_);
    teaser_->setBackgroundColor(tk::Color::clear());
    teaserView_->addSubview(teaser_);

    special_ = std::make_shared<tk::WebView>(tk::Rect(0, 0, kSpecialSide, kSpecialSide));
    special_->setCenter({w * 0.5, h * 2});
    special_->setNavigationDelegate(self);
    quietWebView(*special_);
    special_->setBackgroundColor(tk::Color(0.5, 0, 0.5));

    // The whole square takes the taps; the picture's view is its white disc
    // alone, so where the page shows in a frame of its own, the page meets
    // the disc's edge all round (and a tap there still closes).
    auto close =
        std::make_shared<tk::View>(tk::Rect(kSpecialSide - 40, 10, kCloseSide, kCloseSide));
    close->addGestureRecognizer(tapCalling(&QGAnnouncementView::hideSpecial));
    auto disc = std::make_shared<tk::ImageView>(tk::Image::named("close"));
    // Centres the disc in the tap square: (30 - 27) / 2 leaves 1.5 on each side.
    const double inset = (kCloseSide - 2 * kCloseDiscRadius) / 2;
    disc->setFrame(tk::Rect(inset, inset, 2 * kCloseDiscRadius, 2 * kCloseDiscRadius));
    disc->setContentMode(tk::ContentMode::Center);
    disc->layer().setCornerRadius(kCloseDiscRadius);
    close->addSubview(disc);
    special_->addSubview(close);
    addSubview(special_);

    auto tap = tapCalling(&QGAnnouncementView::loadSpecial);
    // The delegate lets this tap work together with the web view's own recognisers, which could
    // otherwise claim the touch.
    tap->setDelegate(self);
    teaser_->addGestureRecognizer(tap);

    checkForAnnouncement();
}

void QGAnnouncementView::checkForAnnouncement() {
    auto url = tk::URL::make(teaserAddress());
    std::weak_ptr<QGAnnouncementView> weak = weakSelf();
    // The check may take up to `kCheckTimeout` seconds, so the view is held weakly and may be gone
    // when the answer comes.
    auto available = [weak](bool loaded) {
        tk::log(loaded ? "Announcement loaded" : "Announcement NOT loaded");
        if (!loaded)
            return;
        if (auto view = weak.lock())
            view->loadTeaser();
    };
    if (!url || !url->isWeb()) {
        // Reports the failure from the run loop rather than at once, so that this path, like the
        // network one, answers after the method has returned.
        tk::RunLoop::main().async([available] { available(false); });
        return;
    }
    tk::URLRequest request(*url, tk::URLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                           kCheckTimeout);
    request.needsBody = false;  // only the status decides
    auto task = tk::URLSession::shared().dataTask(request, [available](const auto& result) {
        int status = result.response ? result.response->statusCode : 0;
        // A transport error, 403 or 404 means there is no promotion.
        available(!result.error && status != 403 && status != 404);
    });
    task->resume();
}

void QGAnnouncementView::loadTeaser() {
    loadURL(teaserAddress() + kAppQuery, teaser_);
}

void QGAnnouncementView::loadSpecial() {
    QGSoundEngine::playConfirmed();
    loadURL(specialAddress() + kAppQuery, special_);
    // The teaser leaves at the tap, without waiting for the large page to load.
    hideTeaser();
}

void QGAnnouncementView::loadURL(const std::string& address,
                                 const std::shared_ptr<tk::WebView>& webView) {
    auto url = tk::URL::make(address);
    if (!url || !webView)
        return;
    // Set before loading because the delegate's finish callback is what brings the page into view.
    webView->setNavigationDelegate(weakSelf());
    webView->load(tk::URLRequest(*url, tk::URLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                                 kLoadTimeout));
}

void QGAnnouncementView::showTeaser() {
    const double h = parentFrame_.height();
    auto holder = teaserView_;
    tk::View::animate(kMoveDuration, [holder, h] {
        tk::Rect f = holder->frame();
        // The 50 high teaser sits at the top of its holder, so it ends 10 above the bottom edge.
        // With a height of 800 it covers 740 to 790, and the holder reaches past the screen to
        // 820.
        holder->setFrame({f.x(), h - 60, f.width(), f.height()});
    });
}

void QGAnnouncementView::hideTeaser() {
    const double h = parentFrame_.height();
    auto holder = teaserView_;
    tk::View::animate(kMoveDuration, [holder, h] {
        tk::Rect f = holder->frame();
        holder->setFrame({f.x(), h * 2, f.width(), f.height()});
    });
}

void QGAnnouncementView::showSpecial() {
    // The dimming view is made on demand and reused if the page finishes another navigation while
    // open. It goes below the page, so the page stays bright and touchable while a tap beside it
    // closes.
    if (!blackBackground_) {
        blackBackground_ =
            std::make_shared<tk::View>(tk::Rect(0, 0, parentFrame_.width(), parentFrame_.height()));
        blackBackground_->setBackgroundColor(tk::Color::black());
        blackBackground_->setAlpha(0);
        blackBackground_->addGestureRecognizer(tapCalling(&QGAnnouncementView::hideSpecial));
        insertSubviewBelow(blackBackground_, special_.get());
    }
    auto dim = blackBackground_;
    auto page = special_;
    tk::Point middle = bounds().center();
    tk::View::animate(kMoveDuration, [dim, page, middle] {
        dim->setAlpha(0.5);
        page->setCenter(middle);
    });
}

void QGAnnouncementView::hideSpecial() {
    QGSoundEngine::playSwishSound();
    const double h = parentFrame_.height();
    auto dim = blackBackground_;
    auto page = special_;
    std::weak_ptr<QGAnnouncementView> weak = weakSelf();
    tk::View::animate(
        kMoveDuration,
        [dim, page, h] {
            tk::Rect f = page->frame();
            page->setFrame({f.x(), h, f.width(), f.height()});
            // There is no dimming view if the page was never shown, so both closures check for it.
            if (dim)
                dim->setAlpha(0);
        },
        [weak, dim](bool) {
            if (dim)
                dim->removeFromSuperview();
            // Two quick taps start two closing animations. Comparing the pointers keeps the later
            // completion from dropping a new dimming view made in between.
            if (auto view = weak.lock(); view && view->blackBackground_ == dim)
                view->blackBackground_.reset();
        });
}

void QGAnnouncementView::requestAccessToURL(const tk::URL& url) {
    // A page may link anywhere; only web addresses ever leave the app.
    if (!url.isWeb()) {
        tk::log("Announcement link refused: " + url.absoluteString());
        return;
    }
    auto gate = QGParentGate::create(bounds());
    // The address is copied as text because the action runs after the gate is passed, when `url`
    // may no longer exist.
    std::string address = url.absoluteString();
    gate->setActionItem([address] {
        QGSoundEngine::playConfirmed();
        tk::Application::shared().openURL(address);
    });
    addSubview(gate);
}

void QGAnnouncementView::decidePolicyForNavigationAction(
    tk::WebView&, const tk::NavigationAction& action,
    std::function<void(tk::NavigationActionPolicy)> decisionHandler) {
    // Loads started by `loadURL` are not link activations and pass. The handler is called exactly
    // once on either path, as web views require.
    if (action.navigationType == tk::NavigationType::LinkActivated) {
        requestAccessToURL(action.request.url);
        decisionHandler(tk::NavigationActionPolicy::Cancel);
        return;
    }
    decisionHandler(tk::NavigationActionPolicy::Allow);
}

void QGAnnouncementView::didStartProvisionalNavigation(tk::WebView&) {
    tk::log("Did start load");
}

void QGAnnouncementView::didFinishNavigation(tk::WebView& webView) {
    if (&webView == teaser_.get())
        showTeaser();
    else if (&webView == special_.get())
        showSpecial();
}

void QGAnnouncementView::didFailProvisionalNavigation(tk::WebView&, const tk::URLError&) {
    tk::log("errored");
}

bool QGAnnouncementView::gestureRecognizerShouldRecognizeSimultaneously(tk::GestureRecognizer&,
                                                                        tk::GestureRecognizer&) {
    return true;
}
