#pragma once

#include <memory>
#include <optional>

#include "toolkit/controls/Image.h"
#include "toolkit/controls/IntrinsicContentSize.h"
#include "toolkit/controls/Tint.h"
#include "toolkit/ui/View.h"

namespace tk {

// How content is placed in a view's bounds.
enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Where content of `content` size goes in `bounds` under `mode`.
Rect contentRect(ContentMode mode, Size content, const Rect& bounds);

// Shows an image. Like the toolkit the app was written for, it takes no
// touches until user interaction is switched on.
class ImageView : public View, public IntrinsicContentSizing, public TintColorProviding {
  public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(ImageRef image);

    const ImageRef& image() const { return image_; }
    void setImage(ImageRef image);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    // The tint of template images; none inherits it.
    std::optional<Color> tintColor() const override { return tint_; }
    void setTintColor(std::optional<Color> color);

    Size intrinsicContentSize() const override;
    void sizeToFit();

    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void layoutSubviews() override;
    void didMoveToSuperview() override { setNeedsDisplay(); }
    std::optional<std::string> displayedImageName() const override;

  private:
    ImageRef image_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    std::optional<Color> tint_;
    Size drawnSize_{-1, -1};
};

}  // namespace tk
