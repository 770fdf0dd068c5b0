#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/render/Bitmap.h"
#include "toolkit/ui/Font.h"

namespace tk {

enum class TextAlignment { Left, Center, Right };

struct ParagraphStyle {
    double lineSpacing = 0;  // extra points between lines
    TextAlignment alignment = TextAlignment::Left;
};

// UTF-8 text with a font and colour per byte range and one paragraph style.
// Ranges are byte offsets; later attributes override earlier ones.
class AttributedString {
  public:
    AttributedString() = default;
    AttributedString(std::string text, Font font, Color color)
        : text_(std::move(text)), font_(std::move(font)), color_(color) {}

    const std::string& string() const { return text_; }
    const Font& font() const { return font_; }
    Color color() const { return color_; }
    const ParagraphStyle& paragraphStyle() const { return style_; }

    void setFont(size_t start, size_t length, const Font& font);
    void setColor(size_t start, size_t length, const Color& color);
    void setParagraphStyle(const ParagraphStyle& style) { style_ = style; }

    // One piece of a line whose attributes do not change.
    struct Segment {
        std::string text;
        Font font;
        Color color;
    };
    // The text split at line breaks, each line into its segments.
    std::vector<std::vector<Segment>> lines() const;

  private:
    struct Span {
        size_t start, length;
        std::optional<Font> font;
        std::optional<Color> color;
    };
    std::string text_;
    Font font_;
    Color color_ = Color::black();
    ParagraphStyle style_;
    std::vector<Span> spans_;
};

// A line segment rasterised and placed, in points.
struct TextPiece {
    render::BitmapRef bitmap;
    Rect rect;
    Color color;
};

// The size the text takes: its widest line and the sum of its line heights
// and spacings.
Size measureText(const AttributedString& text);
// Lays the text out from the top of `rect`, aligned within its width, and
// rasterises it at `scale` pixels per point.
std::vector<TextPiece> layoutText(const AttributedString& text, const Rect& rect, double scale);

}  // namespace tk
