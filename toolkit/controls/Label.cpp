/*
 * Shows text from a plain or an attributed string, whichever was set last. Setters store their
 * value and end in changed(), which asks for a redraw and a new layout of the superview. Measuring
 * and drawing build a TextLayout from resolvedText() and layoutOptions(): sizeThatFits at full
 * font size, currentLayout and textRectForBounds at currentFontScale(). drawRect notes the size it
 * drew at, which layoutSubviews compares with the bounds to catch a resize.
 */
#include "toolkit/controls/Label.h"

#include <algorithm>
#include <cmath>

namespace tk {

Label::Label() : Label(Rect()) {}

Label::Label(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    setUserInteractionEnabled(false);
}

std::optional<std::string> Label::text() const {
    if (attributed_)
        return attributed_->string();
    return text_;
}

void Label::setText(std::optional<std::string> text) {
    text_ = std::move(text);
    // text() and resolvedText() look at the attributed form first, so one left here would hide the
    // new string.
    attributed_.reset();
    changed();
}

void Label::setAttributedText(std::optional<AttributedText> text) {
    attributed_ = std::move(text);
    text_.reset();
    changed();
}

void Label::setFont(const Font& font) {
    font_ = font;
    changed();
}

void Label::setTextColor(const Color& color) {
    textColor_ = color;
    changed();
}

void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    changed();
}

void Label::setNumberOfLines(int lines) {
    numberOfLines_ = std::max(0, lines);
    changed();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    lineBreakMode_ = mode;
    changed();
}

void Label::setAdjustsFontSizeToFitWidth(bool on) {
    adjustsFontSize_ = on;
    changed();
}

void Label::setMinimumScaleFactor(double factor) {
    minimumScaleFactor_ = std::clamp(factor, 0.0, 1.0);
    changed();
}

void Label::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
}

void Label::changed() {
    setNeedsDisplay();
    if (superview())
        superview()->setNeedsLayout();
}

AttributedText Label::resolvedText() const {
    if (attributed_)
        return *attributed_;
    return AttributedText(text_.value_or(""));
}

TextLayoutOptions Label::layoutOptions(double width) const {
    TextLayoutOptions o;
    o.font = font_;
    o.color = enabled_ ? textColor_ : textColor_.withAlpha(textColor_.alpha() * 0.45);
    o.alignment = alignment_;
    o.numberOfLines = numberOfLines_;
    o.lineBreakMode = lineBreakMode_;
    o.width = width;
    return o;
}

double Label::currentFontScale() const {
    // Shrinking needs a factor strictly between 0 and 1; at the default 0 the text stays full size
    // even with adjusting on.
    if (!adjustsFontSize_ || minimumScaleFactor_ <= 0 || minimumScaleFactor_ >= 1)
        return 1;
    AttributedText text = resolvedText();
    TextLayoutOptions options = layoutOptions(bounds().width());
    // The options carry the bounds' width, so a resize misses the stored scale just as new text or
    // a new font does.
    if (!fitted_ || fitted_->text != text || fitted_->options != options ||
        fitted_->minimumScaleFactor != minimumScaleFactor_) {
        // Found before `text` is moved into the cache; as the last item of the braces it would
        // read a moved-from text.
        const double scale = fittingFontScale(text, options, bounds().width(), minimumScaleFactor_);
        fitted_ = FittedScale{std::move(text), options, minimumScaleFactor_, scale};
    }
    return fitted_->scale;
}

TextLayout Label::currentLayout() const {
    TextLayoutOptions o = layoutOptions(bounds().width());
    o.fontScale = currentFontScale();
    return TextLayout(resolvedText(), o);
}

Size Label::sizeThatFits(Size size) const {
    TextLayout layout(resolvedText(), layoutOptions(size.width));
    // Rounded up so that a frame of this size is not a fraction too narrow: 80.2 gives 81.
    return {std::ceil(layout.size().width), std::ceil(layout.size().height)};
}

Size Label::intrinsicContentSize() const {
    // A wrapping label wraps at its current width once it has one.
    double width = numberOfLines_ != 1 ? bounds().width() : 0;
    return sizeThatFits({width, 0});
}

void Label::sizeToFit() {
    Size s = sizeThatFits({numberOfLines_ != 1 ? bounds().width() : 0, 0});
    Rect f = frame();
    setFrame(Rect(f.origin, s));
}

Rect Label::textRectForBounds(const Rect& bounds, int lines) const {
    TextLayoutOptions o = layoutOptions(bounds.width());
    o.numberOfLines = lines;
    // The scale comes from the label's own bounds and line count, even when the arguments differ.
    o.fontScale = currentFontScale();
    Size s = TextLayout(resolvedText(), o).size();
    // Text 20 high in bounds 50 high starts 15 down; taller text is capped to the bounds' height.
    double h = std::min(s.height, bounds.height());
    return Rect(bounds.x(), bounds.y() + (bounds.height() - h) / 2, bounds.width(), h);
}

void Label::drawTextInRect(GraphicsContext& context, const Rect& rect) {
    TextLayout layout = currentLayout();
    // For text 30 high in a box at 0 and 20 high, the top goes to -5, spilling 5 each way.
    Rect r = rect;
    // Text taller than its box keeps its middle in the middle.
    if (layout.size().height > rect.height())
        r = Rect(rect.x(), rect.midY() - layout.size().height / 2, rect.width(),
                 layout.size().height);
    layout.draw(context, r);
}

void Label::drawTextShadow(GraphicsContext& context, const Rect& rect) const {
    const Layer& l = layer();
    const bool clearBackground = !backgroundColor() || backgroundColor()->alpha() <= 0;
    if (l.shadowOpacity() <= 0 || !clearBackground || !l.shadowColor().hasRGB())
        return;
    // Without a background the layer casts no shadow of its own: the text
    // casts it.
    TextLayout layout = currentLayout();
    // Must shift as drawTextInRect does, or the shadow of overflowing text would part from it.
    Rect r = rect;
    if (layout.size().height > rect.height())
        r = Rect(rect.x(), rect.midY() - layout.size().height / 2, rect.width(),
                 layout.size().height);
    r = r.offsetBy(l.shadowOffset().width, l.shadowOffset().height);
    const double target = l.shadowColor().alpha() * std::min(l.shadowOpacity(), 1.0);
    layout.drawShadow(context, r, l.shadowColor().withAlpha(target), l.shadowRadius());
}

void Label::drawRect(GraphicsContext& context, const Rect& rect) {
    // Noted before the early return, so an empty label also counts as drawn at this size.
    drawnSize_ = rect.size;
    if (!text() || text()->empty())
        return;
    Rect textRect = textRectForBounds(rect, numberOfLines_);
    drawTextShadow(context, textRect);
    drawTextInRect(context, textRect);
}

void Label::layoutSubviews() {
    View::layoutSubviews();
    if (!(bounds().size == drawnSize_))
        setNeedsDisplay();
}

std::optional<std::string> Label::displayedText() const {
    auto t = text();
    if (!t || t->empty())
        return std::nullopt;
    return t;
}

bool Label::isTextTruncated() const {
    // Empty text answers false without building a layout.
    return displayedText() && currentLayout().isTruncated();
}

}  // namespace tk
