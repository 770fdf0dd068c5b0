/*
 * A small reader for HTML pages, which become a single column of text blocks: plain text, headings
 * and links. The constructor parses the source once into blocks_; layout then gives each block its
 * text layout and frame for a viewport, and draw and tap work from those frames. So layout has to
 * run before the first draw and again when the viewport changes. Tags without a meaning here are
 * dropped and their text runs on in the current block.
 */
#include "platform/web/TextDocument.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace tk::platform {

namespace {

constexpr double kMargin = 16;
constexpr double kSpacing = 12;
constexpr double kTextSize = 17;
constexpr double kHeadingSize = 22;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The common named entities and numeric references; others stay as written.
std::string decodeEntities(const std::string& text) {
    static const std::map<std::string, std::string> named = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
        // The name between & and ; may have at most 9 characters, so a lone & in a sentence stays
        // as written even if a semicolon follows much later.
        if (end == std::string::npos || end - i > 10) {
            out += text[i];
            continue;
        }
        std::string name = text.substr(i + 1, end - i - 1);
        if (auto it = named.find(name); it != named.end()) {
            out += it->second;
        } else if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            // The digits start after "#" or "#x": "&#x41;" is read as hex 41, the letter A. A
            // reference without digits gives 0 and is kept as written below.
            unsigned long code = std::strtoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
            if (code == 0 || code > 0x10FFFF) {
                out += text.substr(i, end - i + 1);
            } else if (code < 0x80) {
                out += char(code);
            } else if (code < 0x800) {
                // UTF-8 by hand, six bits to each following byte. For "&#233;" (0xE9) the first
                // byte is 0xC0 | 3 = 0xC3, the second 0x80 | 0x29 = 0xA9.
                out += char(0xC0 | code >> 6), out += char(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                out += char(0xE0 | code >> 12), out += char(0x80 | (code >> 6 & 0x3F)),
                    out += char(0x80 | (code & 0x3F));
            } else {
                out += char(0xF0 | code >> 18), out += char(0x80 | (code >> 12 & 0x3F)),
                    out += char(0x80 | (code >> 6 & 0x3F)), out += char(0x80 | (code & 0x3F));
            }
        } else {
            out += text.substr(i, end - i + 1);
        }
        // Going on after the semicolon keeps decoded text from being decoded again: "&amp;lt;"
        // ends as "&lt;", not as "<".
        i = end;
    }
    return out;
}

std::string collapseSpace(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        // A space is dropped at the start or after another one, so at most one is left at the end
        // for the loop below.
        if (space && (out.empty() || out.back() == ' '))
            continue;
        out += space ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The value of one attribute in a tag's text ("a href='x' class=y").
std::string attribute(const std::string& tag, const std::string& name) {
    // The name is sought in the lowered copy and the value cut from the original, whose case
    // matters in an address. Lowering goes byte by byte, so positions agree in both; `name` has to
    // be lower case.
    std::string low = lower(tag);
    for (size_t at = low.find(name); at != std::string::npos; at = low.find(name, at + 1)) {
        bool starts = at > 0 && std::isspace(static_cast<unsigned char>(low[at - 1]));
        size_t eq = low.find_first_not_of(" \t\r\n", at + name.size());
        // Only a whole name counts: "data-href=" has no space before the match, and in "hreflang="
        // the next character is not "=".
        if (!starts || eq == std::string::npos || low[eq] != '=')
            continue;
        size_t v = low.find_first_not_of(" \t\r\n", eq + 1);
        if (v == std::string::npos)
            return {};
        if (tag[v] == '"' || tag[v] == '\'') {
            // With no closing quote the value runs to the end of the tag.
            size_t close = tag.find(tag[v], v + 1);
            return tag.substr(v + 1,
                              close == std::string::npos ? std::string::npos : close - v - 1);
        }
        size_t close = tag.find_first_of(" \t\r\n>", v);
        return tag.substr(v, close == std::string::npos ? std::string::npos : close - v);
    }
    return {};
}

}  // namespace

TextDocument::TextDocument(std::string html, URL base, Callbacks callbacks)
    : base_(std::move(base)), callbacks_(std::move(callbacks)) {
    parse(html);
}

void TextDocument::parse(const std::string& html) {
    std::string text, href;
    Kind kind = Kind::Text;
    // Ends the block collected so far under the current kind and href, so it has to run before
    // either changes. Text that is only white space makes no block.
    auto flush = [&] {
        std::string t = collapseSpace(decodeEntities(text));
        if (!t.empty())
            blocks_.push_back({kind, t, href, std::nullopt, {}});
        text.clear();
    };
    for (size_t i = 0; i < html.size();) {
        if (html[i] != '<') {
            size_t next = html.find('<', i);
            text += html.substr(i, next == std::string::npos ? std::string::npos : next - i);
            i = next == std::string::npos ? html.size() : next;
            continue;
        }
        if (html.compare(i, 4, "<!--") == 0) {
            size_t end = html.find("-->", i);
            i = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        size_t close = html.find('>', i);
        // A tag that never closes ends the parse; the text before it is still flushed below.
        if (close == std::string::npos)
            break;
        std::string tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        bool ending = !tag.empty() && tag[0] == '/';
        // The search for the name's end starts at 1, past the slash of an ending tag: "/p" gives
        // "p", "br/" gives "br" and "a href='x'" gives "a".
        std::string name =
            lower(tag.substr(ending ? 1 : 0, tag.find_first_of(" \t\r\n/>", 1) - (ending ? 1 : 0)));
        if (!ending && (name == "script" || name == "style" || name == "title")) {
            // The contents are passed over as a whole, since a script may hold "<" that starts no
            // tag.
            size_t end = lower(html).find("</" + name, i);
            std::string inner =
                html.substr(i, end == std::string::npos ? std::string::npos : end - i);
            if (name == "title")
                title_ = collapseSpace(decodeEntities(inner));
            i = end == std::string::npos ? html.size() : html.find('>', end) + 1;
            continue;
        }
        bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
        if (name == "a") {
            flush();
            kind = ending ? Kind::Text : Kind::Link;
            href = ending ? std::string() : decodeEntities(attribute(tag, "href"));
            // An anchor without an address is only a target in the page, so its words stay plain
            // text.
            if (!ending && href.empty())
                kind = Kind::Text;
        } else if (heading) {
            flush();
            kind = ending ? Kind::Text : Kind::Heading;
        } else if (name == "p" || name == "div" || name == "br" || name == "li" || name == "tr" ||
                   name == "section" || name == "article" || name == "header" || name == "footer" ||
                   name == "ul" || name == "ol" || name == "table") {
            // These tags only split the text; kind and href stay, so a br inside a heading gives
            // two heading blocks.
            flush();
        }
    }
    // Text after the last splitting tag has nothing else to end it.
    flush();
}

Size TextDocument::layout(Size viewport) {
    // A viewport narrower than both margins gives width 0, not a negative one.
    double width = std::max(0.0, viewport.width - 2 * kMargin);
    double y = kMargin;
    for (Block& block : blocks_) {
        TextAttributes attributes;
        attributes.font = block.kind == Kind::Heading ? Font::boldSystemFont(kHeadingSize)
                                                      : Font::systemFont(kTextSize);
        attributes.foregroundColor =
            block.kind == Kind::Link ? Color(0.0, 0.4, 0.85, 1) : Color::black();
        if (block.kind == Kind::Link)
            attributes.underlineStyle = UnderlineStyle::Single;
        TextLayoutOptions options;
        options.numberOfLines = 0;
        options.lineBreakMode = LineBreakMode::WordWrap;
        options.width = width;
        block.layout.emplace(AttributedText(block.text, attributes), options);
        Size size = block.layout->size();
        block.frame = Rect(kMargin, y, size.width, size.height);
        y += size.height + kSpacing;
    }
    // The spacing added after the last block is swapped for the bottom margin: one block 20 high
    // leaves y at 48, and 48 + 16 - 12 = 52 is the block with 16 above and below. A short page
    // still fills the viewport.
    return {viewport.width, std::max(viewport.height, y + kMargin - kSpacing)};
}

void TextDocument::draw(GraphicsContext& context, const Rect& region) {
    // Blocks outside the region are skipped, as are those not yet laid out.
    for (const Block& block : blocks_)
        if (block.layout && block.frame.intersects(region))
            block.layout->draw(context, block.frame);
}

bool TextDocument::tap(Point p) {
    for (const Block& block : blocks_) {
        // The negative inset grows the frame by 4 on each side for a finger. Blocks lie 12 apart,
        // so the grown frames of two links never meet.
        if (block.kind != Kind::Link || !block.frame.insetBy(-4, -4).contains(p))
            continue;
        // The callback gets the href as the page wrote it, entities decoded but not joined to the
        // base address. The tap counts as handled even when no callback is set.
        if (callbacks_.linkActivated)
            callbacks_.linkActivated(block.href);
        return true;
    }
    return false;
}

}  // namespace tk::platform
