#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/foundation/Color.h"
#include "toolkit/ui/AttributedString.h"
#include "toolkit/ui/Font.h"

namespace tk {

enum class UnderlineStyle { None, Single, Thick, Double };

// The attributes of a range of text; an unset one falls back to what is
// under it, and in the end to the drawing view's own font and colour.
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> strokeColor;
    // In percent of the font's point size. Positive: only the outline is
    // drawn; negative: the glyphs are filled and outlined.
    std::optional<double> strokeWidth;
    std::optional<UnderlineStyle> underlineStyle;
    std::optional<Color> underlineColor;
    // Applies to the whole text; the first range that sets it wins.
    std::optional<ParagraphStyle> paragraphStyle;

    // Each attribute set in `over` replaces this one's.
    TextAttributes merged(const TextAttributes& over) const;
    friend bool operator==(const TextAttributes& a, const TextAttributes& b);
};

// UTF-8 text with attributes over byte ranges; later ranges win.
class AttributedText {
  public:
    AttributedText() = default;
    explicit AttributedText(std::string text, TextAttributes attributes = {});
    // Takes over the fonts, colours and paragraph style of the simpler form.
    AttributedText(const AttributedString& text);  // NOLINT: meant to convert

    const std::string& string() const { return text_; }
    size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

    void addAttributes(const TextAttributes& attributes, size_t start, size_t length);
    void addAttributes(const TextAttributes& attributes) {
        addAttributes(attributes, 0, text_.size());
    }
    // The attributes of the byte at `index`.
    TextAttributes attributesAt(size_t index) const;
    std::optional<ParagraphStyle> paragraphStyle() const;

    // The text cut where attributes change, in order, covering every byte.
    struct Run {
        size_t start = 0;
        size_t length = 0;
        TextAttributes attributes;
    };
    std::vector<Run> runs() const;

    friend bool operator==(const AttributedText&, const AttributedText&) = default;

  private:
    struct Span {
        size_t start = 0;
        size_t length = 0;
        TextAttributes attributes;
        friend bool operator==(const Span&, const Span&) = default;
    };
    std::string text_;
    std::vector<Span> spans_;
};

}  // namespace tk
