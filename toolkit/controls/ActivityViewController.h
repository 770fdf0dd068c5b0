#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/ui/ViewController.h"

namespace tk {

class View;
class Button;

// Something to share: a piece of text or a link.
struct ActivityItem {
    enum class Kind { Text, URL };
    Kind kind = Kind::Text;
    std::string value;

    static ActivityItem text(std::string text) { return {Kind::Text, std::move(text)}; }
    static ActivityItem url(std::string url) { return {Kind::URL, std::move(url)}; }
};

// The share sheet: a panel that shows what is shared and offers to copy it
// to the clipboard or to open its link. On a phone it slides up from the
// bottom; on a tablet it is a popover pointing at popoverSourceView (the
// control that asked to share). Presenting it reports a "share" event with
// the items.
class ActivityViewController : public ViewController {
  public:
    static constexpr const char* kActivityTypeCopyToPasteboard = "copyToPasteboard";
    static constexpr const char* kActivityTypeOpenInBrowser = "openInBrowser";

    // Application activities are not offered; the argument exists for the
    // callers' sake.
    explicit ActivityViewController(std::vector<ActivityItem> items);

    // Hands the items to the system's own share sheet where it has one
    // (SystemServices::share): true when it took them, reported as a shown
    // sheet's are; the caller presents this controller otherwise.
    bool shareThroughSystem();
    // Runs once the sheet has gone: the activity chosen ("" when closed) and
    // whether it was carried out.
    using CompletionHandler = std::function<void(const std::string& activityType, bool completed)>;
    void setCompletionWithItemsHandler(CompletionHandler handler) { completion_ = handler; }
    // The choices offered, in order ("Copy", "Open in Browser" when a link
    // is shared).
    std::vector<std::shared_ptr<Button>> activityButtons() const { return buttons_; }
    std::shared_ptr<Button> closeButton() const { return close_; }
    // The panel, once the view is loaded.
    std::shared_ptr<View> panelView() const { return panel_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

  private:
    void finish(const std::string& activity, bool completed);
    void reportShare();
    std::string sharedText() const;
    // The panel's height over `bottomInset` of the screen's edge.
    double panelHeight(double bottomInset) const;
    std::string firstURL() const;

    std::vector<ActivityItem> items_;
    CompletionHandler completion_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::vector<std::shared_ptr<View>> separators_;
    std::shared_ptr<Button> close_;
    std::shared_ptr<View> panel_;
    std::shared_ptr<View> header_;
    std::shared_ptr<View> backdrop_;
    std::shared_ptr<View> actionsCard_;
    bool reported_ = false;
    bool finishing_ = false;
};

}  // namespace tk
