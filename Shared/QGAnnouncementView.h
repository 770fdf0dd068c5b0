#pragma once

#include <memory>
#include <string>

#include "app/QGPassThroughView.h"
#include "toolkit/ui/GestureRecognizer.h"
#include "toolkit/web/WebNavigationDelegate.h"

namespace tk {
class TapGestureRecognizer;
class URL;
class WebView;
}  // namespace tk

// The promotion over the home screen: when the maker's promotion server has
// one, a small web teaser slides up at the bottom; a tap on it opens the
// large page in the middle over a dimmed screen. A link in either page is
// opened only behind the parental gate, and only when it is a web address.
// Touches anywhere else go through to the home screen below.
class QGAnnouncementView : public QGPassThroughView,
                           public tk::WebViewNavigationDelegate,
                           public tk::GestureRecognizerDelegate {
  public:
    static constexpr double kTeaserWidth = 300;
    static constexpr double kTeaserHeight = 50;
    static constexpr double kTeaserHolderHeight = 80;
    static constexpr double kSpecialSide = 300;
    static constexpr double kCheckTimeout = 25;
    static constexpr double kLoadTimeout = 10;
    static constexpr double kMoveDuration = 0.5;

    // Builds the view over `parentFrame` and starts the availability check.
    static std::shared_ptr<QGAnnouncementView> create(tk::Rect parentFrame);
    explicit QGAnnouncementView(tk::Rect parentFrame);

    void checkForAnnouncement();
    void loadTeaser();
    void loadSpecial();
    void loadURL(const std::string& url, const std::shared_ptr<tk::WebView>& webView);
    void showTeaser();
    void hideTeaser();
    void showSpecial();
    void hideSpecial();
    // Opens a web link once an adult has passed the parental gate.
    void requestAccessToURL(const tk::URL& url);

    // The two pages' addresses on the configured promotion host, without the
    // query that names the app.
    static std::string teaserAddress();
    static std::string specialAddress();

    void decidePolicyForNavigationAction(
        tk::WebView& webView, const tk::NavigationAction& action,
        std::function<void(tk::NavigationActionPolicy)> decisionHandler) override;
    void didStartProvisionalNavigation(tk::WebView& webView) override;
    void didFinishNavigation(tk::WebView& webView) override;
    void didFailProvisionalNavigation(tk::WebView& webView, const tk::URLError& error) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(tk::GestureRecognizer& recognizer,
                                                        tk::GestureRecognizer& other) override;

    const std::shared_ptr<tk::View>& teaserView() const { return teaserView_; }
    const std::shared_ptr<tk::WebView>& teaser() const { return teaser_; }
    const std::shared_ptr<tk::WebView>& special() const { return special_; }
    const std::shared_ptr<tk::View>& blackBackground() const { return blackBackground_; }

  private:
    void build();
    std::weak_ptr<QGAnnouncementView> weakSelf();
    // A tap recogniser that calls `action` on this view while it lives.
    std::shared_ptr<tk::TapGestureRecognizer> tapCalling(void (QGAnnouncementView::*action)());

    tk::Rect parentFrame_;
    std::shared_ptr<tk::View> teaserView_;
    std::shared_ptr<tk::WebView> teaser_;
    std::shared_ptr<tk::WebView> special_;
    std::shared_ptr<tk::View> blackBackground_;
};
