#pragma once

#include <memory>
#include <optional>
#include <string>

#include "VexaKit/Sources/VexaKit/ViewController.h"
#include "toolkit/web/WebView.h"

// The kit's web screen: one page filling the screen. Setting `url` loads it (when the
// text makes a URL) with a 60-second time-out; nothing else reacts to the page.
class WebViewController : public ViewController {
  public:
    static constexpr double kTimeoutInterval = 60;

    WebViewController();

    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> url);
    const std::shared_ptr<tk::WebView>& webbView() const { return webbView_; }

    // Dismisses the screen, animated; the kit wires it to no control.
    void doneAction(tk::Responder* sender);

    void setUpContent() override;

  private:
    std::optional<std::string> url_;
    std::shared_ptr<tk::WebView> webbView_;
};
