#include "VexaKit/Sources/VexaKit/WebViewController.h"

#include <algorithm>

#include "toolkit/controls/Button.h"
#include "toolkit/controls/Image.h"
#include "toolkit/controls/Label.h"
#include "toolkit/controls/Tint.h"
#include "toolkit/lists/LayoutAnchor.h"

namespace {
constexpr double kCloseSize = 44;
constexpr double kCloseDisc = 30;
constexpr double kCloseMargin = 8;
constexpr double kFailureWidth = 340;
constexpr tk::Color kCloseDiscColor{0.47, 0.47, 0.5, 0.16};
constexpr tk::Color kCloseGlyphColor{0.4, 0.4, 0.45};
}  // namespace

// Shows the failure message when the page cannot be fetched and takes it away when a
// page starts loading. The screen owns it; the web view only hears it.
class WebViewController::PageWatcher : public tk::WebViewNavigationDelegate {
  public:
    explicit PageWatcher(WebViewController& screen) : screen_(screen) {}
    void didStartProvisionalNavigation(tk::WebView&) override { screen_.showFailure(false); }
    void didFailProvisionalNavigation(tk::WebView&, const tk::URLError&) override {
        screen_.showFailure(true);
    }

  private:
    WebViewController& screen_;
};

WebViewController::WebViewController()
    : webbView_(std::make_shared<tk::WebView>()), watcher_(std::make_shared<PageWatcher>(*this)) {
    webbView_->setNavigationDelegate(watcher_);
}

WebViewController::~WebViewController() = default;

void WebViewController::setUrl(std::optional<std::string> url) {
    url_ = std::move(url);
    if (!url_)
        return;
    if (auto address = tk::URL::make(*url_))
        webbView_->load(tk::URLRequest(*address, tk::URLRequestCachePolicy::UseProtocolCachePolicy,
                                       kTimeoutInterval));
}

void WebViewController::doneAction(tk::Responder*) {
    dismissViewControllerAnimated(true);
}

void WebViewController::tryAgainAction() {
    showFailure(false);
    webbView_->reload();
}

void WebViewController::setUpContent() {
    navigationItem().largeTitleDisplayMode = tk::LargeTitleDisplayMode::Never;
    auto& view = *this->view();
    view.setBackgroundColor(tk::Color::white());
    view.addSubview(webbView_);
    tk::setTranslatesAutoresizingMaskIntoConstraints(*webbView_, false);
    auto web = tk::anchors(*webbView_);
    auto edges = tk::anchors(view);
    tk::LayoutConstraint::activateConstraints({
        web.leading.constraintEqualToAnchor(edges.leading),
        web.trailing.constraintEqualToAnchor(edges.trailing),
        web.top.constraintEqualToAnchor(edges.top),
        web.bottom.constraintEqualToAnchor(edges.bottom),
    });
    buildFailureView();

    // A 30-point disc with a cross, in a fingertip-sized target.
    doneButton_ = std::make_shared<tk::Button>(tk::ButtonType::Custom);
    auto disc = std::make_shared<tk::View>(tk::Rect(
        (kCloseSize - kCloseDisc) / 2, (kCloseSize - kCloseDisc) / 2, kCloseDisc, kCloseDisc));
    disc->setBackgroundColor(kCloseDiscColor);
    disc->layer().setCornerRadius(kCloseDisc / 2);
    disc->setUserInteractionEnabled(false);
    doneButton_->insertSubview(disc, 0);
    doneButton_->setImage(tk::Image::systemImageNamed("xmark", 12, tk::SymbolWeight::Bold),
                          tk::kControlStateNormal);
    doneButton_->setTintColor(kCloseGlyphColor);
    std::weak_ptr<WebViewController> weak =
        std::static_pointer_cast<WebViewController>(shared_from_this());
    doneButton_->addAction(
        [weak](tk::Control& sender) {
            if (auto me = weak.lock())
                me->doneAction(&sender);
        },
        tk::kControlEventTouchUpInside);
    view.addSubview(doneButton_);
}

void WebViewController::buildFailureView() {
    failureView_ = std::make_shared<tk::View>();
    failureView_->setBackgroundColor(tk::Color::white());
    failureView_->setHidden(!pageFailed_);

    failureTitle_ = std::make_shared<tk::Label>();
    failureTitle_->setText(std::string(kFailureTitle));
    failureTitle_->setFont(tk::Font::boldSystemFont(20));
    failureTitle_->setTextColor(tk::Color::label());
    failureTitle_->setTextAlignment(tk::TextAlignment::Center);
    failureTitle_->setNumberOfLines(0);
    failureView_->addSubview(failureTitle_);

    failureMessage_ = std::make_shared<tk::Label>();
    failureMessage_->setText(std::string(kFailureMessage));
    failureMessage_->setFont(tk::Font::systemFont(16));
    failureMessage_->setTextColor(tk::Color::secondaryLabel());
    failureMessage_->setTextAlignment(tk::TextAlignment::Center);
    failureMessage_->setNumberOfLines(0);
    failureView_->addSubview(failureMessage_);

    tryAgainButton_ = tk::Button::buttonWithType(tk::ButtonType::System);
    tryAgainButton_->setTitle(std::string(kTryAgainTitle), tk::kControlStateNormal);
    tryAgainButton_->setTitleColor(tk::Color::white(), tk::kControlStateNormal);
    tryAgainButton_->titleLabel()->setFont(tk::Font::boldSystemFont(17));
    tryAgainButton_->setBackgroundColor(tk::kSystemBlue);
    tryAgainButton_->layer().setCornerRadius(12);
    auto self = std::static_pointer_cast<WebViewController>(shared_from_this());
    tryAgainButton_->addTarget(self, &WebViewController::tryAgainAction,
                               tk::kControlEventTouchUpInside);
    failureView_->addSubview(tryAgainButton_);
    view()->addSubview(failureView_);
}

void WebViewController::showFailure(bool shown) {
    pageFailed_ = shown;
    if (!failureView_)
        return;
    failureView_->setHidden(!shown);
    if (shown)
        view()->setNeedsLayout();
}

void WebViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    const tk::Rect b = view()->bounds();
    if (doneButton_) {
        doneButton_->setFrame(
            tk::Rect(b.width() - kCloseMargin - kCloseSize, kCloseMargin, kCloseSize, kCloseSize));
        view()->bringSubviewToFront(doneButton_.get());
    }
    if (!failureView_)
        return;
    failureView_->setFrame(b);
    // Title, message and button as one block a little above the middle.
    const double w = std::min(kFailureWidth, b.width() - 40);
    const double x = (b.width() - w) / 2;
    const double titleH = failureTitle_->sizeThatFits({w, 1e4}).height;
    const double messageH = failureMessage_->sizeThatFits({w, 1e4}).height;
    const double buttonH = 50, gap = 10, buttonGap = 28;
    const double blockH = titleH + gap + messageH + buttonGap + buttonH;
    double y = std::max(kCloseSize + 2 * kCloseMargin, b.height() * 0.42 - blockH / 2);
    failureTitle_->setFrame(tk::Rect(x, y, w, titleH));
    y += titleH + gap;
    failureMessage_->setFrame(tk::Rect(x, y, w, messageH));
    y += messageH + buttonGap;
    const double buttonW = std::min(220.0, w);
    tryAgainButton_->setFrame(tk::Rect((b.width() - buttonW) / 2, y, buttonW, buttonH));
}
