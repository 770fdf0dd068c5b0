#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/foundation/URLSession.h"
#include "toolkit/ui/View.h"
#include "toolkit/web/NativePageHost.h"
#include "toolkit/web/WebNavigationDelegate.h"

namespace tk {

class ScrollView;
class WebContentView;
class WebDocument;

// Shows one web page: fetches it over URLSession (http and https only), lays out its
// HTML and CSS and draws it with the toolkit's fonts, images and text, in a scroll view
// (which does not scroll when the page's root says overflow: hidden). There is no
// script engine. A tap on a link asks the navigation delegate, as a LinkActivated
// navigation, before anything is fetched. Loads stop when the view goes.
//
// On a platform that hosts pages itself (NativePageHost) the page is shown by the
// platform's engine instead, over the app's drawing: placed each frame where this
// view shows (moved, scrolled and clipped with it, hidden under what the app draws
// over it, gone with it); fetching and navigation decisions stay here.
class WebView : public View {
  public:
    WebView();
    explicit WebView(const Rect& frame);
    ~WebView() override;

    // Starts a navigation to the request (after the delegate's decision); a load in
    // progress is stopped first.
    void load(const URLRequest& request);
    // Shows the HTML as if fetched from baseURL (for its links and images).
    void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL);
    void reload();

    // The address of the page shown or being loaded.
    const std::optional<URL>& url() const { return url_; }
    bool isLoading() const { return loading_; }
    // The page's <title>.
    const std::string& title() const { return title_; }

    void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) {
        navigationDelegate_ = std::move(delegate);
    }
    std::shared_ptr<WebViewNavigationDelegate> navigationDelegate() const {
        return navigationDelegate_.lock();
    }
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }

    void layoutSubviews() override;
    std::optional<std::string> displayedText() const override;

  private:
    void navigate(URLRequest request, NavigationType type,
                  std::optional<std::string> html = std::nullopt);
    void cancelLoad();
    void startFetch(const URLRequest& request);
    void didReceive(const URLRequest& request, const URLSessionResult& result);
    void showDocument(const std::string& html, const URL& base);
    // Called by the document as its style sheets and images arrive.
    void documentChanged();
    void finishIfComplete();
    void linkActivated(const std::string& href);
    // True when the target is a place on the page shown (scrolled to, if found).
    bool scrollToFragment(const URL& target);
    void relayout();
    void showNativePage(const std::string& html, const URL& base);
    // Puts the platform's page where this view shows now.
    void placeNativePage();
    // Whether the platform's page shows at a window point (not under the
    // app's views): a page's script could say anything.
    bool nativePageShowsAt(Point at) const;
    void nativePageTapped(Point inPage);
    void nativePagePulled(TouchInput::Phase phase, Point inPage);

    std::weak_ptr<WebViewNavigationDelegate> navigationDelegate_;
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<WebContentView> contentView_;
    std::shared_ptr<WebDocument> document_;
    std::unique_ptr<NativePageHost> nativePage_;
    NativePageHost::Placement placed_;
    int placementObserver_ = 0;
    std::shared_ptr<URLSessionDataTask> task_;
    std::optional<URL> url_;
    std::optional<URLRequest> lastRequest_;
    std::string title_;
    // A pull of the platform's page is under way, begun where it shows.
    bool pulling_ = false;
    bool loading_ = false;
    bool finishPending_ = false;
    // Each navigation's number: answers and results of an older one are dropped.
    uint64_t navigation_ = 0;
    double laidOutWidth_ = -1;
    // The page's root says overflow: hidden; what the scroll view allowed before.
    bool pageLocksScrolling_ = false;
    bool scrollWasEnabled_ = true;
};

}  // namespace tk
