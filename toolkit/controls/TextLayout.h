#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/controls/AttributedText.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/AttributedString.h"
#include "toolkit/ui/GraphicsContext.h"

namespace tk {

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// How text is laid out: the defaults for what its attributes leave unset,
// and the box it must go into.
struct TextLayoutOptions {
    Font font = Font::systemFont(17);
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::Left;
    // 0 places as many lines as the text needs.
    int numberOfLines = 1;
    LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
    // The width lines break at; 0 or less never breaks.
    double width = 0;
    // Every font's size is multiplied by this (shrinking to fit).
    double fontScale = 1;

    friend bool operator==(const TextLayoutOptions&, const TextLayoutOptions&) = default;
};

// Text broken into lines and measured, ready to draw. Rendered line pieces
// are cached by the rasteriser, so drawing the same text again is cheap.
class TextLayout {
  public:
    TextLayout(const AttributedText& text, const TextLayoutOptions& options);

    // One stretch of a line drawn with the same attributes.
    struct Piece {
        std::string text;
        Font font;
        Color color;
        std::optional<Color> strokeColor;
        double strokeWidth = 0;  // percent of the point size, as given
        UnderlineStyle underline = UnderlineStyle::None;
        std::optional<Color> underlineColor;
        double x = 0;  // from the line's start
        double width = 0;
    };
    struct Line {
        std::vector<Piece> pieces;
        double width = 0;
        double ascent = 0;
        double height = 0;
        double y = 0;  // top, from the layout's top
    };

    const std::vector<Line>& lines() const { return lines_; }
    // The widest line and the height of all lines with their spacing.
    Size size() const { return size_; }
    // Lines or characters were left out to honour the line limit or width.
    bool isTruncated() const { return truncated_; }
    TextAlignment alignment() const { return alignment_; }

    // Draws from the top of `rect`, each line aligned within its width.
    void draw(GraphicsContext& context, const Rect& rect) const {
        draw(context, rect, std::nullopt);
    }
    // The same, every glyph, outline and underline in one colour (a shadow).
    void draw(GraphicsContext& context, const Rect& rect, std::optional<Color> color) const;
    // The shadow of what draw would draw: its coverage blurred by a
    // Gaussian over `blurRadius` points (standard deviation half of it),
    // in `color`, as one bitmap.
    void drawShadow(GraphicsContext& context, const Rect& rect, const Color& color,
                    double blurRadius) const;
    // The same text as the simpler form (lines joined with line breaks).
    std::string text() const;

  private:
    std::vector<Line> lines_;
    Size size_;
    bool truncated_ = false;
    TextAlignment alignment_ = TextAlignment::Left;
    double lineSpacing_ = 0;
};

// The largest font scale from 1 down to `minimumScale` at which the text's
// widest line fits `width`; `minimumScale` when none does.
double fittingFontScale(const AttributedText& text, TextLayoutOptions options, double width,
                        double minimumScale);

}  // namespace tk
