#pragma once

#include <memory>
#include <string>

#include "toolkit/foundation/Geometry.h"
#include "toolkit/render/Bitmap.h"

namespace tk::render {

// A font file opened at a size in points. A missing or unreadable file falls
// back to the default font, so text always shows.
class FontFace {
  public:
    virtual ~FontFace() = default;
    virtual double pointSize() const = 0;
    virtual double ascent() const = 0;      // points above the baseline
    virtual double descent() const = 0;     // points below the baseline (positive)
    virtual double lineHeight() const = 0;  // points from one baseline to the next
};

// Measures and rasterises single lines of UTF-8 text (layout across lines is
// the label's job). Rasterised lines are cached, keyed by font, text, scale
// and outline, so a label that does not change costs nothing per frame.
class TextRasterizer {
  public:
    static TextRasterizer& shared();

    // `path` is a font file; "" is the default font, `bold` its bold face.
    std::shared_ptr<FontFace> font(const std::string& path, double pointSize, bool bold = false);
    // The advance width and line height of the text, in points.
    Size measure(const FontFace& font, const std::string& utf8);
    // The line as white glyphs with coverage in alpha, at `scale` pixels per
    // point; outlineWidth > 0 rasterises only an outline of that width in
    // points around the glyphs. The bitmap spans lineHeight (plus the
    // outline on each side); draw it tinted.
    BitmapRef rasterize(const FontFace& font, const std::string& utf8, double scale,
                        double outlineWidth = 0);

  private:
    TextRasterizer() = default;
    struct Impl;
    std::shared_ptr<Impl> impl_;
    Impl& impl();
};

}  // namespace tk::render
