#pragma once

#include <optional>
#include <string>

#include "toolkit/controls/AttributedText.h"
#include "toolkit/controls/IntrinsicContentSize.h"
#include "toolkit/controls/TextLayout.h"
#include "toolkit/ui/View.h"

namespace tk {

// Shows one or more lines of text, centred vertically in its bounds.
// Plain text takes the label's font, colour and alignment; attributed text
// takes its own attributes and falls back to the label's where it has none.
// Setting one form replaces the other.
class Label : public View, public IntrinsicContentSizing {
  public:
    Label();
    explicit Label(const Rect& frame);

    std::optional<std::string> text() const;
    void setText(std::optional<std::string> text);
    const std::optional<AttributedText>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedText> text);

    const Font& font() const { return font_; }
    void setFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0 means no limit.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);
    // Shrinks the font, down to minimumScaleFactor, until the text fits the
    // width.
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool on);
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // The text as laid out for the current bounds (after any shrinking).
    TextLayout currentLayout() const;
    // The scale applied to the fonts for the current width.
    double currentFontScale() const;

    Size intrinsicContentSize() const override;
    // The size the text wants within `size` (a zero width means unbounded).
    Size sizeThatFits(Size size) const;
    void sizeToFit();

    // Where the text goes within the bounds: centred vertically, as high as
    // the text (at most `lines` lines).
    virtual Rect textRectForBounds(const Rect& bounds, int lines) const;
    // Draws the text into `rect`; override to draw it differently.
    virtual void drawTextInRect(GraphicsContext& context, const Rect& rect);

    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void layoutSubviews() override;
    std::optional<std::string> displayedText() const override;
    bool isTextTruncated() const override;

  protected:
    // The text with the label's own attributes under it.
    AttributedText resolvedText() const;
    TextLayoutOptions layoutOptions(double width) const;

  private:
    void changed();
    void drawTextShadow(GraphicsContext& context, const Rect& rect) const;

    std::optional<std::string> text_;
    std::optional<AttributedText> attributed_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
    bool adjustsFontSize_ = false;
    double minimumScaleFactor_ = 0;
    bool enabled_ = true;
    Size drawnSize_{-1, -1};
    // The last fitting scale and what it was found for: finding it lays the
    // text out a dozen times, and drawing asks for it more than once.
    struct FittedScale {
        AttributedText text;
        TextLayoutOptions options;
        double minimumScaleFactor;
        double scale;
    };
    mutable std::optional<FittedScale> fitted_;
};

}  // namespace tk
