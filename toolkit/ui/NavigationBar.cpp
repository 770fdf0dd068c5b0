#include "toolkit/ui/NavigationBar.h"

#include "toolkit/ui/Application.h"
#include "toolkit/ui/Touch.h"

namespace tk {

namespace {
constexpr double kBarHeight = 44;
constexpr double kLargeTitleExtra = 52;
constexpr double kButtonWidth = 64;

double statusBarHeight() {
    return Application::shared().idiom() == UserInterfaceIdiom::Pad ? 24 : 47;
}
}  // namespace

BarButtonView::BarButtonView(std::shared_ptr<BarButtonItem> item) : item_(std::move(item)) {
    setBackgroundColor(Color::clear());
}

void BarButtonView::touchesBegan(const TouchSet&, const Event&) {}
void BarButtonView::touchesMoved(const TouchSet&, const Event&) {}
void BarButtonView::touchesCancelled(const TouchSet&, const Event&) {}

void BarButtonView::touchesEnded(const TouchSet& touches, const Event&) {
    if (touches.empty() || !item_ || !item_->action)
        return;
    // Generous, like a finger: a little outside still counts.
    if (bounds().insetBy(-20, -20).contains(touches.front()->locationInView(this))) {
        auto action = item_->action;
        action();
    }
}

void BarButtonView::drawRect(GraphicsContext& context, const Rect& rect) {
    if (!item_ || item_->title.empty())
        return;
    AttributedString text(item_->title, Font::systemFont(17), Color(0, 0.48, 1));
    ParagraphStyle style;
    style.alignment = TextAlignment::Center;
    text.setParagraphStyle(style);
    Size size = measureText(text);
    context.drawAttributedString(
        text, Rect(rect.x(), rect.midY() - size.height / 2, rect.width(), size.height));
}

std::optional<std::string> BarButtonView::displayedText() const {
    if (item_ && !item_->title.empty())
        return item_->title;
    return std::nullopt;
}

std::optional<std::string> BarButtonView::displayedImageName() const {
    if (item_ && !item_->imageName.empty())
        return item_->imageName;
    return std::nullopt;
}

NavigationBar::NavigationBar() {
    setBackgroundColor(Color(0.97, 0.97, 0.97, 0.94));
}

bool NavigationBar::showsLargeTitle() const {
    return mode_ == LargeTitleDisplayMode::Always ||
           (prefersLargeTitles_ && mode_ == LargeTitleDisplayMode::Automatic);
}

double NavigationBar::barHeight() const {
    return statusBarHeight() + kBarHeight + (showsLargeTitle() ? kLargeTitleExtra : 0);
}

void NavigationBar::setPrefersLargeTitles(bool on) {
    prefersLargeTitles_ = on;
    setNeedsLayout();
    setNeedsDisplay();
    if (superview())
        superview()->setNeedsLayout();
}

void NavigationBar::setItem(const NavigationItem& item) {
    title_ = item.title;
    mode_ = item.largeTitleDisplayMode;
    auto replace = [this](std::shared_ptr<BarButtonView>& slot,
                          const std::shared_ptr<BarButtonItem>& next) {
        if (slot && slot->item() == next)
            return;
        if (slot)
            slot->removeFromSuperview();
        slot = next ? std::make_shared<BarButtonView>(next) : nullptr;
        if (slot)
            addSubview(slot);
    };
    replace(left_, item.leftBarButtonItem);
    replace(right_, item.rightBarButtonItem);
    setNeedsLayout();
    setNeedsDisplay();
    if (superview())
        superview()->setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
    double top = statusBarHeight();
    if (left_)
        left_->setFrame(Rect(8, top, kButtonWidth, kBarHeight));
    if (right_)
        right_->setFrame(Rect(bounds().width() - 8 - kButtonWidth, top, kButtonWidth, kBarHeight));
}

void NavigationBar::drawRect(GraphicsContext& context, const Rect& rect) {
    context.setFillColor(Color(0, 0, 0, 0.15));
    context.fillRect(Rect(rect.x(), rect.maxY() - 0.5, rect.width(), 0.5));
    if (title_.empty())
        return;
    double top = statusBarHeight();
    if (showsLargeTitle()) {
        AttributedString text(title_, Font::boldSystemFont(34), Color::black());
        context.drawAttributedString(
            text, Rect(16, top + kBarHeight + 4, rect.width() - 32, kLargeTitleExtra));
        return;
    }
    AttributedString text(title_, Font::boldSystemFont(17), Color::black());
    ParagraphStyle style;
    style.alignment = TextAlignment::Center;
    text.setParagraphStyle(style);
    Size size = measureText(text);
    context.drawAttributedString(
        text, Rect(0, top + (kBarHeight - size.height) / 2, rect.width(), size.height));
}

std::optional<std::string> NavigationBar::displayedText() const {
    if (title_.empty())
        return std::nullopt;
    return title_;
}

}  // namespace tk
