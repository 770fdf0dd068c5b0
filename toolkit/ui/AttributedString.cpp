/*
 * Turns a string with font and colour spans into lines of evenly styled segments, then measures
 * them or places their bitmaps in a rect. Measuring and layout share the same line splitting and
 * the same line metrics, so their sizes agree. Only '\n' starts a new line; nothing wraps to a
 * width.
 */
#include "toolkit/ui/AttributedString.h"

#include <algorithm>

#include "toolkit/render/Text.h"

namespace tk {

// Spans are kept in call order and may overlap; where they do, the later font wins. The empty
// colour leaves colours set by other spans alone.
void AttributedString::setFont(size_t start, size_t length, const Font& font) {
    spans_.push_back({start, length, font, std::nullopt});
}

void AttributedString::setColor(size_t start, size_t length, const Color& color) {
    spans_.push_back({start, length, std::nullopt, color});
}

std::vector<std::vector<AttributedString::Segment>> AttributedString::lines() const {
    // Attributes change only at span edges and line breaks; cut there.
    std::vector<size_t> cuts{0, text_.size()};
    for (const Span& s : spans_) {
        cuts.push_back(std::min(s.start, text_.size()));
        cuts.push_back(std::min(s.start + s.length, text_.size()));
    }
    // A cut on both sides makes each newline a piece of its own. "ab\ncd" with a span at 1 of
    // length 3 is cut at 0, 1, 2, 3, 4, 5, giving the lines "a" "b" and "c" "d".
    for (size_t i = 0; i < text_.size(); ++i)
        if (text_[i] == '\n')
            cuts.push_back(i), cuts.push_back(i + 1);
    std::sort(cuts.begin(), cuts.end());
    // Duplicate cuts would make empty pieces.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    // Begins with one line, so empty text still yields one empty line, and a trailing newline
    // yields an empty last one.
    std::vector<std::vector<Segment>> result(1);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        size_t a = cuts[i], b = cuts[i + 1];
        if (b - a == 1 && text_[a] == '\n') {
            result.emplace_back();
            continue;
        }
        Segment seg{text_.substr(a, b - a), font_, color_};
        for (const Span& s : spans_) {
            // Every span edge inside the text is a cut, so a piece lies wholly inside a span or
            // wholly outside it.
            if (a >= s.start && b <= s.start + s.length) {
                if (s.font)
                    seg.font = *s.font;
                if (s.color)
                    seg.color = *s.color;
            }
        }
        auto& line = result.back();
        // Rejoins neighbours that ended up looking the same, so a span that changes nothing
        // doesn't split the run.
        if (!line.empty() && line.back().font == seg.font && line.back().color == seg.color)
            line.back().text += seg.text;
        else
            line.push_back(std::move(seg));
    }
    return result;
}

namespace {

struct MeasuredLine {
    double width = 0, ascent = 0, height = 0;
    std::vector<double> widths;
};

std::vector<MeasuredLine> measureLines(
    const std::vector<std::vector<AttributedString::Segment>>& lines, const Font& baseFont) {
    auto& rasterizer = render::TextRasterizer::shared();
    std::vector<MeasuredLine> out;
    for (const auto& line : lines) {
        MeasuredLine m;
        // An empty line still takes the height of the string's own font.
        auto base = baseFont.face();
        if (line.empty() && base) {
            m.ascent = base->ascent();
            m.height = base->lineHeight();
        }
        for (const auto& seg : line) {
            auto face = seg.font.face();
            if (!face) {
                // The zero keeps widths in step with the segments; layoutText reads both by the
                // same index.
                m.widths.push_back(0);
                continue;
            }
            double w = rasterizer.measure(*face, seg.text).width;
            m.widths.push_back(w);
            m.width += w;
            m.ascent = std::max(m.ascent, face->ascent());
            m.height = std::max(m.height, face->lineHeight());
        }
        out.push_back(std::move(m));
    }
    return out;
}

}  // namespace

Size measureText(const AttributedString& text) {
    auto lines = measureLines(text.lines(), text.font());
    Size size;
    for (size_t i = 0; i < lines.size(); ++i) {
        size.width = std::max(size.width, lines[i].width);
        // Spacing goes between lines only: three lines of 20 with spacing 4 make 68.
        size.height += lines[i].height + (i > 0 ? text.paragraphStyle().lineSpacing : 0);
    }
    return size;
}

std::vector<TextPiece> layoutText(const AttributedString& text, const Rect& rect, double scale) {
    auto& rasterizer = render::TextRasterizer::shared();
    auto lines = text.lines();
    auto measured = measureLines(lines, text.font());
    std::vector<TextPiece> pieces;
    double y = rect.y();
    for (size_t i = 0; i < lines.size(); ++i) {
        const MeasuredLine& m = measured[i];
        double x = rect.x();
        switch (text.paragraphStyle().alignment) {
            case TextAlignment::Left:
                break;
            case TextAlignment::Center:
                // A line wider than the rect sticks out equally on both sides: 120 in 100 starts
                // 10 to the left.
                x += (rect.width() - m.width) / 2;
                break;
            case TextAlignment::Right:
                x += rect.width() - m.width;
                break;
        }
        // Segments share one baseline: with ascents of 20 and 12, the smaller one's top sits 8
        // lower.
        double baseline = y + m.ascent;
        for (size_t s = 0; s < lines[i].size(); ++s) {
            const auto& seg = lines[i][s];
            auto face = seg.font.face();
            if (face && !seg.text.empty()) {
                auto bitmap = rasterizer.rasterize(*face, seg.text, scale);
                if (bitmap && bitmap->width > 0) {
                    // Bitmaps are sized in pixels, so dividing by scale gives points: 90 pixels at
                    // scale 3 take 30.
                    pieces.push_back({bitmap,
                                      Rect(x, baseline - face->ascent(), bitmap->width / scale,
                                           bitmap->height / scale),
                                      seg.color});
                }
            }
            // Moves on by the measured width even when no bitmap was placed, which keeps later
            // segments where the alignment expects them.
            x += m.widths[s];
        }
        y += m.height + text.paragraphStyle().lineSpacing;
    }
    return pieces;
}

}  // namespace tk
