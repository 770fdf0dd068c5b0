/*
 * Keeps titles, colours and images in maps keyed by control state and shows the entry that fits
 * the current state. Setters and state or tint changes end in refresh, which resolves the maps
 * through lookup and copies the result into the label and image view, making them when first
 * needed. Layout then places these two side by side, while the background image is not a subview
 * but is painted in drawRect.
 */
#include "toolkit/controls/Button.h"

#include <algorithm>
#include <cmath>

namespace tk {

namespace {
constexpr double kSystemPressedAlpha = 0.2;
constexpr Color kPressedImageTint{0.7, 0.7, 0.7};
constexpr Color kDisabledTitle{0.6, 0.6, 0.62};
}  // namespace

Button::Button(ButtonType type) : Button(Rect(), type) {}

Button::Button(const Rect& frame, ButtonType type) : Control(frame), type_(type) {
    setBackgroundColor(Color::clear());
}

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) {
    return std::make_shared<Button>(type);
}

// Tries the exact state, then selected for a state both selected and highlighted, then normal.
// Selected with disabled therefore skips a selected entry and shows the normal one. The result is
// empty when normal has no entry either.
template <class T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& values, unsigned state) {
    auto find = [&](unsigned s) -> const T* {
        auto it = values.find(s);
        return it == values.end() ? nullptr : &it->second;
    };
    if (auto* v = find(state))
        return *v;
    // Pressed while selected looks selected; anything else looks normal.
    if ((state & kControlStateSelected) && (state & kControlStateHighlighted))
        if (auto* v = find(kControlStateSelected))
            return *v;
    if (auto* v = find(kControlStateNormal))
        return *v;
    return std::nullopt;
}

// Passing nullopt removes the entry, so the state falls back to another one's title. An empty
// string is stored as a value and leaves that state blank.
void Button::setTitle(std::optional<std::string> title, unsigned state) {
    if (title)
        titles_[state] = *title;
    else
        titles_.erase(state);
    refresh();
}

// The attributed lookup runs first with its own fallbacks, so an attributed normal title wins even
// over a plain title set for exactly this state.
std::optional<std::string> Button::titleForState(unsigned state) const {
    if (auto attributed = lookup(attributedTitles_, state))
        return attributed->string();
    return lookup(titles_, state);
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
    if (color)
        titleColors_[state] = *color;
    else
        titleColors_.erase(state);
    refresh();
}

// The built-in colours apply only when the map yields nothing. A colour set for normal thus also
// covers disabled, and the grey is not used.
std::optional<Color> Button::titleColorForState(unsigned state) const {
    if (auto c = lookup(titleColors_, state))
        return c;
    if (type_ == ButtonType::System)
        return (state & kControlStateDisabled) ? kDisabledTitle : effectiveTintColor();
    return Color::white();
}

void Button::setAttributedTitle(std::optional<AttributedText> title, unsigned state) {
    if (title)
        attributedTitles_[state] = *title;
    else
        attributedTitles_.erase(state);
    refresh();
}

std::optional<AttributedText> Button::attributedTitleForState(unsigned state) const {
    return lookup(attributedTitles_, state);
}

void Button::setImage(ImageRef image, unsigned state) {
    if (image)
        images_[state] = std::move(image);
    else
        images_.erase(state);
    refresh();
}

ImageRef Button::imageForState(unsigned state) const {
    return lookup(images_, state).value_or(nullptr);
}

void Button::setBackgroundImage(ImageRef image, unsigned state) {
    if (image)
        backgrounds_[state] = std::move(image);
    else
        backgrounds_.erase(state);
    refresh();
}

ImageRef Button::backgroundImageForState(unsigned state) const {
    return lookup(backgrounds_, state).value_or(nullptr);
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    contentInsets_ = insets;
    refresh();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
    imageInsets_ = insets;
    refresh();
}

// Affects only how the background is painted, so a redraw is enough and no layout is asked for.
void Button::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    setNeedsDisplay();
}

// imageView_ is assigned before refresh runs, and that order matters: refresh calls this method
// while the pointer is null, so it would otherwise recurse without end.
const std::shared_ptr<ImageView>& Button::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        imageView_->setContentMode(ContentMode::ScaleToFill);
        addSubview(imageView_);
        refresh();
    }
    return imageView_;
}

// Follows the same order as imageView, for the same reason. The font and alignment set here are
// starting values that a caller can replace through the returned label.
const std::shared_ptr<Label>& Button::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setFont(Font::systemFont(15));
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
        addSubview(titleLabel_);
        refresh();
    }
    return titleLabel_;
}

std::optional<AttributedText> Button::currentAttributedTitle() const {
    return attributedTitleForState(state());
}

Size Button::imageSize() const {
    auto image = currentImage();
    return image ? image->size() : Size{};
}

// A zero size stands for no title, and the layout methods rely on that.
Size Button::titleSize() const {
    if (!titleLabel_ || !currentTitle() || currentTitle()->empty())
        return {};
    return titleLabel_->sizeThatFits({0, 0});
}

Rect Button::contentRectForBounds(const Rect& bounds) const {
    return bounds.inset(contentInsets_);
}

namespace {
// Insets larger than the bounds give a negative width or height, which counts as zero here.
Size clampTo(Size s, const Rect& area) {
    return {std::min(s.width, std::max(0.0, area.width())),
            std::min(s.height, std::max(0.0, area.height()))};
}
}  // namespace

// Image and title are centred as one group with the image first. In a content area 200 wide
// starting at 0, with no insets, an image 20 wide and a title 60 wide, the image starts at 100 -
// 40 = 60.
Rect Button::imageRectForContentRect(const Rect& content) const {
    Size image = imageSize();
    if (image.width <= 0)
        return Rect(content.center(), Size{});
    Rect area = content.inset(imageInsets_);
    Size s = clampTo(image, area);
    Size title = titleSize();
    double x = area.midX() - (s.width + title.width) / 2;
    return Rect(x, area.midY() - s.height / 2, s.width, s.height);
}

Rect Button::titleRectForContentRect(const Rect& content) const {
    Size title = titleSize();
    if (title.width <= 0)
        return Rect(content.center(), Size{});
    Rect area = content.inset(titleInsets_);
    Size image = imageSize();
    // Clamped as in imageRectForContentRect, so both methods reckon with the same image width.
    if (image.width > 0)
        image = clampTo(image, content.inset(imageInsets_));
    Size s = clampTo(title, area);
    double total = std::min(area.width(), s.width + image.width);
    // In the 200 wide example the title starts at 100 - 40 + 20 = 80, where the image ends. When
    // space is short the title gives way: in 100 points, a 120 wide title beside a 20 wide image
    // starts at 20 and gets 80.
    double x = area.midX() - total / 2 + image.width;
    return Rect(x, area.midY() - s.height / 2, std::min(s.width, area.maxX() - x), s.height);
}

// Widths add up because the parts sit side by side, while the taller part sets the height. An
// image of 20 by 20, a title of 60 by 18 and content insets of 10 all round give 100 by 40.
Size Button::intrinsicContentSize() const {
    Size image = imageSize(), title = titleSize();
    auto background = currentBackgroundImage();
    double w = image.width + imageInsets_.left + imageInsets_.right + title.width +
               titleInsets_.left + titleInsets_.right + contentInsets_.left + contentInsets_.right;
    double h = std::max(image.height + imageInsets_.top + imageInsets_.bottom,
                        title.height + titleInsets_.top + titleInsets_.bottom) +
               contentInsets_.top + contentInsets_.bottom;
    if (type_ == ButtonType::System && title.width > 0)
        h = std::max(h, 30.0);
    // The background only sets a minimum, and content insets are not added to it.
    if (background) {
        w = std::max(w, background->size().width);
        h = std::max(h, background->size().height);
    }
    // Rounded up so that a fractional text width is not cut short.
    return {std::ceil(w), std::ceil(h)};
}

void Button::sizeToFit() {
    setFrame(Rect(frame().origin, intrinsicContentSize()));
}

// Brings the subviews in line with the current state. It can be called at any time, and making a
// missing subview runs it once more from inside.
void Button::refresh() {
    const unsigned s = state();
    auto title = currentTitle();
    if (title && !title->empty() && !titleLabel_)
        titleLabel();
    if (currentImage() && !imageView_)
        imageView();
    if (titleLabel_) {
        // An attributed title brings its own colours, so the per-state title colour is applied to
        // plain text only.
        if (auto attributed = currentAttributedTitle()) {
            titleLabel_->setAttributedText(*attributed);
        } else {
            titleLabel_->setText(title);
            titleLabel_->setTextColor(titleColorForState(s).value_or(Color::white()));
        }
    }
    if (imageView_) {
        imageView_->setImage(currentImage());
        imageView_->setTintColor(tintColor());
    }
    // A pressed system button fades both title and image to 0.2. A pressed custom button fades
    // only its image, to 0.75, and not when it has an image of its own for highlighted.
    const bool pressed = isHighlighted();
    double contentAlpha = 1;
    if (type_ == ButtonType::System && pressed)
        contentAlpha = kSystemPressedAlpha;
    else if (type_ == ButtonType::Custom && pressed && !images_.count(kControlStateHighlighted))
        contentAlpha = 0.75;
    if (titleLabel_)
        titleLabel_->setAlpha(type_ == ButtonType::System ? contentAlpha : 1);
    if (imageView_)
        imageView_->setAlpha(contentAlpha);
    // New text or another image can change the sizes that the rectangles are computed from.
    setNeedsLayout();
    setNeedsDisplay();
}

// A change that leaves a system button unhighlighted fades in, including a change of enabled or
// selected. All others apply at once, even inside a surrounding animation, so a press shows
// without delay.
void Button::stateDidChange() {
    const bool releasing = !isHighlighted() && type_ == ButtonType::System;
    if (releasing) {
        // A system button fades back in when let go, as on the device.
        View::animate(0.2, 0, kAnimationOptionAllowUserInteraction, [this] { refresh(); });
        return;
    }
    View::performWithoutAnimation([this] { refresh(); });
}

void Button::setTintColor(std::optional<Color> color) {
    Control::setTintColor(color);
}

// A system button's default title colour comes from the tint and has to be resolved again.
void Button::tintColorDidChange() {
    refresh();
}

void Button::layoutSubviews() {
    Control::layoutSubviews();
    Rect content = contentRectForBounds(bounds());
    if (imageView_)
        imageView_->setFrame(imageRectForContentRect(content));
    if (titleLabel_)
        titleLabel_->setFrame(titleRectForContentRect(content));
    // The background is fitted to the bounds, so a new size needs a new drawing. drawnSize_ starts
    // at -1 by -1, which no real size equals, so the first layout asks for one too.
    if (!(bounds().size == drawnSize_))
        setNeedsDisplay();
}

void Button::drawRect(GraphicsContext& context, const Rect& rect) {
    // Recorded before the early return, so that a button without a background does not ask for a
    // redraw at every layout.
    drawnSize_ = rect.size;
    auto background = currentBackgroundImage();
    if (!background)
        return;
    Rect r = contentRect(contentMode_, background->size(), rect);
    // Darkening stands in for a missing highlighted background. Template images return before it
    // is used and take the tint colour instead.
    bool dim = isHighlighted() && type_ == ButtonType::Custom &&
               !backgrounds_.count(kControlStateHighlighted);
    if (background->isTemplate()) {
        background->drawInRect(context, r, effectiveTintColor());
        return;
    }
    auto bitmap = background->bitmapForSize(r.size, context.scale());
    if (bitmap)
        context.drawBitmap(bitmap, r, dim ? kPressedImageTint : Color::white());
}

// Reports the background only, not the image beside the title.
std::optional<std::string> Button::displayedImageName() const {
    auto background = currentBackgroundImage();
    if (!background || background->name().empty())
        return std::nullopt;
    return background->name();
}

}  // namespace tk
