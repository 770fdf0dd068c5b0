#pragma once

#include <string>

namespace tk {

struct NestingLimits {
    // Elements inside elements.
    int elements = 256;
    // Tables inside tables: each level lays its cells out several times over.
    int tables = 8;
    // Opening tags left open at once, counted before parsing.
    int roughTags = 4000;
};

// The layout engine walks a page's tree recursively, so a page nested a few thousand
// elements deep would overflow the stack, and nested tables cost it time exponential in
// their depth. This returns the HTML itself when the page keeps within the limits, and
// otherwise the same document rewritten with everything past them reduced to its text,
// so the page still shows what it says.
std::string limitNesting(const std::string& html, const NestingLimits& limits = {});

// The text with &, <, > and " written as entities, to stand in HTML text or an attribute.
inline std::string escapeHTML(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace tk
