#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/ui/ViewController.h"

namespace tk {

class View;
class Button;

enum class AlertActionStyle { Default, Cancel, Destructive };
enum class AlertControllerStyle { ActionSheet, Alert };

// One button of an alert.
class AlertAction {
  public:
    using Handler = std::function<void(AlertAction&)>;
    static std::shared_ptr<AlertAction> actionWithTitle(std::string title, AlertActionStyle style,
                                                        Handler handler = nullptr);

    const std::string& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Runs the handler (the alert does, once it has gone).
    void perform();

  private:
    std::string title_;
    AlertActionStyle style_ = AlertActionStyle::Default;
    Handler handler_;
    bool enabled_ = true;
};

// A modal alert: a centred card with a title, a message and its actions
// over a dimmed screen. Choosing an action dismisses the alert and then runs
// the action's handler. Two actions sit side by side (cancel on the left),
// more are stacked with cancel at the bottom. Presenting it reports an
// "alert" event with the title, message and the action titles in the order
// they were added.
class AlertController : public ViewController {
  public:
    static constexpr double kCardWidth = 270;

    AlertController(std::optional<std::string> title, std::optional<std::string> message,
                    AlertControllerStyle style = AlertControllerStyle::Alert);
    static std::shared_ptr<AlertController> alertControllerWithTitle(
        std::optional<std::string> title, std::optional<std::string> message,
        AlertControllerStyle preferredStyle);

    const std::optional<std::string>& message() const { return message_; }
    AlertControllerStyle preferredStyle() const { return style_; }
    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }

    // The card, once the view is loaded.
    std::shared_ptr<View> cardView() const { return card_; }
    // The actions as placed on the card, top to bottom and left to right.
    std::vector<std::shared_ptr<Button>> actionButtons() const { return buttons_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

  private:
    void choose(const std::shared_ptr<AlertAction>& action);

    std::optional<std::string> alertTitle_;
    std::optional<std::string> message_;
    AlertControllerStyle style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::shared_ptr<View> card_;
    std::vector<std::shared_ptr<Button>> buttons_;
    bool reported_ = false;
    bool chosen_ = false;
};

}  // namespace tk
