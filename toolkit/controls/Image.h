#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/render/Bitmap.h"
#include "toolkit/ui/GraphicsContext.h"

namespace tk {

enum class ImageRenderingMode {
    // Named images draw as they are, symbol images as templates.
    Automatic,
    AlwaysOriginal,
    // Only the shape counts: drawn in the tint colour.
    AlwaysTemplate,
};

enum class SymbolWeight { UltraLight, Thin, Light, Regular, Medium, Semibold, Bold, Heavy, Black };
enum class SymbolScale { Default, Small, Medium, Large };

// An image: a named file of the resources (SVG, drawn sharp at whatever size
// it is shown, or PNG) or one of the toolkit's own symbols, drawn as paths.
// Images are immutable and shared; the "with" operations make new ones.
class Image {
  public:
    // "assets/icon-play" finds resources/assets/icon-play.svg or .png (a bare
    // name is also looked for one folder down). None when there is no file.
    static std::shared_ptr<Image> named(const std::string& name);
    // "xmark", "gear", "chevron.right", "chevron.left", "bubble.fill",
    // "star.fill", "square.and.arrow.up.fill", "doc.on.doc", "safari",
    // "checkmark": none for other names.
    static std::shared_ptr<Image> systemImageNamed(const std::string& name, double pointSize = 17,
                                                   SymbolWeight weight = SymbolWeight::Regular,
                                                   SymbolScale scale = SymbolScale::Default);

    const std::string& name() const { return name_; }
    // In points.
    Size size() const { return size_; }
    // Whether it draws in the tint rather than its own colours.
    bool isTemplate() const;
    std::shared_ptr<Image> withRenderingMode(ImageRenderingMode mode) const;
    // A template image drawn in this colour wherever it is shown.
    std::shared_ptr<Image> withTintColor(const Color& color) const;
    std::optional<Color> tintColor() const { return tint_; }

    // Draws the image stretched into `rect`; a template image in `tint` (its
    // own tint colour first, if it has one).
    void drawInRect(GraphicsContext& context, const Rect& rect, const Color& tint) const;
    // The pixels for drawing `rect`-sized at `scale` pixels a point (named
    // images only; cached per size).
    render::BitmapRef bitmapForSize(Size points, double scale) const;

  private:
    Image() = default;
    std::string name_;
    std::string path_;
    bool symbol_ = false;
    bool svg_ = false;
    Size size_;
    ImageRenderingMode mode_ = ImageRenderingMode::Automatic;
    std::optional<Color> tint_;
    double pointSize_ = 0;
    SymbolWeight weight_ = SymbolWeight::Regular;
};

using ImageRef = std::shared_ptr<Image>;

}  // namespace tk
