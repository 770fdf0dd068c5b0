/*
 * Keeps text as one string plus a list of attribute spans that may overlap, and settles the
 * overlaps only when asked. Adding a span leaves the earlier ones untouched; attributesAt() folds
 * the spans covering a byte in list order, so a later one overrides attribute by attribute. runs()
 * builds on that, cutting the text at span edges and asking for the attributes once per piece.
 * Offsets and lengths count bytes, not characters.
 */
#include "toolkit/controls/AttributedText.h"

#include <algorithm>

namespace tk {

namespace {
bool sameParagraph(const std::optional<ParagraphStyle>& a, const std::optional<ParagraphStyle>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->lineSpacing == b->lineSpacing && a->alignment == b->alignment);
}
}  // namespace

bool operator==(const TextAttributes& a, const TextAttributes& b) {
    return a.font == b.font && a.foregroundColor == b.foregroundColor &&
           a.strokeColor == b.strokeColor && a.strokeWidth == b.strokeWidth &&
           a.underlineStyle == b.underlineStyle && a.underlineColor == b.underlineColor &&
           sameParagraph(a.paragraphStyle, b.paragraphStyle);
}

// What counts is whether an optional is set, not its value: UnderlineStyle::None or a stroke width
// of 0 in `over` still replaces what is here.
TextAttributes TextAttributes::merged(const TextAttributes& over) const {
    TextAttributes r = *this;
    if (over.font)
        r.font = over.font;
    if (over.foregroundColor)
        r.foregroundColor = over.foregroundColor;
    if (over.strokeColor)
        r.strokeColor = over.strokeColor;
    if (over.strokeWidth)
        r.strokeWidth = over.strokeWidth;
    if (over.underlineStyle)
        r.underlineStyle = over.underlineStyle;
    if (over.underlineColor)
        r.underlineColor = over.underlineColor;
    if (over.paragraphStyle)
        r.paragraphStyle = over.paragraphStyle;
    return r;
}

AttributedText::AttributedText(std::string text, TextAttributes attributes)
    : text_(std::move(text)) {
    if (!(attributes == TextAttributes{}))
        spans_.push_back({0, text_.size(), std::move(attributes)});
}

AttributedText::AttributedText(const AttributedString& simple) {
    TextAttributes base;
    base.font = simple.font();
    base.foregroundColor = simple.color();
    base.paragraphStyle = simple.paragraphStyle();
    bool first = true;
    for (const auto& line : simple.lines()) {
        if (!first)
            text_ += '\n';
        first = false;
        for (const auto& seg : line) {
            TextAttributes a;
            a.font = seg.font;
            a.foregroundColor = seg.color;
            spans_.push_back({text_.size(), seg.text.size(), a});
            text_ += seg.text;
        }
    }
    // The base span goes in last, when the full length is known, but at the front so that segment
    // fonts and colours override it. Lines "ab" and "c" give "ab\nc" with spans {0,4}, {0,2} and
    // {3,1}; the newline has the base attributes only.
    spans_.insert(spans_.begin(), Span{0, text_.size(), base});
}

void AttributedText::addAttributes(const TextAttributes& attributes, size_t start, size_t length) {
    if (start >= text_.size() || length == 0)
        return;
    // Subtracting cannot wrap, as start is below the size here; start + length could for a huge
    // length. With 5 bytes, start 3 and length 10 become length 2.
    length = std::min(length, text_.size() - start);
    spans_.push_back({start, length, attributes});
}

TextAttributes AttributedText::attributesAt(size_t index) const {
    TextAttributes a;
    for (const Span& s : spans_)
        if (index >= s.start && index < s.start + s.length)
            a = a.merged(s.attributes);
    return a;
}

std::optional<ParagraphStyle> AttributedText::paragraphStyle() const {
    for (const Span& s : spans_)
        if (s.attributes.paragraphStyle)
            return s.attributes.paragraphStyle;
    return std::nullopt;
}

std::vector<AttributedText::Run> AttributedText::runs() const {
    std::vector<size_t> cuts{0, text_.size()};
    for (const Span& s : spans_) {
        cuts.push_back(s.start);
        cuts.push_back(std::min(s.start + s.length, text_.size()));
    }
    std::sort(cuts.begin(), cuts.end());
    // Shared edges would otherwise give zero-length pieces. One span {2,3} over 10 bytes leaves 0,
    // 2, 5, 10, so three pieces; empty text leaves a single 0 and no run.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<Run> runs;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        TextAttributes a = attributesAt(cuts[i]);
        if (!runs.empty() && runs.back().attributes == a)
            runs.back().length += cuts[i + 1] - cuts[i];
        else
            runs.push_back({cuts[i], cuts[i + 1] - cuts[i], a});
    }
    return runs;
}

}  // namespace tk
