// Attributed text laid out into lines.
//   Builder       breaking styled fragments into lines that fit
//   glyphs        a line's characters with their styles
//   TextLayout    the layout itself, its text and its drawing
#include "toolkit/controls/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <variant>

#include "toolkit/render/Blur.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/render/Text.h"

namespace tk {

namespace {

const char* const kEllipsis = "\xE2\x80\xA6";

// A piece of one hard line that is either all spaces or has none.
struct Fragment {
    // A newline is a fragment of its own, the text "\n" with space false, so loops over words must
    // test for it. A word whose style changes midway is several fragments in a row.
    std::string text;
    size_t style = 0;
    bool space = false;
};

struct Style {
    // A template piece with no text; it is copied and filled in whenever a piece of this style is
    // made.
    TextLayout::Piece look;
    std::shared_ptr<render::FontFace> face;
};

// Text without a usable face has no width, and draw() skips it as well.
double measure(const Style& style, const std::string& text) {
    if (!style.face || text.empty())
        return 0;
    return render::TextRasterizer::shared().measure(*style.face, text).width;
}

// Reads the length from the first byte: 0xE2 gives 3. ASCII and stray continuation bytes count as
// 1, so a scan always moves forward.
size_t utf8Length(unsigned char lead) {
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Code point boundaries of a string, including its end.
std::vector<size_t> boundaries(const std::string& s) {
    // A one-byte character followed by a two-byte one gives {0, 1, 3}; an empty string gives {0}.
    // The min keeps a sequence cut short from running past the end.
    std::vector<size_t> out{0};
    for (size_t i = 0; i < s.size();) {
        i = std::min(s.size(), i + utf8Length(static_cast<unsigned char>(s[i])));
        out.push_back(i);
    }
    return out;
}

// Fills lines from the front; the last one is the open line. It holds references to the styles and
// options, so both must outlive it.
class Builder {
  public:
    Builder(const std::vector<Style>& styles, const TextLayoutOptions& options)
        : styles_(styles), options_(options) {}

    std::vector<TextLayout::Line> lines;

    // Closes the open line before starting another, so each line gets its height. Held spaces are
    // forgotten, which is why spaces at a wrap or before a newline are not drawn.
    void newLine() {
        finishLine();
        lines.emplace_back();
        pendingSpaces_.clear();
    }
    double lineWidth() const { return lines.empty() ? 0 : lines.back().width; }
    bool lineEmpty() const { return lines.empty() || lines.back().pieces.empty(); }

    void append(const Fragment& f) { append(f.text, f.style); }
    void append(const std::string& text, size_t style) {
        if (text.empty())
            return;
        if (lines.empty())
            lines.emplace_back();
        auto& line = lines.back();
        double w = measure(styles_[style], text);
        // Text that looks like the piece before it joins that piece, even when it comes from
        // another fragment. sameLook leaves the font out, so it is compared here.
        if (!line.pieces.empty() && line.pieces.back().font == styles_[style].look.font &&
            sameLook(line.pieces.back(), styles_[style].look)) {
            auto& last = line.pieces.back();
            last.text += text;
            // Measured whole, so kerning across the join is right.
            last.width = measure(styles_[style], last.text);
        } else {
            TextLayout::Piece p = styles_[style].look;
            p.text = text;
            p.x = line.width;
            p.width = w;
            line.pieces.push_back(std::move(p));
        }
        line.width = line.pieces.back().x + line.pieces.back().width;
    }
    // How wide the line would be with the held spaces and fragments
    // [from, to) on it, measured as they would be drawn.
    double widthWith(const std::vector<Fragment>& fragments, size_t from, size_t to) {
        // back() needs a line to exist. The fragments are then really appended, so joins are
        // measured with kerning, and the saved line is put back afterwards. The held spaces stay
        // held for flushSpaces.
        if (lines.empty())
            lines.emplace_back();
        TextLayout::Line saved = lines.back();
        for (auto& f : pendingSpaces_)
            append(f);
        for (size_t k = from; k < to; ++k)
            append(fragments[k]);
        double w = lines.back().width;
        lines.back() = std::move(saved);
        return w;
    }
    // Spaces are placed only once a word follows them on the same line.
    void holdSpace(const Fragment& f) { pendingSpaces_.push_back(f); }
    // Called just before a word is placed. Spaces that open a hard line are thus kept as
    // indentation, while those at the very end of the text are never placed.
    void flushSpaces() {
        for (auto& f : pendingSpaces_)
            append(f);
        pendingSpaces_.clear();
    }
    void dropSpaces() { pendingSpaces_.clear(); }

    void finishLine() {
        if (!lines.empty())
            measureLine(lines.back());
    }
    void measureLine(TextLayout::Line& line) const {
        line.ascent = 0;
        line.height = 0;
        for (auto& p : line.pieces) {
            auto face = p.font.face();
            if (!face)
                continue;
            // The tallest values among the pieces count, so mixed sizes share one baseline and the
            // largest face sets the line's height.
            line.ascent = std::max(line.ascent, face->ascent());
            line.height = std::max(line.height, face->lineHeight());
        }
        // A line with no measurable piece takes the default font's height, so blank lines keep
        // their room.
        if (line.height == 0) {
            auto face =
                options_.font.withSize(options_.font.pointSize() * options_.fontScale).face();
            if (face) {
                line.ascent = face->ascent();
                line.height = face->lineHeight();
            }
        }
    }

  private:
    static bool sameLook(const TextLayout::Piece& a, const TextLayout::Piece& b) {
        return a.color == b.color && a.strokeColor == b.strokeColor &&
               a.strokeWidth == b.strokeWidth && a.underline == b.underline &&
               a.underlineColor == b.underlineColor;
    }
    const std::vector<Style>& styles_;
    const TextLayoutOptions& options_;
    std::vector<Fragment> pendingSpaces_;
};

// Removes characters from the end of a line until it and the ellipsis fit.
void truncateTail(TextLayout::Line& line, double width, const std::vector<Style>& styles,
                  const std::function<size_t(const TextLayout::Piece&)>& styleOf) {
    if (line.pieces.empty())
        return;
    // Remembered before pieces are removed, since all of them may go.
    const size_t ellipsisStyle = styleOf(line.pieces.back());
    const double ellipsis = measure(styles[ellipsisStyle], kEllipsis);
    while (!line.pieces.empty()) {
        auto& last = line.pieces.back();
        // Without a width limit nothing is removed and the ellipsis is simply added.
        if (width <= 0 || last.x + last.width + ellipsis <= width)
            break;
        auto b = boundaries(last.text);
        // Two boundaries or fewer mean one character at most, so the whole piece goes rather than
        // staying behind empty.
        if (b.size() <= 2) {
            line.pieces.pop_back();
            continue;
        }
        // The second to last boundary is where the last character starts: with {0, 1, 3} the text
        // shrinks to 1 byte. The width is measured afresh, as kerning rules out subtracting.
        last.text.resize(b[b.size() - 2]);
        last.width = measure(styles[styleOf(last)], last.text);
    }
    // No trailing space before the ellipsis.
    while (!line.pieces.empty()) {
        auto& last = line.pieces.back();
        while (!last.text.empty() && last.text.back() == ' ')
            last.text.pop_back();
        if (!last.text.empty())
            break;
        line.pieces.pop_back();
    }
    // Nothing was left, so the line becomes the ellipsis alone, even if that is wider than the
    // limit.
    if (line.pieces.empty()) {
        TextLayout::Piece p = styles[ellipsisStyle].look;
        p.text = kEllipsis;
        p.width = ellipsis;
        line.pieces.push_back(p);
    } else {
        auto& last = line.pieces.back();
        last.text += kEllipsis;
        last.width = measure(styles[styleOf(last)], last.text);
    }
    line.width = line.pieces.back().x + line.pieces.back().width;
}

// One character of a line with the style it is drawn in.
struct Glyph {
    // One code point, so a combining mark is a glyph separate from its base letter.
    std::string text;
    size_t style = 0;
};

std::vector<Glyph> glyphsOf(const TextLayout::Line& line,
                            const std::function<size_t(const TextLayout::Piece&)>& styleOf) {
    std::vector<Glyph> out;
    for (const auto& piece : line.pieces) {
        size_t style = styleOf(piece);
        auto b = boundaries(piece.text);
        for (size_t k = 0; k + 1 < b.size(); ++k)
            out.push_back({piece.text.substr(b[k], b[k + 1] - b[k]), style});
    }
    return out;
}

// The line's pieces made anew from `glyphs`: a run of one style is one
// piece, measured whole.
void setGlyphs(TextLayout::Line& line, const std::vector<Glyph>& glyphs,
               const std::vector<Style>& styles) {
    line.pieces.clear();
    // Runs parallel to line.pieces, one style index per piece, for the measuring pass below. That
    // pass comes after the runs are complete, so each is measured only once.
    std::vector<size_t> pieceStyles;
    for (const auto& g : glyphs) {
        if (!pieceStyles.empty() && pieceStyles.back() == g.style) {
            line.pieces.back().text += g.text;
            continue;
        }
        TextLayout::Piece p = styles[g.style].look;
        p.text = g.text;
        line.pieces.push_back(std::move(p));
        pieceStyles.push_back(g.style);
    }
    double x = 0;
    for (size_t i = 0; i < line.pieces.size(); ++i) {
        line.pieces[i].x = x;
        line.pieces[i].width = measure(styles[pieceStyles[i]], line.pieces[i].text);
        x += line.pieces[i].width;
    }
    line.width = x;
}

// Takes characters out of the start (head) or the middle of a line until it
// fits with an ellipsis in their place, which carries the style of the
// first character taken. Spaces next to the ellipsis go too.
void truncateHeadOrMiddle(TextLayout::Line& line, double width, bool middle,
                          const std::vector<Style>& styles,
                          const std::function<size_t(const TextLayout::Piece&)>& styleOf) {
    const std::vector<Glyph> glyphs = glyphsOf(line, styleOf);
    const size_t n = glyphs.size();
    if (n == 0)
        return;
    auto isSpace = [](const Glyph& g) { return g.text == " " || g.text == "\t"; };
    // The line with `removed` characters taken out.
    auto candidate = [&](size_t removed) {
        // The middle mode keeps both ends, with an odd character going to the head: of 10
        // characters with 3 removed, 0 to 3 and 7 to 9 stay. The head mode keeps only the last 7.
        size_t kept = n - removed;
        size_t head = middle ? (kept + 1) / 2 : 0;
        size_t tail = kept - head;
        size_t headEnd = head, tailStart = n - tail;
        // Spaces are skipped on both sides of the gap, so more than `removed` characters may go.
        while (headEnd > 0 && isSpace(glyphs[headEnd - 1]))
            --headEnd;
        while (tailStart < n && isSpace(glyphs[tailStart]))
            ++tailStart;
        std::vector<Glyph> out(glyphs.begin(), glyphs.begin() + static_cast<long>(headEnd));
        out.push_back({kEllipsis, glyphs[std::min(head, n - 1)].style});
        out.insert(out.end(), glyphs.begin() + static_cast<long>(tailStart), glyphs.end());
        return out;
    };
    auto fits = [&](size_t removed) {
        TextLayout::Line trial = line;
        setGlyphs(trial, candidate(removed), styles);
        // The small allowance keeps rounding in the sums from rejecting a line that fits exactly.
        return trial.width <= width + 1e-9;
    };
    // Fewer characters never make the line wider: the fewest to take out
    // are found by halving.
    size_t lo = 1, hi = n;
    // At least one character goes, as the line is known to be too wide. hi starts at n, the
    // ellipsis alone, which is accepted untested as the last resort. With n = 8 the first try
    // removes 4; if that fits, fewer are tried, otherwise more.
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (fits(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    setGlyphs(line, candidate(lo), styles);
}

}  // namespace

TextLayout::TextLayout(const AttributedText& text, const TextLayoutOptions& options) {
    ParagraphStyle paragraph;
    paragraph.alignment = options.alignment;
    // A paragraph style in the text replaces the options' alignment as well as setting the line
    // spacing.
    if (auto p = text.paragraphStyle())
        paragraph = *p;
    alignment_ = paragraph.alignment;
    lineSpacing_ = paragraph.lineSpacing;

    // One style per attribute run.
    std::vector<Style> styles;
    std::vector<Fragment> fragments;
    auto runs = text.runs();
    // Empty text still needs one style, because styleOf falls back to index 0.
    if (runs.empty())
        runs.push_back({0, 0, {}});
    for (const auto& run : runs) {
        Style s;
        Font font = run.attributes.font.value_or(options.font);
        // The scale applies to fonts set in the text too, so fittingFontScale shrinks all runs in
        // proportion.
        s.look.font = font.withSize(font.pointSize() * options.fontScale);
        s.look.color = run.attributes.foregroundColor.value_or(options.color);
        s.look.strokeColor = run.attributes.strokeColor;
        s.look.strokeWidth = run.attributes.strokeWidth.value_or(0);
        s.look.underline = run.attributes.underlineStyle.value_or(UnderlineStyle::None);
        s.look.underlineColor = run.attributes.underlineColor;
        s.face = s.look.font.face();
        styles.push_back(s);
        const std::string piece = text.string().substr(run.start, run.length);
        size_t i = 0;
        while (i < piece.size()) {
            if (piece[i] == '\n') {
                fragments.push_back({"\n", styles.size() - 1, false});
                ++i;
                continue;
            }
            // Takes the longest stretch of all spaces or no spaces: "ab  c" becomes "ab", "  " and
            // "c".
            bool space = piece[i] == ' ' || piece[i] == '\t';
            size_t j = i;
            while (j < piece.size() && piece[j] != '\n' &&
                   (piece[j] == ' ' || piece[j] == '\t') == space)
                ++j;
            fragments.push_back({piece.substr(i, j - i), styles.size() - 1, space});
            i = j;
        }
    }
    // Pieces keep their look but not their index in styles, so it is found again by comparison.
    // The truncation helpers need it to measure; the first match wins.
    auto styleOf = [&styles](const Piece& p) -> size_t {
        for (size_t i = 0; i < styles.size(); ++i)
            if (styles[i].look.font == p.font && styles[i].look.color == p.color &&
                styles[i].look.strokeColor == p.strokeColor &&
                styles[i].look.strokeWidth == p.strokeWidth &&
                styles[i].look.underline == p.underline)
                return i;
        return 0;
    };

    const double width = options.width;
    // A single line never wraps; if it is too wide, the truncation further down deals with it. A
    // width of zero or less means no limit.
    const bool wraps = width > 0 && options.numberOfLines != 1;
    Builder b(styles, options);
    // Opens the first line, so that even empty text yields one line with a height.
    b.newLine();
    for (size_t i = 0; i < fragments.size();) {
        const Fragment& f = fragments[i];
        if (f.text == "\n") {
            b.newLine();
            ++i;
            continue;
        }
        if (f.space) {
            b.holdSpace(f);
            ++i;
            continue;
        }
        // A word: consecutive non-space fragments, across runs.
        size_t end = i;
        double wordWidth = 0;
        while (end < fragments.size() && !fragments[end].space && fragments[end].text != "\n") {
            wordWidth += measure(styles[fragments[end].style], fragments[end].text);
            ++end;
        }
        const bool charWrap = options.lineBreakMode == LineBreakMode::CharWrap;
        // The word must fit whole beside what is there, held spaces included. At width 100 with 60
        // used, a space of 4 and a word of 40 make 104, so the word moves down and newLine drops
        // the space. An empty line is never left, since a new one has no more room.
        if (wraps && !b.lineEmpty() && b.widthWith(fragments, i, end) > width + 1e-9) {
            if (!charWrap) {
                b.newLine();
            }
        }
        b.flushSpaces();
        for (size_t k = i; k < end; ++k) {
            const Fragment& w = fragments[k];
            // Measured piece by piece a word may come out a hair narrower
            // than on its line; one that fits a line is never split.
            if (!wraps || wordWidth <= width + 1e-9 ||
                b.lineWidth() + measure(styles[w.style], w.text) <= width + 1e-9) {
                b.append(w);
                continue;
            }
            // Too long for a line of its own: break between characters.
            auto cuts = boundaries(w.text);
            size_t from = 0;
            // `from` marks the start of the text not yet placed. When the stretch up to this cut
            // is too wide, all but its last character is placed and a new line begins. With
            // characters 10 wide and a width of 25, "abcde" becomes "ab", "cd" and "e", the last
            // placed after the loop. At least one character precedes each break, so even a tiny
            // width comes to an end.
            for (size_t c = 1; c < cuts.size(); ++c) {
                std::string part = w.text.substr(from, cuts[c] - from);
                if (b.lineWidth() + measure(styles[w.style], part) > width + 1e-9 &&
                    !(b.lineEmpty() && c == from + 1) && cuts[c - 1] > from) {
                    b.append(w.text.substr(from, cuts[c - 1] - from), w.style);
                    b.newLine();
                    from = cuts[c - 1];
                }
            }
            b.append(w.text.substr(from), w.style);
        }
        i = end;
    }
    // newLine measures only the lines before it, so the last one is measured here.
    b.finishLine();
    lines_ = std::move(b.lines);

    // Zero lines allowed means no limit.
    if (options.numberOfLines > 0 && static_cast<int>(lines_.size()) > options.numberOfLines) {
        lines_.resize(options.numberOfLines);
        truncated_ = true;
        // Text was lost after this line, so the ellipsis goes at its end, whichever end the mode
        // names. With no width limit, 1000 is added so that nothing is removed to make room.
        if (options.lineBreakMode != LineBreakMode::Clip &&
            options.lineBreakMode != LineBreakMode::CharWrap &&
            options.lineBreakMode != LineBreakMode::WordWrap)
            truncateTail(lines_.back(), width > 0 ? width : lines_.back().width + 1000, styles,
                         styleOf);
    }
    if (width > 0) {
        for (auto& line : lines_) {
            if (line.width <= width + 1e-9)
                continue;
            // Set for every overwide line, even in modes that leave its text alone;
            // fittingFontScale relies on this to notice an overflow.
            truncated_ = true;
            if (options.lineBreakMode == LineBreakMode::TruncateTail)
                truncateTail(line, width, styles, styleOf);
            else if (options.lineBreakMode == LineBreakMode::TruncateHead ||
                     options.lineBreakMode == LineBreakMode::TruncateMiddle)
                truncateHeadOrMiddle(line, width,
                                     options.lineBreakMode == LineBreakMode::TruncateMiddle, styles,
                                     styleOf);
        }
    }

    double y = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0)
            y += lineSpacing_;
        lines_[i].y = y;
        y += lines_[i].height;
        // The reported width is capped at the limit, though a line left uncut may be wider.
        size_.width = std::max(size_.width, std::min(lines_[i].width, width > 0 ? width : 1e9));
    }
    size_.height = y;
}

// Returns the text as laid out: wraps appear as newlines, ellipses are included, and spaces
// dropped at line ends are absent.
std::string TextLayout::text() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0)
            out += '\n';
        for (auto& p : lines_[i].pieces)
            out += p.text;
    }
    return out;
}

// Lines start at the top of `rect`, which neither clips nor centres them vertically. When `only`
// is set it replaces the fill, stroke and underline colours alike.
void TextLayout::draw(GraphicsContext& context, const Rect& rect, std::optional<Color> only) const {
    auto& rasterizer = render::TextRasterizer::shared();
    const double scale = context.scale();
    for (const Line& line : lines_) {
        double x = rect.x();
        if (alignment_ == TextAlignment::Center)
            x += (rect.width() - line.width) / 2;
        else if (alignment_ == TextAlignment::Right)
            x += rect.width() - line.width;
        const double baseline = rect.y() + line.y + line.ascent;
        for (const Piece& p : line.pieces) {
            auto face = p.font.face();
            if (!face || p.text.empty())
                continue;
            const double px = x + p.x;
            // Each piece hangs from the shared baseline: in a line with ascent 20, a face with
            // ascent 12 starts 8 below the line's top.
            const double top = baseline - face->ascent();
            const bool outlined = p.strokeColor && p.strokeWidth != 0;
            // A positive stroke width draws the outline alone, a negative one fills the glyphs as
            // well, and zero or no stroke colour means fill only.
            if (!outlined || p.strokeWidth < 0) {
                auto bitmap = rasterizer.rasterize(*face, p.text, scale);
                if (bitmap && bitmap->width > 0)
                    context.drawBitmap(bitmap,
                                       Rect(px, top, bitmap->width / scale, bitmap->height / scale),
                                       only.value_or(p.color));
            }
            if (outlined) {
                // A stroke centred on the glyph edge: half of it lies outside.
                double outline = std::fabs(p.strokeWidth) / 100 * p.font.pointSize() / 2;
                // The stroke width is a percentage of the point size: 5 at 20 points is 1 wide, so
                // 0.5 lies outside. The floor of half a pixel keeps a thin stroke visible.
                outline = std::max(outline, 0.5 / scale);
                auto ring = rasterizer.rasterize(*face, p.text, scale, outline);
                if (ring && ring->width > 0)
                    context.drawBitmap(ring,
                                       Rect(px - outline, top - outline, ring->width / scale,
                                            ring->height / scale),
                                       only.value_or(*p.strokeColor));
            }
            if (p.underline != UnderlineStyle::None) {
                // A sixteenth of the point size, so 1 at 16 points, but at least one pixel.
                double thickness = std::max(1.0 / scale, p.font.pointSize() / 16);
                if (p.underline == UnderlineStyle::Thick)
                    thickness *= 2;
                const double y = baseline + std::max(thickness, face->descent() * 0.35);
                context.setFillColor(only.value_or(p.underlineColor.value_or(p.color)));
                context.fillRect(Rect(px, y, p.width, thickness));
                if (p.underline == UnderlineStyle::Double)
                    context.fillRect(Rect(px, y + thickness * 2, p.width, thickness));
            }
        }
    }
}

namespace {
// The text's coverage in `ink`, at (x0, y0) in a picture of width x height
// pixels, blurred by `sigma` pixels; kept for the next shadow of the same.
render::BitmapRef shadowOf(const DisplayList& ink, double scale, double sigma, double x0, double y0,
                           int width, int height);
}  // namespace

void TextLayout::drawShadow(GraphicsContext& context, const Rect& rect, const Color& color,
                            double blurRadius) const {
    const double scale = context.scale();
    const double sigma = std::isfinite(blurRadius) ? std::max(blurRadius, 0.0) / 2 * scale : 0;
    if (sigma < 0.25) {
        draw(context, rect, color);
        return;
    }
    // The text's coverage, drawn into pixels of its own with room for the blur.
    DisplayList ink;
    GraphicsContext inkContext(ink, context.bounds(), scale);
    draw(inkContext, rect, Color::white());
    std::optional<Rect> box;
    for (const auto& command : ink.commands()) {
        const Rect* r = nullptr;
        if (auto* b = std::get_if<DisplayList::DrawBitmap>(&command))
            r = &b->rect;
        else if (auto* f = std::get_if<DisplayList::FillRect>(&command))
            r = &f->rect;
        if (r)
            box = box ? box->united(*r) : *r;
    }
    if (!box)
        return;
    const double pad = std::ceil(3 * sigma);
    const double x0 = std::floor(box->minX() * scale) - pad,
                 y0 = std::floor(box->minY() * scale) - pad;
    const double w = std::ceil(box->maxX() * scale) + pad - x0;
    const double h = std::ceil(box->maxY() * scale) + pad - y0;
    // Past this a shadow is a mistake, not text.
    constexpr double kMaximumPixels = 4096;
    if (!(w > 0 && h > 0 && w <= kMaximumPixels && h <= kMaximumPixels))
        return;
    const int width = int(w), height = int(h);
    auto shadow = shadowOf(ink, scale, sigma, x0, y0, width, height);
    if (shadow)
        context.drawBitmap(shadow, Rect(x0 / scale, y0 / scale, width / scale, height / scale),
                           color);
}

namespace {

render::BitmapRef shadowOf(const DisplayList& ink, double scale, double sigma, double x0, double y0,
                           int width, int height) {
    // The same ink (the same rasterised lines, which the text rasteriser
    // keeps, in the same places) blurred the same way is the same shadow:
    // made once and kept for the next label that shows it, as a level's
    // numbers come again in the next level. The least recently used go
    // past the budget.
    struct Kept {
        std::vector<double> key;
        render::BitmapRef shadow;
    };
    static std::list<Kept> kept;
    static size_t keptBytes = 0;
    constexpr size_t kBudget = 16u << 20;
    std::vector<double> key{scale, sigma, x0, y0, double(width), double(height)};
    for (const auto& command : ink.commands()) {
        const auto* b = std::get_if<DisplayList::DrawBitmap>(&command);
        const auto* f = std::get_if<DisplayList::FillRect>(&command);
        const Rect& r = b ? b->rect : f ? f->rect : Rect();
        const Color& c = b ? b->tint : f ? f->color : Color();
        if (!b && !f) {
            key.clear();  // drawn from no bitmap: nothing to know it by
            break;
        }
        key.insert(key.end(), {b && b->bitmap ? double(b->bitmap->id) : -1.0, r.x(), r.y(),
                               r.width(), r.height(), c.red(), c.green(), c.blue(), c.alpha()});
    }
    if (!key.empty()) {
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (it->key == key) {
                kept.splice(kept.begin(), kept, it);
                return it->shadow;
            }
        }
    }
    render::DrawList list;
    list.setScale(scale);
    list.pushTransform(AffineTransform::makeTranslation(-x0 / scale, -y0 / scale));
    ink.replay(list);
    auto renderer = render::Renderer::makeSoftware(width, height);
    renderer->clear(Color::clear());
    renderer->draw(list);
    auto shadow = renderer->readPixels();
    render::blurAlphaToWhite(*shadow, sigma);
    if (!key.empty()) {
        kept.push_front({std::move(key), shadow});
        keptBytes += shadow->rgba.size();
        while (keptBytes > kBudget && kept.size() > 1) {
            keptBytes -= kept.back().shadow->rgba.size();
            kept.pop_back();
        }
    }
    return shadow;
}

}  // namespace

double fittingFontScale(const AttributedText& text, TextLayoutOptions options, double width,
                        double minimumScale) {
    minimumScale = std::clamp(minimumScale, 0.01, 1.0);
    auto fits = [&](double s) {
        options.fontScale = s;
        options.width = width;
        TextLayout layout(text, options);
        return !layout.isTruncated();
    };
    if (width <= 0 || fits(1))
        return 1;
    if (!fits(minimumScale))
        return minimumScale;
    // Halving the scales between, twelve times; `answer` says whether a
    // scale fits.
    auto search = [&](auto answer) {
        double lo = minimumScale, hi = 1;
        for (int i = 0; i < 12; ++i) {
            double mid = (lo + hi) / 2;
            (answer(mid) ? lo : hi) = mid;
        }
        return std::pair{lo, hi};
    };
    // Each scale tried lays the text out at a new size, opening a face for
    // it. A single line's width grows about in proportion to its font's
    // size, so its width at full size says which scales fit but those near
    // where it meets `width`, and only those are laid out. The search ends
    // where the one trying every scale does as long as the scale it keeps
    // fits and the next one up does not, which is checked; else it is
    // done again trying every scale.
    if (options.numberOfLines == 1) {
        TextLayoutOptions unbroken = options;
        unbroken.fontScale = 1;
        unbroken.width = 0;
        const double natural = TextLayout(text, unbroken).size().width;
        const double near = 0.02 * width + 1;
        if (natural > 0 && std::isfinite(natural)) {
            const auto [lo, hi] = search([&](double s) {
                const double predicted = s * natural;
                return std::abs(predicted - width) <= near ? fits(s) : predicted < width;
            });
            if ((lo == minimumScale || fits(lo)) && !fits(hi))
                return lo;
        }
    }
    return search(fits).first;
}

}  // namespace tk
