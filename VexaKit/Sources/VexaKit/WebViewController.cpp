/*
 * Holds a web view from construction on, so an address can be set and start loading before the
 * screen's view exists; setUpContent later stretches that same web view over the screen.
 */
#include "VexaKit/Sources/VexaKit/WebViewController.h"

#include "toolkit/lists/LayoutAnchor.h"

WebViewController::WebViewController() : webbView_(std::make_shared<tk::WebView>()) {}

void WebViewController::setUrl(std::optional<std::string> url) {
    url_ = std::move(url);
    if (!url_)
        return;
    // Text that does not parse as a URL is still kept and returned by url(), but nothing is
    // loaded. Like an empty optional, it leaves the current page in place.
    if (auto address = tk::URL::make(*url_))
        webbView_->load(tk::URLRequest(*address, tk::URLRequestCachePolicy::UseProtocolCachePolicy,
                                       kTimeoutInterval));
}

void WebViewController::doneAction(tk::Responder*) {
    dismissViewControllerAnimated(true);
}

void WebViewController::setUpContent() {
    navigationItem().largeTitleDisplayMode = tk::LargeTitleDisplayMode::Never;
    auto& view = *this->view();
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
}
