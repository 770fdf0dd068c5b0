/*
 * Places an image in a view's bounds according to a content mode and draws it in the inherited
 * tint. Setters store the value and ask for a redraw, and a new image also asks the superview for
 * layout because the natural size may have changed. Drawing records the size it was made for, and
 * layout compares that with the bounds to decide whether to draw again.
 */
#include "toolkit/controls/ImageView.h"

#include <algorithm>

namespace tk {

Rect contentRect(ContentMode mode, Size content, const Rect& b) {
    // Content without a size fills the bounds, which also keeps the scale below from dividing by
    // zero.
    if (content.width <= 0 || content.height <= 0)
        return b;
    const double w = content.width, h = content.height;
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            double sx = b.width() / w, sy = b.height() / h;
            // For 200 by 100 content in a 100 by 100 box the ratios are 0.5 and 1. Fit takes 0.5,
            // giving 100 by 50 at y 25; fill takes 1, giving 200 by 100 at x -50.
            double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            return Rect(b.midX() - w * s / 2, b.midY() - h * s / 2, w * s, h * s);
        }
        // From here on the content keeps its size, so anything larger than the bounds extends past
        // them.
        case ContentMode::Center:
            return Rect(b.midX() - w / 2, b.midY() - h / 2, w, h);
        case ContentMode::Top:
            return Rect(b.midX() - w / 2, b.minY(), w, h);
        case ContentMode::Bottom:
            return Rect(b.midX() - w / 2, b.maxY() - h, w, h);
        case ContentMode::Left:
            return Rect(b.minX(), b.midY() - h / 2, w, h);
        case ContentMode::Right:
            return Rect(b.maxX() - w, b.midY() - h / 2, w, h);
        case ContentMode::TopLeft:
            return Rect(b.minX(), b.minY(), w, h);
        case ContentMode::TopRight:
            return Rect(b.maxX() - w, b.minY(), w, h);
        case ContentMode::BottomLeft:
            return Rect(b.minX(), b.maxY() - h, w, h);
        case ContentMode::BottomRight:
            return Rect(b.maxX() - w, b.maxY() - h, w, h);
    }
    return b;
}

ImageView::ImageView() : ImageView(Rect()) {}

ImageView::ImageView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    setUserInteractionEnabled(false);
}

ImageView::ImageView(ImageRef image) : ImageView(Rect()) {
    if (image) {
        Size s = image->size();
        setFrame(Rect(0, 0, s.width, s.height));
    }
    image_ = std::move(image);
}

void ImageView::setImage(ImageRef image) {
    // Images are immutable, so the same pointer means the same picture and needs no redraw.
    if (image == image_)
        return;
    image_ = std::move(image);
    setNeedsDisplay();
    if (superview())
        superview()->setNeedsLayout();
}

void ImageView::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    setNeedsDisplay();
}

void ImageView::setTintColor(std::optional<Color> color) {
    tint_ = color;
    setNeedsDisplay();
}

Size ImageView::intrinsicContentSize() const {
    if (!image_)
        return {kViewNoIntrinsicMetric, kViewNoIntrinsicMetric};
    return image_->size();
}

void ImageView::sizeToFit() {
    if (!image_)
        return;
    setFrame(Rect(frame().origin, image_->size()));
}

void ImageView::drawRect(GraphicsContext& context, const Rect& rect) {
    // Recorded before the check for an image, so that an empty view does not ask for a redraw on
    // each layout.
    drawnSize_ = rect.size;
    if (!image_)
        return;
    image_->drawInRect(context, contentRect(contentMode_, image_->size(), rect),
                       inheritedTintColor(*this));
}

void ImageView::layoutSubviews() {
    View::layoutSubviews();
    // Recorded drawing would only be stretched; an image is drawn afresh.
    if (!(bounds().size == drawnSize_))
        setNeedsDisplay();
}

std::optional<std::string> ImageView::displayedImageName() const {
    if (!image_ || image_->name().empty())
        return std::nullopt;
    return image_->name();
}

}  // namespace tk
