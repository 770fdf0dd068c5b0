#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tk {

struct PageLimits {
    // Elements inside elements.
    int elements = 256;
    // Tables inside tables: each level lays its cells out several times over.
    int tables = 8;
    // Opening tags left open at once, counted before parsing.
    int roughTags = 4000;
    // The spans browsers allow a cell.
    long colspan = 1000;
    long rowspan = 65534;
    // Rows times columns of one table's grid.
    size_t tableCells = 100000;
    // What the layout engine is given, counted as it costs: 1 for each word and each
    // run of blanks between words, kElementCost for each element (an element is
    // matched against every style rule). 64,000 is about a second of parsing and
    // 100 MB for a page with a few hundred rules.
    size_t budget = 64000;
    static constexpr size_t kElementCost = 4;
    // Cells of a table's grid that cost as much as a word.
    static constexpr size_t kGridCellsPerUnit = 8;
    // The text of the page's own <style> elements.
    size_t styleBytes = 256 * 1024;
};

struct LimitedPage {
    std::string html;
    // What had to be left out, for the log; empty when only the structure changed.
    std::string cut;
    // The page's <base href> and the style sheets its links name, as written: the
    // sheets can be fetched before the layout engine's one parse.
    std::string base;
    std::vector<std::string> styleSheets;
};

// The layout engine walks a page's tree recursively, so a page nested a few thousand
// elements deep would overflow the stack, and nested tables cost it time exponential in
// their depth; it allocates a table's whole grid from the spans its cells ask for, and
// its memory and time grow with every node. This returns the HTML itself when the page
// keeps within the limits, and otherwise the same document rewritten: everything past
// the nesting limits reduced to its text, spans clamped, a table's rows and cells past
// its grid's limit and everything past the node budget left out.
LimitedPage limitPage(const std::string& html, const PageLimits& limits = {});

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
