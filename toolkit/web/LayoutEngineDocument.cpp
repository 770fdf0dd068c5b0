// The toolkit's own web page engine, litehtml's document container.
//   helpers         fonts by family, colours, rounded paths, SVG sizes
//   the document    parse, layout, draw, taps, fragments
//   fetching        style sheets and images through URLSession
//   the container   what litehtml asks of us: fonts and text, list markers,
//                   images, backgrounds, borders, clips, media features
#include "toolkit/web/LayoutEngineDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/URLSession.h"
#include "toolkit/render/ImageDecoder.h"
#include "toolkit/render/Path.h"
#include "toolkit/render/Text.h"
#include "toolkit/ui/Font.h"
#include "toolkit/web/HTMLLimits.h"
#include "toolkit/web/WebDefaultStyleSheet.h"

namespace tk {

namespace {

// A page may ask for this many style sheets and images; the rest are not fetched.
constexpr size_t kMaximumStyleSheets = 16;
// load_image counts entries, not finished pictures, so a failed image still uses up a place. Past
// the limit an address gets no entry, get_image_size leaves it at 0 by 0, and draw_background
// paints no picture for it.
constexpr size_t kMaximumImages = 64;
// Measured over all the sheets received for the page together, not for each one.
constexpr size_t kMaximumStyleBytes = 256 * 1024;
// Raster images larger than this many pixels are not decoded (a small file can claim
// an enormous picture).
constexpr int64_t kMaximumImagePixels = 4096 * 4096;
constexpr double kResourceTimeout = 30;
// Text is rasterised in pieces of at most this many letters and about this many
// pixels wide.
constexpr size_t kPieceLetters = 24;
constexpr double kPiecePixels = 2048;

// Built on the first call and never deleted, so it outlasts every document that points to it,
// static ones included. The default style sheet is therefore parsed once for all pages.
litehtml::context& sharedContext() {
    static litehtml::context* context = [] {
        auto* c = new litehtml::context;
        c->load_master_stylesheet(kWebDefaultStyleSheet);
        return c;
    }();
    return *context;
}

Color colorOf(const litehtml::web_color& c) {
    return Color(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

Rect rectOf(const litehtml::position& p) {
    return Rect(p.x, p.y, p.width, p.height);
}

// Strips quotes as well as blanks, so a quoted family name or a quoted import address comes out
// bare. Text made only of these characters gives "".
std::string trim(const std::string& s) {
    size_t first = s.find_first_not_of(" \t\r\n\"'");
    size_t last = s.find_last_not_of(" \t\r\n\"'");
    return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The overload with an error code reports failure instead of throwing, so a missing or unreadable
// path simply gives false.
bool fileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The font file for a family list ("Poppins, Helvetica, sans-serif"): the app's own
// fonts by name (with the weight's usual suffix), then the system's generic faces;
// "" is the default face.
std::string fontPathFor(const std::string& families, int weight, bool italic) {
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/";
    // The same threshold as in create_font, which hands boldness to the rasteriser separately
    // because the default face "" has no file name to carry it.
    bool bold = weight >= 600;
    size_t start = 0;
    // The comparison includes the end so that an empty list still makes one pass, finds no family
    // and falls through to the default face. After the last family start is size + 1, which ends
    // the loop.
    while (start <= families.size()) {
        size_t end = families.find(',', start);
        if (end == std::string::npos)
            end = families.size();
        std::string family = trim(families.substr(start, end - start));
        start = end + 1;
        if (family.empty())
            continue;
        // Only the generic names are matched without regard to case; the app's own fonts are
        // looked up with the page's spelling.
        std::string generic = lower(family);
        if (generic == "monospace" || generic == "courier" || generic == "courier new") {
            std::string path =
                std::string(dejavu) + (bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf");
            // A generic family ends the search even when its file is missing: the answer is then
            // the default face, and later families are not tried.
            return fileExists(path) ? path : "";
        }
        if (generic == "serif" || generic == "times" || generic == "times new roman" ||
            generic == "georgia") {
            std::string path =
                std::string(dejavu) +
                (bold ? (italic ? "DejaVuSerif-BoldItalic.ttf" : "DejaVuSerif-Bold.ttf")
                      : (italic ? "DejaVuSerif-Italic.ttf" : "DejaVuSerif.ttf"));
            return fileExists(path) ? path : "";
        }
        if (generic == "sans-serif" || generic == "system-ui" || generic == "-apple-system" ||
            generic == "helvetica" || generic == "arial" || generic == "helvetica neue") {
            // Upright sans-serif is the default face at any weight; only the slanted forms need a
            // file of their own.
            if (!italic)
                return "";
            std::string path = std::string(dejavu) +
                               (bold ? "DejaVuSans-BoldOblique.ttf" : "DejaVuSans-Oblique.ttf");
            return fileExists(path) ? path : "";
        }
        // The app's fonts: "Rubik-Bold", or "Rubik" at a weight.
        const char* suffixes[] = {"",
                                  weight >= 700   ? "-Bold"
                                  : weight >= 500 ? "-Medium"
                                                  : "-Regular",
                                  bold ? "-Bold" : "-Regular"};
        // The plain name comes first, then the weight's suffix, then the plain bold or regular
        // one. At weight 600 "Rubik" is tried as "Rubik", "Rubik-Medium" and "Rubik-Bold". Italic
        // plays no part here.
        for (const char* suffix : suffixes) {
            // The family comes from the page and is meant to be a font's name, so one that looks
            // like a path is not looked up. The break leaves only the suffix loop, and the next
            // family still gets its turn.
            if (family.find('/') != std::string::npos || family.find("..") != std::string::npos)
                break;
            // Only the path is wanted, so the size given here has no effect on the result.
            std::string path = Font::named(family + suffix, 16).filePath();
            if (!path.empty())
                return path;
        }
    }
    return "";
}

// A rectangle outline with a radius for each corner, clockwise from the top left.
render::Path roundedRect(const Rect& r, double tl, double tr, double br, double bl) {
    // No radius may pass half the shorter side, or neighbouring corners would overlap. A box 100
    // by 20 with radii of 50 gets radii of 10, which makes round ends.
    double limit = std::min(r.width(), r.height()) / 2;
    tl = std::min(tl, limit), tr = std::min(tr, limit), br = std::min(br, limit),
    bl = std::min(bl, limit);
    const double k = 0.5523;  // the control distance of a quarter circle
    render::Path path;
    path.moveTo({r.minX() + tl, r.minY()});
    path.lineTo({r.maxX() - tr, r.minY()});
    // Each corner is one cubic curve whose control points lie k of the radius along from its ends.
    // With a radius of 10 the first one here is 10 - 5.523 = 4.477 to the left of the corner.
    path.curveTo({r.maxX() - tr + tr * k, r.minY()}, {r.maxX(), r.minY() + tr - tr * k},
                 {r.maxX(), r.minY() + tr});
    path.lineTo({r.maxX(), r.maxY() - br});
    path.curveTo({r.maxX(), r.maxY() - br + br * k}, {r.maxX() - br + br * k, r.maxY()},
                 {r.maxX() - br, r.maxY()});
    path.lineTo({r.minX() + bl, r.maxY()});
    path.curveTo({r.minX() + bl - bl * k, r.maxY()}, {r.minX(), r.maxY() - bl + bl * k},
                 {r.minX(), r.maxY() - bl});
    path.lineTo({r.minX(), r.minY() + tl});
    path.curveTo({r.minX(), r.minY() + tl - tl * k}, {r.minX() + tl - tl * k, r.minY()},
                 {r.minX() + tl, r.minY()});
    path.close();
    return path;
}

// Draws the part of a bitmap inside `limit` (a box with overflow: hidden shows only what
// lies within it, and only the region being drawn is drawn); the bytes drawn.
size_t drawBitmapWithin(GraphicsContext& gc, const render::BitmapRef& bitmap, const Rect& rect,
                        const Color& tint, const Rect& limit) {
    if (!bitmap || rect.isEmpty())
        return 0;
    Rect visible = rect.intersection(limit);
    if (visible.isEmpty())
        return 0;
    // When nothing is cut off the bitmap is drawn as it is, which saves making a copy.
    if (visible == rect) {
        gc.drawBitmap(bitmap, rect, tint);
        return bitmap->rgba.size();
    }
    // Bitmap pixels per unit of rect. Edges round outwards to whole pixels: a bitmap 100 wide in a
    // rect 50 wide from x = 10 has sx = 2, so a visible span from 20.25 to 30.25 takes columns 20
    // up to 41, drawn from 20 to 30.5. The part may thus overhang the limit by less than one
    // bitmap pixel.
    double sx = bitmap->width / rect.width(), sy = bitmap->height / rect.height();
    int x0 = std::clamp(int(std::floor((visible.minX() - rect.minX()) * sx)), 0, bitmap->width);
    // x0 is the lower bound, so the part's width cannot be negative; an empty one is caught below,
    // before a bitmap is made.
    int x1 = std::clamp(int(std::ceil((visible.maxX() - rect.minX()) * sx)), x0, bitmap->width);
    int y0 = std::clamp(int(std::floor((visible.minY() - rect.minY()) * sy)), 0, bitmap->height);
    int y1 = std::clamp(int(std::ceil((visible.maxY() - rect.minY()) * sy)), y0, bitmap->height);
    if (x1 == x0 || y1 == y0)
        return 0;
    auto part = render::Bitmap::make(x1 - x0, y1 - y0);
    // Rows are copied one at a time because the part is narrower than its source; each pixel takes
    // 4 bytes.
    for (int y = y0; y < y1; ++y)
        std::memcpy(part->rgba.data() + size_t(y - y0) * part->width * 4,
                    bitmap->rgba.data() + (size_t(y) * bitmap->width + x0) * 4,
                    size_t(part->width) * 4);
    gc.drawBitmap(
        part,
        Rect(rect.minX() + x0 / sx, rect.minY() + y0 / sy, part->width / sx, part->height / sy),
        tint);
    // Only the copied part counts, so a huge picture seen through a small box uses little of the
    // drawing budget.
    return part->rgba.size();
}

void fillRectWithin(GraphicsContext& gc, const Rect& rect, const Rect& limit) {
    Rect visible = rect.intersection(limit);
    if (!visible.isEmpty())
        gc.fillRect(visible);
}

// The length of the UTF-8 sequence starting with `lead`; a stray byte counts as one.
size_t sequenceLength(unsigned char lead) {
    // Continuation bytes, 0x80 to 0xBF, also give 1, so a scan over malformed text still moves
    // forward.
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
// four. E2 82 AC gives 2, then 0x82, then 0x20AC. A sequence running past the end yields its lead
// byte alone, and continuation bytes are not checked.
uint32_t codePointAt(const char* text, size_t at, size_t length, size_t bytes) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (bytes == 1 || at + bytes > length)
        return byte(0);
    uint32_t cp = byte(0) & (0x7F >> bytes);
    for (size_t i = 1; i < bytes; ++i)
        cp = (cp << 6) | (byte(i) & 0x3F);
    return cp;
}

// Code points that belong to the character before them: combining marks, joiners,
// variation selectors, skin tones and emoji tags.
bool extendsCluster(uint32_t cp) {
    return (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
           (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
           (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xFE20 && cp <= 0xFE2F) || cp == 0x200D ||
           (cp >= 0x1F3FB && cp <= 0x1F3FF) || (cp >= 0xE0020 && cp <= 0xE007F) ||
           (cp >= 0xE0100 && cp <= 0xE01EF);
}

// Where the piece of text starting at `start` ends: after `maxLetters` characters, never
// inside a character's cluster (an emoji sequence, a letter and its marks, a flag's
// pair of letters) unless the cluster itself runs past four pieces' worth.
size_t pieceEnd(const char* text, size_t start, size_t length, size_t maxLetters) {
    // Offsets are in bytes. With maxLetters of at least 1 the first code point is always taken, so
    // the result lies past start whenever text remains; the loops in text_width and draw_text need
    // this to finish.
    size_t at = start, letters = 0, codePoints = 0, regional = 0;
    uint32_t previous = 0;
    while (at < length) {
        size_t bytes = std::min(sequenceLength(static_cast<unsigned char>(text[at])), length - at);
        uint32_t cp = codePointAt(text, at, length, bytes);
        bool isRegional = cp >= 0x1F1E6 && cp <= 0x1F1FF;
        // The second of two flag letters joins the first because regional is then 1; a third finds
        // 2 and begins a new flag. Whatever follows a zero-width joiner, 0x200D, stays with it.
        bool joined = extendsCluster(cp) || previous == 0x200D || (isRegional && regional % 2 == 1);
        if (!joined)
            ++letters;
        // Tested before the offset moves on, so the piece ends just before the character that
        // would be too many. With a limit of 1, "e", a combining accent and "x" end after the
        // accent. At 24 letters the second test stops a piece at 96 code points.
        if (letters > maxLetters || codePoints >= 4 * maxLetters)
            break;
        // Any other character ends a run of flag letters, so pairing starts afresh after it.
        regional = isRegional ? regional + 1 : 0;
        previous = cp;
        ++codePoints;
        at += bytes;
    }
    return at;
}

bool sameColor(const litehtml::web_color& a, const litehtml::web_color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Only the horizontal radii are looked at, as in the calls to roundedRect, which takes a single
// radius for each corner.
bool hasRadius(const litehtml::border_radiuses& r) {
    return r.top_left_x > 0 || r.top_right_x > 0 || r.bottom_right_x > 0 || r.bottom_left_x > 0;
}

// Reads the pixel size a PNG, GIF or JPEG file declares, without decoding it.
bool declaredSize(const std::string& data, int64_t& width, int64_t& height) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(data[i]); };
    if (data.size() >= 24 && data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        // PNG keeps its size big-endian in the header chunk. The top byte is widened to 64 bits
        // before the shift, so a large value does not turn negative.
        width = (int64_t(byte(16)) << 24) | (byte(17) << 16) | (byte(18) << 8) | byte(19);
        height = (int64_t(byte(20)) << 24) | (byte(21) << 16) | (byte(22) << 8) | byte(23);
        return true;
    }
    if (data.size() >= 10 && data.compare(0, 3, "GIF") == 0) {
        // GIF stores the low byte first: 0x40 0x01 is 320.
        width = byte(6) | (byte(7) << 8);
        height = byte(8) | (byte(9) << 8);
        return true;
    }
    if (data.size() >= 4 && byte(0) == 0xFF && byte(1) == 0xD8) {
        size_t i = 2;
        // The bound covers the furthest byte read below, i + 8, so a file cut short ends the
        // search instead of being read past its end.
        while (i + 9 < data.size()) {
            if (byte(i) != 0xFF) {
                ++i;
                continue;
            }
            uint8_t marker = byte(i + 1);
            size_t length = (size_t(byte(i + 2)) << 8) | byte(i + 3);
            // The frame headers that hold the size are C0 to CF, except C4 (Huffman tables), C8
            // (reserved) and CC (arithmetic coding settings).
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                marker != 0xCC) {
                // Height comes before width in a frame header: 02 58 03 20 means 600 high and 800
                // wide.
                height = (byte(i + 5) << 8) | byte(i + 6);
                width = (byte(i + 7) << 8) | byte(i + 8);
                return true;
            }
            // The length counts its own two bytes but not the marker's two, so a segment of length
            // 16 is passed by moving 18.
            i += 2 + length;
        }
    }
    // Any other format has no known size, and received then leaves the picture undecoded.
    return false;
}

}  // namespace

// Cuts the page down to its limits, notes the style sheets it links and leaves the parse to
// layout. The fetches asked for here are only queued until startLoads, because weak_from_this
// gives nothing while the object is still being constructed.
LayoutEngineDocument::LayoutEngineDocument(std::string html, URL base, Callbacks callbacks)
    : documentURL_(base), base_(std::move(base)), callbacks_(std::move(callbacks)) {
    LimitedPage limited = limitPage(html);
    html_ = std::move(limited.html);
    if (!limited.cut.empty())
        log("Page " + documentURL_.absoluteString() +
            " is too large to show whole: " + limited.cut);
    // The style sheets the page links come before its first parse, so that it is
    // parsed once rather than again as each arrives.
    URL sheetBase = documentURL_;
    // The page's own base address, when it has one, is itself resolved against the document's
    // address; otherwise the document's address serves.
    if (auto base = URL::resolve(documentURL_, limited.base); base && !limited.base.empty())
        sheetBase = *base;
    // Sheets are keyed by address without the fragment, so one linked twice, or with different
    // fragments, is fetched once.
    for (const std::string& href : limited.styleSheets)
        if (auto url = URL::resolve(sheetBase, href);
            url && url->isWeb() && !styleSheets_.count(url->withoutFragment()))
            fetchStyleSheet(url->withoutFragment());
    needsParse_ = true;
}

// The body runs before any member is destroyed, so fonts, clips and images still exist during
// those calls.
LayoutEngineDocument::~LayoutEngineDocument() {
    // The engine's elements call back into the container as they go.
    document_.reset();
}

void LayoutEngineDocument::parse() {
    // Cleared before the engine runs, so that a request for another parse made meanwhile is not
    // lost.
    needsParse_ = false;
    laidOutWidth_ = -1;
    // A base set by the previous parse must not carry over; set_base_url sets it again if the page
    // declares one.
    base_ = documentURL_;
    document_ = litehtml::document::createFromUTF8(html_.c_str(), this, &sharedContext());
}

// Sends what was queued before loading was allowed. It must be called once a shared pointer owns
// the document, since the replies find it through a weak pointer.
void LayoutEngineDocument::startLoads() {
    // Set before the loop, or fetch would put each address back in the queue.
    loadsStarted_ = true;
    auto queued = std::move(toFetch_);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    toFetch_.clear();
    // The queue holds addresses without their kind. A style sheet is recognised by its entry in
    // styleSheets_, which fetchStyleSheet makes before it calls fetch.
    for (const URL& url : queued)
        fetch(url,
              styleSheets_.count(url.absoluteString()) ? Resource::StyleSheet : Resource::Image);
}

// Before startLoads the page is parsed at once, without its sheets; after that a needed parse
// waits until none is pending, and the previous document, if there is one, is laid out meanwhile.
// A failed sheet counts as arrived, so it does not hold up the page.
Size LayoutEngineDocument::layout(Size viewport) {
    // Each parse costs as much as the page is long: the last style sheet's arrival
    // starts the one that counts.
    if (needsParse_ && (!loadsStarted_ || !styleSheetsPending()))
        parse();
    if (!document_)
        return {viewport.width, 0};
    bool mediaChanged = viewport.width != viewport_.width || viewport.height != viewport_.height;
    // Stored before media_changed, because the engine then reads the size back through
    // get_media_features. A parse just above ran with the former viewport, so this call also puts
    // its media rules right.
    viewport_ = viewport;
    if (mediaChanged)
        document_->media_changed();
    // The engine lays out in whole pixels and is given at least 1.
    int width = std::max(1, int(std::floor(viewport.width)));
    document_->render(width);
    laidOutWidth_ = width;
    // Content that does not fit makes the result wider than the viewport, while a narrow page
    // still fills it.
    return {std::max<double>(viewport.width, document_->width()), double(document_->height())};
}

// Sets up the state the drawing callbacks share: the clip stack, the visible region and the byte
// count. All three start afresh on each call, so the budget holds for one drawing, not for the
// page's lifetime.
void LayoutEngineDocument::draw(GraphicsContext& context, const Rect& region) {
    if (!document_ || region.isEmpty())
        return;
    clips_.clear();
    region_ = region;
    drawnBytes_ = 0;
    // Whole pixels that cover the region. The extra 1 makes up for rounding the origin down: from
    // 10.9 with width 20 the region ends at 30.9, but 10 + 20 would stop at 30.
    litehtml::position within(int(std::floor(region.minX())), int(std::floor(region.minY())),
                              int(std::ceil(region.width())) + 1,
                              int(std::ceil(region.height())) + 1);
    // The context travels through the engine as a plain integer and comes back as hdc in each
    // drawing callback, so it is good only during this call.
    document_->draw(reinterpret_cast<litehtml::uint_ptr>(&context), 0, 0, &within);
}

bool LayoutEngineDocument::drawBitmap(GraphicsContext& gc, const render::BitmapRef& bitmap,
                                      const Rect& rect, const Color& tint, const Rect& limit) {
    // The bitmap that crosses the budget is still drawn. The result tells the caller whether to go
    // on, and from then on nothing more is drawn in this pass.
    if (drawnBytes_ > kDrawingBudget)
        return false;
    drawnBytes_ += drawBitmapWithin(gc, bitmap, rect, tint, limit);
    if (drawnBytes_ > kDrawingBudget)
        logOnce("web drawing budget " + documentURL_.absoluteString(),
                "Page " + documentURL_.absoluteString() + " draws more than " +
                    std::to_string(kDrawingBudget >> 20) +
                    " MB of text and images at once; the rest is left out");
    return drawnBytes_ <= kDrawingBudget;
}

// set_clip stores each clip already cut by the ones around it, so the innermost alone is enough.
Rect LayoutEngineDocument::drawable() const {
    auto c = clip();
    return c ? region_.intersection(*c) : region_;
}

// Learns whether a link was hit by putting a recorder in place of the link callback while the
// engine handles a press and a release. The engine reports a click only on release, so both are
// needed, in this order.
bool LayoutEngineDocument::tap(Point p) {
    if (!document_)
        return false;
    bool activated = false;
    auto linkActivated = callbacks_.linkActivated;
    callbacks_.linkActivated = [&](const std::string& href) {
        activated = true;
        if (linkActivated)
            linkActivated(href);
    };
    litehtml::position::vector redraw;
    int x = int(std::lround(p.x)), y = int(std::lround(p.y));
    document_->on_lbutton_down(x, y, x, y, redraw);
    document_->on_lbutton_up(x, y, x, y, redraw);
    // The recorder refers to local variables, so it must be taken out before the function returns.
    callbacks_.linkActivated = std::move(linkActivated);
    return activated;
}

// Hidden overflow on either the root element or the body counts, since CSS applies the body's to
// the whole view when the root has none of its own.
bool LayoutEngineDocument::disablesScrolling() const {
    if (!document_ || !document_->root())
        return false;
    auto root = document_->root();
    if (root->get_overflow() == litehtml::overflow_hidden)
        return true;
    auto body = root->select_one("body");
    return body && body->get_overflow() == litehtml::overflow_hidden;
}

// Walks the tree with a stack of its own instead of recursing, and matches an id or a name
// attribute. The position comes from the last layout, so the page must have been laid out first.
std::optional<Point> LayoutEngineDocument::positionOfFragment(const std::string& fragment) const {
    if (!document_ || !document_->root() || fragment.empty())
        return std::nullopt;
    std::vector<litehtml::element::ptr> stack{document_->root()};
    while (!stack.empty()) {
        auto element = stack.back();
        stack.pop_back();
        const char* id = element->get_attr("id");
        const char* name = element->get_attr("name");
        if ((id && fragment == id) || (name && fragment == name)) {
            litehtml::position at = element->get_placement();
            return Point{double(at.x), double(at.y)};
        }
        // Pushed last to first so that they are popped in document order: of children A, B, C, A
        // is looked at first, with all below it, and the earliest match wins.
        for (size_t i = element->get_children_count(); i > 0; --i)
            stack.push_back(element->get_child(int(i - 1)));
    }
    return std::nullopt;
}

// The given base may itself be relative, so it is resolved against the page's first: "img/a.png"
// with base "css/main.css" leads to css/img/a.png beside the page. A base that cannot be resolved
// is passed over.
std::optional<URL> LayoutEngineDocument::resolve(const char* reference, const char* base) const {
    if (!reference || !*reference)
        return std::nullopt;
    URL from = base_;
    if (base && *base)
        if (auto b = URL::resolve(base_, base))
            from = *b;
    return URL::resolve(from, reference);
}

// Every request that is sent ends in received, also when it fails, unless the document has gone by
// then.
void LayoutEngineDocument::fetch(const URL& url, Resource kind) {
    if (!loadsStarted_) {
        toFetch_.push_back(url);
        return;
    }
    ++pending_;
    std::string key = url.absoluteString();
    // A request under way must not keep a closed page alive, so it holds only a weak pointer.
    std::weak_ptr<LayoutEngineDocument> weak = weak_from_this();
    auto task = URLSession::shared().dataTask(
        URLRequest(url, URLRequestCachePolicy::UseProtocolCachePolicy, kResourceTimeout),
        [weak, key, kind](const URLSessionResult& result) {
            // This shared pointer keeps the document alive through received, even if the changed
            // callback drops the last other owner.
            auto self = weak.lock();
            if (!self)
                return;
            // Failures pass on empty data instead of being dropped; otherwise a missing sheet
            // would stay pending and layout would wait for it.
            bool ok = !result.error && result.response && result.response->statusCode < 400;
            self->received(key, kind, ok ? result.data : std::string(),
                           ok ? result.response->mimeType() : std::string());
        });
    task->setOwner(weak_from_this());
    task->resume();
}

void LayoutEngineDocument::received(const std::string& key, Resource kind, const std::string& data,
                                    const std::string& mimeType) {
    --pending_;
    if (kind == Resource::StyleSheet) {
        // Every element is matched against every rule: past this, a page's rules
        // would cost more than its elements.
        styleBytes_ += data.size();
        // The total already includes this sheet and never goes down, so once it is over, every
        // later sheet is left out too. After 200 KB, one of 100 KB is dropped, and so is one of 10
        // KB after it.
        if (styleBytes_ > kMaximumStyleBytes) {
            logOnce("web style budget " + documentURL_.absoluteString(),
                    "Page " + documentURL_.absoluteString() + " has more than " +
                        std::to_string(kMaximumStyleBytes >> 10) +
                        " KB of style sheets; the rest are left out");
            // Empty text, not an absent value: absent means still on its way and would hold back
            // the next parse.
            styleSheets_[key] = std::string();
        } else {
            styleSheets_[key] = data;
            // Imports get their entries here, before the next layout, so that its parse waits for
            // them as well.
            fetchImports(data, key);
        }
        // The engine takes style sheets only while it parses.
        needsParse_ = true;
    } else {
        ImageEntry& image = images_[key];
        image.loaded = true;
        // The type sent by the server may be missing or too general, so the start of the data is
        // searched for an svg tag too.
        std::string head = lower(data.substr(0, 256));
        image.svg = mimeType == "image/svg+xml" || head.find("<svg") != std::string::npos;
        if (image.svg) {
            image.svgData = data;
            image.bitmap = render::ImageDecoder::decodeData(data, true, 0, 0);
        } else {
            int64_t width = 0, height = 0;
            // The declared size is checked before decoding starts. The limit is 16,777,216 pixels:
            // 8000 by 2000 passes, 5000 by 4000 does not.
            if (declaredSize(data, width, height) && width * height <= kMaximumImagePixels)
                image.bitmap = render::ImageDecoder::decodeData(data, false, 0, 0);
        }
        // If decoding failed the size stays as it was, and the bitmap stays null, which
        // draw_background checks for.
        if (image.bitmap)
            image.size = Size{double(image.bitmap->width), double(image.bitmap->height)};
        // The engine may now be told a different image size, so the finished layout no longer
        // holds.
        laidOutWidth_ = -1;
    }
    if (callbacks_.changed)
        callbacks_.changed();
}

// An SVG is rasterised anew for each pixel size it is drawn at, so it stays sharp: 100 by 50 at
// scale 2 is made at 200 by 100 and kept under that size. If that fails, the bitmap decoded on
// arrival stands in. Other pictures have just the one bitmap.
render::BitmapRef LayoutEngineDocument::bitmapFor(ImageEntry& image, Size drawSize, double scale) {
    if (!image.svg || image.svgData.empty())
        return image.bitmap;
    // At least 1, since a tiny size would round to nothing, and at most 4096, which bounds the
    // memory one rasterised image takes.
    int w = std::clamp(int(std::lround(drawSize.width * scale)), 1, 4096);
    int h = std::clamp(int(std::lround(drawSize.height * scale)), 1, 4096);
    auto& cached = image.rasterized[{w, h}];
    if (!cached)
        cached = render::ImageDecoder::decodeData(image.svgData, true, w, h);
    return cached ? cached : image.bitmap;
}

std::optional<Rect> LayoutEngineDocument::clip() const {
    if (clips_.empty())
        return std::nullopt;
    return clips_.back();
}

// --- the container ---

litehtml::uint_ptr LayoutEngineDocument::create_font(const char* faceName, int size, int weight,
                                                     litehtml::font_style italic,
                                                     unsigned int decoration,
                                                     litehtml::font_metrics* fm) {
    size = std::clamp(size, 1, 512);
    std::string path =
        fontPathFor(faceName ? faceName : "", weight, italic == litehtml::fontStyleItalic);
    bool bold = weight >= 600;
    // Two requests that agree on all four share a handle. Italic needs no place in the key,
    // because it acts only through the path.
    auto key = std::make_tuple(path, size, bold, decoration);
    litehtml::uint_ptr handle;
    if (auto found = fontIndex_.find(key); found != fontIndex_.end()) {
        handle = found->second;
    } else {
        FontEntry entry;
        entry.face = render::TextRasterizer::shared().font(path, size, bold);
        entry.decoration = decoration;
        // The height of a lowercase x is estimated from the ascent: an ascent of 20 gives 10.4,
        // reported as 10.
        entry.xHeight = entry.face->ascent() * 0.52;
        fonts_.push_back(std::move(entry));
        // Handles are the index plus 1, so 0 can mean no font. Entries are not removed, which
        // keeps handles valid from one parse to the next; removing or reordering them would break
        // those the engine holds.
        handle = fonts_.size();
        fontIndex_[key] = handle;
    }
    if (fm) {
        const FontEntry& entry = fonts_[handle - 1];
        fm->ascent = int(std::lround(entry.face->ascent()));
        fm->descent = int(std::lround(entry.face->descent()));
        fm->height = int(std::lround(entry.face->lineHeight()));
        fm->x_height = int(std::lround(entry.xHeight));
        // Asks the engine to draw the spaces as well, so that an underline or strike runs unbroken
        // between words.
        fm->draw_spaces = (decoration & (litehtml::font_decoration_underline |
                                         litehtml::font_decoration_linethrough)) != 0;
    }
    return handle;
}

void LayoutEngineDocument::delete_font(litehtml::uint_ptr) {
    // Faces are shared by every parse of the page and go with it.
}

int LayoutEngineDocument::text_width(const char* text, litehtml::uint_ptr font) {
    if (!text || font == 0 || font > fonts_.size())
        return 0;
    // Measured in the pieces it is drawn in: shaping a long word whole takes memory in
    // proportion to its length. The engine asks for the same word several times.
    size_t length = std::strlen(text);
    // Only words longer than 96 bytes are remembered, and only the latest one; for short ones
    // measuring again is cheap.
    if (length > kPieceLetters * 4 && lastMeasured_.font == font &&
        lastMeasured_.text.compare(0, std::string::npos, text, length) == 0)
        return lastMeasured_.width;
    auto& rasterizer = render::TextRasterizer::shared();
    const render::FontFace& face = *fonts_[font - 1].face;
    double width = 0;
    for (size_t start = 0; start < length;) {
        size_t end = pieceEnd(text, start, length, kPieceLetters);
        width += rasterizer.measure(face, std::string(text + start, end - start)).width;
        start = end;
    }
    // Rounded up so that the word's box is never narrower than its text: 40.2 becomes 41.
    int rounded = int(std::ceil(width));
    if (length > kPieceLetters * 4)
        lastMeasured_ = {font, text, rounded};
    return rounded;
}

void LayoutEngineDocument::draw_text(litehtml::uint_ptr hdc, const char* text,
                                     litehtml::uint_ptr font, litehtml::web_color color,
                                     const litehtml::position& pos) {
    if (!text || !*text || font == 0 || font > fonts_.size())
        return;
    const FontEntry& entry = fonts_[font - 1];
    GraphicsContext& gc = context(hdc);
    Rect limit = drawable();
    // The box the engine gives may be lower than the face's line, so the line's own height counts
    // too. The text is skipped only when both lie out of view.
    Rect line(pos.x, pos.y, std::max(pos.width, 1), entry.face->lineHeight());
    if (!limit.intersects(line.united(rectOf(pos))))
        return;
    Color tint = colorOf(color);
    // A word may be any length: it is rasterised in pieces of a few letters, and only
    // the pieces in view.
    auto& rasterizer = render::TextRasterizer::shared();
    size_t length = std::strlen(text);
    // Large type gets shorter pieces. 16 points at scale 2 allows 2048 / 32 = 64 letters, capped
    // at 24; 200 points at scale 2 allows 5. The lower bound of 1 keeps pieceEnd moving.
    size_t letters = std::clamp(size_t(kPiecePixels / (entry.face->pointSize() * gc.scale())),
                                size_t(1), kPieceLetters);
    double x = pos.x;
    // Stops at the right edge of the visible part, since nothing further on can show.
    for (size_t start = 0; start < length && x < limit.maxX();) {
        size_t end = pieceEnd(text, start, length, letters);
        std::string piece(text + start, end - start);
        start = end;
        double width = rasterizer.measure(*entry.face, piece).width;
        bool blank = piece.find_first_not_of(" \t") == std::string::npos;
        // Blank pieces and those left of the view are measured but not rasterised; their width is
        // still needed to place what follows.
        if (!blank && x + width > limit.minX()) {
            // Checked before rasterising, which would otherwise be wasted on a bitmap that
            // drawBitmap refuses. The lines below are still drawn.
            if (drawnBytes_ > kDrawingBudget)
                break;
            auto bitmap = rasterizer.rasterize(*entry.face, piece, gc.scale());
            if (bitmap)
                drawBitmap(gc, bitmap,
                           Rect(x, pos.y, bitmap->width / gc.scale(), bitmap->height / gc.scale()),
                           tint, limit);
        }
        x += width;
    }
    // A sixteenth of the type size but no thinner than 1. At 32 points lines are 2 thick, and the
    // underline starts 3 below the baseline. Their length is the engine's width, so the lines of
    // neighbouring words meet.
    double thickness = std::max(1.0, entry.face->pointSize() / 16);
    double baseline = pos.y + entry.face->ascent();
    gc.setFillColor(tint);
    if (entry.decoration & litehtml::font_decoration_underline)
        fillRectWithin(gc, Rect(pos.x, baseline + thickness * 1.5, pos.width, thickness), limit);
    if (entry.decoration & litehtml::font_decoration_linethrough)
        fillRectWithin(
            gc, Rect(pos.x, baseline - entry.xHeight / 2 - thickness / 2, pos.width, thickness),
            limit);
    if (entry.decoration & litehtml::font_decoration_overline)
        fillRectWithin(gc, Rect(pos.x, pos.y, pos.width, thickness), limit);
}

// A point is 1/72 inch and a CSS pixel 1/96, so 12 points are 16 pixels, and 10 points round to
// 13.
int LayoutEngineDocument::pt_to_px(int pt) const {
    return int(std::lround(pt * 96.0 / 72.0));
}

void LayoutEngineDocument::draw_list_marker(litehtml::uint_ptr hdc,
                                            const litehtml::list_marker& marker) {
    GraphicsContext& gc = context(hdc);
    Rect box = rectOf(marker.pos);
    bool shown = box.intersects(drawable());
    gc.setFillColor(colorOf(marker.color));
    gc.setStrokeColor(colorOf(marker.color));
    switch (marker.marker_type) {
        case litehtml::list_style_type_none:
            return;
        case litehtml::list_style_type_disc:
            if (shown)
                gc.fillEllipseInRect(box);
            return;
        case litehtml::list_style_type_circle:
            gc.setLineWidth(1);
            // Inset by half the line's width, so that the stroke stays inside the marker box.
            if (shown)
                gc.strokeEllipseInRect(box.insetBy(0.5, 0.5));
            return;
        case litehtml::list_style_type_square:
            if (shown)
                gc.fillRect(box);
            return;
        // Every other type gets a text label; those without a case of their own in the next switch
        // are written as plain numbers.
        default:
            break;
    }
    // Numbered lists: the number and a full stop, ending just left of the marker box.
    std::string label;
    int index = marker.index;
    switch (marker.marker_type) {
        case litehtml::list_style_type_lower_alpha:
        case litehtml::list_style_type_lower_latin:
        case litehtml::list_style_type_upper_alpha:
        case litehtml::list_style_type_upper_latin: {
            bool upper = marker.marker_type == litehtml::list_style_type_upper_alpha ||
                         marker.marker_type == litehtml::list_style_type_upper_latin;
            // Counts a to z, then aa, ab and so on, with no zero digit, hence the n - 1. For 28
            // the last letter is 27 % 26 = 1, "b"; n becomes 27 / 26 = 1, which puts "a" in front:
            // "ab". An index below 1 is shown as the first letter.
            for (int n = std::max(index, 1); n > 0; n = (n - 1) / 26)
                label.insert(label.begin(), char((upper ? 'A' : 'a') + (n - 1) % 26));
            break;
        }
        case litehtml::list_style_type_decimal_leading_zero:
            // 7 becomes "07"; 12 and negative numbers stay as they are.
            label = (index < 10 && index >= 0 ? "0" : "") + std::to_string(index);
            break;
        default:
            label = std::to_string(index);
    }
    label += ".";
    // Must come before the entry is looked up, since handle 0 would index before the first font.
    if (marker.font == 0 || marker.font > fonts_.size())
        return;
    int width = text_width(label.c_str(), marker.font);
    const FontEntry& entry = fonts_[marker.font - 1];
    // The label's right edge falls on the marker box's right edge, and its baseline on the box's
    // bottom: with a box at 20, 8 wide, a label 15 wide starts at 13 and ends at 28.
    litehtml::position at(marker.pos.x + marker.pos.width - width,
                          int(std::lround(marker.pos.y + marker.pos.height - entry.face->ascent())),
                          width, int(std::lround(entry.face->lineHeight())));
    // Without the face's decoration: a number is never underlined.
    unsigned decoration = entry.decoration;
    fonts_[marker.font - 1].decoration = 0;
    draw_text(hdc, label.c_str(), marker.font, marker.color, at);
    // The entry is shared by all text in this font, so the change must not outlast the call.
    fonts_[marker.font - 1].decoration = decoration;
}

void LayoutEngineDocument::load_image(const char* src, const char* baseurl, bool) {
    auto url = resolve(src, baseurl);
    if (!url || !url->isWeb())
        return;
    std::string key = url->absoluteString();
    // The entry outlives a failed fetch, so the engine may ask for the same image on each parse
    // without its being fetched again.
    if (images_.count(key) || images_.size() >= kMaximumImages)
        return;
    // An empty entry made before the fetch marks the address as asked for; the size stays unknown
    // until received fills it in.
    images_[key];
    fetch(*url, Resource::Image);
}

// Gives 0 by 0 for an image that is unknown, still loading or undecodable. When one arrives, the
// changed callback lets the owner lay the page out again.
void LayoutEngineDocument::get_image_size(const char* src, const char* baseurl,
                                          litehtml::size& sz) {
    sz.width = sz.height = 0;
    auto url = resolve(src, baseurl);
    if (!url)
        return;
    auto found = images_.find(url->absoluteString());
    if (found == images_.end())
        return;
    sz.width = int(std::lround(found->second.size.width));
    sz.height = int(std::lround(found->second.size.height));
}

void LayoutEngineDocument::draw_background(litehtml::uint_ptr hdc,
                                           const litehtml::background_paint& bg) {
    GraphicsContext& gc = context(hdc);
    Rect box = rectOf(bg.clip_box).intersection(drawable());
    if (box.isEmpty())
        return;
    if (bg.color.alpha > 0) {
        gc.setFillColor(colorOf(bg.color));
        const auto& r = bg.border_radius;
        // The path is built from the whole clip box, not its visible part, or the round corners
        // would move to the edge of the region being drawn.
        if (hasRadius(r))
            gc.fillPath(roundedRect(rectOf(bg.clip_box), r.top_left_x, r.top_right_x,
                                    r.bottom_right_x, r.bottom_left_x));
        else
            gc.fillRect(box);
    }
    if (bg.image.empty())
        return;
    auto url = resolve(bg.image.c_str(), bg.baseurl.c_str());
    if (!url)
        return;
    // An image that has not arrived or could not be decoded leaves just the colour. The size test
    // also keeps the divisions by the tile's size below from dividing by zero.
    auto found = images_.find(url->absoluteString());
    if (found == images_.end() || !found->second.bitmap || bg.image_size.width <= 0 ||
        bg.image_size.height <= 0)
        return;
    Size tile{double(bg.image_size.width), double(bg.image_size.height)};
    auto bitmap = bitmapFor(found->second, tile, gc.scale());
    bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                   bg.repeat == litehtml::background_repeat_repeat_x;
    bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                   bg.repeat == litehtml::background_repeat_repeat_y;
    double startX = bg.position_x, startY = bg.position_y;
    // Moves the start by whole tiles to the last one that begins at or before the visible edge.
    // With position 50, edge 7 and tile 20, the ceiling of 2.15 is 3, so it starts at -10 and that
    // tile covers 7. A start too far left moves right in the same way.
    if (repeatX)
        startX -= std::ceil((startX - box.minX()) / tile.width) * tile.width;
    if (repeatY)
        startY -= std::ceil((startY - box.minY()) / tile.height) * tile.height;
    int drawn = 0;
    // A tiny tile over a large box would mean a vast number of drawings, so at most 4096 are made.
    // Tiles outside the box do not count.
    for (double y = startY; y < box.maxY() && drawn < 4096; y += tile.height) {
        for (double x = startX; x < box.maxX() && drawn < 4096; x += tile.width) {
            Rect r(x, y, tile.width, tile.height);
            if (r.intersects(box)) {
                // False means the drawing budget is spent, so the remaining tiles are given up
                // too.
                if (!drawBitmap(gc, bitmap, r, Color::white(), box))
                    return;
                ++drawn;
            }
            if (!repeatX)
                break;
        }
        if (!repeatY)
            break;
    }
}

void LayoutEngineDocument::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                        const litehtml::position& draw_pos, bool) {
    GraphicsContext& gc = context(hdc);
    Rect box = rectOf(draw_pos);
    if (!box.intersects(drawable()))
        return;
    auto shows = [](const litehtml::border& b) {
        return b.width > 0 && b.color.alpha > 0 && b.style != litehtml::border_style_none &&
               b.style != litehtml::border_style_hidden;
    };
    const auto& r = borders.radius;
    const auto& top = borders.top;
    // One stroked path can stand for all four sides only if their widths and colours agree;
    // rounded boxes with differing sides fall through to the straight strips below.
    bool uniform =
        shows(top) && top.width == borders.left.width && top.width == borders.right.width &&
        top.width == borders.bottom.width && sameColor(top.color, borders.left.color) &&
        sameColor(top.color, borders.right.color) && sameColor(top.color, borders.bottom.color);
    if (uniform && hasRadius(r)) {
        double w = top.width;
        gc.setStrokeColor(colorOf(top.color));
        gc.setLineWidth(w);
        // A stroke lies half on each side of its path, so the path is inset by half the width and
        // the radii shrink with it. With width 4 and radius 10 the path has radius 8, and the
        // outer edge keeps 10.
        gc.strokePath(roundedRect(box.insetBy(w / 2, w / 2), r.top_left_x - w / 2,
                                  r.top_right_x - w / 2, r.bottom_right_x - w / 2,
                                  r.bottom_left_x - w / 2));
        return;
    }
    // Any visible style, dashed or dotted included, is filled as a solid strip.
    auto side = [&](const litehtml::border& b, const Rect& strip) {
        if (!shows(b))
            return;
        Rect s = strip.intersection(drawable());
        if (s.isEmpty())
            return;
        gc.setFillColor(colorOf(b.color));
        gc.fillRect(s);
    };
    // Top and bottom take the full width and the sides run between them, so a translucent colour
    // is not laid twice at the corners. In a box 50 high with 2 at the top and bottom, the sides
    // are 46 high.
    side(borders.top, Rect(box.minX(), box.minY(), box.width(), borders.top.width));
    side(borders.bottom,
         Rect(box.minX(), box.maxY() - borders.bottom.width, box.width(), borders.bottom.width));
    side(borders.left, Rect(box.minX(), box.minY() + borders.top.width, borders.left.width,
                            box.height() - borders.top.width - borders.bottom.width));
    side(borders.right,
         Rect(box.maxX() - borders.right.width, box.minY() + borders.top.width, borders.right.width,
              box.height() - borders.top.width - borders.bottom.width));
}

void LayoutEngineDocument::set_caption(const char* caption) {
    title_ = caption ? caption : "";
}

void LayoutEngineDocument::set_base_url(const char* base_url) {
    if (!base_url)
        return;
    // Resolved against the document's address and not the current base, so repeated calls do not
    // build on each other. An address that cannot be resolved leaves the base alone.
    if (auto url = URL::resolve(documentURL_, base_url))
        base_ = *url;
}

void LayoutEngineDocument::link(const std::shared_ptr<litehtml::document>&,
                                const litehtml::element::ptr&) {}

// The address is passed on as the engine gives it, not resolved. During a tap the callback is the
// recorder that tap put in place.
void LayoutEngineDocument::on_anchor_click(const char* url, const litehtml::element::ptr&) {
    if (url && callbacks_.linkActivated)
        callbacks_.linkActivated(url);
}

void LayoutEngineDocument::set_cursor(const char*) {}

// Works byte by byte and keeps the length. In the C locale only ASCII letters change, so the bytes
// of longer UTF-8 characters stay intact. The casts matter because these functions are undefined
// for negative values.
void LayoutEngineDocument::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    switch (tt) {
        case litehtml::text_transform_uppercase:
            for (char& c : text)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            break;
        case litehtml::text_transform_lowercase:
            for (char& c : text)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            break;
        case litehtml::text_transform_capitalize:
            if (!text.empty())
                text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
            break;
        default:
            break;
    }
}

// Called by the engine during a parse and answered at once from what has been received. A sheet
// not yet here gives empty text, and its arrival asks for another parse.
void LayoutEngineDocument::import_css(litehtml::tstring& text, const litehtml::tstring& url,
                                      litehtml::tstring& baseurl) {
    text.clear();
    auto resolved = resolve(url.c_str(), baseurl.c_str());
    if (!resolved || !resolved->isWeb())
        return;
    std::string key = resolved->withoutFragment();
    // The engine resolves what the sheet refers to against this, so relative addresses in it start
    // from the sheet and not from the page.
    baseurl = key;
    auto found = styleSheets_.find(key);
    // An entry without a value is still on its way; one with a value, even an empty one, has been
    // answered. Neither is fetched again.
    if (found != styleSheets_.end()) {
        if (found->second)
            text = *found->second;
        return;
    }
    fetchStyleSheet(key);
}

// Past the limit no entry is made, so layout does not wait for a sheet that will never come. The
// key must be a complete address, as it is dereferenced once parsed.
void LayoutEngineDocument::fetchStyleSheet(const std::string& key) {
    if (styleSheets_.size() >= kMaximumStyleSheets)
        return;
    // Made before the fetch: it marks the sheet as pending and tells startLoads what kind of
    // resource the address is.
    styleSheets_[key] = std::nullopt;
    fetch(*URL::make(key), Resource::StyleSheet);
}

// The style sheets a sheet imports, asked for as it arrives rather than at the next
// parse: "@import url(x.css)", "@import 'x.css'".
void LayoutEngineDocument::fetchImports(const std::string& css, const std::string& sheet) {
    auto from = URL::make(sheet);
    for (size_t at = css.find("@import"); from && at != std::string::npos;
         at = css.find("@import", at + 1)) {
        // 7 is the length of "@import".
        size_t start = css.find_first_not_of(" \t\r\n", at + 7);
        if (start == std::string::npos)
            break;
        if (css.compare(start, 4, "url(") == 0)
            start += 4;
        // The search for the end begins one character on, so that an opening quote is not taken
        // for the closing one. From 'x.css' this cuts out the quote and the name, and trim removes
        // the quote.
        std::string reference =
            trim(css.substr(start, css.find_first_of(")'\"; \t\r\n", start + 1) - start));
        auto url = URL::resolve(*from, reference);
        // The check for an existing entry also ends cycles: two sheets that import each other are
        // fetched once each.
        if (url && url->isWeb() && !styleSheets_.count(url->withoutFragment()))
            fetchStyleSheet(url->withoutFragment());
    }
}

// Tests whether a value is there, not whether it has text, so failed and left-out sheets do not
// count as pending.
bool LayoutEngineDocument::styleSheetsPending() const {
    return std::any_of(styleSheets_.begin(), styleSheets_.end(),
                       [](const auto& sheet) { return !sheet.second; });
}

// Clips are plain rectangles; the corner radii are not applied. An axis the engine marks as not
// valid is left open by stretching it from -1e6 to 1e6.
void LayoutEngineDocument::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&,
                                    bool valid_x, bool valid_y) {
    Rect r = rectOf(pos);
    if (!valid_x)
        r = Rect(-1e6, r.y(), 2e6, r.height());
    if (!valid_y)
        r = Rect(r.x(), -1e6, r.width(), 2e6);
    // Each entry is already cut by those outside it, so del_clip restores the outer clip just by
    // removing the last one.
    if (auto c = clip())
        r = r.intersection(*c);
    clips_.push_back(r);
}

void LayoutEngineDocument::del_clip() {
    if (!clips_.empty())
        clips_.pop_back();
}

void LayoutEngineDocument::get_client_rect(litehtml::position& client) const {
    client = litehtml::position(0, 0, int(viewport_.width), int(viewport_.height));
}

// Null tells the engine to make its own element for the tag.
std::shared_ptr<litehtml::element> LayoutEngineDocument::create_element(
    const char*, const litehtml::string_map&, const std::shared_ptr<litehtml::document>&) {
    return nullptr;
}

// Answers the page's media queries. The device is reported as the size of the viewport, so rules
// on device width act like rules on width. Zero for monochrome means a colour screen.
void LayoutEngineDocument::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = int(viewport_.width);
    media.height = media.device_height = int(viewport_.height);
    media.color = 8;
    media.color_index = 256;
    media.monochrome = 0;
    media.resolution = 96;
}

void LayoutEngineDocument::get_language(litehtml::tstring& language,
                                        litehtml::tstring& culture) const {
    language = "en";
    culture = "";
}

}  // namespace tk
