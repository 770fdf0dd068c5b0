/*
 * Builds a modal alert as a dimmed full-screen view holding one card, whose frames are worked out
 * by hand from measured text. Actions are collected first and turned into buttons when the view
 * loads, so they have to be added before that. Each appearance re-arms the choice, and the first
 * one also emits the event. A tap goes from the button's closure to choose, which starts the
 * dismissal and leaves the handler to its completion.
 */
#include "toolkit/controls/AlertController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "toolkit/controls/Button.h"
#include "toolkit/controls/Label.h"
#include "toolkit/foundation/Events.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/AttributedString.h"

namespace tk {

namespace {
constexpr double kActionHeight = 44;
constexpr double kPadding = 16;
constexpr double kTopPadding = 20;
constexpr double kCornerRadius = 14;
// Opaque: text behind a see-through panel competes with the alert's own.
constexpr Color kCardColor{0.96, 0.96, 0.97};
constexpr Color kSeparator{0.24, 0.24, 0.26, 0.22};
constexpr Color kPressed{0.82, 0.82, 0.85};
constexpr Color kDestructive{1.0, 0.231, 0.188};
constexpr double kDimAlpha = 0.2;
// How far an action title may shrink to fit its button.
constexpr double kFittingScale = 0.75;
// The least room a title of a side-by-side pair keeps from its half's edges.
constexpr double kPairTitleInset = 6;

// Ignores touches, because it lies over the edge of a button that should still get them.
std::shared_ptr<View> hairline(const Rect& frame) {
    auto line = std::make_shared<View>(frame);
    line->setBackgroundColor(kSeparator);
    line->setUserInteractionEnabled(false);
    return line;
}

// An alert's action: full-width text that greys its cell while pressed.
class AlertActionButton : public Button {
  public:
    AlertActionButton() : Button(ButtonType::Custom) {}
    // Tied to the highlight, the grey also goes and comes back as the finger leaves the button and
    // returns.
    void setHighlighted(bool on) override {
        Button::setHighlighted(on);
        setBackgroundColor(on ? kPressed : Color::clear());
    }
};
}  // namespace

std::shared_ptr<AlertAction> AlertAction::actionWithTitle(std::string title, AlertActionStyle style,
                                                          Handler handler) {
    auto action = std::make_shared<AlertAction>();
    action->title_ = std::move(title);
    action->style_ = style;
    action->handler_ = std::move(handler);
    return action;
}

// The handler runs from a copy, which keeps the callable alive until it returns. An action without
// a handler does nothing.
void AlertAction::perform() {
    if (handler_) {
        auto handler = handler_;
        handler(*this);
    }
}

AlertController::AlertController(std::optional<std::string> title,
                                 std::optional<std::string> message, AlertControllerStyle style)
    : alertTitle_(std::move(title)), message_(std::move(message)), style_(style) {
    modalPresentationStyle = ModalPresentationStyle::OverFullScreen;
    modalTransitionStyle = ModalTransitionStyle::CrossDissolve;
}

std::shared_ptr<AlertController> AlertController::alertControllerWithTitle(
    std::optional<std::string> title, std::optional<std::string> message,
    AlertControllerStyle preferredStyle) {
    return std::make_shared<AlertController>(std::move(title), std::move(message), preferredStyle);
}

// Null is dropped here because the later loops dereference every entry unchecked.
void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    if (action)
        actions_.push_back(std::move(action));
}

void AlertController::loadView() {
    const Rect screen = Application::shared().screenBounds();
    auto root = std::make_shared<View>(screen);
    root->setBackgroundColor(Color(0, 0, 0, kDimAlpha));
    setView(root);

    const double width = kCardWidth;
    const double textWidth = width - 2 * kPadding;
    double y = kTopPadding;
    auto card = std::make_shared<View>();
    card->setBackgroundColor(kCardColor);
    card->layer().setCornerRadius(kCornerRadius);
    card->setClipsToBounds(true);

    // y is the running bottom of the card's content: each label is placed there and pushes it down
    // by its measured height, so calls must go from top to bottom.
    auto addText = [&](const std::string& text, const Font& font) {
        auto label = std::make_shared<Label>();
        label->setText(text);
        label->setFont(font);
        label->setTextColor(Color::black());
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setLineBreakMode(LineBreakMode::WordWrap);
        Size s = label->sizeThatFits({textWidth, 0});
        label->setFrame(Rect(kPadding, y, textWidth, s.height));
        card->addSubview(label);
        y += s.height;
    };
    const bool hasTitle = alertTitle_ && !alertTitle_->empty();
    const bool hasMessage = message_ && !message_->empty();
    if (hasTitle)
        addText(*alertTitle_, Font::boldSystemFont(17));
    if (hasTitle && hasMessage)
        y += 4;
    if (hasMessage)
        addText(*message_, Font::systemFont(13));
    // With a title 21 tall and a message 32 tall the buttons start at 20 + 21 + 4 + 32 + 20 = 97;
    // without text they start at 20.
    y += hasTitle || hasMessage ? kTopPadding : 0;

    // Cancel goes left of a pair and to the bottom of a stack.
    std::vector<std::shared_ptr<AlertAction>> ordered = actions_;
    // Moves cancel actions to the end and keeps the others in the order added: Cancel, OK, Delete
    // becomes OK, Delete, Cancel. The iterator returned marks the first cancel action, or the end
    // if there is none.
    auto cancel = std::stable_partition(ordered.begin(), ordered.end(), [](const auto& a) {
        return a->style() != AlertActionStyle::Cancel;
    });
    auto fontOf = [](const AlertAction& action) {
        return action.style() == AlertActionStyle::Cancel ? Font::boldSystemFont(17)
                                                          : Font::systemFont(17);
    };
    // A pair sits side by side only while both titles fit their halves at full
    // size, as a platform alert's do; a longer title stacks them.
    auto fitsHalf = [&](const std::shared_ptr<AlertAction>& action) {
        // Half of 270 less 6 at each side leaves 123 points. The title is measured in the font its
        // button will use, since a cancel title is bold.
        const double room = width / 2 - 2 * kPairTitleInset;
        return measureText(AttributedString(action->title(), fontOf(*action), kSystemBlue)).width <=
               room;
    };
    const bool sideBySide =
        ordered.size() == 2 && std::all_of(ordered.begin(), ordered.end(), fitsHalf);
    // Brings the cancel action to the front: OK, Cancel becomes Cancel, OK. Without a cancel
    // action the iterator is the end and the rotation changes nothing.
    if (sideBySide)
        std::rotate(ordered.begin(), cancel, ordered.end());

    // Loading the view again must not leave buttons of the earlier card in the list.
    buttons_.clear();
    for (size_t i = 0; i < ordered.size(); ++i) {
        const auto& action = ordered[i];
        auto button = std::make_shared<AlertActionButton>();
        button->setTitle(action->title(), kControlStateNormal);
        Color color = action->style() == AlertActionStyle::Destructive ? kDestructive : kSystemBlue;
        button->setTitleColor(color, kControlStateNormal);
        button->titleLabel()->setFont(fontOf(*action));
        // A longer word in another language shrinks a little rather than
        // losing its end, as a platform alert's buttons do.
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        button->titleLabel()->setMinimumScaleFactor(kFittingScale);
        // The flag is read once, while the card is built; choose checks it again for an action
        // disabled later.
        button->setEnabled(action->isEnabled());
        // A pair gets x 0 and 135 on one row; a stack gets full-width rows at y, y + 44, y + 88
        // and so on.
        Rect frame = sideBySide ? Rect(i * width / 2, y, width / 2, kActionHeight)
                                : Rect(0, y + i * kActionHeight, width, kActionHeight);
        button->setFrame(frame);
        // The controller owns the button, so a strong reference in the button's closure would form
        // a cycle and keep both alive. The pointer is empty, and taps do nothing, unless a
        // shared_ptr owns the controller.
        std::weak_ptr<AlertController> weak =
            std::static_pointer_cast<AlertController>(weak_from_this().lock());
        std::weak_ptr<AlertAction> weakAction = action;
        button->addAction(
            [weak, weakAction](Control&) {
                auto me = weak.lock();
                auto a = weakAction.lock();
                if (me && a)
                    me->choose(a);
            },
            kControlEventTouchUpInside);
        card->addSubview(button);
        // Added after the button so that the line stays visible over the pressed grey.
        card->addSubview(hairline(Rect(frame.x(), frame.y(), frame.width(), 0.5)));
        if (sideBySide && i == 1)
            card->addSubview(hairline(Rect(frame.x(), frame.y(), 0.5, kActionHeight)));
        buttons_.push_back(button);
    }
    if (!ordered.empty())
        y += sideBySide ? kActionHeight : kActionHeight * ordered.size();
    // Centring has to wait until here, when y has become the card's full height.
    card->setFrame(Rect(screen.midX() - width / 2, screen.midY() - y / 2, width, y));
    root->addSubview(card);
    card_ = card;
}

void AlertController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Lets the same alert be presented again and accept a new choice.
    chosen_ = false;
    // Not reset anywhere, so presenting the alert again emits no second event.
    if (!reported_) {
        reported_ = true;
        nlohmann::json titles = nlohmann::json::array();
        for (const auto& a : actions_)
            titles.push_back(a->title());
        // An absent title or message is sent as null, an empty one as an empty string.
        emitEvent("alert", {{"title", alertTitle_ ? nlohmann::json(*alertTitle_) : nullptr},
                            {"message", message_ ? nlohmann::json(*message_) : nullptr},
                            {"actions", titles}});
    }
    // The starting scale is set outside the animation so that it applies at once; the card then
    // goes from 1.15 times its size, 310.5 points wide, to 270.
    if (animated && card_) {
        // The card grows into place while the alert fades in.
        View::performWithoutAnimation(
            [this] { card_->setTransform(AffineTransform::makeScale(1.15, 1.15)); });
        View::animate(0.3, 0, kAnimationOptionCurveEaseOut,
                      [this] { card_->setTransform(AffineTransform::identity()); });
    }
}

// The first enabled choice wins: a second tap during the dismissal finds chosen_ set and is
// ignored.
void AlertController::choose(const std::shared_ptr<AlertAction>& action) {
    if (chosen_ || !action->isEnabled())
        return;
    chosen_ = true;
    // Keeps the controller alive through the dismissal call. The completion holds the action
    // itself, so the handler can run even if the controller has gone by then.
    auto keep = shared_from_this();
    dismissViewControllerAnimated(true, [action] { action->perform(); });
}

}  // namespace tk
