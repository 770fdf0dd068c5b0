#pragma once

#include <memory>
#include <optional>
#include <string>

#include "VexaKit/Sources/VexaKit/ViewController.h"
#include "toolkit/web/WebView.h"

namespace tk {
class Button;
class Label;
}  // namespace tk

// The kit's web screen: one page filling the screen, with a close control in its top
// right corner. Setting `url` loads it (when the text makes a URL) with a 60-second
// time-out. A page that cannot be loaded (offline, a failing site) is replaced by a
// short message with a way to try again, never left as a blank sheet.
class WebViewController : public ViewController {
  public:
    static constexpr double kTimeoutInterval = 60;
    static constexpr const char* kFailureTitle = "This page could not be loaded";
    static constexpr const char* kFailureMessage = "Check the connection, then try again.";
    static constexpr const char* kTryAgainTitle = "Try Again";

    WebViewController();
    ~WebViewController() override;

    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> url);
    const std::shared_ptr<tk::WebView>& webbView() const { return webbView_; }

    // Dismisses the screen, animated; the close control's action.
    void doneAction(tk::Responder* sender);
    // Loads the page again after a failure; the try-again control's action.
    void tryAgainAction();

    std::shared_ptr<tk::Button> doneButton() const { return doneButton_; }
    // The message shown in place of a page that could not be loaded.
    std::shared_ptr<tk::View> failureView() const { return failureView_; }
    std::shared_ptr<tk::Button> tryAgainButton() const { return tryAgainButton_; }

    void setUpContent() override;
    void viewDidLayoutSubviews() override;

  private:
    class PageWatcher;
    void showFailure(bool shown);
    void buildFailureView();

    std::optional<std::string> url_;
    std::shared_ptr<tk::WebView> webbView_;
    std::shared_ptr<PageWatcher> watcher_;
    std::shared_ptr<tk::Button> doneButton_;
    std::shared_ptr<tk::View> failureView_;
    std::shared_ptr<tk::Label> failureTitle_;
    std::shared_ptr<tk::Label> failureMessage_;
    std::shared_ptr<tk::Button> tryAgainButton_;
    // The last load failed (possibly before the view was made).
    bool pageFailed_ = false;
};
